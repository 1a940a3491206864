#pragma once
// TClientCore (ClientCore()): the program's central object. It configures and switches the data
// websocket (ProtoClient()) and the data MQTT client (MQTTClient()), logs the user in to the data
// server, runs the timers and schedules that keep the day's data fresh and end the program at the
// end of the day, sends the staged first requests once the stock master has arrived, and
// dispatches every frame the data server sends (ProcessCmd, ProcessChannelPublish) into the
// collections and in-process messages.
//
// User-interface thread only: the transports queue their events to its loop and the schedules
// fire there. Ending the program is the loop's Quit(). The login request carries the user's
// password: neither it nor the login answer is ever logged whole.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/data/login_push_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_loop.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"
#include "platform/timer.h"
#include "platform/weak_ptr.h"

class TMQTTClient;
class TMQTTClientBase;
class TProtoClient;

class TClientCore {
 public:
  static constexpr char kClientVersion[] = "1.14.11.0";
  // The DeviceType of the data-server login.
  static constexpr int kLoginDeviceType = 1;
  static constexpr char kURLParameterText[] = "$TAVU$";

  static constexpr int kCalcStockThemesIntervalMs = 10000;
  static constexpr int kTerminateIntervalMs = 300000;
  static constexpr int kLoadPcAdFirstIntervalMs = 10000;
  static constexpr int kLoadPcAdIntervalMs = 3600000;
  static constexpr int kReqSequenceIntervalMs = 250;
  // The delayed stock-master request waits a whole number of seconds below this.
  static constexpr int kLoadStockItemsDelayLimitSec = 600;

  // Timers run on `loop` (or the calling thread's loop); the schedules start on the calling
  // thread's loop. `randomSeed` seeds the generator of the stock-master delay (a random seed when
  // absent). Configures both transports; connects nothing.
  explicit TClientCore(platform::MessageLoop* loop = nullptr,
                       std::optional<uint32_t> randomSeed = std::nullopt);
  // Stops the data MQTT client, removes the core's handlers from both transports, stops the
  // timers, clears every schedule of Schedulers() and unsubscribes the core's messages.
  ~TClientCore();
  TClientCore(const TClientCore&) = delete;
  TClientCore& operator=(const TClientCore&) = delete;

  // ----- Properties -----
  bool Active() const { return FActive; }
  // True activates the websocket, which then connects by itself; false deactivates both
  // transports and clears the MQTT client's connect, disconnect and publish handlers. Nothing
  // when the value does not change.
  void SetActive(bool value);
  const TLoginRespWS& LoginResp() const { return FLoginResp; }
  const TLoginReqWS& LoginReq() const { return FLoginReq; }
  const std::string& ClientGuid() const { return FClientGuid; }
  bool WasLoggedIn() const { return FWasLoggedIn; }
  bool IsStockItemsReceived() const { return FIsStockItemsReceived; }
  const std::string& UserId() const { return FLoginResp.LoginId; }
  // Spelled with three n.
  bool IsAllServerConnnected() const;
  // The delay of the stock-master request after 08:30, drawn at creation (0 to 599 s).
  int LoadStockItemsDelaySec() const { return FLoadStockItemsDelaySec; }
  // The next step of the staged first requests, and whether they are running.
  int ReqSequence() const { return FReqSequence; }
  bool IsReqSequenceRunning() const { return FReqSequenceTimer.Running(); }
  bool IsTerminateCountdownRunning() const { return FTerminateTimer.Running(); }

