#pragma once
// The Kyobo back end's one door to the broker's CommAgent control (TCustomCommAgent, Instance()):
// it loads the control from the control folder by absolute path, keeps it on a hidden host window
// of its own, hands the control's events first to the request queue and the real-time manager and
// then to the core's hooks, registers real-time data, checks the connection every second and
// deals with the broker software's own windows (the update prompt, the notice window, the log-in
// dialog) in timed steps on the user-interface loop. User-interface thread only; nothing is
// locked. No password or typed text is ever logged.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/brokers/kyobo/comm_agent_links.h"
#include "platform/message_loop.h"
#include "platform/message_windows.h"
#include "platform/weak_ptr.h"

struct KyoboControl;

namespace platform {
class Module;
}

namespace OpenApi::Libs::Kyobo::CustomCommAgent {

using platform::HWND;

// The control's methods, bound by name from its library. Texts are UTF-8 here; the binding
// converts them to and from the control's wide texts.
class TKyoboCommAgent {
 public:
  ~TKyoboCommAgent();
  TKyoboCommAgent(const TKyoboCommAgent&) = delete;
  TKyoboCommAgent& operator=(const TKyoboCommAgent&) = delete;

  HWND Window() const { return FWindow; }

  int ConnectLogin();
  int CommGetConnectState();
  std::string GetLoginInfo(const std::string& key);
  int GetAccountCount();
  std::string GetAccountNo(int index);
  std::string GetAccInfo(const std::string& accNo, int infoType);
  std::string GetMarketGb(const std::string& code);
  std::string GetShortCode(const std::string& fullCode);
  std::string Encrypt(int type, const std::string& text);
  int CommRqData(const std::string& trCode, std::string_view inputData, int length, int encrypt,
                 int isPublic, int prevNext, const std::string& destination,
                 const std::string& screenNo);
  std::string FidQueryKeyPartMake(const std::string& fidNum, const std::string& value);
  int FidSimpleQueryMake(std::string& query, const std::string& keyString,
                         const std::vector<std::string>& fidList);
  int FidArrayQueryMake(std::string& query, const std::string& keyString,
                        const std::vector<std::string>& fidList, const std::string& preNextString,
                        int preNext, int requestCount);
  int CommFidData(const std::string& inputData, int length, const std::string& screenNo);
  int CommSetBroad(const std::string& code, int realType, HWND window);
  int CommRemoveBroad(const std::string& code, int realType, int reserved);
  int SendOrder(const std::string& screenNo, const std::string& accNo, const std::string& accPwd,
                int orderType, const std::string& stockCode, int qty, int price, int jangTimeGb,
                const std::string& bidPriceCode, int condType, const std::string& orgOrderNo,
                bool isCredit, const std::string& creditType, int creditOrderCode,
                const std::string& creditLoanDate);

 private:
  friend class TCustomCommAgent;
  struct Exports;

  TKyoboCommAgent(std::unique_ptr<platform::Module> module, std::unique_ptr<Exports> exports);

  std::unique_ptr<platform::Module> FModule;
  std::unique_ptr<Exports> FExports;
  KyoboControl* FControl = nullptr;
  HWND FWindow = nullptr;
};

class TCustomCommAgent {
 public:
  // The file the control is loaded from, inside the control folder.
  static constexpr const char* kControlLibraryName = "libKyoboControl.so";
  static constexpr int kCheckConnIntervalMs = 1000;
  static constexpr int kUpdateWatchIntervalMs = 1000;
  static constexpr int kNoticeWatchIntervalMs = 1000;
  static constexpr int kNoticeWatchLimitMs = 180000;
  static constexpr int kLoginDialogWatchIntervalMs = 500;
  static constexpr int kLoginDialogWatchLimitMs = 180000;

  using TLogInEvent = std::function<void(int logInYN)>;
  using TFidDataEvent = std::function<void(int rqId, const std::string& trCode,
                                           const TFidRows* rows, const std::string& preNext,
                                           const std::string& preNextString,
                                           const std::string& errorCode, const std::string& msg)>;
  // sData is the record's code page 949 bytes.
  using TTrDataEvent = std::function<void(
      int rqId, const std::string& trCode, const std::string& data, int dataLength,
      const std::string& preNext, const std::string& errorCode, const std::string& message,
      const std::string& splmMsg)>;
  // The wide text as the control gave it.
  using TRealDataEvent = std::function<void(const std::string& jongmokCode, int realType,
                                            std::u16string_view realData)>;
  using TNotifyEvent = std::function<void()>;

  static TCustomCommAgent& Instance();
  // The folder the control is loaded from: the one set, else "Kyobo" in the program folder.
  static std::filesystem::path ControlFolder();
  static void SetControlFolder(std::filesystem::path folder);
  // Who takes the replies and the real-time records (comm_agent_links.h); null when none lives.
  static void SetRequestQueue(TKyoboRequestQueueLink* queue);
  static void SetRealDataMan(TKyoboRealDataLink* man);

  TCustomCommAgent();
  ~TCustomCommAgent();
  TCustomCommAgent(const TCustomCommAgent&) = delete;
  TCustomCommAgent& operator=(const TCustomCommAgent&) = delete;

  // The control, created on first use; null when its library cannot be loaded.
  TKyoboCommAgent* CommAgent();
  void FreeCommAgent();

