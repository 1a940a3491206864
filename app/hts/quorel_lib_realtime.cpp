// The session's real-time side: registration and removal of the broker's feeds (AUTO ids), the
// real-time notice turned into updates of the stock list and its order books, the market status,
// account refreshes through the request queue and the session's events, the debounce of account
// notices, the watch of arriving data and the replays of notices. Each handler reads the current
// real-time record through the field readers with its AUTO id as DSO id. Loop thread only.

#include "app/hts/quorel_lib.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "app/broker/quorel/engine/notices.h"
#include "app/broker/quorel/engine/quorel_api.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/foundation/sys_utils.h"
#include "app/hts/accounts.h"
#include "app/hts/dso/dso_support.h"
#include "app/hts/requests.h"
#include "app/hts/run_params.h"
#include "app/hts/stocks.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/message_loop.h"
#include "platform/text.h"
#include "platform/thread_check.h"
#include "platform/timer.h"

namespace Hts::Quorel::Lib {

namespace {

constexpr int kFeedApiOk = 1000;
constexpr int kAuto74DebounceMs = 1000;
// Wait after the last accepted notice 74 before query 202021 runs once more; a further notice
// starts the wait again.
constexpr int kAuto74DeferMs = 5000;
constexpr int kStaleRealtimeCheckMs = 60000;
constexpr int64_t kStaleRealtimeMinutes = 30;
constexpr int kFeedCodeSize = 10;
constexpr int kFeedAccountSize = 1024;
constexpr uint16_t kMarketNoticeId = 6;
constexpr uint8_t kAttrAskSide = 66;  // "B": the execution went at the ask
// Turns the raw value of the 60-minute futures signal into the logged figure by integer division:
// 75 gives 3 and 74 gives 2.
constexpr int kFuture60Divisor = 25;

constexpr const char* kBlock1 = "OutBlock1";
constexpr const char* kBlock2 = "OutBlock2";
constexpr const char* kBlock3 = "OutBlock3";
constexpr const char* kTagRealtime = "REALTIME";

void FeedDebug(const std::string& text) { MyDebug().DebugOutput(text, true); }

void FeedLog(const std::string& text, std::string_view tag) {
  MyDebug().DebugOutput(text, false, true, tag);
}

struct TMarketNoticeRow {
  std::string_view Prefix;
  TMarketStatus Status;
  int Delta;
};

// The message text decides the status; the number is the minutes to the event, negative before it,
// or 0 where the text names no lead time. ProcessAuto78 takes the first row whose prefix fits. No
// prefix here begins another one ("10분전" and "1분전" part after the 1), so the row order does not
// matter; keep that true when adding a row.
constexpr TMarketNoticeRow kMarketNoticeRows[] = {
    {"장운영 >> 정규장 시작 10분전", TMarketStatus::msPreOpen, -10},
    {"장운영 >> 정규장 시작 5분전", TMarketStatus::msPreOpen, -5},
    {"장운영 >> 정규장 시작 3분전", TMarketStatus::msPreOpen, -3},
    {"장운영 >> 정규장 시작 2분전", TMarketStatus::msPreOpen, -2},
    {"장운영 >> 정규장 시작 1분전", TMarketStatus::msPreOpen, -1},
    {"장운영 >> 정규장 장시작", TMarketStatus::msOpened, 0},
    {"장운영 >> 단일가격 호가접수", TMarketStatus::msSHogaTime, 0},
    {"장운영 >> 정규장 종료 5분전", TMarketStatus::msPreClose, -5},
    {"장운영 >> 정규장 종료 3분전", TMarketStatus::msPreClose, -3},
    {"장운영 >> 정규장 종료 2분전", TMarketStatus::msPreClose, -2},
    {"장운영 >> 정규장 종료 1분전", TMarketStatus::msPreClose, -1},
    {"장운영 >> 정규장 장종료", TMarketStatus::msClosed, 0},
};

// "HMMSS": one hour digit, then minutes and seconds; 0 for anything else.
platform::TDateTime PreOpenBaseTime(const std::string& text) {
  if (text.size() < 5 ||
      !std::all_of(text.begin(), text.begin() + 5, [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  platform::TDateTime value = 0;
  // Trace of "85000": hour 8, minutes 50, seconds 0, which gives 08:50:00. Five digits need not
  // make a time: "87000" has 70 minutes, fails to encode and yields 0 as well.
  if (!platform::TryEncodeTime(text[0] - '0', std::stoi(text.substr(1, 2)),
                               std::stoi(text.substr(3, 2)), 0, value)) {
    return 0;
  }
  return value;
}

// Maps the trimmed gubun48 code to the word in the debug line: 4 is a buy, 8 a sell, 5 and 9 are
// sells of borrowed and lent shares. Any other code, an empty one included, counts as a notice
// that is no execution.
std::string OrderNoticeKindText(const std::string& kind) {
  if (kind == "4") return "매수";
  if (kind == "5") return "매도(차입체결)";
  if (kind == "8") return "매도";
  if (kind == "9") return "매도(대여체결)";
  return "비체결통보";
}

}  // namespace

// ---- timers ---------------------------------------------------------------------------------

void TQuorelLib::CreateRealtimeTimers() {
  // Must run before the first notice and before SetStaleRealtimeCheckEnabled: the members made
  // here are used without a null check, and ProcessAuto12 dereferences FHogaJO for a known stock
  // even when it is not the selected one. The timers start disabled. Their callbacks hold a bare
  // this, which fits because the timers are members and go with the object.
  FHogaJO = std::make_unique<TJsonObject>(TJsonObject::object());
  FAuto74Timer = std::make_unique<platform::Timer>(FLoop);
  FAuto74Timer->SetEnabled(false);
  FAuto74Timer->SetInterval(kAuto74DebounceMs);
  FAuto74Timer->SetOnTimer([this] { OnAuto74Timer(); });
  FAuto74DeferTimer = std::make_unique<platform::Timer>(FLoop);
  FAuto74DeferTimer->SetEnabled(false);
  FAuto74DeferTimer->SetInterval(kAuto74DeferMs);
  FAuto74DeferTimer->SetOnTimer([this] { OnAuto74DeferTimer(); });
  FStaleRealtimeCheckTimer = std::make_unique<platform::Timer>(FLoop);
  FStaleRealtimeCheckTimer->SetEnabled(false);
  FStaleRealtimeCheckTimer->SetInterval(kStaleRealtimeCheckMs);
  FStaleRealtimeCheckTimer->SetOnTimer([this] { OnStaleRealtimeCheckTimer(); });
}

void TQuorelLib::SetStaleRealtimeCheckEnabled(bool Value) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FStaleRealtimeCheckTimer->SetEnabled(Value);
}

// Runs a step later on the loop. The step is bound through FWeak, so that it lapses if the object
// is gone when the delay ends; this is why steps may capture this. Without a loop the step is
// dropped, not run at once.
void TQuorelLib::AfterDelay(int ADelayMs, std::function<void()> AStep) {
  if (!FLoop) return;
  FLoop->PostDelayed(FWeak.Bind(std::move(AStep)), std::chrono::milliseconds(ADelayMs));
}

// ---- registrations --------------------------------------------------------------------------

void TQuorelLib::RegisterAuto11All() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  Stocks::Stocks().Iterate([this](Stocks::TStock& stock) { RegisterAuto11(stock.StockCode()); });
}

void TQuorelLib::RegisterAuto12All() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  Stocks::Stocks().Iterate([this](Stocks::TStock& stock) { RegisterAuto12(stock.StockCode()); });
}

void TQuorelLib::UnRegisterAuto(const std::string& AAutoId, const std::string& AStockCode) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // The key has the form "12|123456", and an entry must have been added in that form to be found.
  // It is erased before the broker is asked, whatever the answer, so a refused removal is logged
  // and the list no longer holds the feed.
  const std::string key = platform::Format("%s|%s", AAutoId, AStockCode);
  std::erase(FAutoList, key);
  if (QuorelApi().UnregistAutoWithKey(FHandle, AAutoId, AStockCode) == kFeedApiOk) {
    FeedLog(platform::Format("UnRegisterAuto|%s|%s|주식 실시간 조회가 해지되었습니다. ", AAutoId,
                             AStockCode),
            kTagRealtime);
  } else {
    FeedDebug(platform::Format("UnRegisterAuto|Error:%s", LastErrMsg()));
  }
}

