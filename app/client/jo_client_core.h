#pragma once
// TJOClientCore, the program's client of the member service (JOClientCore()): it owns one member
// websocket, logs the user in, sends the member requests (login information, account data, the
// expert list, received pushes, stock search, points, watch lists, expert content lists) and
// turns every answer into typed events on the application event bus, in-process messages and
// changes of the collections (watch lists, expert content lists, account data). Requests arrive
// as event-bus posts of their records or as direct calls; each is sent at once when connected and
// dropped otherwise; no answer is waited for. It keeps the last request and the last successful
// answer of each kind. User-interface thread only, like its websocket.
//
// The list-data fields (SelectUserListJO() and the others) point into the frame being handled:
// they are set only while its answer is published and null otherwise, so subscribers read them
// during their call and copy what they keep.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/client/member_protocols.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/json_types.h"
#include "platform/message_loop.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

namespace Protocols {
class TMyWebSocketClient;
}
struct TWSConnection;

// The member records whose last request and last successful answer the client keeps, named
// T<Name>Req and T<Name>Resp.
// clang-format off
#define TAVU_JO_CLIENT_RECORDS(X)                                                              \
  X(SelectUserList) X(IDCheck) X(Signup) X(AlterUser) X(DeleteUser) X(SelectUserInfo)          \
  X(SearchID) X(SearchIDCheck) X(SearchPW) X(SearchPWCheck) X(SelectThemeList) X(AddTheme)     \
  X(AlterTheme) X(DeleteTheme) X(SelectThemeItemList) X(AddThemeItem) X(DeleteThemeItem)       \
  X(SelectTraderList) X(SelectTopStockList) X(AddTopStock) X(AlterTopStock) X(DeleteTopStock)  \
  X(SelectGroupList) X(AddGroup) X(AlterGroup) X(DeleteGroup) X(SelectGroupUser)               \
  X(AddGroupUser) X(DeleteGroupUser) X(SelectAllUser) X(SendPush) X(SelectPushList)            \
  X(RecvPushList) X(DataGet) X(DataSet) X(DataDelete) X(SearchStock) X(SelectStockDetails)

// The answers whose "d" the client hands on as list data, for the codes 119, 125, 194, 130, 135,
// 140, 141, 150, 154, 157, 161 and 159 in this order.
#define TAVU_JO_CLIENT_LIST_DATA(X)                                                          \
  X(SelectUserListJO) X(SelectUserInfoJO) X(SelectGetDataJO) X(SelectThemeListJO)            \
  X(SelectThemeItemListJO) X(SelectTraderListJO) X(SelectTopStockItemListJO)                 \
  X(SelectGroupListJO) X(SelectGroupUserListJO) X(SelectGroupAllUserListJO)                  \
  X(SelectPushListJO) X(RecvPushListJO)
// clang-format on

class TJOClientCore {
 public:
  using TJOClientCoreActiveEvent = std::function<void(bool active)>;

  static constexpr const char* kURLParameterText = "_TAVUAdmin_";
  static constexpr const char* kClientVersion = "1.14.11.0";
  static constexpr int kMinPriceHighlightIntervalMs = 1000;
  static constexpr int kLoginOtherDeviceMsgMs = 5000;
  static constexpr int kPointUpdateMsgMs = 2000;

  // The websocket binds to `loop` (or the calling thread's loop) and takes the host and port
  // from ServerSettings(). Registers on the event bus; does not connect.
  explicit TJOClientCore(platform::MessageLoop* loop = nullptr);
  virtual ~TJOClientCore();
  TJOClientCore(const TJOClientCore&) = delete;
  TJOClientCore& operator=(const TJOClientCore&) = delete;

  bool Active() const { return FActive; }
  // Activates or deactivates the websocket, then raises OnActive; nothing when unchanged.
  void SetActive(bool value);
  void SetOnActive(TJOClientCoreActiveEvent handler) { FOnActive = std::move(handler); }

  Protocols::TMyWebSocketClient& WebSocketClient() { return *FWebSocketClient; }
  bool IsConnected() const;
  // Of the last successful login answer.
  const std::string& UserId() const { return FLoginResp.UserId; }
  const std::string& MyCpId() const { return FLoginResp.CpId; }

