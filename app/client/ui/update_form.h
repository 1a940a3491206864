#pragma once
// TUpdateForm (UpdateForm()): the modal update window over the headless download
// (TUpdateDownload). It downloads the installer into "_update_" under the program folder and shows
// the progress; a download that arrived whole closes the window with OK and tells the user where
// the file lies (the installer is never started here), every failure shows the failure message
// and closes it with Cancel. GUI thread only; the download's results come through the thread's
// platform loop, which the Qt event loop drives.

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

#include "app/client/update_download.h"
#include "app/foundation/ui/dialog_texts.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TUpdateForm final : public QDialog {
 public:
  static constexpr int kStartDelayMs = 1;

  explicit TUpdateForm(platform::MessageLoop* loop = nullptr, QWidget* parent = nullptr);
  ~TUpdateForm() override;

  // Shows the window modally and starts the download of downURL (nothing to download when it is
  // empty: the window waits for Cancel); brings it to the front when it is already showing.
  // Returns the modal result.
  TModalResult ShowForm(const std::string& productName, const std::string& downURL,
                        const std::string& noticeURL, int64_t updateFileSize);

  QProgressBar* DownProgressBar() const { return FDownProgressBar; }
  QPushButton* CancelButton() const { return FCancelButton; }
  QPushButton* OkButton() const { return FOkButton; }
  QTimer* StartTimer() const { return FStartTimer; }
  TUpdateDownload& Download() { return FDownload; }
  bool Success() const { return FDownload.Success(); }

  // Closing the window by the system menu or Escape is Cancel.
  void reject() override;

 private:
  void StartDownload();
  void OnProgress(int64_t totalSize, int64_t readed);
  void OnFinished(bool success);
  // "Running" the installer: the window closes with OK and the user learns where the file lies.
  void RunUpdate();
  void CloseWith(TModalResult result);

  std::string FDownURL;
  std::string FNoticeURL;  // kept; no window shows the notice
  int64_t FUpdateFileSize = 0;
  bool FClosing = false;  // a result was chosen; later download events are ignored
  TUpdateDownload FDownload;

  QLabel* FProgressLabel;
  QProgressBar* FDownProgressBar;
  QPushButton* FCancelButton;
  QPushButton* FOkButton;
  QTimer* FStartTimer;
};

// The process-wide update window, created on first use (after the QApplication).
TUpdateForm& UpdateForm();
