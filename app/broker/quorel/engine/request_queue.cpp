/*
 * Runs an engine's send passes from the message loop and from a timer, both ending in the same
 * callback. PostSendPass starts both, SendWaiting stops the timer once nothing waits, and Stop
 * ends everything.
 */
#include "app/broker/quorel/engine/request_queue.h"

#include "platform/thread_check.h"
#include "platform/timer.h"

namespace OpenApi::Libs::Quorel::Engine {

TRequestQueueCore::TRequestQueueCore(const TRequestQueueParams& AParams,
                                     std::function<void()> ASendPass,
                                     std::function<void()> AStalePass)
    : FProcessMessage(AParams.ProcessMessage), FSendPass(std::move(ASendPass)) {
  FHandle = platform::AllocateHWnd(
      [this](platform::WindowMessage& message) {
        // Other messages to this window are ignored.
        if (message.Msg == FProcessMessage) FSendPass();
      },
      AParams.WindowName);
  FRequestTimer = std::make_unique<platform::Timer>();
  FRequestTimer->SetEnabled(false);  // until a request waits
  FRequestTimer->SetInterval(AParams.RequestIntervalMs);
  FRequestTimer->SetOnTimer([this] { FSendPass(); });
  FStaleRequestTimer = std::make_unique<platform::Timer>();
  FStaleRequestTimer->SetInterval(AParams.StaleCheckIntervalMs);
  FStaleRequestTimer->SetOnTimer(std::move(AStalePass));
}

TRequestQueueCore::~TRequestQueueCore() { Stop(); }

void TRequestQueueCore::PostSendPass() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // After Stop there is no window, and the request for a pass is dropped.
  if (!FHandle) return;
  platform::PostMessage(FHandle, FProcessMessage);
  // The timer repeats the pass in case the posted one leaves requests waiting.
  SetPassTimerEnabled(true);
}

void TRequestQueueCore::SetPassTimerEnabled(bool AEnabled) {
  // The timer may be gone if Stop ran during SendWaiting, which calls this last.
  if (FRequestTimer) FRequestTimer->SetEnabled(AEnabled);
}

bool TRequestQueueCore::PassTimerRunning() const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return FRequestTimer && FRequestTimer->Running();
}

// Can be called repeatedly; the destructor relies on that after an explicit call.
void TRequestQueueCore::Stop() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FRequestTimer.reset();
  FStaleRequestTimer.reset();
  if (!FHandle) return;
  platform::DeallocateHWnd(FHandle);
  FHandle = nullptr;
}

}  // namespace OpenApi::Libs::Quorel::Engine
