/*
 * Joins the data WebSocket and the MQTT client to the program's data and decides when each request
 * goes out. The constructor sets up both transports, their handlers, the timers, the daily
 * schedules and the message subscriptions. SetActive then opens the WebSocket, and
 * BeginUserSession opens MQTT once the login has succeeded. Each MQTT connection subscribes its
 * topics anew, while a lost WebSocket starts a countdown that ends the program unless it
 * reconnects. Both transports hand their commands to the same two methods, and most entry points
 * must run on the loop's thread.
 */
#include "app/client/client_core.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <random>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client/client_core_shared.h"
#include "app/client/client_dialogs.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/mqtt_client.h"
#include "app/client/my_protocols.h"
#include "app/client/proto_client.h"
#include "app/client/realtime_core.h"
#include "app/client/server_settings.h"
#include "app/foundation/data/ext_data_core.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/schedulers.h"
#include "app/foundation/sys_utils.h"
#include "platform/data_changes.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace {

namespace DIS = Data::Items::Shared;
namespace SDI = Shared::Data::Items;

// ----- Log lines -----
constexpr char kLogWSConnected[] = "====================> 소켓 연결";
constexpr char kLogWSDisconnected[] = "====================> 소켓 연결 끊김";
constexpr char kLogWSError[] = "====================> 소켓 에러|%s";
constexpr char kLogWSException[] = "====================> 소켓 Exception|%s";
constexpr char kLogMQTTConnected[] = "========>%s|연결|서버=%s|포트=%d";
constexpr char kLogMQTTDisconnected[] = "========>%s|연결끊김|서버=%s|포트=%d";
constexpr char kLogCalcStockThemes[] = "TClientCore.DoCalcStockThemesTimer|%s";
constexpr char kTagWSError[] = "Error";
constexpr char kTagException[] = "Exception";
constexpr char kTagMQ[] = "MQ_EX";
constexpr char kTagCalcStockThemes[] = "오류찾기";

constexpr char kMsgDateChanged[] =
    "날짜가 변경되어 종료합니다.\r\n잠시 후 프로그램을 다시 실행하십시오.";
constexpr int kDateChangedMsgMs = 5000;

// ----- Schedules -----
constexpr char kPlanLoadStockItems[] = "0 30 8 * * * *";
constexpr char kNameTerminate[] = "앱 종료";
// The fields begin with second, minute and hour, so this plan fires at 00:00:00 and the one for
// the stock items at 08:30:00.
constexpr char kPlanTerminate[] = "0 0 0 * * * *";
constexpr char kNameCheckDate[] = "날짜 확인";
// A step in the seconds field: every tenth second here, every second one for the keyword average.
constexpr char kPlanCheckDate[] = "*/10 * * * * * *";
constexpr char kNameSearchKeyword[] = "종목검색계산";
constexpr char kPlanSearchKeyword[] = "*/2 * * * * * *";

// The keyword-history average takes the best change rates of this many result stocks.
constexpr size_t kSearchKeywordTopCount = 10;

// ----- Topics of the data account, subscribed in this order on every connection -----
constexpr const char* kTopicsBeforeUser[] = {
    "CS", "LSP", "LVP", "LCR", "ST", "DC", "CD", "SCR", "SYS", "XP", "TC", "/push/alluser",
};
// The user's own push topic is this prefix plus the user id. It is subscribed between the two
// lists, which is why they are separate.
constexpr char kTopicUserPushPrefix[] = "/push/";
constexpr const char* kTopicsAfterUser[] = {
    "/time/alarm/", "/markettime/", "LVL", "SKWD", "TDS", "XCS", "MSH", "PGL", "TSP", "TBP", "RVI",
    "TMC",
};
// Counted subscriptions of the top picks of both markets.
constexpr const char* kTopPicksSuffixes[] = {"0001", "1001"};
constexpr const char* kTopicsAfterTopPicks[] = {
    "/StockIndexData/", "/scx/", "/tpx/", "/psx/", "/TPU/", "/CMK/", "/CMQ/", "TVN", "CMIS", "ISS",
    "ndv/#", "ci",
};
constexpr char kUserChannelDevice[] = "PC";

