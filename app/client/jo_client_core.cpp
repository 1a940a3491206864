/*
 * Connects the member websocket with the application event bus in both directions. The constructor
 * fills FAnswerProcs, a table from command code to handler, and DoCmd looks up each arriving frame
 * there, while four expert content codes go from the websocket straight into their collections.
 * Handlers parse the frame, change collections and post typed records, which the subscriptions
 * made in SubscribeEvents store. The other way round, posting a request record stores and sends
 * it, while searches, point requests and watch-list changes go to the websocket directly.
 * FLoginResp is shared by both directions: UserId() decides which watch-list answers are applied,
 * so a successful login must come first.
 */
#include "app/client/jo_client_core.h"

#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/client/client_dialogs.h"
#include "app/client/client_messages.h"
#include "app/client/member_websocket_client.h"
#include "app/client/server_settings.h"
#include "app/foundation/data/global_data.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/data/watch_stock_items.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "platform/date_time.h"
#include "platform/singletons.h"
#include "platform/text.h"

using namespace Protocols;
namespace Items = Shared::Data::Items;

namespace {

using client_detail::ShowTimedMessage;

constexpr char kMsgLoginOtherDevice[] = "다른 장치에서 로그인하였습니다.";
constexpr char kMsgPointUpdateSuccess[] = "포인트 변경이 성공하였습니다.";
constexpr char kMsgPointUpdateFail[] = "포인트 변경이 실패하였습니다.";

constexpr char kTagPoint[] = "포인트";
constexpr char kTagPointHistory[] = "포인트_내역";

constexpr char kUserStatusLoggedIn[] = "1";
constexpr char kLoginDevicePC[] = "PC";

void Log(std::string_view format, TMyDebug::Args args, std::string_view tag = {}) {
  MyDebug().DebugOutput(format, args, false, true, tag);
}

// The operating system's descriptive name and the kernel's release.
std::string OperatingSystemText() {
  std::string name;
  std::ifstream osRelease("/etc/os-release");
  // If the file can't be opened, getline fails at once and the name stays empty, which leaves the
  // kernel release as the whole result.
  for (std::string line; std::getline(osRelease, line);) {
    constexpr std::string_view kKey = "PRETTY_NAME=";
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test.
    if (line.rfind(kKey, 0) != 0) continue;
    name = line.substr(kKey.size());
    // Values may be quoted: PRETTY_NAME="Some Linux 1" yields Some Linux 1. The size test keeps a
    // lone quote character from counting as an opening and a closing one.
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
        name.back() == name.front()) {
      name = name.substr(1, name.size() - 2);
    }
    break;
  }
  utsname system{};
  // uname returns 0 on success; a failure gives an empty release, and then the name is returned
  // without a trailing space.
  const std::string release = uname(&system) == 0 ? system.release : "";
  if (name.empty()) return release;
  return release.empty() ? name : name + " " + release;
}

