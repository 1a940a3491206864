#pragma once
// TTradingCore (TradingCore()): raises a notification toast when a fill arrives for an account
// that the user has open, with its password verified, in one of the two order windows. It
// follows the broker event bus, reads the order windows through their registry
// (TavuTradingForms(), filled by the order window) and the current broker core at each use, and
// shows toasts through NotificationStack(). User-interface thread only.

#include <string>

#include "app/broker/open_api_core_types.h"
#include "app/broker/open_api_events.h"
#include "platform/message_loop.h"
#include "platform/timer.h"

// The two layouts of the order window.
enum class TTavuTradingFormLayout { Complex = 0, Simple = 1 };

// What the client core reads of an order window.
class ITavuTradingForm {
 public:
  virtual ~ITavuTradingForm() = default;
  virtual bool IsShowing() const = 0;
  // The account number chosen in the window.
  virtual std::string SelectedAcctNo() const = 0;
  // The stock the window shows.
  virtual std::string StockCode() const = 0;
};

// The order windows that exist, one per layout; a window registers itself when it is created and
// unregisters before it goes.
class TTavuTradingForms {
 public:
  // A null form unregisters.
  void Register(TTavuTradingFormLayout layout, ITavuTradingForm* form);
  // The window of the layout, or null.
  ITavuTradingForm* Form(TTavuTradingFormLayout layout) const;
  // The window of the layout exists and is showing.
  bool IsShowing(TTavuTradingFormLayout layout) const;

 private:
  ITavuTradingForm* FForms[2] = {nullptr, nullptr};
};

TTavuTradingForms& TavuTradingForms();
bool IsTavuTradingFormComplexShowing();
bool IsTavuTradingFormSimpleShowing();

class TTradingCore {
 public:
  static constexpr int kRealtimeCheckIntervalMs = 10000;

  using TRTOrderData = OpenApi::Core::Types::TRTOrderData;
  using TRTOrderDataEvent = OpenApi::Events::TOpenApiEvent<TRTOrderData>;

  // The clean-up timer runs on `loop` (or the calling thread's loop); it is created stopped and
  // nothing starts it.
  explicit TTradingCore(platform::MessageLoop* loop = nullptr);
  ~TTradingCore();
  TTradingCore(const TTradingCore&) = delete;
  TTradingCore& operator=(const TTradingCore&) = delete;

  // Set by the order window; nothing reads it.
  bool Active() const { return FActive; }
  void SetActive(bool value) { FActive = value; }

  // The bus subscription.
  void OnRTOrderData(const TRTOrderDataEvent& event);
  // Ends every real-time registration of the current broker core whose stock is neither shown in
  // a showing order window, nor held, nor in an open order.
  void CheckRealtimes();

  bool IsRealtimeCheckTimerRunning() const { return FRealtimeCheckTimer.Running(); }

 private:
  bool FActive = false;
  platform::Timer FRealtimeCheckTimer;
  OpenApi::Events::TOpenApiEventSubscriptions FOpenApiSubscriptions{this};  // last
};

// The process-wide trading core, created on first use on the calling thread's loop.
TTradingCore& TradingCore();
