// QuorelCOMRegister: registers both automation server libraries beside it for the user's own
// session bus (their DllInstall with "user"), or with --undo takes the registration back. Both
// directions can run any number of times; each line of the output names a file it wrote or
// removed.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "com/automation.h"
#include "com/introspection.h"
#include "com/registration.h"
#include "platform/files.h"
#include "platform/modules.h"

namespace {

namespace fs = std::filesystem;

// Ties a library's file name to the traits that its registration files are named after. The traits
// are held by reference, so they must outlive this table.
struct Server {
  const char* library;
  const quorelcom::ComTraits& traits;
};

const Server kServers[] = {
    {"libQuorelCOM.so", quorelcom::kQuorelCOMTraits},
    {"libQuorelGlobalCOM.so", quorelcom::kQuorelGlobalCOMTraits},
};

// The paths come from the same helpers that RegisterServer uses. A file added there must be added
// here too, or the output will not mention it.
std::vector<fs::path> FilesOf(const quorelcom::ComTraits& traits) {
  const fs::path root = quorelcom::UserClassesRoot();
  return {quorelcom::ServiceFile(root, traits),
          quorelcom::InterfaceFile(root, quorelcom::ObjectInterfaceName(traits)),
          quorelcom::InterfaceFile(root, quorelcom::EventsInterfaceName(traits)),
          quorelcom::InterfaceFile(root, quorelcom::DualEventsInterfaceName(traits))};
}

// The error_code overload does not throw. A path that cannot be examined counts as missing, so an
// undo prints it as absent.
bool Exists(const fs::path& file) {
  std::error_code error;
  return fs::exists(file, error);
}

int Usage() {
  std::fprintf(stderr, "usage: QuorelCOMRegister [--undo]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool install = true;
  // Repeating --undo changes nothing. Any other argument ends the run with code 2 before a library
  // is loaded.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--undo") != 0) return Usage();
    install = false;
  }
  const fs::path folder = platform::ExecutablePath().parent_path();
  if (folder.empty()) {
    std::fprintf(stderr, "QuorelCOMRegister: cannot find its own folder\n");
    return 1;
  }
  // A failing library sets this to 1 but does not stop the loop, so the other one is still
  // handled.
  int code = 0;
  for (const Server& server : kServers) {
    const fs::path library = folder / server.library;
    std::string error;
    std::unique_ptr<platform::Module> module = platform::Module::Load(library, &error);
    using Install = quorelcom::HRESULT(int32_t, const char16_t*);
    // The pointer leads into the loaded library, so module must stay in scope until the call is
    // done.
    auto* dllInstall = module ? module->Bind<Install>("DllInstall") : nullptr;
    if (!dllInstall) {
      std::fprintf(stderr, "QuorelCOMRegister: cannot load %s: %s\n", library.c_str(),
                   module ? "no DllInstall" : error.c_str());
      code = 1;
      continue;
    }
    const std::vector<fs::path> files = FilesOf(server.traits);
    // Recorded before the call, because afterwards a file just removed looks the same as one that
    // never existed.
    std::vector<bool> before;
    for (const fs::path& file : files) before.push_back(Exists(file));
    const quorelcom::HRESULT result = dllInstall(install ? 1 : 0, u"user");
    if (result != quorelcom::S_OK) {
      std::fprintf(stderr, "QuorelCOMRegister: %s of %s failed (0x%08x)\n",
                   install ? "registration" : "unregistration", server.traits.progId,
                   static_cast<unsigned>(result));
      code = 1;
      continue;
    }
    for (size_t i = 0; i < files.size(); ++i) {
      const char* what = install ? "wrote" : (before[i] ? "removed" : "absent");
      std::printf("%s %s\n", what, files[i].c_str());
    }
    // The record is shared by both servers, so an undo edits it instead of deleting it.
    std::printf("%s %s (%s)\n", install ? "updated" : "cleaned",
                quorelcom::ClassesRecordFile(quorelcom::UserClassesRoot()).c_str(),
                server.traits.progId);
  }
  return code;
}
