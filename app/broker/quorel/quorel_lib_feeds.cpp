// The session's real-time feeds: the real-data notice names its feed by AUTO id; each handler
// reads that feed's fields from the library (current while the notice is handled) and raises the
// session's events. A JSON object given to an event lives for the call only.

#include "app/broker/quorel/quorel_lib.h"

#include "app/broker/open_api_libs_types.h"
#include "app/broker/quorel/news_data.h"
#include "app/broker/quorel/engine/quorel_api.h"
#include "app/broker/quorel/quorel_log.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace OpenApi::Libs::Quorel::Lib {

using Dll::Api::QuorelApi;
namespace LibTypes = OpenApi::Libs::Types;

namespace {

constexpr int kCodeSize = 10;         // characters of the stock code buffer
constexpr int kTimeSize = 10;
constexpr int kAcctFieldSize = 1024;
// Feed 78 carries market notices and news together. ProcessAuto78 takes a message as a market
// notice only when this id comes with one of two fixed type texts.
constexpr uint16_t kMarketNoticeId = 6;

constexpr const char* kOutBlock1 = "OutBlock1";
constexpr const char* kOutBlock2 = "OutBlock2";
constexpr const char* kOutBlock3 = "OutBlock3";

constexpr std::string_view kTagMarketStatus = "장상태";

// Phrases of the market-operation notices that move the market phase.
constexpr std::string_view kRegularSession = "정규장";
constexpr std::string_view kSessionStart = "장시작";
constexpr std::string_view kSessionEnd = "장종료";
constexpr std::string_view kSinglePriceOrders = "단일가격 호가접수";
constexpr std::string_view kStart = "시작";
// The type of a stock's news is this prefix followed by the stock code; ProcessAuto78 tests for it
// and then cuts it off.
constexpr std::string_view kNewsTypePrefix = "000000";

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// An attribute byte as a one-character text (the byte read as a code point); none for 0.
std::string AttrChar(uint8_t attr) {
  // Without this test a zero attribute would give a text holding one NUL character. Byte 50 gives
  // "2"; a byte from 128 up becomes a two-byte UTF-8 sequence, so the result can still be put in
  // JSON.
  if (attr == 0) return {};
  return platform::Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(attr)));
}

// The kind is compared as a character, so '4' is byte 52 and not the number 4. Any other value,
// zero included, gets the last text, which says that the notice is not a fill.
std::string OrderKindText(char kind) {
  switch (kind) {
    case '4': return "매수";
    case '5': return "매도(차입체결)";
    case '8': return "매도";
    case '9': return "매도(대여체결)";
    default: return "비체결통보";
  }
}

// The first match wins, and both phrases of a pair must occur, in any position. msNone is not a
// phase: it tells ProcessAuto78 to leave the current phase as it is.
TMarketStatus MarketStatusOfNotice(std::string_view msg) {
  if (Contains(msg, kRegularSession) && Contains(msg, kSessionStart))
    return TMarketStatus::msOpened;
  // kStart is also part of kSessionStart, so this test would accept an opening notice that
  // mentions single-price orders. The opening test above therefore has to come first.
  if (Contains(msg, kSinglePriceOrders) && Contains(msg, kStart)) return TMarketStatus::msSHogaTime;
  if (Contains(msg, kRegularSession) && Contains(msg, kSessionEnd)) return TMarketStatus::msClosed;
  return TMarketStatus::msNone;
}

}  // namespace

// LParam points to the notice data, and a null pointer ends the call. OnRealData is raised before
// the feed's own handler and for every id, including those that no branch below handles.
void TQuorelLib::ProcessApiMsgReceiveRealData(platform::WindowMessage& AMessage) {
  if (AMessage.LParam == 0) return;
  const std::string autoId = ReadRealDataAutoId(reinterpret_cast<const void*>(AMessage.LParam));
  if (OnRealData) OnRealData(autoId);
  // The two ids of a pair share a handler because their fields have the same names. The id is
  // still passed on, since each field read needs it to find the right feed.
  if (autoId == "11" || autoId == "31") {
    ProcessAutoChekyeol(autoId);
  } else if (autoId == "12" || autoId == "32") {
    ProcessAutoHoga(autoId);
  } else if (autoId == "70") {
    ProcessAuto70();
  } else if (autoId == "74") {
    ProcessAuto74();
  } else if (autoId == "78") {
    ProcessAuto78();
  }
  // "1b" (signals) and every other id: nothing.
}

