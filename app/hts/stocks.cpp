/*
 * Keeps the process-wide stock list and answers questions about single stocks. Stock() creates an
 * entry on first request and enters it in the code dictionary, the name dictionary and the ordered
 * list under one lock. Lookups hand out shared pointers, and the walks run over a copied list, so
 * callbacks work outside the lock. The stocks compute tick size, gap rate and ex-rights state from
 * fields that others fill in, where zero stands for not yet known.
 */
#include "app/hts/stocks.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/foundation/my_log.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace Hts::Stocks {

namespace {
// The daily prices that the moving averages are built from.
constexpr int kPrepareMADays = 30;

// Null until SetDailyPricesRequest installs a function; PrepareMA does nothing in that state.
TDailyPricesRequestFn gDailyPricesRequest = nullptr;
}  // namespace

void SetDailyPricesRequest(TDailyPricesRequestFn AFn) { gDailyPricesRequest = AFn; }

TStocks& Stocks() { return platform::Singleton<TStocks>::Instance(); }

// ---- TStock ---------------------------------------------------------------------------------

TStock::TStock(TStocks* AOwner, std::string AStockCode, std::string AStockName)
    : FOwner(AOwner),
      FStockCode(std::move(AStockCode)),
      FStockName(std::move(AStockName)),
      FHogas(std::make_unique<Quorel::Hoga::THogas>()),
      FLastBuySignalJO(std::make_unique<TJsonObject>(TJsonObject::object())) {}

TStock::~TStock() = default;

int32_t TStock::HogaUnit(int32_t APrice) const {
  if (APrice < 5000) return 5;
  if (APrice < 10000) return 10;
  if (APrice < 50000) return 50;
  // Up to here both markets share the steps; from 50000 on KOSDAQ stays at 100. A price of 100000
  // therefore gives 100 on KOSDAQ and 500 on KOSPI, and 500000 gives 1000 on KOSPI.
  if (IsKosdaq()) return 100;
  if (APrice < 100000) return 100;
  if (APrice < 500000) return 500;
  return 1000;
}

int32_t TStock::MesuHogaByIndex(int AIndex) const {
  const Quorel::Hoga::THoga* hoga = FHogas->MesuList().GetItems(AIndex);
  return hoga ? hoga->Value() : 0;
}

// Stores a copy, in call order and without looking for duplicate dates; null is ignored.
void TStock::AddDayValue(PDayValue ADayValue) {
  if (ADayValue) FDayValues.push_back(*ADayValue);
}

void TStock::DebugDayValues() const {
  for (size_t i = 0; i < FDayValues.size(); ++i) {
    const TDayValue& v = FDayValues[i];
    const std::string value =
        platform::Format("DateText=%s|LastJuka=%d|StartJuka=%d|HighJuka=%d|LowJuka=%d|",
                         v.DateText, v.LastJuka, v.StartJuka, v.HighJuka, v.LowJuka);
    MyDebug().DebugOutput("DebugDayValues|%.3d|%s|%s|%s",
                          {static_cast<int>(i), FStockName, FStockCode, value}, true);
  }
}

void TStock::PrepareMA() {
  if (gDailyPricesRequest) gDailyPricesRequest(FStockCode, kPrepareMADays);
}

void TStock::UpdateLastBuySignalJO(const TJsonObject* AJO) {
  *FLastBuySignalJO = AJO ? *AJO : TJsonObject::object();
}

void TStock::SetStockJangGubunText(const std::string& Value) {
  if (Value == FStockJangGubunText) return;
  FStockJangGubunText = Value;
  // Another text is stored but leaves the division alone: "11" followed by "5" reads back "5" and
  // is still KOSDAQ.
  if (Value == "1") FStockJangGubun = TJangGubun::jgKospi;
  else if (Value == "11") FStockJangGubun = TJangGubun::jgKosdaq;
}

bool TStock::IsExRights() const {
  // Both prices must be filled in: 9500 against 10000 counts, 9500 against 0 does not.
  return FStdPrice != FPrevLastJuka && FStdPrice >= 1 && FPrevLastJuka >= 1;
}

int32_t TStock::ETPType() const { return FMasterData.IsPresent() ? FMasterData.ETPType : 0; }

int32_t TStock::StockState() const {
  return FMasterData.IsPresent() ? FMasterData.StockState : 0;
}

