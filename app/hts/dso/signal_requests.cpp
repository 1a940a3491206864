/*
 * Sends the signal, supply-and-demand and screening requests to the engine and turns the replies
 * into results. A constructor keeps the inputs, PrepareRequest writes them field by field into the
 * input block, and ProcessResponse reads the output blocks and then announces the response.
 * Supply-and-demand rows mostly become typed records keyed by date or stock code, while the signal
 * and screening rows, and those of TRequest323037, become JSON objects in the response document.
 * Except in TRequest308005, the inputs also go into the request document, from which
 * TRequest323040Genral and the screening lists can be built again.
 */
#include "app/hts/dso/signal_requests.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/foundation/sys_utils.h"
#include "app/hts/dso/dso_support.h"
#include "app/hts/quorel_lib.h"
#include "platform/text.h"

namespace Hts::Quorel::Requests::DSO {

using Lib::QuorelLib;
using Lib::TQuorelLib;
using OpenApi::Libs::Quorel::Dll::Api::TQuorelApi;

namespace {

constexpr std::string_view kTagTodayPicksRaw = "DSO_TODAYPICKS_RAW";
constexpr std::string_view kTagTodayPicks = "DSO_TODAYPICKS";
// The adjacent literals join into one string, whose single %d takes the signal type.
constexpr std::string_view kSignalRawFormat =
    "신호=%d|테스트|"
    "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-="
    "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";
// The code the index rows hand to the row-date reader.
constexpr const char* kIndexRowStockCode = "005930";

// Lenient reads of a request document: a missing or unreadable member is 0 or empty.
int32_t JoInt(const TJsonObject& AJO, std::string_view AKey) {
  // The member is taken as text and trimmed before conversion, so " 12 " yields 12 while "abc"
  // falls back to 0.
  return platform::StrToIntDef(platform::Trim(TJsonUtil::GetJOText(&AJO, AKey)), 0);
}

// Unlike JoInt, this accepts only a JSON number: a date stored as text reads as 0. That fits
// "_date", which the TRequest323040Genral constructor stores as the raw date value.
platform::TDateTime JoDateTime(const TJsonObject& AJO, const char* AKey) {
  const auto it = AJO.find(AKey);
  return it != AJO.end() && it->is_number() ? it->get<double>() : 0;
}

// The values of a date-keyed dictionary, newest first.
template <typename T>
std::vector<T> NewestFirst(const std::map<platform::TDateTime, T>& AByDate) {
  // The map keeps its keys ascending, so walking it backwards gives the newest first: keys 45000,
  // 45001, 45002 come out as 45002, 45001, 45000. The values are copied and the map stays intact,
  // which TRequest323038 needs because it goes on using its dictionary.
  std::vector<T> result;
  result.reserve(AByDate.size());
  for (auto it = AByDate.rbegin(); it != AByDate.rend(); ++it) result.push_back(it->second);
  return result;
}

// Fills a row object with fields of one reply row under their own names, each read by its kind:
// 's' text, 'i' 32-bit integer, 'f' single-precision float, 'd' double.
void ReadRowObject(TRequest& ARequest, TJsonObject& AObject, const char* ABlock, int AIndex,
                   std::initializer_list<std::pair<char, const char*>> AFields) {
  for (const auto& [kind, field] : AFields) {
    switch (kind) {
      case 's':
        ARequest.UpdateJOString(&AObject, ARequest.DSOId(), ABlock, field, AIndex);
        break;
      case 'i':
        ARequest.UpdateJOInteger(&AObject, ARequest.DSOId(), ABlock, field, AIndex);
        break;
      case 'f':
        ARequest.UpdateJOFloat(&AObject, ARequest.DSOId(), ABlock, field, AIndex);
        break;
      // Not only 'd' but any letter without a case of its own ends up here and is read as a
      // double.
      default:
        ARequest.UpdateJODouble(&AObject, ARequest.DSOId(), ABlock, field, AIndex);
        break;
    }
  }
}

// Every row of a block appended to the array of the same name in the response document.
void ReadRows(TRequest& ARequest, const char* ABlock,
              std::initializer_list<std::pair<char, const char*>> AFields) {
  // The reference stays usable through the loop because fields are written to a separate row
  // object, and the document itself changes only by appending to this array.
  TJsonObject& rows = RowArray(ARequest.RespJO(), ABlock);
  for (int i = 0, n = RowCount(ARequest.DSOId(), ABlock); i < n; ++i) {
    // A new object per row keeps a field of the previous row from carrying over, and it is moved
    // from at the end of the pass.
    TJsonObject row = TJsonObject::object();
    ReadRowObject(ARequest, row, ABlock, i, AFields);
    rows.push_back(std::move(row));
  }
}

}  // namespace

// ---- TRequest308005 -------------------------------------------------------------------------

TRequest308005::TRequest308005(int32_t ASignalType, std::string AStockCode,
                               TRequestResponseEvent AResponseEvent)
    : FSignalType(ASignalType) {
  // Neither input is mirrored into the request document here, unlike in the other constructors of
  // these requests.
  FDSOId = "308005";
  FReqType = TReqType::rtTodayPick;
  FStockCode = std::move(AStockCode);
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest308005::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  // The signal type travels in the field named "dummy"; there is no separate field for it.
  in.L("dummy", FSignalType);
  in.S("shtcode", FStockCode);
}

void TRequest308005::ProcessResponse() {
  // Further pages are announced but never asked for.
  if ((TReplyRow(FDSOId, "OutBlock1", 0).L("next") & 0xFF) != 0) {
    // The test looks at the low byte of "next" alone: 256 would count as no further page, 257 as
    // one. The announcement is only logged, and the rows of this page are processed as usual.
    MyDebug().DebugOutput("매매시그널-NEXT !!!!", true);
  }
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    // The stock code is derived from the name in the row, and it serves both as the "#" member and
    // as the key the signal is filed under.
    const std::string code =
        TQuorelApi::MyStkNameToStocCode(TReplyRow(FDSOId, "OutBlock2", i).S("jongname"));
    // The braces make an object rather than an array, because nlohmann::json treats a list of
    // two-item lists headed by strings as key and value pairs.
    TJsonObject signal = {{"#", code}};
    ReadRowObject(*this, signal, "OutBlock2", i,
                  {{'s', "jongname"}, {'s', "basedate"}, {'s', "fighttime"}, {'i', "fightjuka"},
                   {'i', "curjuka"}, {'s', "selldate"}, {'s', "selltime"}, {'i', "selljuka"},
                   {'s', "timeunit"}, {'s', "signal"}, {'s', "selltype"}, {'f', "sellrate"},
                   {'f', "currate"}, {'s', "rightgb"}, {'s', "rightdt"}});
    // Signals are grouped by stock code: rows for stocks A, B, A leave two entries under A, in
    // reply order, and one under B.
    RowArray(*FRespJO, code).push_back(std::move(signal));
  }
  MyDebug().DebugOutput(kSignalRawFormat, {FSignalType}, false, true, kTagTodayPicksRaw);
  // The request is marked finished, with no page to follow, before NotifyResponse runs, so the
  // callback already sees the final state.
  FIsReqDone = true;
  FNextReqId = -1;
  MyDebug().DebugOutput("--------------> 매매시그널 수신|유형=%d|Count=%d", {FSignalType, count},
                        false, true, kTagTodayPicks);
  // An empty reply gets here too: the loop adds nothing, the log shows a count of 0 and the
  // response is still announced.
  NotifyResponse();
}

