/*
 * Runs the login dialog from picking a broker to the start of the user session. A login button
 * asks the current broker core for a login; its answer arrives as an event, and OnLoginRespHTS
 * posts a member login request with the user id the core reports. OnLoginResp then sends the
 * client login, and the user info answer leads to CompleteLogin, which accepts and closes the
 * dialog. The steps share the settings object, the current broker core and the message label. Two
 * timers run beside them: one frees the login buttons after a press, the other closes the dialog
 * when no login completes in time.
 */
#include "app/forms/login_form_ex.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QStackedWidget>
#include <QPointer>

#include <unistd.h>

#include <exception>
#include <string_view>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_events_types.h"
#include "app/broker/open_api_types.h"
#include "app/client/client_core.h"
#include "app/client/client_dialogs.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/ui/main_dm.h"
#include "app/client/ui/prod_dm.h"
#include "app/forms/form_accessor.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/ui_utils.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/web_view.h"

namespace {

using OpenApi::Core::TLoginInfo;
using OpenApi::Core::TOpenApiCore;
using OpenApi::Core::Factory::CurrentOpenApiCore;
using OpenApi::Core::Factory::TOpenApiCoreMan;
using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::TOpenApiEvent;
using OpenApi::Events::Types::TLoginRespHTS;
using OpenApi::Types::OpenApiTypeText;
using OpenApi::Types::TOpenApiServerType;
using OpenApi::Types::TOpenApiType;

constexpr char kDesignCaption[] = "실전투자 로그인";
constexpr char kProductWord[] = "TAVU ";
constexpr char kFontFamily[] = "맑은 고딕";
constexpr int kFontPixels = 12;
constexpr int kBrowserWidth = 450;

// The maker's pages under its host.
constexpr char kSignUpPagePath[] = "/theme/s007/index/company_01.php?dev=oper";
constexpr char kPrivacyPagePath[] = "/theme/s007/index/privacy_view.php";
constexpr char kAccountPagePath[] = "/theme/s007/index/qrmanage.php";

constexpr char kNoUserIdText[] = "쿠오렐증권 아이디를 입력하십시오.";
constexpr char kNoUserPwdText[] = "쿠오렐증권 비밀번호를 입력하십시오.";
constexpr char kKiwoomNotInstalledText[] =
    "키움증권의 OpenApi가 설치되어 있지 않습니다.\r\n아래의 \"API 다운로드\" 링크 클릭하여 "
    "키움증권 OpenApi를 다운로드 후 설치하시기 바랍니다.";
// Both places take the same broker name; KyoboLogin fills them. Keep two %s here or change that
// call too.
constexpr char kNotInstalledFormat[] =
    "%s증권의 OpenApi가 설치되어 있지 않습니다.\r\n아래의 \"API 다운로드\" 링크 클릭하여 "
    "%s증권 OpenApi를 다운로드 후 설치하시기 바랍니다.";
constexpr char kKyoboNeedsAdminText[] =
    "교보증권은 관리자 권한이 필요합니다.\r\n관리자 권한으로 실행하고 로그인하십시오.";
constexpr char kKyoboMultiLoginText[] =
    "동시접속은 2대까지 가능하며 설정 메뉴는 아래와 같습니다.\r\n\r\n※ ProvestK>기능>종합환경설정>"
    "보안설정>동일 ID 이중접속 허용신청\r\n\r\n※ WinK>전체메뉴>오른쪽 상단 톱니바퀴(설정)>보안설정>"
    "동일 ID 이중접속 허용";
constexpr char kNoBrokerUserIdFormat[] = "\"%s\" 사용자 아이디를 확인할 수 없습니다.";
constexpr char kInvalidUserIdBoxText[] = "사용자 아이디가 유효하지 않습니다.";
constexpr char kAlreadyLoggedInText[] = "이미 로그인 중입니다.";
constexpr char kDisconnectOtherText[] = "이미 접속중입니다. 기존 접속을 해제하시겠습니까?";
constexpr char kLoginFailedText[] = "로그인 실패하였습니다.";
constexpr char kUnknownUserIdText[] = "로그인 실패하였습니다.\r\n가입되지 않은 아이디입니다.";
constexpr char kWrongPasswordText[] = "로그인 실패하였습니다.\r\n비밀번호가 맞지 않습니다.";
constexpr char kNotApprovedText[] = "로그인 실패하였습니다.\r\n가입 승인 진행 중입니다.";
constexpr char kLoggedInText[] = "정상적으로 로그인하였습니다.";
// The leading space parts the suffix from the broker's name in the combo rows.
constexpr char kBrokerSuffix[] = " 증권";

// The shake of a label: 3 times by 3 pixels within 500 ms.
constexpr int kShakeCount = 3;
constexpr int kShakePixels = 3;
constexpr int kShakeDurationMs = 500;

constexpr char kRedColor[] = "#FF0000";
constexpr char kBlackColor[] = "#000000";

// Joins a host and a page path with exactly one slash between them: "host//" and "/page" give
// "host/page". The paths therefore have to start with a slash. An empty host gives an empty text,
// which NavigateBrowser and OpenLink log and do not open.
std::string LoginLinkText(std::string_view host, std::string_view path) {
  if (host.empty()) return {};
  std::string address(host);
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address + std::string(path);
}

void ShowErrorBox(const std::string& text) {
  platform::MessageBoxRequest request;
  request.text = text;
  request.caption = client_detail::kMsgCaption;
  request.buttons = platform::DialogButtons::Ok;
  request.icon = platform::DialogIcon::Error;
  platform::Dialogs().ShowMessage(request);
}

std::string BrokerName(TOpenApiType type) { return std::string(OpenApiTypeText(type)); }

// Makes a flat coloured button owned by its parent. The disabled rule has to be in the same style
// sheet: without it a button switched off by DisableLoginActions would keep its normal colour and
// look usable.
QPushButton* ShapeButton(QWidget* parent, const char* name, const char* caption,
                         const char* color) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QString("QPushButton{background-color:%1;color:white;border:none;}"
                                "QPushButton:disabled{background-color:#C8C8C8;}")
                            .arg(color));
  return button;
}

