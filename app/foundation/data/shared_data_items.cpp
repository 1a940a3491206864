#include "app/foundation/data/shared_data_items.h"

#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/positional_ja.h"
#include "app/foundation/json_util.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace Shared::Data::Items {

using namespace ::Data::Types::positional;

namespace {

constexpr double kPriceTolerance = 1e-11;
constexpr double kOneMillisecond = 1.0 / 86400000.0;
constexpr char kDateKeyFormat[] = "yyyy-mm-dd";
constexpr char kTitleFormat[] = "MM월DD일 dddd";
// The places of the other investor series written after fore, ant and gigwan.
constexpr int kIndexSPMChartPaddingCount = 10;

const char* const kTopMarketCapNames[] = {
    "종합 시가총액 상위 100종목", "코스피 시가총액 상위 100종목", "코스닥 시가총액 상위 100종목"};
const int kTopMarketCapDataIds[] = {kTopMarketCapAllDataId, kTopMarketCapKospiDataId,
                                    kTopMarketCapKosdaqDataId};
const char* const kIndexSPSimpleTexts[] = {"",
                                           "코스피지수",
                                           "코스닥지수",
                                           "코스피선물",
                                           "E-Mini나스닥100",
                                           "상해종합지수",
                                           "원/달러 환율"};

struct TDefaultExpert {
  const char* Id;
  const char* Name;
  const char* Link;  // the expert's video channel; a deployment value
};
const TDefaultExpert kDefaultExperts[] = {
    {"1", "전문가1", ""},
    {"2", "전문가2", ""},
    {"3", "전문가3", ""},
};

// Date-times of the JSON library's form: ISO 8601 in UTC.
std::string IsoUtcText(TDateTime local) {
  return platform::DateToISO8601(platform::LocalToUniversal(local), /*inputIsUTC*/ true);
}

bool SameDateTime(TDateTime a, TDateTime b) { return std::fabs(a - b) < kOneMillisecond; }
bool SamePrice(double a, double b) { return std::fabs(a - b) <= kPriceTolerance; }

const TJsonBaseObject* Member(const TJsonObject& jo, const char* key) {
  const auto it = jo.find(key);
  return it == jo.end() ? nullptr : &*it;
}
std::string MemberText(const TJsonObject& jo, const char* key) {
  const TJsonBaseObject* value = Member(jo, key);
  return value ? JsonToText(*value) : std::string();
}

// A JSON array text parsed into records, one per element; false (nothing built) when the text
// does not parse as an array.
template <class Record>
bool ParseRecords(std::string_view json, std::vector<Record>& out) {
  if (!TJsonUtil::IsJsonArray(json)) return false;
  TJsonArray ja = ParseJsonText(json);
  if (!ja.is_array()) return false;
  std::vector<Record> records;
  records.reserve(ja.size());
  for (const TJsonArray& element : ja) {
    Record record;
    record.FromJA(element);
    records.push_back(std::move(record));
  }
  out = std::move(records);
  return true;
}

template <class Record>
TJsonArray NewJA(const Record& record) {
  TJsonArray ja = TJsonArray::array();
  record.ToJA(ja);
  return ja;
}

}  // namespace

// ----- TExpertTopPickData, TExpertStockCompData -----

void TExpertTopPickData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 2) return;
  StockCode = Text(ja, 0);
  LossCutPrice = Int(ja, 1);
}

void TExpertTopPickData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(StockCode);
  ja.push_back(LossCutPrice);
}

void TExpertStockCompData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 3) return;
  Title = Text(ja, 0);
  StockCode = Text(ja, 1);
  Date = Text(ja, 2);
}

void TExpertStockCompData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(Title);
  ja.push_back(StockCode);
  ja.push_back(Date);
}

// ----- TExpertData -----

TExpertData TExpertData::Create(std::string id, std::string name, std::string link,
                                std::string_view topPicksJson) {
  TExpertData data;
  data.FId = std::move(id);
  data.FName = std::move(name);
  data.FLink = std::move(link);
  data.SetTopPicksJson(topPicksJson);
  return data;
}

void TExpertData::SetTopPicksJson(std::string_view json) {
  if (json == FTopPicksJson) return;
  if (!ParseRecords(json, FTopPicks)) return;
  FTopPicksJson = std::string(json);
}

void TExpertData::FromJA(const TJsonArray& ja) {
  Clear();
  const size_t count = Count(ja);
  if (count < 4) return;
  FId = Text(ja, 0);
  FName = Text(ja, 1);
  FLink = Text(ja, 2);
  SetTopPicksJson(Text(ja, 3));
  if (count > 4) FIdx = Int(ja, 4);
}

void TExpertData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(FId);
  ja.push_back(FName);
  ja.push_back(FLink);
  ja.push_back(FTopPicksJson);
  ja.push_back(FIdx);
}

TJsonArray TExpertData::ToJA() const { return NewJA(*this); }
std::string TExpertData::ToJson(bool compact) const { return TJsonUtil::ToText(ToJA(), !compact); }

