/*
 * Builds and classifies the JSON array frames exchanged over WebSocket and MQTT. Outgoing data
 * passes through small helpers that shape the data array, then through Cmd or Publish, which wrap
 * it as [command, data] or [publish code, channel id, data command, data]; ToText turns the
 * finished frame into text. Incoming frames go through ClassifyFrame, which decides by transport,
 * first code and element count which of these shapes it has. Both directions depend on element
 * positions, so a change to a layout here must be matched wherever that position is read. The
 * functions hold no state between calls; builders copy the JSON they are given.
 */
#include "app/client/my_protocols.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/json_util.h"

namespace {

// A default-constructed nlohmann value is null, not an array. Starting from a real array matters
// when nothing gets appended: an empty list is then sent as [] and not as null.
TJsonArray EmptyArray() { return TJsonArray::array(); }

// The enumerator's number itself goes into the frame, so renumbering TItemChangeType would change
// what the other side reads.
int ChangeTypeOrdinal(TItemChangeType changeType) { return static_cast<int>(changeType); }

// The element as an array of the frame; a malformed frame otherwise.
const TJsonArray& ArrayElement(const TJsonArray& frame, size_t index) {
  // Indexing a const JSON array is not bounds-checked by the library, so the caller must have
  // checked the frame's size first, as ClassifyFrame does.
  const TJsonArray& element = frame[index];
  if (!element.is_array()) {
    throw EJsonConvertError("Invalid JSON cast of " + std::string(element.type_name()) +
                            " to array");
  }
  // This is a reference into the frame, not a copy; it is valid only as long as the frame is alive
  // and unchanged.
  return element;
}

// Adds the data as one nested element and does not splice it in: [7] with data [1,2] becomes
// [7,[1,2]]. Missing data still takes its place as [], which keeps the elements after it at their
// fixed positions.
void AppendCopy(TJsonArray& ja, const TJsonArray* dataJA) {
  ja.push_back(TMyProtocolsEx::CloneDataJA(dataJA));
}

// This ToJA fills an array passed to it, where most records here return one, hence the wrapper
// that lets the builders use it inside an expression.
TJsonArray CheDataJA(const Data::Types::TNetCheData& cheData) {
  TJsonArray ja = EmptyArray();
  cheData.ToJA(ja);
  return ja;
}

// A code of a frame: a value outside int would wrap onto another code, so the frame is malformed.
int FrameCode(const TJsonArray& value) {
  // Unsigned values are tested before any signed conversion, since one above the int64 range could
  // turn negative and slip past the range check below. For example 4294967297 cut to 32 bits would
  // become 1, a different code; here it is refused.
  const bool tooLarge = value.is_number_unsigned() &&
                        value.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX);
  // The 0 is only a placeholder that skips the conversion for a value already known to be too
  // large; the next test throws on tooLarge before it could be returned.
  const int64_t wide = tooLarge ? 0 : JsonToInt64(value);
  if (tooLarge || wide < INT32_MIN || wide > INT32_MAX) {
    throw EJsonConvertError("Frame value " + JsonToText(value) + " is outside the integer range");
  }
  return static_cast<int>(wide);
}

}  // namespace

// ----- Classification -----

bool IsFrameText(std::string_view text) { return IsJsonArrayText(text); }

// Looks at the transport, the code and the element count, and leaves the default Kind for a frame
// that fits no shape. Two kinds of bad input differ: an unknown or too short frame comes back as
// default parts, while a code out of range or data that is not an array throws EJsonConvertError.
// parts.Data points into the frame, so the frame must outlive the result.
TFrameParts ClassifyFrame(const TJsonArray& frame, TFrameTransport transport) {
  TFrameParts parts;
  if (!frame.is_array() || frame.size() < 2) return parts;
  // Read before the transport is considered, so an out-of-range code throws even in a frame that
  // would otherwise be passed over.
  const int code = FrameCode(frame[0]);
  const size_t count = frame.size();
  // Needs two elements, which the size check above ensures. A third element, such as the user id
  // NewCmdJA can append, is not looked at here.
  const auto asCommand = [&] {
    parts.Kind = TFrameKind::fkCommand;
    parts.Cmd = code;
    parts.Data = &ArrayElement(frame, 1);
  };
  // Reads elements 1 to 3, so each call must be guarded by a count of at least four. For [publish,
  // "RS|A1", 20, [5]] it gives channel id "RS|A1", data command 20 and a pointer to [5].
  const auto asChannel = [&] {
    parts.Kind = TFrameKind::fkChannel;
    parts.Cmd = code;
    parts.ChannelId = JsonToText(frame[1]);
    parts.DataCmd = FrameCode(frame[2]);
    parts.Data = &ArrayElement(frame, 3);
  };
  // Treats the codes from subscribe to publish as one closed range, so a new code numbered between
  // them would count as a channel command on WebSocket, and one below the range would be ignored
  // there.
  const bool isChannelCmd = code >= ProtoCmd::kChannelSubscribe && code <= ProtoCmd::kChannelPublish;
  switch (transport) {
    case TFrameTransport::ftWebSocket:
      if (isChannelCmd) {
        // Elements after the fourth are accepted but not read, so an extended publish arriving
        // here is classified as a plain channel frame without its wParam, lParam and text.
        if (count > 3) asChannel();
      } else if (code > ProtoCmd::kChannelPublish) {
        asCommand();
      }
      break;
    case TFrameTransport::ftDataMQTT:
      // Only publish is a channel frame on this transport. Any other positive code, subscribe and
      // unsubscribe included if positive, is taken as a command, unlike on WebSocket.
      if (code == ProtoCmd::kChannelPublish) {
        if (count > 3) asChannel();
      } else if (code > 0) {
        asCommand();
      }
      break;
    case TFrameTransport::ftMQTTCommand:
      if (code == ProtoCmd::kChannelPublish) {
        // The count separates plain from extended publishes: exactly four elements is plain, seven
        // or more is extended. Five or six match neither, and the frame keeps its default kind.
        if (count == 4) {
          asChannel();
        } else if (count >= 7) {
          asChannel();
          // Must come after asChannel, which sets Kind to fkChannel; the other way round the
          // extended kind would be lost. Elements 4 to 6 are the ones NewCmdChannelJAEx appends.
          parts.Kind = TFrameKind::fkChannelEx;
          parts.WParam = FrameCode(frame[4]);
          parts.LParam = FrameCode(frame[5]);
          parts.ParamText = JsonToText(frame[6]);
        }
      } else if (code > 0) {
        asCommand();
      }
      break;
  }
  return parts;
}

