/*
 * Lends a stock's period dictionary to a callback by reference, so edits made there change the
 * cache itself, and empties it on request.
 */
#include "app/hts/finance_cache.h"

#include "platform/singletons.h"

namespace Hts::Quorel::Requests::DSO {

TFinanceDataDetailDicCore& FinanceDataDetailDicCore() {
  return platform::Singleton<TFinanceDataDetailDicCore>::Instance();
}

void TFinanceDataDetailDicCore::ExecDic(const std::string& AStockCode, const TCallback& ACallback) {
  TDetailDic& dic = FDic[AStockCode];
  if (ACallback) ACallback(dic);
}

void TFinanceDataDetailDicCore::ClearDic(const std::string& AStockCode) {
  // Indexing also creates an empty entry for an unknown stock.
  FDic[AStockCode].clear();
}

}  // namespace Hts::Quorel::Requests::DSO