void TQuorelLib::UnRegisterAuto19() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  UnRegisterAuto19("0001");
  UnRegisterAuto19("1001");
}

// ---- dispatch -------------------------------------------------------------------------------

void TQuorelLib::ProcessRealData(const std::string& AAutoId) {
  // A record that does not read as its handler expects is dropped, never thrown onward.
  platform::RunGuarded("TQuorelLib.ProcessApiMsgReceiveRealData", [&] {
    // Ids without a branch here are ignored. Only the 1b test ignores letter case; its handler
    // still reads the fields under the lower-case id. The replay methods at the end come through
    // here too, so they run under the same guard as live notices.
    if (AAutoId == "11") {
      ProcessAuto11();
    } else if (AAutoId == "12") {
      ProcessAuto12();
    } else if (AAutoId == "70") {
      ProcessAuto70();
    } else if (AAutoId == "74") {
      ProcessAuto74();
    } else if (AAutoId == "78") {
      ProcessAuto78();
    } else if (platform::SameText(AAutoId, "1b")) {
      ProcessAuto1B();
    } else if (AAutoId == "19") {
      ProcessAuto19();
    }
  });
}

// ---- executions -----------------------------------------------------------------------------

void TQuorelLib::ProcessAuto11() {
  const std::string id = "11";
  // Stamped before any early return, so the delay watch sees the feed as alive even when
  // executions are switched off or the stock is unknown.
  FLastRealtimeChekyeolTime = platform::Now();
  if (FDisableRealtimeChe) return;
  const std::string code = FTest.Auto11 ? FTest.Auto11_JongCode
                                        : platform::Trim(GetTRFieldStringEx(
                                              id, kBlock1, "jongcode", kFeedCodeSize));
  const Stocks::TStockPtr stock = Stocks::Stocks().Find(code);
  if (!stock) return;
  const auto number = [&](const char* field) { return GetTRFieldLongEx(id, kBlock1, field); };
  const auto attr = [&](const char* field) { return GetTRFieldAttrEx(id, kBlock1, field); };
  const int32_t current = number("curjuka");
  const int32_t change = number("debi");
  const double changeRate = GetTRFieldDoubleEx(id, kBlock1, "debirate");
  const int32_t volume = number("volume");
  const int32_t open = number("startjuka");
  const int32_t high = number("highjuka");
  const int32_t low = number("lowjuka");
  const std::string time = platform::Trim(GetTRFieldStringEx2(id, kBlock1, "time2"));
  const uint8_t side = attr("nowvol");
  const double strength = GetTRFieldDoubleEx(id, kBlock1, "chegyulrate");
  const int32_t money = number("money");
  // A record without a full set of positive prices or without a time makes no item. The change is
  // not tested, since it may rightly be zero or negative.
  if (open <= 0 || high <= 0 || low <= 0 || current <= 0 || time.empty()) return;
  const TCheItem item = TCheItem::Create(
      code, stock->StockName(), change, changeRate, GetCheTime(time, true), open, high, low,
      current, volume, side == kAttrAskSide ? 1 : 0, strength,
      static_cast<uint64_t>(static_cast<int64_t>(money)));
  if (OnCheItem) OnCheItem(item);
}