  const Protocols::TLoginReq& LoginReq() const { return FLoginReq; }
  const Protocols::TLoginResp& LoginResp() const { return FLoginResp; }
  const Protocols::TLoginInfoSave& LoginInfoSave() const { return FLoginInfoSave; }
#define TAVU_JO_PROPERTY(Name)                                              \
  const Protocols::T##Name##Req& Name##Req() const { return F##Name##Req; } \
  const Protocols::T##Name##Resp& Name##Resp() const { return F##Name##Resp; }
  TAVU_JO_CLIENT_RECORDS(TAVU_JO_PROPERTY)
#undef TAVU_JO_PROPERTY
#define TAVU_JO_LIST_DATA_PROPERTY(Name) \
  const TJsonObject* Name() const { return F##Name; }
  TAVU_JO_CLIENT_LIST_DATA(TAVU_JO_LIST_DATA_PROPERTY)
#undef TAVU_JO_LIST_DATA_PROPERTY

  // ----- Requests -----
  // Stores the id in SelectUserInfoReq and posts that record (125).
  void RequestUserInfoData(const std::string& userId);
  // Empties SelectTraderListReq's level and posts that record (140).
  void RequestExpertList();
  void RequestPrimaryData(const std::string& userId);
  // Posts the login information of this PC (103).
  void SendLoginInfoSavePC();
  // 200; nothing for an empty search text.
  void SendSearchStock(const std::string& userId, const std::string& formId,
                       const std::string& searchText);
  void SendCmdPointHistory(const std::string& userId, int offset, int count);
  void SendCmdPointUse(const std::string& userId, Protocols::TPointReqType reqType,
                       int64_t reqPoint, int64_t totalPoint);
  void SendReqStockCompExItems(const std::string& expId);
  void SendReqTopPicksExItems();
  void SendReqPushExItems();
  void SendReqLiveStreamItem(const std::vector<std::string>& expIds);
  // Watch lists 5100 to 5102. An insert, a replacement or a removal carries one row: dataJA is
  // the row's own positional array (TWatchStockData::ToJA), sent as a copy.
  void SendWatchStocksItems(const std::string& userId, int dataId);
  void SendWatchStocksInsert(const std::string& userId, int dataId, const TJsonArray& dataJA);
  void SendWatchStocksReplace(const std::string& userId, int dataId, const TJsonArray& dataJA);
  void SendWatchStocksRemove(const std::string& userId, int dataId, const TJsonArray& dataJA);
  void SendWatchStocksMove(const std::string& userId, int dataId, int sourceIdx, int targetIdx);
  void SendWatchStocksHighlighted(const std::string& userId, int dataId, int idx,
                                  bool isHighlighted, const std::string& stockCode);
  void SendWatchStocksAvgPrice(const std::string& userId, int dataId, int idx, int avgPrice,
                               const std::string& stockCode);

 protected:
  // The websocket's OnCmd: one branch per code, other codes ignored.
  virtual void DoCmd(const TWSConnection& connection, const TJsonObject& frame,
                     const Protocols::TMyWebSocketProtocol& protocol);

 private:
  using TAnswerProc = std::function<void(const Protocols::TMyWebSocketProtocol& protocol)>;

  template <class TResp>
  void AddAnswer(int code, const TJsonObject** listData = nullptr);
  template <class TResp>
  void KeepAnswer(TResp& field);
  template <class TReq>
  void AddRequest(int code, TReq& field);
  void SubscribeEvents();
  void BindOnCmd(bool bind);

  void ProcessLoginOtherDevice(const Protocols::TMyWebSocketProtocol& protocol);
  void ProcessSelectUserInfo(const Protocols::TMyWebSocketProtocol& protocol);
  void ProcessSearchStockResp(const Protocols::TMyWebSocketProtocol& protocol);
  void ProcessSelectMgrList(const Protocols::TMyWebSocketProtocol& protocol);
  void ProcessPointUpdateResp(const Protocols::TMyWebSocketProtocol& protocol);
  void ProcessPointHistoryResp(const Protocols::TMyWebSocketProtocol& protocol);
  void ProcessPointUseResp(const Protocols::TMyWebSocketProtocol& protocol);
  void ProcessCmdWatchStocks(const Protocols::TMyWebSocketProtocol& protocol);
  void SendWatchStocksRows(int code, const std::string& userId, int dataId,
                           const TJsonArray& dataJA);
  void SendRecord(int code, const std::string& recordText);

  bool FActive = false;
  std::unique_ptr<Protocols::TMyWebSocketClient> FWebSocketClient;
  TJOClientCoreActiveEvent FOnActive;
  bool FIsUserInfoDataLoaded = false;
  std::unordered_map<int, TAnswerProc> FAnswerProcs;

  Protocols::TLoginReq FLoginReq;
  Protocols::TLoginResp FLoginResp;
  Protocols::TLoginInfoSave FLoginInfoSave;
#define TAVU_JO_FIELD(Name)             \
  Protocols::T##Name##Req F##Name##Req; \
  Protocols::T##Name##Resp F##Name##Resp;
  TAVU_JO_CLIENT_RECORDS(TAVU_JO_FIELD)
#undef TAVU_JO_FIELD
#define TAVU_JO_LIST_DATA_FIELD(Name) const TJsonObject* F##Name = nullptr;
  TAVU_JO_CLIENT_LIST_DATA(TAVU_JO_LIST_DATA_FIELD)
#undef TAVU_JO_LIST_DATA_FIELD

  // After the fields the handlers write.
  TEventBusSubscriptions FBusSubscriptions{this};
  platform::TMessageSubscriptions FSubscriptions;
};

// Created on first use, freed at program end.
TJOClientCore& JOClientCore();
