/*
 * Writes both capability flags outright, since the shared supports object may still carry those of
 * another core.
 */
#include "app/brokers/open_api_kyobo.h"

#include "app/broker/open_api_core_supports.h"

namespace OpenApi::Brokers {

void TOpenApiKyobo::InternalInitSupports() {
  auto& supports = OpenApi::Core::Supports::TOpenApiCoreSupports::Instance();
  supports.SetVerifyAcctPwdSupported(true);
  supports.SetDepositCashQuerySupported(true);
}

}  // namespace OpenApi::Brokers
