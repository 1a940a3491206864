/*
 * Turns each request or data command into a JSON frame and passes it as text to the data
 * websocket. Bare codes and simple arrays go through SendCmd(int), which builds the frame itself;
 * commands with a layout of their own are built by a TMyProtocolsEx function and go through
 * SendProtocol(const TJsonArray*). Both paths meet in SendProtocol(std::string_view), the one
 * place in this class that writes to the socket. Some senders test IsConnected() first and so skip
 * building the frame while offline; the others build it regardless and leave the outcome to the
 * socket.
 */
#include "app/client/proto_client.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/sp_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "platform/singletons.h"

namespace {

using Ex = TMyProtocolsEx;

// An explicit empty array: a default-constructed JSON value is null, so a list to which nothing
// gets pushed would otherwise not be an array at all.
TJsonArray Array() { return TJsonArray::array(); }

// Starts a data array with one string, giving ["123456"] for the code 123456. Callers push further
// elements after it, so the string stays first; SendLogout uses it for a user id.
TJsonArray CodeArray(std::string_view stockCode) {
  TJsonArray dataJA = Array();
  dataJA.push_back(std::string(stockCode));
  return dataJA;
}

}  // namespace

// ----- TWSClient -----

void TWSClient::DoOnCmd(const TWSConnection& connection, const std::string& text,
                        const TJsonArray& frame, int cmd, const TJsonArray& data) {
  // The override replaces the base method, so this call is what keeps the base handling of
  // commands running; the same holds for the two channel overrides below.
  TMyWebSocketClient::DoOnCmd(connection, text, frame, cmd, data);
}

void TWSClient::DoOnCmdChannel(const TWSConnection& connection, const std::string& text,
                               const TJsonArray& frame, int channelCmd,
                               const std::string& channelId, int dataCmd, const TJsonArray& data) {
  TMyWebSocketClient::DoOnCmdChannel(connection, text, frame, channelCmd, channelId, dataCmd, data);
}

void TWSClient::DoOnCmdChannelPublish(const TWSConnection& connection, const std::string& text,
                                      const TJsonArray& frame, const std::string& channelId,
                                      int dataCmd, const TJsonArray& data) {
  TMyWebSocketClient::DoOnCmdChannelPublish(connection, text, frame, channelId, dataCmd, data);
}

// ----- TProtoClient -----

TProtoClient::TProtoClient(platform::MessageLoop* loop)
    : FWSClient(std::make_unique<TWSClient>(loop)) {}

TProtoClient::~TProtoClient() {
  // The order matters. Deactivating comes first, while the handlers are still set, so whatever it
  // reports during the call can reach them. The six handlers are then emptied before reset(), so
  // that destroying the socket cannot run them against objects that may already be gone.
  FWSClient->SetActive(false);
  FWSClient->SetOnConnect(nullptr);
  FWSClient->SetOnDisconnect(nullptr);
  FWSClient->SetOnError(nullptr);
  FWSClient->SetOnCmd(nullptr);
  FWSClient->SetOnCmdChannel(nullptr);
  FWSClient->SetOnCmdChannelPublish(nullptr);
  FWSClient.reset();
}

void TProtoClient::SetActive(bool value) {
  if (UsesWS()) FWSClient->SetActive(value);
}

void TProtoClient::SendProtocol(std::string_view protocolText) {
  if (UsesWS()) FWSClient->SendText(protocolText);
}

void TProtoClient::SendProtocol(const TJsonArray* protocolJA) {
  // A null pointer and a JSON null both send nothing. An empty array is neither, so it goes on to
  // be sent.
  if (protocolJA == nullptr || protocolJA->is_null()) return;
  try {
    SendProtocol(TMyProtocols::ToText(*protocolJA));
  } catch (const std::exception&) {
    // Nothing reaches the caller; the frame is lost like any frame that cannot be written.
  }
}