// Restores the arrow cursor when it leaves scope, also when a core's creation fails.
class TWaitCursor {
 public:
  // Qt keeps override cursors on a stack, so the one push here needs exactly one pop in the
  // destructor.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would pop the cursor stack a second time for a single push.
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

TClickLabel::TClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
}

void TClickLabel::mousePressEvent(QMouseEvent* event) {
  // A press with another button, or on a label without a handler, gets the plain label behaviour.
  if (event->button() != Qt::LeftButton || !FOnClick) return QLabel::mousePressEvent(event);
  // Accepting keeps the press from travelling on to the parent widget.
  event->accept();
  // The handler is called through a copy, so it stays alive while it runs even if it sets another
  // handler on this label or leads to the label's deletion.
  const auto handler = FOnClick;
  handler();
}

// The effective user id counts, not the real one: a program started with raised rights is also an
// administrator here.
bool IsUserAdmin() { return geteuid() == 0; }
// Reporting no UAC makes KyoboLogin skip its question for administrator rights.
bool IsUACEnabled() { return false; }
bool IsProcessElevated() { return geteuid() == 0; }

// The order matters. The widgets exist before the saved user data fills them, the combo is filled
// before a broker is selected, and the subscriptions come last, so an answer meets a complete
// window.
TLoginFormEx::TLoginFormEx(QWidget* parent) : QDialog(parent) {
  setObjectName(kFormName);
  // Closing deletes the dialog, so nobody may keep a plain pointer to it past a close. Deferred
  // calls hold a QPointer for this reason.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(kDesignCaption));
  QFont designFont(QString::fromUtf8(kFontFamily));
  // The size is in pixels, not points, because the controls sit at fixed pixel positions and the
  // text has to fit them.
  designFont.setPixelSize(kFontPixels);
  setFont(designFont);
  setFixedSize(kClientWidth, kClientHeight);
  BuildUI();

  // Stays off until DisableLoginActions starts it.
  FDeferUITimer.SetEnabled(false);
  FDeferUITimer.SetInterval(kDeferUIIntervalMs);
  FDeferUITimer.SetOnTimer([this] {
    // Switching the timer off first makes it fire once for each start.
    FDeferUITimer.SetEnabled(false);
    // The flag and both buttons come back together; LoginByUserId and LoginByCert check the flag
    // on their own.
    FLoginActionsEnabled = true;
    FCertLoginButton->setEnabled(true);
    FUserIdLoginButton->setEnabled(true);
  });
  FTerminateTimer.SetEnabled(false);
  // Time ran out without a completed login: the dialog ends as rejected. CompleteLogin stops this
  // timer, so it does not fire after a success.
  FTerminateTimer.SetOnTimer([this] {
    FTerminateTimer.SetEnabled(false);
    MyDebug().DebugOutput("LoginFormEx|TerminateTimer", false, true, "DEBUG");
    reject();
    close();
  });

  // FormCreate
  LoadUserInfo();
  // Replaces the design caption set above.
  setWindowTitle(QString::fromStdString(platform::Format("%s 로그인", kProductWord)));
  SetRoundRegion(FLoginTabGridPanel, 3, 3);
  JOClientCore().SetActive(true);
  FTerminateTimer.SetInterval(kTerminateIntervalMs);
  // The time counts from construction, not from the first show.
  FTerminateTimer.SetEnabled(true);
  InitSecCompComboBox();
  // Called directly because filling the combo from code does not emit activated. It takes the
  // stored number rather than the combo's row: a stored 0 shows row 0 but makes no core, and
  // LoginCore makes up for that at the first press.
  SelectOpenApi(MySettings().OpenApiType());
  ClientCore().SetActive(true);
  const std::string apiLoginPage =
      LoginLinkText(MySettings().WebPages().MakerWebHost, kAPILoginPagePath);
  // The two broker pages load the same maker page, each in its own browser. With no host set the
  // address is empty and both stay blank.
  NavigateBrowser(FKiwoomLoginBrowser, apiLoginPage);
  NavigateBrowser(FKyoboLoginBrowser, apiLoginPage);
  LoadLogoImage();
  Subscribe();
}

// The subscriptions go first, while the widgets their handlers use still exist.
TLoginFormEx::~TLoginFormEx() {
  FBusSubscriptions.Clear();
  FOpenApiSubscriptions.Clear();
}

// ----- Layout -----

