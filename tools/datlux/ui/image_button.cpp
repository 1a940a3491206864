/*
 * Draws a button from a strip of three pictures and tracks the hover state that helps to pick one.
 * SetImageStrip cuts the images and sets the index for each state, the mouse events change the
 * hover flag, and paintEvent draws whatever CurrentImageIndex returns at that moment.
 */
#include "tools/datlux/ui/image_button.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

// The pictures live in this static library: their registration must be called in.
static void InitDatluxPictures() { Q_INIT_RESOURCE(datlux); }

namespace datlux {

namespace {
constexpr int kStripImages = 3;
}  // namespace

// The static initialiser registers the resource once, however often this is called. The
// registering function sits outside the namespace because Q_INIT_RESOURCE cannot be used inside
// one.
void EnsurePictures() {
  static const bool done = [] {
    InitDatluxPictures();
    return true;
  }();
  (void)done;
}

QColor ButtonMaskColor() { return QColor(172, 15, 178); }

CPCImageButton::CPCImageButton(QWidget* parent) : QAbstractButton(parent) {
  EnsurePictures();
  setAttribute(Qt::WA_Hover);
}

bool CPCImageButton::SetImageStrip(const QPixmap& strip) {
  m_images.clear();
  m_nNormal = m_nPressed = m_nDisabled = m_nHover = -1;
  if (strip.isNull() || strip.width() < kStripImages) return false;
  // A remainder is dropped: a strip 100 pixels wide gives three images of 33, cut at 0, 33 and 66.
  const int width = strip.width() / kStripImages;
  for (int i = 0; i < kStripImages; ++i) {
    QPixmap image = strip.copy(i * width, 0, width, strip.height());
    image.setMask(image.createMaskFromColor(ButtonMaskColor(), Qt::MaskInColor));
    m_images.push_back(image);
  }
  m_nNormal = 0;
  m_nPressed = 2;
  m_nDisabled = 0;
  m_nHover = 1;
  setFixedSize(width, strip.height());
  update();
  return true;
}

int CPCImageButton::CurrentImageIndex() const {
  if (m_images.empty()) return -1;
  // The order of the tests is the priority: disabled goes before pressed, and pressed before
  // hover.
  if (!isEnabled()) return m_nDisabled;
  if (isDown()) return m_nPressed;
  if (m_bHover) return m_nHover;
  return m_nNormal;
}

QSize CPCImageButton::sizeHint() const {
  return m_images.empty() ? QSize(50, 22) : m_images.front().size();
}

void CPCImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int index = CurrentImageIndex();
  if (index < 0 || index >= static_cast<int>(m_images.size())) {
    painter.fillRect(rect(), Qt::white);
    return;
  }
  painter.drawPixmap(0, 0, m_images[index]);
}

void CPCImageButton::enterEvent(QEnterEvent* event) {
  if (!m_bHover) {
    m_bHover = true;
    update();
  }
  QAbstractButton::enterEvent(event);
}

void CPCImageButton::leaveEvent(QEvent* event) {
  m_bHover = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void CPCImageButton::mouseReleaseEvent(QMouseEvent* event) {
  // The flag is cleared first because the base class emits the click, so a click handler already
  // finds the hover gone.
  m_bHover = false;
  QAbstractButton::mouseReleaseEvent(event);
}

// The picture shows no focus mark.
void CPCImageButton::focusInEvent(QFocusEvent* event) { QWidget::focusInEvent(event); }

}  // namespace datlux
