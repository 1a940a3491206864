/*
 * Decodes fixed-layout real-time records and hands the results to the handlers that are set.
 * ProcessResponse is the entry point: it picks a Process method by record type, and that method
 * reads its fields through the offset tables below, using a TRecordView over the caller's bytes.
 * Executions are built as a local TChekyeol, order books are updated in place in the shared
 * registry, and order notices become JSON objects after RequestMan() has been asked for a refresh.
 * The one decoded value this object keeps between records is FMarketStatus. Handlers run
 * synchronously, inside the call to ProcessResponse.
 */
#include "app/brokers/kyobo/real_data_man.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <vector>

#include "app/broker/open_api_types.h"
#include "app/brokers/kyobo/custom_comm_agent.h"
#include "app/brokers/kyobo/data_chekyeol.h"
#include "app/brokers/kyobo/kyobo_utils.h"
#include "app/brokers/kyobo/record_view.h"
#include "app/brokers/kyobo/request_custom.h"
#include "app/foundation/my_log.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace OpenApi::Libs::Kyobo::RealData::Man {

namespace {

using CustomCommAgent::TCustomCommAgent;
using Data::Common::TChekyeolType;
using Data::Common::TJangGb;
using Helper::TKyoboHelper;
using Records::TRecordView;
using Utils::TUtils;

// Both numbers count bytes of the code page 949 record, not characters, so a Korean letter takes
// two of them.
struct TField {
  size_t Offset;
  size_t Width;
};

// TMyKXS3, stock execution.
namespace Kxs3 {
// Offsets are absolute. Neighbouring fields follow each other without gaps, which helps to check
// an edit: price starts at 12 and is 10 wide, so chetime starts at 22, is 6 wide, and sign starts
// at 28. The exception is the jump from cgubun at 160 to cpowerclr at 185, whose bytes in between
// are not read.
constexpr TField timegb{9, 1}, janggb{10, 1}, priceclr{11, 1}, price{12, 10}, chetime{22, 6},
    sign{28, 1}, changeclr{29, 1}, change{30, 10}, drateclr{40, 1}, drate{41, 10},
    offerho1clr{51, 1}, offerho1{52, 10}, bidho1clr{62, 1}, bidho1{63, 10}, openclr{73, 1},
    open{74, 10}, highclr{84, 1}, high{85, 10}, lowclr{95, 1}, low{96, 10}, cvolumeclr{106, 1},
    cvolume{107, 12}, volume{119, 12}, value{131, 18}, w_avrgclr{149, 1}, w_avrg{150, 10},
    cgubun{160, 1}, cpowerclr{185, 1}, cpower{186, 10}, offerrem1{196, 12}, bidrem1{208, 12},
    voldrateclr{220, 1}, voldrate{221, 10}, bidpowerclr{231, 1}, bidpower{232, 10};
}  // namespace Kxs3

// TMyKXH1, order book; a level's fields are relative to its start.
namespace Kxh1 {
// Offsets from the start of the record. Bytes 1000 and 1013, each just before a change field,
// belong to no field in this table.
constexpr TField time{9, 6}, totofferrem{976, 12}, totbidrem{988, 12}, totpreoffercha{1001, 12},
    totprebidcha{1014, 12}, tmofferrem{1026, 12}, tmbidrem{1038, 12};
// Level i starts at 16 + 96 * i, so the ten levels fill bytes 16 to 975 and totofferrem follows
// directly at 976.
constexpr size_t kLevelsOffset = 16;
constexpr size_t kLevelSize = 96;
constexpr int kLevelCount = 10;
// The bid fields repeat the offer fields 48 bytes further on: 1, 11 and 24 become 49, 59 and 72.
constexpr TField offerho{1, 10}, offerrem{11, 12}, preoffercha{24, 12}, bidho{49, 10},
    bidrem{59, 12}, prebidcha{72, 12};
}  // namespace Kxh1

// The order notices: TMyNoneExecuted (160), TMyEXECUTED (162), TMyHogaProc (163).
namespace Notice {
// These fields are read at the same place in more than one kind of notice.
constexpr TField TR_CODE{11, 11}, ODER_ID{36, 10}, OROR_ID{46, 10}, itms_code{56, 12};
// Read from accepted notices, and some of them from processed notices too. They don't fit
// execution notices, where the same bytes are divided differently.
constexpr TField SLNG_BYNG_DTCD{68, 1}, crct_cncl_dtcd{69, 1}, acno{70, 12}, ASPR_QNTY{82, 10},
    ASPR_PRC{92, 11}, aspr_ptcd{103, 1}, ASPR_CNDT_CODE{104, 1}, crdt_dtcd{124, 2},
    BORD_ID_CODE{24, 2}, MBCM_ODER_TIME{193, 9};
// Execution notices alone. CNCD_PRC covers bytes 79 to 89 and so overlaps ASPR_QNTY at 82; reading
// one kind of notice with the other's fields gives wrong numbers without any error.
constexpr TField CNCD_PRC{79, 11}, cncd_qnty{90, 10}, EXEC_SLNG_BYNG_DTCD{141, 1};
}  // namespace Notice

// TMytag_auto_S28 (43).
constexpr std::array<std::pair<const char*, TField>, 6> kS28Fields = {{
    {"s_shrn_iscd", {0, 9}},
    {"s_bsop_date", {9, 8}},
    {"s_bsop_hour", {17, 6}},
    {"s_mrkt_cls_code", {23, 2}},
    {"s_vi_mxpr", {25, 10}},
    {"s_vi_llam", {35, 10}},
}};

// The code fills bytes 0 to 2 and the text starts right behind it, so this width is also the
// offset of the text.
constexpr size_t kNoticeCodeWidth = 3;
constexpr size_t kNoticeTextWidth = 128;

// A notice matches when its code and its text both begin with the strings of one entry.
struct TMarketNotice {
  const char* Code;
  const char* Text;
  TMarketStatusEx Status;
};
// The codes differ from each other, so at most one entry can match and their order is free. The
// texts are compared with converted UTF-8, so the literals have to be UTF-8 as well.
constexpr TMarketNotice kMarketNotices[] = {
    {"A00", "장시작 되었습니다.", TMarketStatusEx::msOpen},
    {"P25", "장마감 10분 전입니다.", TMarketStatusEx::msDongsiHoga},
    {"P00", "장마감 되었습니다.", TMarketStatusEx::msClose},
    {"A51", "시간외단일가매매가 개시되었습니다.", TMarketStatusEx::msClose2},
    {"A52", "시간외단일가매매가 종료되었습니다.", TMarketStatusEx::msCloseDay},
};

constexpr const char* kLineBreak = "\n";

// These four helpers let the tables above be passed as single values. Blank or unreadable numbers
// come back as 0, so a caller can't tell them from a real zero.
std::string Text(const TRecordView& record, TField field) {
  return record.Text(field.Offset, field.Width);
}
int64_t Int(const TRecordView& record, TField field) {
  return record.Int(field.Offset, field.Width);
}
double Real(const TRecordView& record, TField field) {
  return record.Real(field.Offset, field.Width);
}
// Reads the marker that stands in front of a number; the callers pair the two in one SetValue
// call.
Data::Common::TValueSignType Sign(const TRecordView& record, TField field) {
  return TUtils::GetSignType(record.Text(field.Offset, field.Width));
}

// The record as a log text: its characters, with zero bytes shown as blanks.
std::string LogText(std::string_view data) {
  // The zeros are replaced one for one, so in single-byte text the columns of the log still match
  // the record's offsets.
  std::string bytes(data);
  std::replace(bytes.begin(), bytes.end(), '\0', ' ');
  return platform::Cp949ToUtf8(bytes);
}

// The zero-ended text of a field, without trimming.
std::string ZeroEnded(std::string_view data, size_t offset, size_t width) {
  // Leading blanks stay in the result, so they count in the prefix comparison of
  // ProcessMarketOperation.
  return platform::Cp949ToUtf8(TRecordView(data).Raw(offset, width));
}

// With endEach the last line is ended too: "a" and "b" give "a\nb\n" instead of "a\nb". An empty
// list gives an empty text either way.
std::string JoinLines(const std::vector<std::string>& lines, bool endEach) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    joined += lines[i];
    if (endEach || i + 1 < lines.size()) joined += kLineBreak;
  }
  return joined;
}

