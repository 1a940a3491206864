/*
 * Builds the user's page as a column of white panels and keeps its labels in step with the user
 * data core. The constructor creates all widgets, wires the buttons, requests the user information
 * and subscribes to two notifications, both of which lead to FillUserInfo. That method reads the
 * shared user data and not the message, so the data must be up to date before a notification goes
 * out. The stay-on-top switch takes the setting as its source: a toggle changes and saves it, then
 * ApplyStayOnTopCheck carries it to the picture and the main window. Each show also requests the
 * point history and schedules a new window height.
 */
#include "app/forms/my_page_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/forms/form_accessor.h"
#include "app/forms/main_window.h"
#include "app/forms/menus_form.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"

namespace {

constexpr char kAllMenusCaption[] = "종합메뉴(단축키 F1)";
constexpr char kStayOnTopCaption[] = "메뉴바 맨앞으로 고정";
constexpr char kNoticeBoardCaption[] = "공지사항";
constexpr char kBroadcastScheduleCaption[] = "방송편성표";
constexpr char kCSPhoneFormat[] = "고객센터 %s";
constexpr char kWithdrawalCaption[] = "회원탈퇴";
constexpr char kExpertCaption[] = "지정 전문가";
constexpr int kPanelHeight = 48;
constexpr int kCheckImageSize = 20;

// The check-box pictures: 0 unchecked, 1 checked.
QPixmap CheckImage(bool checked) {
  // The frame is inset by 1.5 pixels, so its 1.5 pixel pen is not cut off at the edge: it spans
  // 1.5 to 18.5 of the 20 pixels. The transparent fill comes first because a new QPixmap holds
  // undefined pixels.
  QPixmap image(kCheckImageSize, kCheckImageSize);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(120, 120, 120), 1.5));
  painter.setBrush(checked ? QColor(0x18, 0x7C, 0xFF) : QColor(Qt::white));
  painter.drawRoundedRect(QRectF(1.5, 1.5, kCheckImageSize - 3, kCheckImageSize - 3), 3, 3);
  if (checked) {
    painter.setPen(QPen(Qt::white, 2.5));
    painter.drawPolyline(QPolygonF({QPointF(5, 10), QPointF(9, 14), QPointF(15, 6)}));
  }
  return image;
}

// The parent owns the panel. The background must be switched on explicitly, since a plain child
// widget does not paint its palette's window colour by itself. The height is fixed, which the
// height sum in showEvent relies on.
QWidget* NewPanel(const char* name, QWidget* parent, int height) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  panel->setFixedHeight(height);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, Qt::white);
  panel->setPalette(palette);
  return panel;
}

}  // namespace

