/*
 * Builds push toasts and feeds them to their stack. One window class serves two purposes, chosen
 * at construction: a notice with title, picture and body, or a bar with a single close-all button.
 * New creates a window and hands it to the base stack, while CreateCloseAllWindow only creates one
 * for the base to place. A click on a notice's content closes the toast and, after the current
 * event, goes out as a message to whoever subscribed, so the toast itself knows nothing of the
 * reaction.
 */
#include "app/forms/noti_push.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/client/client_messages.h"
#include "app/client/ui/main_dm.h"
#include "app/foundation/sys_utils.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/message_manager.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/singletons.h"

namespace {

constexpr char kPushCloseAllCaption[] = "모두 닫기";
constexpr char kCloseImageHint[] = "현재 알림창 닫기";
constexpr char kTimeFormat[] = "hh:nn";
constexpr int kTopBarHeight = 28;
constexpr int kCloseImageSize = 16;

QLabel* NewPushLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

// The mode decides which widgets exist. A close-all window never runs BuildMessage, so its label
// pointers stay null and must not be used without a check. The two modes also differ in timeout, 0
// against 60000 ms, and in height, 30 against 108.
TNotiPushForm::TNotiPushForm(bool isCloseAllMode, const TPushMsgInfo& pushMsgInfo)
    : TToastWindowBase(isCloseAllMode), FPushMsgInfo(pushMsgInfo) {
  setObjectName("NotiPushForm");
  if (isCloseAllMode) {
    BuildCloseAll();
    SetCloseTimeout(0);
    setFixedSize(kClientWidth, kCloseAllHeight);
    return;
  }
  BuildMessage();
  SetCloseTimeout(kMessageTimeoutMs);
  setFixedSize(kClientWidth, kClientHeight);
}

void TNotiPushForm::BuildCloseAll() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  auto* button = new QPushButton(QString::fromUtf8(kPushCloseAllCaption), this);
  button->setObjectName("CloseAllButton");
  // Without a focus policy a click does not move the keyboard focus onto this button.
  button->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(button);
  connect(button, &QPushButton::clicked, this, [this] {
    // The stack is looked up at the time of the click and may be null, in which case the click
    // does nothing.
    if (TToastStackBase* stack = Stack()) stack->CloseAll(false);
  });
}

void TNotiPushForm::BuildMessage() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);

  auto* topBar = new QWidget(this);
  topBar->setObjectName("TopPanel");
  topBar->setFixedHeight(kTopBarHeight);
  topBar->setAutoFillBackground(true);
  QPalette palette = topBar->palette();
  palette.setColor(QPalette::Window, QColor(QRgb(kTopBarColor)));
  topBar->setPalette(palette);
  auto* top = new QHBoxLayout(topBar);
  top->setContentsMargins(8, 0, 6, 0);
  FTitleLabel = NewPushLabel("TitleLabel", topBar);
  FTitleLabel->setTextFormat(Qt::PlainText);
  top->addWidget(FTitleLabel, 1);
  FTimeLabel = NewPushLabel("TimeLabel", topBar);
  FTimeLabel->setText(QString::fromStdString(platform::FormatDateTime(kTimeFormat, platform::Now())));
  FTimeLabel->setVisible(false);
  top->addWidget(FTimeLabel);
  FCloseImage = NewPushLabel("CloseImage", topBar);
  FCloseImage->setFixedSize(kCloseImageSize, kCloseImageSize);
  FCloseImage->setToolTip(QString::fromUtf8(kCloseImageHint));
  FCloseImage->setCursor(Qt::PointingHandCursor);
  // When the image list has no such picture the label stays blank, but it keeps its size, hint and
  // click handling.
  if (const QPixmap* close = MainDM().MainImageList().Image(0)) FCloseImage->setPixmap(*close);
  FCloseImage->installEventFilter(this);
  top->addWidget(FCloseImage);
  layout->addWidget(topBar);

  auto* body = new QWidget(this);
  body->setObjectName("BodyPanel");
  auto* bodyLayout = new QHBoxLayout(body);
  bodyLayout->setContentsMargins(8, 6, 8, 6);
  bodyLayout->setSpacing(8);
  FMsgImage = NewPushLabel("MsgImage", body);
  FMsgImage->setFixedSize(kMsgImageSize, kMsgImageSize);
  FMsgImage->setCursor(Qt::PointingHandCursor);
  // Only live stream notices get a picture. It is fitted into 48 x 48 with its proportions kept,
  // so a 96 x 48 picture becomes 48 x 24. For other types the empty square remains and still
  // reacts to clicks.
  if (FPushMsgInfo.MsgType == TPushMsgType::pmtLiveStream) {
    if (const QPixmap* image = MainDM().ImageCollection().Image(kLiveStreamImage)) {
      FMsgImage->setPixmap(image->scaled(FMsgImage->size(), Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation));
    }
  }
  FMsgImage->installEventFilter(this);
  bodyLayout->addWidget(FMsgImage, 0, Qt::AlignTop);
  FBodyLabel = NewPushLabel("BodyLabel", body);
  // The body is rendered as rich text, so markup in the message takes effect, whereas the title is
  // shown literally.
  FBodyLabel->setTextFormat(Qt::RichText);
  FBodyLabel->setWordWrap(true);
  FBodyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FBodyLabel->setCursor(Qt::PointingHandCursor);
  FBodyLabel->setText(QString::fromStdString(FPushMsgInfo.Msg));
  FBodyLabel->installEventFilter(this);
  bodyLayout->addWidget(FBodyLabel, 1);
  layout->addWidget(body, 1);

  // Over-long titles end in an ellipsis; the body keeps to its height.
  const int titleWidth = kClientWidth - 16 - kCloseImageSize - 12;
  const QString title = QString::fromStdString(FPushMsgInfo.Title);
  FTitleLabel->setText(FTitleLabel->fontMetrics().elidedText(title, Qt::ElideRight, titleWidth));
  // The tooltip carries the full title, since the label may hold a shortened one.
  FTitleLabel->setToolTip(title);
  // Gives 108 - 28 - 14 = 66 pixels, where 14 matches the body's margins (6 + 6) and the window's
  // (1 + 1).
  FBodyLabel->setMaximumHeight(kClientHeight - kTopBarHeight - 14);
}

