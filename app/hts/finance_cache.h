#pragma once
// The engine's results of companies by period, gathered from the quarterly-results replies: one
// dictionary of periods (keyed by the period text) per stock, held by value, so that clearing the
// cache frees every period. A stock's dictionary, once made, stays; it is only emptied. Created
// on first use and freed at shut-down. User-interface thread only; no lock.

#include <functional>
#include <map>
#include <string>

#include "app/foundation/data/data_types.h"

namespace Hts::Quorel::Requests::DSO {

class TFinanceDataDetailDicCore {
 public:
  using TDetailDic = std::map<std::string, ::Data::Types::TFinanceDataDetail>;
  using TCallback = std::function<void(TDetailDic& ADic)>;

  // Calls ACallback (when set) with the stock's dictionary, made empty when the stock has none.
  void ExecDic(const std::string& AStockCode, const TCallback& ACallback);
  void ClearDic(const std::string& AStockCode);

 private:
  std::map<std::string, TDetailDic> FDic;
};

TFinanceDataDetailDicCore& FinanceDataDetailDicCore();

}  // namespace Hts::Quorel::Requests::DSO
