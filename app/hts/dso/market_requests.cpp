/*
 * Builds and reads market-data queries: quotes, order books, daily series, index and sector
 * figures, programme trading and volatility interruptions. A constructor stores the inputs and the
 * TR id, PrepareRequest copies the inputs into that TR's input block, and ProcessResponse reads
 * the reply rows under the same id. Results go to typed records, to the JSON object behind
 * FRespJO, or onward into state shared with the rest of the program: the Quorel library, the stock
 * list, a caller's list. Complete() is called last, once the results are in place; the order book
 * request sets its end flags itself.
 */
#include "app/hts/dso/market_requests.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/foundation/sys_utils.h"
#include "app/hts/dso/dso_support.h"
#include "app/hts/quorel_lib.h"
#include "app/hts/stocks.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/text.h"

namespace Hts::Quorel::Requests::DSO {

using Lib::QuorelLib;
using OpenApi::Libs::Quorel::Dll::Api::TQuorelApi;

namespace {

// Jang code 1 is KOSPI and 2 is KOSDAQ; any other code gives mtNone, so callers must expect a
// stock without a market.
TMarketType MarketOf(const std::string& AStockCode) {
  switch (QuorelLib().GetJangCode(AStockCode)) {
    case 1: return TMarketType::mtKOSPI;
    case 2: return TMarketType::mtKOSDAQ;
    default: return TMarketType::mtNone;
  }
}

// A case-sensitive search anywhere in the text: "ETF(주식)" matches and "etf" does not.
bool HasEtfText(const std::string& AText) {
  return AText.find("ETF") != std::string::npos || AText.find("ETN") != std::string::npos;
}

// A stock reply's quote fields into a quote record (code, name part, market, prices).
void ReadQuote(const TReplyRow& ARow, const std::string& AStockCode, TStockData& AData) {
  // The code is the one asked for, not one read from the reply. Just these four fields are
  // written, so the callers clear the record first and set the previous close and the price limits
  // themselves, as their source block differs between TRs.
  AData.S = AStockCode;
  AData.N = TQuorelApi::MyStkNameToStockName(ARow.S("jongname"));
  AData.MT = MarketOf(AStockCode);
  // This can come out as 0 when the reply carries no standard price; TRequest300001 then falls
  // back on the stock list.
  AData.SP = ARow.L("standardjuka");
}

}  // namespace

// ---- TRequest300001 -------------------------------------------------------------------------

TRequest300001::TRequest300001(std::string AStockCode, std::string AOutFlag, std::string ATSFlag,
                               TRequestResponseEvent AResponseEvent)
    : FOutFlag(std::move(AOutFlag)), FTSFlag(std::move(ATSFlag)) {
  FDSOId = "300001";
  FReqType = TReqType::rtSise;
  FDisableDup = true;
  // The parameter is moved from here, so the lookups below must use FStockCode; AStockCode no
  // longer holds a dependable value.
  FStockCode = std::move(AStockCode);
  FStockName = Stocks::Stocks().StockName(FStockCode);
  FJangGubun = QuorelLib().GetJang(FStockCode);
  FOnRequestResponse = std::move(AResponseEvent);
}

// The short form delegates with outflag "N" and tsflag "0"; TRequest300008 sends the same "N".
TRequest300001::TRequest300001(std::string AStockCode, TRequestResponseEvent AResponseEvent)
    : TRequest300001(std::move(AStockCode), "N", "0", std::move(AResponseEvent)) {}

void TRequest300001::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("jang", FJangGubun);
  in.S("jongcode", FStockCode);
  in.S("outflag", FOutFlag);
  in.S("tsflag", FTSFlag);
}

