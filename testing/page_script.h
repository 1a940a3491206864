#pragma once
// Reads a page in GUI tests: runs a script in a page host and waits, within the page wait limit,
// for its JSON answer. Header-only; link the page host.

#include <optional>
#include <string>

#include "platform/qt/web_view.h"
#include "testing/qt_app.h"

namespace tavu_testing {

// The script's answer as JSON text; empty when none came in time.
inline std::string RunPageScript(platform::qt::TEdgeBrowser& browser, const std::string& script,
                                 platform::MessageLoop* loop = nullptr) {
  std::optional<std::string> answer;
  browser.ExecuteScript(script, [&answer](const std::string& json) { answer = json; });
  ProcessEventsUntil([&] { return answer.has_value(); }, kPageWaitLimit, loop);
  return answer.value_or("");
}

}  // namespace tavu_testing
