/*
 * Writes and removes the files that make an automation server known under one root folder. Install
 * picks the root from the command line, then runs RegisterServer or UnregisterServer. Both build
 * their paths with the same helpers, so what one writes the other finds. The class record is
 * shared between servers, so it is read, changed in memory and written back whole, while the
 * service and interface files belong to one server and are simply replaced or deleted.
 * Registration stops at its first failure; removal carries on and reports the first one.
 */
#include "com/registration.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>

#include "com/introspection.h"
#include "platform/files.h"

namespace quorelcom {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kClassesRecord = "tavu/classes.json";
constexpr const char* kServicesFolder = "dbus-1/services";
constexpr const char* kInterfacesFolder = "dbus-1/interfaces";
constexpr const char* kClassesKey = "CLSID";
// A key's default value is its member with the empty name; other string members are named values,
// object members are subkeys.
constexpr const char* kDefault = "";

// The static lives inside the function, so it is set up on first use, and the returned reference
// lets SetMachineClassesRoot replace it.
std::filesystem::path& MachineRoot() {
  static std::filesystem::path root = "/usr/local/share";
  return root;
}

// The record as it stands; an absent file is an empty record. False for a file that is not a
// JSON object: it is never overwritten.
bool ReadRecord(const std::filesystem::path& file, Json* record) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    *record = Json::object();
    // exists() also returns false when the path could not be examined. Only a clean "not there"
    // may count as an empty record, or a later write could replace a file that was merely
    // unreadable.
    return !error;
  }
  std::string text;
  if (!platform::ReadTextFile(file, text)) return false;
  *record = Json::parse(text, nullptr, false);
  // With exceptions turned off, a syntax error gives a discarded value. "CLSID" must be an object
  // if present, because the callers index and erase by key inside it.
  return !record->is_discarded() && record->is_object() &&
         (!record->contains(kClassesKey) || (*record)[kClassesKey].is_object());
}

bool WriteRecord(const std::filesystem::path& file, const Json& record) {
  return platform::ForceDirectories(file.parent_path()) &&
         platform::WriteFileAtomic(file, record.dump(1) + "\n");
}

// Builds the whole subtree of one class, so assigning it replaces an older registration completely
// and leaves no stale subkeys. A pair in double braces becomes an object with that single member.
Json ClassKey(const ComTraits& traits, const std::filesystem::path& module) {
  Json key = Json::object();
  key[kDefault] = traits.description;
  key["ProgID"] = Json{{kDefault, traits.progId}};
  key["VersionIndependentProgID"] = Json{{kDefault, traits.versionIndependentProgId}};
  key["Programmable"] = Json::object();
  key["InprocServer32"] = Json{{kDefault, module.string()}, {"ThreadingModel", "Apartment"}};
  key["TypeLib"] = Json{{kDefault, traits.typeLibId}};
  key["Version"] = Json{{kDefault, traits.registryVersion}};
  return key;
}

// An Exec argument as the bus daemon splits it: quoted unless it is plain.
std::string ExecArgument(const std::string& text) {
  // Empty text is not plain: it must become '' or the argument would vanish from the command line.
  bool plain = !text.empty();
  for (char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
    plain = plain && safe;
  }
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped
      // quote added and the quoting reopened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Removing a file that does not exist is no error for the library, so this returns true and an
// undo can be repeated.
bool RemoveFile(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::remove(file, error);
  return !error;
}

std::string InterfaceDocument(const std::string& element) { return IntrospectionDocument(element); }

}  // namespace

std::filesystem::path UserClassesRoot() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored. With XDG_DATA_HOME=share the path is built from HOME
  // instead.
  if (data && *data == '/') return data;
  const char* home = std::getenv("HOME");
  // Without HOME the result is the relative ".local/share", which the registrar's is_absolute
  // check refuses.
  return std::filesystem::path(home ? home : "") / ".local/share";
}

std::filesystem::path MachineClassesRoot() { return MachineRoot(); }

void SetMachineClassesRoot(std::filesystem::path root) { MachineRoot() = std::move(root); }

std::filesystem::path ClassesRecordFile(const std::filesystem::path& root) {
  return root / kClassesRecord;
}

std::filesystem::path ServiceFile(const std::filesystem::path& root, const ComTraits& traits) {
  return root / kServicesFolder / (std::string(traits.versionIndependentProgId) + ".service");
}

std::filesystem::path InterfaceFile(const std::filesystem::path& root, const std::string& name) {
  return root / kInterfacesFolder / (name + ".xml");
}

Registrar::Registrar(const TypeInfo& types, std::filesystem::path module,
                     std::filesystem::path server)
    : types_(types), module_(std::move(module)), server_(std::move(server)) {}

std::filesystem::path Registrar::Root() const {
  return per_user_ ? UserClassesRoot() : MachineClassesRoot();
}

