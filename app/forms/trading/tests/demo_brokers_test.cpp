// The demo's three brokers as installed: each stand-in in the folder its back end loads it from,
// with its built-in scenario, over the stock master of the demo application server. Through each
// broker a user logs in, sees the accounts, opens the order window on its default stock, buys,
// and finds the fill in the window's position list under the master's name, valued at the
// universe's price.

#include "app/forms/trading/tavu_trading_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/broker/jango_items.h"
#include "app/brokers/open_api_brokers.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/ui/spin_edit.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/qt/virtual_tree.h"
#include "platform/singletons.h"
#include "standins/universe/demo_universe.h"
#include "testing/peers/appserver/demo_server.h"
#include "testing/qt_app.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

// Runs one end-to-end scenario once per entry of kBrokers, on a virtual loop whose time moves only
// when the test advances it. SetUp has to put the libraries, dialogs, stock master and broker
// creators in place before the body asks for a core. The body then goes step by step, and after
// each asynchronous request RunUntil pumps events until the result shows in the core or the form.
// Windows, creators and singletons are process-wide, so TearDown clears them for the next broker.
TAVU_QT_TEST_APP();

namespace {

namespace fs = std::filesystem;
using OpenApi::Core::TLoginInfo;
using OpenApi::Core::TLoginResult;
using OpenApi::Core::TOpenApiCore;
using OpenApi::Core::Factory::TOpenApiCoreMan;
using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::TOpenApiEvent;
using OpenApi::Types::TOpenApiServerType;
using OpenApi::Types::TOpenApiType;
using Side = TTavuTradingForm::TTradeSide;

// One library to link into the temporary program folder: built is the link's target, folder and
// name make up the link's path.
struct Library {
  const char* built;
  const char* folder;  // of the program folder, where the back end looks
  const char* name;
};

// A broker as the demo offers it: its stand-in's files and the demo logins of its scenario.
struct Broker {
  // Also ends the generated test name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* label;
  TOpenApiType type;
  std::vector<Library> libraries;
  const char* user;
  const char* password;
  const char* certPassword;
  bool forceRealServer;
  const char* account;
  // May be empty; the test still submits it and waits for the account to count as verified.
  const char* accountPassword;
};

const Broker kBrokers[] = {
    {"Quorel", TOpenApiType::oatQuorel, {{TAVU_QUORELAPI, "Quorel", "libQuorelAPI.so"}},
     "demo01", "demo1234", "cert5678", false, "201234567801", "0000"},
    {"Kiwoom", TOpenApiType::oatKiwoom,
     {{TAVU_KHOPENAPI, "OpenAPI", "libKHOpenAPI.so"}, {TAVU_OPCODEAPI, "OpenAPI", "libOpCodeAPI.so"}},
     "kwtrader", "demo", "", false, "8012345611", ""},
    {"Kyobo", TOpenApiType::oatKyobo, {{TAVU_KYOBO_CONTROL, "Kyobo", "libKyoboControl.so"}},
     "kyobouser", "", "", true, "12345678901", "1234"},
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing parameter
// would be printed as raw bytes.
void PrintTo(const Broker& broker, std::ostream* out) { *out << broker.label; }

// Members are destroyed in reverse order after TearDown, so the program folder that the libraries
// were linked into goes last.
class DemoBrokersTest : public ::testing::TestWithParam<Broker> {
 protected:
  void SetUp() override {
    for (const Library& library : GetParam().libraries) {
      const fs::path folder = program_.Path() / library.folder;
      // Succeeds when the folder already exists, which the entry with two libraries in one folder
      // relies on.
      fs::create_directories(folder);
      fs::create_symlink(library.built, folder / library.name);
    }
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    // The master as the demo's data server sends it.
    const TJsonArray frame =
        TJsonArray::parse(tavu_testing::DemoAppServer::StockMasterFrame(1));
    TJsonArray master = TJsonArray::array();
    // Element 1 of the frame is the list of stocks; each entry is itself an array, of which only
    // element 0, the stock data, goes into the master.
    for (const auto& entry : frame[1]) master.push_back(entry[0]);  // [[stock data], ...]
    ASSERT_TRUE(StockItems().FromJA(master));
    OpenApi::Brokers::RegisterBrokerCores();
    // Subscribed before any login is requested, so the result cannot arrive unheard; this is the
    // key that TearDown unregisters.
    OpenApiEvents().Subscribe<TOpenApiEvent<TLoginResult>>(
        this, [this](const TOpenApiEvent<TLoginResult>& e) { logins_.push_back(e.Data()); });
  }
  // Windows go first, while the cores and singletons they use still exist. Deleting a layout that
  // was never created is a no-op on null.
  void TearDown() override {
    for (auto type : {TTavuTradingFormType::stComplex, TTavuTradingFormType::stSimple}) {
      delete ExistingTavuTradingForm(type);
    }
    OpenApiEvents().Unregister(this);
    for (TOpenApiType type :
         {TOpenApiType::oatKiwoom, TOpenApiType::oatKyobo, TOpenApiType::oatQuorel}) {
      OpenApi::Core::Factory::RegisterOpenApiCoreCreator(type, nullptr);
    }
    platform::SetDialogs(nullptr);
    platform::ResetForTesting();
  }

  // Runs the loop's time forward in steps until `condition` holds, at most `limitMs`.
  template <class Condition>
  bool RunUntil(Condition&& condition, int limitMs = 30000) {
    // With the default limit, elapsed runs 0, 100, ... 30000, which gives 301 checks. Each pass
    // handles pending Qt events before testing the condition, and only then moves time on, so a
    // condition that already holds costs no virtual time.
    constexpr int kStepMs = 100;
    for (int elapsed = 0; elapsed <= limitMs; elapsed += kStepMs) {
      QApplication::processEvents();
      if (condition()) return true;
      loop_.Advance(std::chrono::milliseconds(kStepMs));
    }
    // The last advance may have brought the result, so the condition is tested once more.
    return condition();
  }

  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop loop_;
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  std::vector<TLoginResult> logins_;
};

TEST_P(DemoBrokersTest, LogsInAndBuysTheOrderWindowsStockWhichFillsIntoThePositionList) {
  const Broker& broker = GetParam();
  const std::string code = TTavuTradingForm::kDefaultStockCode;
  const demo_universe::Stock* stock = demo_universe::FindStock(code);
  ASSERT_NE(stock, nullptr);
  ASSERT_NE(StockItems().Find(code), nullptr);
  EXPECT_EQ(StockItems().Find(code)->StockName(), stock->name);

  TOpenApiCore* core = TOpenApiCoreMan::Instance().OpenApiCore(broker.type, TOpenApiServerType::stProd);
  ASSERT_NE(core, nullptr);
  // The links made in SetUp must exist by now, since this is where the libraries are loaded.
  core->CheckTryToLoadLibs();
  ASSERT_TRUE(core->IsLibLoaded());
  core->RequestLogin(TLoginInfo::Create(broker.user, broker.password, broker.certPassword,
                                        TOpenApiServerType::stProd, false, false,
                                        broker.forceRealServer),
                     nullptr);
  // Waiting for a non-empty list also makes the back() calls below valid.
  ASSERT_TRUE(RunUntil([&] { return !logins_.empty(); }));
  ASSERT_TRUE(logins_.back().IsSuccess) << logins_.back().ErrorMsg;
  // Accounts are awaited separately, as a login result alone does not show that the list is
  // filled.
  ASSERT_TRUE(RunUntil([&] { return core->Accounts()->Count() > 0; }));
  EXPECT_NE(core->Accounts()->Find(broker.account), nullptr);
  // Every stock of the master is the broker's too.
  ASSERT_NE(core->TradeItems()->Find(code), nullptr);

  TTavuTradingForm& form = TavuTradingFormComplex();
  form.show();
  ASSERT_TRUE(RunUntil([&] { return form.HasTradeItem(); }));
  // findData gives -1 when no entry carries the account; the selection then stays as it is and the
  // assertion below decides.
  const int account = form.AcctNoCombBox()->findData(QString::fromUtf8(broker.account));
  if (account >= 0) form.AcctNoCombBox()->setCurrentIndex(account);
  ASSERT_EQ(form.GetSelectedAcctNo(), broker.account);
  form.AcctPwdEdit()->setText(QString::fromUtf8(broker.accountPassword));
  form.SubmitAcctPwd();
  ASSERT_TRUE(RunUntil([&] { return core->Accounts()->IsAcctPwdVerified(broker.account); }));

  form.SetPriceFromScreen(stock->basePrice);
  form.QtyBox(Side::Buy)->SetValueAsInteger(3);
  form.PlaceOrder(Side::Buy);
  // The streamed part is evaluated only on failure, so front() is never called on an empty list.
  EXPECT_TRUE(dialogs_->Messages().empty()) << dialogs_->Messages().front().text;

  // Fills may come in parts: a position of 2 keeps the loop running, 3 or more ends it. The null
  // check covers the time before the position exists.
  ASSERT_TRUE(RunUntil([&] {
    auto position = core->JangoItems()->FindCash(code);
    return position && position->TotalQty() >= 3;
  })) << form.TradeMsgText();
  const auto position = core->JangoItems()->FindCash(code);
  EXPECT_EQ(position->ItemName, stock->name);
  // Matches because the order was entered at the same base price.
  EXPECT_EQ(position->MesuPrice, stock->basePrice);

  form.SetTradeInfoTabType(TTradeInfoTabType::tiJango);
  auto* jango = form.findChild<platform::qt::TVirtualStringTree*>("JangoVST");
  ASSERT_NE(jango, nullptr);
  ASSERT_TRUE(RunUntil([&] {
    // Each poll walks the tree again from its first node, so rows added since the last poll are
    // found.
    for (auto node = jango->GetFirst(); node; node = jango->GetNext(node)) {
      if (jango->Text(node, 0) == stock->name) return true;
    }
    return false;
  }));
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoBrokersTest, ::testing::ValuesIn(kBrokers),
                         [](const ::testing::TestParamInfo<Broker>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
