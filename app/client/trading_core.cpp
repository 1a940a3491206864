/*
 * Links the order windows with the broker core in two directions. A fill event is checked against
 * the accounts open in the windows and, if one matches, turned into the texts of a toast.
 * CheckRealtimes() collects the stocks still in use by windows, positions and open orders, and
 * unregisters the rest. Neither path keeps a window or core pointer between calls, so both may be
 * replaced in the meantime.
 */
#include "app/client/trading_core.h"

#include <set>
#include <utility>
#include <vector>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/client/notification_stack.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace {

using OpenApi::Core::TOpenApiCore;
using OpenApi::Core::Factory::CurrentOpenApiCore;
using OpenApi::Types::OrderTypeText;
using OpenApi::Types::TRealTimeItemDataType;
using OpenApi::Types::TRTOrderStatus;

constexpr char kTitleFormat[] = "[%s체결]";
// Takes the price first and then the quantity, in the order of the call in OnRTOrderData().
constexpr char kPriceQtyFormat[] = "%.0n원 %.0n주";
constexpr char kClosingFormat[] = "%s체결 되었습니다.";

// Both loops over the windows run through this list. A new layout needs an entry here and a larger
// FForms array, which is indexed by the enum value.
constexpr TTavuTradingFormLayout kLayouts[] = {TTavuTradingFormLayout::Complex,
                                                TTavuTradingFormLayout::Simple};

// The account of a showing order window, when its password was verified; else empty.
std::string VerifiedAcctNo(const ITavuTradingForm* form, const TOpenApiCore* core) {
  // The null test must come first, as it guards the IsShowing() call. Without a broker core no
  // password can count as verified.
  if (form == nullptr || !form->IsShowing() || core == nullptr) return {};
  std::string acctNo = form->SelectedAcctNo();
  if (!core->Accounts()->IsAcctPwdVerified(acctNo)) return {};
  return acctNo;
}

}  // namespace

void TTavuTradingForms::Register(TTavuTradingFormLayout layout, ITavuTradingForm* form) {
  // Replaces whatever was registered for the layout without freeing it; the registry owns no
  // window. Passing null therefore clears the slot, whichever window was in it.
  FForms[static_cast<int>(layout)] = form;
}

ITavuTradingForm* TTavuTradingForms::Form(TTavuTradingFormLayout layout) const {
  return FForms[static_cast<int>(layout)];
}

bool TTavuTradingForms::IsShowing(TTavuTradingFormLayout layout) const {
  const ITavuTradingForm* form = Form(layout);
  return form != nullptr && form->IsShowing();
}

TTavuTradingForms& TavuTradingForms() {
  static TTavuTradingForms forms;  // plain pointers: nothing to free
  return forms;
}

bool IsTavuTradingFormComplexShowing() {
  return TavuTradingForms().IsShowing(TTavuTradingFormLayout::Complex);
}

bool IsTavuTradingFormSimpleShowing() {
  return TavuTradingForms().IsShowing(TTavuTradingFormLayout::Simple);
}

TTradingCore::TTradingCore(platform::MessageLoop* loop) : FRealtimeCheckTimer(loop) {
  FRealtimeCheckTimer.SetEnabled(false);
  FRealtimeCheckTimer.SetInterval(kRealtimeCheckIntervalMs);
  FRealtimeCheckTimer.SetOnTimer([this] { CheckRealtimes(); });
  // Subscribing comes last, when the object is completely set up. The subscriptions are also the
  // last member, so they are destroyed before the timer.
  FOpenApiSubscriptions.Register(this, &TTradingCore::OnRTOrderData);
}

TTradingCore::~TTradingCore() = default;

void TTradingCore::OnRTOrderData(const TRTOrderDataEvent& event) {
  const TRTOrderData& data = event.Data();
  const TOpenApiCore* core = CurrentOpenApiCore();
  bool matches = false;
  for (TTavuTradingFormLayout layout : kLayouts) {
    const std::string acctNo = VerifiedAcctNo(TavuTradingForms().Form(layout), core);
    // The test for an empty account is needed: a closed window yields an empty text, which would
    // otherwise match an event that has no account number.
    matches = matches || (!acctNo.empty() && platform::SameText(acctNo, data.AcctNo));
  }
  if (!matches) return;
  if (data.OrderStatus != TRTOrderStatus::rosChekeyol) return;

  const std::string_view orderTypeText = OrderTypeText(data.OrderType);
  TNotiData notiData;
  notiData.StockCode = data.ItemCode;
  notiData.StockName = data.ItemName;
  notiData.OrderType = data.OrderType;
  notiData.TitleText = platform::Format(kTitleFormat, orderTypeText);
  notiData.DetailText1 = data.ItemName;
  notiData.DetailText2 = platform::Format(kPriceQtyFormat, data.ChePrice, data.CheQty);
  notiData.DetailText3 = platform::Format(kClosingFormat, orderTypeText);
  NotificationStack().New(notiData);
}

void TTradingCore::CheckRealtimes() {
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core == nullptr) return;
  // A stock that is shown in both windows, held and on order is kept just once.
  std::set<std::string> needed;
  for (TTavuTradingFormLayout layout : kLayouts) {
    const ITavuTradingForm* form = TavuTradingForms().Form(layout);
    // Showing is enough here; unlike for a toast, the account's password plays no part.
    if (form != nullptr && form->IsShowing()) needed.insert(form->StockCode());
  }
  const auto& positions = *core->JangoItems();
  for (int i = 0; i < positions.Count(); ++i) needed.insert(positions.Items(i)->ItemCode);
  const auto& orders = *core->MicheItems();
  for (int i = 0; i < orders.Count(); ++i) needed.insert(orders.Items(i)->ItemCode());

  // The registrations are collected first and ended afterwards, because ending them inside the
  // iteration could change the very data being iterated. The type is kept with the code, since a
  // registration is ended by both.
  std::vector<std::pair<TRealTimeItemDataType, std::string>> unneeded;
  core->IterateRealtimeItemData([&](const std::string& itemCode, TRealTimeItemDataType type) {
    if (needed.count(itemCode) == 0) unneeded.emplace_back(type, itemCode);
  });
  for (const auto& [type, itemCode] : unneeded) core->UnregisterRealTimeItem(type, itemCode);
}

TTradingCore& TradingCore() { return platform::Singleton<TTradingCore>::Instance(); }
