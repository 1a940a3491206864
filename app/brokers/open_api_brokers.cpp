#include "app/brokers/open_api_brokers.h"

#include "app/broker/open_api_core_factory.h"
#include "app/broker/quorel/open_api_quorel.h"
#include "app/brokers/kiwoom/open_api_kiwoom.h"
#include "app/brokers/open_api_kyobo.h"

namespace OpenApi::Brokers {

void RegisterBrokerCores() {
  using Core::Factory::RegisterOpenApiCoreCreator;
  Core::Libs::Kiwoom::RegisterKiwoomCore();
  RegisterOpenApiCoreCreator(TOpenApiType::oatKyobo, [](TOpenApiServerType serverType) {
    return TOpenApiCorePtr<>(TOpenApiCore::Create<TOpenApiKyobo>(serverType));
  });
  Core::Libs::Quorel::RegisterQuorelCore();
}

}  // namespace OpenApi::Brokers
