/*
 * Payloads are integers copied in the machine's own byte order at fixed offsets, without padding.
 * Each decoder checks the length before it reads; bytes beyond the fixed part are ignored, except
 * in a registration, where they are the title. The title is cleaned when encoded and again when
 * decoded, so the reader does not depend on the sender.
 */
#include "tray/protocol/tray_protocol.h"

#include <cstring>

#include "platform/text.h"

namespace tray {

namespace {

// Two handles of 8 bytes and two numbers of 4; the title starts at this offset.
constexpr size_t kRegistrationBytes = 24;

template <class T>
void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// Does not check bounds: the caller must know that offset + sizeof(T) lies within data. The copy
// allows any alignment.
template <class T>
T Get(std::string_view data, size_t offset) {
  T value;
  std::memcpy(&value, data.data() + offset, sizeof(T));
  return value;
}

}  // namespace

std::string CleanTitle(std::string_view title) {
  // The round trip replaces every invalid byte, as the text layer does everywhere.
  return platform::Utf8LeftStr(platform::Utf16ToUtf8(platform::Utf8ToUtf16(title)), kMaxTitleChars);
}

std::string EncodeRegistration(const QZAData& data) {
  std::string out;
  Put(out, data.hNotifyWnd);
  Put(out, data.hTitleWnd);
  Put(out, data.nServerKind);
  Put(out, data.nDevTool);
  if (data.hTitleWnd != 0) out += CleanTitle(data.title);
  return out;
}

std::optional<QZAData> DecodeRegistration(std::string_view data) {
  if (data.size() < kRegistrationBytes) return std::nullopt;
  QZAData entry;
  entry.hNotifyWnd = Get<uint64_t>(data, 0);
  entry.hTitleWnd = Get<uint64_t>(data, 8);
  entry.nServerKind = Get<int32_t>(data, 16);
  entry.nDevTool = Get<int32_t>(data, 20);
  // With exactly 24 bytes substr gives an empty view, hence an empty title.
  if (entry.hTitleWnd != 0) entry.title = CleanTitle(data.substr(kRegistrationBytes));
  return entry;
}

std::string EncodeHandle(uint64_t handle) {
  std::string out;
  Put(out, handle);
  return out;
}

std::optional<uint64_t> DecodeHandle(std::string_view data) {
  if (data.size() < sizeof(uint64_t)) return std::nullopt;
  return Get<uint64_t>(data, 0);
}

std::string EncodePing(const PingRequest& ping) {
  std::string out;
  Put(out, ping.hNotifyWnd);
  Put(out, ping.sequence);
  return out;
}

std::optional<PingRequest> DecodePing(std::string_view data) {
  if (data.size() < 16) return std::nullopt;
  return PingRequest{Get<uint64_t>(data, 0), Get<uint64_t>(data, 8)};
}

std::string EncodePingAnswer(const PingAnswer& answer) {
  std::string out;
  Put(out, answer.sequence);
  Put(out, answer.result);
  return out;
}

std::optional<PingAnswer> DecodePingAnswer(std::string_view data) {
  if (data.size() < 16) return std::nullopt;
  return PingAnswer{Get<uint64_t>(data, 0), Get<int64_t>(data, 8)};
}

}  // namespace tray
