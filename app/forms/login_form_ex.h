#pragma once
// TLoginFormEx (LoginFormEx()): the first window, shown modally. It chooses the broker, signs in
// to it through the broker core, then to the member server and the data server, and closes with
// OK once the user's information has arrived; after an hour without that it closes with cancel.
// It starts the connections the later steps need and keeps the Quorel credentials in the
// settings when asked to. No password is ever logged or shown. UI thread only.

#include <QDialog>
#include <QLabel>

#include <functional>
#include <string>
#include <vector>

#include "app/broker/open_api_events.h"
#include "app/foundation/event_bus_ex.h"
#include "platform/timer.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace platform::qt {
class TEdgeBrowser;
}
namespace OpenApi::Core {
class TOpenApiCore;
}
namespace OpenApi::Events::Types {
struct TLoginRespHTS;
}
namespace Protocols {
struct TLoginResp;
struct TSelectUserInfoResp;
}  // namespace Protocols

// A label that runs a handler when pressed with the left button (the window's links and tabs).
class TClickLabel final : public QLabel {
 public:
  explicit TClickLabel(const QString& text, QWidget* parent = nullptr);
  void SetOnClick(std::function<void()> handler) { FOnClick = std::move(handler); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void()> FOnClick;
};

// Elevation of the process. Linux has no user account control: IsUACEnabled is false; the other
// two answer whether the process runs as root.
bool IsUserAdmin();
bool IsUACEnabled();
bool IsProcessElevated();

class TLoginFormEx final : public QDialog {
 public:
  static constexpr char kFormName[] = "LoginFormEx";
  static constexpr int kClientWidth = 864;
  static constexpr int kClientHeight = 548;
  static constexpr int kDeferUIIntervalMs = 5000;
  static constexpr int kTerminateIntervalMs = 3600000;
  // The selected mode tab (RGB E2 1E 28).
  static constexpr unsigned kSelectedTabColor = 0xE21E28;
  static constexpr char kAPILoginPagePath[] = "/AIProgram/APILogin.html";

  explicit TLoginFormEx(QWidget* parent = nullptr);
  ~TLoginFormEx() override;

  // ----- Operations of the window -----
  void DisplayMsg(const std::string& text, bool isError);
  void SelectOpenApi(int openApiType);
  int GetSelectedOpenApiType() const;
  void SelectQuorelLoginMode(bool isUserIdLogin);
  void LoadUserInfo();
  void SaveUserInfo();
  void DisableLoginActions();
  void PostLoginReq(const std::string& userId, bool forceLogin, int openApiType);
  void SendClientLoginReq(const std::string& loginId, const std::string& loginPwd,
                          bool forceLogin);
  void CompleteLogin();

  // The two Quorel logins (acLoginByUserId, acLoginByCert) and the control logins of the other
  // brokers.
  void LoginByUserId();
  void LoginByCert();
  void KiwoomLogin();
  void KyoboLogin();
  bool LoginActionsEnabled() const { return FLoginActionsEnabled; }
  bool IsTerminateTimerRunning() const { return FTerminateTimer.Running(); }
  // The broker page's "API 다운로드" label is shaking.
  bool IsShaking() const { return FShaking; }

  // ----- Widgets, for the program's tests -----
  QLineEdit* UserIdEdit() const { return FUserIdEdit; }
  QLineEdit* UserPwdEdit() const { return FUserPwdEdit; }
  QLineEdit* CertPwdEdit() const { return FCertPwdEdit; }
  QCheckBox* AutoSaveCheckBox() const { return FAutoSaveCheckBox; }
  QComboBox* SecCompComboBox() const { return FSecCompComboBox; }
  QStackedWidget* LoginPageControl() const { return FLoginPageControl; }
  QStackedWidget* QuorelPageControl() const { return FQuorelPageControl; }
  QLabel* MsgLabel() const { return FMsgLabel; }
  QWidget* CertLoginPanel() const { return FCertLoginPanel; }
  QWidget* UserIdLoginPanel() const { return FUserIdLoginPanel; }
  // The link or label of that component name; null when there is none.
  TClickLabel* Link(const QString& name) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUI();
  QWidget* BuildQuorelPage();
  QWidget* BuildKiwoomPage();
  QWidget* BuildKyoboPage();
  TClickLabel* AddLink(QWidget* parent, const char* name, const char* caption, int x, int y,
                       int width);
  void InitSecCompComboBox();
  void LoadLogoImage();
  void Subscribe();
  void SetUpBrowser(platform::qt::TEdgeBrowser* browser);
  void NavigateBrowser(platform::qt::TEdgeBrowser* browser, const std::string& uri);
  void PaintModeTab(QWidget* panel, QLabel* label, bool selected);
  // The broker core of the shown choice, selected first when none is; null when none can be made.
  OpenApi::Core::TOpenApiCore* LoginCore();
  void QuorelLogin(bool certLoginEnabled);
  void ControlLogin(OpenApi::Core::TOpenApiCore& core);
  void ShakeLabel(QWidget* label);
  void OpenLink(const std::string& address, const char* what);
  void OnLoginRespHTS(const OpenApi::Events::Types::TLoginRespHTS& resp);
  void OnLoginResp(const Protocols::TLoginResp& resp);
  void OnSelectUserInfoResp(const Protocols::TSelectUserInfoResp& resp);

  platform::qt::TEdgeBrowser* FEdgeBrowser = nullptr;
  platform::qt::TEdgeBrowser* FKiwoomLoginBrowser = nullptr;
  platform::qt::TEdgeBrowser* FKyoboLoginBrowser = nullptr;
  QLabel* FLogoImage = nullptr;
  QComboBox* FSecCompComboBox = nullptr;
  QStackedWidget* FLoginPageControl = nullptr;
  QStackedWidget* FQuorelPageControl = nullptr;
  QWidget* FLoginTabGridPanel = nullptr;
  QWidget* FCertLoginPanel = nullptr;
  TClickLabel* FCertLoginLabel = nullptr;
  QWidget* FUserIdLoginPanel = nullptr;
  TClickLabel* FUserIdLoginLabel = nullptr;
  QLineEdit* FUserIdEdit = nullptr;
  QLineEdit* FUserPwdEdit = nullptr;
  QLineEdit* FCertPwdEdit = nullptr;
  QCheckBox* FAutoSaveCheckBox = nullptr;
  QPushButton* FCertLoginButton = nullptr;
  QPushButton* FUserIdLoginButton = nullptr;
  QPushButton* FKiwoomLoginButton = nullptr;
  QPushButton* FKyoboLoginButton = nullptr;
  QPushButton* FFreeRegButton = nullptr;
  QPushButton* FRegUserButton = nullptr;
  QPushButton* FGlassButton1 = nullptr;
  QLabel* FMsgLabel = nullptr;
  std::vector<TClickLabel*> FLinks;

  bool FLoginActionsEnabled = true;
  bool FShaking = false;
  bool FShown = false;
  platform::Timer FDeferUITimer;
  platform::Timer FTerminateTimer;
  // Last: the answers' handlers touch the window's state.
  TEventBusSubscriptions FBusSubscriptions{this};
  OpenApi::Events::TOpenApiEventSubscriptions FOpenApiSubscriptions{this};
};

// The single login window, created (no owner) on first call; closing frees it.
TLoginFormEx& LoginFormEx();
