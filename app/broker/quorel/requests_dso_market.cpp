// The market-data and screening requests of the Quorel back end.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/broker/che_items.h"
#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_libs_types.h"
#include "app/broker/quorel/json_fields.h"
#include "app/broker/quorel/engine/quorel_api.h"
#include "app/broker/quorel/quorel_lib.h"
#include "app/broker/quorel/requests_dso.h"
#include "app/broker/quorel/engine/dso_support.h"
#include "app/foundation/my_log.h"
#include "platform/format.h"
#include "platform/text.h"

namespace OpenApi::Libs::Quorel::Requests::DSO {

using Dll::Api::QuorelApi;
using Lib::QuorelLib;
using Support::DateText;
using Support::RowArray;
using Support::RowCount;
using Support::TInBlock;
using OpenApi::Data::CheItems::TCheItem;
using OpenApi::Data::CheItems::TCheItemsData;
using OpenApi::Data::CheItems::TCheType;
using OpenApi::Libs::Types::HogaMan;
using OpenApi::Libs::Types::THogaLineType;

namespace {

// Builds the input blocks of market-data and screening queries and turns their reply blocks into
// JSON, order-book updates and events. A constructor stores the query id, the parameters and the
// callback; PrepareRequest() then writes the parameters into the input block of that id, and
// ProcessResponse() reads the reply by id, block name, field name and row number. The results go
// into RespJO(), either as flat fields or as arrays of row objects, and the handlers finish with
// Complete(). The handler of 300002 differs: it fills the shared order book, posts an event with
// the executions, and brackets that work with MarkReplied() and DoResponse(). The two condition
// searches share one set of key tables for reading, mirroring and sending their fields.
constexpr const char* kTagQuorel = "쿠오렐";
// Market code of the price queries for a code the session does not know, and the code that the
// price queries send in place of 16.
constexpr int kDefaultPriceMarketCode = 1;
constexpr int kMarketCodeSent = 11;
constexpr int kMarketCodeReplaced = 16;

// The market code of the price queries: default 1, and 11 for 16.
uint8_t PriceMarketCode(const std::string& stockCode) {
  // The replacement is applied after the lookup, so it also covers a default. A looked-up 16 goes
  // out as 11, 10 stays 10, and an unknown stock gives 1. The cast keeps just the low eight bits,
  // so codes have to stay within 0 to 255.
  const int code = MarketCode(stockCode, kDefaultPriceMarketCode);
  return static_cast<uint8_t>(code == kMarketCodeReplaced ? kMarketCodeSent : code);
}

}  // namespace

// ---- TRequest300001 ---------------------------------------------------------------------------

TRequest300001::TRequest300001(const std::string& AStockCode, const std::string& AOutFlag,
                               const std::string& ATSFlag, TRequestResponseEvent AResponseEvent)
    : FOutFlag(AOutFlag), FTSFlag(ATSFlag), FJangGubun(PriceMarketCode(AStockCode)) {
  FReqType = TReqType::rtSise;
  FDSOId = "300001";
  // FStockCode is filled here in the body, after the initializer list has run. That is why the
  // market code above is worked out from the parameter and not from the member.
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest300001::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.B("jang", FJangGubun);
  in.S("jongcode", FStockCode);
  in.S("outflag", FOutFlag);
  in.S("tsflag", FTSFlag);
}

void TRequest300001::ProcessResponse() {
  // Everything is taken from row 0 of OutBlock1, so the result is a flat object and not an array
  // of rows.
  for (const char* field : {"curjuka", "debi", "medohoka", "mesuhoka"}) {
    UpdateJOInteger(&RespJO(), FDSOId, "OutBlock1", field, 0);
  }
  UpdateJOFloat(&RespJO(), FDSOId, "OutBlock1", "debirate", 0);
  UpdateJOString(&RespJO(), FDSOId, "OutBlock1", "kwunbae", 0);
  Complete();
}

// ---- TRequest300002 ---------------------------------------------------------------------------

TRequest300002::TRequest300002(const std::string& AStockCode, const std::string& AOutFlag,
                               const std::string& ATSFlag, TRequestResponseEvent AResponseEvent)
    : FJangGubun(PriceMarketCode(AStockCode)), FOutFlag(AOutFlag), FTSFlag(ATSFlag) {
  FReqType = TReqType::rtSise;
  FDSOId = "300002";
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest300002::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.B("jang", FJangGubun);
  in.S("jongcode", FStockCode);
  in.S("outflag", FOutFlag);
  in.S("tsflag", FTSFlag);
}

void TRequest300002::ProcessResponse() {
  // This handler does not use Complete(). It marks the reply first and calls DoResponse() as its
  // last step, so whatever that call sets off finds the book filled and the executions already
  // posted.
  MarkReplied();
  Lib::TQuorelLib& lib = QuorelLib();
  // The buffer holds the whole "hh:nn:ss" and its terminator.
  const std::string hokaTime = lib.GetTRFieldStringEx2(FDSOId, "OutBlock6", "hokatime", 0);

  // The book can be null. In that case the order-book part is skipped, but the executions are
  // still posted and the request still finishes.
  const Types::THogaLinesPtr book = HogaMan().HogaLines(FStockCode);
  if (book) {
    // A reference, so the assignments below change the book itself and are visible to whoever else
    // holds it.
    Types::THogaLinesData& data = book->Data;
    data.ItemCode = FStockCode;
    // Two clocks are kept apart: TimeStamp is the local moment of processing, while Time is parsed
    // from the quote time in the reply.
    data.TimeStamp = platform::Now();
    data.Time = Lib::TQuorelLib::ReadQuoteTime(hokaTime);
    data.TotalVolSell = lib.GetTRFieldLongEx(FDSOId, "OutBlock6", "medotot", 0);
    data.TotalVolBuy = lib.GetTRFieldLongEx(FDSOId, "OutBlock6", "mesutot", 0);
    data.OvertimeTotalVolSell = lib.GetTRFieldLongEx(FDSOId, "OutBlock6", "medototto", 0);
    data.OvertimeTotalVolBuy = lib.GetTRFieldLongEx(FDSOId, "OutBlock6", "mesutotto", 0);
    data.DongsiType =
        Lib::TQuorelLib::GetDongsiType(lib.GetTRFieldLongEx(FDSOId, "OutBlock6", "dongsi", 0));
    data.ExpectPrice = lib.GetTRFieldLongEx(FDSOId, "OutBlock6", "expectjuka", 0);
    data.ExpectVol = lib.GetTRFieldLongEx(FDSOId, "OutBlock6", "expectvol", 0);
  }

  // One row is one price level, and the row number is passed on as the level index, so levels
  // count from 0 here.
  const int lines = RowCount(FDSOId, "OutBlock1");
  for (int i = 0; i < lines; ++i) {
    // The attribute belongs to the price field but is fetched by a separate call. It travels with
    // the price into the book, since the number alone does not carry it.
    const uint8_t sellAttr = lib.GetTRFieldAttrEx(FDSOId, "OutBlock1", "medohoka", i);
    const int32_t sellPrice = lib.GetTRFieldLongEx(FDSOId, "OutBlock1", "medohoka", i);
    // A level without a price gets volume 0 whatever the volume field holds: price 0 with a volume
    // field of 500 is passed on as 0 and 0. The level is still handed to Update() and not skipped,
    // so the book is told about empty levels too. The buy side below works the same way.
    const int32_t sellVol = sellPrice != 0 ? lib.GetTRFieldLongEx(FDSOId, "OutBlock1", "medovol", i) : 0;
    const uint8_t buyAttr = lib.GetTRFieldAttrEx(FDSOId, "OutBlock1", "mesuhoka", i);
    const int32_t buyPrice = lib.GetTRFieldLongEx(FDSOId, "OutBlock1", "mesuhoka", i);
    const int32_t buyVol = buyPrice != 0 ? lib.GetTRFieldLongEx(FDSOId, "OutBlock1", "mesuvol", i) : 0;
    if (!book) continue;
    // A level beyond the book's depth is no line and changes nothing.
    book->Update(THogaLineType::htSell, i, sellPrice, sellAttr, sellVol, 0);
    book->Update(THogaLineType::htBuy, i, buyPrice, buyAttr, buyVol, 0);
  }
  // Set after the loop, when the levels of this reply are already in the book.
  if (book) book->SetIsFromTR(true);

  // Fetched once for the whole loop and possibly null. Without a core the items carry an empty
  // name and a standard price of 0, but they are still delivered.
  const Core::TOpenApiCore* core = Core::Factory::CurrentOpenApiCore();
  TCheItemsData executions;
  executions.StockCode = FStockCode;
  const int rows = RowCount(FDSOId, "OutBlock5");
  for (int i = 0; i < rows; ++i) {
    TCheItem item;
    item.ItemCode = FStockCode;
    item.ItemName = core ? core->TradeItemName(FStockCode) : std::string();
    item.CurrPrice = lib.GetTRFieldLongEx(FDSOId, "OutBlock5", "curjuka", i);
    item.StdPrice = core ? core->TradeItemStdPrice(FStockCode) : 0;
    // The time of the execution comes from the row. LocalTimeStamp below is the moment of parsing,
    // so it is nearly equal for the rows of one reply and cannot be used to order them.
    item.CheTime = TCheItem::StrToCheTime(lib.GetTRFieldStringEx2(FDSOId, "OutBlock5", "time", i));
    item.Change = lib.GetTRFieldLongEx(FDSOId, "OutBlock5", "debi", i);
    item.CVolume = lib.GetTRFieldLongEx(FDSOId, "OutBlock5", "nowvol", i);
    // No type is read from this block, so the rows are explicitly marked as having none.
    item.CheType = TCheType::ctNone;
    item.LocalTimeStamp = platform::Now();
    // Lets receivers tell items that come from a query reply from items with another source.
    item.IsFromTR = true;
    executions.Arrays.push_back(std::move(item));
  }
  // Posted even when the block has no rows, so receivers must cope with an empty Arrays. The rows
  // keep the order of the reply. The data is moved into the event, so executions must not be used
  // after this call.
  Events::OpenApiEvents().Post<TCheItemsData>(this, Events::TOpenApiEventType::etNone,
                                              std::move(executions));
  // The change notice is sent once per reply, after totals, levels and the flag are in place.
  // Sending it earlier would show listeners a partly updated book.
  if (book) lib.ExecHogaLinesChange(book);
  DoResponse();
}

// ---- TRequest300008 ---------------------------------------------------------------------------

TRequest300008::TRequest300008(const std::string& AStockCode, bool AIsFirstCall,
                               TRequestResponseEvent AResponseEvent)
    : FJangGubun(PriceMarketCode(AStockCode)), FIsFirstCall(AIsFirstCall) {
  FReqType = TReqType::rtSise;
  FDSOId = "300008";
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest300008::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.B("jang", FJangGubun);
  in.S("jongcode", FStockCode);
  // Fixed here, whereas 300001 and 300002 let the caller choose this flag and also send a
  // "tsflag".
  in.S("outflag", "N");
}

void TRequest300008::ProcessResponse() {
  // The kind selects the reader and the JSON type. kIntSign is the one that produces two entries:
  // the number and its attribute.
  enum Kind { kInt, kIntSign, kFloat, kText };
  struct Field {
    const char* block;
    const char* name;
    Kind kind;
  };
  // The block name is not part of the JSON key, so field names must stay unique across the blocks.
  // A second "time" from another block, for instance, would overwrite the one from OutBlock4.
  static const Field kFields[] = {
      {"OutBlock1", "curjuka", kIntSign},      {"OutBlock1", "startjuka", kIntSign},
      {"OutBlock1", "highjuka", kIntSign},     {"OutBlock1", "lowjuka", kIntSign},
      {"OutBlock5", "medohoka", kIntSign},     {"OutBlock5", "mesuhoka", kIntSign},
      {"OutBlock1", "debirate", kFloat},       {"OutBlock4", "time", kText},
      {"OutBlock1", "debi", kInt},             {"OutBlock4", "nowvol", kInt},
      {"OutBlock6", "chegyulrate", kFloat},    {"OutBlock6", "mesusumvolume", kInt},
      {"OutBlock6", "medosumvolume", kInt},    {"OutBlock1", "upjuka", kIntSign},
      {"OutBlock1", "downjuka", kIntSign},     {"OutBlock1", "standardjuka", kInt},
      {"OutBlock1", "volume", kInt},           {"OutBlock1", "money", kInt},
      {"OutBlock1", "monrate", kFloat},        {"OutBlock6", "prevlastjuka", kInt},
      {"OutBlock6", "vigubun", kText},         {"OutBlock6", "vihigh", kInt},
      {"OutBlock6", "vilow", kInt},            {"OutBlock6", "viprice", kInt},
      {"OutBlock6", "vitime", kText},          {"OutBlock6", "viauto", kText},
  };
  Lib::TQuorelLib& lib = QuorelLib();
  TJsonObject& resp = RespJO();
  for (const Field& f : kFields) {
    switch (f.kind) {
      case kInt: resp[f.name] = lib.GetTRFieldLongEx(FDSOId, f.block, f.name, 0); break;
      case kIntSign:
        resp[f.name] = lib.GetTRFieldLongEx(FDSOId, f.block, f.name, 0);
        // The attribute goes beside the value under a derived key: "curjuka" yields both "curjuka"
        // and "curjuka_sign". The std::string is needed because two C strings cannot be joined
        // with +.
        resp[std::string(f.name) + "_sign"] = lib.GetTRFieldAttrEx(FDSOId, f.block, f.name, 0);
        break;
      case kFloat:
        resp[f.name] = static_cast<double>(lib.GetTRFieldFloatEx(FDSOId, f.block, f.name, 0));
        break;
      case kText: resp[f.name] = lib.GetTRFieldStringEx2(FDSOId, f.block, f.name, 0); break;
    }
  }
  // The stock code comes from the request, not from the reply, and lets the receiver match the
  // flat result to its stock.
  resp["#"] = FStockCode;
  Complete();
}

// ---- TRequest301004 ---------------------------------------------------------------------------

TRequest301004::TRequest301004(const std::string& AStockCode, TDateTime ADestDate,
                               int32_t AReadCount, TRequestResponseEvent AResponseEvent)
    : FJangGubun(static_cast<uint8_t>(MarketCode(AStockCode, 0))),
      FDestDate(ADestDate),
      FReadCount(AReadCount) {
  // The market code of this query follows its own rule: the default is 0 instead of 1, and 16 is
  // sent unchanged. Using PriceMarketCode() here would change both cases.
  FReqType = TReqType::rtSise;
  FDSOId = "301004";
  FStockCode = AStockCode;
  FNextReqId = 1;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest301004::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.S("jongcode", FStockCode);
  in.B("janggubun", FJangGubun);
  in.S("searchdate", DateText(FDestDate));
  // These last three values are constants of the query; of the constructor's arguments, the stock
  // code, its market code and the date shape the block.
  in.B("daygubun", 1);
  in.B("querygubun", 0);
  in.L("bpquery", 1);
}

// ---- TRequest306107 ---------------------------------------------------------------------------

TRequest306107::TRequest306107(TRequestResponseEvent AResponseEvent) {
  FReqType = TReqType::rtChart;
  FDSOId = "306107";
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest306107::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.L("readcount", 1);
  in.L("stkcode", 6);
}

void TRequest306107::ProcessResponse() {
  // RowArray() gives a reference into RespJO(), so each push_back below changes the result
  // directly and nothing has to be copied back.
  TJsonObject& rows = RowArray(RespJO(), "+");
  // The loop follows the number of rows that the reply reports, not the "readcount" that was sent.
  const int count = RowCount(FDSOId, "OutBlock1");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    UpdateJOString(&row, FDSOId, "OutBlock1", "basedate", i);
    UpdateJOString(&row, FDSOId, "OutBlock1", "basetime", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock1", "techvalue", i);
    rows.push_back(std::move(row));
  }
  Complete();
}

// ---- TRequest308005 ---------------------------------------------------------------------------

TRequest308005::TRequest308005(int32_t ASignalType, const std::string& AStockCode,
                               TRequestResponseEvent AResponseEvent)
    : FSignalType(ASignalType) {
  FReqType = TReqType::rtTodayPick;
  FDSOId = "308005";
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest308005::PrepareRequest() {
  const TInBlock in(FDSOId);
  // The signal type travels in the field called "dummy"; despite the name it carries a real
  // parameter and must not be dropped.
  in.L("dummy", FSignalType);
  in.S("shtcode", FStockCode);
}

void TRequest308005::ProcessResponse() {
  Lib::TQuorelLib& lib = QuorelLib();
  // Just the low byte of the number counts: 0x0100 is treated as zero, 0x0101 as set. A set byte
  // leads to a debug line and nothing else; the rows are handled the same either way.
  if ((lib.GetTRFieldLongEx(FDSOId, "OutBlock1", "next", 0) & 0xFF) != 0) {
    MyDebug().DebugOutput("매매시그널-NEXT !!!!", true, false, "");
  }
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    // The rows name the stock but are grouped by code, so the code is looked up from the name. It
    // serves both as the "#" entry of the row and as the key of the array the row joins.
    const std::string code =
        lib.GetStockCode(lib.GetTRFieldStringEx2(FDSOId, "OutBlock2", "jongname", i));
    row["#"] = code;
    for (const char* field : {"jongname", "basedate", "fighttime"}) {
      UpdateJOString(&row, FDSOId, "OutBlock2", field, i);
    }
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "fightjuka", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "curjuka", i);
    UpdateJOString(&row, FDSOId, "OutBlock2", "selldate", i);
    UpdateJOString(&row, FDSOId, "OutBlock2", "selltime", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock2", "selljuka", i);
    for (const char* field : {"timeunit", "signal", "selltype"}) {
      UpdateJOString(&row, FDSOId, "OutBlock2", field, i);
    }
    UpdateJOFloat(&row, FDSOId, "OutBlock2", "sellrate", i);
    UpdateJOFloat(&row, FDSOId, "OutBlock2", "currate", i);
    UpdateJOString(&row, FDSOId, "OutBlock2", "rightgb", i);
    UpdateJOString(&row, FDSOId, "OutBlock2", "rightdt", i);
    // The array is fetched per row because the key changes with the stock. Rows for stocks A, B, A
    // end up as two rows under A and one under B, each group in reply order.
    RowArray(RespJO(), code).push_back(std::move(row));
  }
  // The count is the number of rows over all stocks, not the number of groups in the result.
  MyDebug().DebugOutput(platform::Format("--------------> 매매시그널 수신|유형=%d|Count=%d",
                                         FSignalType, count),
                        false, true, kTagQuorel);
  Complete();
}

// ---- TRequest309002 ---------------------------------------------------------------------------

TRequest309002::TRequest309002(const std::string& AJongcodelist,
                               TRequestResponseEvent AResponseEvent)
    : FJongcodelist(AJongcodelist) {
  FDSOId = "309002";
  // Mirrors the list into the request's JSON under the key that the other constructor reads, so
  // both ways of building the request describe it alike.
  UpdateReqJO("jongcodelist", FJongcodelist);
  FOnRequestResponse = std::move(AResponseEvent);
}

TRequest309002::TRequest309002(const TJsonObject& AReqJO, TRequestResponseEvent AResponseEvent) {
  FDSOId = "309002";
  // Anything but a JSON object, such as null or an array, is ignored. The list is then read from
  // JO() and not from the argument, so the member and the stored request cannot disagree.
  if (AReqJO.is_object()) JO() = AReqJO;
  FJongcodelist = Json::Text(JO(), "jongcodelist");
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest309002::PrepareRequest() { TInBlock(FDSOId).S("jongcodelist", FJongcodelist); }

void TRequest309002::ProcessResponse() {
  // Built once, on the first reply, by a lambda that is called on the spot, and reused afterwards.
  // It holds 4 x 10 = 40 names, from "medohoka1" to "medohoka10", then the other three prefixes,
  // ending with "mesuvol10". Levels are part of the field name here and count from 1, while 300002
  // has one row per level counted from 0.
  static const std::vector<std::string> kLevelFields = [] {
    std::vector<std::string> names;
    for (const char* prefix : {"medohoka", "mesuhoka", "medovol", "mesuvol"}) {
      for (int level = 1; level <= 10; ++level) names.push_back(prefix + std::to_string(level));
    }
    return names;
  }();
  TJsonObject& rows = RowArray(RespJO(), "OutBlock1");
  const int count = RowCount(FDSOId, "OutBlock1");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    UpdateJOString(&row, FDSOId, "OutBlock1", "jongcode", i);
    UpdateJOString(&row, FDSOId, "OutBlock1", "jongname", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock1", "curjuka", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock1", "debi", i);
    // This block uses the double reader, although 300001 reads a field of the same name as a
    // float. The reader is chosen per block, so do not carry it over by name.
    UpdateJODouble(&row, FDSOId, "OutBlock1", "debirate", i);
    UpdateJOInteger(&row, FDSOId, "OutBlock1", "volume", i);
    for (const std::string& field : kLevelFields) {
      UpdateJOInteger(&row, FDSOId, "OutBlock1", field, i);
    }
    rows.push_back(std::move(row));
  }
  Complete();
}

// ---- TRequest311003 ---------------------------------------------------------------------------

TRequest311003::TRequest311003(TStockMarketType AStockMarketType,
                               TRequestResponseEvent AResponseEvent)
    : FStockMarketType(AStockMarketType) {
  FReqType = TReqType::rtIndex;
  FDSOId = "311003";
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest311003::PrepareRequest() {
  // The market type is sent as one byte here; 325001 sends the same enum as a 32-bit value under
  // another field name.
  TInBlock(FDSOId).B("janggubun", static_cast<uint8_t>(FStockMarketType));
}

void TRequest311003::ProcessResponse() {
  // The rows are read but kept nowhere yet.
  const int count = RowCount(FDSOId, "OutBlock1");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    UpdateJOString(&row, FDSOId, "OutBlock1", "upname", i);
    for (const char* field : {"jisu", "debi", "debipercent"}) {
      UpdateJOFloat(&row, FDSOId, "OutBlock1", field, i);
    }
    UpdateJOString(&row, FDSOId, "OutBlock1", "upcode", i);
  }
  Complete();
}

// ---- TRequest313001 ---------------------------------------------------------------------------

TRequest313001::TRequest313001(const std::string& AStockCode,
                               TRequestResponseEvent AResponseEvent)
    : FJangGubun(static_cast<uint8_t>(MarketCode(AStockCode, kDefaultPriceMarketCode))) {
  // The default is 1 as in the price queries, but the code is used as it is: 16 is sent as 16, not
  // 11.
  FDSOId = "313001";
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest313001::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.B("jang", FJangGubun);
  in.S("jongcode", FStockCode);
}

// ---- TRequest325001 ---------------------------------------------------------------------------

TRequest325001::TRequest325001(TStockMarketType AStockMarketType,
                               TRequestResponseEvent AResponseEvent)
    : FStockMarketType(AStockMarketType) {
  FReqType = TReqType::rtIndex;
  FDSOId = "325001";
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest325001::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.L("stkcode", static_cast<int32_t>(FStockMarketType));
  // The date is taken when the block is filled, not when the request is created. A request built
  // before midnight and prepared after it asks for the new day.
  in.S("stddate", DateText(platform::Date()));
}

void TRequest325001::ProcessResponse() {
  // The rows do not say which market they belong to, so the type from the request is returned
  // beside them.
  RespJO()["*"] = static_cast<int>(FStockMarketType);
  TJsonObject& rows = RowArray(RespJO(), "+");
  const int count = RowCount(FDSOId, "OutBlock1");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    for (const char* field :
         {"medosu", "medogum", "mesusu", "mesugum", "sunmesusu", "sunmesugum"}) {
      UpdateJOInteger(&row, FDSOId, "OutBlock1", field, i);
    }
    rows.push_back(std::move(row));
  }
  Complete();
}

