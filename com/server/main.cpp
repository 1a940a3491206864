// QuorelCOMServer: the process the per-user bus starts for an automation server library. It
// loads the library given by absolute path, takes its class factory and owns the bus name of its
// version-independent ProgID. Everything runs on the main thread: the Qt loop drives the platform
// loop on which the objects' notification windows live. It ends when its last object is released
// and the library allows unloading.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "com/automation.h"
#include "com/server/bus_server.h"
#include "platform/message_loop.h"
#include "platform/modules.h"
#include "platform/qt/loop_driver.h"

namespace {

// Time for the last reply to leave before the process ends.
constexpr int kExitDelayMs = 250;
// A server that nobody asked for an object within this time ends (its activator went away).
constexpr int kIdleExitMs = 60000;

int Fail(const std::string& text) {
  std::fprintf(stderr, "QuorelCOMServer: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path library;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--library") library = argv[i + 1];
  }
  if (library.empty() || !library.is_absolute()) {
    return Fail("usage: QuorelCOMServer --library <absolute path>");
  }

  QCoreApplication app(argc, argv);
  platform::MessageLoop loop;
  platform::qt::LoopDriver driver(loop);

  std::string error;
  std::unique_ptr<platform::Module> module = platform::Module::Load(library, &error);
  if (!module) return Fail("cannot load " + library.string() + ": " + error);
  using GetClassObject = quorelcom::HRESULT(const quorelcom::GUID*, const quorelcom::GUID*, void**);
  using CanUnloadNow = quorelcom::HRESULT();
  auto* getClassObject = module->Bind<GetClassObject>("DllGetClassObject");
  auto* canUnloadNow = module->Bind<CanUnloadNow>("DllCanUnloadNow");
  if (!getClassObject || !canUnloadNow) return Fail("not an automation server library");

  // The library answers for its own class id only; try both builds'.
  quorelcom::IQuorelClassFactory* factory = nullptr;
  quorelcom::GUID factoryId{};
  quorelcom::ParseGuid(quorelcom::kIID_IClassFactory, &factoryId);
  for (const quorelcom::ComTraits* traits :
       {&quorelcom::kQuorelCOMTraits, &quorelcom::kQuorelGlobalCOMTraits}) {
    quorelcom::GUID classId{};
    quorelcom::ParseGuid(traits->classId, &classId);
    void* object = nullptr;
    if (getClassObject(&classId, &factoryId, &object) == quorelcom::S_OK && object) {
      factory = static_cast<quorelcom::IQuorelClassFactory*>(object);
      break;
    }
  }
  if (!factory) return Fail("the library offers no class");

  // The user's own bus only; the system bus is never used.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return Fail("no session bus");

  quorelcom::BusServer server(
      bus, *factory, [canUnloadNow] { return canUnloadNow() == quorelcom::S_OK; },
      [&app] { QTimer::singleShot(kExitDelayMs, &app, &QCoreApplication::quit); });
  if (!bus.registerVirtualObject(quorelcom::BusServer::kFactoryPath, &server,
                                 QDBusConnection::SubPath)) {
    return Fail("cannot register the objects");
  }
  const QString busName = QString::fromLatin1(factory->Types().traits->versionIndependentProgId);
  if (!bus.registerService(busName)) return Fail("the bus name is taken");

  QTimer::singleShot(kIdleExitMs, &app, [&server] { server.FinishIfIdle(); });
  const int code = app.exec();
  bus.unregisterService(busName);
  bus.unregisterObject(quorelcom::BusServer::kFactoryPath);
  factory->Release();
  return code;
}
