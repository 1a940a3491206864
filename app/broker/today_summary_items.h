#pragma once
// Today's profit-and-loss summary of the default account, as the back end last queried it.

#include <cstdint>
#include <string>

#include "app/broker/open_api_types.h"
#include "platform/date_time.h"

namespace OpenApi::Data::TodaySummaryItems {

using OpenApi::Types::TOpenApiType;
using platform::TDateTime;

struct TTodaySummary {
  std::string FullUserId;
  std::string AcctNo;
  TOpenApiType OpenApiType = TOpenApiType::oatNone;
  int64_t PLChange = 0;
  double PLRate = 0;
  int64_t FeeAmt = 0;
  int64_t TaxAmt = 0;
  int64_t TotalFeeTaxAmt = 0;
};

class TTodaySummaryItem {
 public:
  using TOpenApiEventByRef = void;  // posted as the core's own object

  // TradeDate as "YYYYMMDD".
  std::string Key() const;

  TDateTime TradeDate = 0;
  TTodaySummary TradeSummary;
};

}  // namespace OpenApi::Data::TodaySummaryItems