// ---- condition searches (336200, 336203) ------------------------------------------------------

namespace {

// Ties one key, used in the JSON and in the input block alike, to the member that holds its value.
// Both constructors and PrepareRequest() walk these tables, so a new integer field needs one entry
// here and no further code.
struct TConditionKey {
  const char* key;
  // A pointer to member, applied as FFields.*key.field. It can only name int32_t members, so the
  // text field Conds has to be handled by hand next to the loops.
  int32_t TConditionFields::*field;
};

// The integer fields after "condnum" and "conds", in the order they are sent.
const TConditionKey k336200Keys[] = {
    {"gubunprofit", &TConditionFields::Gubunprofit},
    {"gubunvol", &TConditionFields::Gubunvol},
    {"gubunvol2", &TConditionFields::Gubunvol2},
    {"gubunprofit2", &TConditionFields::Gubunprofit2},
};
const TConditionKey k336203Keys[] = {{"gubunym", &TConditionFields::Gubunym}};
// Shared by both searches. The order of the entries is the order of sending, so do not sort or
// regroup them.
const TConditionKey kCommonKeys[] = {
    {"isfilter", &TConditionFields::Isfilter},     {"curjuka_ck", &TConditionFields::Curjuka_ck},
    {"curjuka", &TConditionFields::Curjuka},       {"curjuka_cb", &TConditionFields::Curjuka_cb},
    {"volume_ck", &TConditionFields::Volume_ck},   {"volume", &TConditionFields::Volume},
    {"volume_cb", &TConditionFields::Volume_cb},   {"money_ck", &TConditionFields::Money_ck},
    {"money_gb", &TConditionFields::Money_gb},     {"money", &TConditionFields::Money},
    {"money_cb", &TConditionFields::Money_cb},     {"rate_ck", &TConditionFields::Rate_ck},
    {"rate", &TConditionFields::Rate},             {"rate_cb", &TConditionFields::Rate_cb},
    {"choice_ck", &TConditionFields::Choice_ck},   {"choice", &TConditionFields::Choice},
    {"except1", &TConditionFields::Except1},       {"except2", &TConditionFields::Except2},
    {"except3", &TConditionFields::Except3},       {"except4", &TConditionFields::Except4},
    {"except5", &TConditionFields::Except5},       {"except6", &TConditionFields::Except6},
    {"trend1", &TConditionFields::Trend1},         {"trend2", &TConditionFields::Trend2},
};

// Every integer key of the variant after "conds", in order.
std::vector<TConditionKey> ConditionKeys(bool is336203) {
  // The keys of the variant come first and the common ones follow: 4 + 24 = 28 for 336200, and 1 +
  // 24 = 25 for 336203. Swapping the two parts would change the order in which the fields are
  // sent.
  std::vector<TConditionKey> keys;
  if (is336203) {
    keys.assign(std::begin(k336203Keys), std::end(k336203Keys));
  } else {
    keys.assign(std::begin(k336200Keys), std::end(k336200Keys));
  }
  keys.insert(keys.end(), std::begin(kCommonKeys), std::end(kCommonKeys));
  return keys;
}

}  // namespace