bool TExpertData::IsSame(const TExpertData& other) const {
  return FId == other.FId && FName == other.FName && FLink == other.FLink &&
         platform::SameText(FTopPicksJson, other.FTopPicksJson) && FIdx == other.FIdx;
}

// ----- TStockCompData -----

void TStockCompData::SetStockCompJson(std::string_view json) {
  if (json == FStockCompJson) return;
  if (!ParseRecords(json, FStockComp)) return;
  FStockCompJson = std::string(json);
}

void TStockCompData::FromJA(const TJsonArray& ja) {
  Clear();
  const size_t count = Count(ja);
  if (count < 3) return;
  FId = Text(ja, 0);
  FName = Text(ja, 1);
  SetStockCompJson(Text(ja, 2));
  if (count > 3) FIdx = Int(ja, 3);
}

void TStockCompData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(FId);
  ja.push_back(FName);
  ja.push_back(FStockCompJson);
  ja.push_back(FIdx);
}

TJsonArray TStockCompData::ToJA() const { return NewJA(*this); }
std::string TStockCompData::ToJson(bool compact) const {
  return TJsonUtil::ToText(ToJA(), !compact);
}

bool TStockCompData::IsSame(const TStockCompData& other) const {
  return FId == other.FId && FName == other.FName &&
         platform::SameText(FStockCompJson, other.FStockCompJson) && FIdx == other.FIdx;
}

// ----- TTopMarketCapData -----

void TTopMarketCapData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 3) return;
  StockCode = Text(ja, 0);
  MarketCap = UInt64(ja, 1);
  No = Int(ja, 2);
}

void TTopMarketCapData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(StockCode);
  ja.push_back(MarketCap);
  ja.push_back(No);
}

TJsonArray TTopMarketCapData::ToJA() const { return NewJA(*this); }

// ----- TCPExpertData, TCompanyData, TExpertExData -----

std::string TCPExpertData::Key(std::string_view cpId, std::string_view expId) {
  return platform::Format("%s|%s|", cpId, expId);
}

void TCPExpertData::FromJA(const TJsonArray& ja) {
  Clear();
  const size_t count = Count(ja);
  if (count < 5) return;
  CpId = Text(ja, 0);
  ExpId = Text(ja, 1);
  ExpName = Text(ja, 2);
  CpName = Text(ja, 3);
  IconLink = Text(ja, 4);
  if (count > 5) ExpHomeUrl = Text(ja, 5);
}

void TCPExpertData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(CpId);
  ja.push_back(ExpId);
  ja.push_back(ExpName);
  ja.push_back(CpName);
  ja.push_back(IconLink);
  ja.push_back(ExpHomeUrl);
}

TJsonArray TCPExpertData::ToJA() const { return NewJA(*this); }

void TCompanyData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 3) return;
  Id = Text(ja, 0);
  Name = Text(ja, 1);
  IconLink = Text(ja, 2);
}

void TCompanyData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(Id);
  ja.push_back(Name);
  ja.push_back(IconLink);
}

TJsonArray TCompanyData::ToJA() const { return NewJA(*this); }

void TExpertExData::FromJA(const TJsonArray& ja) {
  Clear();
  const size_t count = Count(ja);
  if (count < 3) return;
  ExpId = Text(ja, 0);
  ExpName = Text(ja, 1);
  IconLink = Text(ja, 2);
  if (count >= 5) {
    CpId = Text(ja, 3);
    CpName = Text(ja, 4);
  }
  if (count >= 6) ExpHomeUrl = Text(ja, 5);
}

void TExpertExData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(ExpId);
  ja.push_back(ExpName);
  ja.push_back(IconLink);
  ja.push_back(CpId);
  ja.push_back(CpName);
  ja.push_back(ExpHomeUrl);
}

TJsonArray TExpertExData::ToJA() const { return NewJA(*this); }

// ----- TStockCompExData -----

TStockCompExData TStockCompExData::Create(std::string expId, TDateTime regDate,
                                          std::string stockCode, std::string stockName,
                                          int64_t idx) {
  TStockCompExData data;
  data.ExpId = std::move(expId);
  data.RegDate = regDate;
  data.StockCode = std::move(stockCode);
  data.StockName = std::move(stockName);
  data.Idx = idx;
  return data;
}

TStockCompExData TStockCompExData::Create(std::string expId, std::string_view regDateText,
                                          std::string stockCode, std::string stockName,
                                          int64_t idx) {
  return Create(std::move(expId), ParseDate(regDateText), std::move(stockCode),
                std::move(stockName), idx);
}

TDateTime TStockCompExData::ParseDate(std::string_view text) {
  const std::vector<std::string> parts = platform::SplitString(platform::Trim(text), "-");
  if (parts.size() != 3) return 0;
  int values[3] = {};
  const size_t maxDigits[3] = {4, 2, 2};
  for (size_t i = 0; i < 3; ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part.size() > maxDigits[i]) return 0;
    if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return 0;
    }
    values[i] = platform::Atoi(part);
  }
  TDateTime date = 0;
  return platform::TryEncodeDate(values[0], values[1], values[2], date) ? date : 0;
}

