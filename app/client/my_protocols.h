#pragma once
// The frames of the data server: positional JSON arrays, one per websocket text message or MQTT
// payload, in three forms (command [Cmd, Data, UserId?], channel [ChannelCmd, ChannelId, DataCmd,
// Data], extended channel [..., WParam, LParam, ParamText]). TMyProtocols builds the shells,
// TMyProtocolsEx one frame per command, TMyProtocolsJA the shells and the extended channel frame;
// the classification below tells what a received frame is on each transport. Stateless.
//
// Every builder returns a new frame that the caller owns. A data array handed in (a pointer, null
// for none) is copied into the frame. A builder that takes a record by pointer returns a null
// document ("no frame") for a null record; senders skip such frames.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

// ----- Command codes of the data server -----
namespace ProtoCmd {
inline constexpr int kChannelSubscribe = 1;
inline constexpr int kChannelUnsubscribe = 2;
inline constexpr int kChannelPublish = 3;

inline constexpr int kReqStockItems = 20;
inline constexpr int kStockItems = 22;
inline constexpr int kStockItemChange = 24;
inline constexpr int kReqStockItemsSimple = 26;
inline constexpr int kStockItemsSimple = 27;
inline constexpr int kStockItemSimpleChange = 28;
inline constexpr int kReqStockItemSimple = 29;
inline constexpr int kReqSPItems = 30;
inline constexpr int kSPItems = 32;
inline constexpr int kSPItemChange = 34;
inline constexpr int kCheData = 40;
inline constexpr int kDayCandle = 50;
inline constexpr int kDayCandles = 52;
inline constexpr int kReqDayCandles = 54;
inline constexpr int kReqDayCandlesMini = 56;
inline constexpr int kReqDayMAItems = 60;
inline constexpr int kDayMAItems = 62;
inline constexpr int kDayMAItemChange = 64;
inline constexpr int kNewHighPriceData = 70;
inline constexpr int kReqPrevDayCandle = 80;
inline constexpr int kPrevDayCandle = 82;
inline constexpr int kReqPrevDayCandles = 84;
inline constexpr int kFinanceData = 90;
inline constexpr int kStockFinanceData = 92;
inline constexpr int kReqWhiteCL = 100;
inline constexpr int kWhiteCL = 102;
inline constexpr int kReqBlackList = 110;
inline constexpr int kBlackList = 112;
inline constexpr int kStockSPItemUpdate = 130;
inline constexpr int kGoldenCrossDataUpdate = 140;
inline constexpr int kDeadCrossDataUpdate = 142;
inline constexpr int kReqSPLogicItems = 150;
inline constexpr int kSPLogicItems = 152;
inline constexpr int kSPLogicItemChange = 154;
inline constexpr int kReqVPLogicItems = 160;
inline constexpr int kVPLogicItems = 162;
inline constexpr int kVPLogicItemChange = 164;
inline constexpr int kReqMarketStatusData = 170;
inline constexpr int kMarketStatusData = 172;
inline constexpr int kClearData = 180;
inline constexpr int kReqDataItems = 190;
inline constexpr int kDataItems = 192;
inline constexpr int kReqDataItem = 194;
inline constexpr int kDataItemNewest = 195;
inline constexpr int kDataItemChange = 196;
inline constexpr int kDataItem = 198;
inline constexpr int kReqStockThemes = 200;
inline constexpr int kStockThemes = 202;
inline constexpr int kReqCRRankLogicItems = 210;
inline constexpr int kCRRankLogicItems = 212;
inline constexpr int kCRRankLogicItemChange = 214;
inline constexpr int kReqVolRankLogicItems = 215;
inline constexpr int kVolRankLogicItems = 216;
inline constexpr int kVolRankLogicItemChange = 217;
inline constexpr int kValueChange = 220;
inline constexpr int kEchoTest = 230;
inline constexpr int kTerminateApp = 260;
inline constexpr int kReqStockItemsCompact = 270;
inline constexpr int kStockItemsCompact = 272;
inline constexpr int kUpdateStockItemStdPrice = 280;
inline constexpr int kLoginReq = 290;
inline constexpr int kLoginResp = 292;
inline constexpr int kLoginOtherDevice = 294;
inline constexpr int kPush = 300;
inline constexpr int kReqTime = 330;
inline constexpr int kTime = 331;
inline constexpr int kAlarm = 332;
inline constexpr int kMarketTimeType = 340;
inline constexpr int kReqMarketTimeTypeUpdate = 342;
inline constexpr int kLogout = 354;

// The day moving averages travel with at most this many values per series.
inline constexpr int kDayMAValueLimit = 5;
}  // namespace ProtoCmd

