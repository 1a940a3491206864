/*
 * Derives a summary's key from its trade date alone, ignoring the time of day.
 */
#include "app/broker/today_summary_items.h"

#include "platform/format.h"

namespace OpenApi::Data::TodaySummaryItems {

std::string TTodaySummaryItem::Key() const {
  return platform::FormatDateTime("yyyymmdd", TradeDate);
}

}  // namespace OpenApi::Data::TodaySummaryItems
