/*
 * Asks the engine for daily and minute candles and turns the reply rows into candle objects, JSON
 * items or callbacks. Each constructor fixes the DSO id and the inputs, PrepareRequest later
 * writes those inputs into the input block, and ProcessResponse reads the rows of the reply and
 * then notifies the requester. The daily requests end with Complete, while the minute requests
 * that report a beginning call NotifyResponseBegin before their first row. Results live in the
 * request object, so a consumer reads them from the request it is handed in the callback. The two
 * plain minute requests share one input struct, and the composite index request derives from the
 * stock one and replaces just the reading.
 */
#include "app/hts/dso/chart_requests.h"

#include <algorithm>
#include <cmath>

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

namespace {

// Goes through text to get the date as a decimal number, so 5 March 2024 becomes 20240305. The
// time of day is lost, and text that is no number gives 0.
int32_t DateNumber(platform::TDateTime AValue) {
  return platform::StrToIntDef(platform::FormatDateTime("yyyymmdd", AValue), 0);
}

// The time of a minute row: an eight-digit date and a six-digit time (a five-digit one gets its
// leading zero); 0 for anything else.
platform::TDateTime MinuteTime(const std::string& ADate, std::string ATime) {
  // Leading zeros are lost when a time is held as a number, so "93000" stands for 09:30:00 and is
  // padded to "093000".
  if (ATime.size() == 5) ATime = "0" + ATime;
  // The lengths are checked before the substr calls below, which rely on these exact positions.
  if (ADate.size() != 8 || ATime.size() != 6) return 0;
  // "20240305" and "093000" become "2024-03-05 09:30:00".
  const std::string text = ADate.substr(0, 4) + "-" + ADate.substr(4, 2) + "-" +
                           ADate.substr(6, 2) + " " + ATime.substr(0, 2) + ":" +
                           ATime.substr(2, 2) + ":" + ATime.substr(4, 2);
  platform::TDateTime value = 0;
  // Eight and six characters that form no real date or time also end as 0, so callers see one
  // value for every unreadable row time.
  return platform::TryStrToDateTime(text, value) ? value : 0;
}

}  // namespace

// ---- TRequest301004 -------------------------------------------------------------------------

TRequest301004::TRequest301004(std::string AStockCode, platform::TDateTime ADestDate,
                               int AReadCount, TRequestResponseEvent AResponseEvent)
    : FDestDate(ADestDate), FReadCount(AReadCount) {
  FDSOId = "301004";
  FReqType = TReqType::rtSise;
  FDisableDup = true;
  FNextReqId = 1;
  FStockCode = std::move(AStockCode);
  // The market number is looked up from FStockCode, so the code has to be stored first. A market
  // text without a number gives 0.
  FJangGubun = static_cast<uint8_t>(JangNumber(FStockCode, 0));
  FOnRequestResponse = std::move(AResponseEvent);
}

// The read count is not part of these inputs. It takes effect in ProcessResponse, where it limits
// how many rows are read.
void TRequest301004::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("jongcode", FStockCode);
  in.B("janggubun", FJangGubun);
  in.S("searchdate", DateText(FDestDate));
  in.B("daygubun", 1);
  in.B("querygubun", 0);
  in.L("bpquery", 1);
}

void TRequest301004::ProcessResponse() {
  // Read as the reply gives them; nothing keeps these rows.
  const int count = std::min(RowCount(FDSOId, "OutBlock2"), std::max(FReadCount, 0));
  for (int i = 0; i < count; ++i) {
    const TReplyRow row(FDSOId, "OutBlock2", i);
    (void)row.S("date");
    for (const char* field : {"startjuka", "highjuka", "lowjuka", "lastjuka"}) (void)row.L(field);
    (void)row.D("volume");
    (void)row.D("money");
  }
  Complete();
}

// ---- TRequest401001 -------------------------------------------------------------------------

