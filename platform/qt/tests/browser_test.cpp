#include "platform/qt/browser.h"

#include <gtest/gtest.h>

namespace platform::qt {
namespace {

// Only refusals: an accepted address would start the user's browser.
TEST(BrowserTest, RefusesEverythingButWebAddresses) {
  const char* kRefused[] = {"", "file:///etc/passwd", "javascript:alert(1)", "relative/page.html",
                            "mailto:a@example.com", "http://", "https:///x", "ftp://example.com"};
  for (const char* url : kRefused) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(OpenInBrowser(url));
  }
}

}  // namespace
}  // namespace platform::qt
