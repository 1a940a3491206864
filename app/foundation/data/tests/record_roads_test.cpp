// The records of shared_data_items.h read alike from a JSON document and from a frame of the fast
// parser: the same record, or the same refusal, for full, short, long and mistyped arrays.
#include "app/foundation/data/frame_value.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/tests/records_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Shared::Data::Items;
using records_test::JA;

// Arrays that no record reads as itself: every kind in every place, too short, too long.
const char* const kHostile[] = {
    "[]",
    "{}",
    "5",
    R"("text")",
    "null",
    "[null,null,null,null,null,null,null,null,null,null,null]",
    "[true,false,true,false,true,false,true,false,true,false]",
    R"(["1","2","3","4","5","6","7","8","9","10","11"])",
    R"(["x","y","z","w","v","u","t","s","r","q"])",
    "[[1],[2],[3],[4],[5],[6],[7],[8],[9],[10]]",
    R"([{"a":1},{},{},{},{},{},{},{},{},{}])",
    "[1.9,-2.7,3.5,1e300,-0,18446744073709551615,-9223372036854775808,0.5,7,8,9]",
    R"(["2026-01-05T00:30:00.000Z",1,"2026-01-05T00:30:00.000Z",2,"not a date",3,4,5,6,7])",
    R"(["005930",1,"",0,"",1,"",0,"",1,"",0,""])",
};

// Each record's own forms: full arrays, the optional tail, one element short.
struct RecordCases {
  std::vector<const char*> forms;
};

template <class Record>
std::optional<std::string> ReadByDocument(const char* text) {
  Record record;
  try {
    record.FromJA(JA(text));
  } catch (const EJsonConvertError&) {
    return std::nullopt;
  }
  return record.ToJA().dump();
}

template <class Record>
std::optional<std::string> ReadByFrame(Data::Types::TFrameParser& parser, const char* text) {
  Data::Types::TFrameValue value;
  EXPECT_TRUE(parser.Parse(text, value));
  Record record;
  try {
    record.FromFrame(value);
  } catch (const EJsonConvertError&) {
    return std::nullopt;
  }
  return record.ToJA().dump();
}

template <class Record>
void ExpectSameRoads(const std::vector<const char*>& forms) {
  Data::Types::TFrameParser parser;
  std::vector<const char*> cases(std::begin(kHostile), std::end(kHostile));
  cases.insert(cases.end(), forms.begin(), forms.end());
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ReadByFrame<Record>(parser, text), ReadByDocument<Record>(text));
  }
}

template <class Record>
class RecordRoadsTest : public ::testing::Test {};

template <class Record>
struct Forms;

#define TAVU_FORMS(Record, ...)                                        \
  template <>                                                          \
  struct Forms<Record> {                                               \
    static std::vector<const char*> Get() { return {__VA_ARGS__}; } \
  }

