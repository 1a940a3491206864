// The automation server end to end over a private bus: a bus daemon of the test's own (own socket,
// own service folder), the server library registered per user below a temporary folder, and a
// client that activates the server process and drives the stand-in broker through it.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QObject>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "com/automation.h"
#include "com/com_traits.h"
#include "com/quorel_api.h"
#include "com/server/bus_server.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/programs.h"
#include "testing/temp_folder.h"

namespace {

// These names are spelled out rather than taken from the server's tables, so a change to what
// clients see on the bus fails the tests.
constexpr const char* kBusName = "QuorelAPICOM.QuorelAPI";
constexpr const char* kFactoryInterface = "QuorelCOMLib.ClassFactory";
constexpr const char* kObjectInterface = "QuorelCOMLib.IQuorelAPI";
// The server emits an event once on this interface and once on the next, so the tests wait for two
// signals for one event.
constexpr const char* kEvents = "QuorelCOMLib._IQuorelAPIEvents";
constexpr const char* kDualEvents = "QuorelCOMLib.IQuorelAPIEvents";
// Long enough to include activation: the first call to the bus name also has to wait for the
// server process to start.
constexpr int kCallTimeoutMs = 30000;
constexpr std::chrono::seconds kWaitLimit{30};

// Runs Qt's events until the condition holds or the limit passes.
template <class Condition>
bool WaitFor(Condition&& condition) {
  // The steady clock keeps the limit right when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  // The condition is tested before the deadline and may run many times, so it should only look at
  // state. One that already holds returns true without running events.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Handles events for at most about 50 ms at a go, so a steady flow of them cannot hold off the
    // next look at the condition and the deadline.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// One application object for the test program, gone before the program's statics are.
class CoreAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Qt allows one application object in a process, so an existing one is used and left alone by
    // TearDown.
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  // QCoreApplication keeps references to argc and argv, so both must outlive it. As members
  // declared before app_ they are destroyed after it.
  int argc_ = 1;
  char name_[16] = "com_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the environment, which is why nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kCoreApp =
    ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);

}  // namespace

// Collects signals in order of arrival, whatever interface they came from; the message itself
// tells member and interface. Because Q_OBJECT stands in a source file, the generated
// dbus_test.moc has to be included at the end.
class SignalLog : public QObject {
  Q_OBJECT

 public:
  QList<QDBusMessage> received;

 public slots:
  void OnSignal(const QDBusMessage& message) { received << message; }
};

namespace {

// Sets an environment variable for its lifetime, then puts back the old state. The name is kept as
// a pointer, so it must outlive the object, as the string literals used here do.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    // Copied at once, because setenv may invalidate the pointer getenv returned.
    if (old) previous_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // had_ tells a variable that was empty from one that was not set: the first is set to empty
    // again, the second removed.
    if (had_) {
      setenv(name_, previous_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string previous_;
  bool had_ = false;
};

// The service folder is dbus-1/services below the given folder. That is where registration writes
// when XDG_DATA_HOME names the same folder, so the daemon finds the server there. The policy lets
// a connection own any name and call any destination.
std::string BusConfig(const std::filesystem::path& folder) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n"
         "  <type>session</type>\n  <listen>unix:path=" +
         (folder / "bus").string() + "</listen>\n  <servicedir>" +
         (folder / "dbus-1/services").string() +
         "</servicedir>\n  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
}

// Blocks without running Qt's events, so signals sent meanwhile show up in a later WaitFor. For
// the same reason it cannot reach a server that lives on this thread.
QDBusMessage Call(QDBusConnection& bus, const QString& path, const char* interface,
                  const char* member, const QList<QVariant>& args = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(kBusName, path, interface, member);
  call.setArguments(args);
  return bus.call(call, QDBus::Block, kCallTimeoutMs);
}

// A bus daemon of the test's own, the session bus of the process while it lives, with the server
// library registered for the user below the same temporary folder.
class PrivateBus {
 public:
  // The members are built in the order declared, so the folder exists before the address is formed
  // from it. Both variables are set before Start launches the daemon.
  PrivateBus()
      : address_("unix:path=" + (home_.Path() / "bus").string()),
        bus_address_("DBUS_SESSION_BUS_ADDRESS", address_),
        data_("XDG_DATA_HOME", home_.Path().string()) {}
  ~PrivateBus() {
    // Unregisters first, while the library is still loaded and XDG_DATA_HOME still names the
    // temporary folder; the members are destroyed only after this body.
    if (library_ && install_) install_(0, u"user");
    // Zero means that no daemon was started. Waiting after the signal makes sure the process has
    // gone before its folder is removed.
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      platform::WaitProgram(daemon_);
    }
  }