// A member of "d": what is missing or of another JSON kind reads as empty; a numeric text is no
// number and a number no text.
const TJsonBaseObject* FindMember(const TJsonObject* jo, const char* key) {
  if (jo == nullptr || !jo->is_object()) return nullptr;
  const auto it = jo->find(key);
  return it != jo->end() ? &*it : nullptr;
}
int IntMember(const TJsonObject* jo, const char* key) {
  const TJsonBaseObject* value = FindMember(jo, key);
  // A result of 0 can mean a missing member, a member of another kind or a real 0, so callers
  // can't tell these apart.
  return value != nullptr && value->is_number() ? JsonToInt(*value) : 0;
}
bool BoolMember(const TJsonObject* jo, const char* key) {
  const TJsonBaseObject* value = FindMember(jo, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}
std::string TextMember(const TJsonObject* jo, const char* key) {
  const TJsonBaseObject* value = FindMember(jo, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}
// Accepts a null parent, so lookups can be chained: when ">>" is missing, the null returned here
// makes the later IntMember and TextMember calls give 0 and empty text. The pointer refers into
// the parent and lives only as long as it does.
const TJsonObject* ObjectMember(const TJsonObject* jo, const char* key) {
  if (jo == nullptr || !jo->is_object()) return nullptr;
  const auto it = jo->find(key);
  return it != jo->end() && it->is_object() ? &*it : nullptr;
}
const TJsonArray* ArrayMember(const TJsonObject* jo, const char* key) {
  if (jo == nullptr || !jo->is_object()) return nullptr;
  const auto it = jo->find(key);
  return it != jo->end() && it->is_array() ? &*it : nullptr;
}

// The list-data field points into the frame while its answer is published, and never after.
class TListDataScope {
 public:
  // A null field is allowed and makes the scope do nothing; AddAnswer relies on this for answers
  // registered without list data.
  TListDataScope(const TJsonObject** field, const TJsonObject* data) : field_(field) {
    if (field_ != nullptr) *field_ = data;
  }
  // Resetting in the destructor covers early returns and exceptions as well, so no path leaves the
  // field pointing at a frame that is gone.
  ~TListDataScope() {
    if (field_ != nullptr) *field_ = nullptr;
  }
  TListDataScope(const TListDataScope&) = delete;
  TListDataScope& operator=(const TListDataScope&) = delete;

 private:
  const TJsonObject** field_;
};

// The watch list's batch flag is set while the client applies a confirmed change.
class TBatchScope {
 public:
  // The flag is switched off at the end, not put back to its earlier value, so two scopes on the
  // same list must not be nested: the inner one would end the batch for the outer one too.
  explicit TBatchScope(Items::TWatchStockItems& items) : items_(items) { items_.SetIsBatch(true); }
  ~TBatchScope() { items_.SetIsBatch(false); }
  TBatchScope(const TBatchScope&) = delete;
  TBatchScope& operator=(const TBatchScope&) = delete;

 private:
  Items::TWatchStockItems& items_;
};

// An answer is kept as the last successful one when its result is 0; answers without a result
// are always kept.
template <class TResp>
bool IsSuccessfulAnswer(const TResp& resp) {
  // The presence of ResultCode() is tested at compile time, so record types without that method
  // still compile and take the other branch.
  if constexpr (requires { resp.ResultCode(); }) {
    return resp.ResultCode() == 0;
  } else {
    return true;
  }
}

// The clear password of a found account is never kept or handed on.
template <class TResp>
void Sanitize(TResp&) {}
// As a non-template function this overload wins over the template above for TSearchPWResp.
// AddAnswer calls it before posting, so neither the subscribers nor the kept answer see the
// password.
void Sanitize(TSearchPWResp& resp) { resp.UserPw.clear(); }

// The record's type selects the event: a posted TSelectUserInfoReq reaches the handlers subscribed
// for that type. The data is taken by value, so a caller may post one of its own fields and have a
// handler assign to that field meanwhile.
template <class T>
void PostEvent(const TJOClientCore* sender, T data) {
  TEventBusEx<>::Post(static_cast<const void*>(sender), std::move(data));
}

// The row of a watch-list answer: its Idx matters, the rest is the row as echoed.
void ApplyRowChange(int code, Items::TWatchStockItems& list, const Items::TWatchStockData& row) {
  // Holds the batch flag until the list method has returned; anything the caller does after this
  // function runs with the flag off again.
  TBatchScope batch(list);
  switch (code) {
    case MemberCmd::kWatchStocksInsert:
      list.InsertEx(row);
      break;
    case MemberCmd::kWatchStocksReplace:
      list.ReplaceEx(row);
      break;
    case MemberCmd::kWatchStocksRemove:
      list.RemoveEx(row);
      break;
    default:
      break;
  }
}

// Stores the changed row and announces it as updated, also when nothing differs.
void UpdateRow(Items::TWatchStockItems& list, const Items::TWatchStockData& row) {
  bool changed = false;
  // AddOrUpdate reports through `changed` whether the row differed. The extra Updated call is made
  // only when it did not, for instance when a row that is already highlighted is confirmed as
  // highlighted.
  const auto item = list.AddOrUpdate(row, changed);
  if (!changed) list.Updated(item);
}

}  // namespace

// ----- Lifecycle -----

TJOClientCore::TJOClientCore(platform::MessageLoop* loop)
    : FWebSocketClient(std::make_unique<Protocols::TMyWebSocketClient>(loop)) {
  const TServerSettings& server = ServerSettings();
  FWebSocketClient->SetServerHost(server.Host);
  FWebSocketClient->SetServerPort(server.MemberWebSocketPort);
  FWebSocketClient->SetURLParameterText(kURLParameterText);
  // The handler is bound here although the client is still inactive; SetActive binds it again or
  // removes it with each change of state.
  BindOnCmd(true);

  // The expert content lists are replaced by the answer's rows.
  const auto reloadFrom = [](auto items) {
    // `items` is the accessor function, not the collection. It is called when an answer arrives,
    // so the collection is looked up then and not while this constructor runs.
    return [items](const TWSConnection&, const TJsonObject&, const TMyWebSocketProtocol&, int,
                   const TJsonArray& dataJA) { items().FromJA(dataJA); };
  };
  // These four codes are registered with the websocket itself and have no entry in FAnswerProcs,
  // so DoCmd does nothing for them.
  FWebSocketClient->AddCmdJAProc(MemberCmd::kStockCompExItems,
                                 reloadFrom(&Items::StockCompExItems));
  FWebSocketClient->AddCmdJAProc(MemberCmd::kTopPicksExItems, reloadFrom(&Items::TopPicksExItems));
  FWebSocketClient->AddCmdJAProc(MemberCmd::kPushExItems, reloadFrom(&Items::PushExItems));
  FWebSocketClient->AddCmdJAProc(MemberCmd::kLiveStreamItems, reloadFrom(&Items::LiveStreamItems));

  using TProcess = void (TJOClientCore::*)(const TMyWebSocketProtocol& protocol);
  // Codes whose answers need more than parsing and posting. The seven watch-list codes share one
  // handler, which tells them apart by MainCmd.
  const std::pair<int, TProcess> kProcesses[] = {
      {MemberCmd::kLoginOtherDevice, &TJOClientCore::ProcessLoginOtherDevice},
      {MemberCmd::kSelectUserInfo, &TJOClientCore::ProcessSelectUserInfo},
      {MemberCmd::kSearchStockResp, &TJOClientCore::ProcessSearchStockResp},
      {MemberCmd::kSelectMgrList, &TJOClientCore::ProcessSelectMgrList},
      {MemberCmd::kPointUpdate, &TJOClientCore::ProcessPointUpdateResp},
      {MemberCmd::kPointHistory, &TJOClientCore::ProcessPointHistoryResp},
      {MemberCmd::kPointUse, &TJOClientCore::ProcessPointUseResp},
      {MemberCmd::kWatchStocksItems, &TJOClientCore::ProcessCmdWatchStocks},
      {MemberCmd::kWatchStocksInsert, &TJOClientCore::ProcessCmdWatchStocks},
      {MemberCmd::kWatchStocksReplace, &TJOClientCore::ProcessCmdWatchStocks},
      {MemberCmd::kWatchStocksRemove, &TJOClientCore::ProcessCmdWatchStocks},
      {MemberCmd::kWatchStocksMove, &TJOClientCore::ProcessCmdWatchStocks},
      {MemberCmd::kWatchStocksHighlighted, &TJOClientCore::ProcessCmdWatchStocks},
      {MemberCmd::kWatchStocksAvgPrice, &TJOClientCore::ProcessCmdWatchStocks},
  };
  for (const auto& [code, process] : kProcesses) {
    // The member pointer is copied into the closure because kProcesses ends with the constructor
    // while the closures stay in the map.
    FAnswerProcs[code] = [this, process = process](const TMyWebSocketProtocol& protocol) {
      (this->*process)(protocol);
    };
  }

  AddAnswer<TLoginResp>(MemberCmd::kLogin);
  // A second argument names the list-data field that points to the answer's data during the post.
  // SelectUserInfo is not in this group because ProcessSelectUserInfo sets its field itself.
  AddAnswer<TSelectUserListResp>(MemberCmd::kSelectUserList, &FSelectUserListJO);
  AddAnswer<TIDCheckResp>(MemberCmd::kIDCheck);
  AddAnswer<TSignupResp>(MemberCmd::kSignup);
  AddAnswer<TAlterUserResp>(MemberCmd::kAlterUser);
  AddAnswer<TDeleteUserResp>(MemberCmd::kDeleteUser);
  AddAnswer<TSearchIDResp>(MemberCmd::kSearchID);
  AddAnswer<TSearchIDCheckResp>(MemberCmd::kSearchIDCheck);
  AddAnswer<TSearchPWResp>(MemberCmd::kSearchPW);
  AddAnswer<TSearchPWCheckResp>(MemberCmd::kSearchPWCheck);
  AddAnswer<TSelectThemeListResp>(MemberCmd::kSelectThemeList, &FSelectThemeListJO);
  AddAnswer<TAddThemeResp>(MemberCmd::kAddTheme);
  AddAnswer<TAlterThemeResp>(MemberCmd::kAlterTheme);
  AddAnswer<TDeleteThemeResp>(MemberCmd::kDeleteTheme);
  AddAnswer<TSelectThemeItemListResp>(MemberCmd::kSelectThemeItemList, &FSelectThemeItemListJO);
  AddAnswer<TAddThemeItemResp>(MemberCmd::kAddThemeItem);
  AddAnswer<TDeleteThemeItemResp>(MemberCmd::kDeleteThemeItem);
  AddAnswer<TSelectTraderListResp>(MemberCmd::kSelectTraderList, &FSelectTraderListJO);
  AddAnswer<TSelectTopStockListResp>(MemberCmd::kSelectTopStockList, &FSelectTopStockItemListJO);
  AddAnswer<TAddTopStockResp>(MemberCmd::kAddTopStock);
  AddAnswer<TAlterTopStockResp>(MemberCmd::kAlterTopStock);
  AddAnswer<TDeleteTopStockResp>(MemberCmd::kDeleteTopStock);
  AddAnswer<TSelectGroupListResp>(MemberCmd::kSelectGroupList, &FSelectGroupListJO);
  AddAnswer<TAddGroupResp>(MemberCmd::kAddGroup);
  AddAnswer<TAlterGroupResp>(MemberCmd::kAlterGroup);
  AddAnswer<TDeleteGroupResp>(MemberCmd::kDeleteGroup);
  AddAnswer<TSelectGroupUserResp>(MemberCmd::kSelectGroupUser, &FSelectGroupUserListJO);
  AddAnswer<TAddGroupUserResp>(MemberCmd::kAddGroupUser);
  AddAnswer<TDeleteGroupUserResp>(MemberCmd::kDeleteGroupUser);
  AddAnswer<TSelectAllUserResp>(MemberCmd::kSelectAllUser, &FSelectGroupAllUserListJO);
  AddAnswer<TRecvPushListResp>(MemberCmd::kRecvPushList, &FRecvPushListJO);
  AddAnswer<TSendPushResp>(MemberCmd::kSendPush);
  AddAnswer<TSelectPushListResp>(MemberCmd::kSelectPushList, &FSelectPushListJO);
  AddAnswer<TDataSetResp>(MemberCmd::kDataSet);
  AddAnswer<TDataGetResp>(MemberCmd::kDataGet, &FSelectGetDataJO);
  AddAnswer<TDataDeleteResp>(MemberCmd::kDataDelete);
  AddAnswer<TSelectStockDetailsResp>(MemberCmd::kSelectStockDetails);

  SubscribeEvents();
  // Lets other parts ask for the account data without knowing the id; the id is read when the
  // message arrives, so it is that of the login valid at that moment.
  FSubscriptions.Add<TMsgJORequestUserinfo>(
      [this](const TMsgJORequestUserinfo&) { RequestUserInfoData(UserId()); });
}

TJOClientCore::~TJOClientCore() {
  // The order matters: subscriptions go first so that no event or message reaches an object being
  // destroyed, then the frame handler is removed, and only then is the socket closed. The socket
  // is closed directly and not through SetActive, so OnActive is not raised from the destructor.
  FBusSubscriptions.Clear();
  FSubscriptions.Clear();
  BindOnCmd(false);
  FWebSocketClient->SetActive(false);
  FWebSocketClient.reset();
}

void TJOClientCore::BindOnCmd(bool bind) {
  if (!bind) {
    FWebSocketClient->SetOnCmd(nullptr);
    return;
  }
  // The closure calls the virtual DoCmd, so an override in a derived class receives the frames. It
  // captures `this`, which is why the destructor has to unbind it.
  FWebSocketClient->SetOnCmd(
      [this](const TWSConnection& connection, const TJsonObject& frame,
             const TMyWebSocketProtocol& protocol) { DoCmd(connection, frame, protocol); });
}

void TJOClientCore::SetActive(bool value) {
  if (value == FActive) return;
  // The new state is stored before anything else is called, so a handler that calls SetActive
  // again with the same value returns at once.
  FActive = value;
  // Binding comes before the socket is switched: on activation no early frame is missed, and on
  // deactivation no late frame is handled. OnActive is raised last, when both steps are done.
  BindOnCmd(value);
  FWebSocketClient->SetActive(value);
  if (FOnActive) FOnActive(value);
}

bool TJOClientCore::IsConnected() const { return FWebSocketClient->IsConnected(); }

// ----- Event bus -----

template <class TResp>
void TJOClientCore::AddAnswer(int code, const TJsonObject** listData) {
  FAnswerProcs[code] = [this, listData](const TMyWebSocketProtocol& protocol) {
    // Text that is not JSON ends the handling without an event, so the previously kept answer
    // stays in place.
    if (!TJsonUtil::IsJson(protocol.CmdParamText)) return;
    TResp resp = JsonToRecord<TResp>(protocol.CmdParamText);
    Sanitize(resp);
    // The scope must be created before the post and in the same block, since subscribers read the
    // list-data field from within their handlers.
    TListDataScope scope(listData, protocol.DataJO);
    PostEvent(this, std::move(resp));
  };
}

// Subscribes to an answer type and copies successful answers into the field. With ResultCode() 0
// the field is replaced; with 1 it keeps the earlier answer, although other subscribers still
// receive the failed one. The field is captured by reference and has to outlive the subscription.
template <class TResp>
void TJOClientCore::KeepAnswer(TResp& field) {
  FBusSubscriptions.Add<TResp>([&field](const TEventBusEx<TResp>& event) {
    if (IsSuccessfulAnswer(event.Data())) field = event.Data();
  });
}

// Makes posting a TReq the way to send it: the handler stores the record in the field first and
// then sends the stored copy as JSON under the given code.
template <class TReq>
void TJOClientCore::AddRequest(int code, TReq& field) {
  FBusSubscriptions.Add<TReq>([this, code, &field](const TEventBusEx<TReq>& event) {
    field = event.Data();
    SendRecord(code, RecordToJson(field));
  });
}

void TJOClientCore::SubscribeEvents() {
  // These five records go out whenever they are posted, whether by this class or from elsewhere.
  AddRequest(MemberCmd::kLogin, FLoginReq);
  AddRequest(MemberCmd::kLoginInfoSave, FLoginInfoSave);
  AddRequest(MemberCmd::kSelectUserInfo, FSelectUserInfoReq);
  AddRequest(MemberCmd::kSelectTraderList, FSelectTraderListReq);
  AddRequest(MemberCmd::kRecvPushList, FRecvPushListReq);

// Expands to one KeepAnswer call for each name in the record list, such as
// KeepAnswer(FIDCheckResp). The login answer is not in that list and is subscribed separately
// below, because it has its own success test and side effects.
#define TAVU_JO_KEEP(Name) KeepAnswer(F##Name##Resp);
  TAVU_JO_CLIENT_RECORDS(TAVU_JO_KEEP)
#undef TAVU_JO_KEEP
  FBusSubscriptions.Add<TLoginResp>([this](const TEventBusEx<TLoginResp>& event) {
    // A failed login leaves the earlier FLoginResp untouched, and with it the id that UserId()
    // returns.
    if (!event.Data().IsLoginSuccess()) return;
    FLoginResp = event.Data();
    MySettings().SetUserLevel(static_cast<int>(FLoginResp.UserLevel));
    // The server's interval is raised to the minimum when it is too small: 300 becomes 1000, while
    // 2500 stays 2500.
    SetPriceHighlightIntervalMs(std::max(FLoginResp.SiseHLIntMs, kMinPriceHighlightIntervalMs));
  });
}

void TJOClientCore::SendRecord(int code, const std::string& recordText) {
  FWebSocketClient->SendCmd(code, 0, 0, 0, recordText, nullptr);
}

// ----- Code handling -----

void TJOClientCore::DoCmd(const TWSConnection&, const TJsonObject&,
                          const TMyWebSocketProtocol& protocol) {
  const auto it = FAnswerProcs.find(protocol.MainCmd);
  if (it == FAnswerProcs.end()) return;
  // A copy is called, so the running handler does not depend on its entry in the map.
  const TAnswerProc proc = it->second;
  proc(protocol);
}

void TJOClientCore::ProcessLoginOtherDevice(const TMyWebSocketProtocol&) {
  // The connection is ended before the message is shown. FLoginResp is not cleared, so UserId()
  // still returns the last member afterwards.
  SetActive(false);
  ShowTimedMessage(kMsgLoginOtherDevice, kLoginOtherDeviceMsgMs);
}

void TJOClientCore::ProcessSelectUserInfo(const TMyWebSocketProtocol& protocol) {
  Log("ProcessSelectUserInfo|begin", {});
  if (!TJsonUtil::IsJson(protocol.CmdParamText)) return;
  // Stays in force to the end of the method, so the list-data field is readable during both
  // messages and the posted event.
  TListDataScope scope(&FSelectUserInfoJO, protocol.DataJO);
  const TJsonArray* plus = ArrayMember(protocol.DataJO, "+");
  // Without an account row nothing is updated and no event is posted. Of several rows only the
  // first is used.
  if (plus == nullptr || plus->empty()) return;
  const TJsonObject& account = plus->front();

  // Another member's account data never replaces the signed-in member's.
  ExtraDataCore().UpdateUserInfo(account, UserId());
  // Parsed separately to learn whose account this is; the id is compared below with the signed-in
  // member's.
  TUserInfoData received;
  received.FromJO(account);
  Log("ProcessSelectUserInfo|after ExtraDataCore", {});
  // Sent after ExtraDataCore has been given the row, so receivers that read the account data there
  // find it already processed.
  platform::TMessageManager::DefaultManager().SendMessage(this, TMsgUserInfoData());
  PostEvent(this, JsonToRecord<TSelectUserInfoResp>(protocol.CmdParamText));

  Log("ProcessSelectUserInfo|before compare|UserId=%s|UserId=%s|", {received.UserId, UserId()});
  // The flag is never reset, so the loaded message is sent at most once in the life of this
  // object, and only for the signed-in member. It is set before sending so that another answer
  // handled during the message can't send it again.
  if (!UserId().empty() && received.UserId == UserId() && !FIsUserInfoDataLoaded) {
    FIsUserInfoDataLoaded = true;
    platform::TMessageManager::DefaultManager().SendMessage(this, TMsgUserInfoDataLoaded());
  }
  Log("ProcessSelectUserInfo|UserInfoData|%s", {RedactedJsonText(account)});
}

void TJOClientCore::ProcessSearchStockResp(const TMyWebSocketProtocol& protocol) {
  if (!TJsonUtil::IsJson(protocol.CmdParamText)) return;
  const auto resp = JsonToRecord<TSearchStockResp>(protocol.CmdParamText);
  // Posted also when nothing was found, so that whoever searched learns of the empty result; only
  // the history entry below is skipped.
  PostEvent(this, resp);
  if (resp.StockCodes.empty()) return;
  Data::Items::Shared::TSearchKeywordHistoryData history;
  history.TimeStamp = platform::Now();
  history.Keyword = resp.Req.SearchText;
  history.ResultCount = static_cast<int>(resp.StockCodes.size());
  // Search text and user come from the request echoed in the answer, so the entry belongs to the
  // search that was answered even if another one has been sent since.
  history.UserId = resp.Req.UserId;
  history.ResultArrays = resp.StockCodes;
  platform::TMessageManager::DefaultManager().SendMessage(
      this, Data::Items::Shared::TMsgLocalSearchKeywordHistoryDataReceived(std::move(history)));
}

void TJOClientCore::ProcessSelectMgrList(const TMyWebSocketProtocol& protocol) {
  if (!TJsonUtil::IsJson(protocol.CmdParamText)) return;
  const TJsonObject managers = json_util_detail::ParseOrThrow(protocol.CmdParamText);
  if (!managers.is_object()) return;
  // The record carries a pointer to the local `managers`, which is gone when this method returns.
  // Subscribers must copy what they want to keep.
  PostEvent(this, TSelectMgrListResp{&managers});
}

void TJOClientCore::ProcessPointUpdateResp(const TMyWebSocketProtocol& protocol) {
  TPointUpdateRespData resp;
  resp.FromJO(*protocol.DataJO);
  // ShowMsg is part of the echoed request, so the sender of the request decides whether the user
  // sees a message. The event is posted in either case, for success and failure.
  if (resp.Req.ShowMsg) {
    ShowTimedMessage(resp.Result ? kMsgPointUpdateSuccess : kMsgPointUpdateFail, kPointUpdateMsgMs);
  }
  PostEvent(this, resp);
  Log("PointUpdateResp|%s", {RedactedJsonText(*protocol.DataJO)}, kTagPoint);
}

void TJOClientCore::ProcessPointHistoryResp(const TMyWebSocketProtocol& protocol) {
  TPointHistoryRespData resp;
  resp.FromJO(*protocol.DataJO);
  PostEvent(this, resp);
  Log("ProcessPointHistoryResp|%s", {RedactedJsonText(*protocol.DataJO)}, kTagPointHistory);
}

void TJOClientCore::ProcessPointUseResp(const TMyWebSocketProtocol& protocol) {
  TPointUseRespData resp;
  resp.FromJO(*protocol.DataJO);
  PostEvent(this, resp);
  Log("ProcessPointUseResp|%s", {RedactedJsonText(*protocol.DataJO)}, kTagPoint);
}

void TJOClientCore::ProcessCmdWatchStocks(const TMyWebSocketProtocol& protocol) {
  const int code = protocol.MainCmd;
  const TJsonObject* data = protocol.DataJO;
  const bool result = BoolMember(data, "result");
  // ">>" holds the request as the server echoes it. The user, list, row and new values are read
  // from there, so this method needs no record of pending requests. A missing "result" reads as
  // false and therefore as a refusal.
  const TJsonObject* request = ObjectMember(data, ">>");
  // Only the signed-in member's own lists change, whatever user an answer names.
  if (UserId().empty() || TextMember(request, "uid") != UserId()) {
    Log("ProcessCmdWatchStocks|Cmd=%d|not the signed-in user", {code});
    return;
  }
  // "did" selects the list; a missing one reads as 0.
  Items::TWatchStockItems* list = Items::WatchStockItemsCore().Items(IntMember(request, "did"));
  if (list == nullptr) return;

  switch (code) {
    case MemberCmd::kWatchStocksItems: {
      // An answer without rows is an empty list.
      const TJsonArray* rows = ArrayMember(data, "+");
      list->FromJA(rows != nullptr ? *rows : TJsonArray::array());
      return;
    }
    case MemberCmd::kWatchStocksInsert:
    case MemberCmd::kWatchStocksReplace:
    case MemberCmd::kWatchStocksRemove: {
      // "+" is the row's own positional array.
      const TJsonArray* rowJA = ArrayMember(request, "+");
      // The local list changes only after the server has confirmed, so a refused change needs no
      // undoing.
      if (!result || rowJA == nullptr || rowJA->empty()) return;
      Items::TWatchStockData row;
      row.FromJA(*rowJA);
      ApplyRowChange(code, *list, row);
      if (code == MemberCmd::kWatchStocksInsert) {
        // Sent after ApplyRowChange has returned, so the list's batch flag is already off when
        // receivers react to the new row.
        platform::TMessageManager::DefaultManager().SendMessage(
            this, Items::TMsgWatchStockAfterInsert(list->DataId(), row.Idx));
      }
      return;
    }
    case MemberCmd::kWatchStocksMove:
      if (result) list->MoveEx(IntMember(request, "sc_idx"), IntMember(request, "tg_idx"));
      return;
    case MemberCmd::kWatchStocksHighlighted: {
      if (!result) return;
      const auto item = list->Item(Items::TWatchStockItems::Key(IntMember(request, "idx")));
      // The row may no longer be in the list when the answer arrives; the confirmation is then
      // dropped.
      if (!item) return;
      // A copy is edited and not the stored row, so that AddOrUpdate can still compare the old
      // values with the new ones.
      Items::TWatchStockData row = item->Data();
      row.IsHighlighted = IntMember(request, "hl") != 0;
      UpdateRow(*list, row);
      return;
    }
    case MemberCmd::kWatchStocksAvgPrice: {
      if (!result) return;
      const auto item = list->Item(Items::TWatchStockItems::Key(IntMember(request, "idx")));
      // The stock code must match as well as the index, otherwise a price meant for one stock
      // could be written to another that now has the same index.
      if (!item || item->Data().StockCode != TextMember(request, "sc")) return;
      Items::TWatchStockData row = item->Data();
      row.AvgPrice = IntMember(request, "ap");
      UpdateRow(*list, row);
      return;
    }
    default:
      return;
  }
}

// ----- Requests -----

void TJOClientCore::RequestUserInfoData(const std::string& userId) {
  FSelectUserInfoReq.UserId = userId;
  // Posting is what sends the request: the subscription made by AddRequest stores the record and
  // passes it to SendRecord.
  PostEvent(this, FSelectUserInfoReq);
}

void TJOClientCore::RequestExpertList() {
  FSelectTraderListReq.UserLevel.clear();
  PostEvent(this, FSelectTraderListReq);
}

void TJOClientCore::RequestPrimaryData(const std::string& userId) {
  RequestExpertList();
  RequestUserInfoData(userId);
}

void TJOClientCore::SendLoginInfoSavePC() {
  TLoginInfoSave info;
  // Taken from the last successful login, so this should be called after one; before that the id
  // has no login behind it.
  info.UserId = FLoginResp.UserId;
  info.UserStatus = kUserStatusLoggedIn;
  info.ServerIp = FWebSocketClient->ServerHost();
  info.UserSystem = OperatingSystemText();
  info.LoginDevice = kLoginDevicePC;
  info.Version = kClientVersion;
  PostEvent(this, info);
  Log("TJOClientCore.SendLoginInfoSave|로그인 정보 저장|UserId=%s|끝", {info.UserId});
}

void TJOClientCore::SendSearchStock(const std::string& userId, const std::string& formId,
                                    const std::string& searchText) {
  if (searchText.empty()) return;
  SendRecord(MemberCmd::kSearchStockReq, RecordToJson(TSearchStockReq{userId, formId, searchText}));
}

void TJOClientCore::SendCmdPointHistory(const std::string& userId, int offset, int count) {
  TJsonObject data = TJsonObject::object();
  // The request's fields travel as an array under "+", as in the other point request.
  data["+"] = TPointHistoryReqData{userId, offset, count}.ToJA();
  FWebSocketClient->SendCmd(MemberCmd::kReqPointHistory, 0, &data);
}

void TJOClientCore::SendCmdPointUse(const std::string& userId, TPointReqType reqType,
                                    int64_t reqPoint, int64_t totalPoint) {
  TJsonObject data = TJsonObject::object();
  data["+"] = TPointUseReqData{userId, reqType, reqPoint, totalPoint}.ToJA();
  FWebSocketClient->SendCmd(MemberCmd::kReqPointUse, 0, &data);
}

void TJOClientCore::SendReqStockCompExItems(const std::string& expId) {
  FWebSocketClient->SendCmd(MemberCmd::kReqStockCompExItems, 0, 0, 0, expId, nullptr);
}

void TJOClientCore::SendReqTopPicksExItems() {
  FWebSocketClient->SendCmd(MemberCmd::kReqTopPicksExItems, 0, nullptr);
}

void TJOClientCore::SendReqPushExItems() {
  FWebSocketClient->SendCmd(MemberCmd::kReqPushExItems, 0, nullptr);
}

void TJOClientCore::SendReqLiveStreamItem(const std::vector<std::string>& expIds) {
  std::string joined;
  for (const std::string& id : expIds) {
    // The comma is added only once there is text before it: the ids a, b and c give "a,b,c", and
    // an empty vector sends empty text.
    if (!joined.empty()) joined += ',';
    joined += id;
  }
  FWebSocketClient->SendCmd(MemberCmd::kReqLiveStreamItems, 0, 0, 0, joined, nullptr);
}

namespace {

// Builds the members common to the watch-list requests. "uid" and "did" come back under ">>" and
// are what ProcessCmdWatchStocks uses to check the user and find the list, so the names must agree
// on both sides. The group id is added for changes but not for the plain query.
TJsonObject WatchStocksData(const std::string& userId, int dataId, bool withGroup) {
  TJsonObject data = TJsonObject::object();
  data["uid"] = userId;
  data["did"] = dataId;
  if (withGroup) data["gid"] = WatchStockGroupId(dataId);
  return data;
}

}  // namespace

void TJOClientCore::SendWatchStocksItems(const std::string& userId, int dataId) {
  TJsonObject data = WatchStocksData(userId, dataId, false);
  FWebSocketClient->SendCmd(MemberCmd::kWatchStocksItems, 0, &data);
}

void TJOClientCore::SendWatchStocksRows(int code, const std::string& userId, int dataId,
                                        const TJsonArray& dataJA) {
  TJsonObject data = WatchStocksData(userId, dataId, true);
  // Anything that is not an array is sent as an empty one. If such a request is echoed,
  // ProcessCmdWatchStocks ignores it, because it requires a non-empty row.
  data["+"] = dataJA.is_array() ? dataJA : TJsonArray::array();
  FWebSocketClient->SendCmd(code, 0, &data);
}

void TJOClientCore::SendWatchStocksInsert(const std::string& userId, int dataId,
                                          const TJsonArray& dataJA) {
  SendWatchStocksRows(MemberCmd::kWatchStocksInsert, userId, dataId, dataJA);
}

void TJOClientCore::SendWatchStocksReplace(const std::string& userId, int dataId,
                                           const TJsonArray& dataJA) {
  SendWatchStocksRows(MemberCmd::kWatchStocksReplace, userId, dataId, dataJA);
}

void TJOClientCore::SendWatchStocksRemove(const std::string& userId, int dataId,
                                          const TJsonArray& dataJA) {
  SendWatchStocksRows(MemberCmd::kWatchStocksRemove, userId, dataId, dataJA);
}

void TJOClientCore::SendWatchStocksMove(const std::string& userId, int dataId, int sourceIdx,
                                        int targetIdx) {
  TJsonObject data = WatchStocksData(userId, dataId, true);
  // These names are read back from the echoed request to repeat the move locally.
  data["sc_idx"] = sourceIdx;
  data["tg_idx"] = targetIdx;
  FWebSocketClient->SendCmd(MemberCmd::kWatchStocksMove, 0, &data);
}

void TJOClientCore::SendWatchStocksHighlighted(const std::string& userId, int dataId, int idx,
                                               bool isHighlighted, const std::string& stockCode) {
  TJsonObject data = WatchStocksData(userId, dataId, true);
  data["idx"] = idx;
  // Sent as a number because the answer is read with IntMember, which takes a JSON true for 0 and
  // would clear the highlight.
  data["hl"] = isHighlighted ? 1 : 0;
  data["sc"] = stockCode;
  FWebSocketClient->SendCmd(MemberCmd::kWatchStocksHighlighted, 0, &data);
}

void TJOClientCore::SendWatchStocksAvgPrice(const std::string& userId, int dataId, int idx,
                                            int avgPrice, const std::string& stockCode) {
  TJsonObject data = WatchStocksData(userId, dataId, true);
  data["idx"] = idx;
  data["ap"] = avgPrice;
  // Needed for the way back: the price is applied only if this echoed code equals that of the row
  // at `idx`.
  data["sc"] = stockCode;
  FWebSocketClient->SendCmd(MemberCmd::kWatchStocksAvgPrice, 0, &data);
}

TJOClientCore& JOClientCore() { return platform::Singleton<TJOClientCore>::Instance(); }
