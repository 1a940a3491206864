/*
 * Calls the registration function of each back end in turn, so start-up code needs only this one
 * entry point.
 */
#include "app/brokers/open_api_brokers.h"

#include "app/broker/quorel/open_api_quorel.h"
#include "app/brokers/kiwoom/open_api_kiwoom.h"
#include "app/brokers/kyobo/open_api_kyobo.h"

namespace OpenApi::Brokers {

void RegisterBrokerCores() {
  Core::Libs::Kiwoom::RegisterKiwoomCore();
  Core::Libs::Kyobo::RegisterKyoboCore();
  Core::Libs::Quorel::RegisterQuorelCore();
}

}  // namespace OpenApi::Brokers
