/*
 * Keeps four JSON roots, each starting as an empty or nearly empty object, and hands out
 * references that callers fill in place. For sell signals the presence of a stock code as a key is
 * the whole test; the stored fields play no part in it.
 */
#include "app/hts/hts_data.h"

#include <nlohmann/json.hpp>

#include "platform/singletons.h"

namespace Hts::Data {

THtsData& HtsData() { return platform::Singleton<THtsData>::Instance(); }

THtsData::THtsData()
    : FJO(std::make_unique<TJsonObject>(TJsonObject{{"wpr", TJsonObject::object()}})),
      FTodayTradeHistoryJO(std::make_unique<TJsonObject>(TJsonObject::object())),
      FJangoJO(std::make_unique<TJsonObject>(TJsonObject::object())),
      FSellSignalJO(std::make_unique<TJsonObject>(TJsonObject::object())) {}

THtsData::~THtsData() = default;

TJsonObject& THtsData::WeekProfitRateJO() {
  TJsonObject& wpr = (*FJO)["wpr"];
  // JO() lets a caller replace or remove this child, and operator[] creates a missing key as null;
  // both cases become an empty object here.
  if (!wpr.is_object()) wpr = TJsonObject::object();
  return wpr;
}

bool THtsData::IsSellSignaled(const std::string& AStockCode) const {
  return FSellSignalJO->contains(AStockCode);
}

void THtsData::SetSellSignaled(const std::string& AStockCode, const std::string& AStockName,
                               TTradeSignalType ASignalType, int APrice,
                               const std::string& ATimeText) {
  TJsonObject& signal = (*FSellSignalJO)[AStockCode];
  if (!signal.is_object()) signal = TJsonObject::object();
  signal["_type"] = static_cast<int>(ASignalType);
  signal["#"] = AStockCode;
  signal["@"] = AStockName;
  signal["PR"] = APrice;
  signal["TI"] = ATimeText;
}

}  // namespace Hts::Data
