// The real-time records decoded from byte fixtures written here (not by the stand-in), so that an
// offset wrong on both sides still shows.

#include "app/brokers/kyobo/real_data_man.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/brokers/kyobo/data_chekyeol.h"
#include "app/brokers/kyobo/tests/kyobo_test_support.h"
#include "platform/format.h"
#include "platform/text.h"

namespace {

using kyobo_testing::RecordBuilder;
using OpenApi::Libs::Kyobo::Data::Chekyeol::TChekyeol;
using OpenApi::Libs::Kyobo::Data::Common::TChekyeolGb;
using OpenApi::Libs::Kyobo::Data::Common::TChekyeolType;
using OpenApi::Libs::Kyobo::Data::Common::TValueSignType;
using OpenApi::Libs::Kyobo::RealData::Man::RealDataMan;
using OpenApi::Libs::Types::HogaMan;
using OpenApi::Libs::Types::THogaLinesPtr;
using OpenApi::Libs::Types::TMarketStatusEx;

// One captured order event: the number handed to the callback and a copy of its JSON. The number
// is kept apart from the JSON so a test can compare it with the "_E" key, which should repeat it.
struct SeenEvent {
  int id;
  nlohmann::ordered_json jo;
};

// Registers a recording callback for each kind of output, feeds raw record bytes through Process,
// and lets the tests inspect what arrived. The recorders accumulate, so a test that loops over
// cases clears them itself before checking counts.
class KyoboRealData : public kyobo_testing::KyoboTest {
 protected:
  // The callbacks capture this, and GoogleTest builds a new fixture object for each test, so they
  // have to be registered here every time to write into the current test's members.
  KyoboRealData() {
    auto& man = RealDataMan();
    man.SetOnRealDataChekyeol([this](const std::string& code, const TChekyeol& che) {
      codes_.push_back(code);
      che_ = che;
      // Set again after the assignment, so the checks on time and type see the event's own values
      // whatever the assignment carries over.
      che_->FCheDateTime = che.FCheDateTime;
      che_->FChekyeolType = che.FChekyeolType;
    });
    man.SetOnHogaLinesChange([this](const THogaLinesPtr& book) { books_.push_back(book); });
    man.SetOnMarketStatusChanged([this](TMarketStatusEx status) { statuses_.push_back(status); });
    man.SetOnRealDataEvent([this](int id, const nlohmann::ordered_json& jo) {
      events_.push_back({id, jo});
    });
    // Only the account and code are recorded, joined as "account|code"; the JSON argument is
    // ignored because the event callback already captures the order JSON.
    man.SetOnRealDataOrderRequest(
        [this](const std::string& acctNo, const std::string& code, const nlohmann::ordered_json&) {
          orderRequests_.push_back(acctNo + "|" + code);
        });
  }

  // The default code suits the quote records, types 20 and 21. Notices and order records pass
  // another key as the code, such as "3" or "kyobouser", and their results must then come from the
  // bytes.
  void Process(int type, const std::string& bytes, const std::string& code = "005930") {
    RealDataMan().ProcessResponse(code, type, bytes);
  }