// Converts to UTC first because the text ends in Z: 09:00 local in a zone nine hours ahead is
// written as 00:00. A four-digit year gives 24 characters, such as 2024-03-05T00:00:00.007Z, which
// fits the buffer with its terminator.
std::string FrameDateTimeText(platform::TDateTime local) {
  const platform::DateTimeParts p = platform::DecodeDateTime(platform::LocalToUniversal(local));
  // Milliseconds with their leading zeros: ".5" would read back as 500 ms.
  char text[40];
  std::snprintf(text, sizeof text, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", p.year, p.month, p.day,
                p.hour, p.minute, p.second, p.millisecond);
  return text;
}

// ----- TMyProtocols -----

TJsonArray TMyProtocols::NewCmdJA(int mainCmd, const TJsonArray* dataJA, std::string_view userId) {
  TJsonArray ja = EmptyArray();
  ja.push_back(mainCmd);
  AppendCopy(ja, dataJA);
  if (!userId.empty()) ja.push_back(std::string(userId));
  return ja;
}

// Produces the four elements ClassifyFrame reads back as a channel frame. The data slot is filled
// even for subscribe and unsubscribe without data, because a shorter frame would not be
// recognised.
TJsonArray TMyProtocols::NewCmdChannelJA(int channelCmd, std::string_view channelId, int dataCmd,
                                         const TJsonArray* dataJA) {
  TJsonArray ja = EmptyArray();
  ja.push_back(channelCmd);
  ja.push_back(std::string(channelId));
  ja.push_back(dataCmd);
  AppendCopy(ja, dataJA);
  return ja;
}

TJsonArray TMyProtocols::NewCmdChannelSubscribeJA(std::string_view channelId, int dataCmd,
                                                  const TJsonArray* dataJA) {
  return NewCmdChannelJA(ProtoCmd::kChannelSubscribe, channelId, dataCmd, dataJA);
}

TJsonArray TMyProtocols::NewCmdChannelUnsubscribeJA(std::string_view channelId, int dataCmd,
                                                    const TJsonArray* dataJA) {
  return NewCmdChannelJA(ProtoCmd::kChannelUnsubscribe, channelId, dataCmd, dataJA);
}

TJsonArray TMyProtocols::NewCmdChannelPublishJA(std::string_view channelId, int dataCmd,
                                                const TJsonArray* dataJA) {
  return NewCmdChannelJA(ProtoCmd::kChannelPublish, channelId, dataCmd, dataJA);
}

std::string TMyProtocols::ToText(const TJsonArray& frameJA) {
  return frameJA.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::detail::error_handler_t::replace);
}

// ----- TMyProtocolsJA -----

TJsonArray TMyProtocolsJA::NewCmdChannelJAEx(int channelCmd, std::string_view channelId,
                                             int dataCmd, const TJsonArray* dataJA, int wParam,
                                             int lParam, std::string_view paramText) {
  TJsonArray ja = NewCmdChannelJA(channelCmd, channelId, dataCmd, dataJA);
  ja.push_back(wParam);
  ja.push_back(lParam);
  ja.push_back(std::string(paramText));
  return ja;
}