// Builds one flat object whose keys are the library's field names, with three exceptions: "#"
// holds the stock code, "time" is filled from "time2", and the "_sign" keys hold field attributes.
void TQuorelLib::ProcessAutoChekyeol(const std::string& AAutoId) {
  const std::string code = GetTRFieldStringEx(AAutoId, kOutBlock1, "jongcode", kCodeSize);
  TJsonObject jo = TJsonObject::object();
  jo["#"] = code;
  const auto integer = [&](const char* key) {
    jo[key] = GetTRFieldLongEx(AAutoId, kOutBlock1, key);
  };
  // Stores the value and its attribute byte side by side: "curjuka" gets the price and
  // "curjuka_sign" the byte as a number, for example 50 for the character '2'.
  const auto signedInteger = [&](const char* key) {
    integer(key);
    jo[std::string(key) + "_sign"] = static_cast<int>(GetTRFieldAttrEx(AAutoId, kOutBlock1, key));
  };
  const auto text = [&](const char* key, const char* field) {
    jo[key] = GetTRFieldStringEx2(AAutoId, kOutBlock1, field);
  };
  const auto number = [&](const char* key) {
    jo[key] = GetTRFieldDoubleEx(AAutoId, kOutBlock1, key);
  };

  for (const char* key : {"curjuka", "startjuka", "highjuka", "lowjuka", "medohoka", "mesuhoka"}) {
    signedInteger(key);
  }
  integer("debi");
  number("debirate");
  text("time", "time2");
  text("hightime", "hightime");
  text("lowtime", "lowtime");
  integer("nowvol");
  // This sign is a text, unlike those written by signedInteger: attribute 50 is stored as "2" here
  // but as the number 50 under "curjuka_sign". Code that reads the object has to treat the two
  // forms differently.
  jo["nowvol_sign"] = AttrChar(GetTRFieldAttrEx(AAutoId, kOutBlock1, "nowvol"));
  integer("nowmoney");
  text("jang", "jang");
  jo["chegyulrate"] = GetTRFieldFloatEx(AAutoId, kOutBlock1, "chegyulrate");
  integer("mesusumvolume");
  integer("medosumvolume");
  signedInteger("upjuka");
  signedInteger("downjuka");
  integer("volume");
  integer("money");
  text("sisegubun", "sisegubun");
  text("updowngubun", "updowngubun");
  text("sisesec", "sisesec");
  integer("siserate");
  text("updownflag", "updownflag");
  integer("befminvol");
  integer("befmindebi");
  number("startdebirate");
  number("highdebirate");
  number("lowdebirate");

  if (OnRealtimeChekyeol) OnRealtimeChekyeol(code, jo);
}

// Updates the book in place and raises the event last, so a handler finds totals and levels of the
// same notice. The code is read first because it decides whether the remaining fields are needed.
void TQuorelLib::ProcessAutoHoga(const std::string& AAutoId) {
  const std::string code = GetTRFieldStringEx(AAutoId, kOutBlock1, "jongcode", kCodeSize);
  const LibTypes::THogaLinesPtr book = LibTypes::HogaMan().FindHogaLines(code);
  if (!book) return;  // only books that someone shows are kept up to date

  const std::string timeText = GetTRFieldStringEx(AAutoId, kOutBlock3, "time", kTimeSize);
  LibTypes::THogaLinesData& data = book->Data;
  data.ItemCode = code;
  // TimeStamp is the local moment of receipt, while Time is the time of day sent with the quote.
  // Time is 0 when ReadQuoteTime can't read the text.
  data.TimeStamp = platform::Now();
  data.Time = ReadQuoteTime(timeText);
  data.VIType = GetVIType(GetTRFieldLongEx(AAutoId, kOutBlock1, "vigubun"));
  const auto total = [&](const char* field) -> int64_t {
    return GetTRFieldLongEx(AAutoId, kOutBlock3, field);
  };
  data.TotalVolSell = total("medotot");
  data.TotalVolBuy = total("mesutot");
  data.OvertimeTotalVolSell = total("medototto");
  data.OvertimeTotalVolBuy = total("mesutotto");
  data.DiffBuySell = total("diffmesumedo");
  data.TotalVolChangeSell = total("medodebitot");
  data.TotalVolChangeBuy = total("mesudebitot");
  data.DongsiType = GetDongsiType(GetTRFieldLongEx(AAutoId, kOutBlock3, "dongsigubun"));
  data.ExpectPrice = total("expectjuka");
  data.ExpectVol = total("expectvol");
  data.ExpectRate = GetTRFieldFloatEx(AAutoId, kOutBlock3, "expectrate");
  data.ExpectChange = total("expectdebi");

  // The book has a fixed number of levels; a larger row count from the library is not read.
  const int rows =
      std::clamp(QuorelApi().GetRowCount(AAutoId, kOutBlock2), 0, book->MaxHogaLines());
  // One library row holds both sides of a level. This table names the three fields of each side,
  // so that a single loop body serves sell and buy.
  struct Side {
    LibTypes::THogaLineType type;
    const char* price;
    const char* volChange;
    const char* vol;
  };
  const Side kSides[] = {{LibTypes::THogaLineType::htSell, "medohoka", "medodebi", "medovol"},
                         {LibTypes::THogaLineType::htBuy, "mesuhoka", "mesudebi", "mesuvol"}};
  // Row 0 is the first level. With 20 rows reported and a book of 10 levels, rows is 10; a
  // reported count of -1 gives 0 and the loop doesn't run.
  for (int row = 0; row < rows; ++row) {
    for (const Side& side : kSides) {
      const uint8_t attr = GetTRFieldAttrEx(AAutoId, kOutBlock2, side.price, row);
      const int64_t price = GetTRFieldLongEx(AAutoId, kOutBlock2, side.price, row);
      // A price of 0 marks an empty level, whose volume fields are not read. The level still goes
      // to Update with zero volumes, so the book is told that it is empty.
      int64_t volChange = 0, vol = 0;
      if (price != 0) {
        volChange = GetTRFieldLongEx(AAutoId, kOutBlock2, side.volChange, row);
        vol = GetTRFieldLongEx(AAutoId, kOutBlock2, side.vol, row);
      }
      book->Update(side.type, row, price, attr, vol, volChange);
    }
  }
  if (OnHogaLinesChange) OnHogaLinesChange(book);
}

