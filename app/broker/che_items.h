#pragma once
// Executions: the latest execution and quote state of one stock (TCheItem), a stock's recent
// executions and its closing execution. Plain values; the broker core stamps the market phase into
// an execution before it posts it.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/broker/open_api_libs_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

namespace OpenApi::Data::CheItems {

using OpenApi::Libs::Types::TMarketStatusEx;
using platform::TDateTime;

enum class TCheType { ctNone = 0, ctSell = 1, ctBuy = 2 };

struct TCheItem {
  std::string ItemCode;
  std::string ItemName;
  int64_t CurrPrice = 0;
  int64_t StdPrice = 0;  // base price
  TDateTime CheTime = 0;
  int64_t Change = 0;
  double ChangeRate = 0;
  int64_t OpenPrice = 0;
  int64_t HighPrice = 0;
  int64_t LowPrice = 0;
  int64_t ULPrice = 0;  // upper limit
  int64_t DLPrice = 0;  // lower limit
  int64_t CVolume = 0;  // volume of this execution
  int64_t CVolAmt = 0;
  double CPRate = 0;  // execution strength
  TCheType CheType = TCheType::ctNone;
  int64_t Volume = 0;    // day volume
  int64_t TradeAmt = 0;  // day trading value
  int MarketStatus = 0;  // a TMarketStatusEx ordinal
  int DayClosePrice = 0;
  TDateTime LocalTimeStamp = 0;
  bool IsFromTR = false;  // filled from a query, not from real-time data

  std::string CheTimeText() const;       // "HH:NN:SS"
  std::string_view CheTypeName() const;  // "", "매도", "매수"
  // How far below the day's high the price is, in percent; 0 without a high.
  double GetPercntRelativeHighPrice() const;
  void SetMarketStatus(TMarketStatusEx marketStatus) {
    MarketStatus = static_cast<int>(marketStatus);
  }
  void SetDayClosePrice(int value) { DayClosePrice = value; }
  // From msBeforeOpen to msClose1 the day's closing price follows the current price; in msNone,
  // msClose2 and msCloseDay it keeps the price of the day's close.
  void CheckUpdateDayClosePrice();

  // Today at the time of the text: five digits get a leading "0", six digits ("093015") read as
  // "09:30:15", any other text as it is; today at the current time when the text does not read.
  static TDateTime StrToCheTime(std::string_view text);
};

struct TCheItemsData {
  std::string StockCode;
  std::vector<TCheItem> Arrays;  // the stock's recent executions
};

struct TCloseCheItem {
  std::string ItemCode;
  int CurrPrice = 0;
  int Change = 0;
  double ChangeRate = 0;

  static TCloseCheItem Create(std::string itemCode, int currPrice, int change, double changeRate) {
    return {std::move(itemCode), currPrice, change, changeRate};
  }
};

void to_json(TJsonBaseObject& j, const TCheItem& v);
void from_json(const TJsonBaseObject& j, TCheItem& v);
void to_json(TJsonBaseObject& j, const TCloseCheItem& v);
void from_json(const TJsonBaseObject& j, TCloseCheItem& v);

}  // namespace OpenApi::Data::CheItems
