#pragma once
// Helpers of the network layer's tests: a message window that records what the channel threads
// post, a recording parser, and frame builders.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/message_windows.h"
#include "session/decoders/auto_net_buffer.h"
#include "session/net/buffer_queue.h"
#include "session/net/config.h"
#include "session/net/parser.h"
#include "session/net_buffer.h"
#include "testing/peers/brokerserver/broker_server.h"
#include "testing/run_until.h"

namespace zvknet_testing {

using Bytes = std::vector<uint8_t>;
using tavu_testing::LoopbackBrokerServer;

inline constexpr char kLoopback[] = "127.0.0.1";

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Posted {
  platform::UINT msg;
  platform::WPARAM wParam;
  platform::LPARAM lParam;
};

// The process settings of a controller test, restored when it goes: the test key pair's public
// key, a short connect time-out, the base folder and recording message boxes.
class NetTestSettings {
 public:
  explicit NetTestSettings(const std::filesystem::path& baseFolder) {
    NetConfig().rsaPublicKey = LoopbackBrokerServer::TestPublicKey();
    NetConfig().connectTimeoutMs = 300;
    NetConfig().baseFolder = baseFolder;
    platform::SetDialogs(dialogs_);
  }
  ~NetTestSettings() {
    platform::SetDialogs(nullptr);
    NetConfig() = DefaultNetConfig();
  }
  NetTestSettings(const NetTestSettings&) = delete;
  NetTestSettings& operator=(const NetTestSettings&) = delete;
  platform::HeadlessDialogs& Dialogs() const { return *dialogs_; }

 private:
  std::shared_ptr<platform::HeadlessDialogs> dialogs_ =
      std::make_shared<platform::HeadlessDialogs>();
};

// A window on the current loop that keeps every message it gets.
class RecordingWindow {
 public:
  RecordingWindow()
      : hwnd_(platform::AllocateHWnd([this](platform::WindowMessage& m) {
          messages_.push_back({m.Msg, m.WParam, m.LParam});
        })) {}
  ~RecordingWindow() { platform::DeallocateHWnd(hwnd_); }
  platform::HWND Handle() const { return hwnd_; }
  std::vector<Posted>& Messages() { return messages_; }
  size_t Count(platform::UINT msg) const {
    size_t n = 0;
    for (const Posted& p : messages_) n += p.msg == msg ? 1 : 0;
    return n;
  }

 private:
  std::vector<Posted> messages_;
  platform::HWND hwnd_;
};

// Records what a controller hands on. ParseData answers `parseResult` and keeps the frames.
class RecordingParser : public IZvkNetParserEx {
 public:
  intptr_t ParseData(char* data, int length, void*) override {
    std::scoped_lock lock(mutex_);
    frames.emplace_back(data, data + length);
    return parseResult;
  }
  void ReceiveNotify(CZvkNetBufferEx* buffer) override {
    replies.emplace_back(buffer->m_pData, buffer->m_pData + buffer->m_nLength);
  }
  void ReceiveAUTONotify(CZvkAUTONetBuffer* object) override {
    autoTypes.push_back(object->GetAutoType());
  }
  void OnApiConnect(int result) override { connects.push_back(result); }
  void ReceiveSpecialInfo(int code) override { notices.push_back({code, 0, 0}); }
  void ReceiveSpecialInfo2(int code, int first, int second) override {
    notices.push_back({code, first, second});
  }
  std::vector<Bytes> Frames() {
    std::scoped_lock lock(mutex_);
    return frames;
  }
  std::vector<int> NoticeCodes() const {
    std::vector<int> codes;
    for (const auto& n : notices) codes.push_back(n[0]);
    return codes;
  }

  intptr_t parseResult = IZvkNetParserEx::kNotTaken;
  std::mutex mutex_;  // guards frames (ParseData runs on a receive thread)
  std::vector<Bytes> frames;
  std::vector<Bytes> replies;
  std::vector<int> autoTypes;
  std::vector<int> connects;
  std::vector<std::array<int, 3>> notices;
};

// A real-time frame of `records` records of `recordBody` bytes each (AUTO id `autoId`).
inline Bytes RealtimeFrame(int records, size_t recordBody, uint8_t autoId = 0x42) {
  Bytes body;
  for (int r = 0; r < records; ++r) {
    Bytes record(38 + recordBody, static_cast<uint8_t>('0' + r % 10));
    const auto length = static_cast<uint32_t>(record.size());
    record[0] = static_cast<uint8_t>(length);
    record[1] = static_cast<uint8_t>(length >> 8);
    record[2] = 0;
    record[3] = 0;
    record[4] = 9;
    record[5] = autoId;
    body.insert(body.end(), record.begin(), record.end());
  }
  return LoopbackBrokerServer::Frame(0, 0, 0, 0, body, static_cast<uint16_t>(records));
}

// Waits until the controller's window has started its batched delivery timer (a receive thread
// asks for it with a posted message) and starts it again at its full period, so that a test
// knows where the period begins.
template <class Loop>
bool WaitDispatchTimer(Loop& loop, platform::HWND controllerWindow, uintptr_t timerId,
                       platform::UINT periodMs) {
  return tavu_testing::RunUntil(loop,
                                [&] { return platform::KillTimer(controllerWindow, timerId); }) &&
         platform::SetTimer(controllerWindow, timerId, periodMs);
}

inline Bytes TrFrame(int32_t windowId, size_t bodySize, uint8_t fill = 'x') {
  return LoopbackBrokerServer::Frame(760, 24, windowId, 0, Bytes(bodySize, fill));
}

inline Bytes LengthWord(int32_t length) {
  const auto u = static_cast<uint32_t>(length);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

}  // namespace zvknet_testing