TJsonArray TMyProtocolsJA::NewCmdChannelPublishJAEx(std::string_view channelId, int dataCmd,
                                                    const TJsonArray* dataJA, int wParam,
                                                    int lParam, std::string_view paramText) {
  return NewCmdChannelJAEx(ProtoCmd::kChannelPublish, channelId, dataCmd, dataJA, wParam, lParam,
                           paramText);
}

// ----- TMyProtocolsEx: channel ids -----

std::string TMyProtocolsEx::ChannelId(std::string_view prefix, std::string_view name,
                                      std::string_view sep) {
  std::string id(prefix);
  id += sep;
  id += name;
  return id;
}

std::string TMyProtocolsEx::ChannelIdRealtimeStock(std::string_view stockCode) {
  return ChannelId("RS", stockCode, "|");
}
std::string TMyProtocolsEx::ChannelIdFastCheData(std::string_view stockCode) {
  return ChannelId("FC", stockCode, "|");
}
std::string TMyProtocolsEx::ChannelIdSlowCheData(std::string_view stockCode) {
  return ChannelId("SC", stockCode, "|");
}
// The bare prefix is a channel of its own. It is not the same as calling ChannelIdFastCheData with
// an empty code, which would give "FC|".
std::string TMyProtocolsEx::ChannelIdFastCheDataAll() { return "FC"; }
std::string TMyProtocolsEx::ChannelIdSlowCheDataAll() { return "SC"; }
// A fixed id without a stock code, so everything published through NewCmdChannelFastCheData2
// shares this one channel.
std::string TMyProtocolsEx::ChannelIdFastCheData2() { return "/sise/fast/"; }
std::string TMyProtocolsEx::ChannelIdSlowCheData2() { return "/sise/slow/"; }
std::string TMyProtocolsEx::ChannelIdDayMA(std::string_view stockCode) {
  return ChannelId("DA", stockCode, "|");
}
std::string TMyProtocolsEx::ChannelIdNewHighPriceData(std::string_view stockCode) {
  return ChannelId("NH", stockCode, "|");
}
std::string TMyProtocolsEx::ChannelIdPrevDayCandle(std::string_view stockCode) {
  return ChannelId("PC", stockCode, "|");
}
// This id and the two after it use "/" as separator where the ids above use "|", so the separator
// cannot be assumed from one id to the next.
std::string TMyProtocolsEx::ChannelIdDailySP(std::string_view stockCode) {
  return ChannelId("SD", stockCode, "/");
}
std::string TMyProtocolsEx::ChannelIdSPDetail(std::string_view stockCode) {
  return ChannelId("SP", stockCode, "/");
}
std::string TMyProtocolsEx::ChannelIdExtChart(std::string_view stockCode) {
  return ChannelId("ECH", stockCode, "/");
}
// Joins user and device type with an underscore, so the same user gets a separate channel per
// device type: "bob" and "PC" give "UID|bob_PC".
std::string TMyProtocolsEx::ChannelIdUserId(std::string_view userId,
                                            std::string_view deviceTypeName) {
  std::string name(userId);
  name += '_';
  name += deviceTypeName;
  return ChannelId("UID", name, "|");
}

// Null and anything that is not an array both become []. This is what lets the builders accept
// optional data and still emit a frame whose data passes the array check in ClassifyFrame. The
// result is an independent copy, so the caller may change or free its array afterwards.
TJsonArray TMyProtocolsEx::CloneDataJA(const TJsonArray* dataJA) {
  if (dataJA == nullptr || !dataJA->is_array()) return EmptyArray();
  return *dataJA;
}

// ----- Appenders -----

void TMyProtocolsEx::UpdateDataItemChangeJA(TJsonArray* baseJA, int dataId,
                                            std::string_view itemId, TItemChangeType changeType,
                                            const TJsonArray* itemJA) {
  if (baseJA == nullptr) return;
  baseJA->push_back(dataId);
  baseJA->push_back(std::string(itemId));
  baseJA->push_back(ChangeTypeOrdinal(changeType));
  AppendCopy(*baseJA, itemJA);
}

// Also a group of four, but the item is third and extraI last, so it cannot be read with the
// layout of UpdateDataItemChangeJA.
void TMyProtocolsEx::UpdateDataItemJA(TJsonArray* baseJA, int dataId, std::string_view itemId,
                                      const TJsonArray* itemJA, int extraI) {
  if (baseJA == nullptr) return;
  baseJA->push_back(dataId);
  baseJA->push_back(std::string(itemId));
  AppendCopy(*baseJA, itemJA);
  baseJA->push_back(extraI);
}

void TMyProtocolsEx::UpdateDataItemsJA(TJsonArray* baseJA, int dataId, const TJsonArray* itemsJA) {
  if (baseJA == nullptr) return;
  baseJA->push_back(dataId);
  AppendCopy(*baseJA, itemsJA);
}

void TMyProtocolsEx::UpdateLogicItemChange(TJsonArray* baseJA, std::string_view stockCode,
                                           TItemChangeType changeType, const TJsonArray* itemJA) {
  if (baseJA == nullptr) return;
  baseJA->push_back(std::string(stockCode));
  baseJA->push_back(ChangeTypeOrdinal(changeType));
  AppendCopy(*baseJA, itemJA);
}

