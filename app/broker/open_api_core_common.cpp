/*
 * Reaches the one shared instance through the singleton store, which builds it on first use.
 */
#include "app/broker/open_api_core_common.h"

#include "platform/singletons.h"

namespace OpenApi::Core::Common {

TOpenApiCommon& TOpenApiCommon::Instance() {
  return platform::Singleton<TOpenApiCommon>::Instance();
}

}  // namespace OpenApi::Core::Common