TRequest401001::TRequest401001(std::string AStockCode, platform::TDateTime AEndDate,
                               int AReadCount, TRequestResponseEvent AResponseEvent)
    : FEndDate(AEndDate), FReadCount(AReadCount) {
  FDSOId = "401001";
  FReqType = TReqType::rtChart;
  FStockCode = std::move(AStockCode);
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest401001::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  // Stocks are sent as market 1 or 2, and any code that IsKospi does not accept goes out as 2. The
  // index requests below use 3 and 4 in the same field.
  in.L("janggubun", Stocks::Stocks().IsKospi(FStockCode) ? 1 : 2);
  // A six-character code is widened to twelve, for example "123456" to "000000123456"; a code of
  // another length passes unchanged.
  in.S("jongcode", ChartCode(FStockCode));
  in.L("linkgb", FLinkGB);
  // With the start left at 0, the wanted range is described by the end date and the number of
  // rows.
  in.L("startdate", 0);
  in.S("enddate", DateText(FEndDate));
  in.L("readcount", FReadCount);
}

// Fills the list from the last reply row to the first, then completes. A row that fails is logged
// and left out, so the list can be shorter than the row count and have gaps in its dates.
void TRequest401001::ProcessResponse() {
  FDayCandleList.clear();
  // The reply may hold more rows than were asked for, so the smaller number wins. A negative read
  // count is treated as 0 and yields an empty list.
  const int count = std::min(RowCount(FDSOId, "OutBlock1"), std::max(FReadCount, 0));
  // Walking backwards turns the order of the reply around: with three rows, rows 2, 1 and 0 are
  // appended in that order. The cap above therefore drops rows from the far end of the reply.
  for (int i = count - 1; i >= 0; --i) {
    try {
      const TReplyRow row(FDSOId, "OutBlock1", i);
      // The candle joins the list after all its fields are read, so an exception halfway leaves no
      // partly filled candle behind.
      auto candle = std::make_unique<TDayCandle>();
      candle->SetT(DayUOf(QuorelLib().GetChartDayDate(row.S("basedate"))));
      candle->O = row.L("startjuka");
      candle->H = row.L("highjuka");
      candle->L = row.L("lowjuka");
      candle->C = row.L("lastjuka");
      // The fraction is cut and negatives are raised to 0 before the cast, because converting a
      // negative double to an unsigned type is undefined.
      candle->V = static_cast<uint64_t>(std::max(std::trunc(row.F("volume")), 0.0));
      candle->M = static_cast<uint64_t>(std::max(std::trunc(row.F("money")), 0.0));
      FDayCandleList.push_back(std::move(candle));
    } catch (...) {
      MyDebug().DebugOutput("TRequest401001.ProcessResponse|StockCode=%s|StockName=%s|%s",
                            {FStockCode, Stocks::Stocks().StockName(FStockCode),
                             platform::DescribeException(std::current_exception())},
                            false, true, "Exception");
    }
  }
  Complete();
  // Consumers copy the candles inside the callback.
  FDayCandleList.clear();
}

// ---- TRequest401004Up -----------------------------------------------------------------------

TRequest401004Up::TRequest401004Up(TMarketType AMarketType, std::string AUpCode,
                                   platform::TDateTime AEndDate, int AReadCount,
                                   TRequestResponseEvent AResponseEvent)
    : FMarketType(AMarketType), FUpCode(std::move(AUpCode)), FEndDate(AEndDate),
      FReadCount(AReadCount) {
  FDSOId = "401004";
  FReqType = TReqType::rtChart;
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest401004Up::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  // Index requests use market 4 for KOSDAQ and 3 for every other market type.
  in.L("janggubun", FMarketType == TMarketType::mtKOSDAQ ? 4 : 3);
  in.S("jongcode", FUpCode);
  in.L("linkgb", FLinkGB);
  in.L("startdate", 0);
  in.S("enddate", DateText(FEndDate));
  in.L("readcount", FReadCount);
}

