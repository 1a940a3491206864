/*
 * Builds page addresses by plain concatenation from the server settings, read on each call, so a
 * changed setting shows in the next address. The application server's pages share one prefix of
 * scheme, host and port, while the chart and portal hosts are used as the settings give them. Only
 * the stock code is percent-encoded; a path given to AppServerURL is joined unchanged and has to
 * bring its own leading slash.
 */
#include "app/client/page_urls.h"

#include "app/client/server_settings.h"
#include "platform/date_time.h"
#include "platform/format.h"

namespace {

constexpr char kLiveStreamPath[] = "/TAVU/LiveStream/index.html?";
constexpr char kImageUploadPath[] = "/TAVU/_imgs_/_upload_/";
constexpr char kMinuteStamp[] = "yyyymmddhhnn";
constexpr char kPortalDisclosurePath[] = "/item/dart.naver";
constexpr char kPortalNewsPath[] = "/item/news.naver";
constexpr char kPortalBoardPath[] = "/item/board.naver";

std::string ServerRoot() {
  const TServerSettings& settings = ServerSettings();
  std::string root = "http://" + settings.Host;
  if (settings.HttpPort != TServerSettings::kDefaultHttpPort) {
    root += ":" + std::to_string(settings.HttpPort);
  }
  return root;
}

// Letters, digits and "-._~" as they are, every other byte as %XX.
std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char ch : text) {
    // Plain char may be signed: without the cast a byte such as 0xEA could be negative and its
    // shift would index outside kHex. As unsigned it splits into 14 and 10, giving "%EA".
    const auto byte = static_cast<unsigned char>(ch);
    const bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                            (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '_' ||
                            ch == '~';
    if (unreserved) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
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

std::string PortalPageURL(TPortalPage page, std::string_view stockCode) {
  const std::string& host = ServerSettings().PortalHost;
  // Without this test an unset host would leave a bare path, and an empty code a query that names
  // no stock.
  if (host.empty() || stockCode.empty()) return {};
  const char* path = page == TPortalPage::ppDisclosure ? kPortalDisclosurePath
                     : page == TPortalPage::ppNews     ? kPortalNewsPath
                                                       : kPortalBoardPath;
  return host + path + "?code=" + PercentEncoded(stockCode);
}
