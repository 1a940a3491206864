#include "app/client/page_urls.h"

#include "app/client/server_settings.h"
#include "platform/date_time.h"
#include "platform/format.h"

namespace {

constexpr char kLiveStreamPath[] = "/TAVU/LiveStream/index.html?";
constexpr char kImageUploadPath[] = "/TAVU/_imgs_/_upload_/";
constexpr char kMinuteStamp[] = "yyyymmddhhnn";

std::string ServerRoot() {
  const TServerSettings& settings = ServerSettings();
  std::string root = "http://" + settings.Host;
  if (settings.HttpPort != TServerSettings::kDefaultHttpPort) {
    root += ":" + std::to_string(settings.HttpPort);
  }
  return root;
}

}  // namespace

std::string ChartHostURL() {
  const std::string& chartHost = ServerSettings().ChartHost;
  return chartHost.empty() ? ServerRoot() : chartHost;
}

std::string AppServerURL(std::string_view path) { return ServerRoot() + std::string(path); }

std::string LiveStreamPageURL() {
  return ServerRoot() + kLiveStreamPath + platform::FormatDateTime(kMinuteStamp, platform::Now());
}

std::string ImageUploadURL() { return ServerRoot() + kImageUploadPath; }
