#pragma once
// The Kyobo back end's core (TOpenApiKyobo). Until the Kyobo control is bound it is the
// not-loaded core of control_core.h with Kyobo's capability flags: an account-password check and
// a deposit query.

#include <string>

#include "app/brokers/control_core.h"

namespace OpenApi::Brokers {

class TOpenApiKyobo : public TOpenApiControlCore {
 public:
  TOpenApiKyobo(TCreateKey key, TOpenApiServerType openApiServerType)
      : TOpenApiControlCore(key, TOpenApiType::oatKyobo, openApiServerType) {}

  std::string ClassName() const override { return "TOpenApiKyobo"; }

 protected:
  void InternalInitSupports() override;
};

}  // namespace OpenApi::Brokers