// Builds the search from JSON: the object is stored as the request and FFields is then filled from
// it, which is the reverse of the constructor below. Is336203() is asked only after FDSOId is set;
// keep that order. During this constructor a derived class does not exist yet, so an override
// there would not be reached.
TRequestConditionSearch::TRequestConditionSearch(const std::string& ADSOId,
                                                 int32_t ATradeLogicIndex, int32_t ASignalVolume,
                                                 const TJsonObject& AReqJO,
                                                 TRequestResponseEvent AResponseEvent)
    : FTradeLogicIndex(ATradeLogicIndex), FSignalVolume(ASignalVolume) {
  FDSOId = ADSOId;
  if (AReqJO.is_object()) JO() = AReqJO;
  FFields.Condnum = Json::Int32(JO(), "condnum");
  FFields.Conds = Json::Text(JO(), "conds");
  for (const TConditionKey& key : ConditionKeys(Is336203())) {
    FFields.*key.field = Json::Int32(JO(), key.key);
  }
  FOnRequestResponse = std::move(AResponseEvent);
}

// Builds the search from typed fields and mirrors them into the request's JSON. Just the keys of
// the variant are copied: for 336203, a value in Gubunprofit stays in FFields but is neither
// mirrored nor sent.
TRequestConditionSearch::TRequestConditionSearch(const std::string& ADSOId,
                                                 const TConditionFields& AFields,
                                                 TRequestResponseEvent AResponseEvent)
    : FFields(AFields) {
  FDSOId = ADSOId;
  UpdateReqJO("condnum", FFields.Condnum);
  UpdateReqJO("conds", FFields.Conds);
  for (const TConditionKey& key : ConditionKeys(Is336203())) {
    UpdateReqJO(key.key, FFields.*key.field);
  }
  FOnRequestResponse = std::move(AResponseEvent);
}