// Handles left button releases on the three labels that installed this filter. Other events, and
// other watched objects, go to the base class.
bool TNotiPushForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease ||
      static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
    return TToastWindowBase::eventFilter(watched, event);
  }
  if (watched == FCloseImage) {
    Close();
    return true;
  }
  if (watched == FBodyLabel || watched == FMsgImage) {
    ClickMessage();
    return true;
  }
  return TToastWindowBase::eventFilter(watched, event);
}

void TNotiPushForm::ClickMessage() {
  // The copy is taken before Close and captured by value, because the form may already be gone
  // when the deferred call runs. For the same reason the call does not capture this.
  const TPushMsgInfo info = FPushMsgInfo;
  Close();
  AsyncCallEx(0, [info] {
    platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgNotiPushClick(info));
  });
}

// ----- The stack -----

TNotiPushStack::TNotiPushStack() : TToastStackBase(kAnimationId, true) {}

// Called here and not left to the base destructor, because virtual calls made there would no
// longer reach this class's override.
TNotiPushStack::~TNotiPushStack() { BeginDestroy(); }

// The other two overloads end up here. The window is handed to the base stack through Add, and the
// returned pointer does not pass ownership to the caller.
TNotiPushForm* TNotiPushStack::New(const TPushMsgInfo& pushMsgInfo, bool isCloseAllMode) {
  TAVU_DCHECK_GUI_THREAD();
  auto* window = new TNotiPushForm(isCloseAllMode, pushMsgInfo);
  Add(window);
  return window;
}

TNotiPushForm* TNotiPushStack::New(const TPushMsgInfo& pushMsgInfo) {
  TAVU_DCHECK_GUI_THREAD();
  return New(pushMsgInfo, false);
}

// Passes an empty notice. With true the window shows the close-all button and no content, with
// false it is a notice without text.
TNotiPushForm* TNotiPushStack::New(bool isCloseAllMode) {
  TAVU_DCHECK_GUI_THREAD();
  return New(TPushMsgInfo(), isCloseAllMode);
}

// Returns the window without calling Add, unlike New, and leaves placing it to the base class that
// asks for it.
TToastWindowBase* TNotiPushStack::CreateCloseAllWindow() {
  return new TNotiPushForm(true, TPushMsgInfo());
}

TNotiPushStack& NotiPushStack() { return platform::Singleton<TNotiPushStack>::Instance(); }