  std::vector<std::string> codes_;
  // Empty means that no execution has arrived since the last reset, which is how the tests tell a
  // dropped record from one decoded to zeros.
  std::optional<TChekyeol> che_;
  std::vector<THogaLinesPtr> books_;
  std::vector<TMarketStatusEx> statuses_;
  std::vector<SeenEvent> events_;
  std::vector<std::string> orderRequests_;
};

// A type-20 record: a rising price at 09:30:15 of a buying execution in the regular session.
RecordBuilder Execution() {
  // Put writes text at a byte offset and returns the builder, so a test can overwrite one field of
  // this valid record. Each sign occupies its own byte just before its number: "+" at 11, then the
  // ten price digits at 12 to 21.
  RecordBuilder r(242);
  r.Put(0, "005930").Put(9, "1").Put(10, "1").Put(11, "+").Put(12, "0000071000");
  r.Put(22, "093015").Put(28, "2").Put(29, "+").Put(30, "0000000500");
  r.Put(40, "+").Put(41, "0000000.71").Put(51, "+").Put(52, "0000071100");
  r.Put(62, "+").Put(63, "0000071000").Put(73, "-").Put(74, "0000070500");
  r.Put(84, "+").Put(85, "0000071500").Put(95, "-").Put(96, "0000070200");
  r.Put(106, "+").Put(107, "000000000015").Put(119, "000012345678").Put(131, "000000876543210000");
  r.Put(149, "+").Put(150, "0070950.25").Put(160, "2");
  r.Put(185, "+").Put(186, "0000123.45").Put(196, "000000001200").Put(208, "000000003400");
  r.Put(220, "-").Put(221, "0000045.50").Put(231, "+").Put(232, "0000055.10");
  return r;
}

TEST_F(KyoboRealData, ExecutionWithSignsAndTime) {
  Process(20, Execution().Bytes());
  ASSERT_TRUE(che_);
  EXPECT_EQ(codes_, std::vector<std::string>{"005930"});
  EXPECT_EQ(che_->FTimeGb, "1");
  EXPECT_EQ(che_->FPrice.FValueI, 71000);
  // The sign byte only sets FSignType and the number stays positive: the opening price is sent as
  // "-" and "0000070500" and is expected as vsDown with 70500.
  EXPECT_EQ(che_->FPrice.FSignType, TValueSignType::vsUp);
  EXPECT_EQ(che_->FCheTime, "093015");
  EXPECT_EQ(platform::FormatDateTime("hh:nn:ss", che_->FCheDateTime), "09:30:15");
  EXPECT_EQ(che_->FSign, "2");
  // The symbol is derived from the sign code at offset 28, where "2" gives the up triangle.
  EXPECT_EQ(che_->FSignSymbol, "▲");
  EXPECT_EQ(che_->FChange.FValueI, 500);
  EXPECT_DOUBLE_EQ(che_->FDrate.FValueD, 0.71);
  EXPECT_EQ(che_->FOfferHo1.FValueI, 71100);
  EXPECT_EQ(che_->FBidHo1.FValueI, 71000);
  EXPECT_EQ(che_->FOpen.FSignType, TValueSignType::vsDown);
  EXPECT_EQ(che_->FOpen.FValueI, 70500);
  EXPECT_EQ(che_->FHigh.FValueI, 71500);
  EXPECT_EQ(che_->FLow.FValueI, 70200);
  EXPECT_EQ(che_->FLow.FSignType, TValueSignType::vsDown);
  EXPECT_EQ(che_->FCVolume.FValueI, 15);
  EXPECT_EQ(che_->FVolume, 12345678);
  // This amount is beyond the range of a 32-bit integer, so it also checks that the 18-digit field
  // is read at 64-bit width.
  EXPECT_EQ(che_->FValue, 876543210000);
  EXPECT_DOUBLE_EQ(che_->FWAvrg.FValueD, 70950.25);
  EXPECT_EQ(che_->FCGubun, TChekyeolGb::cgBuy);
  EXPECT_DOUBLE_EQ(che_->FCPower.FValueD, 123.45);
  EXPECT_EQ(che_->FOfferVol1, 1200);
  EXPECT_EQ(che_->FBidVol1, 3400);
  EXPECT_EQ(che_->FVolDrate.FSignType, TValueSignType::vsDown);
  EXPECT_DOUBLE_EQ(che_->FVolDrate.FValueD, 45.5);
  EXPECT_DOUBLE_EQ(che_->FBidPower.FValueD, 55.1);
  // Follows from the session byte "1" at offset 10; the next test varies that byte alone.
  EXPECT_EQ(che_->FChekyeolType, TChekyeolType::ctReal);
  EXPECT_FALSE(che_->FIsProcessed);
}

TEST_F(KyoboRealData, SessionCodeGivesTheExecutionType) {
  struct Case {
    const char* janggb;
    TChekyeolType type;
  };
  // An unlisted number such as 7 gives ctNone, whereas text that is not a number takes the same
  // path as "0".
  const Case kCases[] = {{"0", TChekyeolType::ctPredictGeneral},
                         {"1", TChekyeolType::ctReal},
                         {"2", TChekyeolType::ctExtChekyeol},
                         {"7", TChekyeolType::ctNone},
                         {"x", TChekyeolType::ctPredictGeneral}};  // not a number reads 0
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.janggb);
    // Execution() builds a new record on each pass, so only the session byte differs between
    // cases.
    Process(20, Execution().Put(10, c.janggb).Bytes());
    ASSERT_TRUE(che_);
    EXPECT_EQ(che_->FChekyeolType, c.type);
  }
}

