#pragma once
// The process-wide set-up of the alternative page host (TCEFApplicationEx, CEFApplicationEx()):
// the page profile with its storage and cache under "cef/" in the program folder, the page
// functions "register" and "web2app" that every page of a TChromiumEx gets, and the program side
// of both: the page's App2Web callback (the last one registered in any page) and the Web2App
// event. Used only when the program is built with CEFEnabled, which this build is not, so the
// entry never starts it. GUI thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "app/foundation/json_types.h"

namespace platform::qt {
class TEdgeBrowser;
class TWebProfile;
}  // namespace platform::qt

class TCEFApplicationEx {
 public:
  // The message name and the callback's answer as JSON text.
  using TExecFuncResultEvent =
      std::function<void(const std::string& name, const std::string& resultJson)>;
  // paramJO is null when the parameter is no JSON object; valid during the call only.
  using TWeb2AppEvent =
      std::function<void(int cmd, const std::string& params, const TJsonObject* paramJO)>;

  static constexpr const char* kApp2WebFunction = "register";
  static constexpr const char* kWeb2AppFunction = "web2app";
  static constexpr const char* kExecFunctionMessage = "execfunction";

  TCEFApplicationEx();
  ~TCEFApplicationEx();
  TCEFApplicationEx(const TCEFApplicationEx&) = delete;
  TCEFApplicationEx& operator=(const TCEFApplicationEx&) = delete;

  // The engine's flags (GPU off); it runs its pages in processes of their own.
  void InitGlobalCEFApp();
  // Starts the engine with the profile under RootPath(); needs the running QApplication. The
  // result is kept.
  bool StartMainProcess();
  bool StartMainProcessSuccess() const { return FStartMainProcessSuccess; }
  // The program folder followed by "cef".
  const std::filesystem::path& RootPath() const { return FRootPath; }
  // Null until the engine started.
  std::shared_ptr<platform::qt::TWebProfile> Profile() const { return FProfile; }

  // The script that defines the page functions in every document.
  static std::string PageFunctionsScript();

  // The page of callbackContext (a TChromiumEx) registered its App2Web callback (or its Web2App
  // function).
  void UpdateApp2WebFunc(platform::qt::TEdgeBrowser* callbackContext);
  void UpdateWeb2AppFunc(platform::qt::TEdgeBrowser* callbackContext);
  // A page called web2app: with OnWeb2App set, parses params as a JSON object and calls it.
  void ExecWeb2App(int cmd, const std::string& params);
  // A message to the pages: "execfunction" calls the registered App2Web callback with [cmd,
  // params] and hands a value it returns to OnExecFuncResult. False when the message is not
  // handled (another name, no callback registered, its page gone).
  bool ProcessMessageReceived(const std::string& name, int cmd, const std::string& params);

  void SetOnExecFuncResult(TExecFuncResultEvent event) { FOnExecFuncResult = std::move(event); }
  void SetOnWeb2App(TWeb2AppEvent event) { FOnWeb2App = std::move(event); }

 private:
  std::filesystem::path FRootPath;
  bool FStartMainProcessSuccess = false;
  std::shared_ptr<platform::qt::TWebProfile> FProfile;
  QPointer<platform::qt::TEdgeBrowser> FApp2WebCallbackContext;
  QPointer<platform::qt::TEdgeBrowser> FWeb2AppCallbackContext;  // kept, not used further
  TExecFuncResultEvent FOnExecFuncResult;
  TWeb2AppEvent FOnWeb2App;
};

TCEFApplicationEx& CEFApplicationEx();