// ---- TRequest323036 -------------------------------------------------------------------------

TRequest323036::TRequest323036(uint8_t AReadCount, uint8_t AJang_gubun, std::string AJongcode,
                               uint8_t AVolmoney_gubun, uint8_t ADay_gubun, uint8_t AMeme_gubun,
                               std::string AStartDate, std::string AEndDate,
                               TRequestResponseEvent AResponseEvent)
    : FReadCount(AReadCount), FJang_gubun(AJang_gubun), FVolmoney_gubun(AVolmoney_gubun),
      FDay_gubun(ADay_gubun), FMeme_gubun(AMeme_gubun), FStartDate(std::move(AStartDate)),
      FEndDate(std::move(AEndDate)) {
  FDSOId = "323036";
  FStockCode = std::move(AJongcode);
  FOnRequestResponse = std::move(AResponseEvent);
  // The request document gets the same eight values, under the same names, that PrepareRequest
  // writes to the engine. An input added to one place has to be added to the other, or the
  // document no longer describes what was sent.
  UpdateReqJO("readcount", FReadCount);
  UpdateReqJO("jang_gubun", FJang_gubun);
  UpdateReqJO("jongcode", FStockCode);
  UpdateReqJO("volmoney_gubun", FVolmoney_gubun);
  UpdateReqJO("day_gubun", FDay_gubun);
  UpdateReqJO("meme_gubun", FMeme_gubun);
  UpdateReqJO("startdate", FStartDate);
  UpdateReqJO("enddate", FEndDate);
}

void TRequest323036::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.B("readcount", FReadCount);
  in.B("jang_gubun", FJang_gubun);
  in.S("jongcode", FStockCode);
  in.B("volmoney_gubun", FVolmoney_gubun);
  in.B("day_gubun", FDay_gubun);
  in.B("meme_gubun", FMeme_gubun);
  in.S("startdate", FStartDate);
  in.S("enddate", FEndDate);
}

