/*
 * Signs the user in to the broker API from a frameless form and reports the outcome as the
 * dialog's result. OnConnect reads the fields and the chosen server, initialises the library with
 * the notice window's handle and sends the login request. The outcome comes back later as a window
 * message, which the constructor's callback passes to OnLogin or OnSystemMessage. The connect
 * button doubles as the lock on a running request. Labels and status text are painted over the
 * background picture, not shown in widgets.
 */
#include "tools/datlux/ui/login_dlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "platform/dialogs.h"
#include "platform/qt/qt_text.h"
#include "tools/datlux/ui/api.h"
#include "tools/datlux/ui/image_button.h"
#include "tools/datlux/ui/qt_text.h"

namespace datlux {

namespace {

constexpr int kRestartNotice = 26;
constexpr int64_t kLoginSuccess = 2;
constexpr int64_t kLoginFailure = 1;
constexpr int64_t kNoLoginAnswer = 104;
constexpr const char16_t* kMaskedPassword = u"XXXXXXXXXXXX";
const QColor kLabelColor(183, 183, 183);
const QColor kStatusColor(255, 214, 52);

// Handing out a reference to one static string lets SetLabelFontFamily change the family for every
// later LabelFont call, in other dialogs too.
QString& LabelFontFamily() {
  static QString family = Utf8("굴림체");
  return family;
}

// What the initialisation missed: the library file, its entry point or the API's own reason.
QString InitialFailureCause(quorelcom::CQuorelAPIDll& dll, int32_t result) {
  const QString file = QString::fromStdString(dll.LibraryPath(u"").string());
  if (result == quorelcom::kApiNotLoadable) {
    return Utf8("\n\n불러올 수 없는 파일: ") + file;
  }
  if (result == quorelcom::kApiExportMissing) {
    return Utf8("\n\n") + file + Utf8("에 QZA_Initial이 없습니다.");
  }
  // For other results the API may have no text; the empty string then leaves the caller's general
  // message to stand alone.
  bool answered = false;
  const std::u16string text = ApiErrorMessage(result, &answered);
  return answered && !text.empty() ? Utf8("\n\n") + ToQString(text) : QString();
}

}  // namespace

// An empty setting is ignored, so the default family stays in force.
void SetLabelFontFamily(const QString& family) {
  if (!family.isEmpty()) LabelFontFamily() = family;
}

// Built anew on each call, so a family set later shows at the next paint.
QFont LabelFont() {
  QFont font;
  font.setFamilies({LabelFontFamily(), "Noto Sans Mono CJK KR", "Noto Sans CJK KR"});
  font.setPointSize(9);
  return font;
}

// The notice callback uses the dialog's members. m_notice is declared last in the class, so it is
// built after them and destroyed before them.
CLoginDlg::CLoginDlg(DatluxSettings settings, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog),
      m_settings(std::move(settings)),
      m_btnQuit(new CPCImageButton(this)),
      m_btnConnect(new CPCImageButton(this)),
      m_editUserId(new QLineEdit(this)),
      m_editPassword(new QLineEdit(this)),
      m_editCertPassword(new QLineEdit(this)),
      m_cmbServer(new QComboBox(this)),
      m_notice(std::make_unique<NoticeWindow>([this](platform::WindowMessage& message) {
        if (message.Msg == WMU_RECEIVE_SYSTEM_MESSAGE) {
          OnSystemMessage(static_cast<int32_t>(message.WParam));
        } else if (message.Msg == WMU_LOGIN) {
          // A login message carries the outcome in WParam and the error code in LParam.
          OnLogin(static_cast<int64_t>(message.WParam), static_cast<int64_t>(message.LParam));
        }
      })) {
  setObjectName("loginDialog");
  SetLabelFontFamily(ToQString(m_settings.labelFontFamily));
  EnsurePictures();
  setWindowTitle(Utf8("Datlux"));
  m_btnConnect->setObjectName("connectButton");
  m_btnQuit->setObjectName("quitButton");
  m_editUserId->setObjectName("userId");
  m_editPassword->setObjectName("password");
  m_editCertPassword->setObjectName("certPassword");
  m_cmbServer->setObjectName("serverList");
  m_editPassword->setEchoMode(QLineEdit::Password);
  m_editCertPassword->setEchoMode(QLineEdit::Password);
  // Tab order as the form designs it: connect, quit, the three fields, the server list.
  setTabOrder(m_btnConnect, m_btnQuit);
  setTabOrder(m_btnQuit, m_editUserId);
  setTabOrder(m_editUserId, m_editPassword);
  setTabOrder(m_editPassword, m_editCertPassword);
  setTabOrder(m_editCertPassword, m_cmbServer);

  m_background.load(":/datlux/login_background.png");
  // With the picture the dialog is locked to its size; without it the form still works at 300 by
  // 320.
  if (!m_background.isNull()) {
    setFixedSize(m_background.size());
    if (m_btnConnect->SetImageStrip(QPixmap(":/datlux/connect_button.png"))) {
      m_btnQuit->SetImageStrip(QPixmap(":/datlux/quit_button.png"));
    }
  } else {
    resize(300, 320);
  }
  m_btnConnect->move(155, 248);
  m_btnQuit->move(215, 248);
  // Read only after the size is settled, since the fields and text areas depend on it. At a width
  // of 300 the edits are 115 wide and end 35 short of the right edge.
  const int w = width();
  m_editUserId->setGeometry(150, 117, w - 185, 20);
  m_editPassword->setGeometry(150, 148, w - 185, 20);
  m_editCertPassword->setGeometry(150, 179, w - 185, 20);
  m_cmbServer->setGeometry(150, 210, w - 185, 22);
  for (const ServerEntry& entry : kServers) {
    m_cmbServer->addItem(ToQString(entry.caption));
  }
  m_cmbServer->setCurrentIndex(0);
  // A QRect built from two points includes both corners: at a width of 300 the status area runs
  // from 30 to 270, so it is 241 wide and 19 high.
  m_rcStatus = QRect(QPoint(30, 294), QPoint(w - 30, 312));
  m_rcUserId = QRect(QPoint(35, 120), QPoint(w - 80, 138));
  m_rcPassword = QRect(QPoint(35, 151), QPoint(w - 80, 169));
  m_rcCertPassword = QRect(QPoint(35, 182), QPoint(w - 80, 200));
  // The change signal is not connected yet, so the certificate field is set for the first entry by
  // hand.
  OnServerChange();

  connect(m_btnConnect, &QAbstractButton::clicked, this, &CLoginDlg::OnConnect);
  connect(m_btnQuit, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(m_cmbServer, &QComboBox::currentIndexChanged, this, &CLoginDlg::OnServerChange);
  m_editUserId->setFocus();
}

// Defined here because deleting the unique_ptr's NoticeWindow needs its complete type, which the
// header only declares.
CLoginDlg::~CLoginDlg() = default;

platform::HWND CLoginDlg::NoticeHandle() const { return m_notice->Handle(); }

// The first server entry takes no certificate password. A disabled field keeps its text, and
// OnConnect still passes that text to TargetOf.
void CLoginDlg::OnServerChange() { m_editCertPassword->setEnabled(m_cmbServer->currentIndex() != 0); }

void CLoginDlg::ShowMessage(const QString& text) {
  platform::MessageBoxRequest request;
  request.text = platform::qt::ToStdString(text);
  request.caption = "Datlux";
  platform::Dialogs().ShowMessage(request);
}

void CLoginDlg::OnConnect() {
  // Blocks a second request by click or by Enter while this one runs.
  m_btnConnect->setEnabled(false);
  const std::u16string userId = ToU16(m_editUserId->text());
  const std::u16string password = ToU16(m_editPassword->text());
  // The API keeps the server of its first initialisation; the password and the flags follow the
  // entry chosen now.
  ConnectTarget target =
      TargetOf(m_settings, m_cmbServer->currentIndex(), ToU16(m_editCertPassword->text()));
  m_nServerFlags = target.serverFlags;

  quorelcom::CQuorelAPIDll& dll = TheApiDll();
  // The notice window must exist by now, as its handle is where the login answer and the system
  // messages arrive.
  const int32_t result = dll.Initial(target.host, m_notice->Handle(), u"", kMessageBase, 1);
  if (result != quorelcom::kApiOk) {
    ShowMessage(Utf8("쿠오렐 Open API가 초기화에 실패하였습니다.\n실행환경을 확인하시고 재실행하시기 "
                     "바랍니다.") +
                InitialFailureCause(dll, result));
    reject();
    return;
  }
  dll.SetConfig(-1, 1);
  dll.SetConfig(419, 3);
  const int32_t login = dll.Login(userId, password, target.certPassword);
  // clear() alone may leave the characters in the buffer, so they are overwritten with nulls
  // first.
  target.certPassword.assign(target.certPassword.size(), u'\0');
  target.certPassword.clear();
  // Success here means only that the request was sent; OnLogin brings the verdict, and the button
  // stays disabled until then.
  if (login == quorelcom::kApiOk) {
    m_editPassword->setText(ToQString(kMaskedPassword));
    m_editCertPassword->setText(ToQString(kMaskedPassword));
    return;
  }
  m_editPassword->clear();
  m_editCertPassword->clear();
  ShowMessage(Utf8("로그인요청이 실패하였습니다.\n\n") + ToQString(ApiErrorMessage(login)));
  m_btnConnect->setEnabled(true);
}

void CLoginDlg::OnLogin(int64_t outcome, int64_t errorCode) {
  m_editUserId->clear();
  m_editPassword->clear();
  m_editCertPassword->clear();
  if (outcome == kLoginSuccess) {
    accept();
    return;
  }
  if (outcome != kLoginFailure) return;
  // Code 104 means that no answer came, so it gets a fixed text; other codes are looked up through
  // the API.
  const QString reason =
      errorCode == kNoLoginAnswer
          ? Utf8("서버로부터 로그인 응답이 없습니다. 다시 시도하여 주십시오.")
          : ToQString(ApiErrorMessage(static_cast<int32_t>(errorCode)));
  ShowMessage(Utf8("로그인요청이 실패하였습니다.\n\n") + reason);
  m_btnConnect->setEnabled(true);
}

void CLoginDlg::OnSystemMessage(int32_t code) {
  bool answered = false;
  const std::u16string text = ApiErrorMessage(code, &answered);
  // A code without a text stops here, so the restart notice ends the dialog only when the API can
  // describe it.
  if (!answered) return;
  m_strStatus = ToQString(text);
  update(m_rcStatus);
  if (code == kRestartNotice) {
    // Set before accept(), so that the caller can tell a restart from a login: both end with OK.
    m_bRestart = true;
    accept();
  }
}

void CLoginDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!m_background.isNull()) painter.drawPixmap(0, 0, m_background);
  painter.setFont(LabelFont());
  painter.setPen(kLabelColor);
  painter.drawText(m_rcUserId, Qt::AlignLeft | Qt::AlignTop, Utf8("이용자 아이디"));
  painter.drawText(m_rcPassword, Qt::AlignLeft | Qt::AlignTop, Utf8("이용자 비밀번호"));
  painter.drawText(m_rcCertPassword, Qt::AlignLeft | Qt::AlignTop, Utf8("인증 비밀번호"));
  painter.setPen(kStatusColor);
  painter.drawText(m_rcStatus, Qt::AlignCenter, m_strStatus);
}

// Enter is taken here even while the button is disabled, so it never reaches QDialog, which would
// press a default button. Other keys go on, and Escape still cancels.
void CLoginDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (m_btnConnect->isEnabled()) m_btnConnect->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace datlux
