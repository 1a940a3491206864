/*
 * Requests company and financial data from the engine: company rosters, a growth screen, ratio
 * rankings and sales, operating profit and net profit by period. Constructors store the inputs and
 * mirror them into the request document, PrepareRequest writes them to the input block, and
 * ProcessResponse fills result members before it notifies the requester. Two flows reach beyond
 * one reply. The ranking request carries a cursor and a dictionary of collected stocks from page
 * to page, and the forecast request writes one kind of amount per reply into a cache shared by
 * stock code, from which ResultArrays later picks the periods to show.
 */
#include "app/hts/dso/finance_requests.h"

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>

#include "app/foundation/my_log.h"
#include "app/foundation/sys_utils.h"
#include "app/hts/dso/dso_support.h"
#include "app/hts/finance_cache.h"
#include "app/hts/quorel_lib.h"
#include "app/hts/stocks.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/text.h"

namespace Hts::Quorel::Requests::DSO {

using Lib::QuorelLib;

namespace {

// Log tag for statements in which 337021 could not find usable figures.
constexpr const char* kFinanceMissingTag = "재무조회_누락";

// Takes the block name as a parameter because it serves both the input block of the screen and the
// continuation block of the ranking.
void WriteFinanceDouble(const std::string& ADSOId, const char* ABlock, const char* AField,
                        double AValue) {
  Quorel::QuorelApi().SetTRFieldDouble(ADSOId, ABlock, AField, AValue);
}

// Calls AVisit with each screening input in the order of the TR definition.
template <typename TVisit>
void EachScreenInput(const TGrowthScreenInputs& AIn, TVisit&& AVisit) {
  // The request document and the input block are both filled from this one list, so their names
  // and order cannot drift apart. A new input is added here once.
  const std::pair<const char*, int32_t> head[] = {
      {"finance", AIn.finance},  {"yyyymm", AIn.yyyymm},       {"yoyqoq", AIn.yoyqoq},
      {"setl", AIn.setl},        {"jang", AIn.jang},           {"upjong", AIn.upjong},
      {"grid1", AIn.grid1},      {"grid2", AIn.grid2},         {"grid3", AIn.grid3},
      {"grid4", AIn.grid4},      {"curjuka", AIn.curjuka},     {"curjuka_cb", AIn.curjuka_cb},
      {"volume", AIn.volume},    {"volume_cb", AIn.volume_cb}, {"rate", AIn.rate},
      {"rate_cb", AIn.rate_cb},  {"money", AIn.money},         {"money_cb", AIn.money_cb},
      {"money_rg", AIn.money_rg}};
  const std::pair<const char*, int32_t> tail[] = {
      {"cherate_cb", AIn.cherate_cb}, {"choice", AIn.choice},   {"except1", AIn.except1},
      {"except2", AIn.except2},       {"except3", AIn.except3}, {"except4", AIn.except4},
      {"except5", AIn.except5},       {"except6", AIn.except6}, {"except7", AIn.except7},
      {"trend1", AIn.trend1},         {"trend2", AIn.trend2},   {"power1", AIn.power1},
      {"power2", AIn.power2}};
  for (const auto& [name, value] : head) AVisit(name, value);
  // The arrays hold int32_t values, so cherate is visited on its own, between them, to keep its
  // place in the order.
  AVisit("cherate", AIn.cherate);
  for (const auto& [name, value] : tail) AVisit(name, value);
  AVisit("jongcode", AIn.jongcode);
  AVisit("upthema", AIn.upthema);
}

// The ratios of a ranking or ratio reply row, cut to 2 decimals.
template <typename TRead>
void ReadRatios(TRead&& ARead, TStockFinanceData& AData) {
  // The caller supplies the reader, since the ranking reads these fields as doubles and the
  // single-stock request reads them as floats. Digits are cut, not rounded: 12.349 becomes 12.34.
  AData.SPLS = TruncToDigits(ARead("spls"), 2);
  AData.DEBT = TruncToDigits(ARead("debt"), 2);
  AData.PER = TruncToDigits(ARead("per"), 2);
  AData.PBR = TruncToDigits(ARead("pbr"), 2);
  AData.ROE = TruncToDigits(ARead("roe"), 2);
  AData.ROA = TruncToDigits(ARead("roa"), 2);
  AData.EPS = TruncToDigits(ARead("eps"), 2);
  AData.BPS = TruncToDigits(ARead("bps"), 2);
  AData.SPS = TruncToDigits(ARead("sps"), 2);
}

}  // namespace

// ---- TCompanyRosterRequest, TRequest333003 -------------------------------------------------

TCompanyRosterRequest::TCompanyRosterRequest(std::string ADSOId, std::string AStk_cd,
                                             int32_t AReadcnt,
                                             TRequestResponseEvent AResponseEvent)
    : FStk_cd(std::move(AStk_cd)), FReadcnt(AReadcnt) {
  // The derived class chooses the DSO id, and the input block is later opened under that same id,
  // so both rosters can share one PrepareRequest.
  FDSOId = std::move(ADSOId);
  FStockCode = FStk_cd;
  FOnRequestResponse = std::move(AResponseEvent);
  UpdateReqJO("stk_cd", FStk_cd);
  UpdateReqJO("readcnt", FReadcnt);
}

void TCompanyRosterRequest::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("stk_cd", FStk_cd);
  in.L("readcnt", FReadcnt);
}