  // False with a reason when the daemon does not come up.
  bool Start(std::string& error) {
    if (!platform::WriteTextFile(home_.Path() / "bus.conf", BusConfig(home_.Path()))) {
      error = "cannot write the bus configuration";
      return false;
    }
    // With --nofork the daemon stays the process that was started, so the id stored in daemon_ is
    // the one to signal later.
    if (!platform::StartProgram(
            "/usr/bin/dbus-daemon",
            {"--config-file=" + (home_.Path() / "bus.conf").string(), "--nofork", "--nopidfile"},
            &error, &daemon_))
      return false;
    // The socket's file is there from the daemon's bind, before it listens: the bus is up once
    // a client gets in.
    if (!WaitFor([&] {
          if (!std::filesystem::exists(home_.Path() / "bus")) return false;
          const bool connected = Connect("probe").isConnected();
          // The name has to be given up after each attempt: connectToBus answers an existing
          // connection for a name in use, so a failed probe would otherwise be handed back again
          // and again.
          QDBusConnection::disconnectFromBus("probe");
          return connected;
        })) {
      error = "the bus daemon did not come up";
      return false;
    }
    return true;
  }
  // Registers the automation server library for the user: the bus activates its server.
  bool InstallServer() {
    // Kept in a member because install_ points into the library; unloading it would leave that
    // pointer dangling.
    library_ = platform::Module::Load(TAVU_QUORELCOM);
    if (!library_) return false;
    install_ = library_->Bind<quorelcom::HRESULT(int32_t, const char16_t*)>("DllInstall");
    // 1 registers and 0, as in the destructor, unregisters. A library without the export answers
    // false here.
    return install_ && install_(1, u"user") == quorelcom::S_OK;
  }
  // Each name stands for a connection of its own, which lets one process act as several clients.
  // Whoever connects also has to disconnect by that name.
  QDBusConnection Connect(const char* name) const {
    return QDBusConnection::connectToBus(QString::fromStdString(address_), name);
  }
  const std::filesystem::path& Home() const { return home_.Path(); }

 private:
  // Declared first, so the folder is removed after everything that depends on it.
  tavu_testing::TempFolder home_;
  std::string address_;
  ScopedEnv bus_address_;
  ScopedEnv data_;
  int daemon_ = 0;
  std::unique_ptr<platform::Module> library_;
  quorelcom::HRESULT (*install_)(int32_t, const char16_t*) = nullptr;
};

