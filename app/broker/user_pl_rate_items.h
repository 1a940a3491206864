#pragma once
// The answer to the broker core's profit-and-loss query over a period: a summary of the period
// and a list of day items. The core owns both; the list's events go out as
// TOpenApiRemoteUserDataEvent<TPLRateDayItem> when they are on. User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/broker/custom_types.h"
#include "app/broker/open_api_hashed_list.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

namespace Custom::Data::UserPLRateItems {

using platform::TDateTime;

class TPLRateSummaryItem {
 public:
  Custom::Types::TUserPLRateReq ReqParams;  // the period asked for
  std::string FullUserId;
  std::string AcctNo;
  int64_t PLChange = 0;  // realized profit or loss of the period
  double PLRate = 0;     // percent
  int64_t FeeAmt = 0;
  int64_t TaxAmt = 0;
  int64_t TotalFeeTaxAmt = 0;
};

class TPLRateDayItem {
 public:
  using TOpenApiEventByRef = void;

  std::string FullUserId;
  std::string AcctNo;
  TDateTime Date = 0;
  int64_t PLChange = 0;
  int64_t FeeTaxtAmt = 0;
};

using TPLRateDayItemPtr = std::shared_ptr<TPLRateDayItem>;

class TPLRateDayItems : public OpenApi::Module::HashedList::TOpenApiHashedList<TPLRateDayItem> {
 public:
  explicit TPLRateDayItems(bool eventEnabled) : TOpenApiHashedList(eventEnabled) {}

 protected:
  // "%s|%s|%s" of user, account and the date as "YYYY-MM-DD HH:NN:SS".
  std::string Key(const TPLRateDayItem& item) const override;
  void PostItemEvent(OpenApi::Events::TOpenApiEventType eventType, const ItemPtr& item) override;
};

void to_json(TJsonBaseObject& j, const TPLRateDayItem& v);
void from_json(const TJsonBaseObject& j, TPLRateDayItem& v);

}  // namespace Custom::Data::UserPLRateItems