void TRequest323036::ProcessResponse() {
  // Clearing the list and collecting in a local map means that a reused object holds the rows of
  // its latest reply only.
  FResultArrays.clear();
  std::map<platform::TDateTime, TSPDetail> byDate;
  for (int i = 0, n = RowCount(FDSOId, "OutBlock2"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock2", i);
    const platform::TDateTime date = GetSPDate(row.S("date"), FStockCode);
    // A row without a usable date is dropped, since the date is the key of the map and decides the
    // order of the result.
    if (date <= 0) continue;
    TSPDetail detail;
    detail.T = date;
    detail.F = row.F("fore");
    detail.K = row.F("ki");
    detail.R = row.F("ant");
    detail.FI = row.F("stock");
    detail.IR = row.F("ins");
    detail.IT = row.F("tu");
    detail.PF = row.F("samo");
    detail.BK = row.F("bank");
    detail.EF = row.F("jong");
    detail.FD = row.F("kigeum");
    detail.ET = row.F("etc");
    detail.PR = row.F("prog");
    detail.GV = row.F("gov");
    detail.FR = row.F("fore1");
    detail.FN = row.F("fore2");
    // This is a sum of two fields read just above, so it has to follow them: 120 and -30 give 90.
    detail.M = detail.FR + detail.FN;
    detail.C = row.L("curjuka");
    detail.CH = row.L("debi");
    detail.CR = TruncToDigits(row.F("debirate"), 2);
    // The fraction is cut toward zero, so 1234.9 becomes 1234, and the 64-bit cast leaves room for
    // volumes beyond the 32-bit range.
    detail.V = static_cast<int64_t>(std::trunc(row.D("volume")));
    // One record remains per date: when a date comes twice, the later row of the reply replaces
    // the earlier one.
    byDate[date] = detail;
  }
  FResultArrays = NewestFirst(byDate);
  Complete();
}

// ---- TRequest323037 -------------------------------------------------------------------------

TRequest323037::TRequest323037(const TSPDataDic* /*ATotalDic*/, std::string AStockCode,
                               TRequestResponseEvent AResponseEvent)
    : TRequest323037(QuorelLib().GetJangCode(AStockCode), AStockCode, 0, 0,
                     std::move(AResponseEvent)) {}

// The shorter constructor ends up here with the market code looked up from the stock code and both
// selectors 0; its dictionary argument is ignored. It passes the code as a copy because the same
// call also reads it for the lookup, and the order in which arguments are evaluated is not fixed.
TRequest323037::TRequest323037(uint8_t AJang_gubun, std::string AJongcode, uint8_t AVol_gubun,
                               uint8_t ASum_gubun, TRequestResponseEvent AResponseEvent)
    : FJang_gubun(AJang_gubun), FVol_gubun(AVol_gubun), FSum_gubun(ASum_gubun),
      FJongCode(AJongcode) {
  FDSOId = "323037";
  // Moving the parameter is possible only now: FJongCode was copied from it in the initializer
  // list, which runs before the body.
  FStockCode = std::move(AJongcode);
  FOnRequestResponse = std::move(AResponseEvent);
  UpdateReqJO("jang_gubun", FJang_gubun);
  UpdateReqJO("jongcode", FJongCode);
  UpdateReqJO("vol_gubun", FVol_gubun);
  UpdateReqJO("sum_gubun", FSum_gubun);
}

void TRequest323037::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.B("jang_gubun", FJang_gubun);
  in.S("jongcode", FJongCode);
  in.B("vol_gubun", FVol_gubun);
  in.B("sum_gubun", FSum_gubun);
}

void TRequest323037::ProcessResponse() {
  // The rows go straight into the response document under "OutBlock1", in reply order, with no
  // date check and no merging of duplicates as in the neighbouring requests.
  ReadRows(*this, "OutBlock1",
           {{'s', "seq"}, {'d', "fore"}, {'d', "ki"}, {'d', "stock"}, {'d', "ins"},
            {'d', "tuja"}, {'d', "samo"}, {'d', "bank"}, {'d', "jong"}, {'d', "kigeum"},
            {'d', "gov"}, {'d', "etc"}, {'d', "prog"}, {'i', "curjuka"}, {'i', "debi"},
            {'d', "debirate"}, {'d', "volume"}});
  Complete();
}

// ---- TRequest323038 -------------------------------------------------------------------------

TRequest323038::TRequest323038(uint8_t AReadCount, std::string AStockCode,
                               platform::TDateTime AEndDate, TRequestResponseEvent AResponseEvent)
    : TRequest323038(AReadCount, QuorelLib().GetJangCode(AStockCode), AStockCode, 1, 0,
                     DateText(AEndDate), std::move(AResponseEvent)) {
  // Assigned in the body because a constructor that delegates to another cannot initialise members
  // itself. The other constructor takes the end date as text and does not set this member.
  FEndDateTime = AEndDate;
}