// Writes the lines as a single log line. Trimming comes first, so the outer blanks go, while the
// indentation of the second and later lines stays as extra blanks in the middle.
void LogLines(const std::vector<std::string>& lines) {
  const std::string text = platform::StringReplace(platform::Trim(JoinLines(lines, false)),
                                                   kLineBreak, " ", true, false);
  MyDebug().DebugOutput(text, true);
}

// Takes the raw number from the record, so a value without a case here ends as ctNone.
TChekyeolType ChekyeolTypeOf(int jangGb) {
  switch (jangGb) {
    case static_cast<int>(TJangGb::jgbPredict):
      return TChekyeolType::ctPredictGeneral;
    case static_cast<int>(TJangGb::jgbReal):
      return TChekyeolType::ctReal;
    case static_cast<int>(TJangGb::jgbExtra):
      return TChekyeolType::ctExtChekyeol;
    default:
      return TChekyeolType::ctNone;
  }
}

// Turns six digits into a time: "093005" is split into 9, 30 and 5. Any other length, a character
// that is not a digit, or parts that TryEncodeTime refuses give 0. The caller passes trimmed text,
// so a partly blank field fails the length test.
platform::TDateTime TimeOfDay(const std::string& hhmmss) {
  platform::TDateTime time = 0;
  if (hhmmss.size() != 6) return 0;
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    const char a = hhmmss[static_cast<size_t>(i * 2)];
    const char b = hhmmss[static_cast<size_t>(i * 2 + 1)];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    parts[i] = (a - '0') * 10 + (b - '0');
  }
  if (!platform::TryEncodeTime(parts[0], parts[1], parts[2], 0, time)) return 0;
  return time;
}

}  // namespace

