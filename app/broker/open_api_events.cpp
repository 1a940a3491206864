/*
 * Builds the payload records for the posting helpers and hands them to Post, which wraps each one
 * in a TOpenApiEvent and delivers it before returning. The value-change helpers all end in the
 * six-argument PostValueChanged and differ in the sub-command and in the field that carries the
 * value. The bus behind them is made on demand, and the process-wide instance comes from the
 * singleton registry.
 */
#include "app/broker/open_api_events.h"

#include "platform/format.h"
#include "platform/singletons.h"

namespace OpenApi::Events {

using OpenApi::Events::Types::TCoreApiRegRealtimeItemCode;
using OpenApi::Events::Types::TMySettingsEvent;
using OpenApi::Events::Types::TValueChangedEvent;
using OpenApi::Events::Types::TWSCPublishChannelCmd;
using OpenApi::Events::Types::TWSCSendCmd;

// The result views a string literal, so it stays valid for the whole run. TOpenApiEvent still
// copies it into its own string.
std::string_view OpenApiEventTypeName(TOpenApiEventType type) {
  switch (type) {
    case TOpenApiEventType::etNone:
      return "";
    case TOpenApiEventType::etExecute:
      return "실행";
    case TOpenApiEventType::etAdd:
      return "추가";
    case TOpenApiEventType::etUpdate:
      return "수정";
    case TOpenApiEventType::etDelete:
      return "삭제";
    case TOpenApiEventType::etBeginUpdate:
      return "BeginUpdate";
    case TOpenApiEventType::etEndUpdate:
      return "EndUpdate";
    case TOpenApiEventType::etLocalEvent:
      return "로컬이벤트";
  }
  // Reached for a value that matches no enumerator, such as one cast from an integer; it reads the
  // same as etNone.
  return "";
}

TOpenApiEvents::TOpenApiEvents() = default;
TOpenApiEvents::~TOpenApiEvents() = default;

// Unregister and IsRegistered also pass through here, so either may be the call that creates the
// bus. The test and the creation are not synchronised, so all use belongs on one thread.
TEventBusEx<>& TOpenApiEvents::EventBus() {
  if (!FEventBus) FEventBus = std::make_unique<TEventBusEx<>>();
  return *FEventBus;
}

void TOpenApiEvents::Unregister(const void* subscriber) { EventBus().Unregister(subscriber); }

bool TOpenApiEvents::IsRegistered(const void* subscriber) {
  return EventBus().IsRegistered(subscriber);
}

void TOpenApiEvents::PostSimpleDataEvent(const void* sender, int eventId, bool value, int valueI) {
  // The outer event kind is etNone, so handlers tell these events apart by EventID.
  Post<TSimpleEventData>(sender, TSimpleEventData{eventId, value, valueI});
}

void TOpenApiEvents::PostSimpleJOEvent(const void* sender, int eventId, TJsonObject* jo) {
  // Only the pointer goes into the record. Delivery has ended when Post returns, so the caller may
  // free the object then, and a handler that needs the contents later must copy them.
  Post<TSimpleJOEvent>(sender, TSimpleJOEvent{eventId, jo});
}

void TOpenApiEvents::PostRegRealtimeItemCode(const std::string& itemCode, bool isRegister) {
  using TRegEvent = TLocalEvent<TCoreApiRegRealtimeItemCode>;
  // The event class is TOpenApiEvent<TLocalEvent<TCoreApiRegRealtimeItemCode>>. A handler
  // registered for the event of the bare record is not called, because matching is by exact class.
  Post<TRegEvent>(this,
                  TRegEvent::Create(TOpenApiEventType::etNone,
                                    TCoreApiRegRealtimeItemCode::Create(itemCode, isRegister)));
}

void TOpenApiEvents::PostSendCmd(int mainCmd, int subCmd, int64_t cmdWParam, int64_t cmdLParam,
                                 const std::string& cmdParamText, const std::string& cmdParamText2,
                                 bool encrypt, bool compress, TJsonObject* dataJO) {
  // dataJO is borrowed for the length of this call, as in PostSimpleJOEvent.
  Post<TWSCSendCmd>(this, TWSCSendCmd::Create(mainCmd, subCmd, cmdWParam, cmdLParam, cmdParamText,
                                              cmdParamText2, encrypt, compress, dataJO));
}

void TOpenApiEvents::PostPublishChannelCmd(const std::string& channelId, int subCmd,
                                           int64_t cmdWParam, int64_t cmdLParam,
                                           const std::string& cmdParamText2, bool encrypt,
                                           bool compress, TJsonObject* dataJO) {
  Post<TWSCPublishChannelCmd>(
      this, TWSCPublishChannelCmd::Create(channelId, subCmd, cmdWParam, cmdLParam, cmdParamText2,
                                          encrypt, compress, dataJO));
}

// The record does not say which value field was set, so a handler must know from the key which one
// to read. PostMySettings(5, "a") gives Key 5 and ValueS "a", with ValueI and ValueF 0 and ValueB
// false.
void TOpenApiEvents::PostMySettings(int key, std::string_view value) {
  TMySettingsEvent data;
  data.Key = key;
  data.ValueS = std::string(value);
  Post<TMySettingsEvent>(this, std::move(data));
}

void TOpenApiEvents::PostMySettings(int key, int64_t value) {
  TMySettingsEvent data;
  data.Key = key;
  data.ValueI = value;
  Post<TMySettingsEvent>(this, std::move(data));
}

// Having its own overload keeps a flag out of ValueI: PostMySettings(3, true) sets ValueB and
// leaves ValueI at 0.
void TOpenApiEvents::PostMySettings(int key, bool value) {
  TMySettingsEvent data;
  data.Key = key;
  data.ValueB = value;
  Post<TMySettingsEvent>(this, std::move(data));
}

void TOpenApiEvents::PostMySettings(int key, double value) {
  TMySettingsEvent data;
  data.Key = key;
  data.ValueF = value;
  Post<TMySettingsEvent>(this, std::move(data));
}

void TOpenApiEvents::PostValueChanged(const std::string& targetUserId, int subCmd, int64_t wParam,
                                      int64_t lParam, const std::string& paramText1,
                                      const std::string& paramText2) {
  // The braces fill the record by position. Exchanging wParam and lParam, or the two texts, would
  // still compile, so keep the member order of TValueChangedEvent.
  Post<TValueChangedEvent>(
      this, TValueChangedEvent{targetUserId, subCmd, wParam, lParam, paramText1, paramText2});
}

void TOpenApiEvents::PostValueChanged(const std::string& targetUserId, int key, int64_t value) {
  PostValueChanged(targetUserId, key, value, 0, "", "");
}

void TOpenApiEvents::PostValueChangedUserMaxTradeAmt(const std::string& targetUserId,
                                                     int64_t value) {
  // For a value of 500 the handler sees SubCmd 10 and WParam 500. The next four helpers work the
  // same way with sub-commands 12 to 18.
  PostValueChanged(targetUserId, kValueChangedUserMaxTradeAmt, value);
}

void TOpenApiEvents::PostValueChangedUserMaxTradeAmtLimit(const std::string& targetUserId,
                                                          int64_t value) {
  PostValueChanged(targetUserId, kValueChangedUserMaxTradeAmtLimit, value);
}

void TOpenApiEvents::PostValueChangedUserSellOffset(const std::string& targetUserId,
                                                    int64_t value) {
  PostValueChanged(targetUserId, kValueChangedUserSellOffset, value);
}

void TOpenApiEvents::PostValueChangedUserBuyOffset(const std::string& targetUserId, int64_t value) {
  PostValueChanged(targetUserId, kValueChangedUserBuyOffset, value);
}

void TOpenApiEvents::PostValueChangedUserMaxPerStockAmt(const std::string& targetUserId,
                                                        int64_t value) {
  PostValueChanged(targetUserId, kValueChangedUserMaxPerStockAmt, value);
}

void TOpenApiEvents::PostValueChangedUserUnpaidAmtEnabled(const std::string& targetUserId,
                                                          bool value) {
  // TValueChangedEvent has no boolean field, so the flag is turned into a number.
  PostValueChanged(targetUserId, kValueChangedUserUnpaidAmtEnabled, int64_t{value ? 1 : 0});
}

void TOpenApiEvents::PostValueChangedUserBuyMultipleRatio(const std::string& targetUserId,
                                                          double value) {
  // WParam is an integer and would cut a ratio of 1.5 down to 1, so the ratio travels as text and
  // the handler has to parse it.
  PostValueChanged(targetUserId, kValueChangedUserBuyMultipleRatio, 0, 0,
                   platform::FloatToStr(value), "");
}

TOpenApiEvents& OpenApiEvents() { return platform::Singleton<TOpenApiEvents>::Instance(); }

void UnregisterFromOpenApiEvents(const void* subscriber) {
  // A null result means there is no bus to unregister from. Calling OpenApiEvents() here instead
  // would ask for an instance during shut-down.
  if (TOpenApiEvents* events = platform::Singleton<TOpenApiEvents>::TryInstance()) {
    events->Unregister(subscriber);
  }
}

}  // namespace OpenApi::Events
