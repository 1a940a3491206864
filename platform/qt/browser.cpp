#include "platform/qt/browser.h"

#include "platform/files.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace platform::qt {

bool OpenInBrowser(std::string_view url) {
  if (!IsWebAddress(url)) return false;
  const QUrl address(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())));
  // Qt's own reading must agree before the address leaves the program.
  const QString scheme = address.scheme();
  if (!address.isValid() || address.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return false;
  }
  return QDesktopServices::openUrl(address);
}

}  // namespace platform::qt
