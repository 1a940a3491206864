#pragma once
// The mechanics of an engine's request queue: its hidden window whose message runs a send pass,
// the send-pass and stale-check timers, the sequence numbers of new requests and the time of the
// last send. The engine's queue owns it and says what a pass does; the intervals are the engine's.
// The send-pass timer runs only while requests wait: its passes are for those that could not go
// out at once.
// User-interface thread only; the sequence counter is atomic.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/date_time.h"
#include "platform/message_windows.h"
#include "platform/thread_check.h"

namespace platform {
class Timer;
}

namespace OpenApi::Libs::Quorel::Engine {

struct TRequestQueueParams {
  const char* WindowName;
  platform::UINT ProcessMessage;  // posted to run a send pass
  int RequestIntervalMs;
  int StaleCheckIntervalMs;
};

class TRequestQueueCore {
 public:
  TRequestQueueCore(const TRequestQueueParams& AParams, std::function<void()> ASendPass,
                    std::function<void()> AStalePass);
  ~TRequestQueueCore();
  TRequestQueueCore(const TRequestQueueCore&) = delete;
  TRequestQueueCore& operator=(const TRequestQueueCore&) = delete;

  int NewSeq() { return ++FSeq; }
  // Asks for a send pass from the loop, and for the timer's passes until no request waits.
  void PostSendPass();
  // Ends the timers and the window; nothing runs a pass afterwards.
  void Stop();

  // Sends the waiting requests oldest first; a callback of an earlier request may take a later
  // one out of the list. ASend answers whether the request went out.
  template <class TList, class TSend>
  void SendWaiting(const TList& AWaiting, TSend&& ASend) {
    TAVU_DCHECK_THREAD(FThreadChecker);
    const std::vector<typename TList::TReqPtr> waiting(AWaiting.Items().rbegin(),
                                                       AWaiting.Items().rend());
    for (const auto& request : waiting) {
      if (!AWaiting.Contains(request.get())) continue;
      if (ASend(request)) FLastRequestTime = platform::Now();
    }
    SetPassTimerEnabled(AWaiting.Count() > 0);
  }

  platform::HWND Handle() const { return FHandle; }
  bool PassTimerRunning() const;
  platform::TDateTime LastRequestTime() const { return FLastRequestTime; }

 private:
  void SetPassTimerEnabled(bool AEnabled);

  platform::HWND FHandle = nullptr;
  platform::UINT FProcessMessage;
  std::function<void()> FSendPass;
  std::atomic<int> FSeq{0};
  platform::TDateTime FLastRequestTime = 0;
  std::unique_ptr<platform::Timer> FRequestTimer;
  std::unique_ptr<platform::Timer> FStaleRequestTimer;
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;
};

}  // namespace OpenApi::Libs::Quorel::Engine