// ---- order books ----------------------------------------------------------------------------

void TQuorelLib::ProcessAuto12() {
  const std::string id = "12";
  FLastRealtimeHogaTime = platform::Now();
  Stocks::TStocks& stocks = Stocks::Stocks();
  std::string code = platform::Trim(GetTRFieldStringEx(id, kBlock1, "jongcode", kFeedCodeSize));
  // With a blank code the stock is looked up by name. If that finds no known stock either, the
  // record is dropped, though its arrival already counts for the delay watch.
  if (code.empty()) {
    const std::string name = platform::Trim(GetTRFieldStringEx2(id, kBlock1, "jongname"));
    if (!name.empty()) code = stocks.StockCode(name);
  }
  const Stocks::TStockPtr stock = stocks.Find(code);
  if (!stock) return;
  const bool selected = !FSelectedStockCodeForWeb.empty() && code == FSelectedStockCodeForWeb;
  // The clamp keeps both level indexes below inside the book, however many rows the record
  // reports. Levels beyond the reported rows keep their earlier values.
  const int rows = std::clamp(Requests::DSO::RowCount(id, kBlock2), 0, Hoga::THogaList::kLevels);

  TJsonObject& jo = *FHogaJO;
  if (selected) {
    const auto total = [&](const char* field) {
      jo[field] = GetTRFieldLongEx(id, kBlock3, field);
    };
    // Starts from an empty object so that nothing of the previously selected stock stays in it.
    // Key # holds the code, @ the stock name and + the array of price rows that the loop below
    // fills.
    jo = TJsonObject::object();
    jo["#"] = code;
    jo["@"] = stock->StockName();
    jo["vigubun"] = GetTRFieldLongEx(id, kBlock1, "vigubun");
    for (const char* field :
         {"medotot", "mesutot", "diffmesumedo", "medodebitot", "mesudebitot"}) {
      total(field);
    }
    jo["dongsigubun"] = GetTRFieldLongEx(id, kBlock2, "dongsigubun", 0);
    total("expectjuka");
    total("expectvol");
    jo["expectrate"] = GetTRFieldFloatEx(id, kBlock3, "expectrate");
    total("expectdebi");
    jo["expectdebi_sign"] = GetTRFieldAttrEx(id, kBlock3, "expectdebi");
    jo["time"] = platform::Trim(GetTRFieldStringEx2(id, kBlock3, "time"));
    jo["standardjuka"] = stock->StdPrice();
    jo["+"] = TJsonArray::array();
  }

  Hoga::THogas& book = stock->Hogas();
  for (int i = 0; i < rows; ++i) {
    const auto number = [&](const char* field) { return GetTRFieldLongEx(id, kBlock2, field, i); };
    const int32_t askPrice = number("medohoka");
    const uint8_t askAttr = GetTRFieldAttrEx(id, kBlock2, "medohoka", i);
    int32_t askChange = 0, askVol = 0;
    // A price of 0 marks an empty level: its volume and change are written as 0, which also wipes
    // what the level held before. The bid side does the same.
    if (askPrice != 0) {
      askChange = number("medodebi");
      askVol = number("medovol");
    }
    const int32_t bidPrice = number("mesuhoka");
    const uint8_t bidAttr = GetTRFieldAttrEx(id, kBlock2, "mesuhoka", i);
    int32_t bidChange = 0, bidVol = 0;
    if (bidPrice != 0) {
      bidChange = number("mesudebi");
      bidVol = number("mesuvol");
    }
    // Ask rows are stored in reverse while bid rows keep their order: ask row 0 goes to level
    // kLevels - 1 and ask row kLevels - 1 to level 0, the level where the bids put their row 0.
    book.UpdateMedoHoga(Hoga::THogaList::kLevels - 1 - i, askPrice, askAttr, askVol, askChange);
    book.UpdateMesuHoga(i, bidPrice, bidAttr, bidVol, bidChange);
    if (selected) {
      jo["+"].push_back(TJsonObject{{"medohoka", askPrice},
                                    {"medohoka_sign", askAttr},
                                    {"mesuhoka", bidPrice},
                                    {"mesuhoka_sign", bidAttr},
                                    {"medovol", askVol},
                                    {"mesuvol", bidVol},
                                    {"medodebi", askChange},
                                    {"mesudebi", bidChange}});
    }
  }
  // Runs once, after the last level is written; the two prices are taken from the book after it.
  // When one of them is 0, the stock keeps its former price for that side.
  book.CalcValues();
  stock->SetLastRealtimeHogaTime(platform::Now());
  if (const int32_t ask = book.MedoHogaPrice(); ask != 0) stock->SetMedoHoga(ask);
  if (const int32_t bid = book.MesuHogaPrice(); bid != 0) stock->SetMesuHoga(bid);
  FHogaChanged = selected;
}

