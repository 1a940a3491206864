/*
 * Shows one picture by loading the viewer page into an embedded browser and then calling a script
 * in it. The constructor wires the browser's events, and ShowForm stores the picture and page
 * addresses before it navigates, because the handlers read those fields later. Navigation away
 * from the viewer page is stopped and handed to OpenOutsideAddress. The window's place is loaded
 * on construction and saved on destruction.
 */
#include "app/client/messenger/ui/msg_image_viewer_form.h"

#include <QAction>
#include <QVBoxLayout>

#include "app/client/messenger/messenger_page_calls.h"
#include "app/client/messenger/messenger_settings.h"
#include "app/client/messenger/ui/msg_links.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "platform/format.h"
#include "platform/qt/web_view.h"
#include "platform/text.h"

namespace {
constexpr char kViewerStamp[] = "yyyymmddhhnn";
}  // namespace

TMsgImageViewerForm::TMsgImageViewerForm(QWidget* parent)
    : QWidget(parent, Qt::Window), FBrowser(new platform::qt::TEdgeBrowser(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(kFormName);
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FBrowser->setObjectName("Browser");
  layout->addWidget(FBrowser);
  // Comes after the default resize, which would otherwise overwrite the restored size.
  foundation_ui::LoadFormSizePos(this, kFormName, MessengerSettings().FormsJO());

  FBrowser->SetOnNavigationStarting(
      [this](const platform::qt::TNavigationStartingArgs& args, bool& cancel) {
        // Frames inside the page may load freely; the main frame may load only the address in
        // FTargetURL. ShowForm must therefore set that field before Navigate, or the viewer's own
        // page would be cancelled here.
        if (!args.IsMainFrame || platform::SameText(args.Uri, FTargetURL)) return;
        cancel = true;
        messenger_ui::OpenOutsideAddress(args.Uri, "ImageViewerNavigationStarting");
      });
  FBrowser->SetOnNewWindowRequested([](const std::string& uri, bool& handled) {
    // Set whatever OpenOutsideAddress returns, so a refused address does not open a window of the
    // browser control either.
    handled = true;
    messenger_ui::OpenOutsideAddress(uri, "ImageViewerNewWindowRequested");
  });
  FBrowser->SetOnNavigationCompleted([this](bool isSuccess, const std::string&) {
    // After a failed load the script function does not exist, so nothing is called and
    // FWebPageLoaded stays as it was.
    if (!isSuccess) return;
    FWebPageLoaded = true;
    FBrowser->ExecuteScript(ScriptCallWithText("imageViewer.showImage", FImageURL));
  });
  auto* clearCache = new QAction(this);
  clearCache->setObjectName("ClearCacheAction");
  clearCache->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11));
  connect(clearCache, &QAction::triggered, this, [this] { ClearBrowserCache(); });
  addAction(clearCache);
}

TMsgImageViewerForm::~TMsgImageViewerForm() {
  foundation_ui::SaveFormSizePos(this, kFormName, MessengerSettings().FormsJO());
  MessengerSettings().SaveSettings();
}

void TMsgImageViewerForm::ShowForm(const std::string& imageURL, const std::string& formTitle) {
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  FImageURL = imageURL;
  FFormTitle = formTitle;
  setWindowTitle(QString::fromStdString(platform::Format("이미지 뷰어-%s%s", formTitle, "")));
  FTargetURL = messenger_ui::StampedPageURL(kPagePath, kViewerStamp);
  show();
  FBrowser->Navigate(FTargetURL);
}

void TMsgImageViewerForm::ClearBrowserCache() { FBrowser->ClearBrowserCache(); }