// ----- Fixed channel ids -----
namespace ProtoChannel {
inline constexpr std::string_view kStock = "CS";
inline constexpr std::string_view kSP = "CP";
inline constexpr std::string_view kData = "CD";
inline constexpr std::string_view kSPLogic = "LSP";
inline constexpr std::string_view kVPLogic = "LVP";
inline constexpr std::string_view kCRRankLogic = "LCR";
inline constexpr std::string_view kVolRankLogic = "LVL";
inline constexpr std::string_view kStockThemes = "ST";
inline constexpr std::string_view kSystem = "SYS";
}  // namespace ProtoChannel

// ----- Reading received frames -----

// Which connection a frame came over; each has its own classification rule.
enum class TFrameTransport { ftWebSocket, ftDataMQTT, ftMQTTCommand };
enum class TFrameKind { fkNone, fkCommand, fkChannel, fkChannelEx };

// The parts of a classified frame. Data points into the frame and lives as long as it.
struct TFrameParts {
  TFrameKind Kind = TFrameKind::fkNone;  // fkNone: dropped
  int Cmd = 0;                           // element 0: the command code or the channel command
  std::string ChannelId;
  int DataCmd = 0;
  const TJsonArray* Data = nullptr;
  int WParam = 0;
  int LParam = 0;
  std::string ParamText;
};

// The text is considered at all: its trimmed form starts with "[" or "{" and ends with "]" or
// "}", and the text itself starts with "[". Anything else is dropped without a log line.
bool IsFrameText(std::string_view text);

// Classifies a parsed frame. Raises EJsonConvertError when an element is not of its kind (a data
// element that is no array, a code that is no number or lies outside int): the frame is
// malformed.
TFrameParts ClassifyFrame(const TJsonArray& frame, TFrameTransport transport);

// A date-time value of a frame: the local value written as UTC text
// "yyyy-mm-ddThh:nn:ss.zzzZ". Readers take such a text or a day number (JsonToDateTime).
std::string FrameDateTimeText(platform::TDateTime local);

// ----- Builders -----

class TMyProtocols {
 public:
  // [mainCmd, copy of data or [], userId only when not empty]
  static TJsonArray NewCmdJA(int mainCmd, const TJsonArray* dataJA = nullptr,
                             std::string_view userId = {});
  // [channelCmd, channelId, dataCmd, copy of data or []]
  static TJsonArray NewCmdChannelJA(int channelCmd, std::string_view channelId, int dataCmd,
                                    const TJsonArray* dataJA = nullptr);
  static TJsonArray NewCmdChannelSubscribeJA(std::string_view channelId, int dataCmd,
                                             const TJsonArray* dataJA = nullptr);
  static TJsonArray NewCmdChannelUnsubscribeJA(std::string_view channelId, int dataCmd,
                                               const TJsonArray* dataJA = nullptr);
  static TJsonArray NewCmdChannelPublishJA(std::string_view channelId, int dataCmd,
                                           const TJsonArray* dataJA = nullptr);

  // The frame as compact text (no blanks); text that is not valid UTF-8 is replaced, never raised.
  static std::string ToText(const TJsonArray& frameJA);
};

class TMyProtocolsJA : public TMyProtocols {
 public:
  // The channel frame followed by wParam, lParam, paramText.
  static TJsonArray NewCmdChannelJAEx(int channelCmd, std::string_view channelId, int dataCmd,
                                      const TJsonArray* dataJA, int wParam, int lParam,
                                      std::string_view paramText);
  static TJsonArray NewCmdChannelPublishJAEx(std::string_view channelId, int dataCmd,
                                             const TJsonArray* dataJA, int wParam, int lParam,
                                             std::string_view paramText);
};

