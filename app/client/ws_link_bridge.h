#pragma once
// The sink of a websocket link (ws_link.h) that hands every network event to its owner on the UI
// loop through a platform::LoopBridge (folder-internal; WsLinkOwner's). The link's thread marks
// the end of each read burst, so a burst is one hand-over. The owner befriends
// WsLinkBridge<Owner> and offers, on its loop:
//   OnLinkConnected(id), OnLinkFailed(id, error), OnLinkText(id, text), OnLinkBinary(id, data),
//   OnLinkError(id, error), OnLinkClosed(id, code), OnLinkException(message).

#include <cstdint>
#include <string>
#include <utility>

#include "app/client/exception_log.h"
#include "app/client/ws_link.h"
#include "app/foundation/my_log.h"
#include "platform/loop_bridge.h"

namespace client_detail {

struct WsLinkEvent {
  enum Kind { kConnected, kFailed, kText, kBinary, kError, kClosed, kException } kind;
  uint64_t id;
  int code;
  std::string text;
};

template <class Owner>
class WsLinkBridge final : public WsLinkSink, public platform::LoopBridge<Owner, WsLinkEvent> {
  using Base = platform::LoopBridge<Owner, WsLinkEvent>;

 public:
  WsLinkBridge(Owner* owner, platform::TaskRunner runner, std::string deliverName)
      : Base(owner, std::move(runner), std::move(deliverName), platform::HandOver::kAtBurstEnd) {}

  void OnLinkConnected(uint64_t id) override { this->Queue({WsLinkEvent::kConnected, id, 0, {}}); }
  void OnLinkFailed(uint64_t id, std::string error) override {
    this->Queue({WsLinkEvent::kFailed, id, 0, std::move(error)});
  }
  void OnLinkText(uint64_t id, std::string text) override {
    this->Queue({WsLinkEvent::kText, id, 0, std::move(text)});
  }
  void OnLinkBinary(uint64_t id, std::string data) override {
    this->Queue({WsLinkEvent::kBinary, id, 0, std::move(data)});
  }
  void OnLinkError(uint64_t id, std::string error) override {
    this->Queue({WsLinkEvent::kError, id, 0, std::move(error)});
  }
  void OnLinkClosed(uint64_t id, int code) override {
    this->Queue({WsLinkEvent::kClosed, id, code, {}});
  }
  void OnLinkException(std::string message) override {
    this->Queue({WsLinkEvent::kException, 0, 0, std::move(message)});
  }
  void OnLinkBurstEnd() override { this->EndBurst(); }

 private:
  size_t EventHeapBytes(const WsLinkEvent& event) const override {
    return platform::HeapBytes(event.text);
  }
  void DeliverFailed(const std::string& deliverName, std::exception_ptr error) override {
    MyDebug().DebugOutput(deliverName + "|" + platform::DescribeException(error), false, true,
                          kExceptionTag);
  }
  void Deliver(Owner& c, WsLinkEvent& event) override {
    switch (event.kind) {
      case WsLinkEvent::kConnected:
        return c.OnLinkConnected(event.id);
      case WsLinkEvent::kFailed:
        return c.OnLinkFailed(event.id, event.text);
      case WsLinkEvent::kText:
        return c.OnLinkText(event.id, std::move(event.text));
      case WsLinkEvent::kBinary:
        return c.OnLinkBinary(event.id, event.text);
      case WsLinkEvent::kError:
        return c.OnLinkError(event.id, event.text);
      case WsLinkEvent::kClosed:
        return c.OnLinkClosed(event.id, event.code);
      case WsLinkEvent::kException:
        return c.OnLinkException(event.text);
    }
  }
};

}  // namespace client_detail
