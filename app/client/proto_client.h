#pragma once
// TProtoClient: the object through which the program talks to the data server, a process-wide
// object (ProtoClient()) that owns the data websocket TWSClient and offers one sender per request
// or data command. User-interface thread only, like its websocket. A sender builds its frame and
// hands it to the websocket, which drops it while not connected; nothing is queued for later and
// nothing raises to the caller.
//
// The senders of whole lists take the list (a null one sends as the row says) or read the
// process-wide list themselves.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/client/my_protocols.h"
#include "app/client/my_websocket_client.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

class TSPItems;
class TStockItems;
class TStockThemesCore;

// The data-server subclass of the websocket client; it adds nothing but its own name.
class TWSClient : public TMyWebSocketClient {
 public:
  using TMyWebSocketClient::TMyWebSocketClient;

 protected:
  void DoOnCmd(const TWSConnection& connection, const std::string& text, const TJsonArray& frame,
               int cmd, const TJsonArray& data) override;
  void DoOnCmdChannel(const TWSConnection& connection, const std::string& text,
                      const TJsonArray& frame, int channelCmd, const std::string& channelId,
                      int dataCmd, const TJsonArray& data) override;
  void DoOnCmdChannelPublish(const TWSConnection& connection, const std::string& text,
                             const TJsonArray& frame, const std::string& channelId, int dataCmd,
                             const TJsonArray& data) override;
};

// The transport in use; the websocket is the only one.
enum class TNetLibType { ntWS };

class TProtoClient {
 public:
  using TSPData = Data::Types::TSPData;
  using TStockData = Data::Types::TStockData;
  using TNetCheData = Data::Types::TNetCheData;
  using TFinanceData = Data::Types::TFinanceData;
  using TStockFinanceData = Data::Types::TStockFinanceData;
  using TMarketStatusData = Data::Types::TMarketStatusData;
  using TMarketTimeData = Data::Types::TMarketTimeData;
  using TMarketTimeType = Data::Types::TMarketTimeType;

  // DataIds the senders name.
  static constexpr int kDailySPDataId = 16;
  static constexpr int kKWFilterDataId = 242;

  // The websocket binds to `loop` (or the calling thread's loop).
  explicit TProtoClient(platform::MessageLoop* loop = nullptr);
  ~TProtoClient();
  TProtoClient(const TProtoClient&) = delete;
  TProtoClient& operator=(const TProtoClient&) = delete;

  TWSClient& WSClient() { return *FWSClient; }
  TNetLibType NetLibType() const { return FNetLibType; }
  bool Active() const { return FWSClient->Active(); }
  bool IsConnected() const { return FWSClient->IsConnected(); }
  void SetActive(bool value);

  // Raw sends: a text, or a frame (nothing for null).
  void SendProtocol(std::string_view protocolText);
  void SendProtocol(const TJsonArray* protocolJA);
  void SendCmd(std::string_view protocolJsonText) { SendProtocol(protocolJsonText); }
  void SendCmd(const TJsonArray* protocolJA) { SendProtocol(protocolJA); }
  // [cmd, copy of data]; any failure on the way is swallowed.
  void SendCmd(int cmd, const TJsonArray* dataJA = nullptr);