// Collects the order notice from one block, logs it, then raises two events with the same object:
// one by order number and kind, the other by stock code.
void TQuorelLib::ProcessAuto70() {
  static const std::string kAutoId = "70";
  TJsonObject jo = TJsonObject::object();
  const auto text = [&](const char* key) {
    jo[key] = GetTRFieldStringEx2(kAutoId, kOutBlock1, key);
  };
  const auto integer = [&](const char* key) {
    jo[key] = GetTRFieldLongEx(kAutoId, kOutBlock1, key);
  };
  for (const char* key : {"jijumno", "market", "jang"}) text(key);
  for (const char* key : {"ordno", "cheno", "origno", "jumunuv", "jumunqty", "corqty", "cheuv",
                          "cheqty", "chesum", "trtime"}) {
    integer(key);
  }
  for (const char* key : {"op_id", "custseq"}) text(key);
  // The kind is a character; its code is what the back end reads from the object.
  const char kind = static_cast<char>(GetTRFieldByteEx(kAutoId, kOutBlock1, "gubun48"));
  // The cast through unsigned char keeps bytes from 128 up positive where char is signed: 180
  // stays 180 and does not become -76. Kind '8' is stored as 56.
  jo["gubun48"] = static_cast<int>(static_cast<unsigned char>(kind));
  for (const char* key : {"stkcode", "stkname", "bpip", "trtime2", "price"}) text(key);

  const int orderNo = GetTRFieldLongEx(kAutoId, kOutBlock1, "ordno");
  const std::string kindText = OrderKindText(kind);
  // "stkcode" must already be in the object as a text, or get would throw. The object keeps the
  // code as received; the converted one is used only for OnRealtimeMyChekyeol.
  const std::string stockCode = GetStockCode(jo["stkcode"].get<std::string>());
  // Logged before the events, so the notice is on record whatever a handler does.
  Log(kTagQuorel, platform::Format("[주문번호: %d] %s 체결통보가 수신되었습니다.|%s", orderNo,
                                   kindText, TJsonUtil::ToText(jo)));
  if (OnRealtimeAcctCheChanged) {
    OnRealtimeAcctCheChanged(orderNo, static_cast<unsigned char>(kind), kindText, jo);
  }
  if (OnRealtimeMyChekyeol) OnRealtimeMyChekyeol(stockCode, jo);
}

// Hands on just the account text and the gubun text. A handler that wants the account's new
// figures has to get them by other means.
void TQuorelLib::ProcessAuto74() {
  static const std::string kAutoId = "74";
  const std::string custseq = GetTRFieldStringEx(kAutoId, kOutBlock1, "custseq", kAcctFieldSize);
  const std::string gubun = GetTRFieldStringEx(kAutoId, kOutBlock1, "gubun", kAcctFieldSize);
  Log(kTagQuorel, platform::Format("[계좌번호:%s] 실시간계좌를 수신하였습니다.", custseq));
  if (OnRealtimeAcctChanged) OnRealtimeAcctChanged(custseq, gubun);
}

