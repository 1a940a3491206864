// Feeds arbitrary bytes to the INI reader as a file and reads and rewrites everything in it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/ini_file.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    // Memory-backed when possible: every run writes and syncs two files.
    const std::filesystem::path shm = "/dev/shm";
    const auto base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
    auto path = base / ("ini_file_fuzz." + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = Folder() / "input.ini";
  platform::WriteTextFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  platform::IniFile ini(file);
  for (const auto& section : ini.ReadSections()) {
    for (const auto& [key, value] : ini.ReadSectionValues(section)) {
      ini.ReadInteger(section, key, 0);
      ini.WriteString(section, key, value);
    }
  }
  ini.WriteString("fuzz", "key", "값");
  ini.UpdateFile();
  platform::GetPrivateProfileInt("fuzz", "key", -1, file);
  return 0;
}
