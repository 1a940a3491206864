#pragma once
// The Kiwoom back end's core (TOpenApiKiwoom). Until the Kiwoom control is bound it is the
// not-loaded core of control_core.h with Kiwoom's capability flags: no account-password check of
// its own, a deposit query.

#include <string>

#include "app/brokers/control_core.h"

namespace OpenApi::Brokers {

class TOpenApiKiwoom : public TOpenApiControlCore {
 public:
  TOpenApiKiwoom(TCreateKey key, TOpenApiServerType openApiServerType)
      : TOpenApiControlCore(key, TOpenApiType::oatKiwoom, openApiServerType) {}

  std::string ClassName() const override { return "TOpenApiKiwoom"; }

 protected:
  void InternalInitSupports() override;
};

}  // namespace OpenApi::Brokers