// The shorter constructor arrives here with "sun_gubun" 1 and "day_gubun" 0, the market code
// looked up from the stock code, and the end date already turned into text.
TRequest323038::TRequest323038(uint8_t AReadCount, uint8_t AJang_gubun, std::string AJongcode,
                               uint8_t ASun_gubun, uint8_t ADay_gubun, std::string AEndDate,
                               TRequestResponseEvent AResponseEvent)
    : FReadCount(AReadCount), FJang_gubun(AJang_gubun), FSun_gubun(ASun_gubun),
      FDay_gubun(ADay_gubun), FJongCode(AJongcode), FEndDate(std::move(AEndDate)) {
  FDSOId = "323038";
  FStockCode = std::move(AJongcode);
  FOnRequestResponse = std::move(AResponseEvent);
  UpdateReqJO("readcount", FReadCount);
  UpdateReqJO("jang_gubun", FJang_gubun);
  UpdateReqJO("jongcode", FJongCode);
  UpdateReqJO("sun_gubun", FSun_gubun);
  UpdateReqJO("day_gubun", FDay_gubun);
  UpdateReqJO("enddate", FEndDate);
}

void TRequest323038::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.B("readcount", FReadCount);
  in.B("jang_gubun", FJang_gubun);
  in.S("jongcode", FJongCode);
  in.B("sun_gubun", FSun_gubun);
  in.B("day_gubun", FDay_gubun);
  // Sent as the member stands: neither constructor takes a start date, and it is not mirrored into
  // the request document.
  in.S("startdate", FStartDate);
  in.S("enddate", FEndDate);
}

