/*
 * Writes both capability flags outright, because the supports object is shared and may still hold
 * another core's values.
 */
#include "app/brokers/open_api_kiwoom.h"

#include "app/broker/open_api_core_supports.h"

namespace OpenApi::Brokers {

void TOpenApiKiwoom::InternalInitSupports() {
  auto& supports = OpenApi::Core::Supports::TOpenApiCoreSupports::Instance();
  supports.SetVerifyAcctPwdSupported(false);
  supports.SetDepositCashQuerySupported(true);
}

}  // namespace OpenApi::Brokers
