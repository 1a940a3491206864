/*
 * Reads the settings from one INI section, with a built-in default for each key, and turns a
 * chosen server entry into what a connect sends. The entry number is the link between the two: it
 * picks the host read from the file and the row of kServers that decides on password and flags.
 */
#include "tools/datlux/core/settings.h"

#include "platform/ini_file.h"
#include "platform/text.h"
#include "tools/datlux/core/tr_tree.h"

namespace datlux {

namespace {

constexpr const char* kSettingsSection = "Datlux";
// Position i means the same server here, in kDefaultHosts and in kServers, so an entry added or
// moved must change in all three.
constexpr const char* kHostKeys[kServerCount] = {"SimulationHost", "ProductionHost",
                                                 "GlobalSimulationHost", "GlobalProductionHost"};
constexpr const char* kDefaultHosts[kServerCount] = {
    "simapi.quorel.example", "openapi.quorel.example", "gsimapi.quorel.example",
    "gopenapi.quorel.example"};
constexpr const char* kDummyCertPasswordKey = "DummyCertPassword";
constexpr const char* kDefaultDummyCertPassword = "90817263";
constexpr const char* kLabelFontKey = "LabelFont";
constexpr const char* kDefaultLabelFont = "굴림체";

}  // namespace

const std::array<ServerEntry, kServerCount> kServers = {{
    {u"모의투자", true, 0},
    {u"운영서버", false, kServerDomesticProduction},
    {u"Global모의투자", true, 0},
    {u"Global운영서버", false, kServerGlobalProduction},
}};

DatluxSettings LoadSettings(const std::filesystem::path& file) {
  const platform::IniFile ini(file);
  DatluxSettings settings;
  for (int i = 0; i < kServerCount; ++i) {
    // The default takes the same conversion as a value from the file, so both are given as UTF-8.
    settings.hosts[i] = platform::Utf8ToUtf16(ini.ReadString(kSettingsSection, kHostKeys[i], kDefaultHosts[i]));
  }
  settings.dummyCertPassword = platform::Utf8ToUtf16(
      ini.ReadString(kSettingsSection, kDummyCertPasswordKey, kDefaultDummyCertPassword));
  settings.labelFontFamily =
      platform::Utf8ToUtf16(ini.ReadString(kSettingsSection, kLabelFontKey, kDefaultLabelFont));
  return settings;
}

ConnectTarget TargetOf(const DatluxSettings& settings, int entry,
                       const std::u16string& typedCertPassword) {
  ConnectTarget target;
  // An index outside 0 .. 3, such as -1, counts as entry 0, which keeps both array accesses below
  // in range and selects a simulation server.
  if (entry < 0 || entry >= kServerCount) entry = 0;
  target.host = settings.hosts[entry];
  target.certPassword =
      kServers[entry].takesDummyCertPassword ? settings.dummyCertPassword : typedCertPassword;
  target.serverFlags = kServers[entry].serverFlags;
  return target;
}

}  // namespace datlux
