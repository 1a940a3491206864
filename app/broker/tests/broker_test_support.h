#pragma once
// Test support of the broker lists: a recorder of the broker bus's events of one class.

#include <vector>

#include "app/broker/open_api_events.h"

namespace broker_test {

using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::TOpenApiEvent;
using OpenApi::Events::TOpenApiEventType;

// Every event of class E posted while it lives: its kind and what it carried.
template <class E>
class EventLog {
 public:
  struct Entry {
    TOpenApiEventType type;
    typename E::DataType data;
  };

  EventLog() {
    OpenApiEvents().Subscribe<E>(this, [this](const E& event) {
      entries.push_back({event.EventType(), event.Data()});
    });
  }
  ~EventLog() { OpenApiEvents().Unregister(this); }
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  std::vector<TOpenApiEventType> Types() const {
    std::vector<TOpenApiEventType> types;
    for (const Entry& e : entries) types.push_back(e.type);
    return types;
  }

  std::vector<Entry> entries;
};

template <class T>
using ItemEventLog = EventLog<TOpenApiEvent<T>>;

}  // namespace broker_test
