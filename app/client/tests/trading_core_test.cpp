#include "app/client/trading_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/client/notification_stack.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using OpenApi::Core::TOpenApiCore;
using OpenApi::Core::Factory::TOpenApiCoreMan;
using OpenApi::Data::Accounts::TAccount;
using OpenApi::Data::JangoItems::TJangoItem;
using OpenApi::Data::MicheItems::TMicheItem;
using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::TOpenApiEventType;
using OpenApi::Types::TOpenApiServerType;
using OpenApi::Types::TOpenApiType;
using OpenApi::Types::TOrderType;
using OpenApi::Types::TRealTimeItemDataType;
using OpenApi::Types::TRTOrderStatus;
using TRTOrderData = TTradingCore::TRTOrderData;

constexpr char kAcctNo[] = "5501-23AB";

// An order window as the trading core sees it.
struct StandInForm : ITavuTradingForm {
  bool showing = true;
  std::string acctNo;
  std::string stockCode;
  bool IsShowing() const override { return showing; }
  std::string SelectedAcctNo() const override { return acctNo; }
  std::string StockCode() const override { return stockCode; }
};

// The dummy broker core as the current core, the order windows registered, toasts recorded.
class TradingCoreTest : public ::testing::Test {
 protected:
  // Both windows start hidden, so a test has to show one before a toast can appear. They are
  // registered by address and are members of this fixture.
  TradingCoreTest() {
    core_ = TOpenApiCoreMan::Instance().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stProd);
    SetNotificationStack(toasts_);
    TavuTradingForms().Register(TTavuTradingFormLayout::Complex, &complex_);
    TavuTradingForms().Register(TTavuTradingFormLayout::Simple, &simple_);
    complex_.showing = false;
    simple_.showing = false;
  }
  // This body runs before the members are destroyed, so the registry is cleared while the windows
  // still exist. The singletons are reset last, because the calls above still use shared state.
  ~TradingCoreTest() override {
    TavuTradingForms().Register(TTavuTradingFormLayout::Complex, nullptr);
    TavuTradingForms().Register(TTavuTradingFormLayout::Simple, nullptr);
    SetNotificationStack(nullptr);
    platform::ResetForTesting();
  }

  // Adds an account to the broker's list, where the verified flag of a fill's account is found.
  void AddAccount(const std::string& acctNo, bool verified) {
    auto account = std::make_shared<TAccount>();
    account->AcctNo = acctNo;
    account->AcctPwd = "0000";
    account->IsVerified = verified;
    core_->Accounts()->Add(account);
  }

  // A buy of 10 shares at 71500, which the toast shows as "71,500원 10주". Tests change single
  // fields, or pass another status to get an event that is not a fill.
  static TRTOrderData Fill(const std::string& acctNo, TRTOrderStatus status = TRTOrderStatus::rosChekeyol) {
    TRTOrderData data;
    data.AcctNo = acctNo;
    data.ItemCode = "005930";
    data.ItemName = "삼성전자";
    data.OrderStatus = status;
    data.OrderType = TOrderType::otBuy;
    data.ChePrice = 71500;
    data.CheQty = 10;
    return data;
  }

  // All order events are posted with the same event type, so the core tells a fill from a request
  // or confirmation by the OrderStatus in the data. The tests read the toasts right afterwards
  // without running the loop, so delivery has to happen within this call.
  static void Post(const TRTOrderData& data) {
    OpenApiEvents().Post<TRTOrderData>(nullptr, TOpenApiEventType::etNone, data);
  }

  tavu_testing::TempProgramFolder program_;  // for the log files
  tavu_testing::VirtualLoop loop_;
  // Belongs to the core manager; the fixture only borrows it.
  TOpenApiCore* core_ = nullptr;
  // Shared with the notification stack, so the test can read what was recorded there.
  std::shared_ptr<TRecordedNotifications> toasts_ = std::make_shared<TRecordedNotifications>();
  StandInForm complex_;
  StandInForm simple_;
};

TEST_F(TradingCoreTest, ABuyFillOfTheVerifiedAccountOfTheShowingComplexWindowShowsAToast) {
  AddAccount(kAcctNo, true);
  complex_.showing = true;
  complex_.acctNo = kAcctNo;
  // The result is not used. The call makes sure that the trading core exists before the event is
  // posted.
  TradingCore();

  Post(Fill(kAcctNo));

  const auto toasts = toasts_->Items();
  // Stops the test if there is no toast, as the lines below read the first element.
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].StockCode, "005930");
  EXPECT_EQ(toasts[0].StockName, "삼성전자");
  EXPECT_EQ(toasts[0].OrderType, TOrderType::otBuy);
  EXPECT_EQ(toasts[0].TitleText, "[매수체결]");
  EXPECT_EQ(toasts[0].DetailText1, "삼성전자");
  EXPECT_EQ(toasts[0].DetailText2, "71,500원 10주");
  EXPECT_EQ(toasts[0].DetailText3, "매수체결 되었습니다.");
}

TEST_F(TradingCoreTest, TheSideAndTheGroupingFollowTheFill) {
  AddAccount(kAcctNo, true);
  simple_.showing = true;
  simple_.acctNo = kAcctNo;
  TradingCore();
  TRTOrderData sell = Fill(kAcctNo);
  sell.OrderType = TOrderType::otSell;
  // Seven digits need two separators: 1234567 becomes "1,234,567원". The quantity is grouped in the
  // same way, 12000 as "12,000주".
  sell.ChePrice = 1234567;
  sell.CheQty = 12000;

  Post(sell);

  const auto toasts = toasts_->Items();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].TitleText, "[매도체결]");
  EXPECT_EQ(toasts[0].DetailText2, "1,234,567원 12,000주");
  EXPECT_EQ(toasts[0].DetailText3, "매도체결 되었습니다.");
}

