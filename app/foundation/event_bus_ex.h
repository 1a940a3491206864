#pragma once
// The application event bus (EventBusEx()): windows and the member-service client post typed
// request and response events; every handler registered for exactly that event type runs at once,
// on the posting thread, in registration order. Delivery walks a snapshot, so registering and
// unregistering inside a handler is safe, and a subscriber unregistered during a delivery gets
// nothing more from it. An exception of a handler ends the delivery and reaches the poster.
//
// TEventBusEx<T> is the event that carries a T; the bus itself is TEventBusEx<> (one name, as the
// program's code knows both). Handlers get the event by reference for the call only; they copy
// Data() to keep it.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/foundation/json_types.h"

enum class TEventBusType {
  etNone = 0, etExecute = 1, etAdd = 2, etUpdate = 3, etDelete = 4, etBeginUpdate = 5,
  etEndUpdate = 6
};

// "" for etNone, "실행", "추가", "수정", "삭제", "BeginUpdate", "EndUpdate".
std::string_view EventBusTypeName(TEventBusType type);

struct TSimpleEventData {
  int EventID = 0;
  bool Value = false;
};

struct TSimpleJOEvent {
  int EventID = 0;
  TJsonObject* JO = nullptr;  // owned by the poster
};

template <class T = void>
class TEventBusEx;

// The event of one payload type.
template <class T>
class TEventBusEx {
 public:
  TEventBusEx(const void* sender, TEventBusType eventType, T data)
      : event_type_(eventType),
        data_(std::move(data)),
        event_type_name_(EventBusTypeName(eventType)),
        sender_(sender) {}

  TEventBusType EventType() const { return event_type_; }
  const T& Data() const { return data_; }
  const std::string& EventTypeName() const { return event_type_name_; }
  const void* Sender() const { return sender_; }

 private:
  TEventBusType event_type_;
  T data_;
  std::string event_type_name_;
  const void* sender_;
};

// The bus.
template <>
class TEventBusEx<void> {
 public:
  template <class T>
  using Handler = std::function<void(const TEventBusEx<T>& event)>;

  TEventBusEx() = default;
  TEventBusEx(const TEventBusEx&) = delete;
  TEventBusEx& operator=(const TEventBusEx&) = delete;

  // Registers `subscriber`'s handler for the events of T. A subscriber has one handler per event
  // type: registering again replaces it in its place. With a context, the handler gets only the
  // events posted with the empty context or with that context. Any thread.
  template <class T>
  void Subscribe(const void* subscriber, Handler<T> handler, std::string context = {}) {
    SubscribeTo(typeid(T), subscriber, std::move(context),
                [handler = std::move(handler)](const void* event) {
                  handler(*static_cast<const TEventBusEx<T>*>(event));
                });
  }

  // Registers member handlers: RegisterSubscriber(this, &TMainForm::OnLoginResp, ...), each a
  // method taking `const TEventBusEx<T>&`.
  template <class S, class... T>
  void RegisterSubscriber(S* subscriber, void (S::*... handlers)(const TEventBusEx<T>&)) {
    (Subscribe<T>(subscriber,
                  [subscriber, handlers](const TEventBusEx<T>& event) {
                    (subscriber->*handlers)(event);
                  }),
     ...);
  }

  // Stops every delivery to `subscriber`, also within a delivery under way. Any thread.
  void Unregister(const void* subscriber);
  bool IsRegistered(const void* subscriber) const;

  // Delivers an event of T with (sender, etNone, data) to the handlers of T. The program posts
  // with the empty context, which reaches every handler of T.
  template <class T>
  static void Post(const void* sender, T data, std::string_view context = {}) {
    Instance().PostEvent(TEventBusEx<T>(sender, TEventBusType::etNone, std::move(data)), context);
  }
  // The same with the bus as the sender.
  template <class T>
  static void Post(T data, std::string_view context = {}) {
    Post<T>(&Instance(), std::move(data), context);
  }

  // Delivers `event` through this bus.
  template <class T>
  void PostEvent(const TEventBusEx<T>& event, std::string_view context = {}) {
    Deliver(typeid(T), &event, context);
  }

  static void PostSimpleDataEvent(const void* sender, int eventId, bool value);
  static void PostSimpleJOEvent(const void* sender, int eventId, TJsonObject* jo);

  // EventBusEx().
  static TEventBusEx& Instance();

 private:
  struct Subscription {
    const void* subscriber;
    std::string context;
    std::function<void(const void* event)> call;
    bool active = true;  // cleared under mutex_ when unregistered or replaced
  };
  using SubscriptionList = std::vector<std::shared_ptr<Subscription>>;

  void SubscribeTo(std::type_index type, const void* subscriber, std::string context,
                   std::function<void(const void* event)> call);
  void Deliver(std::type_index type, const void* event, std::string_view context);
  bool IsActive(const Subscription& subscription) const;

  mutable std::mutex mutex_;  // guards subscriptions_ and Subscription::active
  std::unordered_map<std::type_index, SubscriptionList> subscriptions_;
};

TEventBusEx<>& EventBusEx();

// One subscriber's registrations on the application bus, ended together when this object ends (or
// by Clear). The owner keeps it as a member declared after the state its handlers touch and passes
// itself as the subscriber. Ending after the bus (late in shut-down) does nothing. Any thread.
class TEventBusSubscriptions {
 public:
  explicit TEventBusSubscriptions(const void* subscriber) : subscriber_(subscriber) {}
  ~TEventBusSubscriptions() { Clear(); }
  TEventBusSubscriptions(const TEventBusSubscriptions&) = delete;
  TEventBusSubscriptions& operator=(const TEventBusSubscriptions&) = delete;

  template <class T>
  void Add(TEventBusEx<>::Handler<T> handler, std::string context = {}) {
    EventBusEx().Subscribe<T>(subscriber_, std::move(handler), std::move(context));
  }
  // Member handlers of the subscriber: Register(this, &TMainForm::OnLoginResp, ...).
  template <class S, class... T>
  void Register(S* subscriber, void (S::*... handlers)(const TEventBusEx<T>&)) {
    (Add<T>(
         [subscriber, handlers](const TEventBusEx<T>& event) { (subscriber->*handlers)(event); }),
     ...);
  }

  void Clear();

 private:
  const void* subscriber_;
};
