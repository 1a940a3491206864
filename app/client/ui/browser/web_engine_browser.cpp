/*
 * Shows a page inside a given widget and ties its life to an owning window. The constructor wires
 * the callbacks and the host object before there is a page; CreateBrowserEx then makes the page,
 * or arms a timer that calls it again with the kept arguments. LoadURLEx sets the address against
 * which later navigations are checked. Calls from the page come in through the bridge object and
 * go on to CEFApplicationEx(), which also carries the commands in the other direction.
 */
#include "app/client/ui/browser/web_engine_browser.h"

#include <QObject>
#include <QString>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "app/client/ui/browser/web_engine_setup.h"
#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/qt/browser.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace {

// Must match the name the page functions read from the host objects (objects.tavuCEF); otherwise
// register and web2app would not reach the program.
constexpr const char* kHostObjectName = "tavuCEF";
constexpr const char* kLogTag = "DEBUG";

// Every TChromiumEx of the process, in order of creation.
class ChromiumExList {
 public:
  ChromiumExList() = default;
  ChromiumExList(const ChromiumExList&) = delete;
  ChromiumExList& operator=(const ChromiumExList&) = delete;
  // The units' finalization: the browsers still open close, the last first.
  ~ChromiumExList() {
    // Each entry is taken out before it is closed, so the loop ends even when a browser has no
    // page. The list does not own the browsers.
    while (!browsers_.empty()) {
      TChromiumEx* last = browsers_.back();
      browsers_.pop_back();
      last->CloseBrowser(true);
    }
  }

  void Add(TChromiumEx* browser) { browsers_.push_back(browser); }
  void Remove(TChromiumEx* browser) {
    browsers_.erase(std::remove(browsers_.begin(), browsers_.end(), browser), browsers_.end());
  }

 private:
  std::vector<TChromiumEx*> browsers_;
};

}  // namespace

// The page functions' way into the program.
class TChromiumBridgeObject final : public QObject {
  Q_OBJECT

 public:
  // As a child of the browser, the bridge is deleted with it, so the plain pointer stays valid for
  // the bridge's whole life.
  explicit TChromiumBridgeObject(TChromiumEx* browser) : QObject(browser), browser_(browser) {}

 public slots:
  // The page script calls both slots by name, so renaming one means changing the script too.
  void registerApp2Web() { CEFApplicationEx().UpdateApp2WebFunc(browser_); }
  void web2app(int cmd, const QString& params) {
    CEFApplicationEx().ExecWeb2App(cmd, params.toStdString());
  }

 private:
  TChromiumEx* browser_;
};

TChromiumEx::TChromiumEx(QWidget* parent)
    : TEdgeBrowser(parent),
      FHandle(platform::AllocateHWnd([](platform::WindowMessage&) {}, "TChromiumEx")),
      FBridge(new TChromiumBridgeObject(this)) {
  // The timer runs only after a failed attempt in CreateBrowserEx.
  FCreateBrowserTimer.SetEnabled(false);
  FCreateBrowserTimer.SetInterval(kCreateBrowserRetryMs);
  FCreateBrowserTimer.SetOnTimer([this] { CreateBrowserTimerTick(); });

  AddHostObjectToScript(kHostObjectName, FBridge);
  AddScriptToExecuteOnDocumentCreated(TCEFApplicationEx::PageFunctionsScript());
  // FFormHandle is read when the event fires, so CreateBrowserEx has to store it before it makes
  // the page.
  SetOnCreateWebViewCompleted([this](bool success) {
    if (success) platform::PostMessage(FFormHandle, kMsgAfterCreated);
  });
  SetOnNavigationStarting([this](const platform::qt::TNavigationStartingArgs& args, bool& cancel) {
    cancel = !IsNavigationAllowed(IsPopup(), FTargetURL, args.Uri);
  });
  SetOnNewWindowRequested(
      [this](const std::string& uri, bool& handled) { BeforePopup(uri, handled); });
  platform::Singleton<ChromiumExList>::Instance().Add(this);
}

void FreeChromiumExList() { platform::Singleton<ChromiumExList>::Free(); }