TEST_F(KyoboRealData, ExecutionTimeRule) {
  // Five characters or fewer leave the time at 0; the execution still goes out.
  Process(20, Execution().Put(22, "93015 ").Bytes());
  ASSERT_TRUE(che_);
  EXPECT_EQ(che_->FCheDateTime, 0);
  // A time of day that does not exist drops the message with a log line.
  che_.reset();
  // One fault per kind: hour 25 (with minute 61), minute 61, second 60, and a letter among the
  // digits. The earlier reset matters, since a leftover execution would fail the check that
  // nothing arrived.
  for (const char* bad : {"256100", "096100", "093060", "09a015"}) {
    SCOPED_TRACE(bad);
    Process(20, Execution().Put(22, bad).Bytes());
    EXPECT_FALSE(che_);
  }
  // One line for each of the four bad times, which also shows that the five-character time above
  // was not logged as an error.
  EXPECT_EQ(LogLines("체결시간 오류").size(), 4u);
}

TEST_F(KyoboRealData, ShortAndOverLongExecutions) {
  const std::string full = Execution().Bytes();
  // Thirty bytes cover offsets 0 to 29: the price, the sign code at 28 and the sign at 29 are
  // whole, while the change digits start at 30.
  Process(20, full.substr(0, 30));
  ASSERT_TRUE(che_);
  EXPECT_EQ(che_->FPrice.FValueI, 71000);
  EXPECT_EQ(che_->FSign, "2");
  EXPECT_EQ(che_->FChange.FValueI, 0);  // the bytes of change lie outside
  EXPECT_EQ(che_->FValue, 0);
  che_.reset();
  // The price field starts at 12, so a cut at 20 leaves eight of its ten digits, "00000710", which
  // read as 710.
  Process(20, full.substr(0, 20));
  ASSERT_TRUE(che_);
  EXPECT_EQ(che_->FPrice.FValueI, 710);  // the bytes that exist
  che_.reset();
  // The last field fills bytes 232 to 241, right up to the record's end at 242. Had its width been
  // taken from the message length, the appended nines would have changed the value.
  Process(20, full + std::string(500, '9'));
  ASSERT_TRUE(che_);
  EXPECT_DOUBLE_EQ(che_->FBidPower.FValueD, 55.1);
  che_.reset();
  // A cut record is still delivered with zeros for what is lacking, but an empty one gives no
  // execution at all.
  Process(20, "");
  EXPECT_FALSE(che_);
}

// Builds a full order book in which every level has different numbers, so a wrong level stride or
// a swap of the two sides shows up as a wrong value.
std::string Book() {
  RecordBuilder r(1090);
  r.Put(0, "005930").Put(9, "093016").Put(15, "1");
  for (int i = 0; i < 10; ++i) {
    // Each level takes 96 bytes after a 16-byte header, the sell half first and the buy half 48
    // bytes later. Level 1 thus starts at 112, with its sell price at 113 and its buy price at
    // 161; level 9 ends at 976, where the totals begin.
    const size_t at = 16 + 96 * static_cast<size_t>(i);
    // The precision in "%.10d" pads with zeros to the field width, so 71100 becomes "0000071100".
    r.Put(at + 1, platform::Format("%.10d", 71100 + 100 * i));
    r.Put(at + 11, platform::Format("%.12d", 1000 + i));
    // The "-" has its own byte and does not negate the number: the test expects a positive 10 + i
    // for the sell volume change.
    r.Put(at + 23, "-").Put(at + 24, platform::Format("%.12d", 10 + i));
    r.Put(at + 49, platform::Format("%.10d", 71000 - 100 * i));
    r.Put(at + 59, platform::Format("%.12d", 2000 + i));
    r.Put(at + 72, platform::Format("%.12d", 20 + i));
  }
  r.Put(976, "000000011111").Put(988, "000000022222").Put(1001, "000000000333");
  r.Put(1014, "000000000444").Put(1026, "000000000555").Put(1038, "000000000666");
  return r.Bytes();
}