void TLoginFormEx::BuildUI() {
  FEdgeBrowser = new platform::qt::TEdgeBrowser(this);
  FEdgeBrowser->setObjectName("EdgeBrowser");
  FEdgeBrowser->setGeometry(0, 0, kBrowserWidth, kClientHeight);
  SetUpBrowser(FEdgeBrowser);

  // Leaves a margin of 30 pixels on each side of the area right of the browser, which is why the
  // width subtracts 60.
  constexpr int kLeft = kBrowserWidth + 30;
  constexpr int kWidth = kClientWidth - kBrowserWidth - 60;
  FLogoImage = new QLabel(this);
  FLogoImage->setObjectName("LogoImage");
  FLogoImage->setAlignment(Qt::AlignCenter);
  FLogoImage->setGeometry(kLeft, 20, kWidth, 60);

  FSecCompComboBox = new QComboBox(this);
  FSecCompComboBox->setObjectName("SecCompComboBox");
  FSecCompComboBox->setGeometry(kLeft, 90, kWidth, 32);
  // The user's choice only: the combo finishes its own change before the broker switches.
  connect(FSecCompComboBox, &QComboBox::activated, this, [this](int) {
    // By the time the deferred call runs the dialog may be gone, and the QPointer is then null.
    // The type is read from the combo at that moment, so the latest choice counts.
    AsyncCallEx(0, [form = QPointer<TLoginFormEx>(this)] {
      if (form) form->SelectOpenApi(form->GetSelectedOpenApiType());
    });
  });

  FLoginPageControl = new QStackedWidget(this);
  FLoginPageControl->setObjectName("LoginPageControl");
  FLoginPageControl->setGeometry(kBrowserWidth, 130, kClientWidth - kBrowserWidth, 300);
  // The order of the three pages is fixed: SelectOpenApi switches to index 0, 1 or 2 for the types
  // 1, 2 and 3.
  FLoginPageControl->addWidget(BuildQuorelPage());
  FLoginPageControl->addWidget(BuildKiwoomPage());
  FLoginPageControl->addWidget(BuildKyoboPage());
  // Connected only after the pages are in. Adding the first page changes the current index from -1
  // to 0, and an earlier connection would overwrite the stored page index with that.
  connect(FLoginPageControl, &QStackedWidget::currentChanged, this, [](int index) {
    MySettings().SetLoginPageIndex(index);
    MySettings().SaveToFile();
  });

  FMsgLabel = new QLabel(this);
  FMsgLabel->setObjectName("MsgLabel");
  FMsgLabel->setAlignment(Qt::AlignCenter);
  FMsgLabel->setWordWrap(true);
  FMsgLabel->setGeometry(kLeft, 436, kWidth, 54);

  FFreeRegButton = ShapeButton(this, "FreeRegButton", "무료체험", "#E21E28");
  FFreeRegButton->setGeometry(kLeft, 500, 80, 30);
  // The host is read at the click, so a change in the settings after the window was built is used.
  connect(FFreeRegButton, &QPushButton::clicked, this,
          [this] { OpenLink(MySettings().WebPages().MakerWebHost, "FreeRegButton"); });
  FRegUserButton = ShapeButton(this, "RegUserButton", "회원가입", "#505050");
  FRegUserButton->setGeometry(kLeft + 86, 500, 80, 30);
  connect(FRegUserButton, &QPushButton::clicked, this, [this] {
    OpenLink(LoginLinkText(MySettings().WebPages().MakerWebHost, kSignUpPagePath),
             "RegUserButton");
  });
  TClickLabel* privacy = AddLink(this, "RzLabel1", "개인정보처리방침", kLeft + 172, 500, 100);
  privacy->SetOnClick([this] {
    OpenLink(LoginLinkText(MySettings().WebPages().MakerWebHost, kPrivacyPagePath), "RzLabel1");
  });
  FGlassButton1 = new QPushButton(
      QString::fromUtf8("고객센터: ") + QString::fromStdString(MySettings().CustomerCenterTelNo()),
      this);
  FGlassButton1->setObjectName("rkGlassButton1");
  FGlassButton1->setFlat(true);
  // Starts where the privacy link ends, at 172 + 100 = 272 from the left edge, and takes the rest
  // of the row.
  FGlassButton1->setGeometry(kLeft + 272, 500, kWidth - 272, 30);
}

// Makes a link label and notes it in FLinks so that Link can find it by its object name. The
// parent widget owns the label; FLinks only points to it. The label is returned so that the caller
// can set its click handler.
TClickLabel* TLoginFormEx::AddLink(QWidget* parent, const char* name, const char* caption, int x,
                                   int y, int width) {
  auto* link = new TClickLabel(QString::fromUtf8(caption), parent);
  link->setObjectName(name);
  link->setAlignment(Qt::AlignCenter);
  link->setGeometry(x, y, width, 22);
  FLinks.push_back(link);
  return link;
}

// Searches by object name and returns null when there is no such link, which ShakeLabel accepts.
// Renaming a link in a page builder needs the same change at its lookup.
TClickLabel* TLoginFormEx::Link(const QString& name) const {
  TAVU_DCHECK_GUI_THREAD();
  for (TClickLabel* link : FLinks) {
    if (link->objectName() == name) return link;
  }
  return nullptr;
}