std::string TStockCompExData::RegDateText() const {
  return platform::FormatDateTime(kDateKeyFormat, RegDate);
}

std::string TStockCompExData::StockId() const {
  return platform::Format("%s|%s|%s", ExpId, RegDateText(), StockCode);
}

std::string TStockCompExData::TitleId() const {
  return platform::Format("%s|%s", ExpId, RegDateText());
}

std::string TStockCompExData::Title() const {
  return platform::FormatDateTime(kTitleFormat, RegDate);
}

void TStockCompExData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 5) return;
  ExpId = Text(ja, 0);
  RegDate = Float(ja, 1);
  StockCode = Text(ja, 2);
  StockName = Text(ja, 3);
  Idx = Whole(ja, 4);
}

void TStockCompExData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(ExpId);
  ja.push_back(RegDate);
  ja.push_back(StockCode);
  ja.push_back(StockName);
  ja.push_back(Idx);
}

TJsonArray TStockCompExData::ToJA() const { return NewJA(*this); }

void TStockCompExData::FromJO(const TJsonObject& jo) {
  if (!jo.is_object()) return;
  Clear();
  ExpId = MemberText(jo, "ti");
  RegDate = ParseDate(MemberText(jo, "md"));
  StockCode = MemberText(jo, "sc");
  StockName = MemberText(jo, "sn");
  if (const TJsonBaseObject* ix = Member(jo, "ix")) Idx = JsonToInt64(*ix);
}

void TStockCompExData::ToJO(TJsonObject& jo) const {
  if (jo.is_null()) jo = TJsonObject::object();
  if (!jo.is_object()) return;
  jo["ti"] = ExpId;
  jo["md"] = RegDateText();
  jo["sc"] = StockCode;
  jo["sn"] = StockName;
  jo["ix"] = static_cast<int32_t>(Idx);
}

TJsonObject TStockCompExData::ToJO() const {
  TJsonObject jo = TJsonObject::object();
  ToJO(jo);
  return jo;
}

// ----- TTopPicksExData, TPushExData, TTotalPickUpData -----

std::string TTopPicksExData::Key() const { return platform::Format("%s|%s", ExpId, StockCode); }

void TTopPicksExData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 5) return;
  ExpId = Text(ja, 0);
  StockCode = Text(ja, 1);
  StockName = Text(ja, 2);
  StopLossPrice = Int(ja, 3);
  Idx = Whole(ja, 4);
}

void TTopPicksExData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(ExpId);
  ja.push_back(StockCode);
  ja.push_back(StockName);
  ja.push_back(StopLossPrice);
  ja.push_back(Idx);
}

TJsonArray TTopPicksExData::ToJA() const { return NewJA(*this); }

std::string TPushExData::Key() const { return platform::Format("%d", Idx); }

void TPushExData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 6) return;
  PushTime = Float(ja, 0);
  GroupId = Text(ja, 1);
  GroupName = Text(ja, 2);
  Title = Text(ja, 3);
  BodyText = Text(ja, 4);
  Idx = Int(ja, 5);
}

void TPushExData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(PushTime);
  ja.push_back(GroupId);
  ja.push_back(GroupName);
  ja.push_back(Title);
  ja.push_back(BodyText);
  ja.push_back(Idx);
}

TJsonArray TPushExData::ToJA() const { return NewJA(*this); }

void TTotalPickUpData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 5) return;
  StockCode = Text(ja, 0);
  Idx = Int(ja, 1);
  IsSP = Bool(ja, 2);
  IsChart = Bool(ja, 3);
  IsPerf = Bool(ja, 4);
}

void TTotalPickUpData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(StockCode);
  ja.push_back(Idx);
  ja.push_back(BoolToInt(IsSP));
  ja.push_back(BoolToInt(IsChart));
  ja.push_back(BoolToInt(IsPerf));
}

TJsonArray TTotalPickUpData::ToJA() const { return NewJA(*this); }

// ----- TTarvelnData, TTarvelnHistroyData -----

namespace {
double SignalRatio(int price, int signalPrice) {
  if (signalPrice <= 0) return 0;
  return static_cast<double>(price - signalPrice) / signalPrice;
}
}  // namespace

TTarvelnData TTarvelnData::Create(std::string stockCode, TDateTime signalTime, uint32_t signalPrice,
                                  uint32_t signalStdPrice, TDateTime unSignalTime) {
  TTarvelnData data;
  data.StockCode = std::move(stockCode);
  data.SignalTime = signalTime;
  data.SignalPrice = static_cast<int>(signalPrice);
  data.SignalStdPrice = static_cast<int>(signalStdPrice);
  data.UnSignalTime = unSignalTime;
  return data;
}

double TTarvelnData::Ratio(int price) const { return SignalRatio(price, SignalPrice); }