TMyPageForm::TMyPageForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(kFormName);
  setAttribute(Qt::WA_DeleteOnClose);
  // Replaces the flags given to the base constructor. The set names neither a minimise nor a
  // maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(kCaption));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(QRgb(kFormColor)));
  setPalette(palette);
  resize(kClientWidth, kClientHeight);
  // Drawn once and indexed by the checked state: 0 for unchecked, 1 for checked.
  FCheckImages[0] = CheckImage(false);
  FCheckImages[1] = CheckImage(true);

  // This layout must exist before the first AddButtonPanel call, which fetches it through layout()
  // and casts it without a check.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(kPanelSpacing);

  QWidget* idPanel = NewPanel("MyIdPanel", this, kPanelHeight);
  auto* idLayout = new QHBoxLayout(idPanel);
  FMyIdLabel = new QLabel(idPanel);
  FMyIdLabel->setObjectName("MyIdLabel");
  // Plain text keeps characters such as "<" in the id from being read as markup. The reference
  // code and expert labels are set up the same way.
  FMyIdLabel->setTextFormat(Qt::PlainText);
  QFont idFont = FMyIdLabel->font();
  idFont.setBold(true);
  FMyIdLabel->setFont(idFont);
  idLayout->addWidget(FMyIdLabel);
  layout->addWidget(idPanel);

  // This panel and the reference code panel take part in the layout only until the first show:
  // showEvent hides both and takes their heights off the window.
  FPointBasePanel = NewPanel("PointBasePanel", this, kPointPanelHeight);
  layout->addWidget(FPointBasePanel);
  FRefCodeBasePanel = NewPanel("RefCodeBasePanel", this, kRefCodePanelHeight);
  auto* refLayout = new QHBoxLayout(FRefCodeBasePanel);
  FRefCodeLabel = new QLabel(FRefCodeBasePanel);
  FRefCodeLabel->setObjectName("RefCodeLabel");
  FRefCodeLabel->setTextFormat(Qt::PlainText);
  refLayout->addWidget(FRefCodeLabel);
  layout->addWidget(FRefCodeBasePanel);

  // The second argument becomes the button's object name, by which the connections further down
  // find it again. The order of these calls is the order on screen.
  AddButtonPanel("RzPanel16", "rkGlassButton2", kAllMenusCaption);
  QWidget* stayOnTop = AddButtonPanel("RzPanel15", "rkGlassButton3", kStayOnTopCaption);
  FStayOnTopCheckImage = new QLabel(stayOnTop);
  FStayOnTopCheckImage->setObjectName("StayOnTopCheckImage");
  FStayOnTopCheckImage->setFixedSize(kCheckImageSize, kCheckImageSize);
  FStayOnTopCheckImage->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the picture's mouse events go through eventFilter, which
  // makes it act like the button beside it.
  FStayOnTopCheckImage->installEventFilter(this);
  // The cast holds because AddButtonPanel gives each panel a QHBoxLayout. Index 0 puts the picture
  // to the left of the button.
  static_cast<QHBoxLayout*>(stayOnTop->layout())->insertWidget(0, FStayOnTopCheckImage);
  AddButtonPanel("RzPanel7", "rkGlassButton4", kNoticeBoardCaption);
  AddButtonPanel("RzPanel6", "rkGlassButton5", kBroadcastScheduleCaption);

  QWidget* phonePanel = NewPanel("RzPanel5", this, kPanelHeight);
  auto* phoneLayout = new QHBoxLayout(phonePanel);
  FCSPhoneNumberLabel = new QLabel(phonePanel);
  FCSPhoneNumberLabel->setObjectName("CSPhoneNumberLabel");
  phoneLayout->addWidget(FCSPhoneNumberLabel);
  layout->addWidget(phonePanel);

  FMembershipWithDrawalPanel = NewPanel("MembershipWithDrawalPanel", this, kPanelHeight);
  auto* withdrawalLayout = new QHBoxLayout(FMembershipWithDrawalPanel);
  auto* withdrawal = new QPushButton(QString::fromUtf8(kWithdrawalCaption),
                                     FMembershipWithDrawalPanel);
  withdrawal->setObjectName("RzLabel3");
  withdrawal->setFlat(true);
  withdrawalLayout->addWidget(withdrawal);
  layout->addWidget(FMembershipWithDrawalPanel);

  QWidget* expertPanel = NewPanel("ExpertPanel", this, kPanelHeight);
  auto* expertLayout = new QHBoxLayout(expertPanel);
  expertLayout->addWidget(new QLabel(QString::fromUtf8(kExpertCaption), expertPanel));
  FExpertLabel = new QLabel(expertPanel);
  FExpertLabel->setObjectName("ExpertLabel");
  FExpertLabel->setTextFormat(Qt::PlainText);
  expertLayout->addWidget(FExpertLabel, 1);
  layout->addWidget(expertPanel);
  // The stretch takes up spare height, so the panels stay together at the top when the window is
  // taller than they need.
  layout->addStretch(1);

  // Looks a button up by object name among all descendants. A name that does not match gives null,
  // and the connection is then not made.
  const auto button = [this](const char* name) { return findChild<QPushButton*>(name); };
  connect(button("rkGlassButton2"), &QPushButton::clicked, this, [] { MenusForm().ShowForm(); });
  connect(button("rkGlassButton3"), &QPushButton::clicked, this, [this] { ToggleStayOnTop(); });
  connect(button("rkGlassButton4"), &QPushButton::clicked, this,
          [this] { OpenMakerPage(kNoticeBoardPath); });
  connect(button("rkGlassButton5"), &QPushButton::clicked, this,
          [this] { OpenMakerPage(kBroadcastSchedulePath); });
  connect(withdrawal, &QPushButton::clicked, this, [this] { OpenMakerPage(kWithdrawalPath); });

  // FormCreate
  foundation_ui::SetFormCenter(this);
  FCSPhoneNumberLabel->setText(QString::fromStdString(
      platform::Format(kCSPhoneFormat, MySettings().CustomerCenterTelNo())));
  RequestUserInfo();
  ApplyStayOnTopCheck();
  // Both handlers ignore their argument and refill the labels from the user data core, whichever
  // of the two notifications arrives.
  FSubscriptions.Add<TMsgUserInfoData>([this](const TMsgUserInfoData&) { FillUserInfo(); });
  FBusSubscriptions.Add<Protocols::TSelectUserInfoResp>(
      [this](const TEventBusEx<Protocols::TSelectUserInfoResp>&) { FillUserInfo(); });
  // Until this point ToggleStayOnTop returns at once, so nothing that happens during construction
  // can flip and save the setting.
  FDisableEvent = false;
}