void TMyProtocolsEx::UpdateStockSPItemUpdate(TJsonArray* baseJA, std::string_view stockCode,
                                             const TJsonArray* dataJA) {
  // Unlike the other appenders that take an item, this one adds nothing when the data is null, so
  // the array holds only complete pairs of code and data.
  if (baseJA == nullptr || dataJA == nullptr) return;
  baseJA->push_back(std::string(stockCode));
  AppendCopy(*baseJA, dataJA);
}

// The item id comes before the numeric id here, the reverse of the data item appenders.
void TMyProtocolsEx::UpdateValueChange(TJsonArray* baseJA, std::string_view itemId, int valueId,
                                       const TJsonArray* dataJA) {
  if (baseJA == nullptr) return;
  baseJA->push_back(std::string(itemId));
  baseJA->push_back(valueId);
  AppendCopy(*baseJA, dataJA);
}

// Here dataJA is the array being extended, not the source. senderTime is expected as local time,
// since FrameDateTimeText converts it to UTC.
void TMyProtocolsEx::UpdateMarketTimeType(TJsonArray* dataJA, TMarketTimeType marketTimeType,
                                          platform::TDateTime senderTime,
                                          const TMarketTimeData& marketTimeData) {
  if (dataJA == nullptr) return;
  dataJA->push_back(static_cast<int>(marketTimeType));
  dataJA->push_back(FrameDateTimeText(senderTime));
  dataJA->push_back(marketTimeData.ToJA());
}

// ----- Builders -----

namespace {

using Ex = TMyProtocolsEx;

// Takes the data by reference, so these commands always carry a real data value and no user id.
TJsonArray Cmd(int cmd, const TJsonArray& dataJA) { return Ex::NewCmdJA(cmd, &dataJA); }

TJsonArray Publish(std::string_view channelId, int dataCmd, const TJsonArray& dataJA) {
  return Ex::NewCmdChannelPublishJA(channelId, dataCmd, &dataJA);
}

TJsonArray CodeAndArray(std::string_view stockCode, const TJsonArray& ja) {
  TJsonArray dataJA = EmptyArray();
  dataJA.push_back(std::string(stockCode));
  dataJA.push_back(ja);
  return dataJA;
}

TJsonArray CodeOnly(std::string_view stockCode) {
  TJsonArray dataJA = EmptyArray();
  dataJA.push_back(std::string(stockCode));
  return dataJA;
}

// The order is change type, code, item. LogicChange puts the code first, so the two helpers are
// not interchangeable even though their parameters look alike.
TJsonArray ChangeCodeItem(TItemChangeType changeType, std::string_view stockCode,
                          const TJsonArray* itemJA) {
  TJsonArray dataJA = EmptyArray();
  dataJA.push_back(ChangeTypeOrdinal(changeType));
  dataJA.push_back(std::string(stockCode));
  AppendCopy(dataJA, itemJA);
  return dataJA;
}

TJsonArray LogicChange(std::string_view stockCode, TItemChangeType changeType,
                       const TJsonArray* itemJA) {
  TJsonArray dataJA = EmptyArray();
  Ex::UpdateLogicItemChange(&dataJA, stockCode, changeType, itemJA);
  return dataJA;
}

TJsonArray SPChange(TItemChangeType changeType, const Data::Types::TSPData& spData) {
  // Kept in a local because ChangeCodeItem takes a pointer; the content is copied into the result
  // before the local goes away.
  const TJsonArray spJA = spData.ToJA();
  return ChangeCodeItem(changeType, spData.S, &spJA);
}

TJsonArray MarketStatusJA(const Data::Types::TMarketStatusData& data) {
  TJsonArray dataJA = EmptyArray();
  data.ToJA(dataJA);
  return dataJA;
}

}  // namespace

TJsonArray TMyProtocolsEx::NewCmdChannelStockItems(const TJsonArray* stockItemsJA) {
  // Without data there is no frame: the result is a null JSON value, which ToText would write as
  // "null", so the caller has to test for it before sending. An empty list is different and is
  // still published as []. The other builders returning {} follow the same rule.
  if (stockItemsJA == nullptr) return {};
  return Publish(ProtoChannel::kStock, ProtoCmd::kStockItems, CloneDataJA(stockItemsJA));
}

TJsonArray TMyProtocolsEx::NewCmdStockItemChange(TItemChangeType changeType,
                                                 std::string_view stockCode,
                                                 const TJsonArray* stockItemJA) {
  if (stockItemJA == nullptr) return {};
  return Cmd(ProtoCmd::kStockItemChange, ChangeCodeItem(changeType, stockCode, stockItemJA));
}