// Construction alone connects the object: from here on the agent has a pointer to it.
TRealDataMan::TRealDataMan() { TCustomCommAgent::SetRealDataMan(this); }

// The link is cleared first; the flag then makes ProcessResponse return at once if it is still
// called while the destructor runs.
TRealDataMan::~TRealDataMan() {
  TCustomCommAgent::SetRealDataMan(nullptr);
  FIsDestroying = true;
}

// Every record arrives here. An empty one is dropped before the choice of type, so the Process
// methods receive at least one byte, though not necessarily a full record: a short one yields
// empty texts and zeros.
void TRealDataMan::ProcessResponse(const std::string& stockCode, int realType,
                                   std::string_view realData) {
  if (FIsDestroying || realData.empty()) return;
  switch (realType) {
    case kRealTypeChekyeol:
      return ProcessChekyeol(stockCode, realData);
    case kRealTypeHoga:
      return ProcessHoga(stockCode, realData);
    // These types are dropped on purpose without a trace. Without their cases they would reach the
    // default branch, which logs the whole record each time.
    case 28:
    case 29:
    case 41:
    case 42:
    case kRealTypeIndex:
      return;
    case kRealTypeVI:
      return ProcessRealS28(realData);
    case kRealTypeMarketOperation:
      return ProcessMarketOperation(stockCode, realType, realData);
    case kRealTypeOrderAccepted:
      return ProcessOrderAccepted(stockCode, realType, realData);
    case kRealTypeOrderExecuted:
      return ProcessOrderExecuted(stockCode, realType, realData);
    case kRealTypeOrderProcessed:
      return ProcessOrderProcessed(realData);
    default:
      MyDebug().DebugOutput("ProcessRealData|Name:%s, Code:%s, RealType:%d, RealData:%s",
                            {"", stockCode, realType, LogText(realData)}, true);
  }
}