  // ----- Senders, by command code -----
  void SendReqStockItems();                                    // 20
  void SendStockItems(const TStockItems* stockItems);  // 22, only when connected; [] for null
  // 24, only when connected and with an item array.
  void SendStockItemChange(TItemChangeType changeType, std::string_view stockCode,
                           const TJsonArray* stockItemJA);
  void SendReqStockItemsSimple();                              // 26
  // 29: the code, then the candle's time when the base price is above 0; nothing without the
  // stock (null).
  void SendReqStockItemSimple(std::string_view stockCode, const TStockData* stockData);
  void SendReqSPItems();                                       // 30
  void SendSPItems(const TSPItems* spItems);           // 32, connected, not null
  void SendSPItemChange(TItemChangeType changeType, const TSPData* spData);  // 34, connected
  void SendChannelSPItemChange(TItemChangeType changeType, const TSPData* spData);  // on CP
  void SendNetCheData(const TNetCheData& cheData);             // 40, connected
  void SendReqDayCandles(std::string_view stockCode);          // 54
  void SendReqDayCandlesMini(std::string_view stockCode, int candleCount);  // 56
  void SendReqDayMAItems();                                    // 60
  void SendReqPredDayCandle(std::string_view stockCode);       // 80, connected
  void SendReqPrevDayCandles();                                // 84
  void SendFinanceData(std::string_view stockCode, const TFinanceData& data);  // 90
  void SendStockFinanceData(std::string_view stockCode, const TStockFinanceData& data);  // 92
  void SendReqWhiteCL();                                       // 100
  void SendReqBlackList();                                     // 110
  void SendStockSPItemUpdate(std::string_view stockCode, const TSPData& spData);  // 130
  void SendReqSPLogicItems();                                  // 150
  void SendSPLogicItems();                                     // 152, the whole list
  void SendSPLogicItemChange(std::string_view stockCode, TItemChangeType changeType,
                             const TJsonArray* itemJA);        // 154
  void SendReqVPLogicItems();                                  // 160
  void SendVPLogicItems();                                     // 162, the whole list
  void SendVPLogicItemChange(std::string_view stockCode, TItemChangeType changeType,
                             const TJsonArray* itemJA);        // 164
  void SendReqMarketStatusData();                              // 170
  void SendMarketStatusData(const TMarketStatusData& data);    // 172
  void SendClearData();                                        // 180
  // 190: DataId, MaxCount, a copy of the request array when given.
  void SendReqDataItems(int dataId, int maxCount, const TJsonArray* dataJA = nullptr);
  void SendReqDataItems(int dataId, const TJsonArray* dataJA);  // MaxCount 0
  void SendReqDailySPItems(int maxCount);                       // 190: 16, maxCount
  void SendCmdKWFilterStockItemsReq(const TJsonArray* expIdJA);  // 190: 242, 0, the ids
  void SendCmdKWFilterStockItemsReq(const std::vector<std::string>& expIds);
  void SendDataItems(int dataId, const TJsonArray* itemsJA);   // 192
  void SendReqDataItem(int dataId, std::string_view itemId, int extraI);  // 194
  // 194 per stock: 16, the code, ExtraI 1 for the last stock and 0 for the others.
  void SendReqDailySPItemAll(const std::vector<std::string>& stockCodes);
  void SendDataItemChange(int dataId, std::string_view itemId, TItemChangeType changeType,
                          const TJsonArray* itemJA);           // 196
  void SendReqStockThemes();                                   // 200
  void SendStockThemes(const TStockThemesCore* stockThemesCore);  // 202, [] for null
  void SendReqCRRankLogicItems();                              // 210
  void SendCRRankLogicItems();                                 // 212, the whole list
  void SendCRRankLogicItemChange(std::string_view stockCode, TItemChangeType changeType,
                                 const TJsonArray* itemJA);    // 214
  void SendReqVolRankLogicItems();                             // 215
  void SendVolRankLogicItems();                                // 216, the whole list
  void SendVolRankLogicItemChange(std::string_view stockCode, TItemChangeType changeType,
                                  const TJsonArray* itemJA);   // 217
  void SendValueChange(std::string_view itemId, int valueId, const TJsonArray* dataJA);  // 220
  void SendEchoTest(std::string_view text, int reqLen);        // 230
  void SendTermiateApp(std::string_view msg);                  // 260
  void SendReqStockItemsCompact();                             // 270
  void SendUpdateStockItemStdPrice(std::string_view stockCode, int stdPrice);  // 280
  // 290: the request array. The frame carries the password: it is never logged.
  void SendLoginReq(const TLoginReqWS& loginReq);
  void SendReqTime(platform::TDateTime localDT);               // 330
  void SendReqMarketTimeType();                                // 340
  void SendReqMarketTimeTypeUpdate(TMarketTimeType marketTimeType,
                                   const TMarketTimeData& marketTimeData);  // 342
  void SendLogout(std::string_view userId);                    // 354

 private:
  bool UsesWS() const { return FNetLibType == TNetLibType::ntWS; }

  std::unique_ptr<TWSClient> FWSClient;
  TNetLibType FNetLibType = TNetLibType::ntWS;
};

// The process-wide data-server client, created on first use on the user-interface thread.
TProtoClient& ProtoClient();