TJsonArray TMyProtocolsEx::NewCmdChannelStockItemChange(TItemChangeType changeType,
                                                        std::string_view stockCode,
                                                        const TJsonArray* stockItemJA) {
  if (stockItemJA == nullptr) return {};
  return Publish(ProtoChannel::kStock, ProtoCmd::kStockItemChange,
                 ChangeCodeItem(changeType, stockCode, stockItemJA));
}

TJsonArray TMyProtocolsEx::NewCmdChannelSPItems(const TJsonArray* spItemsJA) {
  if (spItemsJA == nullptr) return {};
  return Publish(ProtoChannel::kSP, ProtoCmd::kSPItems, CloneDataJA(spItemsJA));
}

TJsonArray TMyProtocolsEx::NewCmdSPItemChange(TItemChangeType changeType, const TSPData* spData) {
  if (spData == nullptr) return {};
  return Cmd(ProtoCmd::kSPItemChange, SPChange(changeType, *spData));
}

TJsonArray TMyProtocolsEx::NewCmdChannelSPItemChange(TItemChangeType changeType,
                                                     const TSPData* spData) {
  if (spData == nullptr) return {};
  return Publish(ProtoChannel::kSP, ProtoCmd::kSPItemChange, SPChange(changeType, *spData));
}

TJsonArray TMyProtocolsEx::NewCmdCheData(const TNetCheData& cheData) {
  return Cmd(ProtoCmd::kCheData, CheDataJA(cheData));
}

TJsonArray TMyProtocolsEx::NewCmdChannelCheData(std::string_view channelId,
                                                const TNetCheData& cheData) {
  return Publish(channelId, ProtoCmd::kCheData, CheDataJA(cheData));
}

TJsonArray TMyProtocolsEx::NewCmdChannelFastCheData(const TNetCheData& cheData) {
  return NewCmdChannelCheData(ChannelIdFastCheData(cheData.SC), cheData);
}

TJsonArray TMyProtocolsEx::NewCmdChannelSlowCheData(const TNetCheData& cheData) {
  return NewCmdChannelCheData(ChannelIdSlowCheData(cheData.SC), cheData);
}

TJsonArray TMyProtocolsEx::NewCmdChannelFastCheData2(const TNetCheData& cheData) {
  return NewCmdChannelCheData(ChannelIdFastCheData2(), cheData);
}

TJsonArray TMyProtocolsEx::NewCmdChannelSlowCheData2(const TNetCheData& cheData) {
  return NewCmdChannelCheData(ChannelIdSlowCheData2(), cheData);
}

TJsonArray TMyProtocolsEx::NewCmdDayCandle(std::string_view stockCode,
                                           const TDayCandle* dayCandle) {
  if (dayCandle == nullptr) return {};
  return Cmd(ProtoCmd::kDayCandle, CodeAndArray(stockCode, dayCandle->ToChartJA()));
}

// Sends at most the last maxCount candles, in their stored order. A null list yields no frame,
// while an empty list or a maxCount of zero or less yields a frame with an empty list of points.
TJsonArray TMyProtocolsEx::NewCmdDayCandles(std::string_view stockCode,
                                            const std::vector<TDayCandle>* dayCandles,
                                            int maxCount) {
  if (dayCandles == nullptr) return {};
  const size_t count = dayCandles->size();
  // Zero and negative limits are handled before the cast, since a negative int would become a huge
  // size_t and select everything. With 5 candles and maxCount 2, n is 2 and the loop runs over
  // indexes 3 and 4; with maxCount 9, n is 5 and it starts at 0.
  const size_t n = maxCount <= 0 ? 0 : std::min(count, static_cast<size_t>(maxCount));
  TJsonArray pointsJA = EmptyArray();
  for (size_t i = count - n; i < count; ++i) pointsJA.push_back((*dayCandles)[i].ToChartJA());
  return Cmd(ProtoCmd::kDayCandles, CodeAndArray(stockCode, pointsJA));
}

TJsonArray TMyProtocolsEx::NewCmdDayCandlesReq(std::string_view stockCode) {
  return Cmd(ProtoCmd::kReqDayCandles, CodeOnly(stockCode));
}

TJsonArray TMyProtocolsEx::NewCmdDayCandleMiniReq(std::string_view stockCode, int candleCount) {
  TJsonArray dataJA = CodeOnly(stockCode);
  dataJA.push_back(candleCount);
  return Cmd(ProtoCmd::kReqDayCandlesMini, dataJA);
}

// Even a request without parameters goes out with an array in second place, because ClassifyFrame
// ignores frames of fewer than two elements.
TJsonArray TMyProtocolsEx::NewCmdDayMAItemsReq() { return NewCmdJA(ProtoCmd::kReqDayMAItems); }

TJsonArray TMyProtocolsEx::NewCmdDayMAItems(const TJsonArray* dayMAItemsJA) {
  return NewCmdJA(ProtoCmd::kDayMAItems, dayMAItemsJA);
}