TMyPageForm::~TMyPageForm() {
  // The subscriptions go first, because their handlers write to labels through raw pointers. The
  // labels themselves are children and are deleted later, by the QWidget destructor.
  FSubscriptions.Clear();
  FBusSubscriptions.Clear();
}

// Appends a panel holding one flat button to the form's column and returns the panel, so the
// caller can add more to its row. The button is not returned and is reached by its object name.
QWidget* TMyPageForm::AddButtonPanel(const char* panelName, const char* buttonName,
                                     const char* caption) {
  QWidget* panel = NewPanel(panelName, this, kPanelHeight);
  auto* panelLayout = new QHBoxLayout(panel);
  auto* button = new QPushButton(QString::fromUtf8(caption), panel);
  button->setObjectName(buttonName);
  button->setFlat(true);
  panelLayout->addWidget(button, 1);
  static_cast<QVBoxLayout*>(layout())->addWidget(panel);
  return panel;
}

void TMyPageForm::ShowForm() {
  TAVU_DCHECK_GUI_THREAD();
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

void TMyPageForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FillUserInfo();
  JOClientCore().SendCmdPointHistory(ClientCore().UserId(), 0, kPointHistoryCount);
  // Must be computed while the form still has its old height. From the initial 801 this gives 801
  // - (180 + 8) - (90 + 8) + 70 = 585.
  const int newHeight = height() - (FPointBasePanel->height() + kPanelSpacing) -
                        (FRefCodeBasePanel->height() + kPanelSpacing) + kExtraHeight;
  FPointBasePanel->setVisible(false);
  FRefCodeBasePanel->setVisible(false);
  FMembershipWithDrawalPanel->setVisible(true);
  // The resize waits until the current event is done. The form may be closed and freed in the
  // meantime, so the QPointer is checked before use.
  AsyncCallEx(0, [form = QPointer<TMyPageForm>(this), newHeight] {
    if (!form) return;
    // The hidden panels leave the layout's minimum first.
    form->layout()->activate();
    form->resize(form->width(), newHeight);
  });
}

void TMyPageForm::FillUserInfo() {
  TAVU_DCHECK_GUI_THREAD();
  const TUserInfoData& user = ExtraDataCore().UserInfoData();
  FMyIdLabel->setText(QString::fromStdString(user.UserId));
  FMyIdLabel->setToolTip(QString::fromStdString(user.UserName));
  FRefCodeLabel->setText(QString::fromStdString(user.MyRefCd));
  FExpertLabel->setText(QString::fromStdString(user.ExpName));
}

void TMyPageForm::RequestUserInfo() {
  TAVU_DCHECK_GUI_THREAD();
  // Only posts the request. The labels change later, when the answer reaches the subscription made
  // in the constructor.
  TEventBusEx<void>::Post(Protocols::TSelectUserInfoReq{ClientCore().UserId()});
}

void TMyPageForm::ApplyStayOnTopCheck() {
  TAVU_DCHECK_GUI_THREAD();
  // Reads the setting anew instead of trusting the member, so a change made elsewhere is picked up
  // too. The constructor calls this as well, so opening the page also applies the mode to the main
  // window if there is one.
  FStayOnTopChecked = MySettings().MenubarStayOnTopEnabled();
  FStayOnTopCheckImage->setPixmap(FCheckImages[FStayOnTopChecked ? 1 : 0]);
  if (IMainWindow* main = ExistingMainWindow()) main->ApplyStayOnTop();
}

void TMyPageForm::ToggleStayOnTop() {
  TAVU_DCHECK_GUI_THREAD();
  if (FDisableEvent) return;
  // The setting has to change before ApplyStayOnTopCheck runs, as that method reads its state from
  // there. Saving at once keeps the choice even if the program ends abnormally later.
  MySettings().SetMenubarStayOnTopEnabled(!MySettings().MenubarStayOnTopEnabled());
  MySettings().SaveToFile();
  ApplyStayOnTopCheck();
}

void TMyPageForm::OpenMakerPage(const char* path) {
  // Host and path are joined as they are, so the separating slash must come from one of them. The
  // path constants of this form each start with one.
  RunProgram(MySettings().WebPages().MakerWebHost + path);
}

void TMyPageForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TMyPageForm::eventFilter(QObject* watched, QEvent* event) {
  // Only the release of the left button counts. Returning true ends the event here, while
  // everything else goes on to the base class.
  if (watched == FStayOnTopCheckImage && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    ToggleStayOnTop();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

TMyPageForm* ExistingMyPageForm() { return ExistingForm<TMyPageForm>(); }

TMyPageForm& MyPageForm() { return SingleForm<TMyPageForm>(); }