// ----- Data items of the staged first requests -----
struct TDataItemsRequest {
  int DataId;
  int MaxCount;  // 0: the whole list
};
// List 90 is asked for whole, 80 and 82 with at most 400 items each.
constexpr TDataItemsRequest kStep2Requests[] = {{90, 0}, {80, 400}, {82, 400}};
constexpr int kStep3DataIds[] = {22,  24,  26,  28,  60,  108, 136, 140, 150,
                                 152, 154, 156, 160, 162, 164, 200, 202, 204};
constexpr int kStep4DataIds[] = {30, 32, 34, 226, 228, 230, 232, 234};

void Log(std::string_view text, std::string_view tag = {}) {
  MyDebug().DebugOutput(text, false, true, tag);
}
void LogFmt(std::string_view format, TMyDebug::Args args, std::string_view tag = {}) {
  MyDebug().DebugOutput(format, args, false, true, tag);
}

// The timer is stopped before its interval and handler change and gets its final state last, so it
// cannot fire half set up.
void SetUpTimer(platform::Timer& timer, int intervalMs, std::function<void()> handler,
                bool enabled) {
  timer.SetEnabled(false);
  timer.SetInterval(intervalMs);
  timer.SetOnTimer(std::move(handler));
  timer.SetEnabled(enabled);
}

// A given seed makes the drawn delay repeatable; without one each start draws its own.
uint32_t RandomSeed(std::optional<uint32_t> seed) {
  if (seed) return *seed;
  std::random_device device;
  return device();
}

}  // namespace

// ----- Lifecycle -----

TClientCore::TClientCore(platform::MessageLoop* loop, std::optional<uint32_t> randomSeed)
    : FLoop(loop != nullptr ? loop : platform::MessageLoop::Current()),
      FProtoClient(ProtoClient()),
      FMQTTClient(MQTTClient()),
      FCalcStockThemesTimer(FLoop),
      FTerminateTimer(FLoop),
      FLoadStockItemsTimer(FLoop),
      FLoadPcAdTimer(FLoop),
      FReqSequenceTimer(FLoop) {
  // Created before the core, so that they are freed after it.
  ClientCoreShared();
  RealtimeCore();

  std::mt19937 random(RandomSeed(randomSeed));
  // A whole number of seconds from 0 to one below the limit. It is drawn once per process and
  // moves the 08:30 request, so that programs do not all ask in the same second.
  FLoadStockItemsDelaySec =
      std::uniform_int_distribution<int>(0, kLoadStockItemsDelayLimitSec - 1)(random);
  FCreateTime = platform::Now();
  // One id for the life of the core. Every login request built here carries it, so a repeated
  // login comes under the same id as the first.
  FClientGuid = NewGuidText();
  FLoginReq.Clear();
  FLoginResp.Clear();

  const TServerSettings& server = ServerSettings();
  TWSClient& ws = FProtoClient.WSClient();
  ws.SetServerHost(server.Host);
  ws.SetServerPort(server.DataWebSocketPort);
  ws.SetURLParameterText(kURLParameterText);
  const TMQTTAccountSettings& account = MQTTAccountSettings();
  FMQTTClient.SetName(TMQTTClient::kName);
  FMQTTClient.SetServerHost(server.Host);
  FMQTTClient.SetServerPort(server.MQTTPort);
  FMQTTClient.SetUserName(account.UserName);
  FMQTTClient.SetPassword(account.Password);
  ExtDataCore().SetServer(server.Host, server.HttpPort);
  BindTransports();

  // CreateTimers reads the delay drawn above, so it must come after the draw.
  CreateTimers();
  FReqSequence = 0;
  AddSchedules();
  SubscribeMessages();
}

// Transport handlers, timers and schedules all hold a plain pointer to the core. Each of them has
// to be detached here, or a later event would call into a destroyed object.
TClientCore::~TClientCore() {
  FMQTTClient.SetActive(false);
  UnbindTransports();
  for (platform::Timer* timer : {&FCalcStockThemesTimer, &FTerminateTimer, &FLoadStockItemsTimer,
                                 &FLoadPcAdTimer, &FReqSequenceTimer}) {
    timer->SetEnabled(false);
    timer->SetOnTimer(nullptr);
  }
  Schedulers().Clear();
}