void TRequest323038::ProcessResponse() {
  // The dictionary is not cleared first, so further replies handled by the same object add to it,
  // and a date that comes again overwrites its earlier record.
  for (int i = 0, n = RowCount(FDSOId, "OutBlock2"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock2", i);
    const platform::TDateTime date = GetSPDate(row.S("date"), FStockCode);
    if (date <= 0) continue;
    TSPData data;
    // Clear comes before the assignments, since it resets the record for this stock and would
    // otherwise undo them.
    data.Clear(FStockCode);
    data.T = date;
    data.F = TruncToDigits(row.F("for_sun"), 0);
    data.M = TruncToDigits(row.F("mem_sun"), 0);
    data.K = TruncToDigits(row.F("ki_sun"), 0);
    data.R = TruncToDigits(row.F("ant_sun"), 0);
    FResultDic[date] = data;
    // After the loop this holds the last row of the reply with a usable date, which is not
    // necessarily the newest date. With no such row it keeps its former value.
    FSPData = data;
  }
  // The list is rebuilt from the whole dictionary, so it also covers dates kept from earlier
  // replies.
  FResultArray = NewestFirst(FResultDic);
  Complete();
}

// ---- TRequest323040Genral -------------------------------------------------------------------

TRequest323040Genral::TRequest323040Genral(
    TSPDataDic* ADic, platform::TDateTime ADate, uint8_t AJang_gubun, uint8_t ASun_gubun,
    uint8_t AMeme_gubun, uint8_t ASumoney_gubun, uint8_t ADay_gubun, int32_t AJongcheck,
    std::string AJongcode, int32_t ACurjuka, int32_t ACurjuka_cb, int32_t AVolume,
    int32_t AVolume_cb, int32_t ARate, int32_t ARate_cb, int32_t AChoice, int32_t AExcept1,
    int32_t AExcept2, int32_t AExcept3, int32_t AExcept4, int32_t AExcept5, int32_t AExcept6,
    int32_t AMoney, int32_t AMoney_cb, int32_t AMoney_rg, int ANextReqId, int32_t ANextKey,
    TRequestResponseEvent AResponseEvent)
    : FDic(ADic), FNextKey(ANextKey), FDate(ADate), FStartDate(DateText(ADate)),
      FEndDate(FStartDate), FJang_gubun(AJang_gubun), FSun_gubun(ASun_gubun),
      FMeme_gubun(AMeme_gubun), FSumoney_gubun(ASumoney_gubun), FDay_gubun(ADay_gubun),
      FJongcheck(AJongcheck), FJongcode(std::move(AJongcode)),
      FFilters{ACurjuka, ACurjuka_cb, AVolume,  AVolume_cb, ARate,    ARate_cb,
               AChoice,  AExcept1,    AExcept2, AExcept3,   AExcept4, AExcept5,
               AExcept6, AMoney,      AMoney_cb, AMoney_rg} {
  // FEndDate is initialised from FStartDate, so FStartDate must be declared first in the class:
  // members are initialised in declaration order, whatever the list says. Both are the text of
  // ADate, so one request covers a single day.
  FDSOId = "323040";
  FReqType = TReqType::rtEtc;
  // Keeps the library's data when a page has been handled; the next page continues from it.
  FAutoReleseData = false;
  FNextReqId = ANextReqId;
  FOnRequestResponse = std::move(AResponseEvent);
  (*FReqJO)["_date"] = FDate;
  UpdateReqJO("oncreate", FOncreate);
  UpdateReqJO("jang_gubun", FJang_gubun);
  UpdateReqJO("sun_gubun", FSun_gubun);
  UpdateReqJO("meme_gubun", FMeme_gubun);
  UpdateReqJO("sumoney_gubun", FSumoney_gubun);
  UpdateReqJO("day_gubun", FDay_gubun);
  UpdateReqJO("startdate", FStartDate);
  UpdateReqJO("enddate", FEndDate);
  UpdateReqJO("jongcheck", FJongcheck);
  UpdateReqJO("jongcode", FJongcode);
  for (size_t i = 0; i < FFilters.size(); ++i) UpdateReqJO(FilterFields()[i], FFilters[i]);
}

// Rebuilds a request from a document the other constructor filled. Both date texts are derived
// again from "_date", so the stored "startdate" and "enddate" are not read. There is no caller's
// dictionary, and paging starts afresh with id -1 and key 0. The byte selectors are narrowed from
// 32 bits, so 257 would become 1.
TRequest323040Genral::TRequest323040Genral(const TJsonObject& AReqJO,
                                           TRequestResponseEvent AResponseEvent)
    : TRequest323040Genral(
          nullptr, JoDateTime(AReqJO, "_date"), static_cast<uint8_t>(JoInt(AReqJO, "jang_gubun")),
          static_cast<uint8_t>(JoInt(AReqJO, "sun_gubun")),
          static_cast<uint8_t>(JoInt(AReqJO, "meme_gubun")),
          static_cast<uint8_t>(JoInt(AReqJO, "sumoney_gubun")),
          static_cast<uint8_t>(JoInt(AReqJO, "day_gubun")), JoInt(AReqJO, "jongcheck"),
          TJsonUtil::GetJOText(&AReqJO, "jongcode"), JoInt(AReqJO, "curjuka"),
          JoInt(AReqJO, "curjuka_cb"), JoInt(AReqJO, "volume"), JoInt(AReqJO, "volume_cb"),
          JoInt(AReqJO, "rate"), JoInt(AReqJO, "rate_cb"), JoInt(AReqJO, "choice"),
          JoInt(AReqJO, "except1"), JoInt(AReqJO, "except2"), JoInt(AReqJO, "except3"),
          JoInt(AReqJO, "except4"), JoInt(AReqJO, "except5"), JoInt(AReqJO, "except6"),
          JoInt(AReqJO, "money"), JoInt(AReqJO, "money_cb"), JoInt(AReqJO, "money_rg"), -1, 0,
          std::move(AResponseEvent)) {}

// The names stand in the same order as the values in FFilters, and the index alone pairs them:
// index 6 is "choice" and AChoice, index 13 is "money" and AMoney. Reordering one list without the
// other would send values under the wrong fields.
const std::array<const char*, 16>& TRequest323040Genral::FilterFields() {
  static const std::array<const char*, 16> kFields = {
      "curjuka", "curjuka_cb", "volume",  "volume_cb", "rate",    "rate_cb",
      "choice",  "except1",    "except2", "except3",   "except4", "except5",
      "except6", "money",      "money_cb", "money_rg"};
  return kFields;
}

void TRequest323040Genral::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.B("oncreate", FOncreate);
  in.B("jang_gubun", FJang_gubun);
  in.B("sun_gubun", FSun_gubun);
  in.B("meme_gubun", FMeme_gubun);
  in.B("sumoney_gubun", FSumoney_gubun);
  in.B("day_gubun", FDay_gubun);
  in.S("startdate", FStartDate);
  in.S("enddate", FEndDate);
  in.L("jongcheck", FJongcheck);
  in.S("jongcode", FJongcode);
  for (size_t i = 0; i < FFilters.size(); ++i) in.L(FilterFields()[i], FFilters[i]);
  // The continuation key goes into a block of its own, apart from the input block. A request built
  // from a document sends 0 here.
  Quorel::QuorelApi().SetTRFieldLong(FDSOId, "NextBlock1", "bytekey", FNextKey, 0);
}