QWidget* TLoginFormEx::BuildQuorelPage() {
  // Has no parent yet; the stacked widget becomes the owner when BuildUI adds the page.
  auto* page = new QWidget;
  page->setObjectName("QuorelLoginTabSheet");
  constexpr int kLeft = 30;
  constexpr int kWidth = 354;

  FLoginTabGridPanel = new QWidget(page);
  FLoginTabGridPanel->setObjectName("LoginTabGridPanel");
  FLoginTabGridPanel->setGeometry(kLeft, 0, kWidth, 36);
  // Builds one half of the mode switch. The panel is returned and the label comes back through the
  // reference, since PaintModeTab needs both.
  auto makeTab = [this](const char* panelName, const char* labelName, int x,
                        TClickLabel*& label) {
    auto* panel = new QWidget(FLoginTabGridPanel);
    panel->setObjectName(panelName);
    panel->setGeometry(x, 0, kWidth / 2, 36);
    // Without this the panel would not paint its background, and the palette colour that
    // PaintModeTab sets would stay invisible.
    panel->setAutoFillBackground(true);
    // The string_view makes this a comparison of the characters; two plain char pointers would
    // compare addresses.
    label = new TClickLabel(QString::fromUtf8(std::string_view(labelName) == "CertLoginLabel"
                                                  ? "인증서 로그인"
                                                  : "아이디 로그인"),
                            panel);
    label->setObjectName(labelName);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(0, 0, kWidth / 2, 36);
    return panel;
  };
  FCertLoginPanel = makeTab("CertLoginPanel", "CertLoginLabel", 0, FCertLoginLabel);
  FUserIdLoginPanel = makeTab("UserIdLoginPanel", "UserIdLoginLabel", kWidth / 2,
                              FUserIdLoginLabel);
  // The argument answers "is it a user id login": false selects the certificate page, true the id
  // page.
  FCertLoginLabel->SetOnClick([this] { SelectQuorelLoginMode(false); });
  FUserIdLoginLabel->SetOnClick([this] { SelectQuorelLoginMode(true); });

  FQuorelPageControl = new QStackedWidget(page);
  FQuorelPageControl->setObjectName("QuorelPageControl");
  FQuorelPageControl->setGeometry(kLeft, 44, kWidth, 196);

  // The certificate page goes in first and gets index 0, the id form gets index 1.
  // SelectQuorelLoginMode and SaveUserInfo tell the modes apart by these indexes, not by the
  // object names.
  auto* certPage = new QWidget;
  certPage->setObjectName("QuorelUserIdLoginTabSheet");
  FCertLoginButton = ShapeButton(certPage, "CertLoginButton", "인증서 로그인", "#E21E28");
  FCertLoginButton->setGeometry(0, 60, kWidth, 44);
  connect(FCertLoginButton, &QPushButton::clicked, this, [this] { LoginByCert(); });
  FQuorelPageControl->addWidget(certPage);

  auto* idPage = new QWidget;
  idPage->setObjectName("QuorelCertLoginTabSheet");
  auto makeEdit = [idPage](const char* name, const char* hint, int y, bool password) {
    auto* edit = new QLineEdit(idPage);
    edit->setObjectName(name);
    edit->setPlaceholderText(QString::fromUtf8(hint));
    edit->setGeometry(0, y, kWidth, 32);
    if (password) edit->setEchoMode(QLineEdit::Password);
    return edit;
  };
  FUserIdEdit = makeEdit("UserIdEdit", "쿠오렐증권 아이디", 0, false);
  // These are hints for the input method only; they do not limit which characters can be typed.
  FUserIdEdit->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoAutoUppercase);
  FUserPwdEdit = makeEdit("UserPwdEdit", "쿠오렐증권 비밀번호", 38, true);
  FCertPwdEdit = makeEdit("CertPwdEdit", "공동인증 비밀번호", 76, true);
  // Lets Enter in the last field start the login; see eventFilter.
  FCertPwdEdit->installEventFilter(this);
  FAutoSaveCheckBox = new QCheckBox(QString::fromUtf8("아이디/비밀번호 저장하기"), idPage);
  FAutoSaveCheckBox->setObjectName("AutoSaveCheckBox");
  FAutoSaveCheckBox->setGeometry(0, 114, kWidth, 22);
  FUserIdLoginButton = ShapeButton(idPage, "UserIdLoginButton", "아이디 로그인", "#E21E28");
  FUserIdLoginButton->setGeometry(0, 142, kWidth, 44);
  connect(FUserIdLoginButton, &QPushButton::clicked, this, [this] { LoginByUserId(); });
  FQuorelPageControl->addWidget(idPage);

  // The lambdas that capture pages copy the whole settings object, so their addresses are those
  // from the time the page was built. The account link reads the settings at the click instead.
  const TWebPageSettings& pages = MySettings().WebPages();
  AddLink(page, "rURLLabel4", "계좌개설", kLeft, 250, 80)->SetOnClick([this] {
    OpenLink(LoginLinkText(MySettings().WebPages().MakerWebHost, kAccountPagePath),
             "rURLLabel4");
  });
  AddLink(page, "rURLLabel1", "API 신청", kLeft + 88, 250, 80)->SetOnClick([this, pages] {
    OpenLink(pages.QuorelApiApplyURL, "rURLLabel1");
  });
  AddLink(page, "rURLLabel2", "멀티로그인 신청", kLeft + 176, 250, 100)
      ->SetOnClick([this, pages] { OpenLink(pages.QuorelMultiLoginApplyURL, "rURLLabel2"); });
  AddLink(page, "rURLLabel3", "APP다운", kLeft + 284, 250, 70)->SetOnClick([this, pages] {
    OpenLink(pages.AppStoreURL, "rURLLabel3");
  });
  return page;
}

QWidget* TLoginFormEx::BuildKiwoomPage() {
  auto* page = new QWidget;
  page->setObjectName("KiwoomLoginTabSheet");
  FKiwoomLoginBrowser = new platform::qt::TEdgeBrowser(page);
  FKiwoomLoginBrowser->setObjectName("KiwoomLoginBrowser");
  FKiwoomLoginBrowser->setGeometry(30, 0, 354, 180);
  SetUpBrowser(FKiwoomLoginBrowser);
  // Pressing this does not send anything from the web page above it; KiwoomLogin asks the broker
  // core directly.
  FKiwoomLoginButton = ShapeButton(page, "KiwoomLoginButton", "로그인", "#E21E28");
  FKiwoomLoginButton->setGeometry(30, 190, 354, 44);
  connect(FKiwoomLoginButton, &QPushButton::clicked, this, [this] { KiwoomLogin(); });
  const TWebPageSettings& pages = MySettings().WebPages();
  AddLink(page, "rURLLabel5", "API 신청", 30, 250, 80)->SetOnClick([this, pages] {
    OpenLink(pages.KiwoomApiApplyURL, "rURLLabel5");
  });
  AddLink(page, "rURLLabel6", "멀티로그인 신청", 118, 250, 100)->SetOnClick([this, pages] {
    OpenLink(pages.KiwoomMultiLoginApplyURL, "rURLLabel6");
  });
  AddLink(page, "KiwoomDownloadLabel", "API 다운로드", 226, 250, 80)->SetOnClick([this, pages] {
    OpenLink(pages.KiwoomApiDownloadURL, "KiwoomDownloadLabel");
  });
  AddLink(page, "rURLLabel8", "계좌개설", 314, 250, 70)->SetOnClick([this, pages] {
    OpenLink(pages.KiwoomAccountOpenURL, "rURLLabel8");
  });
  return page;
}

