/*
 * Gives every caller the same set of flags, created when first asked for.
 */
#include "app/broker/open_api_core_supports.h"

#include "platform/singletons.h"

namespace OpenApi::Core::Supports {

TOpenApiCoreSupports& TOpenApiCoreSupports::Instance() {
  return platform::Singleton<TOpenApiCoreSupports>::Instance();
}

}  // namespace OpenApi::Core::Supports