// Fills a TChekyeol field by field and passes it to the handler by reference. It lives on this
// stack frame, so a handler that needs it later has to copy it.
void TRealDataMan::ProcessChekyeol(const std::string& stockCode, std::string_view data) {
  const TRecordView r(data);
  TChekyeol che;
  che.FTimeGb = Text(r, Kxs3::timegb);
  // Kept as a plain number besides the enum value, because ChekyeolTypeOf works on it at the end.
  const int jangGb = static_cast<int>(Int(r, Kxs3::janggb));
  che.FJangGB = static_cast<TJangGb>(jangGb);
  che.FPrice.SetValue(Sign(r, Kxs3::priceclr), Int(r, Kxs3::price));
  // Checked before the remaining fields are decoded, as a failure discards the whole record.
  if (!che.SetCheTime(Text(r, Kxs3::chetime))) {
    // A time of day that does not exist: the execution is not announced.
    MyDebug().DebugOutput("TRealDataMan.ProcessResponse|체결시간 오류|%s|chetime=%s",
                          {stockCode, che.FCheTime}, true);
    return;
  }
  che.SetSign(Text(r, Kxs3::sign));
  che.FChange.SetValue(Sign(r, Kxs3::changeclr), Int(r, Kxs3::change));
  che.FDrate.SetValue(Sign(r, Kxs3::drateclr), Real(r, Kxs3::drate));
  che.FOfferHo1.SetValue(Sign(r, Kxs3::offerho1clr), Int(r, Kxs3::offerho1));
  che.FBidHo1.SetValue(Sign(r, Kxs3::bidho1clr), Int(r, Kxs3::bidho1));
  che.FOpen.SetValue(Sign(r, Kxs3::openclr), Int(r, Kxs3::open));
  che.FHigh.SetValue(Sign(r, Kxs3::highclr), Int(r, Kxs3::high));
  che.FLow.SetValue(Sign(r, Kxs3::lowclr), Int(r, Kxs3::low));
  che.FCVolume.SetValue(Sign(r, Kxs3::cvolumeclr), Int(r, Kxs3::cvolume));
  che.FVolume = Int(r, Kxs3::volume);
  che.FValue = Int(r, Kxs3::value);
  che.FWAvrg.SetValue(Sign(r, Kxs3::w_avrgclr), Real(r, Kxs3::w_avrg));
  che.FCGubun = TKyoboHelper::GetChekyeolGB(Text(r, Kxs3::cgubun));
  che.FCPower.SetValue(Sign(r, Kxs3::cpowerclr), Real(r, Kxs3::cpower));
  che.FOfferVol1 = Int(r, Kxs3::offerrem1);
  che.FBidVol1 = Int(r, Kxs3::bidrem1);
  che.FVolDrate.SetValue(Sign(r, Kxs3::voldrateclr), Real(r, Kxs3::voldrate));
  che.FBidPower.SetValue(Sign(r, Kxs3::bidpowerclr), Real(r, Kxs3::bidpower));
  // Derived from janggb, not from a field of its own.
  che.FChekyeolType = ChekyeolTypeOf(jangGb);
  che.FIsProcessed = false;
  // Calling an empty std::function throws, so each handler is tested before use, here and in the
  // other methods.
  if (FOnRealDataChekyeol) FOnRealDataChekyeol(stockCode, che);
}