// Keeps the reply's row order and works all or nothing: one try block spans the loop, so a single
// failing row empties the whole list. Completion still follows, and the consumer then sees no
// candles.
void TRequest401004Up::ProcessResponse() {
  FCandleList.clear();
  try {
    const int count = std::min(RowCount(FDSOId, "OutBlock1"), std::max(FReadCount, 0));
    for (int i = 0; i < count; ++i) {
      const TReplyRow row(FDSOId, "OutBlock1", i);
      TCandle candle;
      candle.T = QuorelLib().GetChartDayDate(row.S("basedate"));
      candle.O = row.L("startjuka");
      candle.H = row.L("highjuka");
      candle.L = row.L("lowjuka");
      candle.C = row.L("lastjuka");
      candle.V = static_cast<uint64_t>(std::max(std::trunc(row.D("volume")), 0.0));
      // Filtering comes after the cap on the row count. If ten rows are read and two are invalid
      // or dated after today, eight candles remain and no further rows are fetched to replace
      // them.
      if (candle.IsValid() && IsTodayOrBefore(candle.T)) FCandleList.push_back(candle);
    }
  } catch (...) {
    FCandleList.clear();
  }
  Complete();
}

// ---- TRequest402001 -------------------------------------------------------------------------

void TMinuteChartInputs::Mirror(TRequest& ARequest) const {
  // The field names here match those in Write, and a new input has to be added in both places. The
  // constructors call this last, once the inputs have their final values.
  ARequest.UpdateReqJO("janggubun", JangGubun);
  ARequest.UpdateReqJO("jongcode", JongCode);
  ARequest.UpdateReqJO("linkgb", LinkGB);
  ARequest.UpdateReqJO("timeuint", Timeuint);
  ARequest.UpdateReqJO("startdate", StartDate);
  ARequest.UpdateReqJO("starttime", Starttime);
  ARequest.UpdateReqJO("enddate", EndDate);
  ARequest.UpdateReqJO("endtime", Endtime);
  ARequest.UpdateReqJO("readcount", ReadCount);
}

// Sends the inputs to the engine's input block. Dates and times travel as numbers, while the code
// and the time unit travel as text.
void TMinuteChartInputs::Write(const std::string& ADSOId) const {
  const auto in = InBlock(ADSOId);
  in.L("janggubun", JangGubun);
  in.S("jongcode", JongCode);
  in.L("linkgb", LinkGB);
  in.S("timeuint", Timeuint);
  in.L("startdate", StartDate);
  in.L("starttime", Starttime);
  in.L("enddate", EndDate);
  in.L("endtime", Endtime);
  in.L("readcount", ReadCount);
}

TRequest402001::TRequest402001(int32_t AJanggubun, const std::string& AJongcode,
                               int ATimeunintInt, platform::TDateTime AEndDateTime,
                               int AReadCount, TRequetResponseCandleEvent ACandleEvent,
                               TRequstResponseBeginEvent AResponseBeginEvent,
                               TRequestResponseEvent AResponseEvent)
    : FMinuteStockCode(AJongcode), FTimeUnitInt(ATimeunintInt), FOnCandle(std::move(ACandleEvent)) {
  FDSOId = "402001";
  // The unit is padded to three digits, so 5 minutes is sent as "005M" and 30 as "030M".
  FInputs.Timeuint = platform::Format("%.3dM", ATimeunintInt);
  // Just the date of AEndDateTime is used. Endtime keeps its default of 235959, so the request
  // runs to the end of that day.
  FInputs.EndDate = DateNumber(AEndDateTime);
  FInputs.ReadCount = AReadCount;
  // Six characters are taken as a stock code: it is padded and its market is looked up, and
  // AJanggubun is ignored. Any other length is sent as given with the caller's market, which is
  // how the index codes pass through.
  if (AJongcode.size() == 6) {
    FInputs.JongCode = "000000" + AJongcode;
    FInputs.JangGubun = QuorelLib().GetJangCode(AJongcode);
  } else {
    FInputs.JongCode = AJongcode;
    FInputs.JangGubun = AJanggubun;
  }
  FOnRequestResponseBegin = std::move(AResponseBeginEvent);
  FOnRequestResponse = std::move(AResponseEvent);
  // Has to follow the assignments above, or the request document would show default inputs.
  FInputs.Mirror(*this);
}

