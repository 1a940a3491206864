#include "tray/protocol/tray_client.h"

namespace tray {

TrayClient::TrayClient(platform::MessageLoop& loop, Handlers handlers)
    : handlers_(std::move(handlers)),
      channel_(loop, {[this](platform::LocalFrame frame) { OnFrame(std::move(frame)); },
                      [this] {
                        if (handlers_.closed) handlers_.closed();
                      },
                      {}}) {}

TrayClient::~TrayClient() = default;

bool TrayClient::Register(const QZAData& data, std::string* error) {
  if (!channel_.IsOpen()) {
    const auto path = socket_path_.empty() ? platform::LocalChannelPath(kTrayWindowName) : socket_path_;
    if (!channel_.Connect(path, error)) return false;
  }
  return channel_.Send(kCopyRegister, EncodeRegistration(data));
}

bool TrayClient::Unregister(uint64_t hNotifyWnd) {
  return channel_.IsOpen() && channel_.Send(kCopyUnregister, EncodeHandle(hNotifyWnd));
}

void TrayClient::OnFrame(platform::LocalFrame frame) {
  if (frame.dwData == kCopyPing) {
    const auto ping = DecodePing(frame.data);
    if (!ping) return;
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