// Overwrites the registered book of this stock. Other holders of the book see the new values too,
// and the handler receives the same object, not a snapshot.
void TRealDataMan::ProcessHoga(const std::string& stockCode, std::string_view data) {
  const auto book = OpenApi::Libs::Types::HogaMan().HogaLines(stockCode);
  // A stock without a book in the registry has nothing to update, so its record is dropped and no
  // handler is called.
  if (!book) return;
  const TRecordView r(data);
  auto& d = book->Data;
  d.ItemCode = stockCode;
  // TimeStamp is the local clock at arrival; Time, set below, is the time of day carried by the
  // record, or 0 when that can't be read.
  d.TimeStamp = platform::Now();
  d.TotalVolSell = Int(r, Kxh1::totofferrem);
  d.TotalVolChangeSell = Int(r, Kxh1::totpreoffercha);
  d.TotalVolBuy = Int(r, Kxh1::totbidrem);
  d.TotalVolChangeBuy = Int(r, Kxh1::totprebidcha);
  d.OvertimeTotalVolSell = Int(r, Kxh1::tmofferrem);
  d.OvertimeTotalVolBuy = Int(r, Kxh1::tmbidrem);
  d.Time = TimeOfDay(Text(r, Kxh1::time));
  for (int i = 0; i < Kxh1::kLevelCount; ++i) {
    // For i = 2 the level starts at 16 + 96 * 2 = 208, and its bidho is read at 208 + 49 = 257.
    const size_t at = Kxh1::kLevelsOffset + Kxh1::kLevelSize * static_cast<size_t>(i);
    auto level = [&](TField field) { return r.Int(at + field.Offset, field.Width); };
    // A null line is skipped, so a book that offers fewer than ten levels still takes the ones it
    // has.
    if (auto* line = book->SellHogaLine(i)) {
      line->Update(level(Kxh1::offerho), 0, level(Kxh1::offerrem), level(Kxh1::preoffercha));
    }
    if (auto* line = book->BuyHogaLine(i)) {
      line->Update(level(Kxh1::bidho), 0, level(Kxh1::bidrem), level(Kxh1::prebidcha));
    }
  }
  // Comes after all totals and levels are written, so the handler doesn't see a half-updated book.
  if (FOnHogaLinesChange) FOnHogaLinesChange(book);
}

// Looks the notice up in kMarketNotices and announces a change of status. A text that continues
// after the listed words still matches, while a known code with a different text does not and
// leaves the status as it was.
void TRealDataMan::ProcessMarketOperation(const std::string& stockCode, int realType,
                                          std::string_view data) {
  MyDebug().DebugOutput("TRealDataMan.ProcessResponse|장운영 실시간|%s|RealType=%d|RealData=%s",
                        {stockCode, realType, LogText(data)}, true);
  const std::string code = ZeroEnded(data, 0, kNoticeCodeWidth);
  const std::string title = ZeroEnded(data, kNoticeCodeWidth, kNoticeTextWidth);
  TMarketStatusEx status = TMarketStatusEx::msNone;
  for (const auto& notice : kMarketNotices) {
    if (code.starts_with(notice.Code) && title.starts_with(notice.Text)) {
      status = notice.Status;
      break;
    }
  }
  // Logged before the test below, so notices that match no entry or repeat the current status can
  // be found in the log as well.
  MyDebug().DebugOutput("교보|장운영상태|RealData=%s|Status=%s|Title=%s|장상태=%s(%d)",
                        {LogText(data), code, title,
                         OpenApi::Libs::Types::MarketStatusExText(status),
                         static_cast<int>(status)},
                        false, true, "장상태");
  // A second "A00" in a row, for example, stops here: the handler hears about changes, not about
  // each notice.
  if (status == TMarketStatusEx::msNone || status == FMarketStatus) return;
  // Stored before the handler is called, so MarketStatus() already returns the new value inside
  // it.
  FMarketStatus = status;
  if (FOnMarketStatusChanged) FOnMarketStatusChanged(status);
}

