/*
 * Drives one modal run of the update window from start to result. ShowForm resets the state of the
 * previous run, arms a short timer and enters exec(); the timer starts the download, whose
 * callbacks move the bar and finally choose OK or Cancel. Each way out passes through CloseWith,
 * which sets FClosing, and the download callbacks check that flag so that a result once chosen is
 * not followed by another. The same object can be shown again after it has closed.
 */
#include "app/client/ui/update_form.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "app/foundation/my_log.h"
#include "app/foundation/ui/message_box_type.h"
#include "app/foundation/ui/my_message_dlg.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/singletons.h"

namespace {

constexpr char kCaption[] = "업데이트";
constexpr char kCaptionFormat[] = "%s 업데이트";
constexpr char kProgressText[] = "다운로드 진행:";
constexpr char kCancelText[] = "취소";
constexpr char kOkText[] = "업데이트 실행";
constexpr char kNoticeCaption[] = "알림";
constexpr char kFailedText[] =
    "업데이트 파일을 정상적으로 다운로드하지 못하였습니다.\r\n잠시 후 프로그램을 재실행해주시기 "
    "바랍니다.";
constexpr char kDownloadedFormat[] = "업데이트 파일을 다운로드하였습니다.\r\n%s";
constexpr int kWidth = 360;
constexpr int kHeight = 120;

// The designed face first; on Linux the Noto CJK face draws the Korean text.
const QStringList kFontFamilies = {QString::fromUtf8("맑은 고딕"), "Malgun Gothic",
                                   "Noto Sans CJK KR", "Noto Sans CJK"};

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// QProgressBar counts in int while the download counts in 64 bits: 3000000000 becomes 2147483647
// and -1 becomes 0.
int ProgressValue(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

void Notice(const std::string& text) {
  TMyMessageDlg::MessageBox(text, kNoticeCaption,
                            foundation_ui::MB_OK | foundation_ui::MB_ICONINFORMATION);
}

}  // namespace

// CustomizeWindowHint switches off the default title bar buttons, so just the hints listed here
// apply and there is no minimize or maximize button. The child widgets and the timer belong to
// this window through their parent and are not deleted by hand.
TUpdateForm::TUpdateForm(platform::MessageLoop* loop, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                  Qt::WindowStaysOnTopHint),
      FDownload(loop) {
  setObjectName("UpdateForm");
  setWindowTitle(Text(kCaption));
  setModal(true);
  QFont face = font();
  face.setFamilies(kFontFamilies);
  setFont(face);
  setFixedSize(kWidth, kHeight);

  FProgressLabel = new QLabel(Text(kProgressText), this);
  FDownProgressBar = new QProgressBar(this);
  FDownProgressBar->setObjectName("DownProgressBar");
  // An empty range makes Qt draw a busy bar without a percentage until the first progress report
  // brings a total.
  FDownProgressBar->setRange(0, 0);
  FDownProgressBar->setValue(0);
  FCancelButton = new QPushButton(Text(kCancelText), this);
  FCancelButton->setObjectName("CancelButton");
  FOkButton = new QPushButton(Text(kOkText), this);
  FOkButton->setObjectName("OkButton");
  FOkButton->setDefault(true);
  FOkButton->setVisible(false);
  FOkButton->setEnabled(false);
  FStartTimer = new QTimer(this);
  FStartTimer->setObjectName("StartTimer");
  FStartTimer->setSingleShot(true);
  FStartTimer->setInterval(kStartDelayMs);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FProgressLabel);
  layout->addWidget(FDownProgressBar);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(FOkButton);
  buttons->addWidget(FCancelButton);
  layout->addLayout(buttons);

  connect(FStartTimer, &QTimer::timeout, this, &TUpdateForm::StartDownload);
  connect(FCancelButton, &QPushButton::clicked, this, &TUpdateForm::reject);
  connect(FOkButton, &QPushButton::clicked, this, &TUpdateForm::RunUpdate);
  FDownload.SetOnProgress([this](int64_t totalSize, int64_t readed) { OnProgress(totalSize, readed); });
  FDownload.SetOnFinished([this](bool success) { OnFinished(success); });
}

TUpdateForm::~TUpdateForm() = default;

TModalResult TUpdateForm::ShowForm(const std::string& productName, const std::string& downURL,
                                   const std::string& noticeURL, int64_t updateFileSize) {
  // A call made while the window is already open, for example from its own event loop, does not
  // start a second run: its arguments are dropped and it returns the result held so far without
  // waiting.
  if (isVisible()) {
    raise();
    activateWindow();
    return result();
  }
  FDownURL = downURL;
  FNoticeURL = noticeURL;
  FUpdateFileSize = updateFileSize;
  // Left set by the previous run; without this reset, all progress and the end of the new download
  // would be ignored and the window would not close by itself.
  FClosing = false;
  setResult(mrNone);
  setWindowTitle(Text(platform::Format(kCaptionFormat, productName)));
  FOkButton->setEnabled(false);
  // The timer can fire only once exec() runs the event loop, so the download cannot finish and
  // call done() before the dialog is executing.
  if (!FDownURL.empty()) FStartTimer->start();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centers the window in the area left free by panels: for 1920x1080 at the origin, (959, 539)
    // minus (179, 59) puts the top left corner at (780, 480).
    move(screen->availableGeometry().center() - rect().center());
  }
  return exec();
}

// The timer is stopped first, so a cancel within the start delay leaves no download to begin
// later. An end of the aborted transfer that is reported after CloseWith is dropped in OnFinished,
// so cancelling shows no failure message.
void TUpdateForm::reject() {
  FStartTimer->stop();
  FDownload.Abort();
  CloseWith(mrCancel);
}

void TUpdateForm::StartDownload() {
  FStartTimer->stop();
  FDownload.Start(FDownURL, FUpdateFileSize);
}

void TUpdateForm::OnProgress(int64_t totalSize, int64_t readed) {
  if (FClosing) return;
  // The maximum goes first because QProgressBar ignores a value outside its range. A total of 0 or
  // less gives the busy bar again.
  FDownProgressBar->setMaximum(ProgressValue(totalSize));
  FDownProgressBar->setValue(ProgressValue(readed));
}

void TUpdateForm::OnFinished(bool success) {
  if (FClosing) return;
  FOkButton->setEnabled(success);
  if (success) {
    // A whole download goes on at once, without waiting for a click on the OK button.
    RunUpdate();
    return;
  }
  // Unlike on success, the message comes before the close, so the update window stays open behind
  // it.
  Notice(kFailedText);
  CloseWith(mrCancel);
}

void TUpdateForm::RunUpdate() {
  // done() hides the window and ends its loop, but ShowForm returns to its caller only after this
  // method has finished, the notice below included.
  CloseWith(mrOk);
  const std::filesystem::path& file = FDownload.FileName();
  // The result is already mrOk here; a file that has vanished since the download only suppresses
  // the notice.
  if (!FDownload.Success() || !platform::FileExists(file)) return;
  // On Linux the installer is not started: the user runs it.
  MyDebug().DebugOutput("TUpdateForm.RunUpdate|FileName=%s", {file.string()}, true);
  Notice(platform::Format(kDownloadedFormat, file.string()));
}

void TUpdateForm::CloseWith(TModalResult result) {
  // Set before done(), so that a download event delivered while the dialog is closing already
  // finds the result taken.
  FClosing = true;
  done(result);
}

TUpdateForm& UpdateForm() { return platform::Singleton<TUpdateForm>::Instance(); }