// Sends from FFields alone, so changing the JSON after construction has no effect on the block.
// "condnum" and "conds" go first, then the integers in table order.
void TRequestConditionSearch::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.L("condnum", FFields.Condnum);
  in.S("conds", FFields.Conds);
  for (const TConditionKey& key : ConditionKeys(Is336203())) in.L(key.key, FFields.*key.field);
}

namespace {

enum class TFieldKind { fkInt, fkFloat, fkText };
// The name and kind of one output field. The kind has to fit the field in its particular block,
// because it decides which reader is used.
struct TOutField {
  const char* name;
  TFieldKind kind;
};

// One object per row of the block, appended to the array under `key`.
void ReadRows(TRequest& request, const char* block, const char* key,
              std::initializer_list<TOutField> fields) {
  // The callers pass braced lists, whose backing array lives until the call returns. Use the list
  // within this function and do not store it.
  TJsonObject& rows = RowArray(request.RespJO(), key);
  const int count = RowCount(request.DSOId(), block);
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    // The switch has no default, so a kind added to the enum without a case here would leave its
    // fields out of the rows silently.
    for (const TOutField& f : fields) {
      switch (f.kind) {
        case TFieldKind::fkInt: request.UpdateJOInteger(&row, request.DSOId(), block, f.name, i); break;
        case TFieldKind::fkFloat: request.UpdateJOFloat(&row, request.DSOId(), block, f.name, i); break;
        case TFieldKind::fkText: request.UpdateJOString(&row, request.DSOId(), block, f.name, i); break;
      }
    }
    rows.push_back(std::move(row));
  }
}

