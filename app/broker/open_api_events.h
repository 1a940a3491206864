#pragma once
// The broker event bus (OpenApiEvents()): the broker layer publishes what it learns as
// TOpenApiEvent<T> objects; every handler registered for exactly that event class runs at once, on
// the posting thread (the user-interface thread), and the call returns when all have run. The
// facade sits on the application bus's machinery (its own TEventBusEx<> instance, created on first
// use), so registering and unregistering inside a handler is safe and an unregistered subscriber
// gets nothing more. Separate from the application bus EventBusEx().
//
// Records travel as copies. Objects (list items, whole lists, order books; marked with
// `using TOpenApiEventByRef = void;`) travel as the poster's own object, a shared_ptr that is null
// for the bracket kinds; a subscriber keeps the shared_ptr to keep the object.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/broker/open_api_events_types.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/json_types.h"

namespace OpenApi::Events {

enum class TOpenApiEventType {
  etNone = 0,
  etExecute = 1,
  etAdd = 2,
  etUpdate = 3,
  etDelete = 4,
  etBeginUpdate = 5,
  etEndUpdate = 6,
  etLocalEvent = 7,
};

// "", "실행", "추가", "수정", "삭제", "BeginUpdate", "EndUpdate", "로컬이벤트".
std::string_view OpenApiEventTypeName(TOpenApiEventType type);

// Ids of TSimpleEventData (70 travels as TSimpleJOEvent).
inline constexpr int kSimpleEventActiveChanged = 1;  // Value: the core's new state
inline constexpr int kSimpleEventAccountsLoaded = 2;
inline constexpr int kSimpleEventTradeItemsLoaded = 3;
inline constexpr int kSimpleEventJangoLoaded = 10;
inline constexpr int kSimpleEventMicheLoaded = 11;
inline constexpr int kSimpleEventBalanceRefreshed = 24;
inline constexpr int kSimpleEventSendUserSettings = 30;
inline constexpr int kSimpleEventUserValuesChanged = 34;
inline constexpr int kSimpleEventIncorrectAcctPwd = 70;   // JO "msg": the broker's text
inline constexpr int kSimpleEventCloseCheItemsDone = 74;  // Value: the back end supports it
inline constexpr int kSimpleEventFirstJangoLoaded = 80;
inline constexpr int kSimpleEventHtsConnected = 82;
inline constexpr int kSimpleEventHtsDisconnected = 84;
inline constexpr int kSimpleEventHtsTrHang = 86;  // Value: hangs
inline constexpr int kSimpleEventLibRestart = 92;
inline constexpr int kSimpleEventRealtimeAcctMsg = 104;

// Sub-commands of the named value-change posts.
inline constexpr int kValueChangedUserMaxTradeAmt = 10;
inline constexpr int kValueChangedUserMaxTradeAmtLimit = 12;
inline constexpr int kValueChangedUserSellOffset = 14;
inline constexpr int kValueChangedUserBuyOffset = 16;
inline constexpr int kValueChangedUserMaxPerStockAmt = 18;
inline constexpr int kValueChangedUserUnpaidAmtEnabled = 20;
inline constexpr int kValueChangedUserBuyMultipleRatio = 22;

// Not the application bus's records of the same names: ValueI is the broker bus's own.
struct TSimpleEventData {
  int EventID = 0;
  bool Value = false;
  int ValueI = 0;
};

struct TSimpleJOEvent {
  int EventID = 0;
  TJsonObject* JO = nullptr;  // the poster's; alive for the delivery
};

template <class T>
struct TLocalEvent {
  TOpenApiEventType EventType = TOpenApiEventType::etNone;
  T Data{};

  static TLocalEvent Create(TOpenApiEventType eventType, T data) {
    return {eventType, std::move(data)};
  }
};

template <class T>
concept OpenApiObjectPayload = requires {
  typename T::TOpenApiEventByRef;
};

// What an event of T carries: a copy of a record, or the object itself.
template <class T>
using TOpenApiEventData = std::conditional_t<OpenApiObjectPayload<T>, std::shared_ptr<T>, T>;

template <class T>
class TOpenApiEvent {
 public:
  using DataType = TOpenApiEventData<T>;

  // The sender is accepted for the callers' sake and not kept.
  TOpenApiEvent(const void* sender, TOpenApiEventType eventType, DataType data)
      : FEventType(eventType),
        FData(std::move(data)),
        FEventTypeName(OpenApiEventTypeName(eventType)) {}

  TOpenApiEventType EventType() const { return FEventType; }
  const DataType& Data() const { return FData; }
  const std::string& EventTypeName() const { return FEventTypeName; }

 private:
  TOpenApiEventType FEventType;
  DataType FData;
  std::string FEventTypeName;
};

// The same shape as another class: its handlers are not those of TOpenApiEvent<T>.
template <class T>
class TOpenApiRemoteUserDataEvent : public TOpenApiEvent<T> {
 public:
  using TOpenApiEvent<T>::TOpenApiEvent;
};

class TOpenApiEvents {
 public:
  template <class E>
  using Handler = std::function<void(const E& event)>;

  TOpenApiEvents();
  ~TOpenApiEvents();
  TOpenApiEvents(const TOpenApiEvents&) = delete;
  TOpenApiEvents& operator=(const TOpenApiEvents&) = delete;

