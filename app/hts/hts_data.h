#pragma once
// A small store of JSON objects that the engine's request classes share: week profit rates,
// today's trade history, the balance and the real-time sell signals. User-interface thread only.

#include <memory>
#include <string>

#include "app/foundation/json_types.h"
#include "app/hts/hts_types.h"

namespace Hts::Data {

using Quorel::Lib::Types::TTradeSignalType;

class THtsData {
 public:
  THtsData();
  ~THtsData();
  THtsData(const THtsData&) = delete;
  THtsData& operator=(const THtsData&) = delete;

  bool IsSellSignaled(const std::string& AStockCode) const;
  void SetSellSignaled(const std::string& AStockCode, const std::string& AStockName,
                       TTradeSignalType ASignalType, int APrice, const std::string& ATimeText);

  TJsonObject& JO() { return *FJO; }
  // The child "wpr" of the root.
  TJsonObject& WeekProfitRateJO();
  TJsonObject& TodayTradeHistoryJO() { return *FTodayTradeHistoryJO; }
  TJsonObject& JangoJO() { return *FJangoJO; }
  TJsonObject& RealTimeSellJO() { return *FSellSignalJO; }

 private:
  std::unique_ptr<TJsonObject> FJO;
  std::unique_ptr<TJsonObject> FTodayTradeHistoryJO;
  std::unique_ptr<TJsonObject> FJangoJO;
  std::unique_ptr<TJsonObject> FSellSignalJO;
};

// The process-wide store, created on first use.
THtsData& HtsData();

}  // namespace Hts::Data
