// The code conversions, the change-code helper, the short-code rule and the record reader.

#include "app/brokers/kyobo/kyobo_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "app/brokers/kyobo/custom_comm_agent.h"
#include "app/brokers/kyobo/record_view.h"
#include "platform/text.h"

namespace {

using OpenApi::Libs::Kyobo::CustomCommAgent::TCustomCommAgent;
using OpenApi::Libs::Kyobo::Data::Common::TChekyeolGb;
using OpenApi::Libs::Kyobo::Data::Common::TValueSignType;
using OpenApi::Libs::Kyobo::Helper::TKyoboHelper;
using OpenApi::Libs::Kyobo::Records::TRecordView;
using OpenApi::Libs::Kyobo::Utils::TUtils;
using OpenApi::Types::TOrderType;

// Three lookups read the same change code, so each row fixes the symbol, the sign and the side
// together. Letters are case-sensitive: "A" is up, "a" is nothing.
TEST(KyoboUtils, ChangeCodesGiveSymbolSignAndSide) {
  struct Case {
    const char* code;
    const char* symbol;
    TValueSignType sign;
    TChekyeolGb side;
  };
  // The "↑ " symbol ends in a blank and "↓" does not; the comparison is exact, so the blank has to
  // stay.
  const Case kCases[] = {
      {"1", "↑ ", TValueSignType::vsUp, TChekyeolGb::cgBuy},
      {"A", "↑ ", TValueSignType::vsUp, TChekyeolGb::cgBuy},
      {"2", "▲", TValueSignType::vsUp, TChekyeolGb::cgBuy},
      {"6", "▲", TValueSignType::vsUp, TChekyeolGb::cgBuy},
      {"5", "▼", TValueSignType::vsDown, TChekyeolGb::cgSell},
      {"8", "▼", TValueSignType::vsDown, TChekyeolGb::cgSell},
      {"4", "↓", TValueSignType::vsDown, TChekyeolGb::cgSell},
      {"B", "↓", TValueSignType::vsDown, TChekyeolGb::cgSell},
      {"3", "", TValueSignType::vsNone, TChekyeolGb::cgNone},
      {"", "", TValueSignType::vsNone, TChekyeolGb::cgNone},
      {"a", "", TValueSignType::vsNone, TChekyeolGb::cgNone},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(TUtils::GetChangeGBSymbol(c.code), c.symbol);
    EXPECT_EQ(TKyoboHelper::GetValueSignType(c.code), c.sign);
    EXPECT_EQ(TKyoboHelper::GetChekyeolGB(c.code), c.side);
  }
}

TEST(KyoboUtils, SignsTimesAndOrderTypes) {
  EXPECT_EQ(TUtils::GetSignType("+"), TValueSignType::vsUp);
  EXPECT_EQ(TUtils::GetSignType("-"), TValueSignType::vsDown);
  EXPECT_EQ(TUtils::GetSignType(" "), TValueSignType::vsNone);
  // The first argument is the base and the second the value compared with it: from 100 to 90 is
  // down, from 90 to 100 is up.
  EXPECT_EQ(TUtils::GetSignType(100.0, 90.0), TValueSignType::vsDown);
  EXPECT_EQ(TUtils::GetSignType(90.0, 100.0), TValueSignType::vsUp);
  EXPECT_EQ(TUtils::GetSignType(90.0, 90.0), TValueSignType::vsNone);

  struct TimeCase {
    const char* time;
    const char* display;
  };
  // Five digits get a leading zero, so 93000 shows as 09:30:00, and six are split as they are.
  // Texts of four or eight digits come back unchanged.
  const TimeCase kTimes[] = {{"93000", "09:30:00"}, {"153000", "15:30:00"},
                             {"1530", "1530"},      {"15300012", "15300012"},
                             {"", ""}};
  for (const auto& c : kTimes) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(TUtils::GetDisplayTimeText(c.time), c.display);
  }

  struct OrderCase {
    const char* text;
    TOrderType type;
  };
  // The whole text must match: "12" is not taken as a sell because it begins with "1".
  const OrderCase kOrders[] = {{"1", TOrderType::otSell},   {"2", TOrderType::otBuy},
                               {"3", TOrderType::otModify}, {"4", TOrderType::otCancel},
                               {"0", TOrderType::otNone},   {"5", TOrderType::otNone},
                               {"12", TOrderType::otNone},  {"", TOrderType::otNone}};
  for (const auto& c : kOrders) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TUtils::GetOrderType(c.text), c.type);
    // Converts the type to its text and back. This also holds for otNone, whose text must not read
    // as one of the real order types.
    EXPECT_EQ(TUtils::GetOrderType(TUtils::GetOrderType(c.type)), c.type);
  }
  EXPECT_EQ(TUtils::GetOrderType(7), TOrderType::otNone);
}

// The twelve-character code loses its first three characters and gives the next six. Codes of
// seven or eight characters lose the first one and give the next six, so "Q5001234" becomes
// "500123" and "KR70059" becomes "R70059". Five characters stay as they are.
TEST(KyoboUtils, ShortCodeRule) {
  struct Case {
    const char* code;
    const char* shortCode;
  };
  // The Korean row shows that characters are counted and not bytes: six whole syllables remain
  // after the "A".
  const Case kCases[] = {{"KR7005930003", "005930"}, {"A005930", "005930"},
                         {"12345", "12345"},         {"KR70059", "R70059"},
                         {"Q5001234", "500123"},     {"", ""},
                         {"A삼성전자우선주", "삼성전자우선"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(TCustomCommAgent::GetShortCode(c.code), c.shortCode);
  }
}

TEST(KyoboRecordView, ReadsStayInsideTheRecord) {
  // Offsets in these 19 bytes: "AB" with two blanks at 0, a zero byte at 4, "XY" at 5, "  0042" at
  // 7, "12.5" at 13 and "1x" at 17.
  const std::string bytes = std::string("AB  ") + '\0' + "XY" + "  0042" + "12.5" + "1x";
  const TRecordView record(bytes);
  // Trailing blanks are trimmed, and numbers may have blanks or zeros in front.
  EXPECT_EQ(record.Text(0, 4), "AB");
  EXPECT_EQ(record.Text(0, 7), "AB");  // up to the zero byte
  EXPECT_EQ(record.Int(7, 6), 42);
  EXPECT_DOUBLE_EQ(record.Real(13, 4), 12.5);
  EXPECT_EQ(record.Int(17, 2), 0);           // not a number
  EXPECT_EQ(record.Text(17, 100), "1x");     // reaches past the end
  EXPECT_EQ(record.Text(19, 5), "");         // lies beyond it
  // A field that starts far outside the record reads as 0, just as a text beyond the end reads as
  // empty.
  EXPECT_EQ(record.Int(500, 5), 0);
}

TEST(KyoboRecordView, KoreanFieldsComeFromCodePage949) {
  const std::string name = platform::Utf8ToCp949("삼성전자");
  // Each Korean syllable takes two bytes in code page 949, so the name is 8 bytes long. Three
  // bytes hold one syllable and the first half of the next.
  std::string bytes = name + "  ";
  EXPECT_EQ(TRecordView(bytes).Text(0, bytes.size()), "삼성전자");
  // A lead byte cut off at the field's end gets the one replacement.
  EXPECT_EQ(TRecordView(bytes).Text(0, 3), "삼\uFFFD");
}

}  // namespace