void TTarvelnData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 5) return;
  StockCode = Text(ja, 0);
  SignalTime = DateTime(ja, 1);
  SignalPrice = Int(ja, 2);
  SignalStdPrice = Int(ja, 3);
  UnSignalTime = DateTime(ja, 4);
}

void TTarvelnData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(StockCode);
  ja.push_back(IsoUtcText(SignalTime));
  ja.push_back(SignalPrice);
  ja.push_back(SignalStdPrice);
  ja.push_back(IsoUtcText(UnSignalTime));
}

TJsonArray TTarvelnData::ToJA() const { return NewJA(*this); }

bool TTarvelnData::IsSame(const TTarvelnData& other) const {
  return StockCode == other.StockCode && SameDateTime(SignalTime, other.SignalTime) &&
         SameDateTime(UnSignalTime, other.UnSignalTime) && SignalPrice == other.SignalPrice &&
         SignalStdPrice == other.SignalStdPrice;
}

double TTarvelnHistroyData::Ratio(int price) const { return SignalRatio(price, SignalPrice); }

std::string TTarvelnHistroyData::Key() const {
  return platform::Format("%s|%d|", StockCode, static_cast<int>(SignalType));
}

void TTarvelnHistroyData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 5) return;
  StockCode = Text(ja, 0);
  SignalType = static_cast<TQuamdarSignalType>(Int(ja, 1));
  SignalTime = DateTime(ja, 2);
  SignalPrice = Int(ja, 3);
  SignalStdPrice = Int(ja, 4);
}

void TTarvelnHistroyData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(StockCode);
  ja.push_back(static_cast<int>(SignalType));
  ja.push_back(IsoUtcText(SignalTime));
  ja.push_back(SignalPrice);
  ja.push_back(SignalStdPrice);
}

TJsonArray TTarvelnHistroyData::ToJA() const { return NewJA(*this); }

// ----- TIndexSPMChartData, TIndexSPSimpleData -----

void TIndexSPMChartData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 4) return;
  Time = Text(ja, 0);
  fore = Int(ja, 1);
  ant = Int(ja, 2);
  gigwan = Int(ja, 3);
}

void TIndexSPMChartData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(Time);
  ja.push_back(fore);
  ja.push_back(ant);
  ja.push_back(gigwan);
  for (int i = 0; i < kIndexSPMChartPaddingCount; ++i) ja.push_back(0);
}

TJsonArray TIndexSPMChartData::ToJA() const { return NewJA(*this); }

bool TIndexSPMChartData::IsSame(const TIndexSPMChartData& other) const {
  return platform::SameText(Time, other.Time) && fore == other.fore && ant == other.ant &&
         gigwan == other.gigwan;
}

std::string TIndexSPSimpleTypeHelper::ToText(TIndexSPSimpleType value) {
  const auto ordinal = static_cast<size_t>(value);
  return ordinal < std::size(kIndexSPSimpleTexts) ? kIndexSPSimpleTexts[ordinal] : "";
}

bool TIndexSPSimpleTypeHelper::HasInvestorFlow(TIndexSPSimpleType value) {
  return value == TIndexSPSimpleType::issKospi || value == TIndexSPSimpleType::issKosdaq ||
         value == TIndexSPSimpleType::issKospiFuture;
}

std::string TIndexSPSimpleData::Key() const { return TIndexSPSimpleItems::GetKey(DataType); }

void TIndexSPSimpleData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) < 10) return;
  DataType = static_cast<TIndexSPSimpleType>(Int(ja, 0));
  jisu = Float(ja, 1);
  debi = Float(ja, 2);
  rate = Float(ja, 3);
  fore = Int(ja, 4);
  gigwan = Int(ja, 5);
  start = Float(ja, 6);
  high = Float(ja, 7);
  low = Float(ja, 8);
  stand = Float(ja, 9);
}

void TIndexSPSimpleData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(static_cast<int>(DataType));
  ja.push_back(jisu);
  ja.push_back(debi);
  ja.push_back(rate);
  ja.push_back(fore);
  ja.push_back(gigwan);
  ja.push_back(start);
  ja.push_back(high);
  ja.push_back(low);
  ja.push_back(stand);
}

TJsonArray TIndexSPSimpleData::ToJA() const { return NewJA(*this); }

bool TIndexSPSimpleData::IsSame(const TIndexSPSimpleData& other) const {
  return DataType == other.DataType && jisu == other.jisu && debi == other.debi &&
         rate == other.rate && fore == other.fore && gigwan == other.gigwan &&
         start == other.start && high == other.high && low == other.low && stand == other.stand;
}

// ----- TKWFilterData, TLiveStreamData, TMChartData -----

std::string TKWFilterData::Key() const { return platform::Format("%s|%d|", ExpId, FilterId); }

void TKWFilterData::FromJA(const TJsonArray& ja) {
  Clear();
  const size_t count = Count(ja);
  if (count < 3) return;
  ExpId = Text(ja, 0);
  FilterId = Int(ja, 1);
  FilterName = Text(ja, 2);
  if (count > 3) ApiUserId = Text(ja, 3);
}