void TRequest300001::ProcessResponse() {
  const TReplyRow row(FDSOId, "OutBlock1", 0);
  const std::string buname = row.S("buname");
  const std::string kwunbae = row.S("kwunbae");
  const std::string upname = row.S("upname");
  // ReadQuote fills only part of the record, so without the clear a second reply could leave old
  // values in the other fields.
  FStockData.Clear();
  ReadQuote(row, FStockCode, FStockData);
  FStockData.PC = row.L("prevlastjuka");
  FStockData.UP = row.L("upjuka");
  FStockData.DP = row.L("downjuka");
  // Without a standard price in the reply, the quote is rebuilt from the stock list: standard
  // price, both limits, and the standard price again as previous close. The market is replaced
  // only when the list knows it as KOSPI or KOSDAQ. A stock that is not in the list keeps the
  // reply's values. This has to come before the candle, which may be cleared with this standard
  // price.
  if (FStockData.SP < 1) {
    if (const Stocks::TStockPtr stock = Stocks::Stocks().Find(FStockCode)) {
      FStockData.SP = stock->StdPrice();
      if (stock->IsKospi()) FStockData.MT = TMarketType::mtKOSPI;
      if (stock->IsKosdaq()) FStockData.MT = TMarketType::mtKOSDAQ;
      FStockData.PC = FStockData.SP;
      FStockData.UP = stock->UPrice();
      FStockData.DP = stock->DPrice();
    }
  }
  // Volume and money are signed 32-bit reads. Clamping at 0 before the cast matters, since -1
  // turned into uint64_t would become 18446744073709551615.
  TCandle candle = TCandle::Create(
      QuorelLib().GetCheTime(row.S("beftime"), false), row.L("startjuka"), row.L("highjuka"),
      row.L("lowjuka"), row.L("curjuka"), static_cast<uint64_t>(std::max(row.L("volume"), 0)),
      static_cast<uint64_t>(std::max(row.L("money"), 0)));
  // One missing price is enough to make the candle invalid. It is then cleared with the standard
  // price and still passed to UpdateCandle, so the record gets a candle either way and
  // FIsCandleValid tells the two cases apart. TRequest300008 skips the update instead.
  FIsCandleValid = candle.O >= 1 && candle.H >= 1 && candle.L >= 1 && candle.C >= 1;
  if (!FIsCandleValid) candle.Clear(FStockData.SP);
  FStockData.UpdateCandle(candle);

  // Any one of these signs is enough: the stock list, the library, the texts of the reply, or a
  // name that ends in "ETN". It must be settled before IP below, which excludes these products.
  FStockData.IE = Stocks::Stocks().IsETF(FStockCode) || QuorelLib().IsETF(FStockCode) ||
                  HasEtfText(kwunbae) || platform::SameText(buname, "ETF") || HasEtfText(buname) ||
                  HasEtfText(upname) || FStockData.N.ends_with("ETN");
  // The whole text must equal this word, while the halt test on the next line accepts its word
  // anywhere in kwunbae.
  FStockData.IM = buname == "관리";
  FStockData.IH = kwunbae.find("정지") != std::string::npos;
  // True for a code whose last character is not '0': "000005" passes and "000000" does not. The
  // empty test must stand before back(), which is undefined on an empty string.
  FStockData.IP = !FStockData.IE && !FStockCode.empty() && FStockCode.back() != '0';
  FStockData.IC = platform::SameText(buname, "기업인수목적회사");

  FStockExtra.Clear();
  FStockExtra.CS = row.L("cntstocks");
  FStockExtra.FP = row.L("facejuka");
  FStockExtra.UN = upname;
  FStockExtra.RTS = TruncToDigits(row.D("rentrestrate"), 2);
  FStockExtra.CDS = TruncToDigits(row.D("creditrestrate"), 2);
  FStockExtra.CP = row.L("capmoney");
  // The share of the previous day's volume in percent: sellbefvolume 50000 against prevvolume
  // 1000000 gives 5. The cast to double keeps the integer division from cutting this to 0, and a
  // previous volume of 0 or less gives 0 instead of a division by zero. The numerator comes from
  // OutBlock4, not from the row used so far.
  const int32_t prevVolume = row.L("prevvolume");
  FStockExtra.PSP =
      prevVolume > 0
          ? TruncToDigits(
                static_cast<double>(TReplyRow(FDSOId, "OutBlock4", 0).L("sellbefvolume")) /
                    prevVolume * 100,
                2)
          : 0;
  // The state and the ETP type come from the stock list; the reply has no part in them.
  FStockExtra.SS = Stocks::Stocks().StockState(FStockCode);
  FStockExtra.ETPType = Stocks::Stocks().ETPType(FStockCode);

  MyDebug().DebugOutput("buname|%s|%s|%s", {buname, FStockName, FStockCode}, false, true,
                        "buname");
  MyDebug().DebugOutput("kwunbae|%s|%s|%s", {kwunbae, FStockName, FStockCode}, false, true,
                        "kwunbae");
  Complete();
}

// ---- TRequest300002 -------------------------------------------------------------------------

TRequest300002::TRequest300002(std::string AStockCode, std::string AOutFlag, std::string ATSFlag)
    : FOutFlag(std::move(AOutFlag)), FTSFlag(std::move(ATSFlag)) {
  // No response event is taken here, unlike in the other constructors; the result is left in
  // FRespJO for whoever holds the request.
  FDSOId = "300002";
  FReqType = TReqType::rtSise;
  FDisableDup = true;
  FStockCode = std::move(AStockCode);
  FStockName = Stocks::Stocks().StockName(FStockCode);
  FJangGubun = QuorelLib().GetJang(FStockCode);
}