TRequest333003::TRequest333003(std::string AStk_cd, int32_t AReadcnt,
                               TRequestResponseEvent AResponseEvent)
    : TCompanyRosterRequest("333003", std::move(AStk_cd), AReadcnt, std::move(AResponseEvent)) {}

// Starts from an empty result, so handling another reply does not append to old details. The
// period comes from the single row of OutBlock1 and the people from the rows of OutBlock2; without
// rows the details stay empty.
void TRequest333003::ProcessResponse() {
  FResultData = {};
  FResultData.StockCode = FStk_cd;
  FResultData.acc_ym = TReplyRow(FDSOId, "OutBlock1", 0).S("acc_ym");
  const int rows = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < rows; ++i) {
    const TReplyRow row(FDSOId, "OutBlock2", i);
    auto& detail = FResultData.details.emplace_back();
    detail.title_nm = row.S("title_nm");
    detail.nm = row.S("nm");
    detail.stk_cnt = row.L("stk_cnt");
    detail.carr = row.S("carr");
  }
  Complete();
}

// ---- TRequest333007 -------------------------------------------------------------------------

TRequest333007::TRequest333007(std::string AStk_cd, int32_t AReadcnt,
                               TRequestResponseEvent AResponseEvent)
    : TCompanyRosterRequest("333007", std::move(AStk_cd), AReadcnt, std::move(AResponseEvent)) {}

// Built like the roster above, with common and preferred holdings kept apart. Share counts are
// read as integers and the two ratios are cut to two decimals.
void TRequest333007::ProcessResponse() {
  FResultData = {};
  FResultData.StockCode = FStk_cd;
  FResultData.acc_ym = TReplyRow(FDSOId, "OutBlock1", 0).S("acc_ym");
  const int rows = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < rows; ++i) {
    const TReplyRow row(FDSOId, "OutBlock2", i);
    auto& detail = FResultData.details.emplace_back();
    detail.kor_nm = row.S("kor_nm");
    detail.rel = row.S("rel");
    detail.stkhldr_tp = row.S("stkhldr_tp");
    detail.noml_stk_cnt = row.L("noml_stk_cnt");
    detail.noml_stk_rt = TruncToDigits(row.F("noml_stk_rt"), 2);
    detail.prio_stk_cnt = row.L("prio_stk_cnt");
    detail.prio_stk_rt = TruncToDigits(row.F("prio_stk_rt"), 2);
  }
  Complete();
}

// ---- TRequest333013 -------------------------------------------------------------------------