void TKWFilterData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(ExpId);
  ja.push_back(FilterId);
  ja.push_back(FilterName);
  ja.push_back(ApiUserId);
}

TJsonArray TKWFilterData::ToJA() const { return NewJA(*this); }

std::string TLiveStreamData::Key() const { return platform::Format("%d", StreamId); }

void TLiveStreamData::FromJA(const TJsonArray& ja) {
  Clear();
  const size_t count = Count(ja);
  if (count < 6) return;
  StreamId = Int(ja, 0);
  ExpId = Text(ja, 1);
  Url = Text(ja, 2);
  Title = Text(ja, 3);
  DateText = Text(ja, 4);
  State = static_cast<TLiveStreamState>(Int(ja, 5));
  if (count > 6) ExpName = Text(ja, 6);
}

void TLiveStreamData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(StreamId);
  ja.push_back(ExpId);
  ja.push_back(Url);
  ja.push_back(Title);
  ja.push_back(DateText);
  ja.push_back(static_cast<int>(State));
  ja.push_back(ExpName);
}

TJsonArray TLiveStreamData::ToJA() const { return NewJA(*this); }

void TMChartData::FromJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) != 2) return;
  T = Text(ja, 0);
  C = Float(ja, 1);
}

void TMChartData::FromJO(const TJsonObject& jo) {
  if (!jo.is_object()) return;
  Clear();
  const std::string time = MemberText(jo, "t");
  T = platform::Utf8Length(time) == 5 ? "0" + platform::Utf8Copy(time, 1, 3)
                                      : platform::Utf8Copy(time, 1, 4);
  if (const TJsonBaseObject* c = Member(jo, "c")) C = JsonToFloat(*c);
}

void TMChartData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(T);
  ja.push_back(C);
}

TJsonArray TMChartData::ToJA() const { return NewJA(*this); }

bool TMChartData::IsSame(const TMChartData& other) const {
  return T == other.T && SamePrice(C, other.C);
}

// ----- Lists -----

TExpertItems::TExpertItems(int dataId, const std::string& dataName, int maxCount)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit), FMaxCount(maxCount) {}

std::string TExpertItems::ExpName(const std::string& expId) const {
  const ItemPtr item = Item(expId);
  return item ? item->Data().FName : std::string();
}

void TExpertItems::PrepareDefaults() {
  for (const TDefaultExpert& expert : kDefaultExperts) {
    AddOrUpdate(TExpertData::Create(expert.Id, expert.Name, expert.Link, "[]"));
  }
}

TStockCompItems::TStockCompItems(int dataId, const std::string& dataName, int maxCount)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit), FMaxCount(maxCount) {}

TTopMarketCapItems::TTopMarketCapItems(TTopMarketCapType topMarketCapType)
    : TCustomItemsWithMsg(kTopMarketCapDataIds[static_cast<int>(topMarketCapType)],
                          kTopMarketCapNames[static_cast<int>(topMarketCapType)], kNoItemLimit),
      FTopMarketCapType(topMarketCapType) {}

TCPExpertItems::TCPExpertItems()
    : TCustomItemsWithMsg(kCPExpertDataId, "회사 소속 전문가 목록", kNoItemLimit) {}

TCPExpertItems::ItemPtr TCPExpertItems::ItemEx(const std::string& cpId,
                                               const std::string& chId) const {
  return Item(TCPExpertData::Key(cpId, chId));
}

TCPExpertData TCPExpertItems::GetCPExpertData(const std::string& cpId,
                                              const std::string& chId) const {
  TCPExpertData data;
  if (const ItemPtr item = ItemEx(cpId, chId)) {
    const TCPExpertData& held = item->Data();
    data.CpId = held.CpId;
    data.CpName = held.CpName;
    data.ExpId = held.ExpId;
    data.ExpName = held.ExpName;
    data.IconLink = held.IconLink;
  }
  return data;
}

TCPExpertData TCPExpertItems::DataByName(const std::string& name) const {
  for (const ItemPtr& item : ToArray()) {
    if (item->Data().ExpName == name) return item->Data();
  }
  return {};
}

std::string TCPExpertItems::IdByName(const std::string& name) const {
  const TCPExpertData data = DataByName(name);
  return data.IsValid() ? data.ExpId : std::string();
}

TCompanyItems::TCompanyItems() : TCustomItemsWithMsg(kCompanyDataId, "회사 목록", kNoItemLimit) {}

std::string TCompanyItems::NameById(const std::string& id) const {
  const ItemPtr item = Item(id);
  return item ? item->Data().Name : std::string();
}

std::string TCompanyItems::IdByName(const std::string& name) const {
  for (const ItemPtr& item : ToArray()) {
    if (item->Data().Name == name) return item->Data().Id;
  }
  return {};
}

TExpertExItems::TExpertExItems()
    : TCustomItemsWithMsg(kExpertExDataId, "전문가 목록", kNoItemLimit) {}