// ---- order and account notices --------------------------------------------------------------

void TQuorelLib::ProcessAuto70() {
  const std::string id = "70";
  const int32_t orderNo = GetTRFieldLongEx(id, kBlock1, "ordno");
  const std::string kind = platform::Trim(GetTRFieldStringEx2(id, kBlock1, "gubun48"));
  FLastAuto70Time = platform::Now();
  FeedDebug(platform::Format("[주문번호: %d] %s 체결통보가 수신되었습니다.", orderNo,
                             OrderNoticeKindText(kind)));
}

void TQuorelLib::ProcessAuto74() {
  const std::string account =
      platform::Trim(GetTRFieldStringEx("74", kBlock1, "custseq", kFeedAccountSize));
  const std::string defaultAccount = Accounts::MyAccounts().DefaultAccId();
  // Only the default account is followed, since RequestAccountData queries that one. An empty
  // default account never matches, because an empty notice account is turned away first.
  if (account.empty() || account != defaultAccount) return;
  FeedDebug(platform::Format("[계좌번호:%s] 실시간계좌를 수신하였습니다.", account));
  const platform::TDateTime now = platform::Now();
  // Debounce with a trailing call. Say the last refresh ran at 0 ms: a notice at 100 ms falls
  // short of 1000, so the timer is armed and refreshes at about 1100 ms. Notices at 300 and 700 ms
  // find it running and add nothing, as that one refresh covers them.
  if (platform::MilliSecondsBetween(now, FLastAuto74Time) >= kAuto74DebounceMs) {
    RequestAccountData();
  } else if (!FAuto74Timer->Enabled()) {
    FDeferAuto74Time = now;
    FAuto74Timer->SetEnabled(true);
  }
  // Off and on again restarts the countdown, so the later query runs once, about five seconds
  // after the last notice of a burst.
  FAuto74DeferTimer->SetEnabled(false);
  FAuto74DeferTimer->SetEnabled(true);
}

