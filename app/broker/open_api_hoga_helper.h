#pragma once
// Tick-size rules for orders (OpenApi.Utils.HogaHelper): the foundation's tick table and stepping
// rule, plus the forms that keep a result within a stock's day limit prices, taken from a trade
// item or looked up by code among the current broker core's tradable stocks. Class operations;
// the code forms read the current core, so call them on the user-interface thread.

#include <cstdint>
#include <string>

namespace OpenApi::Data::TradeItems {
class TTradeItem;
}

namespace OpenApi::Utils::HogaHelper {

using OpenApi::Data::TradeItems::TTradeItem;

class THogaHelper {
 public:
  static int64_t HogaUnit(int64_t price);
  static int64_t HogaUnit(int64_t price, bool isKospi);

  // Aligned down to the grid.
  static int64_t GetNormalizedPrice(int64_t price);
  // Aligned up when alignUpper, else down.
  static int64_t GetNormalizedPrice(int64_t price, bool alignUpper);
  static int64_t GetNormalizedPriceUp(int64_t price);
  static int64_t GetNormalizedPriceUp(int64_t price, bool isKospi);

  static int64_t GetPriceByHogaOffset(int64_t price, int hogaOffset);
  static int64_t GetPriceByHogaOffset(int64_t price, bool isKospi, int hogaOffset);

  // The plain result, then, with a trade item, at most its upper limit and otherwise at least its
  // lower limit.
  static int64_t GetNormalizedPrice(const TTradeItem* tradeItem, int64_t price, bool alignUpper);
  static int64_t GetPriceByHogaOffset(const TTradeItem* tradeItem, int64_t price, int hogaOffset);
  // The same with the stock's trade item of the current broker core; unclamped when there is no
  // current core or the stock is not among its trade items.
  static int64_t GetNormalizedPrice(const std::string& stockCode, int64_t price, bool alignUpper);
  static int64_t GetPriceByHogaOffset(const std::string& stockCode, int64_t price, int hogaOffset);
};

// Where the code forms find a stock's trade item: the broker core manager answers with the
// current core's, so that the tick rules need nothing of the cores that use them.
class TTradeItemSource {
 public:
  virtual const TTradeItem* FindTradeItem(const std::string& stockCode) const = 0;

 protected:
  ~TTradeItemSource() = default;
};

// The source the code forms read while it lives; none (null) leaves them unclamped.
void SetTradeItemSource(const TTradeItemSource* source);

// The process-wide instance, created on first use (for callers that hold one).
THogaHelper& HogaHelper();

}  // namespace OpenApi::Utils::HogaHelper