QWidget* TLoginFormEx::BuildKyoboPage() {
  auto* page = new QWidget;
  page->setObjectName("KyoboLoginTabSheet");
  FKyoboLoginBrowser = new platform::qt::TEdgeBrowser(page);
  FKyoboLoginBrowser->setObjectName("KyoboLoginBrowser");
  FKyoboLoginBrowser->setGeometry(30, 0, 354, 180);
  SetUpBrowser(FKyoboLoginBrowser);
  FKyoboLoginButton = ShapeButton(page, "KyoboLoginButton", "로그인", "#E21E28");
  FKyoboLoginButton->setGeometry(30, 190, 354, 44);
  connect(FKyoboLoginButton, &QPushButton::clicked, this, [this] { KyoboLogin(); });
  const TWebPageSettings& pages = MySettings().WebPages();
  AddLink(page, "rURLLabel7", "API 신청", 30, 250, 80)->SetOnClick([this, pages] {
    OpenLink(pages.KyoboApiApplyURL, "rURLLabel7");
  });
  // Unlike its counterparts on the other broker pages, this link shows a text instead of opening
  // an address.
  AddLink(page, "rURLLabel9", "멀티로그인 신청", 118, 250, 100)->SetOnClick([] {
    client_detail::ShowInformation(kKyoboMultiLoginText);
  });
  AddLink(page, "KyoboDownloadLabel", "API 다운로드", 226, 250, 80)->SetOnClick([this, pages] {
    OpenLink(pages.KyoboApiDownloadURL, "KyoboDownloadLabel");
  });
  AddLink(page, "rURLLabel11", "계좌개설", 314, 250, 70)->SetOnClick([this, pages] {
    OpenLink(pages.KyoboAccountOpenURL, "rURLLabel11");
  });
  return page;
}

void TLoginFormEx::SetUpBrowser(platform::qt::TEdgeBrowser* browser) {
  // The page host keeps its pages free of context menus and script dialogs by itself; a page
  // that cannot be made leaves the window as it is.
  const std::string name = browser->objectName().toStdString();
  // The callback holds a copy of the name and neither the browser nor the dialog, so it does not
  // depend on their lifetime.
  browser->SetOnCreateWebViewCompleted([name](bool success) {
    if (!success) {
      MyDebug().DebugOutput("LoginFormEx|%s|web view not created", {name}, false, true, "DEBUG");
    }
  });
}

// Loads a page without letting a failure out: a missing address or an exception is written to the
// log and the browser stays as it was. The constructor relies on this, since a throw there would
// prevent the dialog from being made.
void TLoginFormEx::NavigateBrowser(platform::qt::TEdgeBrowser* browser, const std::string& uri) {
  if (uri.empty()) {
    MyDebug().DebugOutput("LoginFormEx|%s|no page address", {browser->objectName().toStdString()},
                          false, true, "DEBUG");
    return;
  }
  try {
    browser->Navigate(uri);
  } catch (const std::exception& e) {
    MyDebug().DebugOutput("LoginFormEx|Navigate|%s", {e.what()}, false, true, "DEBUG");
  }
}

void TLoginFormEx::InitSecCompComboBox() {
  // Starts from an empty list so that a second call would not double the rows.
  FSecCompComboBox->clear();
  const TMainDM& mainDM = MainDM();
  int imageIndex = 0;
  // The row order carries the meaning: row 0 is type 1, row 1 is type 2 and row 2 is type 3.
  // GetSelectedOpenApiType and the index below count on it, and the images follow the same order.
  for (TOpenApiType type : {TOpenApiType::oatQuorel, TOpenApiType::oatKiwoom,
                            TOpenApiType::oatKyobo}) {
    const QString text = QString::fromStdString(BrokerName(type) + kBrokerSuffix);
    // A missing image still adds the row with its text, so the row numbers do not shift.
    if (const QPixmap* image = mainDM.SecCompImageList().Image(imageIndex)) {
      FSecCompComboBox->addItem(QIcon(*image), text);
    } else {
      FSecCompComboBox->addItem(text);
    }
    ++imageIndex;
  }
  // Turns the stored type into a row: 3 gives row 2. A stored 0 gives -1 and a stored 7 gives 6;
  // both are outside the list and fall back to row 0.
  const int index = MySettings().OpenApiType() - 1;
  FSecCompComboBox->setCurrentIndex(index < 0 || index >= FSecCompComboBox->count() ? 0 : index);
}

void TLoginFormEx::LoadLogoImage() {
  // Without an image the label just stays empty.
  if (const QPixmap* image = ProdDM().GetImage(TProdType::ptTavu, 0)) {
    FLogoImage->setPixmap(*image);
  }
}

void TLoginFormEx::Subscribe() {
  // Answers of the member login come over the event bus, those of the broker cores over the core
  // events below. Both sets are dropped in the destructor.
  FBusSubscriptions.Add<Protocols::TLoginResp>(
      [this](const TEventBusEx<Protocols::TLoginResp>& event) { OnLoginResp(event.Data()); });
  FBusSubscriptions.Add<Protocols::TSelectUserInfoResp>(
      [this](const TEventBusEx<Protocols::TSelectUserInfoResp>& event) {
        OnSelectUserInfoResp(event.Data());
      });
  FOpenApiSubscriptions.Add<TOpenApiEvent<TLoginRespHTS>>(
      [this](const TOpenApiEvent<TLoginRespHTS>& event) { OnLoginRespHTS(event.Data()); });
  FOpenApiSubscriptions.Add<TOpenApiEvent<OpenApi::Core::Types::TDisplayLog>>(
      [this](const TOpenApiEvent<OpenApi::Core::Types::TDisplayLog>& event) {
        DisplayMsg(event.Data().Text, event.Data().IsError);
      });
}

