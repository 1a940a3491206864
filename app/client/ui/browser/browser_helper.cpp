/*
 * Carries calls between a web page and the program's message topics. Calls into the page run only
 * while FDocumentReady is set: LoadURL() clears it, and either LoadEnd() for the wanted address or
 * the ready timer sets it again. Calls from the page do not depend on that flag.
 */
#include "app/client/ui/browser/browser_helper.h"

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "app/client/browser_messages.h"
#include "app/client/pub_sub_msg_man.h"
#include "app/client/ui/browser/web_engine_browser.h"
#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {
platform::TMessageManager& App2WebTopic() { return PubSubMsgManEx().App2Web(); }
}  // namespace

TBrowserHelper::TBrowserHelper(TChromiumEx* chromiumEx)
    : FChromiumEx(chromiumEx), FApp2WebSubscription(&App2WebTopic) {
  FDocumentReadyTimer.SetEnabled(false);
  FDocumentReadyTimer.SetInterval(kDocumentReadyMs);
  FDocumentReadyTimer.SetOnTimer([this] {
    // Switching the timer off here makes it fire once for each EnableDocumentReady().
    FDocumentReadyTimer.SetEnabled(false);
    FDocumentReady = true;
  });
  if (FChromiumEx) {
    FChromiumEx->SetOnNavigationCompleted([this](bool, const std::string& url) { LoadEnd(url); });
  }
  // An empty parameter is sent as "{}", because App2Web() would reject an empty text as not being
  // JSON.
  FApp2WebSubscription.Add<TMsgApp2Web>([this](const TMsgApp2Web& msg) {
    App2Web(msg.Cmd, msg.ParamText.empty() ? std::string("{}") : msg.ParamText);
  });
}

TBrowserHelper::~TBrowserHelper() {
  // The handler captures this helper, so it must not stay behind in a browser that lives longer.
  // If the browser went first, the QPointer is already null.
  if (FChromiumEx) FChromiumEx->SetOnNavigationCompleted(nullptr);
}

std::string TBrowserHelper::App2Web(int cmd, const std::string& param) {
  if (!FDocumentReady || !FChromiumEx) return {};
  // The parameter becomes part of the script: only JSON text goes in.
  if (!TJsonObject::accept(param)) {
    MyDebug().DebugOutput("TBrowserHelper.App2Web|NotJson|Cmd=%d", {cmd}, false, true, "DEBUG");
    return {};
  }
  try {
    // For command 5 and the parameter {"a":1} the script is processApp2Web(5, {"a":1}).
    FChromiumEx->ExecuteScript("processApp2Web(" + std::to_string(cmd) + ", " + param + ")");
  } catch (...) {
    // Script errors are the page's.
  }
  return {};
}

std::string TBrowserHelper::Web2App(uint32_t cmd, const std::string& param) {
  try {
    const std::string text = platform::Trim(param);
    TJsonObject paramJO = TJsonObject::object();
    if (!text.empty()) {
      // With exceptions off, a text that cannot be parsed gives a discarded value, which is no
      // object, so paramJO stays empty.
      TJsonObject parsed = TJsonObject::parse(text, nullptr, /*allow_exceptions*/ false);
      if (parsed.is_object()) paramJO = std::move(parsed);
    }
    // The message points to a local variable, so a listener that needs the parameters later must
    // copy them.
    PubSubMsgManEx().Web2App().SendMessage(
        this, TMsgWeb2App(static_cast<int>(cmd), text.empty() ? nullptr : &paramJO));
  } catch (...) {
    // A listener's failure stays with the listener.
  }
  return "{}";
}

void TBrowserHelper::EnableDocumentReady() { FDocumentReadyTimer.SetEnabled(true); }

void TBrowserHelper::LoadURL(const std::string& url, bool isLocalFile) {
  if (!FChromiumEx) return;
  // Cleared before loading starts, so that calls meant for the new page do not run in the old one.
  FDocumentReady = false;
  std::string address = url;
  if (isLocalFile) {
    const std::string file = platform::ProgramFile(url).string();
    if (file.empty()) {
      MyDebug().DebugOutput("TBrowserHelper.LoadURL|NotAProgramFile=%s", {url}, false, true,
                            "DEBUG");
      return;
    }
    address = QUrl::fromLocalFile(QString::fromStdString(file)).toString().toStdString();
  }
  FChromiumEx->LoadURLEx(address);
}

void TBrowserHelper::LoadLocalFile(const std::string& fileName) { LoadURL(fileName, true); }

void TBrowserHelper::SetIsDebugMode(bool value) {
  if (value == FIsDebugMode) return;
  FIsDebugMode = value;
  FRefreshEnabled = value;
}

void TBrowserHelper::LoadEnd(const std::string& url) {
  // The end of a navigation to another address leaves the flag as it is.
  if (FChromiumEx && platform::SameText(url, FChromiumEx->TargetURL())) FDocumentReady = true;
}