// Commands and channel messages of both transports end in ProcessCmd and ProcessChannelPublish, so
// the code behind them need not know which way data came. Only the WebSocket also shows its raw
// frame text, and the result of ProcessFrameText goes back to it. A handler added here needs its
// counterpart in UnbindTransports.
void TClientCore::BindTransports() {
  TWSClient& ws = FProtoClient.WSClient();
  ws.SetOnConnect([this](const TWSConnection&) { DoWSConnect(); });
  ws.SetOnDisconnect([this](const TWSConnection&, int) { DoWSDisconnect(); });
  ws.SetOnError([this](const TWSConnection&, const std::string& error) { DoWSError(error); });
  ws.SetOnException(
      [this](const TWSConnection&, const std::string& message) { DoWSException(message); });
  ws.SetOnCmd([this](const TWSConnection&, const std::string&, const TJsonArray&, int cmd,
                     const TJsonArray& dataJA) { ProcessCmd(cmd, dataJA); });
  ws.SetOnFrameText(
      [this](const TWSConnection&, const std::string& text) { return ProcessFrameText(text); });
  ws.SetOnCmdChannelPublish([this](const TWSConnection&, const std::string&, const TJsonArray&,
                                   const std::string& channelId, int dataCmd,
                                   const TJsonArray& dataJA) {
    ProcessChannelPublish(channelId, dataCmd, dataJA);
  });

  FMQTTClient.SetOnConnect([this](TMQTTClientBase&) { DoMQTTConnect(); });
  FMQTTClient.SetOnDisconnect([this](TMQTTClientBase&) { DoMQTTDisconnect(); });
  FMQTTClient.SetOnProcessCmd([this](const std::string&, const std::string&,
                                     const TJsonArray& dataJA, int cmd,
                                     const TJsonArray&) { ProcessCmd(cmd, dataJA); });
  FMQTTClient.SetOnProcessChannelPublish(
      [this](const std::string&, const std::string&, const TJsonArray& dataJA, int dataCmd,
             const std::string& channelId,
             const TJsonArray&) { ProcessChannelPublish(channelId, dataCmd, dataJA); });
}

// Both transports outlive the core: none of their handlers may still reach it.
void TClientCore::UnbindTransports() {
  TWSClient& ws = FProtoClient.WSClient();
  ws.SetOnConnect(nullptr);
  ws.SetOnDisconnect(nullptr);
  ws.SetOnError(nullptr);
  ws.SetOnException(nullptr);
  ws.SetOnCmd(nullptr);
  ws.SetOnCmdChannelPublish(nullptr);
  ws.SetOnFrameText(nullptr);
  FMQTTClient.SetOnConnect(nullptr);
  FMQTTClient.SetOnDisconnect(nullptr);
  FMQTTClient.SetOnPublish(nullptr);
  FMQTTClient.SetOnProcessCmd(nullptr);
  FMQTTClient.SetOnProcessChannelPublish(nullptr);
}

void TClientCore::CreateTimers() {
  // Only the theme calculation and the advertisements run from the start. The other three timers
  // wait for their cause: a lost WebSocket, the 08:30 schedule and StartReqSequence.
  SetUpTimer(FCalcStockThemesTimer, kCalcStockThemesIntervalMs,
             [this] { DoCalcStockThemesTimer(); }, true);
  SetUpTimer(FTerminateTimer, kTerminateIntervalMs, [this] { DoTerminateTimer(); }, false);
  // A delay of 0 s means at once: the loop's shortest interval.
  SetUpTimer(FLoadStockItemsTimer, std::max(FLoadStockItemsDelaySec * 1000, 1),
             [this] { DoLoadStockItemsTimer(); }, false);
  // The first interval counts once; the handler then changes to the regular one.
  SetUpTimer(FLoadPcAdTimer, kLoadPcAdFirstIntervalMs, [this] { DoLoadPcAdTimer(); }, true);
  SetUpTimer(FReqSequenceTimer, kReqSequenceIntervalMs, [this] { DoReqSequenceTimer(); }, false);
}

void TClientCore::AddSchedules() {
  TSchedulers& schedulers = Schedulers();
  // The schedule does not ask for the items itself but starts the delay timer. A drawn delay of 7
  // s would put the request at 08:30:07.
  schedulers.AddScheduler(
      "", kPlanLoadStockItems, TSignalType::stQueue,
      [this](TScheduledEvent*) { FLoadStockItemsTimer.SetEnabled(true); }, true);
  schedulers.AddScheduler(
      kNameTerminate, kPlanTerminate, TSignalType::stQueue,
      [this](TScheduledEvent*) { Terminate(); }, true);
  schedulers.AddScheduler(
      kNameCheckDate, kPlanCheckDate, TSignalType::stQueue,
      [this](TScheduledEvent*) { CheckDate(); }, true);
  schedulers.AddScheduler(
      kNameSearchKeyword, kPlanSearchKeyword, TSignalType::stQueue,
      [this](TScheduledEvent*) { CalcSearchKeywordTopAvg(); }, true);
}

