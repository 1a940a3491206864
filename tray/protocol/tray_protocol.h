#pragma once
// QZATrayCopyData, the messages between the tray and the running API instances, as frames of the
// local channel. Window handles do not cross processes and the tray cannot read another
// process's window titles, so a registration carries the title window's title itself. Pure
// functions; no Qt, safe on any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tray {

// The tray's main window title, which is also the name of its channel.
inline constexpr std::string_view kTrayWindowName = "QZATray";

// dwData of the frames.
inline constexpr uint32_t kCopyRegister = 0;    // instance to tray: a QZAData with its title
inline constexpr uint32_t kCopyPing = 1;        // tray to instance: {u64 hNotifyWnd, u64 sequence}
inline constexpr uint32_t kCopyChoose = 2;      // tray to instance: {u64 hNotifyWnd}
inline constexpr uint32_t kCopyUnregister = 4;  // instance to tray: {u64 hNotifyWnd}
// Instance to tray: the ping's answer {u64 sequence, i64 result}, non-zero for alive.
inline constexpr uint32_t kCopyPingAnswer = 0x80000001u;

// The longest title of an instance, in characters.
inline constexpr int kMaxTitleChars = 254;

// One registered instance.
struct QZAData {
  uint64_t hNotifyWnd = 0;  // the instance's message window: pinged, told of choices, the key
  uint64_t hTitleWnd = 0;   // the window whose title names the instance (0: no title)
  int32_t nServerKind = 0;  // 1, 2, 3 production, development, simulated; 11 to 13 global
  int32_t nDevTool = 0;     // 1 for the developer tool
  std::string title;        // UTF-8, the title of hTitleWnd

  bool operator==(const QZAData&) const = default;
};

// {u64 hNotifyWnd, u64 hTitleWnd, i32 nServerKind, i32 nDevTool} and the title (none when
// hTitleWnd is 0), cut to kMaxTitleChars.
std::string EncodeRegistration(const QZAData& data);
// Null for data shorter than the four words. The title is cut to kMaxTitleChars characters and
// invalid UTF-8 replaced; it is dropped when hTitleWnd is 0.
std::optional<QZAData> DecodeRegistration(std::string_view data);

std::string EncodeHandle(uint64_t handle);
// The first 8 bytes; null when shorter.
std::optional<uint64_t> DecodeHandle(std::string_view data);

struct PingRequest {
  uint64_t hNotifyWnd = 0;
  uint64_t sequence = 0;
};
std::string EncodePing(const PingRequest& ping);
std::optional<PingRequest> DecodePing(std::string_view data);

struct PingAnswer {
  uint64_t sequence = 0;
  int64_t result = 0;
};
std::string EncodePingAnswer(const PingAnswer& answer);
std::optional<PingAnswer> DecodePingAnswer(std::string_view data);

// A title as the tray keeps it: invalid UTF-8 replaced, at most kMaxTitleChars characters.
std::string CleanTitle(std::string_view title);

}  // namespace tray
