/*
 * Builds the toast window, places it over its target and ends it by timer or by message. ShowToast
 * creates a toast and hands it to ShowForm, which measures the text, sets the geometry, starts the
 * close timer, asks other toasts to close if wanted, and then shows the window. Timer and messages
 * all end in close(), which deletes the toast through WA_DeleteOnClose, and the destructor then
 * reports to the destroy event.
 */
#include "app/foundation/ui/toast_form.h"

#include "app/foundation/ui/ui_utils.h"
#include "app/foundation/ui/window_layout.h"
#include "platform/message_loop.h"
#include "platform/timer.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using foundation_ui::kToastCornerEllipse;
using foundation_ui::kToastDesignAlpha;
using foundation_ui::kToastDesignWidth;
using foundation_ui::kToastFontPixels;
using foundation_ui::kToastHeight;

const QColor kToastBackground(68, 68, 68);
// The designed face first; on Linux the Noto CJK face draws the Korean text.
const QStringList kToastFontFamilies = {QString::fromUtf8("맑은 고딕"), "Malgun Gothic",
                                        "Noto Sans CJK KR", "Noto Sans CJK"};

// Returns global screen coordinates in each case: the available area of the primary screen for
// null (empty without a screen), the frame with title bar for a window, and the mapped position
// for a child widget, whose own geometry is relative to its parent.
QRect TargetRect(QWidget* target) {
  if (target == nullptr) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
  }
  if (target->isWindow()) return target->frameGeometry();
  return QRect(target->mapToGlobal(QPoint(0, 0)), target->size());
}

}  // namespace

TToastForm::TToastForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  // close() posts a deferred delete, so a toast must live on the heap and pointers to it end soon
  // after it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, kToastBackground);
  setPalette(background);
  resize(kToastDesignWidth, kToastHeight);
  setWindowOpacity(kToastDesignAlpha / 255.0);

  msg_label_ = new QLabel(this);
  QFont font;
  font.setFamilies(kToastFontFamilies);
  font.setPixelSize(kToastFontPixels);
  font.setBold(true);
  msg_label_->setFont(font);
  QPalette text = msg_label_->palette();
  text.setColor(QPalette::WindowText, Qt::white);
  msg_label_->setPalette(text);
  msg_label_->setAlignment(Qt::AlignCenter);
  // Without this QLabel would guess the format, and a message that looks like HTML would be shown
  // as markup.
  msg_label_->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(msg_label_);

  subscriptions_.Add<TMsgCloseToastForm>([this](const TMsgCloseToastForm& message) {
    // The message carries the toast that is to stay. That toast is subscribed as well, so it has
    // to recognise itself here.
    if (message.Value() != this) close();
  });
  subscriptions_.Add<TMsgCloseAllToastForm>([this](const TMsgCloseAllToastForm&) { close(); });
}

TToastForm::~TToastForm() {
  // Before the destroy event, so that no close request reaches a toast on its way out.
  subscriptions_.Clear();
  auto_close_timer_.reset();
  if (form_destroy_event_) {
    // Moved out of the member first, so the callback runs from a local and the member no longer
    // holds it.
    auto event = std::move(form_destroy_event_);
    event(this);
  }
}

void TToastForm::ShowForm(QWidget* targetForm, const std::string& msg, int autoCloseMS,
                          int alphaValue, bool closeOtherToasts, TFormDestroyEvent formDestroyEvent) {
  target_form_ = targetForm;
  msg_ = msg;
  form_destroy_event_ = std::move(formDestroyEvent);

  const QString text = QString::fromUtf8(msg.data(), static_cast<qsizetype>(msg.size()));
  const QRect target = TargetRect(targetForm);
  const foundation_ui::TRectPx place = foundation_ui::PlaceToast(
      {target.x(), target.y(), target.width(), target.height()},
      QFontMetrics(msg_label_->font()).horizontalAdvance(text), height());
  setGeometry(place.left, place.top, place.width, place.height);
  StartAutoClose(autoCloseMS);
  msg_label_->setText(text);
  if (closeOtherToasts) {
    platform::TMessageManager::DefaultManager().SendMessage(this, TMsgCloseToastForm(this));
  }
  // The mask is cut from the current rectangle, so this has to follow setGeometry.
  SetRoundRegion(this, kToastCornerEllipse, kToastCornerEllipse);
  // Values outside the range are limited: 300 counts as 255 and gives opacity 1.0.
  setWindowOpacity(std::clamp(alphaValue, 0, 255) / 255.0);
  show();
}

// Drops both kinds of timer before starting one, so at most one is active and a second ShowForm
// starts the time afresh. With 0 or less none is started and the toast stays until something
// closes it.
void TToastForm::StartAutoClose(int ms) {
  auto_close_timer_.reset();
  delete auto_close_qtimer_;
  auto_close_qtimer_ = nullptr;
  if (ms <= 0) return;
  if (platform::MessageLoop::Current() == nullptr) {
    // The toast is the parent, so the timer is deleted with it.
    auto_close_qtimer_ = new QTimer(this);
    auto_close_qtimer_->setSingleShot(true);
    connect(auto_close_qtimer_, &QTimer::timeout, this, &QWidget::close);
    auto_close_qtimer_->start(ms);
    return;
  }
  auto_close_timer_ = std::make_unique<platform::Timer>();
  // Kept off until interval and handler are set; enabling comes last.
  auto_close_timer_->SetEnabled(false);
  auto_close_timer_->SetInterval(ms);
  auto_close_timer_->SetOnTimer([this] {
    // The toast outlives close() until its deferred delete runs, so the timer is stopped first to
    // keep it from firing again.
    auto_close_timer_->SetEnabled(false);
    close();
  });
  auto_close_timer_->SetEnabled(true);
}

// The toast deletes itself after closing, so callers must not delete it, and should hold the
// result in a QPointer if they keep it.
TToastForm* ShowToast(QWidget* targetForm, const std::string& msg, int autoCloseMS, int alphaValue,
                      bool closeOtherToasts, TToastForm::TFormDestroyEvent formDestroyEvent) {
  auto* toast = new TToastForm();
  toast->ShowForm(targetForm, msg, autoCloseMS, alphaValue, closeOtherToasts,
                  std::move(formDestroyEvent));
  return toast;
}