// Reads all the fields first, then treats the message either as a market notice or as news, never
// as both.
void TQuorelLib::ProcessAuto78() {
  static const std::string kAutoId = "78";
  const int fill1 = GetTRFieldLongEx(kAutoId, kOutBlock1, "fill1");
  const uint16_t id = GetTRFieldWordEx(kAutoId, kOutBlock1, "id");
  const std::string type = GetTRFieldStringEx2(kAutoId, kOutBlock1, "type");
  const std::string msg = platform::Trim(GetTRFieldStringEx2(kAutoId, kOutBlock1, "msg"));
  // Date and time arrive as numbers, so leading zeros are lost: 09:00:00 sent as 090000 becomes
  // "90000". The log line and the news store get this shorter text.
  const std::string date = platform::IntToStr(GetTRFieldLongEx(kAutoId, kOutBlock1, "date"));
  const std::string time = platform::IntToStr(GetTRFieldLongEx(kAutoId, kOutBlock1, "time"));
  const std::string fill2 = GetTRFieldStringEx2(kAutoId, kOutBlock1, "fill2");

  if (id == kMarketNoticeId && (type == "100000000000" || type == "200000000000")) {
    const TMarketStatus phase = MarketStatusOfNotice(msg);
    const std::string notice = platform::Format("Date:%s, Time:%s, Id:%d, Type:%s, Msg:%s", date,
                                                time, static_cast<int>(id), type, msg);
    Log(kTagMarketStatus, "쿠오렐|장운영상태|" + notice);
    // A notice without a known phrase, or one that repeats the current phase, is logged but
    // changes nothing. The change is logged before SetMarketStatus, while FMarketStatus still
    // holds the old phase.
    if (phase != TMarketStatus::msNone && phase != FMarketStatus) {
      Log(kTagMarketStatus,
          platform::Format("쿠오렐|장운영상태|서버수신후변경|신규상태=%d|이전상태=%d ",
                           static_cast<int>(phase), static_cast<int>(FMarketStatus)) +
              notice);
      SetMarketStatus(phase);
    }
    // Leaves even when the phase is unknown, so a market notice is not stored as news.
    return;
  }

  // Without an OnNewsEvent handler nothing is stored and OnNewsAll is not raised either.
  if (!OnNewsEvent || fill1 != 1 || !type.starts_with(kNewsTypePrefix)) return;
  // "000000005930" gives "005930". A type that is just the prefix gives an empty code, and the
  // item is still stored and reported.
  const std::string stockCode = type.substr(kNewsTypePrefix.size());
  // A copy: a handler that changes the store must not pull the item from under the next one.
  const TJsonObject item = NewsData::NewsData().Add(true, date, time, stockCode,
                                                    GetStockName(stockCode), msg, fill2, id);
  OnNewsEvent(stockCode, item);
  // The flag is read after the first event, so a handler that switches it there already affects
  // this item.
  if (FIsNewsAllEnabled && OnNewsAll) OnNewsAll(stockCode, item);
}

// Accepts "09:01:05" and "090105", with blanks around them, and reduces both to six digits. Every
// other form gives 0, which a caller can't tell from midnight.
platform::TDateTime TQuorelLib::ReadQuoteTime(const std::string& AText) {
  const std::string text = platform::Trim(AText);
  std::string digits;
  if (text.size() == 8 && text[2] == ':' && text[5] == ':') {
    digits = text.substr(0, 2) + text.substr(3, 2) + text.substr(6, 2);
  } else if (text.size() == 6) {
    digits = text;
  }
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // This check has to precede number(), which indexes six positions and subtracts '0' without
  // looking at the characters.
  if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), isDigit)) return 0;
  const auto number = [&](size_t pos) {
    return (digits[pos] - '0') * 10 + (digits[pos + 1] - '0');
  };
  platform::TDateTime time = 0;
  // Six digits need not be a time: "256000" passes the digit check, but hour 25 is refused here
  // and the result is 0.
  if (!platform::TryEncodeTime(number(0), number(2), number(4), 0, time)) return 0;
  return time;
}

// A code outside 1 to 3 counts as no VI, so an unknown value from the library doesn't stop the
// book update.
LibTypes::TVIType TQuorelLib::GetVIType(int AValue) {
  switch (AValue) {
    case 1: return LibTypes::TVIType::vtStatic;
    case 2: return LibTypes::TVIType::vtDynamic;
    case 3: return LibTypes::TVIType::vtBoth;
    default: return LibTypes::TVIType::vtNone;
  }
}

// As with GetVIType, unknown codes fall back to the none value.
LibTypes::TDongsiType TQuorelLib::GetDongsiType(int AValue) {
  switch (AValue) {
    case 1: return LibTypes::TDongsiType::dtDonsi;
    case 2: return LibTypes::TDongsiType::dtDongsiExt;
    default: return LibTypes::TDongsiType::dtNone;
  }
}

}  // namespace OpenApi::Libs::Quorel::Lib