// Leaves the files already written in place when a later step fails; Install does the cleaning up.
HRESULT Registrar::RegisterServer() {
  const ComTraits& traits = *types_.traits;
  const std::filesystem::path root = Root();
  // A relative root would scatter the files below whatever the current folder happens to be.
  if (root.empty() || !root.is_absolute()) return SELFREG_E_CLASS;

  // The application-id script is empty: it writes nothing.
  const std::filesystem::path recordFile = ClassesRecordFile(root);
  Json record;
  // Starting from the stored record keeps the other server's keys.
  if (!ReadRecord(recordFile, &record)) return SELFREG_E_CLASS;
  record[traits.progId] =
      Json{{kDefault, traits.description}, {"CLSID", {{kDefault, traits.classId}}}};
  record[traits.versionIndependentProgId] =
      Json{{kDefault, traits.description}, {"CurVer", {{kDefault, traits.progId}}}};
  if (!record.contains(kClassesKey)) record[kClassesKey] = Json::object();
  record[kClassesKey][traits.classId] = ClassKey(traits, module_);
  if (!WriteRecord(recordFile, record)) return SELFREG_E_CLASS;

  // The file name and the Name entry use the same version-independent id, so a change to one must
  // be made to the other.
  const std::filesystem::path service = ServiceFile(root, traits);
  const std::string serviceText = std::string("[D-BUS Service]\nName=") +
                                  traits.versionIndependentProgId +
                                  "\nExec=" + ExecArgument(server_.string()) + " --library " +
                                  ExecArgument(module_.string()) + "\n";
  if (!platform::ForceDirectories(service.parent_path()) ||
      !platform::WriteFileAtomic(service, serviceText)) {
    return SELFREG_E_CLASS;
  }

  // The type library: one description per interface.
  const std::pair<std::string, std::string> interfaces[] = {
      {ObjectInterfaceName(traits), ObjectInterfaceXml(types_)},
      {EventsInterfaceName(traits), EventsInterfaceXml(types_, EventPoint::Events)},
      {DualEventsInterfaceName(traits), EventsInterfaceXml(types_, EventPoint::DualEvents)},
  };
  for (const auto& [name, xml] : interfaces) {
    const std::filesystem::path file = InterfaceFile(root, name);
    if (!platform::ForceDirectories(file.parent_path()) ||
        !platform::WriteFileAtomic(file, InterfaceDocument(xml))) {
      return SELFREG_E_TYPELIB;
    }
  }
  return S_OK;
}

// Works through every step even after a failure, so as much as possible is removed, and keeps the
// first error as the result.
HRESULT Registrar::UnregisterServer() {
  const ComTraits& traits = *types_.traits;
  const std::filesystem::path root = Root();
  if (root.empty() || !root.is_absolute()) return SELFREG_E_CLASS;
  HRESULT result = S_OK;
  for (const std::string& name : {ObjectInterfaceName(traits), EventsInterfaceName(traits),
                                  DualEventsInterfaceName(traits)}) {
    if (!RemoveFile(InterfaceFile(root, name)) && result == S_OK) result = SELFREG_E_TYPELIB;
  }
  if (!RemoveFile(ServiceFile(root, traits)) && result == S_OK) result = SELFREG_E_CLASS;

  const std::filesystem::path recordFile = ClassesRecordFile(root);
  Json record;
  // A record that cannot be read or has the wrong shape stays untouched, but the call still fails.
  if (!ReadRecord(recordFile, &record)) return result == S_OK ? SELFREG_E_CLASS : result;
  // An absent file also reads as empty. Returning here keeps an undo from creating a record where
  // there was none.
  if (record.empty()) return result;
  record.erase(traits.progId);
  record.erase(traits.versionIndependentProgId);
  // Erasing a key that is not there does nothing, so a half-finished registration can be undone
  // too.
  if (record.contains(kClassesKey)) record[kClassesKey].erase(traits.classId);
  if (!WriteRecord(recordFile, record) && result == S_OK) result = SELFREG_E_CLASS;
  return result;
}

HRESULT Registrar::Install(bool install, const char16_t* commandLine) {
  // Compared over five characters, the terminator included; never read past it.
  static constexpr char16_t kUser[] = u"user";
  if (commandLine) {
    bool same = true;
    // The loop ends at the first difference, so a shorter string is not read beyond its
    // terminator. "USER" matches; "us" stops at index 2, and "users" fails at index 4, where the
    // terminator is expected.
    for (size_t i = 0; i < 5 && same; ++i) {
      char16_t c = commandLine[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      same = c == kUser[i];
    }
    if (same) per_user_ = true;
  }
  if (!install) return UnregisterServer();
  const HRESULT result = RegisterServer();
  // The result of the undo is dropped, so the caller sees why the registration failed.
  if (result != S_OK) UnregisterServer();
  return result;
}

}  // namespace quorelcom