// Short names that keep the field tables below readable. They are visible in the rest of this
// source, so a macro called I, as in the C header complex.h, would break the tables.
constexpr TFieldKind I = TFieldKind::fkInt;
constexpr TFieldKind F = TFieldKind::fkFloat;
constexpr TFieldKind T = TFieldKind::fkText;

}  // namespace

void TRequest336200::ProcessResponse() {
  // OutBlock1 is stored as an array too, so a receiver finds "next" inside its first row and not
  // at the top level.
  ReadRows(*this, "OutBlock1", "OutBlock1", {{"next", I}, {"accymn1", T}, {"accymn2", T}, {"querytime", T}});
  // Kinds follow the block and not the name: "volume" is a float here, an integer in 300008 and
  // text in 401001. Likewise "ki" is an integer while "ki2" is a float.
  ReadRows(*this, "OutBlock2", "OutBlock2",
           {{"jongname", T},      {"curjuka", I},       {"rate", F},          {"volume", F},
            {"saleN", I},         {"saleY", I},         {"saleR", F},         {"profite3", I},
            {"profite1", I},      {"profitrate", F},    {"profitn1", F},      {"profitn2", F},
            {"ki", I},            {"fore", I},          {"tu", I},            {"kigem", I},
            {"ki2", F},           {"fore2", F},         {"tu2", F},           {"kigem2", F},
            {"loanratedec5", F},  {"loanratedec20", F}, {"shellshortrate", F}, {"trend", T},
            {"techvalue", I},     {"start", I},         {"high", I},          {"low", I},
            {"std", I}});
  Complete();
}