  int Login();
  int CommRqData(const std::string& trCode, std::string_view inputData, int length, int encrypt,
                 int isPublic, int prevNext, const std::string& destination,
                 const std::string& screenNo);
  int CommFidData(const std::string& inputData, int length, const std::string& screenNo);
  std::string FidQueryKeyPart(const std::string& fidNum, const std::string& value);
  int FidSimpleQueryMake(std::string& query, const std::string& keyString,
                         const std::vector<std::string>& fidList);
  int FidArrayQueryMake(std::string& query, const std::string& keyString, int requestCount,
                        int preNext, const std::string& preNextString,
                        const std::vector<std::string>& fidList);
  // The control's answer (1 registered); other answers are logged.
  int SetBroad(const std::string& stockCode, int realType);
  int RemoveBroad(const std::string& stockCode, int realType);
  void RegisterS31(bool isRegister);
  void RegisterS40(bool isRegister);
  void RegisterS42(bool isRegister);
  void RegisterS43(bool isRegister);
  void RegisterStockS00_Chekyeol(const std::string& itemCode);
  void RegisterStockS01_Hoga(const std::string& itemCode);
  void GetAccountList(std::vector<std::string>& accountList);
  std::string GetAccInfo(const std::string& acctNo, int infoType);
  std::string GetAcctName(const std::string& acctNo) { return GetAccInfo(acctNo, 2); }
  std::string GetLoginInfo(const std::string& key);
  std::string GetLoginUserId() { return GetLoginInfo("USER_ID"); }
  std::string GetLoginAccName() { return GetLoginInfo("USER_NAME"); }
  std::string GetMarketGB(const std::string& stockCode);
  // "KR7005930003" and "A005930" give "005930"; a shorter code stays as it is.
  static std::string GetShortCode(const std::string& fullCode);
  // The control exists and its state is above 0.
  bool IsCommAgentConnected();

  // Closes the broker's notice window once it shows, looking for at most 180 s.
  void CloseOpenApiNoticeWindow();
  // Types the log-in into the broker's log-in dialog once it shows, looking for at most 180 s;
  // stops at log-in and at destruction.
  void AutoLoginByUI(const std::string& userId, const std::string& userPwd,
                     const std::string& certPwd);
  void CreateCheckOpenApiUpdateThread();
  void FreeCheckOpenApiUpdateThread();
  bool IsCheckingOpenApiUpdate() const { return FUpdateWatchTimer != 0; }
  // The update prompt is showing.
  static bool CheckOpenApiUpdate();

  bool IsLoggedIn() const { return FIsLoggedIn; }
  bool IsConnected() const { return FIsConnected; }
  const std::string& UserId() const { return FUserId; }
  const std::string& UserName() const { return FUserName; }

  void SetOnReceiveLogInYN(TLogInEvent hook) { FOnReceiveLogInYN = std::move(hook); }
  void SetOnReceiveFidData(TFidDataEvent hook) { FOnReceiveFidData = std::move(hook); }
  void SetOnReceiveTrData(TTrDataEvent hook) { FOnReceiveTrData = std::move(hook); }
  void SetOnReceiveRealData(TRealDataEvent hook) { FOnReceiveRealData = std::move(hook); }
  void SetOnConnect(TNotifyEvent hook) { FOnConnect = std::move(hook); }
  void SetOnDisconnect(TNotifyEvent hook) { FOnDisconnect = std::move(hook); }
  // Run on the loop when the update prompt was seen; by default it quits the loop.
  void SetOnTerminate(TNotifyEvent hook) { FOnTerminate = std::move(hook); }

  // The control's events, as its event table delivers them.
  void DoReceiveLogInYN(int logInYN);
  void DoReceiveFidData(int rqId, const std::string& trCode, const TFidRows* rows,
                        const std::string& preNext, const std::string& preNextString,
                        const std::string& errorCode, const std::string& msg);
  void DoReceiveTrData(int rqId, const std::string& trCode, const std::string& data,
                       int dataLength, const std::string& preNext, const std::string& errorCode,
                       const std::string& message, const std::string& splmMsg);
  void DoReceiveRealData(const std::string& jongmokCode, int realType,
                         std::u16string_view realData);

 private:
  class TLoginDialogFiller;

  // The account's order notices under the user id, the market-operation notices, the index feed.
  void StartDefaultRealCodes();
  void CheckConn();
  void CheckUpdateWindow();
  void StopWatchers();

  platform::MessageLoop* FLoop;
  std::unique_ptr<TKyoboCommAgent> FCommAgent;
  HWND FCommAgentForm = nullptr;
  bool FIsLoggedIn = false;
  std::string FUserId;
  std::string FUserName;
  bool FIsConnected = false;
  platform::TimerId FCheckConnTimer = 0;
  platform::TimerId FUpdateWatchTimer = 0;
  std::vector<platform::TimerId> FNoticeWatchTimers;
  std::vector<std::unique_ptr<TLoginDialogFiller>> FFillers;
  TLogInEvent FOnReceiveLogInYN;
  TFidDataEvent FOnReceiveFidData;
  TTrDataEvent FOnReceiveTrData;
  TRealDataEvent FOnReceiveRealData;
  TNotifyEvent FOnConnect;
  TNotifyEvent FOnDisconnect;
  TNotifyEvent FOnTerminate;
  bool FIsDestroying = false;
  platform::WeakFactory<TCustomCommAgent> FWeak{this};  // invalidated first thing in the destructor
};

}  // namespace OpenApi::Libs::Kyobo::CustomCommAgent