void TRequest300002::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("jang", FJangGubun);
  in.S("jongcode", FStockCode);
  in.S("outflag", FOutFlag);
  in.S("tsflag", FTSFlag);
}

void TRequest300002::ProcessResponse() {
  // These two lines mark the request as finished with no follow-up page; Complete() is not called
  // in this method.
  FIsReqDone = true;
  FNextReqId = -1;
  TJsonObject& resp = *FRespJO;
  // Short keys hold the main parts: "#" the code, "@" the name, "+" the order book levels and "+2"
  // the latest trades. Code that reads this object depends on them.
  resp["#"] = FStockCode;
  resp["@"] = Stocks::Stocks().StockName(FStockCode);
  const TReplyRow head(FDSOId, "OutBlock6", 0);
  resp["time"] = head.S("hokatime");
  resp["dongsigubun"] = static_cast<int>(head.B("dongsi"));
  for (const char* field : {"medotot", "mesutot", "expectjuka", "expectvol", "curjuka"}) {
    resp[field] = head.L(field);
  }
  // The key is written only for a stock in the list, so a reader must allow for its absence.
  if (const Stocks::TStockPtr stock = Stocks::Stocks().Find(FStockCode)) {
    resp["standardjuka"] = stock->StdPrice();
  }
  TJsonObject& hoga = RowArray(resp, "+");
  for (int i = 0, n = RowCount(FDSOId, "OutBlock1"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock1", i);
    // The sign is not a field of its own: Attr reads it from the attribute attached to the price
    // field, once for each side.
    hoga.push_back({{"medohoka", row.L("medohoka")},
                    {"medohoka_sign", static_cast<int>(row.Attr("medohoka"))},
                    {"medovol", row.L("medovol")},
                    {"mesuhoka", row.L("mesuhoka")},
                    {"mesuhoka_sign", static_cast<int>(row.Attr("mesuhoka"))},
                    {"mesuvol", row.L("mesuvol")}});
  }
  TJsonObject& ticks = RowArray(resp, "+2");
  for (int i = 0, n = RowCount(FDSOId, "OutBlock5"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock5", i);
    ticks.push_back({{"time", row.S("time")},
                     {"curjuka", row.L("curjuka")},
                     {"debi", row.L("debi")},
                     {"nowvol", row.L("nowvol")}});
  }
}

// ---- TRequest300008 -------------------------------------------------------------------------

TRequest300008::TRequest300008(std::string AStockCode, TRequestResponseEvent AResponseEvent) {
  FDSOId = "300008";
  FReqType = TReqType::rtSise;
  FDisableDup = true;
  FStockCode = std::move(AStockCode);
  FStockName = Stocks::Stocks().StockName(FStockCode);
  FJangGubun = QuorelLib().GetJang(FStockCode);
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest300008::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("jang", FJangGubun);
  in.S("jongcode", FStockCode);
  in.S("outflag", "N");
}

void TRequest300008::ProcessResponse() {
  const TReplyRow row(FDSOId, "OutBlock1", 0);
  FStockData.Clear();
  ReadQuote(row, FStockCode, FStockData);
  // This reply is spread over three blocks: the previous close is in OutBlock6, the trade time in
  // OutBlock4 and the prices in OutBlock1.
  FStockData.PC = TReplyRow(FDSOId, "OutBlock6", 0).L("prevlastjuka");
  FStockData.UP = row.L("upjuka");
  FStockData.DP = row.L("downjuka");
  const TCandle candle = TCandle::Create(
      QuorelLib().GetCheTime(TReplyRow(FDSOId, "OutBlock4", 0).S("time"), false),
      row.L("startjuka"), row.L("highjuka"), row.L("lowjuka"), row.L("curjuka"),
      static_cast<uint64_t>(std::max(row.L("volume"), 0)),
      static_cast<uint64_t>(std::max(row.L("money"), 0)));
  FIsCandleValid = candle.O > 0 && candle.H > 0 && candle.L > 0 && candle.C > 0;
  // An incomplete candle is not stored, so the record keeps what Clear left there. There is no
  // fallback to the stock list here either; a reader should check FIsCandleValid first.
  if (FIsCandleValid) FStockData.UpdateCandle(candle);
  Complete();
}

// ---- TRequest400029 -------------------------------------------------------------------------

TRequest400029::TRequest400029(std::string AStockCode, platform::TDateTime AEndDate,
                               int AReadCount, TRequestResponseEvent AResponseEvent)
    : FEndDate(AEndDate), FReadCount(AReadCount) {
  FDSOId = "400029";
  FReqType = TReqType::rtChart;
  FStockCode = std::move(AStockCode);
  FJangGubun = JangNumber(FStockCode, 11);
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest400029::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  // This TR counts KOSPI as 1 and everything else as 2. The numbering differs between TRs: 711005
  // takes 1 for KOSDAQ and 0 for the rest, so the values cannot be exchanged.
  in.L("janggubun", Stocks::Stocks().IsKospi(FStockCode) ? 1 : 2);
  in.S("jongcode", ChartCode(FStockCode));
  in.L("startdate", 0);
  in.S("enddate", DateText(platform::Date()));
  in.L("readcount", FReadCount);
}

void TRequest400029::ProcessResponse() {
  // Keyed by day, the map both sorts the rows and leaves one value per day.
  std::map<uint32_t, TExtChartValue> byDay;
  // The reply may hold more rows than were asked for: 120 rows with a read count of 100 gives 100.
  // A negative read count becomes 0 and yields an empty result.
  const int count = std::min(RowCount(FDSOId, "OutBlock1"), std::max(FReadCount, 0));
  for (int i = count - 1; i >= 0; --i) {
    const TReplyRow row(FDSOId, "OutBlock1", i);
    TExtChartValue value;
    const std::string date = row.S("basedate");
    // A text shorter than eight characters cannot hold a full day, so the row is dropped before it
    // is parsed.
    if (date.size() < 8) continue;
    value.T = DayUOf(QuorelLib().GetChartDayDate(date));
    value.FHoldings = static_cast<int64_t>(std::trunc(row.D("holdvol")));
    // Day 0 stands for a date that could not be used. Letting it into the map would add a false
    // oldest entry at the end of the result.
    if (value.T == 0) continue;
    // Walking up from the end, a row nearer the start of the reply wins its day.
    byDay[value.T] = value;
  }
  FArrays.clear();
  // The map runs from oldest to latest, so it is walked backwards to put the latest day first.
  // Reply rows for days 5, 4 and 4 give two entries, day 5 and then day 4, the latter from the
  // second row.
  for (auto it = byDay.rbegin(); it != byDay.rend(); ++it) FArrays.push_back(it->second);
  Complete();
}

// ---- TRequest711005 -------------------------------------------------------------------------

TRequest711005::TRequest711005(std::string AStockCode, platform::TDateTime AEndDate,
                               int AReadCount, TRequestResponseEvent AResponseEvent)
    : FEndDate(AEndDate), FReadCount(AReadCount) {
  FDSOId = "711005";
  FReqType = TReqType::rtChart;
  FStockCode = std::move(AStockCode);
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest711005::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  // Market numbering of this TR: 1 for KOSDAQ, 0 for any other code, including one whose market is
  // unknown.
  in.L("jang", QuorelLib().GetJangCode(FStockCode) == 2 ? 1 : 0);
  in.S("jongcode", FStockCode);
  in.L("startdate", 0);
  in.S("enddate", DateText(platform::Date()));
  in.L("readcount", FReadCount);
}

void TRequest711005::ProcessResponse() {
  // The inner clamp keeps a negative read count from reaching the size_t cast below, where it
  // would ask for an enormous array.
  const int count = std::min(RowCount(FDSOId, "OutBlock1"), std::max(FReadCount, 0));
  // The array gets its full size first, so reply row i lands in element i whatever the direction
  // of the loop. Unlike TRequest400029, no row is sorted, merged or dropped, so the order and any
  // repeated days are those of the reply.
  FArrays.assign(static_cast<size_t>(count), TExtChartValue());
  for (int i = count - 1; i >= 0; --i) {
    const TReplyRow row(FDSOId, "OutBlock1", i);
    TExtChartValue& value = FArrays[static_cast<size_t>(i)];
    value.T = DayUOf(QuorelLib().GetChartDayDate(row.S("basedate")));
    // Both figures are read as 64-bit integers; L would limit them to 32 bits.
    value.SPKAcc = row.L64("instvolume");
    value.SPK = row.L64("instincrval");
  }
  Complete();
}

// ---- TRequest000002 -------------------------------------------------------------------------

TRequest000002::TRequest000002(TMarketType AJisuMarketType, TRequestResponseEvent AResponseEvent)
    : FJisuMarketType(AJisuMarketType) {
  FDSOId = "000002";
  FReqType = TReqType::rtIndex;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest000002::PrepareRequest() {
  // Any market other than KOSDAQ, mtNone included, asks for the 201 list.
  InBlock(FDSOId).B("gubun", FJisuMarketType == TMarketType::mtKOSDAQ ? 202 : 201);
}

void TRequest000002::ProcessResponse() {
  TJsonObject& rows = RowArray(*FRespJO, "OutBlock2");
  for (int i = 0, n = RowCount(FDSOId, "OutBlock2"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock2", i);
    // The gubun stored with each row is the market given to the constructor; the reply is not
    // asked for it.
    rows.push_back({{"code", row.S("code")},
                    {"jongname", row.S("jongname")},
                    {"gubun", static_cast<int>(FJisuMarketType)}});
  }
  Complete();
}

// ---- TRequest311003 -------------------------------------------------------------------------

TRequest311003::TRequest311003(TStockMarketType AStockMarketType,
                               TRequestResponseEvent AResponseEvent)
    : FStockMarketType(AStockMarketType) {
  FDSOId = "311003";
  FReqType = TReqType::rtIndex;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest311003::PrepareRequest() {
  // The enum's own number is sent, here as a byte and in TRequest325001 as a 32-bit integer.
  // Renumbering TStockMarketType would therefore change what both requests ask for.
  InBlock(FDSOId).B("janggubun", static_cast<uint8_t>(FStockMarketType));
}

void TRequest311003::ProcessResponse() {
  for (int i = 0, n = RowCount(FDSOId, "OutBlock1"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock1", i);
    TJsonObject item = {{"upname", row.S("upname")}, {"jisu", row.F("jisu")},
                        {"debi", row.F("debi")},     {"debipercent", row.F("debipercent")},
                        {"upcode", row.S("upcode")}, {"volume", row.D("volume")},
                        {"volrate", row.D("volrate")}};
    // Each name serves as both the TR field and the JSON key, so renaming one here changes the
    // read as well as the result.
    for (const char* field :
         {"cntup", "cnthigh", "cntsame", "cntdown", "cntlow", "cntjong", "fore", "ki"}) {
      item[field] = row.L(field);
    }
    (*FRespJO)[item["upcode"].get<std::string>()] = std::move(item);
  }
  Complete();
}

// ---- TRequest701001 -------------------------------------------------------------------------

TRequest701001::TRequest701001(TRequestResponseEvent AResponseEvent) {
  FDSOId = "701001";
  FReqType = TReqType::rtIndex;
  FOnRequestResponse = std::move(AResponseEvent);
}

// There is nothing to choose in this query; the dummy field is all that its input block gets.
void TRequest701001::PrepareRequest() { InBlock(FDSOId).B("dummy", 0); }

void TRequest701001::ProcessResponse() {
  for (int i = 0, n = RowCount(FDSOId, "OutBlock1"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock1", i);
    TJsonObject item = {{"jisuname", row.S("jisuname")}, {"jisu", row.F("jisu")},
                        {"debi", row.F("debi")},         {"debirate", row.F("debirate")},
                        {"jisucode", row.S("jisucode")}};
    (*FRespJO)[item["jisucode"].get<std::string>()] = std::move(item);
  }
  Complete();
}

// ---- TRequest324020 -------------------------------------------------------------------------

TRequest324020::TRequest324020(int32_t AJang, TRequestResponseEvent AResponseEvent)
    : FJang(AJang) {
  // FReqType is not set here, so the value given by the base class stays in force.
  FDSOId = "324020";
  FOnRequestResponse = std::move(AResponseEvent);
}

// Turns a chart market into the jang value that the constructor expects: 1 for KOSDAQ, 0 for every
// other market type.
int32_t TRequest324020::MarketTypeToJang(TIndexChartMarketType AMarketType) {
  return AMarketType == TIndexChartMarketType::imKOSDAQ ? 1 : 0;
}

void TRequest324020::PrepareRequest() { InBlock(FDSOId).L("jang", FJang); }

void TRequest324020::ProcessResponse() {
  const TReplyRow head(FDSOId, "OutBlock1", 0);
  // The summary is a single row, yet it is stored as a one-element array under its block name, so
  // both blocks of the result have the same shape.
  RowArray(*FRespJO, "OutBlock1")
      .push_back({{"jisu", head.D("jisu")},
                  {"debi", head.D("debi")},
                  {"rate", head.D("rate")},
                  {"fore", head.L("fore")},
                  {"gigwan", head.L("gigwan")}});
  TJsonObject& rows = RowArray(*FRespJO, "OutBlock2");
  for (int i = 0, n = RowCount(FDSOId, "OutBlock2"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock2", i);
    TJsonObject item = {{"time", row.S("time")}};
    for (const char* field : {"fore", "ant", "gigwan", "sec", "bo", "tu", "samo", "bank", "jong",
                              "gi", "etc", "cha", "bi"}) {
      item[field] = row.L(field);
    }
    rows.push_back(std::move(item));
  }
  Complete();
}

// ---- TRequest324021 -------------------------------------------------------------------------

TRequest324021::TRequest324021(int32_t AJang, int32_t AExg, TRequestResponseEvent AResponseEvent)
    : FJang(AJang), FExg(AExg) {
  FDSOId = "324021";
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest324021::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.L("jang", FJang);
  in.L("exg", FExg);
}

void TRequest324021::ProcessResponse() {
  const TReplyRow row(FDSOId, "OutBlock1", 0);
  TJsonObject item = TJsonObject::object();
  // The two helpers copy fields under their own names and differ only in the type read. A field
  // must go through the one that matches its TR type: prices and rates as doubles, fore and gigwan
  // as integers.
  const auto doubles = [&](std::initializer_list<const char*> fields) {
    for (const char* field : fields) item[field] = row.D(field);
  };
  const auto integers = [&](std::initializer_list<const char*> fields) {
    for (const char* field : fields) item[field] = row.L(field);
  };
  doubles({"jisu", "debi", "rate"});
  integers({"fore", "gigwan"});
  doubles({"start", "high", "low", "stand"});
  // The suffix completes both the field name and the key, so "jisu" with "_1" reads and stores
  // "jisu_1". These three groups also carry fore and gigwan.
  for (const std::string suffix : {"_1", "_2", "_3"}) {
    // The joined name is a temporary string that lives until the end of the statement, so the
    // pointer from c_str() is valid for the read but must not be kept.
    for (const char* name : {"jisu", "debi", "rate", "srate"}) item[name + suffix] = row.D((name + suffix).c_str());
    for (const char* name : {"fore", "gigwan"}) item[name + suffix] = row.L((name + suffix).c_str());
    for (const char* name : {"start", "high", "low", "stand"}) item[name + suffix] = row.D((name + suffix).c_str());
  }
  // These groups are read without fore and gigwan, so the result has no "fore_4" or "gigwan_exg"
  // key.
  for (const std::string suffix : {"_4", "_5", "_exg"}) {
    for (const char* name : {"jisu", "debi", "rate", "srate", "start", "high", "low", "stand"}) {
      item[name + suffix] = row.D((name + suffix).c_str());
    }
  }
  integers({"callfore", "callki", "putfore", "putki"});
  RowArray(*FRespJO, "OutBlock1").push_back(std::move(item));
  Complete();
}

// ---- TRequest325001 -------------------------------------------------------------------------

TRequest325001::TRequest325001(TStockMarketType AStockMarketType,
                               TRequestResponseEvent AResponseEvent)
    : FStockMarketType(AStockMarketType) {
  FDSOId = "325001";
  FReqType = TReqType::rtIndex;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest325001::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.L("stkcode", static_cast<int32_t>(FStockMarketType));
  in.S("stddate", DateText(platform::Date()));
}

void TRequest325001::ProcessResponse() {
  (*FRespJO)["*"] = static_cast<int>(FStockMarketType);
  TJsonObject& rows = RowArray(*FRespJO, "+");
  for (int i = 0, n = RowCount(FDSOId, "OutBlock1"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock1", i);
    TJsonObject item = TJsonObject::object();
    for (const char* field :
         {"medosu", "medogum", "mesusu", "mesugum", "sunmesusu", "sunmesugum"}) {
      item[field] = row.L(field);
    }
    rows.push_back(std::move(item));
  }
  // An empty reply leaves the status held by the library as it was. Otherwise the last row of the
  // reply is the one passed on.
  if (!rows.empty()) {
    // The const reference allows lookups only of keys that exist; the loop above has put medogum
    // and mesugum into every row. It points into the array, so nothing may be appended while it is
    // in use.
    const TJsonObject& last = rows.back();
    const bool kospi = FStockMarketType == TStockMarketType::smKospi;
    // Marks the market that this reply does not cover. A KOSPI reply with medogum 500 and mesugum
    // 700 sends pd 500, ps 700, dd -1 and ds -1; for any other market the amounts go to dd and ds.
    // It is a JSON value so that both arms of each choice below have the same type.
    const TJsonObject none = -1;
    QuorelLib().SetProgramTradeGeneralStatus({{"pd", kospi ? last["medogum"] : none},
                                              {"ps", kospi ? last["mesugum"] : none},
                                              {"dd", kospi ? none : last["medogum"]},
                                              {"ds", kospi ? none : last["mesugum"]}});
  }
  Complete();
}

// ---- TRequest306107 -------------------------------------------------------------------------

TRequest306107::TRequest306107(TRequestResponseEvent AResponseEvent) {
  FDSOId = "306107";
  FReqType = TReqType::rtChart;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest306107::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.L("readcount", 1);
  in.L("stkcode", 6);
}

void TRequest306107::ProcessResponse() {
  TJsonObject& rows = RowArray(*FRespJO, "+");
  for (int i = 0, n = RowCount(FDSOId, "OutBlock1"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock1", i);
    rows.push_back({{"basedate", row.S("basedate")},
                    {"basetime", row.S("basetime")},
                    {"techvalue", row.L("techvalue")}});
  }
  // With a read count of 1 the first row is the one wanted. When no row came, the strength already
  // held by the library is kept.
  if (!rows.empty()) {
    QuorelLib().SetKospiFuture60MStrength(rows.front()["techvalue"].get<int32_t>());
    // The logged number is read back from the library, so the log shows the value as stored there.
    MyDebug().DebugOutput("KOSPI선물60분봉=%d", {QuorelLib().KospiFuture60MStrength()}, false,
                          true, "DSO_RAW");
  }
  LogRespJO("DSO", true);
  Complete();
}

// ---- TRequest309002 -------------------------------------------------------------------------

TRequest309002::TRequest309002(std::string AJongcodelist, TRequestResponseEvent AResponseEvent)
    : FJongcodelist(std::move(AJongcodelist)) {
  FDSOId = "309002";
  // The input is noted in the request's JSON at construction, apart from the input block that is
  // filled later. It is taken from the member because the parameter has already been moved from.
  UpdateReqJO("jongcodelist", FJongcodelist);
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest309002::PrepareRequest() { InBlock(FDSOId).S("jongcodelist", FJongcodelist); }

void TRequest309002::ProcessResponse() {
  TJsonObject& rows = RowArray(*FRespJO, "OutBlock1");
  for (int i = 0, n = RowCount(FDSOId, "OutBlock1"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock1", i);
    TJsonObject item = {{"jongcode", row.S("jongcode")}, {"jongname", row.S("jongname")},
                        {"curjuka", row.L("curjuka")},   {"debi", row.L("debi")},
                        {"debirate", row.D("debirate")}, {"volume", row.L("volume")}};
    // Four names with ten levels each make 40 fields, from medohoka1 to mesuvol10.
    for (const char* side : {"medohoka", "mesuhoka", "medovol", "mesuvol"}) {
      for (int level = 1; level <= 10; ++level) {
        const std::string field = side + std::to_string(level);
        item[field] = row.L(field.c_str());
      }
    }
    rows.push_back(std::move(item));
  }
  Complete();
}

// ---- TRequest313001 -------------------------------------------------------------------------

TRequest313001::TRequest313001(std::string AStockCode, TRequestResponseEvent AResponseEvent) {
  FDSOId = "313001";
  FStockCode = std::move(AStockCode);
  FJangGubun = static_cast<uint8_t>(JangNumber(FStockCode, 0));
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest313001::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.B("jang", FJangGubun);
  in.S("jongcode", FStockCode);
}

void TRequest313001::ProcessResponse() {
  const Stocks::TStockPtr stock = Stocks::Stocks().Find(FStockCode);
  if (!stock) return;  // not a stock of the list: nothing to keep
  TJsonObject* resp = FRespJO.get();
  // These helpers take the JSON object and also hand back the value, which the calculations below
  // use; the last argument is 0 for all four.
  const int32_t prevHigh = UpdateJOInteger(resp, FDSOId, "OutBlock1", "prevhigh", 0);
  const int32_t prev2Last = UpdateJOInteger(resp, FDSOId, "OutBlock1", "prev2last", 0);
  const double avgMoney = UpdateJODouble(resp, FDSOId, "OutBlock1", "avgmoney", 0);
  // The returned value is not used: this figure is not passed on to the stock, and the log line
  // below prints the stock's own Chegyulrate().
  UpdateJOFloat(resp, FDSOId, "OutBlock1", "chegyulrate", 0);
  // The previous day's high against the close of the day before it, in percent: 11000 over 10000
  // gives 10. Without the cast the integer division would give 0, and a missing earlier close
  // gives 0 instead of a division by zero.
  stock->SetPreDayRatePercent(
      prev2Last > 0 ? static_cast<double>(prevHigh - prev2Last) / prev2Last * 100 : 0);
  // The amount arrives in thousands and is kept in units of a hundred million, which is a division
  // by 100000 in two steps: 250000 becomes 2.5.
  stock->SetAvg3dVolHM(avgMoney / 1000 / 100);
  // This must follow the two setters, as it prints the values read back from the stock.
  MyDebug().DebugOutput(
      "--->종목코드=%s|종목명=%s|3일거래대금평균|평균(천)=%.1n|평균(억)=%.1n|체결강도=%.1n "
      "--->전일고가상승률|%.2n%%",
      {FStockCode, stock->StockName(), avgMoney, stock->Avg3dVolHM(), stock->Chegyulrate(),
       stock->PreDayRatePercent()},
      false, true, "DSO_INFO");
  LogRespJO("DSO_INFO", true);
  // A reply with any of the three figures missing is logged a second time as a warning. The stock
  // has been updated by then all the same.
  if (avgMoney <= 0 || prevHigh <= 0 || prev2Last <= 0) LogRespJO("DSO_WARN", true);
  Complete();
}

// ---- TRequest312009 -------------------------------------------------------------------------

TRequest312009::TRequest312009(std::string ABasedate, uint8_t AJanggubun,
                               TRequestResponseEvent AResponseEvent)
    : FBasedate(std::move(ABasedate)), FJanggubun(AJanggubun) {
  FDSOId = "312009";
  UpdateReqJO("basedate", FBasedate);
  UpdateReqJO("janggubun", static_cast<int>(FJanggubun));
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest312009::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("basedate", FBasedate);
  in.B("janggubun", FJanggubun);
}

void TRequest312009::ProcessResponse() {
  TJsonObject& rows = RowArray(*FRespJO, "+");
  for (int i = 0, n = RowCount(FDSOId, "OutBlock1"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock1", i);
    TJsonObject item = {{"date", row.S("date")},         {"jisu", row.D("jisu")},
                        {"debi", row.D("debi")},         {"debirate", row.D("debirate")},
                        {"volume", row.L("volume")},     {"money", row.D("money")}};
    // Reads inmoney1 to inmoney8; the fields are numbered from 1, not 0.
    for (int k = 1; k <= 8; ++k) {
      const std::string field = "inmoney" + std::to_string(k);
      item[field] = row.L(field.c_str());
    }
    rows.push_back(std::move(item));
  }
  Complete();
}

// ---- TRequest332008 -------------------------------------------------------------------------

TRequest332008::TRequest332008(TRealtimeVIList* AList, int32_t AVi_gubun, std::string AJongcode,
                               TRequestResponseEvent AResponseEvent)
    : FList(AList), FVi_gubun(AVi_gubun), FJongcode(std::move(AJongcode)) {
  // The list belongs to the caller and is kept as a bare pointer. It is filled when the reply is
  // processed, so it has to outlive the request, or be null.
  FDSOId = "332008";
  UpdateReqJO("vi_gubun", FVi_gubun);
  UpdateReqJO("jongcode", FJongcode);
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest332008::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.L("vi_gubun", FVi_gubun);
  in.S("jongcode", FJongcode);
}

void TRequest332008::ProcessResponse() {
  auto& lib = QuorelLib();
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    // The three readers capture the row index by reference and are made anew for each row, so they
    // must not be kept beyond the pass.
    const auto text = [&](const char* field) {
      return lib.GetTRFieldStringEx2(FDSOId, "OutBlock2", field, i);
    };
    const auto integer = [&](const char* field) {
      return lib.GetTRFieldLongEx(FDSOId, "OutBlock2", field, i);
    };
    // Rates are cut to two decimals here, so both rate fields of the record follow the same rule.
    const auto real = [&](const char* field) {
      return TruncToDigits(lib.GetTRFieldFloatEx(FDSOId, "OutBlock2", field, i), 2);
    };
    TRealtimeVIData vi;
    // The stock code is derived from the text of the name field, so a row's code depends on how
    // that text is built.
    vi.StockCode = TQuorelApi::MyStkNameToStocCode(text("jongname"));
    // The type follows from the query, not from the row: vi_gubun 1 marks all rows as dynamic and
    // any other value marks them all as static.
    vi.VIType = FVi_gubun == 1 ? ::Data::Items::Shared::TRealtimeVIType::rviDynamic
                               : ::Data::Items::Shared::TRealtimeVIType::rviStatic;
    vi.VIPrice = integer("vi_price");
    vi.VIDispRate = real("vi_grate");
    vi.Price = integer("curjuka");
    vi.CH = integer("debi");
    vi.CR = real("rate");
    vi.StdPrice = integer("standardjuka");
    vi.SetTimeInText(text("time_in"));
    vi.SetTimeOutText(text("time_out"));
    // With a null list the rows are read and dropped. Rows are appended and the list is not
    // cleared first, so a caller that reuses one list across requests collects the rows of all of
    // them.
    if (FList) FList->push_back(std::move(vi));
  }
  Complete();
}

}  // namespace Hts::Quorel::Requests::DSO