void TRequest336203::ProcessResponse() {
  // Results are laid out as in 336200, under the block names, but this header block has no
  // "accymn1" or "accymn2".
  ReadRows(*this, "OutBlock1", "OutBlock1", {{"next", I}, {"querytime", T}});
  ReadRows(*this, "OutBlock2", "OutBlock2",
           {{"jongname", T},       {"curjuka", I},        {"rate", F},
            {"volume", F},         {"sichong", F},        {"per", F},
            {"pbr", F},            {"salesaddrate", F},   {"sprofitaddrate", F},
            {"epsaddrate", F},     {"sprofitrate", F},    {"roe", F},
            {"roa", F},            {"dividendrate", F},   {"currentratio", F},
            {"debtrate", F},       {"sprofitsurplus", F}, {"pprofitsurplus", F},
            {"puredeptrate", F},   {"interestrate", F},   {"start", I},
            {"high", I},           {"low", I},            {"std", I}});
  Complete();
}

// ---- TRequest401001 ---------------------------------------------------------------------------

TRequest401001::TRequest401001(const std::string& AStockCode, TDateTime AEndDate,
                               int32_t AReadCount, TRequestResponseEvent AResponseEvent)
    : FEndDate(AEndDate),
      FReadCount(AReadCount),
      FJangGubun(MarketCode(AStockCode, kDefaultPriceMarketCode)),
      FLinkGB(0) {
  // The market code is kept as a full integer because this block takes it through L() and not B().
  // The default is 1, and 16 is not replaced.
  FReqType = TReqType::rtChart;
  FDSOId = "401001";
  FStockCode = AStockCode;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest401001::PrepareRequest() {
  const TInBlock in(FDSOId);
  in.L("janggubun", FJangGubun);
  // Six zeros are always put in front; this is a prefix and not padding to a width. "123456"
  // becomes "000000123456", and a seven-character code would give thirteen characters.
  in.S("jongcode", "000000" + FStockCode);
  in.L("linkgb", FLinkGB);
  in.L("startdate", 0);
  in.S("enddate", DateText(platform::Date()));
  in.L("readcount", FReadCount);
}

void TRequest401001::ProcessResponse() {
  RespJO()["#"] = FStockCode;
  // Three of the prices arrive as numbers, while "lastjuka", "volume" and "money" go through the
  // text reader, so a receiver must not expect one type for the whole row. The rows are stored
  // under "+", beside the stock code under "#".
  ReadRows(*this, "OutBlock1", "+",
           {{"basedate", T}, {"startjuka", F}, {"highjuka", F}, {"lowjuka", F},
            {"lastjuka", T}, {"volume", T},    {"money", T},    {"mgubun", T},
            {"rateprice", T}, {"ratevol", T}});
  Complete();
}

// ---- TRequest701001 ---------------------------------------------------------------------------

TRequest701001::TRequest701001(TRequestResponseEvent AResponseEvent) {
  FReqType = TReqType::rtIndex;
  FDSOId = "701001";
  FOnRequestResponse = std::move(AResponseEvent);
}

// The query has no parameters, so a single zero byte is all that is written. The temporary block
// lives until the end of the statement, long enough for the call.
void TRequest701001::PrepareRequest() { TInBlock(FDSOId).B("dummy", 0); }

void TRequest701001::ProcessResponse() {
  // The rows are read but kept nowhere yet.
  const int count = RowCount(FDSOId, "OutBlock1");
  for (int i = 0; i < count; ++i) {
    TJsonObject row = TJsonObject::object();
    UpdateJOString(&row, FDSOId, "OutBlock1", "jisuname", i);
    for (const char* field : {"jisu", "debi", "debirate"}) {
      UpdateJOFloat(&row, FDSOId, "OutBlock1", field, i);
    }
    UpdateJOString(&row, FDSOId, "OutBlock1", "jisucode", i);
  }
  // Also reached when the block has no rows, so an empty reply still finishes the request.
  Complete();
}

}  // namespace OpenApi::Libs::Quorel::Requests::DSO
