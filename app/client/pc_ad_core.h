#pragma once
// TPcAdCore (PcAdCore()): the in-program advertisements, the items of the data list DataId 106
// (PcAdItems()). It announces every refresh of that list, and hourly while it is active, with
// TMsgPcAdImagesLoaded, always from a task posted to its loop (never inside the call; each run
// sends its own message), and opens an advertisement's link in the browser.
// User-interface thread only.

#include <memory>
#include <string>

#include "platform/message_loop.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"
#include "platform/timer.h"
#include "platform/weak_ptr.h"

class TPcAdCore {
 public:
  static constexpr int kRefreshIntervalMs = 3600000;

  // Runs on `loop` (or the calling thread's loop); inactive, the hourly timer stopped.
  explicit TPcAdCore(platform::MessageLoop* loop = nullptr);
  ~TPcAdCore();
  TPcAdCore(const TPcAdCore&) = delete;
  TPcAdCore& operator=(const TPcAdCore&) = delete;

  // Posts the announcement of a refresh.
  void Execute();
  // When inactive: active, the hourly timer started, Execute.
  void Start();
  // When active: inactive, the timer stopped.
  void Stop();
  bool Active() const { return FActive; }
  void SetActive(bool value);

  // The image address and the link of the advertisement with that id; empty when there is none.
  std::string GetImgURL(const std::string& id) const;
  std::string GetLink(const std::string& id) const;
  // Opens the advertisement's link (http and https only) unless it has none.
  void OpenAdUrl(const std::string& id) const;

  bool IsTimerRunning() const { return FTimer.Running(); }

 private:
  platform::MessageLoop* FLoop;
  bool FActive = false;
  platform::Timer FTimer;
  platform::TMessageSubscriptions FSubscriptions;  // after the state the handlers touch
  // Last: posted runs do nothing once the core is gone.
  platform::WeakFactory<TPcAdCore> FWeak{this};
};

// The process-wide advertisement core, created on first use on the calling thread's loop.
TPcAdCore& PcAdCore();