TEST(DBusServerTest, ActivatesServesEventsAndEnds) {
  tavu_testing::TempFolder home;
  ASSERT_TRUE(platform::WriteTextFile(home.Path() / "bus.conf", BusConfig(home.Path())));
  const std::string address = "unix:path=" + (home.Path() / "bus").string();
  ScopedEnv busAddress("DBUS_SESSION_BUS_ADDRESS", address);
  ScopedEnv data("XDG_DATA_HOME", home.Path().string());

  int daemon = 0;
  std::string error;
  ASSERT_TRUE(platform::StartProgram(
      "/usr/bin/dbus-daemon",
      {"--config-file=" + (home.Path() / "bus.conf").string(), "--nofork", "--nopidfile"}, &error,
      &daemon))
      << error;
  // Ends the daemon even when a failed ASSERT returns early. It is declared after home, so the
  // daemon stops before its folder is removed.
  struct StopDaemon {
    int pid;
    ~StopDaemon() {
      kill(pid, SIGTERM);
      platform::WaitProgram(pid);
    }
  } stop{daemon};
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(home.Path() / "bus"); }));

  // The API folder: the stand-in library as it ships, with its own scenario.
  const std::filesystem::path api = home.Path() / "api";
  ASSERT_TRUE(platform::ForceDirectories(api));
  std::filesystem::create_symlink(TAVU_QUORELAPI, api / "libQuorelAPI.so");

  auto library = platform::Module::Load(TAVU_QUORELCOM);
  ASSERT_TRUE(library);
  auto* install = library->Bind<quorelcom::HRESULT(int32_t, const char16_t*)>("DllInstall");
  ASSERT_EQ(install(1, u"user"), quorelcom::S_OK);
  // Registration followed XDG_DATA_HOME into the folder that the daemon's configuration names.
  ASSERT_TRUE(platform::FileExists(home.Path() / "dbus-1/services/QuorelAPICOM.QuorelAPI.service"));

  auto client = std::make_unique<QDBusConnection>(
      QDBusConnection::connectToBus(QString::fromStdString(address), "client"));
  QDBusConnection& bus = *client;
  ASSERT_TRUE(bus.isConnected());
  // Nobody owns the bus name yet, so this call makes the daemon start the server. The reply
  // carries the path of the new object, numbered from 1.
  const QDBusMessage created = Call(bus, "/QuorelAPI", kFactoryInterface, "CreateInstance");
  ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
  const QString path = created.arguments().value(0).value<QDBusObjectPath>().path();
  EXPECT_EQ(path, "/QuorelAPI/1");

  SignalLog log;
  // Subscribes before the login, so no event can be missed. The empty service name accepts any
  // sender; path, interface and member select the signals.
  for (const char* interface : {kEvents, kDualEvents}) {
    for (const char* name : {"Login", "ReceiveData"}) {
      ASSERT_TRUE(
          bus.connect(QString(), path, interface, name, &log, SLOT(OnSignal(QDBusMessage))));
    }
  }
  const auto signalsOf = [&](const char* name) {
    QList<QDBusMessage> found;
    for (const QDBusMessage& m : log.received) {
      if (m.member() == name) found << m;
    }
    return found;
  };

  QDBusMessage reply = Call(bus, path, kObjectInterface, "QZA_Initial",
                            {QString("url"), QString::fromStdString(api.string())});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_EQ(reply.arguments().value(0).toInt(), 1000);
  reply = Call(bus, path, kObjectInterface, "QZA_Login",
               {QString("demo01"), QString("demo1234"), QString("cert5678")});
  EXPECT_EQ(reply.arguments().value(0).toInt(), 1000);
  // The reply only says that the login was accepted; its outcome comes as an event, here one
  // signal for each of the two interfaces.
  ASSERT_TRUE(WaitFor([&] { return signalsOf("Login").size() == 2; }));
  EXPECT_EQ(signalsOf("Login")[0].interface(), kEvents);
  EXPECT_EQ(signalsOf("Login")[1].interface(), kDualEvents);
  // On the bus the arguments come first to last, code and then text. The sinks in object_test.cpp
  // get the same event last first.
  EXPECT_EQ(signalsOf("Login")[0].arguments(), (QList<QVariant>{2, QString()}));

  reply = Call(bus, path, kObjectInterface, "QZA_Request",
               {QString("300001"), true, QVariant::fromValue(-1)});
  const int requestId = reply.arguments().value(0).toInt();
  // A successful request answers its own id, which is above 1000, so it cannot be confused with
  // the plain result 1000.
  EXPECT_GT(requestId, 1000);
  ASSERT_TRUE(WaitFor([&] { return signalsOf("ReceiveData").size() == 2; }));
  // The event repeats the request's id, which lets a client match data to its request.
  EXPECT_EQ(signalsOf("ReceiveData")[0].arguments(),
            (QList<QVariant>{requestId, QString("300001")}));

  // Introspection lists the methods; bad calls get errors and change nothing.
  reply = Call(bus, path, "org.freedesktop.DBus.Introspectable", "Introspect");
  const QString xml = reply.arguments().value(0).toString();
  // As many as the dispatch ids 1 to 54 that object_test.cpp checks by name.
  EXPECT_EQ(xml.count("<method name=\"QZA_"), 54);
  EXPECT_TRUE(xml.contains("<signal name=\"ReceiveSystemMessage\">"));
  // One number where two texts are expected.
  EXPECT_EQ(Call(bus, path, kObjectInterface, "QZA_Initial", {7}).errorName(),
            "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(Call(bus, "/QuorelAPI/99", kObjectInterface, "QZA_GetLastError").errorName(),
            "org.freedesktop.DBus.Error.UnknownObject");
  EXPECT_EQ(Call(bus, path, kObjectInterface, "QZA_NoSuchMethod").errorName(),
            "org.freedesktop.DBus.Error.UnknownMethod");
  // A normal answer after the three errors shows that the object and its login state are still
  // usable.
  reply = Call(bus, path, kObjectInterface, "QZA_GetAccountCount");
  EXPECT_GT(reply.arguments().value(0).toInt(), 0);

  // The client goes: its object is released and the server ends.
  QDBusConnection observer =
      QDBusConnection::connectToBus(QString::fromStdString(address), "observer");
  // The observer is connected before the client leaves, so it can see the name owned first and
  // given up later.
  ASSERT_TRUE(observer.interface()->isServiceRegistered(kBusName).value());
  // An object answers only the client that created it.
  EXPECT_EQ(Call(observer, path, kObjectInterface, "QZA_GetAccountCount").errorName(),
            "org.freedesktop.DBus.Error.AccessDenied");
  // Both steps are needed: the connection closes once its name is given up and no handle is left.
  // The reference bus refers to the deleted handle from here on and must not be used.
  client.reset();
  QDBusConnection::disconnectFromBus("client");
  // The server ends through its own event loop and after a short delay for its last reply, so the
  // name disappears some time after the client.
  EXPECT_TRUE(
      WaitFor([&] { return !observer.interface()->isServiceRegistered(kBusName).value(); }));

  // After unregistration activation fails clearly.
  ASSERT_EQ(install(0, u"user"), quorelcom::S_OK);
  // This has to follow the wait above. While the server still owned its name the call would reach
  // it, and activation would not be tried.
  const QDBusMessage refused = Call(observer, "/QuorelAPI", kFactoryInterface, "CreateInstance");
  EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(refused.errorName(), "org.freedesktop.DBus.Error.ServiceUnknown");
  QDBusConnection::disconnectFromBus("observer");
}

