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
        if (message.Msg == FProcessMessage) FSendPass();
      },
      AParams.WindowName);
  FRequestTimer = std::make_unique<platform::Timer>();
  FRequestTimer->SetInterval(AParams.RequestIntervalMs);
  FRequestTimer->SetOnTimer([this] { FSendPass(); });
  FStaleRequestTimer = std::make_unique<platform::Timer>();
  FStaleRequestTimer->SetInterval(AParams.StaleCheckIntervalMs);
  FStaleRequestTimer->SetOnTimer(std::move(AStalePass));
}

TRequestQueueCore::~TRequestQueueCore() { Stop(); }

void TRequestQueueCore::PostSendPass() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (FHandle) platform::PostMessage(FHandle, FProcessMessage);
}

void TRequestQueueCore::Stop() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FRequestTimer.reset();
  FStaleRequestTimer.reset();
  if (!FHandle) return;
  platform::DeallocateHWnd(FHandle);
  FHandle = nullptr;
}

}  // namespace OpenApi::Libs::Quorel::Engine