void TProtoClient::SendCmd(int cmd, const TJsonArray* dataJA) {
  try {
    // The frame is built inside the try, so a failure in building it is swallowed along with one
    // in converting or sending. The catch takes anything thrown, not just std::exception as in the
    // frame overload above.
    const TJsonArray frame = TMyProtocols::NewCmdJA(cmd, dataJA);
    SendProtocol(TMyProtocols::ToText(frame));
  } catch (...) {
  }
}

void TProtoClient::SendReqStockItems() { SendCmd(ProtoCmd::kReqStockItems); }

void TProtoClient::SendStockItems(const TStockItems* stockItems) {
  // Tested before ToJA(), so a whole list is not converted for a socket that would drop it.
  if (!IsConnected()) return;
  // A null list goes out as [], so a frame is still sent; SendSPItems, by contrast, sends nothing
  // for null.
  const TJsonArray dataJA = stockItems != nullptr ? stockItems->ToJA() : Array();
  SendCmd(ProtoCmd::kStockItems, &dataJA);
}

void TProtoClient::SendStockItemChange(TItemChangeType changeType, std::string_view stockCode,
                                       const TJsonArray* stockItemJA) {
  // Without an item array nothing is sent, whatever the change type.
  if (!IsConnected() || stockItemJA == nullptr) return;
  const TJsonArray frame = Ex::NewCmdStockItemChange(changeType, stockCode, stockItemJA);
  SendProtocol(&frame);
}

void TProtoClient::SendReqStockItemsSimple() { SendCmd(ProtoCmd::kReqStockItemsSimple); }

void TProtoClient::SendReqStockItemSimple(std::string_view stockCode, const TStockData* stockData) {
  if (stockData == nullptr) return;
  TJsonArray dataJA = CodeArray(stockCode);
  // The time is an optional second element: with SP at 70000 the data is [code, T], with SP at 0
  // just [code]. The receiver can tell the two apart only by the array's length.
  if (stockData->SP > 0) dataJA.push_back(stockData->Candle().T);
  SendCmd(ProtoCmd::kReqStockItemSimple, &dataJA);
}

void TProtoClient::SendReqSPItems() { SendCmd(ProtoCmd::kReqSPItems); }

void TProtoClient::SendSPItems(const TSPItems* spItems) {
  // Null is treated as nothing to say here, not as an empty list, so no frame goes out for it.
  if (!IsConnected() || spItems == nullptr) return;
  const TJsonArray dataJA = spItems->ToJA();
  SendCmd(ProtoCmd::kSPItems, &dataJA);
}

void TProtoClient::SendSPItemChange(TItemChangeType changeType, const TSPData* spData) {
  if (!IsConnected() || spData == nullptr) return;
  const TJsonArray frame = Ex::NewCmdSPItemChange(changeType, spData);
  SendProtocol(&frame);
}

void TProtoClient::SendChannelSPItemChange(TItemChangeType changeType, const TSPData* spData) {
  // Only null is tested. Unlike SendSPItemChange, the frame is built while offline too and left to
  // the socket.
  if (spData == nullptr) return;
  const TJsonArray frame = Ex::NewCmdChannelSPItemChange(changeType, spData);
  SendProtocol(&frame);
}

void TProtoClient::SendNetCheData(const TNetCheData& cheData) {
  // A call while offline costs only this test, as the frame is not built.
  if (!IsConnected()) return;
  const TJsonArray frame = Ex::NewCmdCheData(cheData);
  SendProtocol(&frame);
}

void TProtoClient::SendReqDayCandles(std::string_view stockCode) {
  const TJsonArray frame = Ex::NewCmdDayCandlesReq(stockCode);
  SendProtocol(&frame);
}

void TProtoClient::SendReqDayCandlesMini(std::string_view stockCode, int candleCount) {
  // The count goes into the frame as given; no range is applied here, so the caller has to choose
  // it.
  const TJsonArray frame = Ex::NewCmdDayCandleMiniReq(stockCode, candleCount);
  SendProtocol(&frame);
}