// ----- Operations -----

void TLoginFormEx::DisplayMsg(const std::string& text, bool isError) {
  TAVU_DCHECK_GUI_THREAD();
  std::string shown;
  // The result is never longer than the input, because a pair of line feeds is replaced by two
  // characters.
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Turns two line feeds in a row into one line break, so "a\n\nb" is shown without the blank
    // line. A single line feed stays as it is; of three, the first two become a break and the
    // third is kept.
    if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\n') {
      shown += "\r\n";
      ++i;
    } else {
      shown += text[i];
    }
  }
  FMsgLabel->setText(QString::fromStdString(shown));
  FMsgLabel->setStyleSheet(QString("color:%1;").arg(isError ? kRedColor : kBlackColor));
}

void TLoginFormEx::SelectOpenApi(int openApiType) {
  TAVU_DCHECK_GUI_THREAD();
  // The choice is stored before a core is made, so it is kept even when making the core fails. A
  // number outside 1 to 3 is stored too but makes no core and switches no page.
  MySettings().SetOpenApiType(openApiType);
  MySettings().SaveToFile();
  TOpenApiCoreMan& man = TOpenApiCoreMan::Instance();
  switch (openApiType) {
    case 1:
      man.OpenApiCore(TOpenApiType::oatQuorel, TOpenApiServerType::stProd);
      // Brings back the mode used last. It also saves the settings again and switches to page 0
      // itself.
      SelectQuorelLoginMode(MySettings().IsQuorelUserIdLogin());
      FLoginPageControl->setCurrentIndex(0);
      break;
    case 2:
      man.OpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stProd);
      FLoginPageControl->setCurrentIndex(1);
      break;
    case 3: {
      // For this broker the page is switched before the core is made, the other way round from the
      // cases above.
      FLoginPageControl->setCurrentIndex(2);
      // Lets the new page be painted now; making the core runs in this same call and would hold
      // the painting back until it returns.
      QCoreApplication::processEvents();
      const TWaitCursor waitCursor;
      try {
        man.OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stProd);
      } catch (const std::exception& e) {
        // A failure is only logged. The page stays usable, and a later press goes through
        // LoginCore and the library check of KyoboLogin.
        MyDebug().DebugOutput("LoginFormEx|SelectOpenApi|%s", {e.what()}, false, true,
                              "Exception");
      }
      break;
    }
    default:
      break;
  }
}

int TLoginFormEx::GetSelectedOpenApiType() const {
  TAVU_DCHECK_GUI_THREAD();
  const int index = FSecCompComboBox->currentIndex();
  // Gives the type number of the shown row, row 2 giving 3, or 0 when nothing is selected.
  // SelectOpenApi makes no core for 0.
  return index < 0 ? 0 : index + 1;
}

// The colours go through the palettes of panel and label, white text on the selected colour or
// black on white. SelectQuorelLoginMode calls it for both tabs with opposite values, so one tab is
// marked at a time.
void TLoginFormEx::PaintModeTab(QWidget* panel, QLabel* label, bool selected) {
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, selected ? QColor(QRgb(kSelectedTabColor)) : Qt::white);
  panel->setPalette(palette);
  QPalette text = label->palette();
  text.setColor(QPalette::WindowText, selected ? Qt::white : Qt::black);
  label->setPalette(text);
}

void TLoginFormEx::SelectQuorelLoginMode(bool isUserIdLogin) {
  TAVU_DCHECK_GUI_THREAD();
  PaintModeTab(FUserIdLoginPanel, FUserIdLoginLabel, isUserIdLogin);
  PaintModeTab(FCertLoginPanel, FCertLoginLabel, !isUserIdLogin);
  FQuorelPageControl->setCurrentIndex(isUserIdLogin ? 1 : 0);
  // Shows the page that holds the two modes, whichever broker page was current.
  FLoginPageControl->setCurrentIndex(0);
  MySettings().SetIsQuorelUserIdLogin(isUserIdLogin);
  MySettings().SaveToFile();
}

void TLoginFormEx::LoadUserInfo() {
  TAVU_DCHECK_GUI_THREAD();
  const TMySettings& settings = MySettings();
  FAutoSaveCheckBox->setChecked(settings.AutoSaveUserInfo());
  // With saving off the fields are emptied rather than filled from the settings.
  if (settings.AutoSaveUserInfo()) {
    FUserIdEdit->setText(QString::fromStdString(settings.QuorelUserId()));
    FUserPwdEdit->setText(QString::fromStdString(settings.QuorelUserPwd()));
    FCertPwdEdit->setText(QString::fromStdString(settings.QuorelCertPwd()));
  } else {
    FUserIdEdit->clear();
    FUserPwdEdit->clear();
    FCertPwdEdit->clear();
  }
}

// QuorelLogin calls this right after the request, without waiting for the answer, so a failed
// login's input is stored as well when the box is checked.
void TLoginFormEx::SaveUserInfo() {
  TAVU_DCHECK_GUI_THREAD();
  TMySettings& settings = MySettings();
  if (FAutoSaveCheckBox->isChecked()) {
    settings.SetQuorelUserId(FUserIdEdit->text().toStdString());
    settings.SetQuorelUserPwd(FUserPwdEdit->text().toStdString());
    settings.SetQuorelCertPwd(FCertPwdEdit->text().toStdString());
  }
  settings.SetAutoSaveUserInfo(FAutoSaveCheckBox->isChecked());
  settings.SetLoginPageIndex(FLoginPageControl->currentIndex());
  // The mode is taken from the page on show; index 1 is the id form.
  settings.SetIsQuorelUserIdLogin(FQuorelPageControl->currentIndex() == 1);
  settings.SaveToFile();
}