TEST_F(KyoboRealData, OrderBookUpdatesTenLevelsASideWithPriceChangeZero) {
  const auto book = HogaMan().HogaLines("005930");
  for (int i = 0; i < 10; ++i) {
    // Levels start with non-zero values, so the zero PriceChange checked later has to come from
    // decoding the message rather than from an untouched level.
    book->SellHogaLine(i)->Update(1, 5, 1, 1);
    book->BuyHogaLine(i)->Update(1, 5, 1, 1);
  }
  Process(21, Book());
  ASSERT_EQ(books_.size(), 1u);
  // The callback must hand out the very book held by HogaMan, updated in place, because the checks
  // below read through the pointer fetched before the message.
  EXPECT_EQ(books_[0], book);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const auto& sell = book->SellHogaLine(i)->Data();
    EXPECT_EQ(sell.Price, 71100 + 100 * i);
    EXPECT_EQ(sell.PriceChange, 0);
    EXPECT_EQ(sell.Vol, 1000 + i);
    EXPECT_EQ(sell.VolChange, 10 + i);
    const auto& buy = book->BuyHogaLine(i)->Data();
    EXPECT_EQ(buy.Price, 71000 - 100 * i);
    EXPECT_EQ(buy.PriceChange, 0);
    EXPECT_EQ(buy.Vol, 2000 + i);
    EXPECT_EQ(buy.VolChange, 20 + i);
  }
  EXPECT_EQ(book->Data.ItemCode, "005930");
  EXPECT_EQ(book->Data.TotalVolSell, 11111);
  EXPECT_EQ(book->Data.TotalVolBuy, 22222);
  EXPECT_EQ(book->Data.TotalVolChangeSell, 333);
  EXPECT_EQ(book->Data.TotalVolChangeBuy, 444);
  EXPECT_EQ(book->Data.OvertimeTotalVolSell, 555);
  EXPECT_EQ(book->Data.OvertimeTotalVolBuy, 666);
  EXPECT_EQ(platform::FormatDateTime("hh:nn:ss", book->Data.Time), "09:30:16");

  // A short book updates the levels whose bytes exist; an empty code changes nothing.
  Process(21, Book().substr(0, 16 + 96 + 30));
  // The cut leaves 142 bytes: level 0 is whole, and level 1 keeps its sell price at 113 to 122 but
  // loses its buy half, which starts at 160.
  EXPECT_EQ(book->BuyHogaLine(0)->Data().Price, 71000);
  EXPECT_EQ(book->SellHogaLine(1)->Data().Price, 71200);
  // Level 2 lies wholly past the cut and reads as 0; it does not keep the 71300 set by the full
  // book before.
  EXPECT_EQ(book->SellHogaLine(2)->Data().Price, 0);
  Process(21, Book(), "");
  // Still two, from the full and the short book. The last record holds "005930" in its bytes, so
  // it is the empty code argument that stops it.
  EXPECT_EQ(books_.size(), 2u);
}

// The text is converted to CP949 before it is placed, as the record carries bytes in that
// encoding, and the rest of the 131 bytes is filled with NUL.
std::string Notice(const std::string& code, const std::string& text) {
  return RecordBuilder(131, '\0').Put(0, code).Put(3, platform::Utf8ToCp949(text)).Bytes();
}

TEST_F(KyoboRealData, MarketNoticesGiveTheStatusOnceEach) {
  struct Case {
    const char* code;
    const char* text;
    TMarketStatusEx status;
  };
  const Case kCases[] = {
      {"A00", "장시작 되었습니다.", TMarketStatusEx::msOpen},
      {"P25", "장마감 10분 전입니다.", TMarketStatusEx::msDongsiHoga},
      {"P00", "장마감 되었습니다.", TMarketStatusEx::msClose},
      {"A51", "시간외단일가매매가 개시되었습니다.", TMarketStatusEx::msClose2},
      {"A52", "시간외단일가매매가 종료되었습니다. (16:00)", TMarketStatusEx::msCloseDay},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    statuses_.clear();
    Process(151, Notice(c.code, c.text), "3");
    Process(151, Notice(c.code, c.text), "3");  // the same notice again
    // Sending the notice twice must still give one callback: a status is announced when it
    // changes, not for each message.
    EXPECT_EQ(statuses_, std::vector<TMarketStatusEx>{c.status});
    EXPECT_EQ(RealDataMan().MarketStatus(), c.status);
  }
  statuses_.clear();
  // Neither half of a notice is enough alone. P25 gave a status with the ten-minute text but gives
  // none with five minutes, and the opening text gives none under the code X99.
  Process(151, Notice("P25", "장마감 5분 전입니다."), "3");
  Process(151, Notice("X99", "장시작 되었습니다."), "3");
  EXPECT_TRUE(statuses_.empty());
  // A notice that is not recognised leaves the last status in force, here the one from the final
  // case of the loop, though the log line reports that notice itself as undetermined.
  EXPECT_EQ(RealDataMan().MarketStatus(), TMarketStatusEx::msCloseDay);
  EXPECT_TRUE(Logged("장상태:교보|장운영상태|"));
  EXPECT_TRUE(Logged("|Status=X99|Title=장시작 되었습니다.|장상태=미정(0)"));
}