// Logs a confirmation, asks for a refresh and raises event 10, then the order request event, both
// with the same JSON object. The stock code passed in serves the log alone; the code sent to the
// handlers is taken from the record.
void TRealDataMan::ProcessOrderAccepted(const std::string& stockCode, int realType,
                                        std::string_view data) {
  MyDebug().DebugOutput("TRealDataMan.ProcessResponse|신규/정정/취소|%s|RealType=%d|RealData=%s",
                        {stockCode, realType, LogText(data)}, true);
  const TRecordView r(data);
  const std::string shortCode =
      platform::Trim(TCustomCommAgent::GetShortCode(Text(r, Notice::itms_code)));
  const std::string orderNo = Text(r, Notice::ODER_ID);
  const int64_t price = Int(r, Notice::ASPR_PRC);
  const int64_t qty = Int(r, Notice::ASPR_QNTY);
  const std::string trCode = Text(r, Notice::TR_CODE);
  const std::string crctCncl = Text(r, Notice::crct_cncl_dtcd);

  std::vector<std::string> lines;
  // At most one of the three headlines is added. With another TR code the text begins with the
  // details line.
  if (trCode == "TCHODR10001") lines.emplace_back("[실시간 확인창] -> 신규 주문이 접수되었습니다.");
  if (trCode == "TCHODR10002") lines.emplace_back("[실시간 확인창] -> 정정 주문이 접수되었습니다.");
  if (trCode == "TCHODR10003") lines.emplace_back("[실시간 확인창] -> 취소 주문이 접수되었습니다.");
  lines.push_back(platform::Format("    종목명:[%s] 종목코드 : [%s]   주문번호 : [%s]", "",
                                   shortCode, orderNo));
  // The quantities go to the %.0n places as double; the %d places in ProcessOrderExecuted take the
  // integers directly.
  lines.push_back(platform::Format("    수량 : [%.0n]   가격 : [%.0n]", static_cast<double>(qty),
                                   static_cast<double>(price)));
  LogLines(lines);
  // Comes before the handlers, so an exception thrown by one of them can't prevent this call.
  Request::RequestMan().AddRefreshTRs();

  const std::string sideCode = Text(r, Notice::SLNG_BYNG_DTCD);
  const std::string side = sideCode == "1" ? "s" : sideCode == "2" ? "b" : "";
  std::string ot;
  std::string oot;
  // The first branch that fits wins, and either the TR code or crct_cncl_dtcd is enough. A new
  // sell gives ot "s" and an empty oot; an amended sell gives ot "m" and oot "s"; a cancelled one
  // gives "c" and "s". If nothing fits, both stay empty.
  if (trCode == "TCHODR10001" || crctCncl == "1") {
    ot = side;
  } else if (trCode == "TCHODR10002" || crctCncl == "2") {
    ot = "m";
    oot = side;
  } else if (trCode == "TCHODR10003" || crctCncl == "3") {
    ot = "c";
    oot = side;
  }
  const std::string acctNo = Text(r, Notice::acno);
  // The value types are part of what handlers rely on, and they differ between events: "on" is
  // text here but a number in event 14, and "oon" is a number here but text in
  // ProcessOrderProcessed. As text an order number keeps its leading zeros; as a number
  // "0000012345" becomes 12345.
  nlohmann::ordered_json jo = {
      {"_E", 10},
      {"msg", ""},
      {"an", acctNo},
      {"#", shortCode},
      {"ot", ot},
      {"oot", oot},
      {"on", orderNo},
      {"op", price},
      {"oq", qty},
      {"oon", Int(r, Notice::OROR_ID)},
      {"st", Text(r, Notice::MBCM_ODER_TIME)},
      {"bid", Text(r, Notice::BORD_ID_CODE)},
      {"atc", Text(r, Notice::aspr_ptcd)},
      {"ocd", Text(r, Notice::ASPR_CNDT_CODE)},
      {"cd", Text(r, Notice::crdt_dtcd)},
  };
  if (FOnRealDataEvent) FOnRealDataEvent(10, jo);
  if (FOnRealDataOrderRequest) FOnRealDataOrderRequest(acctNo, shortCode, jo);
}

// Raises event 14 for a fill. Price and quantity come from the fields that belong to execution
// notices, and the side from EXEC_SLNG_BYNG_DTCD.
void TRealDataMan::ProcessOrderExecuted(const std::string& stockCode, int realType,
                                        std::string_view data) {
  MyDebug().DebugOutput("TRealDataMan.ProcessResponse|주문체결|%s|RealType=%d|RealData=%s",
                        {stockCode, realType, LogText(data)}, true);
  const TRecordView r(data);
  const std::string sideName(OpenApi::Types::OrderTypeText(
      TUtils::GetOrderType(Text(r, Notice::EXEC_SLNG_BYNG_DTCD))));
  // Passed on as it stands in the record, whereas ProcessOrderAccepted sends the result of
  // GetShortCode.
  const std::string itemCode = Text(r, Notice::itms_code);
  const std::string orderNoText = Text(r, Notice::ODER_ID);
  const int64_t orderNo = Int(r, Notice::ODER_ID);
  const int64_t qty = Int(r, Notice::cncd_qnty);
  const int64_t price = Int(r, Notice::CNCD_PRC);

  // Used twice: flattened to one line for the log, and with a line break after every line as "ms".
  const std::vector<std::string> lines = {
      "[실시간 확인창] -> " + sideName + " 주문이 체결 되었습니다.",
      platform::Format("    종목명:[%s] 종목코드 : [%s]   주문번호 : [%s]", "", itemCode,
                       orderNoText),
      platform::Format("    수량 : [%d]   가격 : [%d]", qty, price),
  };
  LogLines(lines);
  Request::RequestMan().AddRefreshTRs();

  const nlohmann::ordered_json jo = {
      {"_E", 14},      {"msg", ""}, {"#", itemCode}, {"@", ""},
      {"on", orderNo}, {"op", price}, {"oc", qty},   {"ms", JoinLines(lines, true)},
  };
  if (FOnRealDataEvent) FOnRealDataEvent(14, jo);
}

