/*
 * Turns D-Bus method calls into calls on a class factory and its objects, and object events into
 * signals. handleMessage routes by path: the factory path creates objects and counts locks, a
 * numbered path below it reaches one stored object. Objects and locks are kept per client, and a
 * client is watched for as long as it holds either. Release, unlock and the loss of a client all
 * shrink this state, and each is followed by CheckFinished, which may end the server. Replies are
 * therefore sent before that check.
 */
#include "com/server/bus_server.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariant>

#include "com/introspection.h"

namespace quorelcom {

namespace {

// Standard D-Bus error names, so clients can tell the kinds of failure apart without reading the
// message text.
constexpr const char* kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr const char* kUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
constexpr const char* kFailed = "org.freedesktop.DBus.Error.Failed";

// Joins the type codes in declaration order. A method without parameters gives an empty string,
// which equals the signature of a call without arguments.
QString Signature(const MemberInfo& member) {
  QString signature;
  for (const ParamInfo& param : member.params) signature += DBusSignature(param.type);
  return signature;
}

// The bus value as the method's parameter type; the signature was checked before.
Variant FromBus(const QVariant& value, VarType type) {
  switch (type) {
    case VarType::Bstr:
      return value.toString().toStdU16String();
    case VarType::I4:
      return static_cast<int32_t>(value.toInt());
    case VarType::I8:
      return static_cast<int64_t>(value.toLongLong());
    case VarType::R8:
      return value.toDouble();
    case VarType::R4:
      // D-Bus has no single-precision type, so the value travels as a double and is narrowed here.
      // ToBus widens it again on the way out.
      return static_cast<float>(value.toDouble());
    case VarType::UI2:
      return static_cast<uint16_t>(value.toUInt());
    case VarType::UI1:
      return static_cast<uint8_t>(value.toUInt());
    case VarType::Bool:
      // Automation booleans are numbers with their own true value, so the C++ bool is mapped
      // explicitly.
      return value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
    case VarType::Empty:
      break;
  }
  return std::monostate{};
}

// The Qt type chosen here decides the bus type of the value. Integers are converted to the exact
// Qt types because int64_t may be long, which is a different type from qlonglong.
QVariant ToBus(const Variant& value) {
  return std::visit(
      [](const auto& v) -> QVariant {
        using T = std::decay_t<decltype(v)>;
        // The final else treats whatever is left as an automation boolean. A new numeric
        // alternative in Variant needs its own branch, or it would go out as true or false.
        if constexpr (std::is_same_v<T, std::monostate>)
          return {};
        else if constexpr (std::is_same_v<T, std::u16string>)
          return QString::fromStdU16String(v);
        else if constexpr (std::is_same_v<T, int32_t>)
          return QVariant::fromValue(int(v));
        else if constexpr (std::is_same_v<T, int64_t>)
          return QVariant::fromValue(qlonglong(v));
        else if constexpr (std::is_same_v<T, double>)
          return QVariant::fromValue(v);
        else if constexpr (std::is_same_v<T, float>)
          return QVariant::fromValue(double(v));
        else if constexpr (std::is_same_v<T, uint16_t>)
          return QVariant::fromValue(ushort(v));
        else if constexpr (std::is_same_v<T, uint8_t>)
          return QVariant::fromValue(uchar(v));
        else
          return QVariant::fromValue(v != 0);
      },
      value);
}

// Object 3 gets the path "/QuorelAPI/3"; handleMessage and introspect parse the number back out of
// it.
QString ObjectPath(uint64_t id) {
  return QString::fromLatin1(BusServer::kFactoryPath) + "/" + QString::number(id);
}

}  // namespace

// Emits one connection point's events as signals to the object's owner.
class EventSignals final : public IEventSink {
 public:
  // The type table is kept by reference and must outlive the sink. The strings are owned copies,
  // so the sink does not depend on the message that led to its creation.
  EventSignals(QDBusConnection connection, const TypeInfo& types, QString owner, QString path,
               QString interface)
      : connection_(std::move(connection)),
        types_(types),
        owner_(std::move(owner)),
        path_(std::move(path)),
        interface_(std::move(interface)) {}

