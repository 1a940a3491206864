#pragma once
// The broker cores of the program (OpenApi.Core.Factory): the factory that builds a core for a
// broker type, and the manager that keeps at most one core per type and makes the one it hands
// out the current core. This library builds only the dummy core (no broker); the back ends of the
// other libraries register their constructors with RegisterOpenApiCoreCreator at start-up, before
// the login window asks for a core. User-interface thread only.

#include <functional>
#include <map>
#include <vector>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_types.h"

namespace OpenApi::Core::Factory {

using TOpenApiCoreCreator = std::function<TOpenApiCorePtr<>(TOpenApiServerType openApiServerType)>;

// How the cores of `type` are built; an empty creator removes the registration. The dummy core
// of oatNone is built in and cannot be replaced.
void RegisterOpenApiCoreCreator(TOpenApiType type, TOpenApiCoreCreator creator);
bool IsOpenApiCoreCreatorRegistered(TOpenApiType type);

class TOpenApiCoreFactory {
 public:
  // The dummy core for oatNone, else the registered back end's. Null (logged) when the type has
  // no creator or its construction fails; the caller owns the result.
  static TOpenApiCorePtr<> NewOpenApiCore(TOpenApiType openApiType,
                                          TOpenApiServerType openApiServerType);
};

class TOpenApiCoreMan {
 public:
  // Created on first use; freed with the singletons, and every cached core with it.
  static TOpenApiCoreMan& Instance();

  TOpenApiCoreMan();
  ~TOpenApiCoreMan();
  TOpenApiCoreMan(const TOpenApiCoreMan&) = delete;
  TOpenApiCoreMan& operator=(const TOpenApiCoreMan&) = delete;

  // The cached core of the type, created on first request, becomes the current core, and
  // TOpenApiCommon takes both arguments. A cached core keeps the server type it was made for.
  // Null when no core can be made: nothing is cached and the current core stays.
  TOpenApiCore* OpenApiCore(TOpenApiType openApiType, TOpenApiServerType openApiServerType);
  // Frees every cached core of another type (the last cached first); one failing to free does not
  // stop the others.
  void FreeOtherApiCores(TOpenApiType openApiType);

  int Count() const { return static_cast<int>(FList.size()); }
  // The cached core of the type, or null; never creates one.
  TOpenApiCore* Find(TOpenApiType openApiType) const;

 private:
  void FreeCore(size_t index);

  std::vector<TOpenApiCorePtr<>> FList;        // owns the cores, in order of creation
  std::map<TOpenApiType, TOpenApiCore*> FDic;  // type -> core of FList
};

// The broker core in use, as the manager last handed it out; null before the first.
TOpenApiCore* CurrentOpenApiCore();

}  // namespace OpenApi::Core::Factory