TRequest333013::TRequest333013(TGrowthScreenInputs AInputs, TRequestResponseEvent AResponseEvent)
    : FInputs(std::move(AInputs)) {
  FDSOId = "333013";
  FOnRequestResponse = std::move(AResponseEvent);
  // The visitor is generic because the inputs have different types, and UpdateJO receives each in
  // its own type.
  EachScreenInput(FInputs, [this](const char* AName, const auto& AValue) {
    UpdateJO(FReqJO.get(), AName, AValue);
  });
}

void TRequest333013::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  EachScreenInput(FInputs, [&](const char* AName, const auto& AValue) {
    using T = std::decay_t<decltype(AValue)>;
    // The branch is picked at compile time for each input type. An ordinary if would have to
    // compile every writer for every type, and a number cannot be passed as the text argument.
    if constexpr (std::is_same_v<T, std::string>) {
      in.S(AName, AValue);
    } else if constexpr (std::is_same_v<T, double>) {
      WriteFinanceDouble(FDSOId, "InBlock1", AName, AValue);
    } else {
      in.L(AName, AValue);
    }
  });
}

// Yields at most one forecast: the first of four year columns that holds a usable year. If none
// does, the result stays empty and the request still completes.
void TRequest333013::ProcessResponse() {
  FResultArrays.clear();
  const TReplyRow years(FDSOId, "OutBlock1", 0);
  const TReplyRow grid(FDSOId, "OutBlock2", 0);
  for (int i = 0; i < 4; ++i) {
    // The first column's field is plain "yy"; the others are "yy1", "yy2" and "yy3".
    const std::string field = i == 0 ? std::string("yy") : platform::Format("yy%d", i);
    std::string year = years.S(field.c_str());
    // A fiscal year written "2023/24" names its year by the second part.
    const std::vector<std::string> parts = platform::SplitString(year, "/");
    if (parts.size() >= 2) year = platform::Trim(parts[1]);
    const int n = platform::StrToIntDef(year, 0);
    // An empty or non-numeric year becomes 0 through StrToIntDef, and the next column is tried.
    if (n <= 0) continue;
    TFinanceDataDetail detail;
    detail.IsForecast = true;
    // The forecast is labelled one year after the column's year: "2023/24" gives 24 and so "2025".
    // The padding keeps a single digit valid, as 8 gives "2009".
    detail.DateText = platform::Format("20%.2d", n + 1);
    // Grid fields are named by item and then by column counted from 1, so the second item of the
    // first column is "grid21".
    const auto amount = [&](int item) {
      return grid.D(platform::Format("grid%d%d", item, i + 1).c_str());
    };
    detail.SalesAmt = amount(1);
    detail.BizProfit = amount(2);
    detail.NetProfit = amount(3);
    FResultArrays.push_back(std::move(detail));
    // Later columns are not read once one year has been accepted.
    break;
  }
  Complete();
}

// ---- TRequest334001 -------------------------------------------------------------------------

TRequest334001::TRequest334001(TStockFinanceDic& ATotalDic, uint8_t AJanggubun, uint8_t AGubun,
                               uint8_t AGubun2, int32_t AFormgubun, const TNextData& ANextData,
                               int ANextReqId, TRequestResponseEvent AResponseEvent)
    : FTotalDic(ATotalDic),
      FJanggubun(AJanggubun),
      FGubun(AGubun),
      FGubun2(AGubun2),
      FFormgubun(AFormgubun),
      FNextData(ANextData) {
  FDSOId = "334001";
  FAutoReleseData = false;
  // A positive id marks a continuation, and PrepareRequest then sends the cursor in FNextData
  // along with the inputs.
  FNextReqId = ANextReqId;
  FOnRequestResponse = std::move(AResponseEvent);
  UpdateReqJO("janggubun", FJanggubun);
  UpdateReqJO("gubun", FGubun);
  UpdateReqJO("gubun2", FGubun2);
  UpdateReqJO("formgubun", FFormgubun);
}

