#pragma once
// The per-page helper of a TChromiumEx (TBrowserHelper): it knows when the page's document is
// ready, runs the program's calls into the page ("processApp2Web(cmd, param)", also for every
// TMsgApp2Web on the App2Web topic) and sends the page's calls into the program as TMsgWeb2App
// on the Web2App topic. It takes over the browser's navigation-completed event. Lives with its
// window; the browser is not owned. GUI thread with a platform::MessageLoop (the ready timer).

#include <cstdint>
#include <string>

#include <QPointer>

#include "platform/message_subscriptions.h"
#include "platform/timer.h"

class TChromiumEx;

class TBrowserHelper {
 public:
  static constexpr int kDocumentReadyMs = 1000;

  explicit TBrowserHelper(TChromiumEx* chromiumEx);
  ~TBrowserHelper();
  TBrowserHelper(const TBrowserHelper&) = delete;
  TBrowserHelper& operator=(const TBrowserHelper&) = delete;

  // Once the document is ready, runs "processApp2Web(<cmd>, <param>)" in the page; param must
  // be JSON text, else the call is logged and skipped. Before the document is ready nothing runs.
  // Answers empty.
  std::string App2Web(int cmd, const std::string& param);
  // Sends TMsgWeb2App with the trimmed param read as a JSON object (no object for an empty
  // param, an empty one for a param that is no JSON object). Answers "{}".
  std::string Web2App(uint32_t cmd, const std::string& param);
  // The document counts as ready one second from now, whatever the page does.
  void EnableDocumentReady();
  // With isLocalFile the address is the file of that name under the program folder.
  void LoadURL(const std::string& url, bool isLocalFile);
  void LoadLocalFile(const std::string& fileName);

  bool DocumentReady() const { return FDocumentReady; }
  bool IsDebugMode() const { return FIsDebugMode; }
  // A change also switches page refreshing with it.
  void SetIsDebugMode(bool value);
  bool RefreshEnabled() const { return FRefreshEnabled; }
  bool ScrollbarEnabled() const { return FScrollbarEnabled; }
  void SetScrollbarEnabled(bool value) { FScrollbarEnabled = value; }

 private:
  void LoadEnd(const std::string& url);

  QPointer<TChromiumEx> FChromiumEx;
  bool FDocumentReady = false;
  platform::Timer FDocumentReadyTimer;
  bool FRefreshEnabled = false;
  bool FIsDebugMode = false;
  bool FScrollbarEnabled = false;
  // Last: the App2Web topic's calls end before the state they touch.
  platform::TMessageSubscriptions FApp2WebSubscription;
};
