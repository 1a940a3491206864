#pragma once
// The tool's settings in "datlux.ini" beside the program: the host names of the four API servers
// the dummy certificate password that the simulation servers take and the dialogs' label font. The password is never
// logged or shown.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace datlux {

inline constexpr const char* kSettingsFile = "datlux.ini";
inline constexpr int kServerCount = 4;

struct ServerEntry {
  const char16_t* caption;  // the entry of the server list
  bool takesDummyCertPassword;
  uint32_t serverFlags;
};
// In list order: 모의투자, 운영서버, Global모의투자, Global운영서버.
extern const std::array<ServerEntry, kServerCount> kServers;

struct DatluxSettings {
  std::array<std::u16string, kServerCount> hosts;
  std::u16string dummyCertPassword;
  std::u16string labelFontFamily;  // the dialogs' label font, 9 points
};

// The settings of the file; each missing value has its default.
DatluxSettings LoadSettings(const std::filesystem::path& file);

// What a connect sends for the chosen entry: its host, the certificate password (the dummy one
// for the simulation servers) and the server flags.
struct ConnectTarget {
  std::u16string host;
  std::u16string certPassword;
  uint32_t serverFlags = 0;
};
ConnectTarget TargetOf(const DatluxSettings& settings, int entry,
                       const std::u16string& typedCertPassword);

}  // namespace datlux