void TQuorelLib::OnAuto74Timer() {
  FAuto74Timer->SetEnabled(false);
  // A later notice may have refreshed at once in the meantime: one deferred at 100 ms, the next at
  // 1050 ms, the timer due at 1100 ms. FLastAuto74Time is then the newer time and a second refresh
  // is spared.
  if (FLastAuto74Time > FDeferAuto74Time) return;
  FeedDebug("---------> Auto74(실시간계좌) 연속 요청 지연 조회 실시");
  RequestAccountData();
}

void TQuorelLib::OnAuto74DeferTimer() {
  FAuto74DeferTimer->SetEnabled(false);
  // Counted as a refresh too, so a notice within the next second is put off. Just 202021 is
  // repeated, not the other three account queries.
  FLastAuto74Time = platform::Now();
  FeedDebug("---------> Auto74(실시간계좌) D+2예수금 때문에 지연 조회 실시");
  Requests::Requests().Request202021(nullptr);
}

void TQuorelLib::RequestAccountData() {
  // Stamped before the requests are queued, so the debounce measures from this call and not from
  // the answers.
  FLastAuto74Time = platform::Now();
  Requests::TRequests& requests = Requests::Requests();
  requests.Request210006(nullptr);
  requests.Request202021(nullptr);
  requests.Request204006();
  requests.Request210016(nullptr);
}

// ---- market operation -----------------------------------------------------------------------