void TProtoClient::SendReqDayMAItems() { SendCmd(ProtoCmd::kReqDayMAItems); }

void TProtoClient::SendReqPredDayCandle(std::string_view stockCode) {
  // The single-stock request stops here while offline; SendReqPrevDayCandles, which names no
  // stock, leaves that to the socket.
  if (!IsConnected()) return;
  const TJsonArray frame = Ex::NewCmdPrevDayCandleReq(stockCode);
  SendProtocol(&frame);
}

void TProtoClient::SendReqPrevDayCandles() { SendCmd(ProtoCmd::kReqPrevDayCandles); }

void TProtoClient::SendFinanceData(std::string_view stockCode, const TFinanceData& data) {
  const TJsonArray frame = Ex::NewCmdFinanceData(stockCode, data);
  SendProtocol(&frame);
}

void TProtoClient::SendStockFinanceData(std::string_view stockCode, const TStockFinanceData& data) {
  const TJsonArray frame = Ex::NewCmdStockFinanceData(stockCode, data);
  SendProtocol(&frame);
}

void TProtoClient::SendReqWhiteCL() { SendCmd(ProtoCmd::kReqWhiteCL); }

void TProtoClient::SendReqBlackList() { SendCmd(ProtoCmd::kReqBlackList); }

void TProtoClient::SendStockSPItemUpdate(std::string_view stockCode, const TSPData& spData) {
  // The parameter is a reference, so no null test is needed before its address is passed, unlike
  // in the senders that take a TSPData pointer.
  const TJsonArray frame = Ex::NewCmdStockSPItemUpdate(stockCode, &spData);
  SendProtocol(&frame);
}

void TProtoClient::SendReqSPLogicItems() { SendCmd(ProtoCmd::kReqSPLogicItems); }

void TProtoClient::SendSPLogicItems() {
  // Reads the process-wide list at the moment of the call, so the frame is a snapshot and a later
  // change needs a send of its own. The array is a named local because the frame builder takes its
  // address.
  const TJsonArray itemsJA = Data::Items::SPLogicItems().ToJA();
  const TJsonArray frame = Ex::NewCmdSPLogicItems(&itemsJA);
  SendProtocol(&frame);
}

void TProtoClient::SendSPLogicItemChange(std::string_view stockCode, TItemChangeType changeType,
                                         const TJsonArray* itemJA) {
  // A null itemJA is not filtered here, unlike in SendStockItemChange; it is passed on to the
  // frame builder, and a frame is sent for it.
  const TJsonArray frame = Ex::NewCmdSPLogicItemChange(stockCode, changeType, itemJA);
  SendProtocol(&frame);
}

void TProtoClient::SendReqVPLogicItems() { SendCmd(ProtoCmd::kReqVPLogicItems); }

void TProtoClient::SendVPLogicItems() {
  // Same snapshot scheme as SendSPLogicItems, on the VP list.
  const TJsonArray itemsJA = Data::Items::VPLogicItems().ToJA();
  const TJsonArray frame = Ex::NewCmdVPLogicItems(&itemsJA);
  SendProtocol(&frame);
}

void TProtoClient::SendVPLogicItemChange(std::string_view stockCode, TItemChangeType changeType,
                                         const TJsonArray* itemJA) {
  const TJsonArray frame = Ex::NewCmdVPLogicItemChange(stockCode, changeType, itemJA);
  SendProtocol(&frame);
}

void TProtoClient::SendReqMarketStatusData() { SendCmd(ProtoCmd::kReqMarketStatusData); }

void TProtoClient::SendMarketStatusData(const TMarketStatusData& data) {
  const TJsonArray frame = Ex::NewCmdMarketStatusData(data);
  SendProtocol(&frame);
}

void TProtoClient::SendClearData() { SendCmd(ProtoCmd::kClearData); }

void TProtoClient::SendReqDataItems(int dataId, int maxCount, const TJsonArray* dataJA) {
  const TJsonArray frame = Ex::NewCmdDataItemsReq(dataId, maxCount, dataJA);
  SendProtocol(&frame);
}

