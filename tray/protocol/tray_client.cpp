/*
 * Registrations go out at once when the channel is open or opens on the first try; when the tray
 * is busy they join a queue that a repeating loop timer tries to deliver until a deadline. Queue
 * and timer belong together: the timer runs while the queue holds something, and StopWaiting ends
 * both. Frames that arrive are decoded here and become handler calls.
 */
#include "tray/protocol/tray_client.h"

#include <algorithm>
#include <chrono>

namespace tray {

TrayClient::TrayClient(platform::MessageLoop& loop, Handlers handlers)
    : loop_(loop),
      handlers_(std::move(handlers)),
      channel_(loop, {[this](platform::LocalFrame frame) { OnFrame(std::move(frame)); },
                      [this] {
                        if (handlers_.closed) handlers_.closed();
                      },
                      {}}) {}

// The timer's callback holds this, so the timer must not outlive the client.
TrayClient::~TrayClient() { StopWaiting(); }

std::filesystem::path TrayClient::SocketPath() const {
  return socket_path_.empty() ? platform::LocalChannelPath(kTrayWindowName) : socket_path_;
}

bool TrayClient::Register(const QZAData& data, std::string* error) {
  if (channel_.IsOpen()) return channel_.Send(kCopyRegister, EncodeRegistration(data));
  // The newcomer shares the deadline set by the first one waiting, so it may wait less than
  // kRegisterWaitMs.
  if (!waiting_.empty()) {
    waiting_.push_back(data);  // behind the ones that wait already, in order
    return true;
  }
  bool busy = false;
  if (channel_.Connect(SocketPath(), error, &busy)) {
    return channel_.Send(kCopyRegister, EncodeRegistration(data));
  }
  if (!busy) return false;
  waiting_.push_back(data);
  give_up_at_ = loop_.GetClock().Monotonic() + std::chrono::milliseconds(kRegisterWaitMs);
  retry_timer_ = loop_.StartTimer(std::chrono::milliseconds(kConnectRetryMs), [this] { RetryConnect(); });
  return true;
}

void TrayClient::RetryConnect() {
  bool busy = false;
  if (channel_.Connect(SocketPath(), nullptr, &busy)) {
    // Moved out first, because StopWaiting clears the queue.
    const std::vector<QZAData> waiting = std::move(waiting_);
    StopWaiting();
    for (const QZAData& data : waiting) {
      if (!channel_.Send(kCopyRegister, EncodeRegistration(data))) break;
    }
    return;
  }
  // A tray that went away meanwhile is as final as one that never came.
  if (busy && loop_.GetClock().Monotonic() < give_up_at_) return;
  // Stopped before the handler runs, so that a Register made inside it starts a fresh wait with
  // its own deadline.
  StopWaiting();
  if (handlers_.closed) handlers_.closed();
}

void TrayClient::StopWaiting() {
  waiting_.clear();
  if (retry_timer_) loop_.KillTimer(retry_timer_);
  retry_timer_ = 0;
}

bool TrayClient::Unregister(uint64_t hNotifyWnd) {
  if (channel_.IsOpen()) return channel_.Send(kCopyUnregister, EncodeHandle(hNotifyWnd));
  const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                               [&](const QZAData& data) { return data.hNotifyWnd == hNotifyWnd; });
  if (it == waiting_.end()) return false;
  waiting_.erase(it);
  // Without this the timer would go on, connect for nobody or report closed.
  if (waiting_.empty()) StopWaiting();
  return true;
}

void TrayClient::Close() {
  StopWaiting();
  channel_.Close();
}

void TrayClient::OnFrame(platform::LocalFrame frame) {
  if (frame.dwData == kCopyPing) {
    const auto ping = DecodePing(frame.data);
    if (!ping) return;
    // A handler's 0 is still sent; only null keeps silent.
    const std::optional<int64_t> result =
        handlers_.ping ? handlers_.ping(ping->hNotifyWnd) : std::optional<int64_t>(1);
    if (result) channel_.Send(kCopyPingAnswer, EncodePingAnswer({ping->sequence, *result}));
    return;
  }
  if (frame.dwData == kCopyChoose) {
    const auto handle = DecodeHandle(frame.data);
    if (handle && handlers_.choose) handlers_.choose(*handle);
  }
}

}  // namespace tray