void TClientCore::SubscribeMessages() {
  FSubscriptions.Add<TMsgStockItemsReceived>(
      [this](const void*, const TMsgStockItemsReceived&) { FIsStockItemsReceived = true; });
  // A search made in this program is passed on to the server as an added history item. The array
  // is handed over by address and lives until the call returns.
  FSubscriptions.Add<DIS::TMsgLocalSearchKeywordHistoryDataReceived>(
      [this](const void*, const DIS::TMsgLocalSearchKeywordHistoryDataReceived& message) {
        const TJsonArray itemJA = DIS::TSearchKeywordHistoryItems::ItemToJA(message.Value());
        FProtoClient.SendDataItemChange(DIS::kSearchKeywordHistoryDataId, "",
                                        TItemChangeType::icAdd, &itemJA);
      });
  FSubscriptions.Add<TMsgUserInfoDataLoaded>(
      [this](const void*, const TMsgUserInfoDataLoaded&) { DoMsgUserInfoDataLoaded(); });
  // The expert list is one of the two things the live stream subscription waits for. The check
  // itself does not look at the filter list, so loading that one merely tries again.
  FSubscriptions.Add<TMsgCustomItemsLoaded>(
      [this](const void*, const TMsgCustomItemsLoaded& message) {
        if (message.Value() == SDI::kExpertExDataId || message.Value() == SDI::kKWFilterDataId)
          CheckSubscribeLiveStreamDataItems();
      });
}

// ----- Properties -----

void TClientCore::SetActive(bool value) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Setting the same value again must not touch the transports.
  if (value == FActive) return;
  FActive = value;
  if (value) {
    // MQTT stays closed here, because it is opened only after a successful login, in
    // BeginUserSession.
    FProtoClient.SetActive(true);
    return;
  }
  FProtoClient.SetActive(false);
  FMQTTClient.SetActive(false);
  FMQTTClient.SetOnConnect(nullptr);
  FMQTTClient.SetOnDisconnect(nullptr);
  FMQTTClient.SetOnPublish(nullptr);
}

bool TClientCore::IsAllServerConnnected() const {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  return FProtoClient.IsConnected() && FMQTTClient.IsConnected();
}

// Only asks the loop to quit, so the code after the loop still runs. Without a loop it does
// nothing.
void TClientCore::Terminate() {
  if (FLoop != nullptr) FLoop->Quit();
}

// ----- Login and requests -----

void TClientCore::SendLoginReq(const std::string& loginId, const std::string& loginPwd,
                               bool forceLogin) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  SendLoginReq(TLoginReqWS::Create(loginId, loginPwd, forceLogin, FClientGuid, kClientVersion,
                                   kLoginDeviceType));
}

// Sends the request as given and does not write FLoginReq, which is what SendForceLoginReq and
// SendReLoginReq send again.
void TClientCore::SendLoginReq(const TLoginReqWS& loginReq) { FProtoClient.SendLoginReq(loginReq); }

// Repeats the stored login with the force flag set. The id, version and device type are written
// anew, because the stored request may have been cleared or filled without them.
void TClientCore::SendForceLoginReq() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FLoginReq.ForceLogin = true;
  FLoginReq.ClientGuid = FClientGuid;
  FLoginReq.ClientVer = kClientVersion;
  FLoginReq.DeviceType = kLoginDeviceType;
  SendLoginReq(FLoginReq);
}

// Like SendForceLoginReq, except that the device type stays as it is in the stored request.
void TClientCore::SendReLoginReq() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FLoginReq.ForceLogin = true;
  FLoginReq.ClientGuid = FClientGuid;
  FLoginReq.ClientVer = kClientVersion;
  SendLoginReq(FLoginReq);
}