void TProtoClient::SendReqDataItems(int dataId, const TJsonArray* dataJA) {
  // Fixes the maximum count at 0. Mind the overloads: a literal 0 as second argument selects the
  // maxCount version, while nullptr selects this one.
  SendReqDataItems(dataId, 0, dataJA);
}

void TProtoClient::SendReqDailySPItems(int maxCount) {
  SendReqDataItems(kDailySPDataId, maxCount, nullptr);
}

void TProtoClient::SendCmdKWFilterStockItemsReq(const TJsonArray* expIdJA) {
  // The copy gives the request a real array to point to, so the pointer passed on is not null even
  // when expIdJA is.
  const TJsonArray idsJA = Ex::CloneDataJA(expIdJA);
  SendReqDataItems(kKWFilterDataId, 0, &idsJA);
}

void TProtoClient::SendCmdKWFilterStockItemsReq(const std::vector<std::string>& expIds) {
  TJsonArray idsJA = Array();
  // Order and duplicates are kept as given. An empty vector still passes an empty array on, not a
  // null pointer.
  for (const std::string& id : expIds) idsJA.push_back(id);
  SendReqDataItems(kKWFilterDataId, 0, &idsJA);
}

void TProtoClient::SendDataItems(int dataId, const TJsonArray* itemsJA) {
  const TJsonArray frame = Ex::NewCmdDataItems(dataId, itemsJA);
  SendProtocol(&frame);
}

void TProtoClient::SendReqDataItem(int dataId, std::string_view itemId, int extraI) {
  const TJsonArray frame = Ex::NewCmdDataItemReq(dataId, itemId, extraI);
  SendProtocol(&frame);
}

void TProtoClient::SendReqDailySPItemAll(const std::vector<std::string>& stockCodes) {
  for (size_t i = 0; i < stockCodes.size(); ++i) {
    // Sends one frame per stock and marks the final one: three codes go out with 0, 0, 1, a single
    // code with 1. An empty vector sends nothing, so no frame with the mark goes out either.
    SendReqDataItem(kDailySPDataId, stockCodes[i], i + 1 == stockCodes.size() ? 1 : 0);
  }
}

void TProtoClient::SendDataItemChange(int dataId, std::string_view itemId,
                                      TItemChangeType changeType, const TJsonArray* itemJA) {
  // The item array is passed on for each change type alike, null included; the frame builder
  // decides what the frame then holds.
  const TJsonArray frame = Ex::NewCmdDataItemChange(dataId, itemId, changeType, itemJA);
  SendProtocol(&frame);
}

void TProtoClient::SendReqStockThemes() { SendCmd(ProtoCmd::kReqStockThemes); }

void TProtoClient::SendStockThemes(const TStockThemesCore* stockThemesCore) {
  // As in SendStockItems, null becomes []. There is no connection test, so the list is converted
  // even while offline.
  const TJsonArray dataJA = stockThemesCore != nullptr ? stockThemesCore->ToJA() : Array();
  SendCmd(ProtoCmd::kStockThemes, &dataJA);
}

void TProtoClient::SendReqCRRankLogicItems() { SendCmd(ProtoCmd::kReqCRRankLogicItems); }

void TProtoClient::SendCRRankLogicItems() {
  // A snapshot of the process-wide list, like the SP and VP lists, but wrapped by SendCmd instead
  // of a dedicated frame builder. SendVolRankLogicItems works the same way.
  const TJsonArray itemsJA = Data::Items::CRRankLogicItems().ToJA();
  SendCmd(ProtoCmd::kCRRankLogicItems, &itemsJA);
}

void TProtoClient::SendCRRankLogicItemChange(std::string_view stockCode,
                                             TItemChangeType changeType,
                                             const TJsonArray* itemJA) {
  const TJsonArray frame = Ex::NewCmdCRRankLogicItemChange(stockCode, changeType, itemJA);
  SendProtocol(&frame);
}

