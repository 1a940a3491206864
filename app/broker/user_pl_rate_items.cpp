/*
 * Gives the day items of a profit-and-loss answer their key and posts the list's events as remote
 * user data.
 */
#include "app/broker/user_pl_rate_items.h"

#include "app/broker/open_api_json.h"
#include "platform/format.h"

namespace Custom::Data::UserPLRateItems {

std::string TPLRateDayItems::Key(const TPLRateDayItem& item) const {
  // In the date pattern nn is minutes, since mm is the month; items of one user and account share
  // a key when their dates match to the second.
  return platform::Format("%s|%s|%s", item.FullUserId, item.AcctNo,
                          platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", item.Date));
}

void TPLRateDayItems::PostItemEvent(OpenApi::Events::TOpenApiEventType eventType,
                                    const ItemPtr& item) {
  OpenApi::Events::OpenApiEvents().PostEvent(
      OpenApi::Events::TOpenApiRemoteUserDataEvent<TPLRateDayItem>(this, eventType, item));
}

OPENAPI_JSON_DEFINE(TPLRateDayItem, FullUserId, AcctNo, Date, PLChange, FeeTaxtAmt)

}  // namespace Custom::Data::UserPLRateItems