  // Registers `subscriber`'s handler for the event class E (exactly that class). One handler per
  // subscriber and class: registering again replaces it.
  template <class E>
  void Subscribe(const void* subscriber, Handler<E> handler) {
    EventBus().Subscribe<E>(
        subscriber, [handler = std::move(handler)](const TEventBusEx<E>& e) { handler(e.Data()); });
  }

  // Registers member handlers: RegisterSubscriber(this, &TTradeItems::OnCheItem, ...), each a
  // method taking `const TOpenApiEvent<T>&` (or another event class).
  template <class S, class... E>
  void RegisterSubscriber(S* subscriber, void (S::*... handlers)(const E&)) {
    (Subscribe<E>(subscriber,
                  [subscriber, handlers](const E& event) { (subscriber->*handlers)(event); }),
     ...);
  }

  void Unregister(const void* subscriber);
  bool IsRegistered(const void* subscriber);

  // Delivers the event to the handlers of its class; it is gone when the call returns.
  template <class E>
  void PostEvent(E event) {
    EventBus().PostEvent(TEventBusEx<E>(this, TEventBusType::etNone, std::move(event)));
  }
  template <class T>
  void Post(const void* sender, TOpenApiEventType eventType, TOpenApiEventData<T> data) {
    PostEvent(TOpenApiEvent<T>(sender, eventType, std::move(data)));
  }
  template <class T>
  void Post(const void* sender, TOpenApiEventData<T> data) {
    Post<T>(sender, TOpenApiEventType::etNone, std::move(data));
  }

  void PostSimpleDataEvent(const void* sender, int eventId, bool value, int valueI = 0);
  // The JSON object stays the caller's.
  void PostSimpleJOEvent(const void* sender, int eventId, TJsonObject* jo);
  // TLocalEvent<TCoreApiRegRealtimeItemCode> with the inner kind etNone.
  void PostRegRealtimeItemCode(const std::string& itemCode, bool isRegister);
  void PostSendCmd(int mainCmd, int subCmd, int64_t cmdWParam, int64_t cmdLParam,
                   const std::string& cmdParamText, const std::string& cmdParamText2, bool encrypt,
                   bool compress, TJsonObject* dataJO);
  void PostPublishChannelCmd(const std::string& channelId, int subCmd, int64_t cmdWParam,
                             int64_t cmdLParam, const std::string& cmdParamText2, bool encrypt,
                             bool compress, TJsonObject* dataJO);
  // The key and the one matching value field; the others empty or zero.
  void PostMySettings(int key, std::string_view value);
  void PostMySettings(int key, const char* value) { PostMySettings(key, std::string_view(value)); }
  void PostMySettings(int key, int64_t value);
  void PostMySettings(int key, int value) { PostMySettings(key, static_cast<int64_t>(value)); }
  void PostMySettings(int key, bool value);
  void PostMySettings(int key, double value);

  void PostValueChanged(const std::string& targetUserId, int subCmd, int64_t wParam, int64_t lParam,
                        const std::string& paramText1, const std::string& paramText2);
  // Sub-command `key`, WParam `value`, the rest zero or empty.
  void PostValueChanged(const std::string& targetUserId, int key, int64_t value);
  void PostValueChangedUserMaxTradeAmt(const std::string& targetUserId, int64_t value);
  void PostValueChangedUserMaxTradeAmtLimit(const std::string& targetUserId, int64_t value);
  void PostValueChangedUserSellOffset(const std::string& targetUserId, int64_t value);
  void PostValueChangedUserBuyOffset(const std::string& targetUserId, int64_t value);
  void PostValueChangedUserMaxPerStockAmt(const std::string& targetUserId, int64_t value);
  // WParam 1 for true, 0 for false.
  void PostValueChangedUserUnpaidAmtEnabled(const std::string& targetUserId, bool value);
  // The ratio as decimal text in ParamText1, WParam 0.
  void PostValueChangedUserBuyMultipleRatio(const std::string& targetUserId, double value);

 private:
  TEventBusEx<>& EventBus();

  std::unique_ptr<TEventBusEx<>> FEventBus;  // created on first use
};

// The process-wide bus, created on first use and freed with the singletons.
TOpenApiEvents& OpenApiEvents();
// Unregisters from the process-wide bus unless it is already gone (for destructors that may run
// after the bus at shut-down).
void UnregisterFromOpenApiEvents(const void* subscriber);

// One subscriber's registrations on the process-wide broker bus, ended together when this object
// ends (or by Clear), also after the bus is gone. A member declared after the state its handlers
// touch; the owner passes itself as the subscriber.
class TOpenApiEventSubscriptions {
 public:
  explicit TOpenApiEventSubscriptions(const void* subscriber) : subscriber_(subscriber) {}
  ~TOpenApiEventSubscriptions() { Clear(); }
  TOpenApiEventSubscriptions(const TOpenApiEventSubscriptions&) = delete;
  TOpenApiEventSubscriptions& operator=(const TOpenApiEventSubscriptions&) = delete;

  template <class E>
  void Add(TOpenApiEvents::Handler<E> handler) {
    OpenApiEvents().Subscribe<E>(subscriber_, std::move(handler));
  }
  // Member handlers of the subscriber: Register(this, &TTradeItems::OnCheItem, ...).
  template <class S, class... E>
  void Register(S* subscriber, void (S::*... handlers)(const E&)) {
    (Add<E>([subscriber, handlers](const E& event) { (subscriber->*handlers)(event); }), ...);
  }

  void Clear() { UnregisterFromOpenApiEvents(subscriber_); }

 private:
  const void* subscriber_;
};

}  // namespace OpenApi::Events
