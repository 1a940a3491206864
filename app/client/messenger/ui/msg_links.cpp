/*
 * Decides where addresses leaving the messenger's pages go and how local files are opened. Web
 * addresses are judged by their parsed scheme or host rather than by text search. Local files go
 * through a replaceable procedure, held in one static that the setter and OpenLocalFile share.
 */
#include "app/client/messenger/ui/msg_links.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <utility>

#include "app/client/page_urls.h"
#include "app/client/server_settings.h"
#include "app/foundation/my_log.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/qt/browser.h"
#include "platform/text.h"

namespace messenger_ui {

namespace {

TOpenLocalFileProc& LocalFileProc() {
  static TOpenLocalFileProc proc;
  return proc;
}

}  // namespace

bool OpenOutsideAddress(std::string_view url, std::string_view where) {
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<int>(url.size())));
  // An address without a scheme, such as "page.html", gives an empty scheme and is refused as
  // well.
  const QString scheme = parsed.scheme().toLower();
  if (scheme != "http" && scheme != "https") {
    MyDebug().DebugOutput(std::string(where) + "|Refused|" + std::string(url), false, true, "");
    return false;
  }
  return platform::qt::OpenInBrowser(url);
}

bool IsAppServerAddress(std::string_view url) {
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<int>(url.size())));
  // Without this check an address lacking a host would equal an empty Host setting.
  if (!parsed.isValid() || parsed.host().isEmpty()) return false;
  // The whole host must match, so a subdomain does not count; scheme and port are not compared.
  return parsed.host().compare(QString::fromStdString(ServerSettings().Host),
                               Qt::CaseInsensitive) == 0;
}

void OpenLocalFile(const std::filesystem::path& file) {
  if (LocalFileProc()) {
    LocalFileProc()(file);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

void SetOpenLocalFileProc(TOpenLocalFileProc proc) { LocalFileProc() = std::move(proc); }

std::string StampedPageURL(std::string_view path, std::string_view stampFormat) {
  return AppServerURL(path) + "?v=" + platform::FormatDateTime(stampFormat, platform::Now());
}

}  // namespace messenger_ui