// Blocks another login for the time of FDeferUITimer, whatever the answer is. The flag is needed
// besides the buttons, because Enter in the certificate password field calls LoginByUserId without
// a button.
void TLoginFormEx::DisableLoginActions() {
  TAVU_DCHECK_GUI_THREAD();
  FLoginActionsEnabled = false;
  FCertLoginButton->setEnabled(false);
  FUserIdLoginButton->setEnabled(false);
  FDeferUITimer.SetEnabled(true);
}

// Asks for the member login, the second stage after the broker's own. The password is the member
// password from the settings, not what was typed in the form. The answer comes back as a
// TLoginResp to OnLoginResp.
void TLoginFormEx::PostLoginReq(const std::string& userId, bool forceLogin, int openApiType) {
  TAVU_DCHECK_GUI_THREAD();
  TEventBusEx<>::Post(this, Protocols::TLoginReq::Create(userId, MySettings().MemberLoginPwd(),
                                                          forceLogin,
                                                          static_cast<TOpenApiType>(openApiType)));
}

void TLoginFormEx::SendClientLoginReq(const std::string& loginId, const std::string& loginPwd,
                                      bool forceLogin) {
  TAVU_DCHECK_GUI_THREAD();
  ClientCore().SendLoginReq(loginId, loginPwd, forceLogin);
}

void TLoginFormEx::CompleteLogin() {
  TAVU_DCHECK_GUI_THREAD();
  DisplayMsg(kLoggedInText, false);
  // Stopped early, so the time limit cannot reject a login that has succeeded.
  FTerminateTimer.SetEnabled(false);
  // A broker picked before the one logged in left its core behind; never logged in, it would
  // still answer the account events of the logged-in one.
  if (const TOpenApiCore* core = CurrentOpenApiCore()) {
    // Keeps the core of the current type and frees the others.
    TOpenApiCoreMan::Instance().FreeOtherApiCores(core->OpenApiType());
  }
  ClientCore().BeginUserSession();
  // The result is set before the close: closing a dialog that is still visible counts as a
  // rejection.
  done(QDialog::Accepted);
  close();
}

// ----- Logins -----

TOpenApiCore* TLoginFormEx::LoginCore() {
  // A stored broker outside 1 to 3 made no core: the press takes the broker the combo shows.
  if (CurrentOpenApiCore() == nullptr) SelectOpenApi(GetSelectedOpenApiType());
  // Read again, because SelectOpenApi may have made a core just now. It can still be null, and the
  // login methods then return without a request.
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core == nullptr) {
    MyDebug().DebugOutput("LoginFormEx|no broker core", false, true, "DEBUG");
  }
  return core;
}

void TLoginFormEx::LoginByUserId() {
  TAVU_DCHECK_GUI_THREAD();
  // Also stops a press of Enter that comes while the buttons are off.
  if (!FLoginActionsEnabled) return;
  const std::string userId = FUserIdEdit->text().toStdString();
  const std::string userPwd = FUserPwdEdit->text().toStdString();
  // Only the id and the password are required here; an empty certificate password is passed on as
  // it is.
  if (userId.empty()) {
    client_detail::ShowInformation(kNoUserIdText);
    return;
  }
  if (userPwd.empty()) {
    client_detail::ShowInformation(kNoUserPwdText);
    return;
  }
  QuorelLogin(false);
}

// Needs no input check, since the certificate page has no fields of its own.
void TLoginFormEx::LoginByCert() {
  TAVU_DCHECK_GUI_THREAD();
  if (!FLoginActionsEnabled) return;
  QuorelLogin(true);
}

void TLoginFormEx::QuorelLogin(bool certLoginEnabled) {
  TOpenApiCore* core = LoginCore();
  if (core == nullptr) return;
  // Both modes pass the three fields of the id form, and certLoginEnabled tells the core which
  // mode is meant. The callback does nothing because OnLoginRespHTS handles the result.
  core->RequestLogin(TLoginInfo::Create(FUserIdEdit->text().toStdString(),
                                        FUserPwdEdit->text().toStdString(),
                                        FCertPwdEdit->text().toStdString(),
                                        TOpenApiServerType::stProd, false, certLoginEnabled, false),
                     [](TOpenApiCore*) {});
  DisableLoginActions();
  SaveUserInfo();
}

// Asks for a login without any typed data, for the two brokers whose pages here have no input
// fields. The last flag is true here and false in QuorelLogin.
void TLoginFormEx::ControlLogin(TOpenApiCore& core) {
  core.RequestLogin(
      TLoginInfo::Create("", "", "", TOpenApiServerType::stProd, false, false, true), nullptr);
}

void TLoginFormEx::KiwoomLogin() {
  TAVU_DCHECK_GUI_THREAD();
  TOpenApiCore* core = LoginCore();
  if (core == nullptr) return;
  // Without the broker's library there is nothing to log in with: the user gets the message, and
  // the download link shakes to show where to go.
  if (core->IsLibLoaded()) {
    ControlLogin(*core);
    return;
  }
  client_detail::ShowInformation(kKiwoomNotInstalledText);
  ShakeLabel(Link("KiwoomDownloadLabel"));
}

void TLoginFormEx::KyoboLogin() {
  TAVU_DCHECK_GUI_THREAD();
  if (IsUACEnabled() && !IsProcessElevated()) {
    client_detail::ShowInformation(kKyoboNeedsAdminText);
    return;
  }
  TOpenApiCore* core = LoginCore();
  if (core == nullptr) return;
  // Tries once more to load the libraries, so an installation made while the dialog is open can be
  // picked up without a restart.
  if (!core->IsLibLoaded()) core->CheckTryToLoadLibs();
  if (core->IsLibLoaded()) {
    ControlLogin(*core);
    return;
  }
  const std::string name = BrokerName(core->OpenApiType());
  client_detail::ShowInformation(platform::Format(kNotInstalledFormat, name, name));
  ShakeLabel(Link("KyoboDownloadLabel"));
}