void TRequest334001::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.B("janggubun", FJanggubun);
  in.B("gubun", FGubun);
  in.B("gubun2", FGubun2);
  in.L("formgubun", FFormgubun);
  // The first page has no cursor. Later pages return the three values read from the previous
  // reply, which tell the engine where to go on.
  if (FNextReqId > 0) {
    auto& api = Quorel::QuorelApi();
    api.SetTRFieldLong(FDSOId, "NextBlock1", "seq", FNextData.NextSeq);
    api.SetTRFieldString(FDSOId, "NextBlock1", "shtcode", FNextData.NextShtCode);
    WriteFinanceDouble(FDSOId, "NextBlock1", "gubunrate", FNextData.NextGubunRate);
  }
}

// Adds one page of the ranking to both dictionaries and decides whether another page follows. If
// earlier pages gave A and B and this one brings C, A and D, then C is stored, A ends the ranking
// and D is not read.
void TRequest334001::ProcessResponse() {
  FNextExists = TReplyRow(FDSOId, "OutBlock2", 0).B("next") != 0;
  const int rows = RowCount(FDSOId, "OutBlock1");
  for (int i = 0; i < rows; ++i) {
    const TReplyRow row(FDSOId, "OutBlock1", i);
    const std::string code = QuorelLib().GetStockCode(row.S("jongname"));
    TStockFinanceData data;
    ReadRatios([&](const char* AField) { return row.D(AField); }, data);
    data.LoanVol = row.L("loanvol");
    data.SaleAdd = row.D("saleadd");
    // The reply names the rate "gubunreate", unlike the request.
    const TReplyRow next(FDSOId, "NextBlock1", 0);
    // The cursor comes from row 0 of NextBlock1 whatever row the loop is at. Because it is read
    // inside the loop, a reply without rows leaves the previous cursor in place.
    FNextData.NextSeq = next.L("seq");
    FNextData.NextShtCode = next.S("shtcode");
    FNextData.NextGubunRate = next.D("gubunreate");
    if (FTotalDic.contains(code)) {
      // The ranking came round to stocks already collected.
      FIsEnded = true;
      // Overrides the engine's own sign that more pages exist, so the block after the loop closes
      // the request.
      FNextExists = false;
      break;
    }
    // FResultDic receives what this request found, while FTotalDic is the one checked for repeats.
    FResultDic[code] = data;
    FTotalDic[code] = data;
  }
  // The next id and the done flag are set before the notification, so the callback can already
  // tell whether to ask for another page.
  if (FNextExists) {
    FNextReqId = FReqId;
    FIsReqDone = false;
  } else {
    FNextReqId = -1;
    FIsReqDone = true;
  }
  NotifyResponse();
}

// ---- TRequest334001Stock --------------------------------------------------------------------

TRequest334001Stock::TRequest334001Stock(std::string AStockCode,
                                         TRequestResponseEvent AResponseEvent) {
  FDSOId = "334001";
  FStockCode = std::move(AStockCode);
  // Looked up from FStockCode, which therefore has to be assigned first.
  FJangGubun = QuorelLib().GetJangCode(FStockCode);
  FOnRequestResponse = std::move(AResponseEvent);
  UpdateReqJO("janggubun", FJangGubun);
  UpdateReqJO("gubun", FGubun);
  UpdateReqJO("gubun2", FGubun2);
  UpdateReqJO("gubun3", FGubun3);
  UpdateReqJO("formgubun", FFormgubun);
}

// Uses the same DSO as the ranking, but adds gubun3 and the stock code and sends no continuation
// block, since one row is expected.
void TRequest334001Stock::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.B("janggubun", FJangGubun);
  in.B("gubun", FGubun);
  in.B("gubun2", FGubun2);
  in.B("gubun3", FGubun3);
  in.S("jongcode", FStockCode);
  in.L("formgubun", FFormgubun);
}

// The old result is cleared first and counts as invalid until a matching row is found. Completion
// is notified either way, so a consumer has to look at the validity flag before using the ratios.
void TRequest334001Stock::ProcessResponse() {
  FStockFinanceData = {};
  FIsDataValid = false;
  const TReplyRow row(FDSOId, "OutBlock1", 0);
  // The row count is tested first, so no name is read from an empty reply. The reply names the
  // stock by its name, which is turned back into a code and compared with the requested one.
  if (RowCount(FDSOId, "OutBlock1") > 0 &&
      QuorelLib().GetStockCode(row.S("jongname")) == FStockCode) {
    FIsDataValid = true;
    ReadRatios([&](const char* AField) { return row.F(AField); }, FStockFinanceData);
    FStockFinanceData.LoanVol = row.L("loanvol");
    FStockFinanceData.SaleAdd = TruncToDigits(row.F("saleadd"), 2);
  }
  Complete();
}

