#pragma once
// The bus form of an automation server library: the class factory at "/QuorelAPI" and one object
// per "/QuorelAPI/<n>", each owned by the client that created it. Method calls are checked
// against the type table (wrong signatures, paths or callers get error replies and change
// nothing); events go to the owner as signals of the two event interfaces. Objects and server
// locks belong to the bus connection of the client that made them: a client releases only its
// own, and one whose connection ends releases all of them. Runs on the main thread only.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "com/automation.h"

class QDBusServiceWatcher;

namespace quorelcom {

class BusServer final : public QDBusVirtualObject {
 public:
  // `canUnload` answers whether the library allows the process to end; `finished` is called once
  // the last object is gone and it does.
  BusServer(QDBusConnection connection, IQuorelClassFactory& factory,
            std::function<bool()> canUnload, std::function<void()> finished);
  ~BusServer() override;

  static constexpr const char* kFactoryPath = "/QuorelAPI";

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  size_t ObjectCount() const { return objects_.size(); }
  // Server locks held by the clients now.
  int LockCount() const;
  // Ends a server that was started but never given an object.
  void FinishIfIdle() { CheckFinished(); }

 private:
  struct BusObject;
  void HandleFactory(const QDBusMessage& message);
  void HandleObject(BusObject& object, uint64_t id, const QDBusMessage& message);
  void ReleaseObject(uint64_t id);
  void LockServer(const QString& client, bool lock);
  void Watch(const QString& client);
  void UnwatchIfUnused(const QString& client);
  void OnClientGone(const QString& client);
  void CheckFinished();
  void Reply(const QDBusMessage& reply);

  QDBusConnection connection_;
  IQuorelClassFactory& factory_;
  std::function<bool()> can_unload_;
  std::function<void()> finished_;
  QDBusServiceWatcher* watcher_;
  uint64_t next_id_ = 1;
  std::map<uint64_t, std::unique_ptr<BusObject>> objects_;
  std::map<QString, int> locks_;  // by client, each passed on to the factory
  std::set<QString> watched_;     // clients whose end is watched
  bool finished_called_ = false;
};

}  // namespace quorelcom