double TStock::GapUpRatePercent() const {
  if (FStartJuka <= 0 || FStdPrice <= 0) return 0;
  // The cast keeps the division from being done in integers. An opening price of 10500 over a base
  // of 10000 gives 5; an opening below the base gives a negative rate.
  return static_cast<double>(FStartJuka - FStdPrice) / FStdPrice * 100;
}

// ---- TStocks --------------------------------------------------------------------------------

TStocks::~TStocks() { Clear(); }

// Search and insertion share one lock, so two callers cannot create the same code twice. For a
// known code AStockName is ignored. The returned reference does not keep the stock alive across
// Clear(); use Find() for that.
TStock& TStocks::Stock(const std::string& AStockCode, const std::string& AStockName) {
  std::scoped_lock lock(FLock);
  if (auto it = FDic.find(AStockCode); it != FDic.end()) return *it->second;
  auto stock = std::make_shared<TStock>(this, AStockCode, AStockName);
  FDic.emplace(AStockCode, stock);
  // A second stock of the same name takes over this entry.
  FNameToIdDic[AStockName] = AStockCode;
  FList.push_back(stock);
  return *stock;
}

TStockPtr TStocks::Find(const std::string& AStockCode) const {
  std::scoped_lock lock(FLock);
  auto it = FDic.find(AStockCode);
  return it == FDic.end() ? nullptr : it->second;
}

TStockPtr TStocks::GetItems(int AIndex) const {
  std::scoped_lock lock(FLock);
  if (AIndex < 0 || AIndex >= static_cast<int>(FList.size())) return nullptr;
  return FList[AIndex];
}

int TStocks::Count() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FDic.size());
}

std::string TStocks::StockName(const std::string& AStockCode) const {
  const TStockPtr stock = Find(AStockCode);
  return stock ? stock->StockName() : std::string();
}

std::string TStocks::StockCode(const std::string& AStockName) const {
  std::scoped_lock lock(FLock);
  auto it = FNameToIdDic.find(AStockName);
  return it == FNameToIdDic.end() ? std::string() : it->second;
}

std::string TStocks::JongNameToStockName(const std::string& AText) {
  const size_t slash = AText.find('/');
  return slash == std::string::npos ? std::string() : AText.substr(0, slash);
}

int32_t TStocks::StockState(const std::string& AStockCode) const {
  const TStockPtr stock = Find(AStockCode);
  return stock ? stock->StockState() : 0;
}

int32_t TStocks::ETPType(const std::string& AStockCode) const {
  const TStockPtr stock = Find(AStockCode);
  return stock ? stock->ETPType() : 0;
}

bool TStocks::IsETF(const std::string& AStockCode) const {
  const TStockPtr stock = Find(AStockCode);
  return stock && stock->IsETF();
}

std::vector<TStockPtr> TStocks::Snapshot() const {
  std::scoped_lock lock(FLock);
  return FList;
}

void TStocks::Iterate(const TStockIter& AIter) const {
  if (!AIter) return;
  // The copy lasts for the whole loop. A callback may add stocks, which are not visited in this
  // round, or call Clear() without losing the stock it is working on.
  for (const TStockPtr& stock : Snapshot()) AIter(*stock);
}

void TStocks::IterateSorted(const TStockIter& AIter) const {
  if (!AIter) return;
  std::vector<TStockPtr> stocks = Snapshot();
  // Stable, so stocks with equal names keep their order of creation.
  std::stable_sort(stocks.begin(), stocks.end(), [](const TStockPtr& a, const TStockPtr& b) {
    return platform::CompareText(a->StockName(), b->StockName()) < 0;
  });
  for (const TStockPtr& stock : stocks) AIter(*stock);
}

void TStocks::DebugStocks() const {
  IterateSorted([](TStock& stock) { stock.DebugOutput(); });
}

void TStocks::Clear() {
  std::vector<TStockPtr> doomed;
  {
    std::scoped_lock lock(FLock);
    // Taking the list over first keeps a reference to each stock, so clearing FDic destroys none
    // of them while the lock is held.
    doomed.swap(FList);
    FDic.clear();
  }
  // From the last to the first, outside the lock.
  while (!doomed.empty()) doomed.pop_back();
}

}  // namespace Hts::Stocks
