#pragma once
// The program's one host of web pages (TEdgeBrowser) over Qt WebEngine: it navigates, reports
// navigations, runs scripts, carries the pages' web messages to the program and filters
// navigations and new windows. Pages get no context menu, no script dialogs (alert, confirm and
// prompt return at once), no developer tools and no built-in error page; a new window is never
// opened inside the program.
//
// Web messages: every document of the main frame gets `window.chrome.webview.postMessage(x)`
// before its own scripts run; a string arrives as it is with wasString true, any other value as
// JSON.stringify(x) with wasString false. The bridge runs over a QWebChannel of the page; host
// objects registered with AddHostObjectToScript travel on the same channel.
//
// GUI thread only. Events are called on the GUI thread from the Qt event loop, never inside the
// call that caused them, and never after the browser began its destruction. WebEngine's headers
// stay in web_view.cpp.

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QObject;

namespace platform::qt {

// Why a page's process failed while the page was alive; numbered as the system logs it. The
// engine runs in the program's own process, so only the page's process can fail.
enum class TWebProcessFailedKind { RenderProcessExited = 1 };

// Readies this process's page engine before its first page; every host of pages calls it (the
// browser below does). As root the engine refuses to start with its sandbox on and ends the
// program, so the sandbox is turned off here, with one log line. Over an OpenGL that the
// processor emulates, pages are composed by Qt Quick's software renderer (one log line). Answers
// why the engine cannot start, in the user's words (Korean), empty when it can. GUI thread, with
// the QApplication running.
std::string PrepareWebEngine();

// Readies the engine (PrepareWebEngine) and brings it up at once, as the first page would: its
// start, a few hundred milliseconds, is then spent where the caller chooses. Answers as
// PrepareWebEngine. GUI thread, with the QApplication running.
std::string StartWebEngine();

// Where pages keep their cookies, storage and HTTP cache. A browser without one uses the
// engine's default profile (in memory).
class TWebProfile;
// A profile on disk under storageFolder and cacheFolder (made when missing), named for the
// engine; null when a folder cannot be made. GUI thread, with the QApplication running.
std::shared_ptr<TWebProfile> CreateWebProfile(const std::string& name,
                                              const std::filesystem::path& storageFolder,
                                              const std::filesystem::path& cacheFolder);

struct TNavigationStartingArgs {
  std::string Uri;
  bool IsMainFrame = true;
  bool IsRedirected = false;
};

class TEdgeBrowser : public QWidget {
 public:
  using TCreateWebViewCompletedEvent = std::function<void(bool success)>;
  // Set cancel to refuse the navigation.
  using TNavigationStartingEvent =
      std::function<void(const TNavigationStartingArgs& args, bool& cancel)>;
  // Main frame only; uri is the address the page ended at. An HTTP error status is a failure.
  using TNavigationCompletedEvent = std::function<void(bool isSuccess, const std::string& uri)>;
  using TWebMessageReceivedEvent = std::function<void(const std::string& jsonText, bool wasString)>;
  // Set handled when the program took care of the address; the window is not opened either way.
  using TNewWindowRequestedEvent = std::function<void(const std::string& uri, bool& handled)>;
  using TProcessFailedEvent = std::function<void(TWebProcessFailedKind kind)>;
  // The script's value as JSON text; "null" for no value, a failed script or a closed page.
  using TExecuteScriptCompletedEvent = std::function<void(const std::string& resultJson)>;

  explicit TEdgeBrowser(QWidget* parent = nullptr);
  ~TEdgeBrowser() override;
  TEdgeBrowser(const TEdgeBrowser&) = delete;
  TEdgeBrowser& operator=(const TEdgeBrowser&) = delete;

  // The profile of the page made next (null: the default one).
  void SetProfile(std::shared_ptr<TWebProfile> profile);

  // Makes the page once and reports it through OnCreateWebViewCompleted: false when the engine
  // cannot be used (off the GUI thread, or its helper process is not installed); calls after a
  // success change nothing.
  void CreateWebView();
  bool WebViewCreated() const;
  // Ends the page; the browser can make a new one with CreateWebView.
  void CloseWebView();

  // Loads the address, making the page first when there is none.
  void Navigate(const std::string& uri);
  // Shows the text as the page, its relative addresses resolved against baseUri (the blank
  // page without one); the engine takes up to 2 MB this way.
  void NavigateToString(const std::string& html, const std::string& baseUri = {});
  // The main frame's current address; empty without a page.
  std::string LocationURL() const;
  // Runs the script in the main frame; errors are ignored (the result is then "null"). Nothing
  // without a page.
  void ExecuteScript(const std::string& javaScript, TExecuteScriptCompletedEvent completed = {});
  // Empties the HTTP cache of the browser's profile (every browser of that profile shares it).
  void ClearBrowserCache();

  // A script run in every later document of the main frame, before the page's own scripts and
  // after the web-message bridge. Takes effect for the next page made and its documents.
  void AddScriptToExecuteOnDocumentCreated(const std::string& javaScript);
  // Publishes object's slots to the pages as `chrome.webview.hostObjects[name]` (calls are
  // asynchronous, answers come back as promises of the channel). Register before the page is
  // made; the object must outlive the browser or be removed first. Scripts wait for the objects
  // with `chrome.webview.whenHostObjectsReady(function (hostObjects) { ... })`.
  void AddHostObjectToScript(const std::string& name, QObject* object);

  void SetOnCreateWebViewCompleted(TCreateWebViewCompletedEvent event);
  void SetOnNavigationStarting(TNavigationStartingEvent event);
  void SetOnNavigationCompleted(TNavigationCompletedEvent event);
  void SetOnWebMessageReceived(TWebMessageReceivedEvent event);
  void SetOnNewWindowRequested(TNewWindowRequestedEvent event);
  void SetOnProcessFailed(TProcessFailedEvent event);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::qt