// ---- TRequest337012 -------------------------------------------------------------------------

TRequest337012::TRequest337012(std::string AJongcode, int32_t AItemgbn, int32_t ASetlgbn,
                               int32_t ACondgbn, int32_t AExptgbn,
                               TRequestResponseEvent AResponseEvent)
    : FJongCode(std::move(AJongcode)),
      FItemgbn(AItemgbn),
      FSetlgbn(ASetlgbn),
      FCondgbn(ACondgbn),
      FExptgbn(AExptgbn) {
  FDSOId = "337012";
  // ProcessResponse files the amounts under FStockCode and ResultArrays looks them up under
  // FJongCode, so the two have to stay equal.
  FStockCode = FJongCode;
  FOnRequestResponse = std::move(AResponseEvent);
  UpdateReqJO("jongcode", FJongCode);
  UpdateReqJO("itemgbn", FItemgbn);
  UpdateReqJO("setlgbn", FSetlgbn);
  UpdateReqJO("condgbn", FCondgbn);
  UpdateReqJO("exptgbn", FExptgbn);
}

void TRequest337012::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("jongcode", FJongCode);
  in.L("itemgbn", FItemgbn);
  in.L("setlgbn", FSetlgbn);
  in.L("condgbn", FCondgbn);
  in.L("exptgbn", FExptgbn);
}

// Reads an amount that may carry a prefix in double braces, parentheses and thousands separators.
// "{{x}}(1,234)" is flagged as an estimate, loses its prefix and its punctuation, becomes 1234,
// then 12.34, and is returned as 12.3.
double TRequest337012::ReadAmount(const std::string& AText, bool& AIsEstimate) {
  std::string text = AText;
  // Has to be decided before the parentheses are removed below. Both must be present somewhere in
  // the text.
  AIsEstimate = platform::ContainsText(text, "(") && platform::ContainsText(text, ")");
  if (platform::ContainsText(text, "{{") && platform::ContainsText(text, "}}")) {
    text = platform::Trim(text.substr(text.find("}}") + 2));
  }
  std::erase_if(text, [](char c) { return c == '(' || c == ')' || c == ','; });
  // Text that is not a whole number after the cleaning counts as 0, so an empty cell and a real
  // zero give the same amount.
  return TruncToDigits(platform::StrToIntDef(platform::Trim(text), 0) / 100.0, 1);
}

// Merges one reply into the cached periods of the stock. FItemgbn says which of three amounts the
// reply carries, so a period is filled completely by separate requests for items 0, 1 and 2.
void TRequest337012::ProcessResponse() {
  FinanceDataDetailDicCore().ExecDic(FStockCode, [this](auto& ADic) {
    const TReplyRow periods(FDSOId, "OutBlock1", 0);
    const TReplyRow values(FDSOId, "OutBlock2", 0);
    // Leaves just the lambda: the cache stays as it was and Complete still runs.
    if (values.S("jongname").empty()) return;
    // Both lists are walked with the same index, so each period name has to stand at the same
    // place as its value. The last pair ends in "e" instead of a digit.
    static constexpr const char* kPeriods[] = {"date0", "date1", "date2",
                                               "date3", "date4", "datee"};
    static constexpr const char* kValues[] = {"value0", "value1", "value2",
                                              "value3", "value4", "valuee"};
    for (int k = 0; k < 6; ++k) {
      const std::string period = periods.S(kPeriods[k]);
      if (period.empty()) continue;
      bool estimate = false;
      const double amount = ReadAmount(values.S(kValues[k]), estimate);
      // An existing entry is kept, which preserves the amounts that replies for other items stored
      // for the same period.
      auto [entry, added] = ADic.try_emplace(period);
      if (added) entry->second.DateText = period;
      TFinanceDataDetail& detail = entry->second;
      // Once any item of a period is an estimate, the whole period stays one, even if a later item
      // arrives without parentheses.
      detail.IsForecast = detail.IsForecast || estimate;
      switch (FItemgbn) {
        case 0: detail.SalesAmt = amount; break;
        case 1: detail.BizProfit = amount; break;
        case 2: detail.NetProfit = amount; break;
        default: break;
      }
    }
  });
  Complete();
}