void TLoginFormEx::ShakeLabel(QWidget* label) {
  // A second shake during the first would take a shifted position as the label's home and leave it
  // out of place.
  if (label == nullptr || FShaking) return;
  FShaking = true;
  // The label leaves its place for the shake and gets it back at the end.
  const QPoint home = label->pos();
  auto* group = new QSequentialAnimationGroup(label);
  // Each of the 3 shakes has two steps, away and back: 500 / 6 gives 83 ms a step, 498 ms in all.
  const int stepMs = kShakeDurationMs / (kShakeCount * 2);
  for (int i = 0; i < kShakeCount; ++i) {
    for (const QPoint offset : {QPoint(kShakePixels, kShakePixels), QPoint(0, 0)}) {
      // No start value is set, so a step begins where the label stands at that moment.
      auto* step = new QPropertyAnimation(label, "pos", group);
      step->setDuration(stepMs);
      step->setEndValue(home + offset);
      group->addAnimation(step);
    }
  }
  connect(group, &QAbstractAnimation::finished, this, [this, label, home] {
    label->move(home);
    FShaking = false;
  });
  // The group deletes itself together with its steps when the shake ends.
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Hands the address to the system. The second argument names the link for the log only; the user
// sees no message when opening fails.
void TLoginFormEx::OpenLink(const std::string& address, const char* what) {
  if (address.empty()) {
    MyDebug().DebugOutput("LoginFormEx|%s|no address", {what}, false, true, "DEBUG");
    return;
  }
  if (!RunProgram(address)) {
    MyDebug().DebugOutput("LoginFormEx|%s|not opened", {what}, false, true, "DEBUG");
  }
}

// ----- Answers -----

void TLoginFormEx::OnLoginRespHTS(const TLoginRespHTS& resp) {
  if (!resp.IsSuccess) {
    DisplayMsg(resp.FailText, true);
    return;
  }
  TOpenApiCore* core = CurrentOpenApiCore();
  const std::string userId = core != nullptr ? core->HTSLoginInfo().UserId : std::string();
  // A missing core also gives an empty id, so past this check core is not null and can be used
  // below.
  if (userId.empty()) {
    DisplayMsg(platform::Format(kNoBrokerUserIdFormat, BrokerName(resp.LoginReq.OpenApiType)),
               true);
    return;
  }
  // Stored before the request is posted, because OnLoginResp refuses a success while this id is
  // empty.
  MySettings().SetHtsUserIdEx(userId);
  PostLoginReq(userId, false, static_cast<int>(core->OpenApiType()));
}

void TLoginFormEx::OnLoginResp(const Protocols::TLoginResp& resp) {
  using Protocols::TLoginResult;
  switch (resp.LoginResult) {
    case TLoginResult::lrSuccess:
      if (MySettings().HtsUserIdEx().empty()) {
        ShowErrorBox(kInvalidUserIdBoxText);
        return;
      }
      // The dialog stays open after this; it closes only when the user info answer arrives.
      SendClientLoginReq(resp.UserId, resp.LoginRequest.UserPwd, false);
      return;
    case TLoginResult::lrAlreadyExists: {
      DisplayMsg(kAlreadyLoggedInText, true);
      // On a no, the request is dropped and the red message stays on show.
      if (!client_detail::ConfirmYes(kDisconnectOtherText)) return;
      // The answer is read-only, so the forced login is a copy of the first request with just the
      // one flag changed.
      Protocols::TLoginReq request = resp.LoginRequest;
      request.ForceLogin = true;
      FMsgLabel->clear();
      TEventBusEx<>::Post(this, std::move(request));
      return;
    }
    case TLoginResult::lrInvalidUserid:
      DisplayMsg(kUnknownUserIdText, true);
      // The field is hidden on the other pages, where moving the focus to it would not help the
      // user.
      if (FUserIdEdit->isVisible() && FUserIdEdit->isEnabled()) FUserIdEdit->setFocus();
      return;
    case TLoginResult::lrInvalidUserPw:
      DisplayMsg(kWrongPasswordText, true);
      if (FUserPwdEdit->isVisible() && FUserPwdEdit->isEnabled()) FUserPwdEdit->setFocus();
      return;
    case TLoginResult::lrNotApprove:
      DisplayMsg(kNotApprovedText, true);
      return;
    default:  // lrNone, lrFail and any value the server may add
      DisplayMsg(kLoginFailedText, true);
      return;
  }
}

void TLoginFormEx::OnSelectUserInfoResp(const Protocols::TSelectUserInfoResp& resp) {
  // Any other result is passed over without a message; the dialog stays open and the time limit
  // keeps running.
  if (resp.SelectUserInfoResult == Protocols::TSelectUserInfoResult::suiSuccess) CompleteLogin();
}

// ----- Events -----

void TLoginFormEx::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Showing can happen more than once, for instance after a minimise, but the page is loaded and
  // the window brought forward only the first time.
  if (FShown) return;
  FShown = true;
  ForceForegroundWindow(reinterpret_cast<platform::HWND>(winId()));
  NavigateBrowser(FEdgeBrowser, MySettings().WebPages().MakerWebHost);
}

void TLoginFormEx::keyPressEvent(QKeyEvent* event) {
  // Escape would close the dialog: the window closes only by its close button, OK or the time.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TLoginFormEx::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FCertPwdEdit && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Return is the key of the main block, Enter the one of the number pad.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      LoginByUserId();
      // The key is used up here. Passed on, it would reach the dialog, which answers Enter by
      // pressing its default button and could start something else.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

TLoginFormEx& LoginFormEx() { return SingleForm<TLoginFormEx>(); }
