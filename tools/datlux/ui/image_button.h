#pragma once
// CPCImageButton: a picture button of the login and exit dialogs. It paints the image of its
// state (normal, pressed, disabled, hover) cut from a strip of three equal images, the strip's
// mask colour transparent; without images it is a white rectangle that still works as a button.

#include <QAbstractButton>
#include <QPixmap>
#include <vector>

namespace datlux {

class CPCImageButton final : public QAbstractButton {
 public:
  explicit CPCImageButton(QWidget* parent = nullptr);

  // Cuts the strip into three images (normal, hover, pressed), makes the mask colour
  // transparent, sets the indexes normal 0, pressed 2, disabled 0, hover 1 and takes the size of
  // one image. False (no images) when the strip cannot be cut.
  bool SetImageStrip(const QPixmap& strip);
  bool IsHover() const { return m_bHover; }
  // The index of the image painted now, -1 without images.
  int CurrentImageIndex() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  std::vector<QPixmap> m_images;
  int m_nNormal = -1;
  int m_nPressed = -1;
  int m_nDisabled = -1;
  int m_nHover = -1;
  bool m_bHover = false;
};

// The mask colour of the button strips.
QColor ButtonMaskColor();
// Makes the tool's pictures (":/datlux/...") available; any number of calls.
void EnsurePictures();

}  // namespace datlux
