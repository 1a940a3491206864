/*
 * Makes a uniquely named folder and deletes it with its contents on destruction; TempProgramFolder
 * also sets it as the program folder meanwhile.
 */
#include "testing/temp_folder.h"

#include "platform/files.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace tavu_testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "tavu-test-XXXXXX").string();
  // mkdtemp fills in the X's in place; on failure path_ stays empty and the destructor removes
  // nothing.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

TempProgramFolder::TempProgramFolder() : previous_(platform::SetProgramFolder(Path())) {}

// Overlapping instances must end in reverse order, or an outdated folder is put back.
TempProgramFolder::~TempProgramFolder() { platform::SetProgramFolder(previous_); }

}  // namespace tavu_testing