void TClientCore::SendReqTime(platform::TDateTime localDT) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  try {
    // The data part of the frame is an array with the local time as its only element.
    TJsonArray dataJA = TJsonArray::array();
    dataJA.push_back(FrameDateTimeText(localDT));
    const TJsonArray frame = TMyProtocols::NewCmdJA(ProtoCmd::kReqTime, &dataJA);
    FProtoClient.SendProtocol(TMyProtocols::ToText(frame));
  } catch (...) {
    // The time request is a courtesy to the server; nothing depends on it.
  }
}

void TClientCore::LoadStockItems() { FProtoClient.SendReqStockItemsSimple(); }

void TClientCore::RegNormalStockRealtimeAll() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // In simple mode DoMQTTConnect subscribes three collective feeds, so there is no registration
  // for each single stock.
  if (SimpleRealtimeMode) return;
  StockItems().Iterate([](const TStockItemPtr& item) {
    if (item->IsNormalStockEx()) RealtimeCore().CheckAdd(item->StockCode());
  });
}

void TClientCore::ReconnectMQTTClient(int delayMs) { FMQTTClient.Reconnect(delayMs); }

void TClientCore::BeginUserSession() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Comes before the success check, so it is sent after a failed login too.
  JOClientCore().SendLoginInfoSavePC();
  if (!FLoginResp.IsLoginSuccess()) return;
  LoadStockItems();
  // The topics are subscribed in DoMQTTConnect, not here, since the connection is not up yet when
  // this returns.
  FMQTTClient.SetActive(true);
  JOClientCore().RequestPrimaryData(FLoginReq.LoginId);
}

void TClientCore::StartReqSequence() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Starting again in the middle of a run begins with step 0, not where the run stood.
  FReqSequence = 0;
  FReqSequenceTimer.SetEnabled(true);
}

void TClientCore::RequestPcAdData() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // The reply comes later and possibly after the core is gone, so the callback is bound through
  // FWeak and not to a plain pointer.
  ExtDataCore().Request(TExtDataType::dtPcAds,
                        FWeak.Bind([this](TExtDataType) {
                          platform::TMessageManager::DefaultManager().SendMessage(
                              this, TMsgPcAdItemsLoaded());
                        }));
}

// ----- Timers -----

void TClientCore::DoCalcStockThemesTimer() {
  // Calculates only when data has changed since the last pass. If that pass left the count at 120
  // and it still reads 120, the timer stops and the next change starts it again, so an idle
  // program does no work here.
  const uint64_t changes = platform::DataChangeCount();
  if (changes == FCalcStockThemesSeenChanges) {
    FCalcStockThemesTimer.SetEnabled(false);
    platform::WakeOnDataChange(changes,
                               FWeak.Bind([this] { FCalcStockThemesTimer.SetEnabled(true); }));
    return;
  }
  try {
    StockThemesCore().ExecuteCalc();
  } catch (const std::exception& e) {
    // The seen count keeps its old value on this path, so the next tick still finds a difference
    // and calculates again.
    LogFmt(kLogCalcStockThemes, {e.what()}, kTagCalcStockThemes);
    return;  // the next pass tries again
  }
  // Read anew instead of taken from `changes`, because the calculation sends a message that raises
  // the count. With the older value every tick would see a change of its own making, and the timer
  // would never rest.
  FCalcStockThemesSeenChanges = platform::DataChangeCount();  // its own message included
}

// Runs when the WebSocket has stayed away for the whole interval, since DoWSConnect stops the
// timer on a reconnection.
void TClientCore::DoTerminateTimer() {
  FTerminateTimer.SetEnabled(false);
  Terminate();
}

void TClientCore::DoLoadStockItemsTimer() {
  // Fires once per start; the schedule of the next morning enables it again.
  FLoadStockItemsTimer.SetEnabled(false);
  try {
    LoadStockItems();
  } catch (...) {
    // The next day's 08:30 asks again.
  }
}

void TClientCore::DoLoadPcAdTimer() {
  // Replaces the short first interval on the first tick; on later ticks it sets the same value
  // again.
  FLoadPcAdTimer.SetInterval(kLoadPcAdIntervalMs);
  RequestPcAdData();
}

