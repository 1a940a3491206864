/*
 * Keeps order books and deposit figures in memory for the broker back ends. A write by stock code
 * goes from THogaMan to that stock's THogaLines, created on demand, and on to one THogaLine, which
 * records whether the values differ from the previous ones. A book builds its lines once, in its
 * constructor, and later updates change them in place, so line pointers stay valid as long as the
 * book does. Deposit figures are stored and posted as events in separate steps, so a caller
 * wanting both makes both calls.
 */
#include "app/broker/open_api_libs_types.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/broker/open_api_events.h"
#include "platform/singletons.h"

namespace OpenApi::Libs::Types {
namespace {

// Indexed by the enumerator's ordinal, so the order must follow TMarketStatusEx: msDongsiHoga is 3
// and takes the fourth text.
constexpr std::string_view kMarketStatusTexts[] = {"미정",          "장 개장 전", "장중",
                                                   "장후 동시호가", "장 마감",    "시간외 종가매매",
                                                   "시간외 단일가", "장종료"};
constexpr std::string_view kVITypeTexts[] = {"해제", "정적", "동적", "정적&동적"};

template <class E, size_t N>
std::string_view TextOf(const std::string_view (&texts)[N], E value) {
  // A negative value becomes a huge size_t, so the single upper-bound test rejects it too.
  const auto ordinal = static_cast<size_t>(value);
  return ordinal < N ? texts[ordinal] : std::string_view();
}

}  // namespace

std::string_view MarketStatusExText(TMarketStatusEx value) {
  return TextOf(kMarketStatusTexts, value);
}

std::string_view VITypeText(TVIType value) { return TextOf(kVITypeTexts, value); }

bool IsMarketOpen(TMarketStatusEx value) { return value == TMarketStatusEx::msOpen; }

bool TDepositInfo::WasUpdated() const {
  return platform::SecondsBetween(platform::Now(), TimeStamp) > 0;
}

// ----- THogaLine -----

THogaLine::THogaLine(THogaLines* hogaLines, std::string itemCode, THogaLineType hogaType,
                     int hogaIndex)
    : FHogaLines(hogaLines),
      FItemCode(std::move(itemCode)),
      FHogaType(hogaType),
      FHogaIndex(hogaIndex) {
  Clear();
}

void THogaLine::Clear() {
  FIsChanged = false;
  FData = THogaLineData{};
}

void THogaLine::Update(int64_t price, int64_t priceChange, int64_t vol, int64_t volChange) {
  // The comparison has to run before FData is overwritten. Sending the same four values twice
  // leaves the flag true after the first call and false after the second; zeros sent to a cleared
  // line count as unchanged.
  FIsChanged = FData.Price != price || FData.PriceChange != priceChange || FData.Vol != vol ||
               FData.VolChange != volChange;
  FData = THogaLineData{price, priceChange, vol, volChange};
}

// ----- THogaLines -----

THogaLines::THogaLines(std::string itemCode, int maxHogaLines)
    : FMaxHogaLines(std::max(maxHogaLines, 0)), FItemCode(std::move(itemCode)) {
  // Runs in the body because the lines copy FItemCode, which must already be set; the parameter
  // has been moved from. The clamp to 0 above keeps a negative count from becoming a huge size in
  // reserve.
  Prepare();
}

void THogaLines::Prepare() {
  const auto n = static_cast<size_t>(FMaxHogaLines);
  FLines.reserve(2 * n);
  FDispHogaList.reserve(2 * n);
  // Asks: level 0 first, each on top of the display list, so the farthest ends up first.
  for (int i = 0; i < FMaxHogaLines; ++i) {
    FLines.push_back(std::make_unique<THogaLine>(this, FItemCode, THogaLineType::htSell, i));
    // With 3 levels the list ends up as asks 2, 1, 0, then bids 0, 1, 2. In general ask i sits at
    // N-1-i and bid i at N+i, so the two best prices are neighbours in the middle.
    FDispHogaList.insert(FDispHogaList.begin(), FLines.back().get());
    FSellHogaList.push_back(FLines.back().get());
  }
  // Bids: level 0 first, each appended.
  for (int i = 0; i < FMaxHogaLines; ++i) {
    FLines.push_back(std::make_unique<THogaLine>(this, FItemCode, THogaLineType::htBuy, i));
    FDispHogaList.push_back(FLines.back().get());
    FBuyHogaList.push_back(FLines.back().get());
  }
}

const std::vector<THogaLine*>* THogaLines::HogaList(THogaLineType hogaType) const {
  switch (hogaType) {
    case THogaLineType::htSell:
      return &FSellHogaList;
    case THogaLineType::htBuy:
      return &FBuyHogaList;
    default:
      return nullptr;
  }
}

THogaLine* THogaLines::HogaLine(THogaLineType hogaType, int hogaIndex) const {
  const std::vector<THogaLine*>* list = HogaList(hogaType);
  // The range is tested while the index is still signed; the cast below relies on it.
  if (!list || hogaIndex < 0 || hogaIndex >= static_cast<int>(list->size())) return nullptr;
  return (*list)[static_cast<size_t>(hogaIndex)];
}

THogaLine* THogaLines::DispHogaLine(int hogaAbsIndex) const {
  if (hogaAbsIndex < 0 || hogaAbsIndex >= static_cast<int>(FDispHogaList.size())) return nullptr;
  return FDispHogaList[static_cast<size_t>(hogaAbsIndex)];
}

THogaLine* THogaLines::Update(THogaLineType hogaType, int hogaIndex, int64_t price,
                              int64_t priceChange, int64_t vol, int64_t volChange) {
  THogaLine* line = HogaLine(hogaType, hogaIndex);
  if (line) line->Update(price, priceChange, vol, volChange);
  return line;
}

void THogaLines::Clear() {
  for (const auto& line : FLines) line->Clear();
}

// ----- THogaMan -----

THogaMan::THogaMan(int maxHogaLines) : FMaxHogaLines(maxHogaLines) {}

THogaLinesPtr THogaMan::HogaLines(const std::string& itemCode) {
  if (itemCode.empty()) return nullptr;
  // operator[] inserts an empty pointer for a new code, and the reference lets the next line fill
  // that same map entry. The empty code is turned away first so that it never gets an entry.
  THogaLinesPtr& book = FDic[itemCode];
  if (!book) book = std::make_shared<THogaLines>(itemCode, FMaxHogaLines);
  return book;
}

THogaLinesPtr THogaMan::FindHogaLines(const std::string& itemCode) const {
  auto it = FDic.find(itemCode);
  return it == FDic.end() ? nullptr : it->second;
}

const std::vector<THogaLine*>* THogaMan::HogaList(const std::string& itemCode,
                                                  THogaLineType hogaType) {
  // Even this read creates a missing book. The returned pointer outlives the local shared_ptr
  // because the registry holds its own reference.
  THogaLinesPtr book = HogaLines(itemCode);
  return book ? book->HogaList(hogaType) : nullptr;
}

THogaLine* THogaMan::HogaLine(const std::string& itemCode, THogaLineType hogaType, int hogaIndex) {
  THogaLinesPtr book = HogaLines(itemCode);
  return book ? book->HogaLine(hogaType, hogaIndex) : nullptr;
}

THogaLine* THogaMan::Update(const std::string& itemCode, THogaLineType hogaType, int hogaIndex,
                            int64_t price, int64_t priceChange, int64_t vol, int64_t volChange) {
  THogaLinesPtr book = HogaLines(itemCode);
  return book ? book->Update(hogaType, hogaIndex, price, priceChange, vol, volChange) : nullptr;
}

// ----- TOpenApiLibData -----

void TOpenApiLibData::SetDepositInfo(const TDepositInfo& value) {
  // Copy first, stamp second: the other way round, the caller's TimeStamp would replace the
  // current time.
  FDepositInfo = value;
  FDepositInfo.TimeStamp = platform::Now();
}

void TOpenApiLibData::PostDepositInfoEvent(const TDepositInfo& depositInfo) {
  Events::OpenApiEvents().Post<TDepositInfo>(this, Events::TOpenApiEventType::etUpdate,
                                             depositInfo);
}

void TOpenApiLibData::PostDepositInfoEvent() { PostDepositInfoEvent(FDepositInfo); }

THogaMan& HogaMan() { return platform::Singleton<THogaMan>::Instance(); }

TOpenApiLibData& OpenApiLibData() { return platform::Singleton<TOpenApiLibData>::Instance(); }

// ----- TChartList -----

TChartList TChartList::Create(TChartDataType chartDataType, int chartDuration, int length) {
  TChartList list;
  list.ChartDataType = chartDataType;
  list.ChartDuration = chartDuration;
  // A negative length is raised to 0 before the cast, which would otherwise ask for an enormous
  // array.
  list.ChartArray.resize(static_cast<size_t>(std::max(length, 0)));
  return list;
}

}  // namespace OpenApi::Libs::Types