// Returns at most ten periods, newest first, as copies that no longer depend on the cache. It
// reads whatever the cache holds at the time of the call, including amounts stored by other
// requests for the same stock.
std::vector<TFinanceDataDetail> TRequest337012::ResultArrays() const {
  std::vector<TFinanceDataDetail> result;
  try {
    FinanceDataDetailDicCore().ExecDic(FJongCode, [&](const auto& ADic) {
      std::vector<TFinanceDataDetail> taken;
      int forecasts = 0;
      for (const auto& [period, detail] : ADic) {
        if (!detail.IsValid()) continue;
        taken.push_back(detail);
        if (detail.IsForecast) ++forecasts;
      }
      const int actuals = static_cast<int>(taken.size()) - forecasts;
      // The newest period comes first. The index arithmetic below counts on the estimates being
      // later than the actual periods and so filling the front of the list.
      std::sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) {
        return platform::CompareText(a.DateText, b.DateText) > 0;
      });
      // Without estimates this takes up to ten of the latest actual periods. With no valid periods
      // at all, last is -1 and the copying loop does not run.
      int first = 0, last = std::min(actuals, 10) - 1;
      if (forecasts > 0) {
        // The nearest estimates that leave room for the latest actual periods, at least one.
        first = std::max(forecasts - std::max(10 - actuals, 1), 0);
        // With 3 estimates and 12 actuals, first is 2 and last is 11: one estimate and nine
        // actuals. With 3 and 8, first is 1 and last is 10: two estimates and eight actuals. With
        // 3 and 5, all eight are taken.
        last = std::min(first + 9, static_cast<int>(taken.size()) - 1);
      }
      for (int i = first; i <= last; ++i) result.push_back(taken[i]);
    });
  } catch (...) {
    // A failure is logged and ends as an empty list, so callers do not get a partial selection or
    // an exception from the try block.
    const std::string message = platform::DescribeException(std::current_exception());
    MyDebug().DebugOutput("TRequest337012.GetResultArrays===>Exception=%s", {message}, true);
    MyDebug().DebugOutput("TRequest337012.GetResultArrays===>Exception=%s", {message}, false, true,
                          "예측실적_Exception");
    result.clear();
  }
  return result;
}

// ---- TRequest337021 -------------------------------------------------------------------------

TRequest337021::TRequest337021(std::string AJongcode, int32_t ADatagbn, int32_t ASetlgbn,
                               int32_t ACongbn, TRequestResponseEvent AResponseEvent)
    : FJongCode(std::move(AJongcode)), FDatagbn(ADatagbn), FSetlgbn(ASetlgbn), FCongbn(ACongbn) {
  FDSOId = "337021";
  FStockCode = FJongCode;
  FOnRequestResponse = std::move(AResponseEvent);
  UpdateReqJO("jongcode", FJongCode);
  UpdateReqJO("datagbn", FDatagbn);
  UpdateReqJO("setlgbn", FSetlgbn);
  UpdateReqJO("congbn", FCongbn);
}

void TRequest337021::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.S("jongcode", FJongCode);
  in.L("datagbn", FDatagbn);
  in.L("setlgbn", FSetlgbn);
  in.L("congbn", FCongbn);
}

