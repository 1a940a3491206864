#pragma once
// The broker type and server type last asked of the core manager (OpenApi.Core.Common), and
// whether the Kyobo back end takes its direct-market-access order path. User-interface thread
// only.

#include <string_view>

#include "app/broker/open_api_types.h"

namespace OpenApi::Core::Common {

using OpenApi::Types::TOpenApiServerType;
using OpenApi::Types::TOpenApiType;

class TOpenApiCommon {
 public:
  // Created on first use; freed with the singletons.
  static TOpenApiCommon& Instance();

  TOpenApiType OpenApiType() const { return FOpenApiType; }
  void SetOpenApiType(TOpenApiType value) { FOpenApiType = value; }
  TOpenApiServerType OpenApiServerType() const { return FOpenApiServerType; }
  void SetOpenApiServerType(TOpenApiServerType value) { FOpenApiServerType = value; }
  // Nothing sets it; the Kyobo back end reads it.
  bool IsDMASupperted() const { return FIsDMASupported; }
  void SetIsDMASupperted(bool value) { FIsDMASupported = value; }

  // "", "쿠오렐", "키움", "교보".
  std::string_view OpenApiTypeName() const { return OpenApi::Types::OpenApiTypeText(FOpenApiType); }
  // "", "운영서버", "모의투자", "개발서버".
  std::string_view OpenApiServerTypeName() const {
    return OpenApi::Types::OpenApiServerTypeText(FOpenApiServerType);
  }

 private:
  TOpenApiType FOpenApiType = TOpenApiType::oatNone;
  TOpenApiServerType FOpenApiServerType = TOpenApiServerType::stNone;
  bool FIsDMASupported = false;
};

}  // namespace OpenApi::Core::Common
