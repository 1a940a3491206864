#pragma once
// The instance's half of QZATrayCopyData: registers message windows with a running tray over the
// local channel, answers its pings and passes on the user's choices. One connection carries every
// registration of the program. Use on the thread of the loop it was made on; handlers run there.
// Nothing here waits for the tray: a tray that does not accept is tried again on the loop's timer
// for a bounded time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_channel.h"
#include "platform/message_loop.h"
#include "tray/protocol/tray_protocol.h"

namespace tray {

class TrayClient {
 public:
  // How long registrations wait for a tray that does not accept them, and how often they try.
  static constexpr int kRegisterWaitMs = 2000;
  static constexpr int kConnectRetryMs = 100;

  struct Handlers {
    // The answer to a ping of that instance; null sends no answer at all. Without a handler every
    // ping is answered 1.
    std::function<std::optional<int64_t>(uint64_t hNotifyWnd)> ping;
    std::function<void(uint64_t hNotifyWnd)> choose;
    // The tray went away, or did not accept the waiting registrations in time (they are dropped).
    std::function<void()> closed;
  };

  TrayClient(platform::MessageLoop& loop, Handlers handlers);
  ~TrayClient();
  TrayClient(const TrayClient&) = delete;
  TrayClient& operator=(const TrayClient&) = delete;

  // The tray's channel: LocalChannelPath(kTrayWindowName) unless set.
  void SetSocketPath(std::filesystem::path path) { socket_path_ = std::move(path); }
  // Connects first when not connected; returns at once. True when the registration was sent, or
  // waits for a tray that does not accept now (sent when it does, dropped after
  // kRegisterWaitMs). False when no tray runs (nothing is retried).
  bool Register(const QZAData& data, std::string* error = nullptr);
  bool Unregister(uint64_t hNotifyWnd);
  bool IsConnected() const { return channel_.IsOpen(); }
  // Registrations wait for the tray to accept.
  bool IsWaiting() const { return !waiting_.empty(); }
  void Close();

 private:
  void OnFrame(platform::LocalFrame frame);
  std::filesystem::path SocketPath() const;
  void RetryConnect();
  void StopWaiting();

  platform::MessageLoop& loop_;
  Handlers handlers_;
  std::filesystem::path socket_path_;
  platform::LocalChannelClient channel_;
  std::vector<QZAData> waiting_;  // in order of registration
  platform::TimerId retry_timer_ = 0;
  platform::Duration give_up_at_{};  // the loop clock's time
};

}  // namespace tray