class TMyProtocolsEx : public TMyProtocols {
 public:
  using TNetCheData = Data::Types::TNetCheData;
  using TCandle = Data::Types::TCandle;
  using TDayCandle = Data::Types::TDayCandle;
  using TSPData = Data::Types::TSPData;
  using TFinanceData = Data::Types::TFinanceData;
  using TStockFinanceData = Data::Types::TStockFinanceData;
  using TNewHighPriceData = Data::Types::TNewHighPriceData;
  using TGoldenCrossData = Data::Types::TGoldenCrossData;
  using TDeadCrossData = Data::Types::TDeadCrossData;
  using TMarketStatusData = Data::Types::TMarketStatusData;
  using TMarketTimeData = Data::Types::TMarketTimeData;
  using TMarketTimeType = Data::Types::TMarketTimeType;
  using TBlackListData = Data::Types::TBlackListData;

  // ----- Channel ids -----
  // prefix + sep + name
  static std::string ChannelId(std::string_view prefix, std::string_view name,
                               std::string_view sep);
  static std::string ChannelIdRealtimeStock(std::string_view stockCode);  // RS|code
  static std::string ChannelIdFastCheData(std::string_view stockCode);    // FC|code
  static std::string ChannelIdSlowCheData(std::string_view stockCode);    // SC|code
  static std::string ChannelIdFastCheDataAll();                           // FC
  static std::string ChannelIdSlowCheDataAll();                           // SC
  static std::string ChannelIdFastCheData2();                             // /sise/fast/
  static std::string ChannelIdSlowCheData2();                             // /sise/slow/
  static std::string ChannelIdDayMA(std::string_view stockCode);          // DA|code
  static std::string ChannelIdNewHighPriceData(std::string_view stockCode);  // NH|code
  static std::string ChannelIdPrevDayCandle(std::string_view stockCode);     // PC|code
  static std::string ChannelIdDailySP(std::string_view stockCode);           // SD/code
  static std::string ChannelIdSPDetail(std::string_view stockCode);          // SP/code
  static std::string ChannelIdExtChart(std::string_view stockCode);          // ECH/code
  // UID|<user id>_<device type name>
  static std::string ChannelIdUserId(std::string_view userId, std::string_view deviceTypeName);

  // A copy of the array; an empty array for null or for a value that is no array.
  static TJsonArray CloneDataJA(const TJsonArray* dataJA);

  // ----- Appenders: add a command's data elements to base; nothing for a null base -----
  static void UpdateDataItemChangeJA(TJsonArray* baseJA, int dataId, std::string_view itemId,
                                     TItemChangeType changeType, const TJsonArray* itemJA);
  static void UpdateDataItemJA(TJsonArray* baseJA, int dataId, std::string_view itemId,
                               const TJsonArray* itemJA, int extraI);
  static void UpdateDataItemsJA(TJsonArray* baseJA, int dataId, const TJsonArray* itemsJA);
  // The logic-list change forms: stock code, change type, item array (empty for null).
  static void UpdateLogicItemChange(TJsonArray* baseJA, std::string_view stockCode,
                                    TItemChangeType changeType, const TJsonArray* itemJA);
  // Stock code and the array; nothing at all when dataJA is null.
  static void UpdateStockSPItemUpdate(TJsonArray* baseJA, std::string_view stockCode,
                                      const TJsonArray* dataJA);
  static void UpdateValueChange(TJsonArray* baseJA, std::string_view itemId, int valueId,
                                const TJsonArray* dataJA);
  static void UpdateMarketTimeType(TJsonArray* dataJA, TMarketTimeType marketTimeType,
                                   platform::TDateTime senderTime,
                                   const TMarketTimeData& marketTimeData);