  void Invoke(int32_t dispid, const std::vector<Variant>& argsLastFirst) noexcept override {
    // Event ids count from 1 and index the table at id - 1. With three events, 1 to 3 are sent; 0
    // and 4 are dropped silently.
    if (dispid < 1 || static_cast<size_t>(dispid) > types_.events.size()) return;
    // A targeted signal goes to the owner alone, so other clients on the bus do not receive the
    // events.
    QDBusMessage signal = QDBusMessage::createTargetedSignal(
        owner_, path_, interface_, QString::fromLatin1(types_.events[dispid - 1].name));
    QList<QVariant> args;
    // Event arguments arrive last first, while a signal lists them in declaration order: {c, b, a}
    // is sent as a, b, c.
    for (auto it = argsLastFirst.rbegin(); it != argsLastFirst.rend(); ++it) args << ToBus(*it);
    signal.setArguments(args);
    connection_.send(signal);
  }

 private:
  QDBusConnection connection_;
  const TypeInfo& types_;
  QString owner_;
  QString path_;
  QString interface_;
};

// Holds the one reference gained from CreateInstance, which ReleaseObject gives back; destroying
// this struct alone does not. The two sinks are owned here, while the object gets plain pointers
// to them.
struct BusServer::BusObject {
  IQuorelAPIObject* object = nullptr;
  QString owner;
  std::unique_ptr<EventSignals> events;
  std::unique_ptr<EventSignals> dualEvents;
};

// The watcher is a child of this object, so Qt deletes it. It starts with no names; Watch adds
// clients as they gain something to lose.
BusServer::BusServer(QDBusConnection connection, IQuorelClassFactory& factory,
                     std::function<bool()> canUnload, std::function<void()> finished)
    : connection_(std::move(connection)),
      factory_(factory),
      can_unload_(std::move(canUnload)),
      finished_(std::move(finished)),
      watcher_(new QDBusServiceWatcher(this)) {
  watcher_->setConnection(connection_);
  watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
          [this](const QString& client) { OnClientGone(client); });
}

// Gives back each object and lock still held, so the factory's counts balance. It does not go
// through CheckFinished, so the finished callback is not run from here.
BusServer::~BusServer() {
  while (!objects_.empty()) ReleaseObject(objects_.begin()->first);
  for (const auto& [client, count] : locks_) {
    for (int i = 0; i < count; ++i) factory_.LockServer(false);
  }
}

int BusServer::LockCount() const {
  int count = 0;
  for (const auto& [client, locks] : locks_) count += locks;
  return count;
}

QString BusServer::introspect(const QString& path) const {
  const TypeInfo& types = factory_.Types();
  if (path == kFactoryPath) {
    QString xml = QString::fromStdString(FactoryInterfaceXml(types));
    // Lists the live objects as child nodes, so bus browsers can walk from the factory to them.
    for (const auto& [id, object] : objects_) {
      xml += "  <node name=\"" + QString::number(id) + "\"/>\n";
    }
    return xml;
  }
  const QString prefix = QString::fromLatin1(kFactoryPath) + "/";
  if (!path.startsWith(prefix)) return {};
  bool ok = false;
  const uint64_t id = path.mid(prefix.size()).toULongLong(&ok);
  // A tail that is not a number and an id that is not in use both give an empty description.
  if (!ok || !objects_.count(id)) return {};
  return QString::fromStdString(ObjectInterfaceXml(types) +
                                EventsInterfaceXml(types, EventPoint::Events) +
                                EventsInterfaceXml(types, EventPoint::DualEvents));
}

// Returning true means the message has been dealt with; false leaves it to the connection. Bad
// paths are answered here too, so the caller gets an error instead of waiting.
bool BusServer::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  // Introspection and the bus's own peer interface are answered by the connection itself.
  if (message.interface().startsWith("org.freedesktop.DBus.")) return false;
  const QString path = message.path();
  if (path == kFactoryPath) {
    HandleFactory(message);
    return true;
  }
  const QString prefix = QString::fromLatin1(kFactoryPath) + "/";
  bool ok = false;
  // ok stays false when the prefix does not match, so the placeholder id 0 is not looked up.
  // "/QuorelAPI/7" gives id 7.
  const uint64_t id = path.startsWith(prefix) ? path.mid(prefix.size()).toULongLong(&ok) : 0;
  auto it = ok ? objects_.find(id) : objects_.end();
  if (it == objects_.end()) {
    Reply(message.createErrorReply(kUnknownObject, "No such object: " + path));
    return true;
  }
  HandleObject(*it->second, id, message);
  return true;
}