void TRequest323040Genral::ProcessResponse() {
  const TReplyRow head(FDSOId, "OutBlock1", 0);
  const int32_t next = head.L("next");
  // Replaces the key this page was asked with by the one the reply gives for the next page.
  FNextKey = TReplyRow(FDSOId, "NextBlock1", 0).L("bytekey");
  // The day is taken once from the header's "edate" and stamped on every row, so the rows differ
  // by stock code and not by date.
  const platform::TDateTime day = TQuorelLib::GetChartDayDate(head.S("edate"));
  for (int i = 0, n = RowCount(FDSOId, "OutBlock2"); i < n; ++i) {
    const TReplyRow row(FDSOId, "OutBlock2", i);
    TSPData data;
    data.Clear(row.S("jongcode"));
    data.T = day;
    data.F = row.F("for_sun");
    data.M = row.F("mem_sun");
    data.K = row.F("ki_sun");
    data.R = row.F("ant_sun");
    // The copy for the caller's dictionary, if one was given, has to be made before the next line
    // moves the record away. Both dictionaries are keyed by stock code and are not cleared here,
    // so a code that comes again replaces its record and the other records stay.
    if (FDic) (*FDic)[data.S] = data;
    FRequestDic[data.S] = std::move(data);
  }
  // Only the exact value 1 announces another page; any other value ends the request.
  if (next == 1) {
    // Freed by the queue with the library's data kept, so that the next page continues from it.
    FIsReqDone = false;
    // Naming its own id as the one to continue from links the next page to this request.
    FNextReqId = FReqId;
  } else {
    FIsReqDone = true;
    FNextReqId = -1;
  }
  // The callback runs once per page; FIsReqDone and FNextReqId, set just before, tell it whether
  // more is to come.
  NotifyResponse();
}

// ---- TRequest324008 -------------------------------------------------------------------------

TRequest324008::TRequest324008(uint8_t AJang, std::string AUpCode, std::string ABasedate,
                               uint8_t AVolmoneygubun, int32_t AReadCount,
                               TRequestResponseEvent AResponseEvent)
    : TRequest324008(AJang, std::move(AUpCode), std::string(), std::move(ABasedate),
                     AVolmoneygubun, AReadCount, 0, 0, std::string(), std::move(AResponseEvent)) {}

// The shorter constructor leaves the futures code and the start date empty and passes 0 for
// "mgubun" and "daygubun".
TRequest324008::TRequest324008(uint8_t AJang, std::string AUpCode, std::string AFutcode,
                               std::string ABasedate, uint8_t AVolmoneygubun, int32_t AReadCount,
                               int32_t AMgubun, int32_t ADaygubun, std::string AStartDate,
                               TRequestResponseEvent AResponseEvent)
    : FJang(AJang), FVolmoneygubun(AVolmoneygubun), FUpCode(std::move(AUpCode)),
      FFutcode(std::move(AFutcode)), FBasedate(std::move(ABasedate)),
      FStartDate(std::move(AStartDate)), FReadCount(AReadCount), FMgubun(AMgubun),
      FDaygubun(ADaygubun) {
  FDSOId = "324008";
  FOnRequestResponse = std::move(AResponseEvent);
  UpdateReqJO("jang", FJang);
  UpdateReqJO("upcode", FUpCode);
  UpdateReqJO("futcode", FFutcode);
  UpdateReqJO("basedate", FBasedate);
  UpdateReqJO("volmoneygubun", FVolmoneygubun);
  UpdateReqJO("readcount", FReadCount);
  UpdateReqJO("mgubun", FMgubun);
  UpdateReqJO("daygubun", FDaygubun);
  UpdateReqJO("startdate", FStartDate);
}

void TRequest324008::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.B("jang", FJang);
  // The code is kept and mirrored as text but sent as a number: "001" goes out as 1, and text that
  // is not a number as -1.
  in.L("upcode", platform::StrToIntDef(FUpCode, -1));
  in.S("futcode", FFutcode);
  in.S("basedate", FBasedate);
  in.B("volmoneygubun", FVolmoneygubun);
  in.L("readcount", FReadCount);
  in.L("mgubun", FMgubun);
  in.L("daygubun", FDaygubun);
  in.S("startdate", FStartDate);
}

void TRequest324008::ProcessResponse() {
  FResultArray.clear();
  std::map<platform::TDateTime, TJisuSPData> byDate;
  // Rows beyond kMaxRows are ignored. The limit applies to the reply's own order and before the
  // date check, so rows dropped below for their date still count toward it.
  const int count = std::min(RowCount(FDSOId, "OutBlock2"), kMaxRows);
  for (int i = 0; i < count; ++i) {
    const TReplyRow row(FDSOId, "OutBlock2", i);
    const platform::TDateTime date = GetSPDate(row.S("date"), kIndexRowStockCode);
    if (date <= 0) continue;
    TJisuSPData data;
    data.Clear();
    data.T = date;
    data.F = row.L("foresun");
    data.K = row.L("gigwansun");
    data.R = row.L("antsun");
    data.secsun = row.L("secsun");
    data.bosun = row.L("bosun");
    data.tusun = row.L("tusun");
    data.samosun = row.L("samosun");
    data.banksun = row.L("banksun");
    data.jongsun = row.L("jongsun");
    data.gisun = row.L("gisun");
    data.govsun = row.L("govsun");
    data.etcsun = row.L("etcsun");
    data.jisujuka = TruncToDigits(row.F("jisujuka"), 2);
    data.debi = TruncToDigits(row.F("debi"), 2);
    data.rate = TruncToDigits(row.F("rate"), 2);
    data.volume = row.D("volume");
    data.money = TruncToDigits(row.D("money"), 2);
    // As the map is local, only this reply counts, and the last row for a date wins.
    byDate[date] = data;
  }
  FResultArray = NewestFirst(byDate);
  Complete();
}

