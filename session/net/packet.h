#pragma once
// The wire frame shared by every packet of the session library: the 16-byte little-endian header,
// the rule that splits a TR code into two 16-bit halves, the frame limits, the system codes and
// the window messages that a controller's threads post to its window. Plain values, any thread.

#include <cstdint>

#include "platform/message_windows.h"

struct ZvkPacketHeader {
  int32_t nTotalLength = 0;  // the whole frame, header included
  uint16_t wTrHigh = 0;
  uint16_t wTrLow = 0;
  int32_t nWindowID = 0;
  uint8_t byReserved = 0;
  uint8_t byFlags = 0;
  uint16_t wRecordCount = 0;
};
static_assert(sizeof(ZvkPacketHeader) == 16);

namespace zvknet {

inline constexpr int kHeaderSize = 16;
// A server frame ends with one trailer byte; real-time frames must end with kEtx.
inline constexpr int kTrailerSize = 1;
inline constexpr uint8_t kEtx = 0x03;

inline constexpr uint8_t kFlagCompressed = 0x80;
inline constexpr uint8_t kFlagEncrypted = 0x40;
inline constexpr uint8_t kFlagSignedMode1 = 0x20;
inline constexpr uint8_t kFlagSignedMode2 = 0x10;

inline constexpr int32_t NET_PACKET_MAX = 61440;       // TR channel frame limit
inline constexpr int32_t VALID_AUTOPACKET_MAX = 1024;  // real-time channel frame limit
inline constexpr int32_t kMaxRealtimeBody = 61440;     // inflated real-time body
inline constexpr int32_t kMaxReplyBody = 614400;       // inflated TR reply body

inline constexpr int32_t kTrRealRegist = 0x7FF30000;
inline constexpr int32_t kTrUserRegist = 0x7FF8007F;
inline constexpr int32_t kTrTerminate = 0x7FFB0000;

inline constexpr int kChannelRealtime = 0;
inline constexpr int kChannelTr = 1;

// Messages of the controller's window (WM_USER + 4000 ...).
inline constexpr platform::UINT WM_ZVK_SOCKET_ERROR = platform::WM_USER + 4000;
inline constexpr platform::UINT WM_ZVK_CONNECT_RESULT = platform::WM_USER + 4001;
inline constexpr platform::UINT WM_ZVK_DISCONNECT = platform::WM_USER + 4002;
inline constexpr platform::UINT WM_ZVK_RECEIVE = platform::WM_USER + 4003;
inline constexpr platform::UINT WM_ZVK_FRAME_ERROR = platform::WM_USER + 4005;
// Asks the window thread to start the batched real-time delivery timer (set by a receive thread).
inline constexpr platform::UINT WM_ZVK_ARM_DISPATCH = platform::WM_USER + 4006;

inline constexpr int kFrameErrorEtx = 1;
inline constexpr int kFrameErrorInflate = 2;
inline constexpr int kFrameErrorRealtimeSize = 3;
inline constexpr int kFrameErrorTrSize = 4;

// wParam of the channel messages: the channel kind in the low byte, the channel's generation
// above it, so that the window drops what a channel it has closed itself still posted.
inline platform::WPARAM ChannelParam(int kind, uint32_t generation) {
  return static_cast<platform::WPARAM>(kind & 0xFF) | static_cast<platform::WPARAM>(generation)
                                                          << 8;
}
inline int ChannelKindOf(platform::WPARAM w) { return static_cast<int>(w & 0xFF); }
inline uint32_t ChannelGenerationOf(platform::WPARAM w) { return static_cast<uint32_t>(w >> 8); }

struct TrHalves {
  uint16_t high = 0;
  uint16_t low = 0;
};

// Ordinary codes split by 1000 (760024 gives 760 and 24); system codes with any of the bits
// 0x70000000 split into their 16-bit halves (0x7FF30000 gives 0x7FF3 and 0).
inline TrHalves SplitTrCode(int32_t trCode) {
  const auto u = static_cast<uint32_t>(trCode);
  if ((u & 0x70000000u) == 0)
    return {static_cast<uint16_t>(trCode / 1000), static_cast<uint16_t>(trCode % 1000)};
  return {static_cast<uint16_t>(u >> 16), static_cast<uint16_t>(u & 0xFFFF)};
}

inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void WriteLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void WriteLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Writes the header of a client packet with a body of `bodyLength` bytes.
inline void WriteHeader(uint8_t* out, int32_t trCode, int32_t windowId, uint8_t flags,
                        int32_t bodyLength) {
  const TrHalves halves = SplitTrCode(trCode);
  WriteLe32(out, static_cast<uint32_t>(bodyLength + kHeaderSize));
  WriteLe16(out + 4, halves.high);
  WriteLe16(out + 6, halves.low);
  WriteLe32(out + 8, static_cast<uint32_t>(windowId));
  out[12] = 0;
  out[13] = flags;
  WriteLe16(out + 14, 0);
}

}  // namespace zvknet
