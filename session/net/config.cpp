/*
 * Supplies the compiled-in defaults of the session network layer and the folder its table and log
 * files live under. All callers share one in-process settings object, so a change must be made
 * before the code that reads it runs.
 */
#include "session/net/config.h"

#include "platform/files.h"

namespace {

constexpr char kBuiltInRsaPublicKey[] =
    "MIGJAoGBAMcFWn4UdpuwreO+d4kQKGywgZkFOt6BP/uLIL54q/vGccutjAKH1BZBAeICAw7spvc5sT0bJKDZMV44QMkll"
    "abIrGAowOltAb4JwhdGo6+ZRrsPqddRK341kQrLhqDvHugeSwtndIUq9nooSqd3U4D8y34xFPjURZbjkVsI5FYLAgMBAAE"
    "=";
constexpr char kBuiltInGenerateKeyText[] = "QZS-SESSKEY1";
constexpr char kBuiltInCertServiceName[] = "quorel";
constexpr char kBuiltInCertInfoUrl[] = "https://cert.quorel.example/info";
constexpr char kBuiltInCertPolicies[] = "1.2.410.200004.5.1.1.10;";

}  // namespace

ZvkNetConfig DefaultNetConfig() {
  ZvkNetConfig config;
  config.rsaPublicKey = kBuiltInRsaPublicKey;
  config.generateKeyText = kBuiltInGenerateKeyText;
  config.certServiceName = kBuiltInCertServiceName;
  config.certInfoUrl = kBuiltInCertInfoUrl;
  config.certPolicies = kBuiltInCertPolicies;
  return config;
}

// The object is built at the first call and handed out by reference, so what a caller changes is
// seen by later readers.
ZvkNetConfig& NetConfig() {
  static ZvkNetConfig config = DefaultNetConfig();
  return config;
}

std::filesystem::path ZvkBaseFolder() {
  const std::filesystem::path& folder = NetConfig().baseFolder;
  return folder.empty() ? platform::ProgramFolder() : folder;
}

std::filesystem::path ZvkBaseFile(std::string_view windowsRelative) {
  return ZvkBaseFolder() / platform::ToNativePath(windowsRelative);
}