void TRequest402001::PrepareRequest() { FInputs.Write(FDSOId); }

// Streams each row to the candle callback without storing it. An exception ends the reading at
// that row, so the callback may have received just the first part of the reply before the final
// notification.
void TRequest402001::ProcessResponse() {
  NotifyResponseBegin();
  // Completion is told even when a row cannot be read.
  platform::RunGuarded("TRequest402001.ProcessResponse", [&] {
    const int count = RowCount(FDSOId, "OutBlock2");
    for (int i = 0; i < count; ++i) {
      const TReplyRow row(FDSOId, "OutBlock2", i);
      const std::string date = row.S("basedate");
      const std::string time = row.S("basetime");
      const int32_t o = row.L("startjuka"), h = row.L("highjuka"), l = row.L("lowjuka"),
                    c = row.L("lastjuka");
      const auto volume = static_cast<int64_t>(std::trunc(row.F("volume")));
      // The position counts down: with three rows the callback gets 2, 1 and 0, so 0 marks the
      // last one. A row whose date or time is malformed is still passed on, with time 0.
      if (FOnCandle) FOnCandle(FMinuteStockCode, MinuteTime(date, time), o, h, l, c, volume,
                               count - 1 - i, count);
    }
    FIsReqDone = true;
    FNextReqId = -1;
  });
  NotifyResponse();
}

// ---- TRequest402001Up -----------------------------------------------------------------------

TRequest402001Up::TRequest402001Up(TMarketType AMarketType, std::string AUpCode,
                                   int ATimeunintInt, platform::TDateTime AEndDateTime,
                                   int AReadCount, TRequetResponseCandleEvent ACandleEvent,
                                   TRequstResponseBeginEvent AResponseBeginEvent,
                                   TRequestResponseEvent AResponseEvent)
    : FUpCode(std::move(AUpCode)), FOnCandle(std::move(ACandleEvent)) {
  FDSOId = "402001";
  FInputs.JangGubun = AMarketType == TMarketType::mtKOSDAQ ? 4 : 3;
  FInputs.JongCode = FUpCode;
  FInputs.Timeuint = platform::Format("%.3dM", ATimeunintInt);
  FInputs.EndDate = DateNumber(AEndDateTime);
  // Unlike the stock request, the time of day is sent too: 15:30:00 becomes 153000 and 09:05:00
  // becomes 90500.
  FInputs.Endtime = platform::StrToIntDef(platform::FormatDateTime("hhnnss", AEndDateTime), 0);
  FInputs.ReadCount = AReadCount;
  FOnRequestResponseBegin = std::move(AResponseBeginEvent);
  FOnRequestResponse = std::move(AResponseEvent);
  FInputs.Mirror(*this);
}

void TRequest402001Up::PrepareRequest() { FInputs.Write(FDSOId); }

// Hands rows to the callback and also keeps them in FCandleList, in reply order, until the date
// changes. Reading is not guarded here, so an exception leaves the method before Complete.
void TRequest402001Up::ProcessResponse() {
  NotifyResponseBegin();
  FCandleList.clear();
  TCandle previous;
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    const TReplyRow row(FDSOId, "OutBlock2", i);
    TCandle candle;
    const std::string date = row.S("basedate");
    const std::string time = row.S("basetime");
    candle.O = row.L("startjuka");
    candle.H = row.L("highjuka");
    candle.L = row.L("lowjuka");
    candle.C = row.L("lastjuka");
    candle.V = static_cast<uint64_t>(std::max(std::trunc(row.F("volume")), 0.0));
    candle.T = MinuteTime(date, time);
    if (FOnCandle) {
      FOnCandle(FStockCode, candle.T, candle.O, candle.H, candle.L, candle.C,
                static_cast<int64_t>(candle.V), count - 1 - i, count);
    }
    // The first day of the reply only.
    if (previous.IsValid() && SafeDateOf(previous.T) != SafeDateOf(candle.T)) break;
    // Each row is compared with the one kept just before it, and the comparison is skipped while
    // that one is not valid.
    previous = candle;
    FCandleList.push_back(candle);
    MyDebug().DebugOutput("==========> 지수분봉|%d|%s|%s",
                          {i, platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", candle.T),
                           candle.ToJson()},
                          false, true, "지수_분봉");
  }
  Complete();
}