TChromiumEx::~TChromiumEx() {
  // TryInstance does not bring the list back when its finalization has already run.
  if (auto* list = platform::Singleton<ChromiumExList>::TryInstance()) list->Remove(this);
  CloseBrowser(true);
  platform::DeallocateHWnd(FHandle);
}

bool TChromiumEx::CreateBrowserEx(platform::HWND formHandle, QWidget* browserParent,
                                  const std::string& windowName) {
  // Stored before the first check, because a retry repeats the call from these fields.
  FFormHandle = formHandle;
  FBrowserParent = browserParent;
  FWindowName = windowName;
  TCEFApplicationEx& app = CEFApplicationEx();
  if (browserParent == nullptr || !app.StartMainProcessSuccess()) {
    FCreateBrowserTimer.SetEnabled(true);
    return false;
  }
  FCreateBrowserTimer.SetEnabled(false);
  // Skipped when the browser already sits in this parent, so a retry does not add it to the layout
  // again.
  if (parentWidget() != browserParent) {
    setParent(browserParent);
    if (browserParent->layout() == nullptr) {
      auto* layout = new QVBoxLayout(browserParent);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    browserParent->layout()->addWidget(this);
  }
  setWindowTitle(QString::fromStdString(windowName));
  SetProfile(app.Profile());
  CreateWebView();
  // The page may also fail to appear with the engine running; the timer then tries again.
  if (!WebViewCreated()) FCreateBrowserTimer.SetEnabled(true);
  return WebViewCreated();
}

void TChromiumEx::CreateBrowserTimerTick() {
  // The guarded pointer is null once the parent is deleted, and also when CreateBrowserEx was
  // given none, so in that case the first tick ends the retries.
  if (!FBrowserParent) {
    FCreateBrowserTimer.SetEnabled(false);
    return;
  }
  CreateBrowserEx(FFormHandle, FBrowserParent, FWindowName);
}

void TChromiumEx::LoadURLEx(const std::string& targetURL) {
  // Set before navigating, because the starting navigation is checked against this very address.
  FTargetURL = platform::Trim(targetURL);
  Navigate(FTargetURL);
}

void TChromiumEx::ExecCmdByMsg(int cmd, const std::string& params) {
  if (!WebViewCreated()) {
    MyDebug().DebugOutput("ExecCmdByMsg|오류!!!", false);
    return;
  }
  CEFApplicationEx().ProcessMessageReceived(TCEFApplicationEx::kExecFunctionMessage, cmd, params);
}

void TChromiumEx::CloseBrowser(bool forceClose) {
  // Makes a second call harmless, such as the destructor's after the list has closed the page: no
  // message is posted twice.
  if (!WebViewCreated()) return;
  platform::PostMessage(FFormHandle, kMsgDestroy);
  CloseWebView();
  FFormCanClose = true;
  platform::PostMessage(FFormHandle, platform::WM_CLOSE);
}

bool TChromiumEx::IsNavigationAllowed(bool isPopup, std::string_view targetURL,
                                      std::string_view url) {
  if (isPopup) return true;
  // The page address needs no trimming here, since LoadURLEx stored it trimmed.
  const std::string address = platform::LowerCase(platform::Trim(url));
  // An empty address occurs nowhere, as the page address test has it.
  return !address.empty() && platform::LowerCase(targetURL).find(address) != std::string::npos;
}

// The popup never opens here; a web address goes to the system browser, anything else nowhere.
void TChromiumEx::BeforePopup(const std::string& uri, bool& handled) {
  // Set before any return, so that a refused address does not open a window of the engine either.
  handled = true;
  if (!platform::IsWebAddress(uri)) {
    MyDebug().DebugOutput("TChromiumEx.BeforePopup|Refused=%s", {uri}, false, true, kLogTag);
    return;
  }
  if (!platform::qt::OpenInBrowser(uri)) {
    MyDebug().DebugOutput("TChromiumEx.BeforePopup|NotOpened=%s", {uri}, false, true, kLogTag);
  }
}

#include "web_engine_browser.moc"