  // ----- One builder per command -----
  // 22, publish on CS: the whole stock master (one full item array per stock). Null: no frame.
  static TJsonArray NewCmdChannelStockItems(const TJsonArray* stockItemsJA);
  // 24: change type, code, the stock's full item array. Null item: no frame.
  static TJsonArray NewCmdStockItemChange(TItemChangeType changeType, std::string_view stockCode,
                                          const TJsonArray* stockItemJA);
  static TJsonArray NewCmdChannelStockItemChange(TItemChangeType changeType,
                                                 std::string_view stockCode,
                                                 const TJsonArray* stockItemJA);
  // 32, publish on CP: one TSPData array per stock. Null: no frame.
  static TJsonArray NewCmdChannelSPItems(const TJsonArray* spItemsJA);
  // 34: change type, code, TSPData array. Null: no frame.
  static TJsonArray NewCmdSPItemChange(TItemChangeType changeType, const TSPData* spData);
  static TJsonArray NewCmdChannelSPItemChange(TItemChangeType changeType, const TSPData* spData);
  // 40: one tick; the publish forms on a channel, FC|code, SC|code, /sise/fast/, /sise/slow/.
  static TJsonArray NewCmdCheData(const TNetCheData& cheData);
  static TJsonArray NewCmdChannelCheData(std::string_view channelId, const TNetCheData& cheData);
  static TJsonArray NewCmdChannelFastCheData(const TNetCheData& cheData);
  static TJsonArray NewCmdChannelSlowCheData(const TNetCheData& cheData);
  static TJsonArray NewCmdChannelFastCheData2(const TNetCheData& cheData);
  static TJsonArray NewCmdChannelSlowCheData2(const TNetCheData& cheData);
  // 50: code, one chart point. Null: no frame.
  static TJsonArray NewCmdDayCandle(std::string_view stockCode, const TDayCandle* dayCandle);
  // 52: code, the chart points of the last maxCount candles (all when fewer), oldest first.
  static TJsonArray NewCmdDayCandles(std::string_view stockCode,
                                     const std::vector<TDayCandle>* dayCandles, int maxCount);
  static TJsonArray NewCmdDayCandlesReq(std::string_view stockCode);                    // 54
  static TJsonArray NewCmdDayCandleMiniReq(std::string_view stockCode, int candleCount);  // 56
  static TJsonArray NewCmdDayMAItemsReq();                                              // 60
  // 62: every stock's moving-average item array (already limited to 5 values a series).
  static TJsonArray NewCmdDayMAItems(const TJsonArray* dayMAItemsJA);
  // 64, publish on DA|code: code, change type, the item array. Null item: no frame.
  static TJsonArray NewCmdChannelDayMAItemChange(std::string_view stockCode,
                                                 TItemChangeType changeType,
                                                 const TJsonArray* dayMAItemJA);
  // 70, publish on NH|code: code, TNewHighPriceData array.
  static TJsonArray NewCmdChannelNewHighPriceData(std::string_view stockCode,
                                                  const TNewHighPriceData& data);
  static TJsonArray NewCmdPrevDayCandleReq(std::string_view stockCode);  // 80
  // 82: code, chart point, StdPrice. Null: no frame.
  static TJsonArray NewCmdPrevDayCandle(std::string_view stockCode, const TDayCandle* dayCandle,
                                        int stdPrice);
  // 82 with a TCandle array [T, O, H, L, C, V, M] in place of the chart point.
  static TJsonArray NewCmdCandle(std::string_view stockCode, const TCandle& candle, int stdPrice);
  // 82, publish on PC|code: code, chart point (no StdPrice). Null: no frame.
  static TJsonArray NewCmdChannelPrevDayCandle(std::string_view stockCode,
                                               const TDayCandle* dayCandle);
  // 90: code, TFinanceData array; the publish form on RS|code carries the same data, the form
  // the client's reader takes.
  static TJsonArray NewCmdFinanceData(std::string_view stockCode, const TFinanceData& data);
  static TJsonArray NewCmdChannelFinanceData(std::string_view stockCode, const TFinanceData& data);
  // 92: code, TStockFinanceData array; the publish form on RS|code likewise.
  static TJsonArray NewCmdStockFinanceData(std::string_view stockCode,
                                           const TStockFinanceData& data);
  static TJsonArray NewCmdChannelStockFinanceData(std::string_view stockCode,
                                                  const TStockFinanceData& data);
  static TJsonArray NewCmdWhiteCLReq();                                           // 100
  static TJsonArray NewCmdWhiteCL(const std::vector<std::string>& stockCodes);    // 102
  static TJsonArray NewCmdBlackListCLReq();                                       // 110
  static TJsonArray NewCmdBliackList(const std::vector<TBlackListData>& entries);  // 112
  // 130: code, TSPData array; without data the data array stays empty.
  static TJsonArray NewCmdStockSPItemUpdate(std::string_view stockCode, const TSPData* spData);
  static TJsonArray NewCmdChannelStockSPItemUpdate(std::string_view stockCode,
                                                   const TSPData* spData);
  // 140 and 142, publish on CD: code, the cross's array.
  static TJsonArray NewCmdChannelStockGoldenCrossDataUpdate(std::string_view stockCode,
                                                            const TGoldenCrossData& data);
  static TJsonArray NewCmdChannelStockDeadCrossDataUpdate(std::string_view stockCode,
                                                          const TDeadCrossData& data);
  // 152, 162: a logic list in its collection form (its item arrays).
  static TJsonArray NewCmdSPLogicItems(const TJsonArray* itemsJA);
  static TJsonArray NewCmdVPLogicItems(const TJsonArray* itemsJA);
  // 154 on LSP, 164 on LVP, 214 on LCR, 217 on LVL: code, change type, item array (empty for
  // null).
  static TJsonArray NewCmdSPLogicItemChange(std::string_view stockCode, TItemChangeType changeType,
                                            const TJsonArray* itemJA);
  static TJsonArray NewCmdChannelSPLogicItemChange(std::string_view stockCode,
                                                   TItemChangeType changeType,
                                                   const TJsonArray* itemJA);
  static TJsonArray NewCmdVPLogicItemChange(std::string_view stockCode, TItemChangeType changeType,
                                            const TJsonArray* itemJA);
  static TJsonArray NewCmdChannelVPLogicItemChange(std::string_view stockCode,
                                                   TItemChangeType changeType,
                                                   const TJsonArray* itemJA);
  static TJsonArray NewCmdCRRankLogicItemChange(std::string_view stockCode,
                                                TItemChangeType changeType,
                                                const TJsonArray* itemJA);
  static TJsonArray NewCmdChannelCRRankLogicItemChange(std::string_view stockCode,
                                                       TItemChangeType changeType,
                                                       const TJsonArray* itemJA);
  static TJsonArray NewCmdVolRankLogicItemChange(std::string_view stockCode,
                                                 TItemChangeType changeType,
                                                 const TJsonArray* itemJA);
  static TJsonArray NewCmdChannelVolRankLogicItemChange(std::string_view stockCode,
                                                        TItemChangeType changeType,
                                                        const TJsonArray* itemJA);
  // 172: the market status fields inline; the publish form on CS.
  static TJsonArray NewCmdMarketStatusData(const TMarketStatusData& data);
  static TJsonArray NewCmdChannelMarketStatusData(const TMarketStatusData& data);
  // 190: DataId, MaxCount, then a copy of the request array when one is given.
  static TJsonArray NewCmdDataItemsReq(int dataId, int maxCount, const TJsonArray* reqJA);
  // 192: DataId, the items array; the publish form on CD.
  static TJsonArray NewCmdDataItems(int dataId, const TJsonArray* itemsJA);
  static TJsonArray NewCmdChannelDataItems(int dataId, const TJsonArray* itemsJA);
  // 194: DataId, ItemId, ExtraI.
  static TJsonArray NewCmdDataItemReq(int dataId, std::string_view itemId, int extraI);
  // 196: DataId, ItemId, change type, item array; the publish form on CD.
  static TJsonArray NewCmdDataItemChange(int dataId, std::string_view itemId,
                                         TItemChangeType changeType, const TJsonArray* itemJA);
  static TJsonArray NewCmdChannelDataItemChange(int dataId, std::string_view itemId,
                                                TItemChangeType changeType,
                                                const TJsonArray* itemJA);
  // 198: DataId, ItemId, item array, ExtraI.
  static TJsonArray NewCmdDataItem(int dataId, std::string_view itemId, const TJsonArray* itemJA,
                                   int extraI);
  // 202, publish on ST: the theme groups.
  static TJsonArray NewCmdChannelStockThemes(const TJsonArray* themesJA);
  // 220: ItemId, ValueId, data; the publish form on CS.
  static TJsonArray NewCmdValueChange(std::string_view itemId, int valueId,
                                      const TJsonArray* dataJA);
  static TJsonArray NewCmdChannelValueChange(std::string_view itemId, int valueId,
                                             const TJsonArray* dataJA);
  // 260: the message text; the publish forms on SYS take a ready data array or the text ([text],
  // the form the client's reader takes).
  static TJsonArray NewCmdTerminateApp(std::string_view msg);
  static TJsonArray NewCmdChannelTerminateApp(const TJsonArray* dataJA);
  static TJsonArray NewCmdChannelTerminateApp(std::string_view msg);
  // 340, publish on SYS: MarketTimeType, SenderTime, TMarketTimeData array.
  static TJsonArray NewCmdChannelMarketTimeType(TMarketTimeType marketTimeType,
                                                platform::TDateTime senderTime,
                                                const TMarketTimeData& marketTimeData);
};