std::string Accepted(const std::string& trCode, const std::string& side,
                     const std::string& crctCncl) {
  RecordBuilder r(303);
  r.Put(11, trCode).Put(24, "01").Put(36, "0000012345").Put(46, "0000012000");
  // The code is sent in its 12-character ISIN form; the test expects the six characters from index
  // 3, "005930". The account field is padded with a blank that must be trimmed off.
  r.Put(56, "KR7005930003").Put(68, side).Put(69, crctCncl).Put(70, "12345678901 ");
  r.Put(82, "0000000010").Put(92, "00000071000").Put(103, "0").Put(104, "1").Put(124, "00");
  r.Put(193, "093015123");
  return r.Bytes();
}

// "ot" is the kind of request: "s" or "b" for a new order, "m" for a correction, "c" for a
// cancellation. For the last two, "oot" keeps the side, which "ot" can no longer show.
TEST_F(KyoboRealData, AcceptedOrdersGiveKindAndChangedKind) {
  struct Case {
    const char* trCode;
    const char* side;
    const char* crctCncl;
    const char* ot;
    const char* oot;
  };
  // The TCHODR codes come with "0" in the correction field, so their kind has to come from the
  // code itself. The unknown code falls back on that field, where 1, 2 and 3 mean new, correct and
  // cancel. An unknown side leaves both keys as empty strings.
  const Case kCases[] = {
      {"TCHODR10001", "1", "0", "s", ""}, {"TCHODR10002", "2", "0", "m", "b"},
      {"TCHODR10003", "1", "0", "c", "s"}, {"TXXXXX00000", "2", "1", "b", ""},
      {"TXXXXX00000", "1", "2", "m", "s"}, {"TXXXXX00000", "2", "3", "c", "b"},
      {"TXXXXX00000", "9", "0", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.trCode) + c.crctCncl);
    events_.clear();
    Process(160, Accepted(c.trCode, c.side, c.crctCncl), "kyobouser");
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].id, 10);
    EXPECT_EQ(events_[0].jo["ot"], c.ot);
    EXPECT_EQ(events_[0].jo["oot"], c.oot);
  }
  // Holds the event of the last case, since the list is cleared on each pass; the fields checked
  // from here on are the same in every case.
  const auto& jo = events_[0].jo;
  EXPECT_EQ(jo["_E"], 10);
  EXPECT_EQ(jo["an"], "12345678901");
  EXPECT_EQ(jo["#"], "005930");
  EXPECT_EQ(jo["on"], "0000012345");
  EXPECT_EQ(jo["op"], 71000);
  EXPECT_EQ(jo["oq"], 10);
  // The original order number becomes a JSON number and loses its zeros, while "on" above stays a
  // string with them.
  EXPECT_EQ(jo["oon"], 12000);
  EXPECT_EQ(jo["st"], "093015123");
  EXPECT_EQ(jo["bid"], "01");
  EXPECT_EQ(jo["atc"], "0");
  EXPECT_EQ(jo["ocd"], "1");
  EXPECT_EQ(jo["cd"], "00");
  EXPECT_EQ(orderRequests_.back(), "12345678901|005930");
  EXPECT_TRUE(Logged("[실시간 확인창] -> 정정 주문이 접수되었습니다.     종목명:[] 종목코드 : "
                     "[005930]   주문번호 : [0000012345]     수량 : [10]   가격 : [71,000]"));
}