// Writes the decoded fields and the raw record to the log; no handler is called.
void TRealDataMan::ProcessRealS28(std::string_view data) {
  const TRecordView r(data);
  nlohmann::ordered_json jo = nlohmann::ordered_json::object();
  for (const auto& [name, field] : kS28Fields) {
    // The width decides the type: the two fields of width 10 become integers, the others stay
    // text, which keeps leading zeros in the date and hour. A new table entry of width 10 would be
    // treated as a number too.
    if (field.Width == 10) {
      jo[name] = Int(r, field);
    } else {
      jo[name] = Text(r, field);
    }
  }
  MyDebug().DebugOutput("%s.ProcessRealS28|%s", {"TRealDataMan", jo.dump()}, true);
  MyDebug().DebugOutput("%s.ProcessRealS28|%s", {"TRealDataMan", LogText(data)}, true);
}

// Builds its text from two independent parts, the TR code and crct_cncl_dtcd. "TTRODP11303"
// together with 3 gives two lines and event 18.
void TRealDataMan::ProcessOrderProcessed(std::string_view data) {
  const TRecordView r(data);
  const std::string trCode = Text(r, Notice::TR_CODE);
  // This code ends the work before anything happens: no log line, no refresh, no event.
  if (trCode == "TTRODP11301") return;
  std::vector<std::string> lines;
  if (trCode == "TTRODP11303") lines.emplace_back("[실시간 확인창] -> IOC 주문이 취소되었습니다.");
  if (trCode == "TTRODP11311") lines.emplace_back("[실시간 확인창] -> 실시간가격제한지정가전환.");
  if (trCode == "TTRODP11321") lines.emplace_back("[실시간 확인창] -> 거부확인.");
  // Stays 0 when crct_cncl_dtcd is neither 2 nor 3, a blank field included. The event is raised
  // even then, so handlers have to expect the id 0.
  int eventId = 0;
  switch (Int(r, Notice::crct_cncl_dtcd)) {
    case 2:
      lines.emplace_back("-> 정정 주문이 확인 되었습니다.");
      eventId = 16;
      break;
    case 3:
      lines.emplace_back("-> 취소 주문이 확인 되었습니다.");
      eventId = 18;
      break;
    default:
      break;
  }
  LogLines(lines);
  Request::RequestMan().AddRefreshTRs();

  const nlohmann::ordered_json jo = {
      {"_E", eventId},
      {"msg", ""},
      {"#", Text(r, Notice::itms_code)},
      {"on", Text(r, Notice::ODER_ID)},
      {"oon", Text(r, Notice::OROR_ID)},
      {"op", Int(r, Notice::ASPR_PRC)},
      {"oc", Int(r, Notice::ASPR_QNTY)},
      {"ms", JoinLines(lines, true)},
  };
  if (FOnRealDataEvent) FOnRealDataEvent(eventId, jo);
}

// The constructor registers the object with the agent, so records can reach it once this instance
// exists.
TRealDataMan& RealDataMan() { return platform::Singleton<TRealDataMan>::Instance(); }

}  // namespace OpenApi::Libs::Kyobo::RealData::Man
