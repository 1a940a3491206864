#pragma once
// Records of the user's figures that the broker core reports to the member service: the user's
// deposit and assets, and the period of a profit-and-loss query. Plain values.

#include <cstdint>
#include <string>
#include <utility>

#include "platform/date_time.h"

namespace Custom::Types {

using platform::TDateTime;

struct TUserValues {
  std::string FullUserId;
  std::string AcctNo;
  int64_t DpoD2 = 0;  // deposit after two days
  int64_t TotalAssetAmt = 0;
};

struct TUserPLRateReq {
  std::string FullUserId;
  TDateTime BeginDate = 0;
  TDateTime EndDate = 0;

  static TUserPLRateReq Create(std::string fullUserId, TDateTime beginDate, TDateTime endDate) {
    return {std::move(fullUserId), beginDate, endDate};
  }
};

}  // namespace Custom::Types
