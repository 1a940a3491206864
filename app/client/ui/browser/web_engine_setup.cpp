/*
 * Prepares the page engine for the process and carries calls between the pages and the program.
 * The constructor puts the engine's flags into the environment, and StartMainProcess then makes
 * the one profile that the browsers share. A page's web2app call ends in ExecWeb2App. In the other
 * direction, ProcessMessageReceived runs a script in the page that registered last, and the answer
 * comes back later as JSON. The callback itself stays in its page; the program keeps only a
 * guarded pointer to the browser.
 */
#include "app/client/ui/browser/web_engine_setup.h"

#include <QApplication>
#include <QThread>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/qt/web_view.h"
#include "platform/singletons.h"

namespace {

constexpr const char* kProfileName = "TavuCEF";
constexpr const char* kEngineFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr const char* kDisableGpuFlag = "--disable-gpu";

// The page functions of every document. The App2Web callback stays in its page; the program
// learns that one exists and calls it by script. The host object "tavuCEF" is the page's
// TChromiumEx.
constexpr const char* kPageFunctions = R"JS(
(function () {
  var app2WebCallback = null;
  function withHost(call) {
    chrome.webview.whenHostObjectsReady(function (objects) { call(objects.tavuCEF); });
  }
  window.register = function (callback) {
    if (arguments.length !== 1 || typeof callback !== 'function') return undefined;
    app2WebCallback = callback;
    withHost(function (host) { host.registerApp2Web(); });
    return undefined;
  };
  window.web2app = function (cmd, params) {
    if (arguments.length !== 2) return undefined;
    var command = typeof cmd === 'number' ? cmd | 0 : 0;
    var text = typeof params === 'string' ? params : '';
    withHost(function (host) { host.web2app(command, text); });
    return 'Cmd=' + command + ', Params=' + text;
  };
  Object.defineProperty(window, '__tavuExecFunction', {
    value: function (cmd, params) {
      if (!app2WebCallback) return { handled: false };
      var result = app2WebCallback(cmd, params);
      return result === undefined ? { handled: true } : { handled: true, value: result };
    }
  });
})();
)JS";

}  // namespace

TCEFApplicationEx::TCEFApplicationEx() : FRootPath(platform::ProgramFolder() / "cef") {
  InitGlobalCEFApp();
}

TCEFApplicationEx::~TCEFApplicationEx() = default;

void TCEFApplicationEx::InitGlobalCEFApp() {
  // The engine reads its flags once, when it starts.
  QByteArray flags = qgetenv(kEngineFlagsVariable);
  // Flags already set are kept and the option is added once: "--a" becomes "--a --disable-gpu",
  // and a second run changes nothing.
  if (!flags.contains(kDisableGpuFlag)) {
    if (!flags.isEmpty()) flags += ' ';
    flags += kDisableGpuFlag;
    qputenv(kEngineFlagsVariable, flags);
  }
  // Qt honours this attribute only when it is set before the application object exists.
  if (QCoreApplication::instance() == nullptr) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
}

bool TCEFApplicationEx::StartMainProcess() {
  // Cleared first, so that a failed restart does not leave the earlier success standing.
  FStartMainProcessSuccess = false;
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr || QThread::currentThread() != app->thread()) return false;
  // A repeated start reuses the profile, so browsers created earlier and later share the same
  // storage.
  if (!FProfile)
    FProfile = platform::qt::CreateWebProfile(kProfileName, FRootPath, FRootPath / "cache");
  FStartMainProcessSuccess = FProfile != nullptr;
  return FStartMainProcessSuccess;
}

std::string TCEFApplicationEx::PageFunctionsScript() { return kPageFunctions; }

void TCEFApplicationEx::UpdateApp2WebFunc(platform::qt::TEdgeBrowser* callbackContext) {
  // The last registration wins. The pointer clears itself when that browser is deleted.
  FApp2WebCallbackContext = callbackContext;
}

void TCEFApplicationEx::UpdateWeb2AppFunc(platform::qt::TEdgeBrowser* callbackContext) {
  FWeb2AppCallbackContext = callbackContext;
}

void TCEFApplicationEx::ExecWeb2App(int cmd, const std::string& params) {
  if (!FOnWeb2App) return;
  // Without exceptions, broken text gives a value that is no object. Both "not json" and "[1]"
  // thus reach the handler with a null object and their original text.
  const TJsonObject parsed = TJsonObject::parse(params, nullptr, /*allow_exceptions*/ false);
  FOnWeb2App(cmd, params, parsed.is_object() ? &parsed : nullptr);
}

bool TCEFApplicationEx::ProcessMessageReceived(const std::string& name, int cmd,
                                               const std::string& params) {
  if (name != kExecFunctionMessage) return false;
  platform::qt::TEdgeBrowser* context = FApp2WebCallbackContext.data();
  // Covers a browser that was deleted as well as one that still exists but has closed its page.
  if (context == nullptr || !context->WebViewCreated()) return false;
  // The parameter travels as a string literal, never as script.
  const std::string paramsLiteral =
      TJsonObject(params).dump(-1, ' ', false, TJsonObject::error_handler_t::replace);
  // Command 232 with {"a":1} becomes window.__tavuExecFunction(232, "{\"a\":1}").
  const std::string script =
      "window.__tavuExecFunction(" + std::to_string(cmd) + ", " + paramsLiteral + ")";
  // The answer can arrive after this object is gone, so the lambda keeps a copy of the name and
  // looks the instance up again instead of capturing this.
  context->ExecuteScript(script, [name](const std::string& resultJson) {
    TCEFApplicationEx* self = platform::Singleton<TCEFApplicationEx>::TryInstance();
    if (self == nullptr || !self->FOnExecFuncResult) return;
    const TJsonObject result = TJsonObject::parse(resultJson, nullptr, false);
    // The value is missing when the page has no callback or the callback returned undefined;
    // neither is reported.
    if (!result.is_object() || !result.contains("value")) return;
    self->FOnExecFuncResult(
        name, result.at("value").dump(-1, ' ', false, TJsonObject::error_handler_t::replace));
  });
  // Says that the script was handed to the page, not that an answer has come.
  return true;
}

TCEFApplicationEx& CEFApplicationEx() { return platform::Singleton<TCEFApplicationEx>::Instance(); }