std::string TExpertExItems::ExpName(const std::string& expId) const {
  const ItemPtr item = Item(expId);
  return item ? item->Data().ExpName : std::string();
}

TStockCompExItems::TStockCompExItems()
    : TCustomItemsWithMsg(kStockCompExDataId, "종목압축NEW", kNoItemLimit) {}

TTopPicksExItems::TTopPicksExItems()
    : TCustomItemsWithMsg(kTopPicksExDataId, "TOP공략주NEW", kNoItemLimit) {}

TPushExItems::TPushExItems() : TCustomItemsWithMsg(kPushExDataId, "푸시NEW", kNoItemLimit) {}

bool TPushExItems::GetPushInfo(const TCPExpertData& cpExpertData, TPushIdType& pushIdType,
                               std::string& pushId) {
  pushIdType = TPushIdType::ptNone;
  pushId.clear();
  if (cpExpertData.ExpId.empty() && !cpExpertData.CpId.empty()) {
    pushIdType = TPushIdType::ptCpId;
    pushId = cpExpertData.CpId;
  } else if (!cpExpertData.ExpId.empty()) {
    pushIdType = TPushIdType::ptExpId;
    pushId = cpExpertData.ExpId;
  }
  return pushIdType != TPushIdType::ptNone && !pushId.empty();
}

TTotalPickUpItems::TTotalPickUpItems()
    : TCustomItemsWithMsg(kTotalPickUpDataId, "종합포착", kNoItemLimit) {}

TTarvelnItems::TTarvelnItems() : TCustomItemsWithMsg(kTarvelnDataId, "타르벨른", kNoItemLimit) {}

double TTarvelnItems::GetSignalCR(const std::string& stockCode, int closePrice) const {
  const ItemPtr item = Item(stockCode);
  return item ? item->Data().Percnt(closePrice) : 0;
}

TTarvelnHistoryItems::TTarvelnHistoryItems()
    : TCustomItemsWithMsg(kTarvelnHistoryDataId, "타르벨른 내역", kNoItemLimit) {}

TIndexSPMChartItems::TIndexSPMChartItems(int dataId, const std::string& dataName,
                                         TIndexChartMarketType marketType)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit), FMarketType(marketType) {}

TIndexSPMChartItems* TIndexSPMChartItems::GetItems(TIndexChartMarketType marketType) {
  switch (marketType) {
    case TIndexChartMarketType::imKOSPI:
      return &IndexSPMChartItemsKospi();
    case TIndexChartMarketType::imKOSDAQ:
      return &IndexSPMChartItemsKosdaq();
  }
  return nullptr;
}

void TIndexSPMChartItems::SortEx() {
  SortList([](const ItemPtr& a, const ItemPtr& b) {
    return platform::CompareText(a->Data().Time, b->Data().Time);
  });
}

void TIndexSPMChartItems::ToChartJA(TIndexSPMChartType chartType, TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  for (const ItemPtr& item : ToArray()) {
    const TIndexSPMChartData& data = item->Data();
    int value = 0;
    switch (chartType) {
      case TIndexSPMChartType::isFore:
        value = data.fore;
        break;
      case TIndexSPMChartType::isAnt:
        value = data.ant;
        break;
      case TIndexSPMChartType::isGigwan:
        value = data.gigwan;
        break;
      default:
        break;
    }
    TJsonArray point = TJsonArray::array();
    point.push_back(platform::StringReplace(data.Time, ":", "", /*replaceAll*/ true,
                                            /*ignoreCase*/ false));
    point.push_back(value);
    ja.push_back(std::move(point));
  }
}

TJsonArray TIndexSPMChartItems::ToChartJA(TIndexSPMChartType chartType) const {
  TJsonArray ja = TJsonArray::array();
  ToChartJA(chartType, ja);
  return ja;
}

TIndexSPSimpleItems::TIndexSPSimpleItems()
    : TCustomItemsWithMsg(kIndexSPSimpleDataId, "국내수급차트_지수(324021)", kNoItemLimit) {}

std::string TIndexSPSimpleItems::GetKey(TIndexSPSimpleType dataType) {
  return platform::Format("%d", static_cast<int>(dataType));
}

TIndexSPSimpleData TIndexSPSimpleItems::Stamped(const TIndexSPSimpleData& data) const {
  TIndexSPSimpleData stamped = data;
  const ItemPtr held = Item(data.Key());
  if (!held) return stamped;
  const TIndexSPSimpleData& old = held->Data();
  const TDateTime now = platform::Now();
  constexpr double kValueTolerance = 1e-11;
  auto changed = [&](double a, double b) { return std::fabs(a - b) > kValueTolerance; };
  // Flows count as changed in whole hundreds, rounded half to even as the original does.
  auto changedHundreds = [](int a, int b) {
    return std::nearbyint(a / 100.0) != std::nearbyint(b / 100.0);
  };
  if (changed(data.jisu, old.jisu)) stamped.UpdateTimeJisu = now;
  if (changed(data.debi, old.debi)) stamped.UpdateTimeDebi = now;
  if (changed(data.rate, old.rate)) stamped.UpdateTimeRate = now;
  if (changedHundreds(data.fore, old.fore)) stamped.UpdateTimeFore = now;
  if (changedHundreds(data.gigwan, old.gigwan)) stamped.UpdateTimeGigwan = now;
  return stamped;
}