void BusServer::HandleFactory(const QDBusMessage& message) {
  const QString interface = message.interface();
  // D-Bus lets a caller leave out the interface, so an empty one is accepted and the member name
  // alone decides.
  if (!interface.isEmpty() &&
      interface != QString::fromStdString(FactoryInterfaceName(*factory_.Types().traits))) {
    Reply(message.createErrorReply(kUnknownMethod, "No such interface: " + interface));
    return;
  }
  if (message.member() == "CreateInstance" && message.signature().isEmpty()) {
    IQuorelAPIObject* created = nullptr;
    const HRESULT hr = factory_.CreateInstance(nullptr, &created);
    if (hr != S_OK || !created) {
      Reply(message.createErrorReply(kFailed, "The object could not be created"));
      return;
    }
    // Ids only count up and are not given out again after a release, so a late call to an old path
    // cannot reach a newer object.
    const uint64_t id = next_id_++;
    const TypeInfo& types = factory_.Types();
    auto object = std::make_unique<BusObject>();
    object->object = created;
    // For an incoming call, service() is the sender's bus name. It decides who may use the object,
    // who receives its events and whose end releases it.
    object->owner = message.service();
    object->events =
        std::make_unique<EventSignals>(connection_, types, object->owner, ObjectPath(id),
                                       QString::fromStdString(EventsInterfaceName(*types.traits)));
    object->dualEvents = std::make_unique<EventSignals>(
        connection_, types, object->owner, ObjectPath(id),
        QString::fromStdString(DualEventsInterfaceName(*types.traits)));
    uint32_t cookie = 0;
    created->Advise(EventPoint::Events, object->events.get(), &cookie);
    created->Advise(EventPoint::DualEvents, object->dualEvents.get(), &cookie);
    // Copied because the next line moves the object away. It is stored before Watch, so the
    // cleanup finds it if the client turns out to be gone.
    const QString owner = object->owner;
    objects_[id] = std::move(object);
    Watch(owner);
    Reply(message.createReply(QVariant::fromValue(QDBusObjectPath(ObjectPath(id)))));
    return;
  }
  if (message.member() == "LockServer" && message.signature() == "b") {
    LockServer(message.service(), message.arguments().value(0).toBool());
    // Replying comes before the check, because the finished callback may end the server. An unlock
    // can remove the last thing that kept it running.
    Reply(message.createReply());
    CheckFinished();
    return;
  }
  Reply(message.createErrorReply(
      kUnknownMethod,
      "No such method or signature: " + message.member() + "(" + message.signature() + ")"));
}

// Checks ownership first, then interface, method and signature, so a refused call changes nothing.
// The object reference is valid only until something releases the entry.
void BusServer::HandleObject(BusObject& object, uint64_t id, const QDBusMessage& message) {
  // An object answers only the client that created it.
  if (message.service() != object.owner) {
    Reply(message.createErrorReply(kAccessDenied, "The object belongs to another client"));
    return;
  }
  const TypeInfo& types = factory_.Types();
  const QString interface = message.interface();
  if (!interface.isEmpty() &&
      interface != QString::fromStdString(ObjectInterfaceName(*types.traits))) {
    Reply(message.createErrorReply(kUnknownMethod, "No such interface: " + interface));
    return;
  }
  // Handled ahead of the type table, so it works without being listed there. After ReleaseObject
  // the object reference is dangling and must not be used.
  if (message.member() == "Release" && message.signature().isEmpty()) {
    Reply(message.createReply());
    ReleaseObject(id);
    CheckFinished();
    return;
  }
  const MemberInfo* method = types.FindMethod(message.member().toStdString());
  if (!method) {
    Reply(message.createErrorReply(kUnknownMethod, "No such method: " + message.member()));
    return;
  }
  // The match is exact, so FromBus is not asked to convert between unrelated types and the
  // argument count is right as well.
  if (message.signature() != Signature(*method)) {
    Reply(message.createErrorReply(
        kInvalidArgs, QString("%1 takes (%2), not (%3)")
                          .arg(message.member(), Signature(*method), message.signature())));
    return;
  }
  std::vector<Variant> args;
  const QList<QVariant> values = message.arguments();
  // Arguments are passed in declaration order here, unlike the reversed order in which events
  // arrive.
  for (size_t i = 0; i < method->params.size(); ++i) {
    args.push_back(FromBus(values.value(static_cast<qsizetype>(i)), method->params[i].type));
  }
  // The call may fire events and even end the object's client; keep the object meanwhile.
  IQuorelAPIObject* target = object.object;
  target->AddRef();
  Variant result;
  const HRESULT hr = target->Invoke(method->dispid, args, &result);
  target->Release();
  if (hr != S_OK) {
    // The cast to unsigned avoids a minus sign, and the number is padded to eight hex digits: a
    // result of 1 reads 0x00000001.
    Reply(
        message.createErrorReply(kFailed, QString("%1 failed: 0x%2")
                                              .arg(message.member())
                                              .arg(static_cast<uint32_t>(hr), 8, 16, QChar('0'))));
    return;
  }
  // The declared result type decides, not the returned value, so replies always follow the type
  // table.
  if (method->result.type == VarType::Empty) {
    Reply(message.createReply());
  } else {
    Reply(message.createReply(ToBus(result)));
  }
}

