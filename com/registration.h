#pragma once
// Registration of an automation server under a classes root folder: the record of its class keys
// ("tavu/classes.json", shared by both servers), the bus service file that starts the server
// process on activation, and the interface descriptions of its type library. Per user the root is
// $XDG_DATA_HOME (default ~/.local/share); for the machine a setting. Only the per-user bus is
// ever served. Not thread-safe; registration runs once at install time.

#include <filesystem>

#include "com/automation.h"

namespace quorelcom {

std::filesystem::path UserClassesRoot();
// Default "/usr/local/share".
std::filesystem::path MachineClassesRoot();
void SetMachineClassesRoot(std::filesystem::path root);

// Files below a classes root.
std::filesystem::path ClassesRecordFile(const std::filesystem::path& root);
std::filesystem::path ServiceFile(const std::filesystem::path& root, const ComTraits& traits);
std::filesystem::path InterfaceFile(const std::filesystem::path& root, const std::string& name);

class Registrar {
 public:
  // `module` is the server library's path (%MODULE%), `server` the bus server program.
  Registrar(const TypeInfo& types, std::filesystem::path module, std::filesystem::path server);

  // In the order of the class script: class record, service file, interface descriptions; the
  // first failure is returned.
  HRESULT RegisterServer();
  // The same in reverse. "CLSID" itself stays in the record.
  HRESULT UnregisterServer();
  // The command line "user" (ASCII, any case, with its terminator) switches per-user registration
  // on for this call and every later one. A failed installation is undone before it is returned.
  HRESULT Install(bool install, const char16_t* commandLine);

  bool PerUser() const { return per_user_; }
  std::filesystem::path Root() const;

 private:
  const TypeInfo& types_;
  std::filesystem::path module_;
  std::filesystem::path server_;
  bool per_user_ = false;
};

}  // namespace quorelcom