TIndexSPSimpleItems::ItemPtr TIndexSPSimpleItems::AddOrUpdate(const TIndexSPSimpleData& data) {
  bool isChanged = false;
  return AddOrUpdate(data, isChanged);
}

TIndexSPSimpleItems::ItemPtr TIndexSPSimpleItems::AddOrUpdate(const TIndexSPSimpleData& data,
                                                              bool& isChanged) {
  return Base::AddOrUpdate(Stamped(data), isChanged);
}

bool TIndexSPSimpleItems::ProcessItemChange(TItemChangeType changeType, const TJsonArray& ja,
                                            const std::string& itemId) {
  if (changeType != TItemChangeType::icAdd && changeType != TItemChangeType::icUpdate) {
    return Base::ProcessItemChange(changeType, ja, itemId);
  }
  TIndexSPSimpleData data;
  try {
    data = ItemFromJA(ja);
  } catch (...) {
    return false;
  }
  AddOrUpdate(data);
  return true;
}

TKWFilterItems::TKWFilterItems() : TCustomItemsWithMsg(kKWFilterDataId, "조건검색", kNoItemLimit) {}

std::string TKWFilterItems::FilterName(const std::string& expId) const {
  for (const ItemPtr& item : ToArray()) {
    if (item->Data().ExpId == expId) return item->Data().FilterName;
  }
  return {};
}

std::string TKWFilterItems::FilterName(const std::string& expId, int filterId) const {
  TKWFilterData key;
  key.ExpId = expId;
  key.FilterId = filterId;
  const ItemPtr item = Item(key.Key());
  return item ? item->Data().FilterName : std::string();
}

TLiveStreamItems::TLiveStreamItems()
    : TCustomItemsWithMsg(kLiveStreamDataId, "라이브방송", kNoItemLimit) {}

int64_t TLiveStreamItems::NewStreamId() { return FStreamIdSeq.fetch_add(1) + 1; }

void TLiveStreamItems::UpdateStreamIdSeq() {
  int64_t highest = 0;
  Iterate([&](const ItemPtr& item, bool&) {
    highest = std::max<int64_t>(highest, item->Data().StreamId);
  });
  FStreamIdSeq.store(highest);
}

bool TLiveStreamItems::ProcessItemChangeEx(TItemChangeType changeType, TJsonArray& dataJA,
                                           const std::string& itemId) {
  switch (changeType) {
    case TItemChangeType::icAdd:
    case TItemChangeType::icUpdate: {
      TLiveStreamData data;
      try {
        data = ItemFromJA(dataJA);
      } catch (...) {
        return false;
      }
      if (data.StreamId < 0) {
        data.StreamId = static_cast<int>(NewStreamId());
        dataJA = TJsonArray::array();
        data.ToJA(dataJA);
      }
      return ProcessItemChange(changeType, dataJA, itemId);
    }
    case TItemChangeType::icRemove:
      return ProcessItemChange(changeType, dataJA, itemId);
  }
  return false;
}

bool TLiveStreamItems::ProcessItemChangeLimited(TItemChangeType changeType,
                                                const TJsonArray& dataJA, const std::string& itemId,
                                                const std::vector<std::string>& expIds) {
  TLiveStreamData data;
  try {
    data = ItemFromJA(dataJA);
  } catch (...) {
    return false;
  }
  if (std::find(expIds.begin(), expIds.end(), data.ExpId) == expIds.end()) return false;
  return ProcessItemChange(changeType, dataJA, itemId);
}

void TLiveStreamItems::IterExp(const std::string& expId, const TExpIter& iter) const {
  if (!iter) return;
  std::vector<ItemPtr> items;
  for (const ItemPtr& item : ToArray()) {
    if (item->Data().ExpId == expId) items.push_back(item);
  }
  iter(items);
}

bool TLiveStreamItems::FromJA(const TJsonArray& ja) {
  const bool ok = Base::FromJA(ja);
  UpdateStreamIdSeq();
  return ok;
}

void TLiveStreamItems::Load() {
  Base::Load();
  UpdateStreamIdSeq();
}

TMChartDataItems::TMChartDataItems(int dataId, const std::string& dataName)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit) {}

TMChartDataItems* TMChartDataItems::GetMChartDataItems(int dataId) {
  switch (dataId) {
    case kMChartKospiDataId:
      return &MChartDataItemsKospi();
    case kMChartKosdaqDataId:
      return &MChartDataItemsKosdaq();
    default:
      return nullptr;
  }
}

void TMChartDataItems::SortEx() {
  SortList([](const ItemPtr& a, const ItemPtr& b) {
    return platform::CompareText(a->Data().T, b->Data().T);
  });
}