TJsonArray TMyProtocolsEx::NewCmdChannelDayMAItemChange(std::string_view stockCode,
                                                        TItemChangeType changeType,
                                                        const TJsonArray* dayMAItemJA) {
  if (dayMAItemJA == nullptr) return {};
  // Built as code, change type, item, the order of LogicChange and not that of the stock item
  // changes.
  TJsonArray dataJA = CodeOnly(stockCode);
  dataJA.push_back(ChangeTypeOrdinal(changeType));
  AppendCopy(dataJA, dayMAItemJA);
  return Publish(ChannelIdDayMA(stockCode), ProtoCmd::kDayMAItemChange, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdChannelNewHighPriceData(std::string_view stockCode,
                                                         const TNewHighPriceData& data) {
  return Publish(ChannelIdNewHighPriceData(stockCode), ProtoCmd::kNewHighPriceData,
                 CodeAndArray(stockCode, data.ToJA()));
}

TJsonArray TMyProtocolsEx::NewCmdPrevDayCandleReq(std::string_view stockCode) {
  return Cmd(ProtoCmd::kReqPrevDayCandle, CodeOnly(stockCode));
}

// The data is [code, candle, stdPrice]. NewCmdChannelPrevDayCandle uses the same command code but
// sends only the first two, so a reader must check the length before taking the price.
TJsonArray TMyProtocolsEx::NewCmdPrevDayCandle(std::string_view stockCode,
                                               const TDayCandle* dayCandle, int stdPrice) {
  if (dayCandle == nullptr) return {};
  TJsonArray dataJA = CodeAndArray(stockCode, dayCandle->ToChartJA());
  dataJA.push_back(stdPrice);
  return Cmd(ProtoCmd::kPrevDayCandle, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdCandle(std::string_view stockCode, const TCandle& candle,
                                        int stdPrice) {
  TJsonArray dataJA = CodeAndArray(stockCode, candle.ToJA());
  dataJA.push_back(stdPrice);
  return Cmd(ProtoCmd::kPrevDayCandle, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdChannelPrevDayCandle(std::string_view stockCode,
                                                      const TDayCandle* dayCandle) {
  if (dayCandle == nullptr) return {};
  return Publish(ChannelIdPrevDayCandle(stockCode), ProtoCmd::kPrevDayCandle,
                 CodeAndArray(stockCode, dayCandle->ToChartJA()));
}

TJsonArray TMyProtocolsEx::NewCmdFinanceData(std::string_view stockCode, const TFinanceData& data) {
  return Cmd(ProtoCmd::kFinanceData, CodeAndArray(stockCode, data.ToJA()));
}

// Published on the stock's "RS" channel, which NewCmdChannelStockFinanceData uses too; subscribers
// tell the two apart by the data command.
TJsonArray TMyProtocolsEx::NewCmdChannelFinanceData(std::string_view stockCode,
                                                    const TFinanceData& data) {
  return Publish(ChannelIdRealtimeStock(stockCode), ProtoCmd::kFinanceData,
                 CodeAndArray(stockCode, data.ToJA()));
}

TJsonArray TMyProtocolsEx::NewCmdStockFinanceData(std::string_view stockCode,
                                                  const TStockFinanceData& data) {
  return Cmd(ProtoCmd::kStockFinanceData, CodeAndArray(stockCode, data.ToJA()));
}

TJsonArray TMyProtocolsEx::NewCmdChannelStockFinanceData(std::string_view stockCode,
                                                         const TStockFinanceData& data) {
  return Publish(ChannelIdRealtimeStock(stockCode), ProtoCmd::kStockFinanceData,
                 CodeAndArray(stockCode, data.ToJA()));
}

TJsonArray TMyProtocolsEx::NewCmdWhiteCLReq() { return NewCmdJA(ProtoCmd::kReqWhiteCL); }

TJsonArray TMyProtocolsEx::NewCmdWhiteCL(const std::vector<std::string>& stockCodes) {
  TJsonArray dataJA = EmptyArray();
  for (const std::string& code : stockCodes) dataJA.push_back(code);
  return Cmd(ProtoCmd::kWhiteCL, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdBlackListCLReq() { return NewCmdJA(ProtoCmd::kReqBlackList); }

TJsonArray TMyProtocolsEx::NewCmdBliackList(const std::vector<TBlackListData>& entries) {
  TJsonArray dataJA = EmptyArray();
  for (const TBlackListData& entry : entries) dataJA.push_back(entry.ToJA());
  return Cmd(ProtoCmd::kBlackList, dataJA);
}

// A null spData does not suppress the frame here, unlike in NewCmdSPItemChange: the command goes
// out with an empty data array.
TJsonArray TMyProtocolsEx::NewCmdStockSPItemUpdate(std::string_view stockCode,
                                                   const TSPData* spData) {
  TJsonArray dataJA = EmptyArray();
  if (spData != nullptr) {
    const TJsonArray spJA = spData->ToJA();
    UpdateStockSPItemUpdate(&dataJA, stockCode, &spJA);
  }
  return Cmd(ProtoCmd::kStockSPItemUpdate, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdChannelStockSPItemUpdate(std::string_view stockCode,
                                                          const TSPData* spData) {
  TJsonArray dataJA = EmptyArray();
  if (spData != nullptr) {
    const TJsonArray spJA = spData->ToJA();
    UpdateStockSPItemUpdate(&dataJA, stockCode, &spJA);
  }
  return Publish(ProtoChannel::kStock, ProtoCmd::kStockSPItemUpdate, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdChannelStockGoldenCrossDataUpdate(std::string_view stockCode,
                                                                   const TGoldenCrossData& data) {
  return Publish(ProtoChannel::kData, ProtoCmd::kGoldenCrossDataUpdate,
                 CodeAndArray(stockCode, data.ToJA()));
}

TJsonArray TMyProtocolsEx::NewCmdChannelStockDeadCrossDataUpdate(std::string_view stockCode,
                                                                 const TDeadCrossData& data) {
  return Publish(ProtoChannel::kData, ProtoCmd::kDeadCrossDataUpdate,
                 CodeAndArray(stockCode, data.ToJA()));
}

TJsonArray TMyProtocolsEx::NewCmdSPLogicItems(const TJsonArray* itemsJA) {
  return NewCmdJA(ProtoCmd::kSPLogicItems, itemsJA);
}

TJsonArray TMyProtocolsEx::NewCmdVPLogicItems(const TJsonArray* itemsJA) {
  return NewCmdJA(ProtoCmd::kVPLogicItems, itemsJA);
}

// A null item is allowed in the logic item changes and is sent as [], so the frame always has its
// three data elements: code, change type, item.
TJsonArray TMyProtocolsEx::NewCmdSPLogicItemChange(std::string_view stockCode,
                                                   TItemChangeType changeType,
                                                   const TJsonArray* itemJA) {
  return Cmd(ProtoCmd::kSPLogicItemChange, LogicChange(stockCode, changeType, itemJA));
}

TJsonArray TMyProtocolsEx::NewCmdChannelSPLogicItemChange(std::string_view stockCode,
                                                          TItemChangeType changeType,
                                                          const TJsonArray* itemJA) {
  return Publish(ProtoChannel::kSPLogic, ProtoCmd::kSPLogicItemChange,
                 LogicChange(stockCode, changeType, itemJA));
}

TJsonArray TMyProtocolsEx::NewCmdVPLogicItemChange(std::string_view stockCode,
                                                   TItemChangeType changeType,
                                                   const TJsonArray* itemJA) {
  return Cmd(ProtoCmd::kVPLogicItemChange, LogicChange(stockCode, changeType, itemJA));
}

TJsonArray TMyProtocolsEx::NewCmdChannelVPLogicItemChange(std::string_view stockCode,
                                                          TItemChangeType changeType,
                                                          const TJsonArray* itemJA) {
  return Publish(ProtoChannel::kVPLogic, ProtoCmd::kVPLogicItemChange,
                 LogicChange(stockCode, changeType, itemJA));
}

TJsonArray TMyProtocolsEx::NewCmdCRRankLogicItemChange(std::string_view stockCode,
                                                       TItemChangeType changeType,
                                                       const TJsonArray* itemJA) {
  return Cmd(ProtoCmd::kCRRankLogicItemChange, LogicChange(stockCode, changeType, itemJA));
}

TJsonArray TMyProtocolsEx::NewCmdChannelCRRankLogicItemChange(std::string_view stockCode,
                                                              TItemChangeType changeType,
                                                              const TJsonArray* itemJA) {
  return Publish(ProtoChannel::kCRRankLogic, ProtoCmd::kCRRankLogicItemChange,
                 LogicChange(stockCode, changeType, itemJA));
}

TJsonArray TMyProtocolsEx::NewCmdVolRankLogicItemChange(std::string_view stockCode,
                                                        TItemChangeType changeType,
                                                        const TJsonArray* itemJA) {
  return Cmd(ProtoCmd::kVolRankLogicItemChange, LogicChange(stockCode, changeType, itemJA));
}

TJsonArray TMyProtocolsEx::NewCmdChannelVolRankLogicItemChange(std::string_view stockCode,
                                                               TItemChangeType changeType,
                                                               const TJsonArray* itemJA) {
  return Publish(ProtoChannel::kVolRankLogic, ProtoCmd::kVolRankLogicItemChange,
                 LogicChange(stockCode, changeType, itemJA));
}

TJsonArray TMyProtocolsEx::NewCmdMarketStatusData(const TMarketStatusData& data) {
  return Cmd(ProtoCmd::kMarketStatusData, MarketStatusJA(data));
}

TJsonArray TMyProtocolsEx::NewCmdChannelMarketStatusData(const TMarketStatusData& data) {
  return Publish(ProtoChannel::kStock, ProtoCmd::kMarketStatusData, MarketStatusJA(data));
}

TJsonArray TMyProtocolsEx::NewCmdDataItemsReq(int dataId, int maxCount, const TJsonArray* reqJA) {
  TJsonArray dataJA = EmptyArray();
  dataJA.push_back(dataId);
  dataJA.push_back(maxCount);
  // Null leaves the third element out altogether, giving [dataId, maxCount], whereas AppendCopy
  // alone would have added []. A reader can thus tell an absent request from an empty one.
  if (reqJA != nullptr) AppendCopy(dataJA, reqJA);
  return Cmd(ProtoCmd::kReqDataItems, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdDataItems(int dataId, const TJsonArray* itemsJA) {
  TJsonArray dataJA = EmptyArray();
  UpdateDataItemsJA(&dataJA, dataId, itemsJA);
  return Cmd(ProtoCmd::kDataItems, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdChannelDataItems(int dataId, const TJsonArray* itemsJA) {
  TJsonArray dataJA = EmptyArray();
  UpdateDataItemsJA(&dataJA, dataId, itemsJA);
  return Publish(ProtoChannel::kData, ProtoCmd::kDataItems, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdDataItemReq(int dataId, std::string_view itemId, int extraI) {
  TJsonArray dataJA = EmptyArray();
  dataJA.push_back(dataId);
  dataJA.push_back(std::string(itemId));
  dataJA.push_back(extraI);
  return Cmd(ProtoCmd::kReqDataItem, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdDataItemChange(int dataId, std::string_view itemId,
                                                TItemChangeType changeType,
                                                const TJsonArray* itemJA) {
  TJsonArray dataJA = EmptyArray();
  UpdateDataItemChangeJA(&dataJA, dataId, itemId, changeType, itemJA);
  return Cmd(ProtoCmd::kDataItemChange, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdChannelDataItemChange(int dataId, std::string_view itemId,
                                                       TItemChangeType changeType,
                                                       const TJsonArray* itemJA) {
  TJsonArray dataJA = EmptyArray();
  UpdateDataItemChangeJA(&dataJA, dataId, itemId, changeType, itemJA);
  return Publish(ProtoChannel::kData, ProtoCmd::kDataItemChange, dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdDataItem(int dataId, std::string_view itemId,
                                          const TJsonArray* itemJA, int extraI) {
  TJsonArray dataJA = EmptyArray();
  UpdateDataItemJA(&dataJA, dataId, itemId, itemJA, extraI);
  return Cmd(ProtoCmd::kDataItem, dataJA);
}

// A null list is published as an empty one, where NewCmdChannelStockItems would return no frame.
TJsonArray TMyProtocolsEx::NewCmdChannelStockThemes(const TJsonArray* themesJA) {
  return Publish(ProtoChannel::kStockThemes, ProtoCmd::kStockThemes, CloneDataJA(themesJA));
}

TJsonArray TMyProtocolsEx::NewCmdValueChange(std::string_view itemId, int valueId,
                                             const TJsonArray* dataJA) {
  TJsonArray valueJA = EmptyArray();
  UpdateValueChange(&valueJA, itemId, valueId, dataJA);
  return Cmd(ProtoCmd::kValueChange, valueJA);
}

TJsonArray TMyProtocolsEx::NewCmdChannelValueChange(std::string_view itemId, int valueId,
                                                    const TJsonArray* dataJA) {
  TJsonArray valueJA = EmptyArray();
  UpdateValueChange(&valueJA, itemId, valueId, dataJA);
  return Publish(ProtoChannel::kStock, ProtoCmd::kValueChange, valueJA);
}

TJsonArray TMyProtocolsEx::NewCmdTerminateApp(std::string_view msg) {
  TJsonArray dataJA = EmptyArray();
  dataJA.push_back(std::string(msg));
  return Cmd(ProtoCmd::kTerminateApp, dataJA);
}

// The data is passed on as given, with null becoming []. The text overload wraps its message in a
// one-element array and comes through here, so both end up on the system channel with the same
// command.
TJsonArray TMyProtocolsEx::NewCmdChannelTerminateApp(const TJsonArray* dataJA) {
  return Publish(ProtoChannel::kSystem, ProtoCmd::kTerminateApp, CloneDataJA(dataJA));
}

TJsonArray TMyProtocolsEx::NewCmdChannelTerminateApp(std::string_view msg) {
  TJsonArray dataJA = EmptyArray();
  dataJA.push_back(std::string(msg));
  return NewCmdChannelTerminateApp(&dataJA);
}

TJsonArray TMyProtocolsEx::NewCmdChannelMarketTimeType(TMarketTimeType marketTimeType,
                                                       platform::TDateTime senderTime,
                                                       const TMarketTimeData& marketTimeData) {
  TJsonArray dataJA = EmptyArray();
  UpdateMarketTimeType(&dataJA, marketTimeType, senderTime, marketTimeData);
  return Publish(ProtoChannel::kSystem, ProtoCmd::kMarketTimeType, dataJA);
}
