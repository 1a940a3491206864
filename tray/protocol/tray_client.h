#pragma once
// The instance's half of QZATrayCopyData: registers message windows with a running tray over the
// local channel, answers its pings and passes on the user's choices. One connection carries every
// registration of the program. Use on the thread of the loop it was made on; handlers run there.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/local_channel.h"
#include "tray/protocol/tray_protocol.h"

namespace tray {

class TrayClient {
 public:
  struct Handlers {
    // The answer to a ping of that instance; null sends no answer at all. Without a handler every
    // ping is answered 1.
    std::function<std::optional<int64_t>(uint64_t hNotifyWnd)> ping;
    std::function<void(uint64_t hNotifyWnd)> choose;
    std::function<void()> closed;  // the tray went away
  };

  TrayClient(platform::MessageLoop& loop, Handlers handlers);
  ~TrayClient();
  TrayClient(const TrayClient&) = delete;
  TrayClient& operator=(const TrayClient&) = delete;

  // The tray's channel: LocalChannelPath(kTrayWindowName) unless set.
  void SetSocketPath(std::filesystem::path path) { socket_path_ = std::move(path); }
  // Connects first when not connected. False when no tray runs (nothing is retried).
  bool Register(const QZAData& data, std::string* error = nullptr);
  bool Unregister(uint64_t hNotifyWnd);
  bool IsConnected() const { return channel_.IsOpen(); }
  void Close() { channel_.Close(); }

 private:
  void OnFrame(platform::LocalFrame frame);

  Handlers handlers_;
  std::filesystem::path socket_path_;
  platform::LocalChannelClient channel_;
};

}  // namespace tray