TEST_F(KyoboRealData, FilledOrderGivesEvent14WithItsLines) {
  RecordBuilder r(282);
  r.Put(36, "0000012345").Put(56, "005930").Put(79, "00000071000").Put(90, "0000000003");
  r.Put(141, "2");
  Process(162, r.Bytes(), "kyobouser");
  ASSERT_EQ(events_.size(), 1u);
  const auto& jo = events_[0].jo;
  EXPECT_EQ(events_[0].id, 14);
  EXPECT_EQ(jo["#"], "005930");
  EXPECT_EQ(jo["@"], "");
  // Unlike in the accepted event, the order number is numeric here; only the message text keeps
  // the leading zeros.
  EXPECT_EQ(jo["on"], 12345);
  EXPECT_EQ(jo["op"], 71000);
  EXPECT_EQ(jo["oc"], 3);
  // Side "2" at offset 141 selects the buy wording. The price has no thousands separator here,
  // whereas the log line for accepted orders prints 71,000.
  EXPECT_EQ(jo["ms"],
            "[실시간 확인창] -> 매수 주문이 체결 되었습니다.\n"
            "    종목명:[] 종목코드 : [005930]   주문번호 : [0000012345]\n"
            "    수량 : [3]   가격 : [71000]\n");
}

std::string Processed(const std::string& trCode, const std::string& crctCncl) {
  RecordBuilder r(327);
  r.Put(11, trCode).Put(36, "0000012345").Put(46, "0000012000").Put(56, "005930");
  r.Put(69, crctCncl).Put(82, "0000000004").Put(92, "00000070900");
  return r.Bytes();
}

TEST_F(KyoboRealData, ProcessedOrdersByCodeAndCorrection) {
  // This code is dropped without an event or a log line, even though its correction field is "2",
  // which gives event 16 under another code. It runs first so that the log is still empty.
  Process(163, Processed("TTRODP11301", "2"), "kyobouser");
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(log_.empty());

  struct Case {
    const char* trCode;
    const char* crctCncl;
    int id;
    const char* ms;
  };
  // Two fields act independently: the TR code chooses the opening line of the message, and the
  // correction field chooses the event number and closing line. "2" gives 16, "3" gives 18, and
  // "1" gives 0 with no closing line.
  const Case kCases[] = {
      {"TTRODP11302", "1", 0, ""},
      {"TTRODP11303", "1", 0, "[실시간 확인창] -> IOC 주문이 취소되었습니다.\n"},
      {"TTRODP11311", "2", 16,
       "[실시간 확인창] -> 실시간가격제한지정가전환.\n-> 정정 주문이 확인 되었습니다.\n"},
      {"TTRODP11321", "3", 18, "[실시간 확인창] -> 거부확인.\n-> 취소 주문이 확인 되었습니다.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.trCode);
    events_.clear();
    Process(163, Processed(c.trCode, c.crctCncl), "kyobouser");
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].id, c.id);
    EXPECT_EQ(events_[0].jo["_E"], c.id);
    EXPECT_EQ(events_[0].jo["ms"], c.ms);
    EXPECT_EQ(events_[0].jo["on"], "0000012345");
    // Both order numbers stay strings with their zeros in this event, unlike the numeric "oon" of
    // an accepted order.
    EXPECT_EQ(events_[0].jo["oon"], "0000012000");
    EXPECT_EQ(events_[0].jo["op"], 70900);
    EXPECT_EQ(events_[0].jo["oc"], 4);
  }
}

TEST_F(KyoboRealData, OtherTypesAreLoggedOrIgnored) {
  Process(44, "0001");
  Process(28, "0001");
  // Types 44 and 28 leave no trace, and this must be checked before the next calls write to the
  // log.
  EXPECT_TRUE(log_.empty());
  // The explicit length 4 keeps the NUL and the "C" after it, which a plain C string would lose.
  // The log shows the NUL as a space.
  Process(99, std::string("AB\0C", 4), "0");
  EXPECT_TRUE(Logged("ProcessRealData|Name:, Code:0, RealType:99, RealData:AB C"));
  Process(43, RecordBuilder(45).Put(0, "005930").Put(25, "0000075000").Bytes(), "0");
  EXPECT_TRUE(Logged("TRealDataMan.ProcessRealS28|{\"s_shrn_iscd\":\"005930\""));
  // The price is logged as a JSON number without its padding, while the code stays a quoted
  // string. This record type is only logged and raises no event.
  EXPECT_TRUE(Logged("\"s_vi_mxpr\":75000"));
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(statuses_.empty());
}

}  // namespace