TEST(DBusServerTest, AServerLockEndsWithTheClientThatTookIt) {
  PrivateBus bus;
  std::string error;
  ASSERT_TRUE(bus.Start(error)) << error;
  ASSERT_TRUE(bus.InstallServer());
  {
    // The inner scope drops the observer's handle before its connection is closed by name below.
    auto locker = std::make_unique<QDBusConnection>(bus.Connect("locker"));
    QDBusConnection observer = bus.Connect("observer");
    // The lock activates the server and holds it without any object.
    const QDBusMessage locked =
        Call(*locker, "/QuorelAPI", kFactoryInterface, "LockServer", {true});
    ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();
    // CreateInstance was not called, so the lock alone keeps the server on the bus.
    ASSERT_TRUE(observer.interface()->isServiceRegistered(kBusName).value());

    // The locker goes without unlocking: its lock goes with it and the server ends.
    locker.reset();
    QDBusConnection::disconnectFromBus("locker");
    EXPECT_TRUE(
        WaitFor([&] { return !observer.interface()->isServiceRegistered(kBusName).value(); }));
  }
  QDBusConnection::disconnectFromBus("observer");
}

// Counts what the bus server passes on to the library's class factory.
class CountingFactory final : public quorelcom::IQuorelClassFactory {
 public:
  // The counts are constants because the factory is a local of the test: nothing is counted and
  // nothing deletes it.
  uint32_t AddRef() noexcept override { return 2; }
  uint32_t Release() noexcept override { return 1; }
  quorelcom::HRESULT CreateInstance(void*, quorelcom::IQuorelAPIObject** object) noexcept override {
    *object = nullptr;
    // Creating objects fails by design, so in this test only locks can keep the server busy.
    return quorelcom::E_FAIL;
  }
  quorelcom::HRESULT LockServer(bool lock) noexcept override {
    // A net count: an unlock wrongly passed on would lower it and show up in the checks.
    locks += lock ? 1 : -1;
    return quorelcom::S_OK;
  }
  const quorelcom::TypeInfo& Types() const noexcept override {
    return quorelcom::QuorelTypes(quorelcom::kQuorelCOMTraits);
  }
  int locks = 0;
};