// Picks the sales, operating profit and net profit rows out of a statement by their Korean names
// and spreads each over the period columns. The outcome counts as valid when all three were found
// with at least one figure other than zero; otherwise the gaps are logged.
void TRequest337021::ProcessResponse() {
  FFinanceData = {};
  FFinanceData.Clear();
  // A settlement value of 0 means quarters, and every other value is treated as years.
  FFinanceData.PeriodType = FSetlgbn == 0 ? ::Data::Types::TFinanceDataPeriodType::fdQurter
                                          : ::Data::Types::TFinanceDataPeriodType::ftYear;
  auto& values = FFinanceData.Values;
  for (int i = 0; i < TFinanceData::kValueCount; ++i) {
    values[i].Idx = i;
    // The dates are split over two blocks while their numbering runs on: index 4 reads "date5"
    // from OutBlock1 and index 5 reads "date6" from OutBlock3.
    const TReplyRow dates(FDSOId, i < 5 ? "OutBlock1" : "OutBlock3", 0);
    values[i].DateText = dates.S(platform::Format("date%d", i + 1).c_str());
  }

  bool salesFound = false, bizFound = false, netFound = false, allZero = true;
  const int rows = RowCount(FDSOId, "OutBlock2");
  for (int r = 0; r < rows; ++r) {
    const TReplyRow row(FDSOId, "OutBlock2", r);
    const std::string name = row.S("name");
    double rowValues[TFinanceData::kValueCount];
    for (int i = 0; i < TFinanceData::kValueCount; ++i) {
      // Values are cut before they are tested for zero, so 0.004 counts as zero in the check
      // further down.
      rowValues[i] = TruncToDigits(row.D(platform::Format("value%d", i + 1).c_str()), 2);
    }
    // Points to the field this row fills, which lets one loop store all three kinds of row. It
    // stays null for rows that are not wanted.
    double TFinanceDataDetail::*target = nullptr;
    // Sales and operating profit are matched at the start of the name, so a longer name that
    // merely contains the words is not taken. Net profit is matched anywhere in the name.
    if (name.starts_with("매출액")) {
      target = &TFinanceDataDetail::SalesAmt;
      salesFound = true;
    } else if (!platform::ContainsText(name, "매출원가") &&
               !platform::ContainsText(name, "매출총이익")) {
      if (name.starts_with("영업이익") || name.starts_with("영업손익")) {
        target = &TFinanceDataDetail::BizProfit;
        bizFound = true;
      } else if (platform::ContainsText(name, "당기순이익")) {
        target = &TFinanceDataDetail::NetProfit;
        netFound = true;
      }
    }
    if (!target) continue;
    for (int i = 0; i < TFinanceData::kValueCount; ++i) {
      // If several rows match the same kind, the later one overwrites the earlier.
      values[i].*target = rowValues[i];
      if (rowValues[i] != 0) allZero = false;
    }
  }

  // A single kind may be zero throughout as long as another has a figure.
  const bool valid = salesFound && bizFound && netFound && !allZero;
  if (!valid) {
    const std::string stockName = Stocks::Stocks().StockName(FStockCode);
    const std::string json = FFinanceData.ToJson();
    // The formats take the same four arguments, so the log lines differ in their text alone.
    const auto log = [&](const char* AFormat) {
      MyDebug().DebugOutput(AFormat, {stockName, FStockCode, rows, json}, false, true,
                            kFinanceMissingTag);
    };
    // Written for every invalid reply, followed by one line per missing kind. When all three rows
    // exist but hold zeros, this is the sole line.
    log("StockName=%s|StockCode=%s|RowCount=%d|%s");
    if (!salesFound) log("-->누락|매출액|StockName=%s|StockCode=%s|RowCount=%d|%s");
    if (!bizFound) log("-->누락|영업이익|StockName=%s|StockCode=%s|RowCount=%d|%s");
    if (!netFound) log("-->누락|당기순이익|StockName=%s|StockCode=%s|RowCount=%d|%s");
  }
  // Validity and the derived figures are settled before Complete, because the consumer reads them
  // in its callback. ExecCalc is skipped for an invalid statement, whose raw values remain.
  FIsValid = valid;
  if (valid) FFinanceData.ExecCalc();
  Complete();
}

}  // namespace Hts::Quorel::Requests::DSO