void BusServer::ReleaseObject(uint64_t id) {
  auto it = objects_.find(id);
  if (it == objects_.end()) return;
  // The entry leaves the map before Release runs, so code reached from there no longer finds it.
  // The sinks live until this function returns, so they are still valid during Release.
  std::unique_ptr<BusObject> object = std::move(it->second);
  objects_.erase(it);
  object->object->Release();
  // Must follow the erase, since it searches the remaining objects for the same owner.
  UnwatchIfUnused(object->owner);
}

void BusServer::LockServer(const QString& client, bool lock) {
  if (lock) {
    factory_.LockServer(true);
    ++locks_[client];
    Watch(client);
    return;
  }
  // A client cannot end another client's lock.
  const auto it = locks_.find(client);
  // An unlock from a client that holds no lock is ignored and does not reach the factory.
  if (it == locks_.end()) return;
  factory_.LockServer(false);
  // The entry goes away at zero, because UnwatchIfUnused takes its mere presence as a held lock.
  // After two locks and one unlock the count is 1 and the watch stays.
  if (--it->second == 0) locks_.erase(it);
  UnwatchIfUnused(client);
}

void BusServer::Watch(const QString& client) {
  // One watch serves a client however many objects and locks it has.
  if (!watched_.insert(client).second) return;
  watcher_->addWatchedService(client);
  // A client that ended before the watch was in place sends no signal: ask the bus once. The
  // question goes after the watch's match rule, so one of the two sees every end.
  QDBusMessage ask = QDBusMessage::createMethodCall(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner");
  ask << client;
  // As a child of the server, the pending call is deleted along with it, so its answer cannot
  // arrive at a destroyed server.
  auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(ask), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this,
          [this, client](QDBusPendingCallWatcher* call) {
            const QDBusPendingReply<bool> reply = *call;
            call->deleteLater();
            // A failed query proves nothing and is ignored. The watched_ test skips a client that
            // was cleaned up, or released everything, before the answer came.
            if (reply.isValid() && !reply.value() && watched_.count(client)) OnClientGone(client);
          });
}

// Ends the watch only when the client has neither locks nor objects. Calling it for a client that
// is not watched is harmless.
void BusServer::UnwatchIfUnused(const QString& client) {
  if (locks_.count(client)) return;
  for (const auto& [id, object] : objects_) {
    if (object->owner == client) return;
  }
  if (watched_.erase(client)) watcher_->removeWatchedService(client);
}

void BusServer::OnClientGone(const QString& client) {
  // The ids are collected first, because ReleaseObject erases from the map and would break the
  // loop over it.
  std::vector<uint64_t> gone;
  for (const auto& [id, object] : objects_) {
    if (object->owner == client) gone.push_back(id);
  }
  for (uint64_t id : gone) ReleaseObject(id);
  if (const auto it = locks_.find(client); it != locks_.end()) {
    // The factory counts single locks, so each one this client held is given back separately.
    for (int i = 0; i < it->second; ++i) factory_.LockServer(false);
    locks_.erase(it);
  }
  UnwatchIfUnused(client);
  CheckFinished();
}

// Locks are not examined here; can_unload_ has to answer for them. The flag is set before the
// callback, so a nested check cannot run it twice.
void BusServer::CheckFinished() {
  if (finished_called_ || !objects_.empty() || !can_unload_()) return;
  finished_called_ = true;
  finished_();
}

void BusServer::Reply(const QDBusMessage& reply) { connection_.send(reply); }

}  // namespace quorelcom