  // ----- Login and requests -----
  // Builds the request with the client's GUID, version and device type and sends it (290).
  void SendLoginReq(const std::string& loginId, const std::string& loginPwd, bool forceLogin);
  void SendLoginReq(const TLoginReqWS& loginReq);
  // LoginReq forced, with the client's GUID, version and device type.
  void SendForceLoginReq();
  // LoginReq forced with the GUID and version; its device type stays.
  void SendReLoginReq();
  // 330 with [localDT]; failures are swallowed.
  void SendReqTime(platform::TDateTime localDT);
  // The stock master in its simple form (26).
  void LoadStockItems();
  // Per-stock realtime registrations; nothing in the simple realtime mode of this build.
  void RegNormalStockRealtimeAll();
  void ReconnectMQTTClient(int delayMs);
  // The login window's call once the member service confirmed the user's account data.
  void BeginUserSession();
  // Restarts the staged first requests at step 0.
  void StartReqSequence();
  // Fetches the advertisement list; TMsgPcAdItemsLoaded when it arrived.
  void RequestPcAdData();

  // ----- Dispatch of the data server's frames -----
  // A command frame of either transport; a code without an action is ignored. The data live
  // only during the call. An element of the wrong kind raises (the transports log and drop the
  // frame).
  void ProcessCmd(int cmd, const TJsonArray& dataJA);
  // A channel publish of either transport; only the data command selects the action.
  void ProcessChannelPublish(const std::string& channelId, int dataCmd, const TJsonArray& dataJA);
  // The fast road of a data websocket frame's text: the data-item changes and items (196, 198,
  // as commands or channel publishes) of the lists whose records read from the fast parser,
  // handled without a JSON document. False, with nothing done, for every other frame and for
  // one whose elements are not all of their kinds: those take the document road. A text with
  // the padding's room after it (frame_text.h), as the websocket's reader hands it, is parsed
  // where it lies.
  bool ProcessFrameText(const std::string& text);

  // ----- The transports' events (bound by the constructor) -----
  void DoWSConnect();
  void DoWSDisconnect();
  void DoWSError(const std::string& error);
  void DoWSException(const std::string& message);
  void DoMQTTConnect();
  void DoMQTTDisconnect();

 private:
  struct Dispatch;
  friend struct Dispatch;

  void BindTransports();
  void UnbindTransports();
  void CreateTimers();
  void AddSchedules();
  void SubscribeMessages();

  // The themes' statistics, when data changed since the last pass; else the timer rests until
  // the next change, since a pass would only announce a change that did not happen.
  void DoCalcStockThemesTimer();
  void DoTerminateTimer();
  void DoLoadStockItemsTimer();
  void DoLoadPcAdTimer();
  void DoReqSequenceTimer();
  void CheckDate();
  void CalcSearchKeywordTopAvg();
  void CheckSubscribeLiveStreamDataItems();
  void DoMsgUserInfoDataLoaded();
  void SendConnectionState();
  // Ends the program: the loop's Quit().
  void Terminate();

  // The dispatch's steps that touch the core's state.
  void ProcessLoginResp(const TJsonArray& dataJA);
  void ProcessKickout();

  platform::MessageLoop* FLoop;
  TProtoClient& FProtoClient;
  TMQTTClient& FMQTTClient;

  bool FActive = false;
  bool FWasConnected = false;
  bool FIsStockItemsRequeted = false;
  platform::TDateTime FCreateTime = 0;
  bool FIsStockItemsReceived = false;
  TLoginRespWS FLoginResp;
  std::string FClientGuid;
  TLoginReqWS FLoginReq;
  bool FWasLoggedIn = false;
  int FLoadStockItemsDelaySec = 0;
  platform::Timer FCalcStockThemesTimer;
  // platform::DataChangeCount() after the last pass that calculated.
  std::optional<uint64_t> FCalcStockThemesSeenChanges;
  platform::Timer FTerminateTimer;
  platform::Timer FLoadStockItemsTimer;
  platform::Timer FLoadPcAdTimer;
  platform::Timer FReqSequenceTimer;
  int FReqSequence = 0;
  bool FMQTTWasConnected = false;
  bool FIsLiveStreamDataItemsSubscribed = false;

  // After the state the handlers touch: they end before it goes.
  platform::TMessageSubscriptions FSubscriptions;
  // Last: posted work and late answers do nothing once the core is going.
  platform::WeakFactory<TClientCore> FWeak{this};
};

// The process-wide client core, created on first use on the calling thread's loop.
TClientCore& ClientCore();