TEST_F(TradingCoreTest, NothingShowsUnlessAFillOfAVerifiedAccountInAShowingWindow) {
  AddAccount(kAcctNo, true);
  AddAccount("9999-0001", false);
  TradingCore();
  struct Case {
    const char* what;
    bool showing;
    const char* selected;
    TRTOrderData data;
  };
  // Each row breaks one condition. In "no account selected" the window and the fill agree on an
  // empty number, but no account in the list has it, so equality alone is not enough.
  const Case kCases[] = {
      {"unverified account", true, "9999-0001", Fill("9999-0001")},
      {"window not showing", false, kAcctNo, Fill(kAcctNo)},
      {"another account selected", true, "9999-0001", Fill(kAcctNo)},
      {"no account selected", true, "", Fill("")},
      {"order confirmation", true, kAcctNo, Fill(kAcctNo, TRTOrderStatus::rosConfirm)},
      {"order request", true, kAcctNo, Fill(kAcctNo, TRTOrderStatus::rosRequest)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    complex_.showing = c.showing;
    complex_.acctNo = c.selected;
    Post(c.data);
    // The recorder is not emptied between rows, so a toast from one row would make the later rows
    // fail too.
    EXPECT_TRUE(toasts_->Items().empty());
  }
  // Neither window registered.
  TavuTradingForms().Register(TTavuTradingFormLayout::Complex, nullptr);
  // The last row left the complex window showing with this account selected, so the fill would
  // qualify if that window were still registered.
  Post(Fill(kAcctNo));
  EXPECT_TRUE(toasts_->Items().empty());
}

// The account list and the window hold "5501-23ab" while the fill says "5501-23AB". Both
// comparisons have to ignore case for the toast to appear.
TEST_F(TradingCoreTest, AccountNumbersThatDifferOnlyInLetterCaseMatch) {
  AddAccount("5501-23ab", true);
  complex_.showing = true;
  complex_.acctNo = "5501-23ab";
  TradingCore();

  Post(Fill("5501-23AB"));

  EXPECT_EQ(toasts_->Items().size(), 1u);
}

TEST_F(TradingCoreTest, NothingStartsTheRealtimeCleanUp) {
  TTradingCore& core = TradingCore();
  core.SetActive(true);
  EXPECT_TRUE(core.Active());
  // Being active does not start the periodic check, so the next test calls CheckRealtimes
  // directly.
  EXPECT_FALSE(core.IsRealtimeCheckTimerRunning());
}

TEST_F(TradingCoreTest, CheckRealtimesEndsOnlyTheRegistrationsNoOneNeeds) {
  complex_.showing = true;
  complex_.stockCode = "000001";  // shown in the order window
  simple_.showing = false;
  simple_.stockCode = "000005";  // in a window that is not showing
  // A held position keeps its code registered although no window shows it.
  auto position = std::make_shared<TJangoItem>();
  position->ItemCode = "000002";
  core_->JangoItems()->Add(position);
  // An open order does the same for 000003. Nothing refers to 000004, and 000005 is named only by
  // the hidden window.
  auto order = std::make_shared<TMicheItem>();
  order->SetOrderNo(7);
  order->SetItemCode("000003");
  core_->MicheItems()->Add(order);
  // Two data types for five codes make ten registrations. Six must remain, because a needed code
  // keeps both types and an unneeded one loses both.
  for (const char* code : {"000001", "000002", "000003", "000004", "000005"}) {
    core_->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, code, true);
    core_->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, code, true);
  }

  TradingCore().CheckRealtimes();

  std::vector<std::pair<std::string, TRealTimeItemDataType>> left;
  core_->IterateRealtimeItemData([&](const std::string& code, TRealTimeItemDataType type) {
    left.emplace_back(code, type);
  });
  // Sorting makes the result independent of the order in which the broker walks its registrations.
  // Pairs sort by code and then by the enum value of the type, which the expected list follows.
  std::sort(left.begin(), left.end());
  const std::vector<std::pair<std::string, TRealTimeItemDataType>> expected = {
      {"000001", TRealTimeItemDataType::rtiChekyeol}, {"000001", TRealTimeItemDataType::rtiHoga},
      {"000002", TRealTimeItemDataType::rtiChekyeol}, {"000002", TRealTimeItemDataType::rtiHoga},
      {"000003", TRealTimeItemDataType::rtiChekyeol}, {"000003", TRealTimeItemDataType::rtiHoga},
  };
  EXPECT_EQ(left, expected);
}

TEST(NotificationStack, TheRecorderKeepsTheLatestToasts) {
  TRecordedNotifications recorder;
  // Five more than fit are added, numbered from 0. The oldest five, 0 to 4, must be gone, leaving
  // "5" in front and kMaxKept + 4 at the back.
  for (size_t i = 0; i < TRecordedNotifications::kMaxKept + 5; ++i) {
    TNotiData data;
    data.StockCode = std::to_string(i);
    recorder.New(data);
  }
  const auto items = recorder.Items();
  ASSERT_EQ(items.size(), TRecordedNotifications::kMaxKept);
  EXPECT_EQ(items.front().StockCode, "5");
  EXPECT_EQ(items.back().StockCode, std::to_string(TRecordedNotifications::kMaxKept + 4));
}

}  // namespace
