/*
 * Builds broker cores and keeps them for reuse. Back ends put a creator per broker type into a
 * shared map. When the manager is asked for a type it has not cached, the factory runs the
 * matching creator under a guard, and the manager then owns the result. The core handed out
 * becomes the current one, through which the tick rules look up trade items. Creators therefore
 * have to be registered before the first request for their type.
 */
#include "app/broker/open_api_core_factory.h"

#include <exception>
#include <utility>

#include "app/broker/open_api_core_common.h"
#include "app/broker/open_api_dummy.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_hoga_helper.h"
#include "app/broker/trade_items.h"
#include "app/foundation/my_log.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/singletons.h"

namespace OpenApi::Core::Factory {
namespace {

constexpr std::string_view kTagCore = "OpenApiCore";

// Filled at start-up by the back ends of other libraries.
std::map<TOpenApiType, TOpenApiCoreCreator>& Creators() {
  // Built on the first call, so a registration made during another file's static initialisation
  // still finds a ready map.
  static std::map<TOpenApiType, TOpenApiCoreCreator> creators;
  return creators;
}

TOpenApiCore* gCurrentOpenApiCore = nullptr;

void LogCore(const std::string& text) { MyDebug().DebugOutput(text, false, true, kTagCore); }

// The tick rules' code forms read the current core's trade items through this while a manager
// lives (the only time there is a current core).
class TCurrentCoreTradeItems final : public OpenApi::Utils::HogaHelper::TTradeItemSource {
 public:
  const OpenApi::Data::TradeItems::TTradeItem* FindTradeItem(
      const std::string& stockCode) const override {
    const TOpenApiCore* core = CurrentOpenApiCore();
    if (!core) return nullptr;
    return core->TradeItems()->Find(stockCode).get();
  }
};

const TCurrentCoreTradeItems kCurrentCoreTradeItems{};

}  // namespace

void RegisterOpenApiCoreCreator(TOpenApiType type, TOpenApiCoreCreator creator) {
  if (type == TOpenApiType::oatNone) return;
  if (!creator) {
    Creators().erase(type);
    return;
  }
  // A second registration for a type replaces the first, but a core already cached stays in use.
  Creators()[type] = std::move(creator);
}

bool IsOpenApiCoreCreatorRegistered(TOpenApiType type) {
  return type == TOpenApiType::oatNone || Creators().count(type) != 0;
}

// ----- TOpenApiCoreFactory -----

TOpenApiCorePtr<> TOpenApiCoreFactory::NewOpenApiCore(TOpenApiType openApiType,
                                                      TOpenApiServerType openApiServerType) {
  // Holds a copy of the creator, so one that changes the registrations while it runs does not
  // destroy itself.
  TOpenApiCoreCreator creator;
  if (openApiType == TOpenApiType::oatNone) {
    creator = [](TOpenApiServerType serverType) {
      return TOpenApiCore::Create<Libs::Dummy::TOpenApiDummy>(serverType);
    };
  } else if (auto it = Creators().find(openApiType); it != Creators().end()) {
    creator = it->second;
  }
  if (!creator) {
    LogCore(platform::Format("NewOpenApiCore|생성불가|%d|등록되지 않은 증권사",
                             static_cast<int>(openApiType)));
    return nullptr;
  }
  TOpenApiCorePtr<> core;
  const bool created = platform::RunGuarded("TOpenApiCoreFactory.NewOpenApiCore",
                                            [&] { core = creator(openApiServerType); });
  // A creator can fail in two ways, by throwing, which leaves created false, or by returning null.
  // Both end as null here.
  if (!created || !core) {
    LogCore(platform::Format("NewOpenApiCore|생성실패|%d", static_cast<int>(openApiType)));
    return nullptr;
  }
  return core;
}

// ----- TOpenApiCoreMan -----

TOpenApiCoreMan& TOpenApiCoreMan::Instance() {
  return platform::Singleton<TOpenApiCoreMan>::Instance();
}

TOpenApiCoreMan::TOpenApiCoreMan() {
  // Created first, so they are freed after the cores, which log and post while they go.
  Events::OpenApiEvents();
  MyDebug();
  OpenApi::Utils::HogaHelper::SetTradeItemSource(&kCurrentCoreTradeItems);
}

TOpenApiCoreMan::~TOpenApiCoreMan() {
  while (!FList.empty()) FreeCore(FList.size() - 1);
  // Cleared only after the last core is gone, so the source stays installed while the cores shut
  // down.
  OpenApi::Utils::HogaHelper::SetTradeItemSource(nullptr);
}

TOpenApiCore* TOpenApiCoreMan::Find(TOpenApiType openApiType) const {
  auto it = FDic.find(openApiType);
  return it == FDic.end() ? nullptr : it->second;
}

TOpenApiCore* TOpenApiCoreMan::OpenApiCore(TOpenApiType openApiType,
                                           TOpenApiServerType openApiServerType) {
  TOpenApiCore* core = Find(openApiType);
  if (!core) {
    // The core is built before TOpenApiCommon takes the new types, so a creator reading them there
    // sees those of the previous request.
    TOpenApiCorePtr<> created = TOpenApiCoreFactory::NewOpenApiCore(openApiType, openApiServerType);
    if (!created) return nullptr;
    core = created.get();
    FList.push_back(std::move(created));
    // Keyed by the type the core itself reports, the same key FreeCore uses to remove it.
    FDic[core->OpenApiType()] = core;
  }
  Common::TOpenApiCommon& common = Common::TOpenApiCommon::Instance();
  common.SetOpenApiType(openApiType);
  common.SetOpenApiServerType(openApiServerType);
  gCurrentOpenApiCore = core;
  return core;
}

void TOpenApiCoreMan::FreeOtherApiCores(TOpenApiType openApiType) {
  // Runs from the end because FreeCore erases from the list, which shifts only the later entries.
  // With three cores and the middle one kept, it frees index 2, passes 1 and frees 0.
  for (size_t i = FList.size(); i-- > 0;) {
    if (FList[i]->OpenApiType() != openApiType) FreeCore(i);
  }
}

void TOpenApiCoreMan::FreeCore(size_t index) {
  // The core leaves the list, the map and the current pointer before it is destroyed, so code run
  // by its destructor cannot get it back from the manager. The index must be below FList.size().
  TOpenApiCorePtr<> core = std::move(FList[index]);
  FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(index));
  auto it = FDic.find(core->OpenApiType());
  if (it != FDic.end() && it->second == core.get()) FDic.erase(it);
  if (gCurrentOpenApiCore == core.get()) gCurrentOpenApiCore = nullptr;
  platform::RunGuarded("TOpenApiCoreMan.FreeCore", [&] { core.reset(); });
}

TOpenApiCore* CurrentOpenApiCore() { return gCurrentOpenApiCore; }

}  // namespace OpenApi::Core::Factory