void TClientCore::DoReqSequenceTimer() {
  // Each tick sends one group of requests, which spreads the load of the start. The steps run from
  // 0 to 4, and the sixth tick finds 5 and stops the timer.
  const int step = FReqSequence++;
  switch (step) {
    case 0:
      FProtoClient.SendReqSPLogicItems();
      FProtoClient.SendReqVPLogicItems();
      return;
    case 1:
      FProtoClient.SendReqStockThemes();
      FProtoClient.SendReqCRRankLogicItems();
      FProtoClient.SendReqVolRankLogicItems();
      return;
    case 2:
      // The table gives each list its own limit, unlike steps 3 and 4, which ask for whole lists.
      for (const TDataItemsRequest& request : kStep2Requests)
        FProtoClient.SendReqDataItems(request.DataId, request.MaxCount);
      return;
    case 3:
      for (int dataId : kStep3DataIds) FProtoClient.SendReqDataItems(dataId, 0);
      return;
    case 4:
      for (int dataId : kStep4DataIds) FProtoClient.SendReqDataItems(dataId, 0);
      return;
    default:
      FReqSequenceTimer.SetEnabled(false);
      return;
  }
}

// ----- Schedules -----

void TClientCore::CheckDate() {
  // Today's midnight. The value counts days, so today + 1 is the next midnight. A program started
  // on the 3rd at 14:00 lies before the midnight of the 4th and is closed. The upper bound also
  // catches a clock set back to an earlier day. The check works even if the schedule at 00:00:00
  // did not fire.
  const platform::TDateTime today = platform::Date();
  if (FCreateTime >= today && FCreateTime < today + 1) return;
  client_detail::ShowTimedMessage(kMsgDateChanged, kDateChangedMsgMs);
  Terminate();
}

// Gives each keyword in the history the mean change rate of its best result stocks. It runs every
// two seconds, so it writes an item back only when the mean has moved.
void TClientCore::CalcSearchKeywordTopAvg() {
  DIS::TSearchKeywordHistoryItems& history = DIS::SearchKeywordHistoryItems();
  const TStockItems& master = StockItems();
  history.Iterate([&](const DIS::TSearchKeywordHistoryItems::ItemPtr& item, bool&) {
    std::vector<double> rates;
    // Codes that the stock master does not hold are left out and do not count as zero, so they
    // cannot pull the mean down.
    for (const std::string& code : item->Data().ResultArrays) {
      if (const TStockItemPtr stock = master.Find(code))
        rates.push_back(stock->StockData().ChangeRate());
    }
    // With 12 rates the best 10 are averaged; with 3 the sum is divided by 3.
    const size_t count = std::min(rates.size(), kSearchKeywordTopCount);
    // Only the leading `count` places need to be in descending order; the rest may stay unsorted.
    std::partial_sort(rates.begin(), rates.begin() + static_cast<std::ptrdiff_t>(count),
                      rates.end(), std::greater<>());
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += rates[i];
    // The change is made on a copy, so the item keeps its old data until the new mean is known to
    // differ.
    DIS::TSearchKeywordHistoryData data = item->Data();
    const double previous = data.TopAvg();
    // Without any known stock the mean is 0, which avoids a division by zero.
    data.SetTopAvg(count == 0 ? 0 : sum / static_cast<double>(count));
    // Both sides are read through TopAvg(), so the stored forms are compared and not the raw
    // quotient.
    if (data.TopAvg() == previous) return;
    // The lock covers only the exchange of the data, not the sorting before it.
    history.Lock();
    item->SetData(std::move(data));
    history.Unlock();
  });
}

// ----- Messages -----

void TClientCore::DoMsgUserInfoDataLoaded() {
  // Only a user with an expert id gets these three lists; the subscription check below is for
  // everyone.
  if (!ExtraDataCore().UserInfoData().ExpId.empty()) {
    TJOClientCore& member = JOClientCore();
    member.SendReqStockCompExItems("");
    member.SendReqTopPicksExItems();
    member.SendReqPushExItems();
  }
  CheckSubscribeLiveStreamDataItems();
}

void TClientCore::CheckSubscribeLiveStreamDataItems() {
  // User info and expert list may arrive in either order, and each arrival calls this. The first
  // call that finds both loaded subscribes, and the flag turns the later ones away. DoMQTTConnect
  // clears the flag, so the topics are subscribed again on a new connection.
  if (FIsLiveStreamDataItemsSubscribed) return;
  if (!ExtraDataCore().UserInfoDataLoaded() || !SDI::ExpertExItems().IsLoaded()) return;
  FIsLiveStreamDataItemsSubscribed = true;
  for (const std::string& expId : ExtraDataCore().UserInfoData().ExpIdArray())
    FMQTTClient.SendChannelSubscribe(LiveStreamTopic(expId));
}

