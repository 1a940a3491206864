/*
 * Lets the user look at a file, type a description and choose to send or cancel. ShowForm picks
 * one of three displays by file kind (browser for PDF, movie for GIF, scaled pixmap for the rest),
 * places the dialog over the target and blocks in exec. The button handlers store the description
 * and end that loop with a result code, so Desc is meaningful once ShowForm has returned.
 */
#include "app/client/messenger/ui/preview_image_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "app/client/messenger/messenger_page_calls.h"
#include "app/foundation/ui/pdf_preview.h"
#include "platform/qt/web_view.h"

namespace {

constexpr char kPdfCaption[] = "PDF 보내기";
constexpr char kImageCaption[] = "이미지 보내기";
constexpr int kTargetSideMargin = 50;

// A press on the label moves its window.
class TMoveLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The dialog is frameless and has no title bar to drag, so the window system is asked to do
    // the move. The handle is null until the native window exists.
    if (QWindow* window = this->window()->windowHandle()) window->startSystemMove();
    event->accept();
  }
};

std::string FileAddress(const std::string& fileName) {
  std::string path = fileName;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  return "file:///" + path;
}

}  // namespace

TPreviewImageForm::TPreviewImageForm(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog),
      FTitleLabel(new TMoveLabel(kImageCaption, this)),
      FPicture(new QLabel(this)),
      FGifImage(new QLabel(this)),
      FDescEdit(new QLineEdit(this)) {
  setObjectName("PreviewImageForm");
  setModal(true);
  resize(400, 360);
  FTitleLabel->setObjectName("TitleLabel");
  FPicture->setObjectName("Picture");
  FPicture->setAlignment(Qt::AlignCenter);
  FGifImage->setObjectName("GifImage");
  FGifImage->setAlignment(Qt::AlignCenter);
  FDescEdit->setObjectName("DescEdit");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FTitleLabel);
  layout->addWidget(FPicture, 1);
  layout->addWidget(FGifImage, 1);
  layout->addWidget(FDescEdit);
  auto* buttons = new QHBoxLayout();
  auto* send = new QPushButton("보내기", this);
  send->setObjectName("SendButton");
  auto* cancel = new QPushButton("취소", this);
  cancel->setObjectName("CancelButton");
  buttons->addStretch(1);
  buttons->addWidget(send);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(send, &QPushButton::clicked, this, [this] {
    // Stored before done, which ends exec, so the caller finds the text ready.
    FDesc = FDescEdit->text().trimmed().toStdString();
    done(kResultSend);
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    FDesc.clear();
    done(kResultCancel);
  });
}

TPreviewImageForm::~TPreviewImageForm() = default;

int TPreviewImageForm::ShowForm(const std::string& fileName, QWidget* target, bool isPDF,
                                int bottomMargin) {
  FFileName = fileName;
  FIsPDF = isPDF;
  // Both labels start hidden and at most one is shown again; for a PDF neither is, which leaves
  // the space to the browser.
  FPicture->hide();
  FGifImage->hide();
  if (isPDF) {
    setWindowTitle(kPdfCaption);
    FTitleLabel->setText(kPdfCaption);
    // The text RenderPdfFirstPage returns becomes the initial description, which the user can
    // still edit.
    FDescEdit->setText(QString::fromStdString(RenderPdfFirstPage(fileName, nullptr)));
    FBrowser = new platform::qt::TEdgeBrowser(this);
    FBrowser->setObjectName("Browser");
    // Index 1 puts the browser right below the title, above the two hidden labels.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, FBrowser, 1);
    const std::string address = FileAddress(fileName);
    FBrowser->SetOnNavigationCompleted([this, address](bool isSuccess, const std::string&) {
      if (isSuccess) FBrowser->ExecuteScript(ScriptCallWithText("imagePreview.showImage", address));
    });
    FBrowser->Navigate(address);
  } else if (QString::fromStdString(fileName).endsWith(".gif", Qt::CaseInsensitive)) {
    FMovie = new QMovie(QString::fromStdString(fileName), QByteArray(), this);
    FGifImage->setMovie(FMovie);
    FGifImage->show();
    FMovie->start();
  } else {
    const QPixmap picture(QString::fromStdString(fileName));
    // Fits the picture into 360 by 260 with its proportions kept: 1000 by 500 becomes 360 by 180.
    // Smaller pictures are enlarged, so 100 by 100 becomes 260 by 260.
    FPicture->setPixmap(picture.scaled(360, 260, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    FPicture->show();
  }
  Place(target, bottomMargin);
  const int result = exec();
  // Closing with Escape makes exec return 0, which is neither code; anything but send is reported
  // as cancel.
  return result == kResultSend ? kResultSend : kResultCancel;
}

void TPreviewImageForm::Place(QWidget* target, int bottomMargin) {
  if (target == nullptr) return;
  const QRect frame = target->frameGeometry();
  // A target 800 wide gives a dialog 700 wide; one 150 wide would give 50, so the minimum of 100
  // applies.
  resize(std::max(frame.width() - 2 * kTargetSideMargin, 100), height());
  // With the target's top at 100, its height 600, a dialog height of 360 and a margin of 40, the
  // dialog's top is 100 + 600 - 360 - 40 = 300.
  move(frame.left() + kTargetSideMargin, frame.top() + frame.height() - height() - bottomMargin);
}
