#pragma once
// TPreviewImageForm: the modal preview of a picture or PDF document before the messenger uploads
// it, with the description the user types. A picture shows in a picture control (a GIF
// animated), a PDF in a page host. User-interface thread only.

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QMovie;
namespace platform::qt {
class TEdgeBrowser;
}

class TPreviewImageForm : public QDialog {
 public:
  static constexpr int kResultSend = 1;
  static constexpr int kResultCancel = 2;

  explicit TPreviewImageForm(QWidget* parent = nullptr);
  ~TPreviewImageForm() override;

  // Shows the file modally, placed over the bottom of `target` when given (`bottomMargin` above
  // its bottom edge); kResultSend or kResultCancel.
  int ShowForm(const std::string& fileName, QWidget* target, bool isPDF, int bottomMargin);
  // The trimmed description after "보내기"; empty after "취소".
  const std::string& Desc() const { return FDesc; }
  bool IsPDF() const { return FIsPDF; }

 private:
  void Place(QWidget* target, int bottomMargin);

  std::string FFileName;
  bool FIsPDF = false;
  std::string FDesc;
  QLabel* FTitleLabel;
  QLabel* FPicture;          // still pictures
  QLabel* FGifImage;         // animated pictures
  QMovie* FMovie = nullptr;
  platform::qt::TEdgeBrowser* FBrowser = nullptr;  // PDF documents
  QLineEdit* FDescEdit;
};