// ---- TRequest402001Jisu ---------------------------------------------------------------------

namespace {

struct TCompositeCode {
  int32_t jang;
  std::string code;
};

// Neither code has six characters, so the base constructor sends the code and market unchanged.
// Other market types give market 0 and an empty code.
TCompositeCode CompositeCodeOf(TMarketType AMarketType) {
  switch (AMarketType) {
    case TMarketType::mtKOSPI: return {3, "01"};
    case TMarketType::mtKOSDAQ: return {4, "001"};
    default: return {0, ""};
  }
}

}  // namespace

// The base class gets no candle or begin callback, because this class reports through FOnItem. The
// end date is the day the request is constructed.
TRequest402001Jisu::TRequest402001Jisu(TMarketType AMarketType, int ATimeunintInt,
                                       int AReadCount,
                                       TRequestResponseItemEvent AReponseItemEvent,
                                       TRequestResponseEvent AResponseEvent)
    : TRequest402001(CompositeCodeOf(AMarketType).jang, CompositeCodeOf(AMarketType).code,
                     ATimeunintInt, platform::Now(), AReadCount, nullptr, nullptr,
                     std::move(AResponseEvent)),
      FOnItem(std::move(AReponseItemEvent)),
      FResultJA(std::make_unique<TJsonObject>(TJsonObject::array())) {}

// Collects one day's rows into FResultJA and then reports them. If a row fails, the items are not
// reported, but the rows read so far stay in FResultJA and the final notification still goes out.
void TRequest402001Jisu::ProcessResponse() {
  NotifyResponseBegin();
  platform::RunGuarded("TRequest402001Jisu.ProcessResponse", [&] {
    *FResultJA = TJsonObject::array();
    std::string day;
    const int count = RowCount(FDSOId, "OutBlock2");
    for (int i = 0; i < count; ++i) {
      const TReplyRow row(FDSOId, "OutBlock2", i);
      const std::string date = row.S("basedate");
      if (day.empty()) day = date;
      // A newer day starts the result again.
      if (platform::CompareText(day, date) < 0) {
        *FResultJA = TJsonObject::array();
        // Dates written as yyyymmdd sort as text. For rows dated 20240304, 20240305, 20240305 and
        // 20240304, the first is discarded here, the next two are kept and the last ends the loop.
        day = date;
      }
      // A newer date has already become the current day above, so a difference at this point means
      // an older row.
      if (date != day) break;
      // Index prices arrive as whole hundredths, so 254312 becomes 2543.12.
      TJsonObject item = {{"d", date},
                          {"t", row.S("basetime")},
                          {"o", row.L("startjuka") / 100.0},
                          {"h", row.L("highjuka") / 100.0},
                          {"l", row.L("lowjuka") / 100.0},
                          {"c", row.L("lastjuka") / 100.0},
                          {"v", std::trunc(row.F("volume"))},
                          {"m", std::trunc(row.F("money"))}};
      // Inserting at the front reverses the reply's order within the day.
      FResultJA->insert(FResultJA->begin(), std::move(item));
    }
    // Items are reported after the loop, so the callback does not get rows that a newer day has
    // thrown away.
    if (FOnItem) {
      for (const TJsonObject& item : *FResultJA) FOnItem(this, item);
    }
    FIsReqDone = true;
    FNextReqId = -1;
  });
  NotifyResponse();
}

}  // namespace Hts::Quorel::Requests::DSO