// ---- Screening lists ------------------------------------------------------------------------

TScreeningInputs TScreeningInputs::FromJO(const TJsonObject& AReqJO,
                                          const std::vector<const char*>& AFields) {
  TScreeningInputs inputs;
  inputs.Condnum = JoInt(AReqJO, "condnum");
  inputs.Conds = TJsonUtil::GetJOText(&AReqJO, "conds");
  // Every listed field gets an entry, 0 when the document lacks it, so the number and order of the
  // values depend on AFields and not on the document.
  for (const char* field : AFields) inputs.Values.emplace_back(field, JoInt(AReqJO, field));
  return inputs;
}

TScreeningInputs TScreeningInputs::Of(int32_t ACondnum, std::string AConds,
                                      const std::vector<const char*>& AFields,
                                      const std::vector<int32_t>& AValues) {
  TScreeningInputs inputs;
  inputs.Condnum = ACondnum;
  inputs.Conds = std::move(AConds);
  for (size_t i = 0; i < AFields.size(); ++i) {
    // Values are matched to fields by position. A short list is filled up with 0 and surplus
    // values are dropped: four values for the 28 fields of TRequest336200 set its own four kinds
    // and leave the 24 shared filters at 0.
    inputs.Values.emplace_back(AFields[i], i < AValues.size() ? AValues[i] : 0);
  }
  return inputs;
}

// Uses the same member names that FromJO reads, so a mirrored document can be turned back into the
// same inputs.
void TScreeningInputs::Mirror(TRequest& ARequest) const {
  ARequest.UpdateReqJO("condnum", Condnum);
  ARequest.UpdateReqJO("conds", Conds);
  for (const auto& [field, value] : Values) ARequest.UpdateReqJO(field, value);
}

// Apart from "conds", everything is written as a 32-bit integer, so a new field of another type
// would not fit into Values.
void TScreeningInputs::Write(const std::string& ADSOId) const {
  const auto in = InBlock(ADSOId);
  in.L("condnum", Condnum);
  in.S("conds", Conds);
  for (const auto& [field, value] : Values) in.L(field, value);
}

namespace {

// The filters both screening lists write after their own kinds.
constexpr const char* kScreeningFilters[] = {
    "isfilter", "curjuka_ck", "curjuka", "curjuka_cb", "volume_ck", "volume",  "volume_cb",
    "money_ck", "money_gb",   "money",   "money_cb",   "rate_ck",   "rate",    "rate_cb",
    "choice_ck", "choice",    "except1", "except2",    "except3",   "except4", "except5",
    "except6",  "trend1",     "trend2"};

// The list's own kinds come first, which fixes the positions callers of Of() must use: "isfilter"
// is value 4 for TRequest336200 with its four kinds, but value 1 for TRequest336203 with its one.
std::vector<const char*> ScreeningFields(std::initializer_list<const char*> AOwnKinds) {
  std::vector<const char*> fields(AOwnKinds);
  fields.insert(fields.end(), std::begin(kScreeningFilters), std::end(kScreeningFilters));
  return fields;
}

}  // namespace

// The document is copied whole instead of being mirrored from the inputs, so members outside the
// field list stay in the request document although they are not sent to the engine.
TRequestScreening::TRequestScreening(std::string ADSOId,
                                     const std::vector<const char*>& AFields,
                                     int32_t ATradeLogicIndex, int32_t ASignalVolume,
                                     const TJsonObject& AReqJO,
                                     TRequestResponseEvent AResponseEvent)
    : FTradeLogicIndex(ATradeLogicIndex), FSignalVolume(ASignalVolume),
      FInputs(TScreeningInputs::FromJO(AReqJO, AFields)) {
  FDSOId = std::move(ADSOId);
  FOnRequestResponse = std::move(AResponseEvent);
  *FReqJO = AReqJO;
}

TRequestScreening::TRequestScreening(std::string ADSOId, TScreeningInputs AInputs,
                                     TRequestResponseEvent AResponseEvent)
    : FInputs(std::move(AInputs)) {
  FDSOId = std::move(ADSOId);
  FOnRequestResponse = std::move(AResponseEvent);
  // Without a source document, the request document is filled from the inputs. The trade logic
  // index and signal volume are not set on this path.
  FInputs.Mirror(*this);
}