void TQuorelLib::ProcessAuto78() {
  const std::string id = "78";
  const auto text = [&](const char* field) { return GetTRFieldStringEx2(id, kBlock1, field); };
  const uint16_t noticeId = GetTRFieldWordEx(id, kBlock1, "id");
  const std::string type = platform::Trim(text("type"));
  std::string msg = text("msg");
  // Line breaks become blanks, which keeps the logged notice on one line. The trim must follow,
  // since a leading blank made here would defeat the prefix test.
  std::replace_if(msg.begin(), msg.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  msg = platform::Trim(msg);
  const std::string date = platform::Trim(text("date"));
  const std::string time = platform::Trim(text("time"));
  if (noticeId != kMarketNoticeId || (type != "100000000000" && type != "200000000000")) return;

  TMarketStatus status = TMarketStatus::msNone;
  int delta = 0;
  for (const TMarketNoticeRow& row : kMarketNoticeRows) {
    if (std::string_view(msg).starts_with(row.Prefix)) {
      status = row.Status;
      delta = row.Delta;
      break;
    }
  }
  const platform::TDateTime baseTime =
      status == TMarketStatus::msPreOpen ? PreOpenBaseTime(time) : 0;
  const auto line = [&](const char* stage) {
    return platform::Format(
        "ProcessAuto78|장운영상태|%s|신규상태=%d|이전상태=%d Date:%s, Time:%s, Id:%d, Type:%s, "
        "Msg:%s",
        stage, static_cast<int>(status), static_cast<int>(FMarketStatus), date, time,
        static_cast<int>(noticeId), type, msg);
  };
  FeedDebug(line("처리전"));
  if (status == TMarketStatus::msNone) return;
  FeedDebug(line("처리후"));
  // The fields are set before the event, so a handler that reads them sees the new status. A
  // message that matched no row has returned above and leaves the old status standing.
  FMarketStatusFromServerReceived = true;
  FMarketStatus = status;
  FMarketStatusDelta = delta;
  if (OnMarketStatus) OnMarketStatus(status, delta, true, baseTime);
}

// ---- signals --------------------------------------------------------------------------------

void TQuorelLib::ProcessAuto1B() {
  const std::string id = "1b";
  const auto text = [&](const char* field) {
    return platform::Trim(GetTRFieldStringEx2(id, kBlock1, field));
  };
  std::string jongCode, type, time, gubun, filler;
  int32_t value = 0, valueBef = 0;
  if (FTest.Auto1B) {
    jongCode = FTest.Auto1B_JongCodeOrg;
    type = FTest.Auto1B_Type;
    time = FTest.Auto1B_Time;
    value = FTest.Auto1B_Value;
    valueBef = FTest.Auto1B_ValueBef;
  } else {
    jongCode = text("jongcode");
    type = text("type");
    value = GetTRFieldLongEx(id, kBlock1, "value");
    valueBef = GetTRFieldLongEx(id, kBlock1, "valuebef");
    time = text("time");
    gubun = text("gubun");
    filler = text("filler");
  }
  Stocks::TStocks& stocks = Stocks::Stocks();
  // A longer code carries a prefix before its last six characters: "000000123456" gives "123456".
  // A code of six characters or fewer is used whole, so "F000" stays "F000".
  const std::string code =
      platform::Utf8Length(jongCode) > 6 ? platform::Utf8RightStr(jongCode, 6) : jongCode;
  const std::string name = stocks.StockName(code);
  TJsonObject jo = {{"type", type},  {"value", value},   {"valuebef", valueBef}, {"time", time},
                    {"gubun", gubun}, {"filler", filler}, {"#", code},            {"@", name}};
  if (!code.empty()) stocks.Stock(code, name);

  const std::string upperType = platform::UpperCase(type);
  // The futures signal is told by the prefix of the untouched jongCode, since code may have lost
  // it by now.
  if (upperType == "2" && jongCode.starts_with("F000")) {
    FKospiFuture60MStrengthRealtimeReceived = true;
    FKospiFuture60MStrengthRealtimeReceivedTime = platform::Now();
    FeedLog(platform::Format("선물60분봉강도|값:%d|계산값:%d", value, value / kFuture60Divisor),
            kTagRealtime);
    return;
  }
  if (!jongCode.starts_with("000000")) return;

  const auto sellLog = [&](int kind) {
    if (code.empty() || name.empty() || valueBef <= 0) return;
    if (!RunParams::RunParams().IsExptLogic() || kind == 1) return;
    const std::string line =
        kind == 0 ? platform::Format("실시간매도|신호종류=0|종목코드=%s|종목명=%s|시간=%s|매도가=%.0n",
                                     code, name, time, static_cast<double>(valueBef))
                  : platform::Format(
                        "실시간매도|신호종류=%d|종목코드=%s|종목명=%s|시간=%s|매도가=%.0n", kind,
                        code, name, time, static_cast<double>(valueBef));
    FeedLog(line, kTagRealtime);
  };
  const auto buySignal = [&] {
    // The stored strength is enough when it is above 0 and IsSiseRegistered holds. Otherwise
    // 313001 is queued for the code, and the logged strength is the one held before that query.
    const Stocks::TStockPtr stock = stocks.Find(code);
    const double strength = stock ? stock->Chegyulrate() : 0;
    if (stock && strength > 0 && stock->IsSiseRegistered()) {
      FeedLog(platform::Format(
                  "실시간매수신호|기존체결강도|종목코드=%s|종목명=%s|체결강도=%.2n|Json=%s", code,
                  name, strength, TJsonUtil::ToText(jo, false)),
              kTagRealtime);
      return;
    }
    FeedLog(platform::Format(
                "실시간매수신호|체결강도조회전|종목코드=%s|종목명=%s|체결강도=%.2n|Json=%s", code,
                name, strength, TJsonUtil::ToText(jo, false)),
            kTagRealtime);
    Requests::Requests().Request313001(code, nullptr);
  };
  const auto signalType = [&](Types::TTradeSignalType kind) {
    jo["_type"] = static_cast<int>(kind);
  };
  const auto strengthFlag = [&] { jo["_st"] = value == 11 ? 1 : 0; };

  if (upperType == "8") {
    // The extra JSON keys must be set before buySignal, because it logs jo as it stands at that
    // moment.
    signalType(Types::TTradeSignalType::tstTodayPicks);
    buySignal();
  } else if (upperType == "A") {
    sellLog(0);
  } else if (upperType == "B") {
    signalType(Types::TTradeSignalType::tstKelmit);
    strengthFlag();
    buySignal();
  } else if (upperType == "C") {
    signalType(Types::TTradeSignalType::tstKelmit);
    strengthFlag();
    sellLog(1);
  } else if (upperType == "D") {
    signalType(Types::TTradeSignalType::tstLumvik);
    buySignal();
  } else if (upperType == "E") {
    sellLog(2);
  }
}

// ---- sector index ---------------------------------------------------------------------------

void TQuorelLib::ProcessAuto19() {
  const std::string id = "19";
  const auto real = [&](const char* field) {
    return TruncToDigits(GetTRFieldDoubleEx(id, kBlock1, field), 2);
  };
  const std::string timeText = platform::Trim(GetTRFieldStringEx2(id, kBlock1, "time"));
  const platform::TDateTime t = GetIndexChartTime(timeText);
  TJsonObject jo = TJsonObject::object();
  jo["uc"] = platform::Trim(GetTRFieldStringEx2(id, kBlock1, "upcode"));
  jo["ti"] = timeText;
  jo["t"] = t;
  jo["ch"] = real("debi2");
  const double o = real("startjisu"), h = real("highjisu"), l = real("lowjisu"), c = real("jisu");
  jo["o"] = o;
  jo["h"] = h;
  jo["l"] = l;
  jo["c"] = c;
  jo["v"] = GetTRFieldLong64Ex(id, kBlock1, "volume");
  jo["m"] = GetTRFieldLong64Ex(id, kBlock1, "money");
  jo["nv"] = GetTRFieldLong64Ex(id, kBlock1, "nowvol");
  jo["cr"] = real("rate");
  // A bar needs four positive prices and a time. Volume and money are not tested and may be 0.
  if (o <= 0 || h <= 0 || l <= 0 || c <= 0 || t <= 0) return;
  if (platform::CompareDate(t, platform::Date()) > 0) return;
  if (OnCompositeIndexChart) OnCompositeIndexChart(jo);
}

// ---- delay watch ----------------------------------------------------------------------------

void TQuorelLib::OnStaleRealtimeCheckTimer() {
  if (FMarketStatus != TMarketStatus::msOpened && FMarketStatus != TMarketStatus::msSHogaTime) {
    return;
  }
  const platform::TDateTime now = platform::Now();
  const auto check = [&](platform::TDateTime last, const char* what) {
    // With no data yet the wait is counted from the registration, so a feed that never started is
    // noticed too: registered at 09:00 in an open market with nothing received, it is first
    // reported at about 09:30. Without a registration time there is nothing to measure from.
    const platform::TDateTime since = last > 0 ? last : FRegAutoTime;
    if (since <= 0) return;
    const int64_t minutes = platform::MinutesBetween(now, since);
    if (minutes < kStaleRealtimeMinutes) return;
    FeedLog(platform::Format("=======>실시간지연|%s|지연시간(분)=%.0n", what,
                             static_cast<double>(minutes)),
            "Warning");
  };
  check(FLastRealtimeChekyeolTime, "체결");
  check(FLastRealtimeHogaTime, "호가");
}

// ---- replays --------------------------------------------------------------------------------

void TQuorelLib::TestAuto11(const std::string& AStockCode, int32_t APrice) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FeedDebug("=========> 실시간 체결 테스트 <===========");
  FTest.Auto11 = true;
  FTest.Auto11_JongCode = AStockCode;
  FTest.Auto11_Price = APrice;
  // The flag replaces just the stock code; prices, volume and time still come from the current
  // record, and without positive prices no item results. ProcessRealData holds exceptions back, so
  // the reset below is reached.
  ProcessRealData("11");
  FTest.Auto11 = false;
}