TAVU_FORMS(TExpertData, R"(["e1","Kim","http://v","[[\"005930\",70000]]",3])",
           R"(["e1","Kim","",""])", R"(["e1","Kim","http://v"])");
TAVU_FORMS(TStockCompData, R"(["e1","Kim","[[\"T\",\"005930\",\"0105\"]]"])", R"(["e1","Kim"])");
TAVU_FORMS(TTopMarketCapData, R"(["005930",18446744073709551615,1])", R"(["005930",1])",
           R"(["005930",-1,1])");
TAVU_FORMS(TCPExpertData, R"(["cp","ex","이름","회사","icon"])",
           R"(["cp","ex","이름","회사","icon","home"])", R"(["cp","ex","이름","회사"])");
TAVU_FORMS(TCompanyData, R"(["cp","회사","icon"])", R"(["cp","회사"])");
TAVU_FORMS(TExpertExData, R"(["ex","이름","icon","cp","회사","home"])",
           R"(["ex","이름","icon","cp"])", R"(["ex","x"])");
TAVU_FORMS(TStockCompExData, R"(["e1",46027,"005930","삼성전자",5])",
           R"(["e1",46027,"005930","삼성전자"])");
TAVU_FORMS(TTopPicksExData, R"(["e1","005930","삼성전자","65000",9007199254740993])",
           R"(["e1","005930","x","no price",1])", R"(["e1","005930","삼성전자",65000])");
TAVU_FORMS(TPushExData, R"([46027.5,"g1","그룹","제목","본문",7])",
           R"([46027.5,"g1","그룹","제목","본문"])");
TAVU_FORMS(TTotalPickUpData, R"(["005930",2,true,0,"1"])", R"(["005930",2,"TRUE","false",""])",
           R"(["005930",2,"yes",0,1])", R"(["005930",2,1,0])");
TAVU_FORMS(TTarvelnData,
           R"(["005930","2026-01-05T00:30:00.000Z",100,90,"2026-01-05T01:00:00.000Z"])",
           R"(["005930",46027.4,100,90,0])", R"(["005930","2026-01-05T00:30:00.000Z",100,90])");
TAVU_FORMS(TTarvelnHistroyData, R"(["005930",1,"2026-01-05T00:30:00.000Z",100,90])",
           R"(["005930",1,"2026-01-05T00:30:00.000Z",100])");
TAVU_FORMS(TIndexSPMChartData, R"(["09:30",1,-2,3])", R"(["09:30",1,-2])");
TAVU_FORMS(TIndexSPSimpleData, R"([1,2500.5,-3.25,-0.13,1200,-300,2490,2510,2480,2503.75])",
           R"([1,2500.5,-3.25,-0.13,1200,-300,2490,2510,2480])");
TAVU_FORMS(TKWFilterData, R"(["e1",12,"돌파"])", R"(["e1",12,"돌파","api"])", R"(["e1",12])");
TAVU_FORMS(TLiveStreamData, R"([42,"e1","http://v","제목","01-05",1])",
           R"([42,"e1","http://v","제목","01-05",1,"이름"])", R"([42,"e1","http://v","제목","01-05"])");
TAVU_FORMS(TMChartData, R"(["0930",2500.5])", R"(["0930"])", R"(["0930",1,2])");

#undef TAVU_FORMS

using Records =
    ::testing::Types<TExpertData, TStockCompData, TTopMarketCapData, TCPExpertData, TCompanyData,
                     TExpertExData, TStockCompExData, TTopPicksExData, TPushExData,
                     TTotalPickUpData, TTarvelnData, TTarvelnHistroyData, TIndexSPMChartData,
                     TIndexSPSimpleData, TKWFilterData, TLiveStreamData, TMChartData>;
TYPED_TEST_SUITE(RecordRoadsTest, Records);

TYPED_TEST(RecordRoadsTest, FrameRoadReadsAsTheDocumentRoad) {
  records_test::LocalTimeZone kst;
  ExpectSameRoads<TypeParam>(Forms<TypeParam>::Get());
}

// The optional tail of a record is read only from arrays long enough to hold it whole, on both
// roads: CpId and CpName of an expert come as a pair.
TEST(RecordRoadsTest, OptionalPairIsReadOnlyWhole) {
  Data::Types::TFrameParser parser;
  for (const char* text : {R"(["ex","n","i","cp"])", R"(["ex","n","i","cp","회사"])"}) {
    SCOPED_TRACE(text);
    Data::Types::TFrameValue value;
    ASSERT_TRUE(parser.Parse(text, value));
    TExpertExData fromFrame;
    fromFrame.FromFrame(value);
    TExpertExData fromDocument;
    fromDocument.FromJA(JA(text));
    EXPECT_EQ(fromFrame.CpId, fromDocument.CpId);
    EXPECT_EQ(fromFrame.CpName, fromDocument.CpName);
  }
  TExpertExData lone;
  lone.FromJA(JA(R"(["ex","n","i","cp"])"));
  EXPECT_EQ(lone.CpId, "") << "a lone CpId is not read";
}

// Texts the fast parser does not take: the frame then takes the document road.
TEST(RecordRoadsTest, ParserRefusesWhatItCannotKeepExactly) {
  Data::Types::TFrameParser parser;
  Data::Types::TFrameValue value;
  EXPECT_FALSE(parser.Parse("[1,", value));
  EXPECT_FALSE(parser.Parse("[1] x", value));
  EXPECT_FALSE(parser.Parse("[123456789012345678901234567890]", value));
  EXPECT_FALSE(parser.Parse(std::string(101, '[') + std::string(101, ']'), value));
  EXPECT_TRUE(parser.Parse(std::string(99, '[') + std::string(99, ']'), value));
}

// A received text parses where it lies when it has the padding's room after it, and alike from
// a copy when it has not; what lies in the room, here the rest of a longer text, is not read.
TEST(RecordRoadsTest, InPlaceParseReadsOnlyTheText) {
  struct Case {
    const char* held;  // the string's bytes, of which the text is the first `size`
    size_t size;
    std::optional<std::vector<uint64_t>> parsed;
  };
  const Case cases[] = {
      {"[1,2],[3]", 5, std::vector<uint64_t>{1, 2}},
      {"[1,23]", 4, std::nullopt},
      {R"(["ab","c"])", 5, std::nullopt},
      {"[12345]", 3, std::nullopt},
      {"[7]", 3, std::vector<uint64_t>{7}},
  };
  Data::Types::TFrameParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    std::string roomy = Data::Types::FrameTextBuffer(std::string_view(c.held).size());
    roomy.append(c.held);
    roomy.resize(c.size);
    ASSERT_TRUE(Data::Types::HasFrameTextPadding(roomy));
    const std::string tight(roomy.data(), roomy.size());
    for (const std::string* text : {static_cast<const std::string*>(&roomy), &tight}) {
      Data::Types::TFrameValue value;
      const bool parsed = parser.ParseInPlace(*text, value);
      ASSERT_EQ(parsed, c.parsed.has_value());
      if (!parsed) continue;
      std::vector<uint64_t> read;
      Data::Types::TFrameElements elements(value);
      for (size_t i = 0; i < elements.Count(); ++i) read.push_back(elements.At(i).Unsigned());
      EXPECT_EQ(read, *c.parsed);
    }
  }
}

}  // namespace
