#pragma once
// The alternative page host's browser (TChromiumEx): a page host that tells its owning window
// about its life through platform messages (35331 once the page exists, 35334 when it closes,
// then WM_CLOSE), keeps every navigation inside its page address, sends popups to the system
// browser and bridges the page functions "register" and "web2app" to CEFApplicationEx(). Every
// instance is listed process-wide; the list's finalization closes those still open, the last
// first. GUI thread with a platform::MessageLoop (its retry timer and window run there).

#include <QPointer>

#include <string>
#include <string_view>

#include "platform/message_windows.h"
#include "platform/qt/web_view.h"
#include "platform/timer.h"

class TChromiumBridgeObject;

class TChromiumEx : public platform::qt::TEdgeBrowser {
 public:
  static constexpr platform::UINT kMsgAfterCreated = 35331;  // 0x8A03
  static constexpr platform::UINT kMsgDestroy = 35334;       // 0x8A06
  static constexpr int kCreateBrowserRetryMs = 300;

  explicit TChromiumEx(QWidget* parent = nullptr);
  ~TChromiumEx() override;

  // Keeps the owning window and the parent and makes the page inside the parent. When that
  // fails (the engine has not started), retries every 300 ms until it succeeds or the parent is
  // gone.
  bool CreateBrowserEx(platform::HWND formHandle, QWidget* browserParent,
                       const std::string& windowName);
  // The trimmed address becomes the page address; then it is loaded.
  void LoadURLEx(const std::string& targetURL);
  // Sends "execfunction" with [cmd, params] to the pages; logs "ExecCmdByMsg|오류!!!" when there
  // is no page to send it to.
  void ExecCmdByMsg(int cmd, const std::string& params);
  // Closes the page: 35334 to the owning window, the page goes, then the window may close
  // (FormCanClose) and gets WM_CLOSE. Nothing without a page.
  void CloseBrowser(bool forceClose);

  // A popup's navigation is always allowed; any other goes ahead only when the trimmed,
  // lower-cased address occurs in the lower-cased page address.
  static bool IsNavigationAllowed(bool isPopup, std::string_view targetURL, std::string_view url);

  platform::HWND Handle() const { return FHandle; }
  platform::HWND FormHandle() const { return FFormHandle; }
  const std::string& TargetURL() const { return FTargetURL; }
  // This host never opens popups, so it is never one.
  bool IsPopup() const { return false; }
  bool FormCanClose() const { return FFormCanClose; }
  bool FormClosing() const { return FFormClosing; }
  void SetFormClosing(bool value) { FFormClosing = value; }
  bool DebugMode() const { return FDebugMode; }
  void SetDebugMode(bool value) { FDebugMode = value; }
  bool CreateBrowserTimerRunning() const { return FCreateBrowserTimer.Running(); }

 private:
  friend class TChromiumBridgeObject;

  void CreateBrowserTimerTick();
  void BeforePopup(const std::string& uri, bool& handled);

  platform::HWND FHandle = nullptr;
  platform::Timer FCreateBrowserTimer;
  QPointer<QWidget> FBrowserParent;
  platform::HWND FFormHandle = nullptr;
  std::string FWindowName;
  bool FFormCanClose = false;
  bool FFormClosing = false;
  bool FDebugMode = false;
  std::string FTargetURL;
  TChromiumBridgeObject* FBridge;  // owned as a child
};

// The units' finalization of the browser list: the browsers still open close, the last first.
void FreeChromiumExList();