TEST(BusServerTest, LocksBelongToTheConnectionOfTheirClient) {
  PrivateBus bus;
  std::string error;
  ASSERT_TRUE(bus.Start(error)) << error;
  CountingFactory factory;
  int finished = 0;
  {
    QDBusConnection serving = bus.Connect("serving");
    // The two callbacks stand in for the library and the process: unloading is allowed at zero
    // locks, and finished counts how often the server asks to end.
    quorelcom::BusServer server(
        serving, factory, [&] { return factory.locks == 0; }, [&] { ++finished; });
    ASSERT_TRUE(serving.registerVirtualObject(quorelcom::BusServer::kFactoryPath, &server,
                                              QDBusConnection::SubPath));
    auto a = std::make_unique<QDBusConnection>(bus.Connect("a"));
    auto b = std::make_unique<QDBusConnection>(bus.Connect("b"));
    // The server answers on this thread: the calls wait by running its events.
    const auto lock = [&](QDBusConnection& client, bool on) {
      // Addressed to the connection's unique name, since this server registers no well-known one.
      QDBusMessage call = QDBusMessage::createMethodCall(
          serving.baseService(), "/QuorelAPI", kFactoryInterface, "LockServer");
      call << on;
      // Sent without blocking: a blocking call would stop this thread, on which the server has to
      // answer.
      QDBusPendingCall pending = client.asyncCall(call, kCallTimeoutMs);
      return WaitFor([&] { return pending.isFinished(); }) && !pending.isError();
    };
    // The count runs 2 after a's two locks, 2 after b's unlock, 1 after a's unlock, 2 after b's
    // lock, then 1 and 0 as the connections end.
    ASSERT_TRUE(lock(*a, true));
    ASSERT_TRUE(lock(*a, true));
    // A client without a lock gets a normal reply, but the unlock does not reach the factory.
    ASSERT_TRUE(lock(*b, false));  // not b's to end
    EXPECT_EQ(factory.locks, 2);
    ASSERT_TRUE(lock(*a, false));
    EXPECT_EQ(factory.locks, 1);
    EXPECT_EQ(server.LockCount(), 1);
    ASSERT_TRUE(lock(*b, true));
    EXPECT_EQ(server.LockCount(), 2);

    // a's connection ends with one lock still taken: that one ends, b's stays.
    a.reset();
    QDBusConnection::disconnectFromBus("a");
    // The bus reports the lost connection as an event, so the count drops only once events have
    // run.
    ASSERT_TRUE(WaitFor([&] { return factory.locks == 1; }));
    EXPECT_EQ(server.LockCount(), 1);
    // One lock is left, so the server must not have asked to end.
    EXPECT_EQ(finished, 0);
    b.reset();
    QDBusConnection::disconnectFromBus("b");
    // The last lock went with b's connection, and that makes the server ask to end, once.
    ASSERT_TRUE(WaitFor([&] { return finished == 1; }));
    EXPECT_EQ(factory.locks, 0);
    // Taken off the connection while the server object still exists; it is destroyed at the end of
    // this scope.
    serving.unregisterObject(quorelcom::BusServer::kFactoryPath);
  }
  QDBusConnection::disconnectFromBus("serving");
}

}  // namespace

#include "dbus_test.moc"