void TProtoClient::SendReqVolRankLogicItems() { SendCmd(ProtoCmd::kReqVolRankLogicItems); }

void TProtoClient::SendVolRankLogicItems() {
  const TJsonArray itemsJA = Data::Items::VolRankLogicItems().ToJA();
  SendCmd(ProtoCmd::kVolRankLogicItems, &itemsJA);
}

void TProtoClient::SendVolRankLogicItemChange(std::string_view stockCode,
                                              TItemChangeType changeType,
                                              const TJsonArray* itemJA) {
  const TJsonArray frame = Ex::NewCmdVolRankLogicItemChange(stockCode, changeType, itemJA);
  SendProtocol(&frame);
}

void TProtoClient::SendValueChange(std::string_view itemId, int valueId, const TJsonArray* dataJA) {
  const TJsonArray frame = Ex::NewCmdValueChange(itemId, valueId, dataJA);
  SendProtocol(&frame);
}

void TProtoClient::SendEchoTest(std::string_view text, int reqLen) {
  TJsonArray dataJA = Array();
  // The elements are told apart by position: the text "abc" with length 5 gives ["abc",5].
  dataJA.push_back(std::string(text));
  dataJA.push_back(reqLen);
  SendCmd(ProtoCmd::kEchoTest, &dataJA);
}

void TProtoClient::SendTermiateApp(std::string_view msg) {
  const TJsonArray frame = Ex::NewCmdTerminateApp(msg);
  SendProtocol(&frame);
}

void TProtoClient::SendReqStockItemsCompact() { SendCmd(ProtoCmd::kReqStockItemsCompact); }

void TProtoClient::SendUpdateStockItemStdPrice(std::string_view stockCode, int stdPrice) {
  TJsonArray dataJA = CodeArray(stockCode);
  // The price follows the code as a JSON number, for example ["123456",70000]. Zero and negative
  // prices are sent as they come.
  dataJA.push_back(stdPrice);
  SendCmd(ProtoCmd::kUpdateStockItemStdPrice, &dataJA);
}

void TProtoClient::SendLoginReq(const TLoginReqWS& loginReq) {
  // ToJA() fixes the order of the fields. The array has to stay a local until SendCmd returns,
  // since only its address is passed.
  const TJsonArray dataJA = loginReq.ToJA();
  SendCmd(ProtoCmd::kLoginReq, &dataJA);
}

void TProtoClient::SendReqTime(platform::TDateTime localDT) {
  TJsonArray dataJA = Array();
  // The time travels as text made by FrameDateTimeText, not as a raw TDateTime. No clock is read
  // here: the caller supplies the moment.
  dataJA.push_back(FrameDateTimeText(localDT));
  SendCmd(ProtoCmd::kReqTime, &dataJA);
}

// The request reuses the plain kMarketTimeType code and carries no data; only the update has a
// code of its own.
void TProtoClient::SendReqMarketTimeType() { SendCmd(ProtoCmd::kMarketTimeType); }

void TProtoClient::SendReqMarketTimeTypeUpdate(TMarketTimeType marketTimeType,
                                               const TMarketTimeData& marketTimeData) {
  TJsonArray dataJA = Array();
  // The enum goes out as its number, so renumbering TMarketTimeType would change what the server
  // receives.
  dataJA.push_back(static_cast<int>(marketTimeType));
  // push_back adds the array as one nested element, so the data has the shape [type, [...]] and
  // not one flat list.
  dataJA.push_back(marketTimeData.ToJA());
  SendCmd(ProtoCmd::kReqMarketTimeTypeUpdate, &dataJA);
}

void TProtoClient::SendLogout(std::string_view userId) {
  const TJsonArray dataJA = CodeArray(userId);
  SendCmd(ProtoCmd::kLogout, &dataJA);
}

// The first call constructs the client with a null loop, so the thread that makes it decides which
// loop the websocket binds to.
TProtoClient& ProtoClient() { return platform::Singleton<TProtoClient>::Instance(); }