// Reports one state for both transports. When the WebSocket connects while MQTT is still closed,
// the message therefore says false, and true follows from DoMQTTConnect.
void TClientCore::SendConnectionState() {
  platform::TMessageManager::DefaultManager().SendMessage(
      this, TMsgWebSocketConnected(FProtoClient.IsConnected() && FMQTTClient.IsConnected()));
}

// ----- The transports' events -----

void TClientCore::DoWSConnect() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  Log(kLogWSConnected);
  // A reconnection within the countdown keeps the program alive.
  FTerminateTimer.SetEnabled(false);
  if (FLoop != nullptr) {
    // Posted, so the requests go out after this handler has returned and the connection state has
    // been announced.
    FLoop->Post(FWeak.Bind([this] {
      // The server's time is asked once a process, not on reconnections.
      if (!FIsStockItemsRequeted) {
        FIsStockItemsRequeted = true;
        SendReqTime(platform::Now());
        FProtoClient.SendReqTime(platform::Now());
      }
      FWasConnected = true;
    }));
  }
  SendConnectionState();
}

void TClientCore::DoWSDisconnect() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  Log(kLogWSDisconnected);
  // A countdown under way goes on: the program ends 300 s after the first loss.
  FTerminateTimer.SetEnabled(true);
  SendConnectionState();
}

void TClientCore::DoWSError(const std::string& error) { LogFmt(kLogWSError, {error}, kTagWSError); }

void TClientCore::DoWSException(const std::string& message) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  LogFmt(kLogWSException, {message}, kTagException);
}

void TClientCore::DoMQTTConnect() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  TMQTTClient& mqtt = FMQTTClient;
  LogFmt(kLogMQTTConnected, {mqtt.Name(), mqtt.ServerHost(), mqtt.ServerPort()}, kTagMQ);
  const std::string& userId = ExtraDataCore().UserInfoData().UserId;
  // The user info may not be loaded yet, and without an id there is no user channel to name.
  if (!userId.empty()) mqtt.SendChannelSubscribeUserId(userId, kUserChannelDevice);
  for (const char* topic : kTopicsBeforeUser) mqtt.SendChannelSubscribe(topic);
  mqtt.SendChannelSubscribe(kTopicUserPushPrefix + platform::Trim(MySettings().QuorelUserId()));
  for (const char* topic : kTopicsAfterUser) mqtt.SendChannelSubscribe(topic);
  // The client counts as connected here, so each is subscribed at once.
  for (const char* suffix : kTopPicksSuffixes) mqtt.AddChannelRefCount(TopPicksTopic(suffix));
  for (const char* topic : kTopicsAfterTopPicks) mqtt.SendChannelSubscribe(topic);
  // A new connection starts without the live stream topics, so the flag from the last one must not
  // hold them back.
  FIsLiveStreamDataItemsSubscribed = false;
  CheckSubscribeLiveStreamDataItems();
  // DoMQTTDisconnect emptied the realtime list, so the stocks have to be registered again on every
  // connection.
  if (!SimpleRealtimeMode) RegNormalStockRealtimeAll();
  // The first connection's master comes by the login; a reconnection asks for it again.
  if (FMQTTWasConnected) LoadStockItems();
  FMQTTWasConnected = true;
  SendConnectionState();
  // These feeds take the place of the single stocks that RegNormalStockRealtimeAll registers in
  // the normal mode.
  if (SimpleRealtimeMode) {
    mqtt.SubscribeSimpleSise();
    mqtt.SubscribeSimpleRealtimeStock();
    mqtt.SubscribeSimpleNewHighPriceData();
  }
}

void TClientCore::DoMQTTDisconnect() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // The registrations belong to the lost connection. With the list emptied, CheckAdd starts afresh
  // when DoMQTTConnect registers the stocks again.
  RealtimeCore().Clear();
  SendConnectionState();
  // Sent after the general state, for listeners that care about the loss of MQTT alone; the state
  // message does not tell which transport is down.
  platform::TMessageManager::DefaultManager().SendMessage(this, TMsgPubSubClientDisconnected());
  LogFmt(kLogMQTTDisconnected,
         {FMQTTClient.Name(), FMQTTClient.ServerHost(), FMQTTClient.ServerPort()}, kTagMQ);
}

TClientCore& ClientCore() { return platform::Singleton<TClientCore>::Instance(); }