// Both screening lists share this step; they differ in the request id, the field list and the way
// they read the reply.
void TRequestScreening::PrepareRequest() { FInputs.Write(FDSOId); }

// It has to be a static function, because the constructors call it for the base class arguments,
// before the object's own part exists. The list is built on the first call and the same one is
// returned afterwards.
const std::vector<const char*>& TRequest336200::Fields() {
  static const std::vector<const char*> kFields =
      ScreeningFields({"gubunprofit", "gubunvol", "gubunvol2", "gubunprofit2"});
  return kFields;
}

TRequest336200::TRequest336200(int32_t ATradeLogicIndex, int32_t ASignalVolume,
                               const TJsonObject& AReqJO, TRequestResponseEvent AResponseEvent)
    : TRequestScreening("336200", Fields(), ATradeLogicIndex, ASignalVolume, AReqJO,
                        std::move(AResponseEvent)) {}

TRequest336200::TRequest336200(int32_t ACondnum, std::string AConds,
                               const std::vector<int32_t>& AValues,
                               TRequestResponseEvent AResponseEvent)
    : TRequestScreening("336200",
                        TScreeningInputs::Of(ACondnum, std::move(AConds), Fields(), AValues),
                        std::move(AResponseEvent)) {}

void TRequest336200::ProcessResponse() {
  // The "next" value is only stored with the row; it does not start another page here.
  ReadRows(*this, "OutBlock1",
           {{'i', "next"}, {'s', "accymn1"}, {'s', "accymn2"}, {'s', "querytime"}});
  ReadRows(*this, "OutBlock2",
           {{'s', "jongname"},      {'i', "curjuka"},       {'f', "rate"},
            {'f', "volume"},        {'i', "saleN"},         {'i', "saleY"},
            {'f', "saleR"},         {'i', "profite3"},      {'i', "profite1"},
            {'f', "profitrate"},    {'f', "profitn1"},      {'f', "profitn2"},
            {'i', "ki"},            {'i', "fore"},          {'i', "tu"},
            {'i', "kigem"},         {'f', "ki2"},           {'f', "fore2"},
            {'f', "tu2"},           {'f', "kigem2"},        {'f', "loanratedec5"},
            {'f', "loanratedec20"}, {'f', "shellshortrate"}, {'s', "trend"},
            {'i', "techvalue"},     {'i', "start"},         {'i', "high"},
            {'i', "low"},           {'i', "std"}});
  Complete();
}

// One own kind and the 24 shared filters make 25 fields, so a value list laid out for
// TRequest336200 does not fit this request.
const std::vector<const char*>& TRequest336203::Fields() {
  static const std::vector<const char*> kFields = ScreeningFields({"gubunym"});
  return kFields;
}

TRequest336203::TRequest336203(int32_t ATradeLogicIndex, int32_t ASignalVolume,
                               const TJsonObject& AReqJO, TRequestResponseEvent AResponseEvent)
    : TRequestScreening("336203", Fields(), ATradeLogicIndex, ASignalVolume, AReqJO,
                        std::move(AResponseEvent)) {}

TRequest336203::TRequest336203(int32_t ACondnum, std::string AConds,
                               const std::vector<int32_t>& AValues,
                               TRequestResponseEvent AResponseEvent)
    : TRequestScreening("336203",
                        TScreeningInputs::Of(ACondnum, std::move(AConds), Fields(), AValues),
                        std::move(AResponseEvent)) {}

void TRequest336203::ProcessResponse() {
  ReadRows(*this, "OutBlock1", {{'i', "next"}, {'s', "querytime"}});
  // Rows keep the reply's order and are appended under "OutBlock2", apart from the header row, so
  // readers find the two by block name.
  ReadRows(*this, "OutBlock2",
           {{'s', "jongname"},       {'i', "curjuka"},        {'f', "rate"},
            {'f', "volume"},         {'f', "sichong"},        {'f', "per"},
            {'f', "pbr"},            {'f', "salesaddrate"},   {'f', "sprofitaddrate"},
            {'f', "epsaddrate"},     {'f', "sprofitrate"},    {'f', "roe"},
            {'f', "roa"},            {'f', "dividendrate"},   {'f', "currentratio"},
            {'f', "debtrate"},       {'f', "sprofitsurplus"}, {'f', "pprofitsurplus"},
            {'f', "puredeptrate"},   {'f', "interestrate"},   {'i', "start"},
            {'i', "high"},           {'i', "low"},            {'i', "std"}});
  Complete();
}

}  // namespace Hts::Quorel::Requests::DSO