void TQuorelLib::TestAuto74() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  // Plays notice 74 at about 0, 100, 2100 and 2200 ms. After a quiet start the first refreshes at
  // once and the second is deferred to about 1100 ms; the third then falls near the 1000 ms limit,
  // so timer jitter decides whether it waits. The current record must name the default account, or
  // the notices are dropped.
  ProcessRealData("74");
  AfterDelay(100, [this] {
    ProcessRealData("74");
    AfterDelay(2000, [this] {
      ProcessRealData("74");
      AfterDelay(100, [this] { ProcessRealData("74"); });
    });
  });
}

void TQuorelLib::InjectAuto1B(const std::string& AJongCode, const std::string& AType,
                              int32_t AValue, int32_t AValueBef) {
  // The lambda holds the arguments by reference, so it relies on Synchronize coming back only
  // after run has finished. Running the whole sequence on the loop thread also keeps a live notice
  // from being handled while the test flag is up.
  const auto run = [&] {
    FTest.Auto1B = true;
    FTest.Auto1B_JongCodeOrg = AJongCode;
    FTest.Auto1B_Type = AType;
    FTest.Auto1B_Time = platform::FormatDateTime("nn:ss", platform::Now());
    FTest.Auto1B_Value = AValue;
    FTest.Auto1B_ValueBef = AValueBef;
    ProcessRealData("1b");
    FTest.Auto1B = false;
  };
  if (FLoop && !FLoop->IsLoopThread()) {
    FLoop->Synchronize(run);
  } else {
    run();
  }
}

void TQuorelLib::TestAuto1B_Future60() {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FeedDebug("=========> 60분봉 테스트(1) <===========");
  // The log should show 75 / 25 = 3 here and 50 / 25 = 2 for the second call, whose code shows
  // that nothing has to follow the F000 prefix.
  InjectAuto1B("F000101P3000", "2", 75, 0);
  FeedDebug("=========> 60분봉 테스트(2) <===========");
  InjectAuto1B("F000", "2", 50, 0);
}

void TQuorelLib::TestAuto1B_Lumvik_Buy(const std::string& AStockCode, int32_t APrice) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FeedDebug("=========> Lumvik 매수 신호 <===========");
  // The six zeros make ProcessAuto1B treat this as a stock signal, and it cuts them off again to
  // get the code. The price travels as valueBef, which for a buy shows up in the logged JSON only.
  InjectAuto1B("000000" + AStockCode, "D", 0, APrice);
}

void TQuorelLib::TestAuto1B_Kelmit_Buy(const std::string& AStockCode, int32_t APrice) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FeedDebug("=========> 켈밋 매수 신호 <===========");
  InjectAuto1B("000000" + AStockCode, "B", 0, APrice);
}

}  // namespace Hts::Quorel::Lib