void TMChartDataItems::ToChartJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  for (const ItemPtr& item : ToArray()) ja.push_back(item->Data().ToJA());
}

TJsonArray TMChartDataItems::ToChartJA() const {
  TJsonArray ja = TJsonArray::array();
  ToChartJA(ja);
  return ja;
}

TMChartData TMChartDataItems::LastData() const {
  std::scoped_lock lock(FLock);
  const ItemPtr last = Items(Count() - 1);
  return last ? last->Data() : TMChartData();
}

std::string TMChartDataItems::LastTimeText() const {
  const TMChartData last = LastData();
  return last.IsValid() ? last.T : std::string();
}

// ----- Accessors -----

namespace {
template <class List>
List& Instance() {
  return platform::Singleton<List>::Instance();
}
}  // namespace

TExpertItems& ExpertItems() {
  struct Holder {
    TExpertItems items{kExpertDataId, "전문가", kExpertItemsMaxCount};
  };
  return Instance<Holder>().items;
}
TStockCompItems& StockCompItems() {
  struct Holder {
    TStockCompItems items{kStockCompDataId, "전문가", kExpertItemsMaxCount};
  };
  return Instance<Holder>().items;
}
TCompanyItems& CompanyItems() { return Instance<TCompanyItems>(); }
TCPExpertItems& CPExpertItems() { return Instance<TCPExpertItems>(); }
TExpertExItems& ExpertExItems() { return Instance<TExpertExItems>(); }
TStockCompExItems& StockCompExItems() { return Instance<TStockCompExItems>(); }
TTopPicksExItems& TopPicksExItems() { return Instance<TTopPicksExItems>(); }
TPushExItems& PushExItems() { return Instance<TPushExItems>(); }
TTotalPickUpItems& TotalPickUpItems() { return Instance<TTotalPickUpItems>(); }
TTarvelnItems& TarvelnItems() { return Instance<TTarvelnItems>(); }
TTarvelnHistoryItems& TarvelnHistoryItems() { return Instance<TTarvelnHistoryItems>(); }
TIndexSPSimpleItems& IndexSPSimpleItems() { return Instance<TIndexSPSimpleItems>(); }
TKWFilterItems& KWFilterItems() { return Instance<TKWFilterItems>(); }
TLiveStreamItems& LiveStreamItems() { return Instance<TLiveStreamItems>(); }
TIndexSPMChartItems& IndexSPMChartItemsKospi() {
  struct Holder {
    TIndexSPMChartItems items{kIndexSPMChartKospiDataId, "국내수급차트(324020)-코스피",
                              TIndexChartMarketType::imKOSPI};
  };
  return Instance<Holder>().items;
}
TIndexSPMChartItems& IndexSPMChartItemsKosdaq() {
  struct Holder {
    TIndexSPMChartItems items{kIndexSPMChartKosdaqDataId, "국내수급차트(324020)-코스닥",
                              TIndexChartMarketType::imKOSDAQ};
  };
  return Instance<Holder>().items;
}
TMChartDataItems& MChartDataItemsKospi() {
  struct Holder {
    TMChartDataItems items{kMChartKospiDataId, "코스피 1분봉"};
  };
  return Instance<Holder>().items;
}
TMChartDataItems& MChartDataItemsKosdaq() {
  struct Holder {
    TMChartDataItems items{kMChartKosdaqDataId, "코스닥 1분봉"};
  };
  return Instance<Holder>().items;
}
TTopMarketCapItems& TopMarketCapItemsAll() {
  struct Holder {
    TTopMarketCapItems items{TTopMarketCapType::tmcAll};
  };
  return Instance<Holder>().items;
}
TTopMarketCapItems& TopMarketCapItemsKospi() {
  struct Holder {
    TTopMarketCapItems items{TTopMarketCapType::tmcKospi};
  };
  return Instance<Holder>().items;
}
TTopMarketCapItems& TopMarketCapItemsKosdaq() {
  struct Holder {
    TTopMarketCapItems items{TTopMarketCapType::tmcKosdaq};
  };
  return Instance<Holder>().items;
}

TTopMarketCapItems* TopMarketCapItemsByType(TTopMarketCapType topMarketCapType) {
  switch (topMarketCapType) {
    case TTopMarketCapType::tmcAll:
      return &TopMarketCapItemsAll();
    case TTopMarketCapType::tmcKospi:
      return &TopMarketCapItemsKospi();
    case TTopMarketCapType::tmcKosdaq:
      return &TopMarketCapItemsKosdaq();
  }
  return nullptr;
}

TTopMarketCapItems* TopMarketCapItemsByDataId(int dataId) {
  switch (dataId) {
    case kTopMarketCapAllDataId:
      return &TopMarketCapItemsAll();
    case kTopMarketCapKospiDataId:
      return &TopMarketCapItemsKospi();
    case kTopMarketCapKosdaqDataId:
      return &TopMarketCapItemsKosdaq();
    default:
      return nullptr;
  }
}

}  // namespace Shared::Data::Items
