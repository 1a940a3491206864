// Every entry of the main window's bar and menus against the demo as a user's start runs it: the
// demo application server with its defaults, a mosquitto with the program's account and the
// Quorel stand-in with its shipped scenario, signed in through the login window's id tab. Each
// entry opens its window, and the window shows rows or a loaded page within a bounded time; an
// entry the table does not know fails too.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/brokers/open_api_brokers.h"
#include "app/client/mqtt_client_base.h"
#include "app/client/server_settings.h"
#include "app/client/ui/program_entry.h"
#include "app/forms/forms_entry.h"
#include "app/forms/login_form_ex.h"
#include "app/forms/main_action_list.h"
#include "app/forms/main_form.h"
#include "app/forms/trading/tavu_trading_form.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/my_message_dlg.h"
#include "platform/dialogs.h"
#include "platform/message_loop.h"
#include "platform/qt/loop_driver.h"
#include "platform/qt/virtual_tree.h"
#include "platform/qt/web_view.h"
#include "testing/mosquitto_broker.h"
#include "testing/page_script.h"
#include "testing/peers/appserver/demo_server.h"
#include "testing/qt_app.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The demo road of the login window (the stand-in's shipped scenario).
constexpr char kUserId[] = "demo01";
constexpr char kUserPwd[] = "demo1234";
constexpr char kCertPwd[] = "cert5678";

// Only a failing entry waits this long: a sanitized build on two busy cores starts page
// processes slowly.
constexpr auto kEntryLimit = 60s;
constexpr auto kStartLimit = 60s;
// The page engine's first start, with its processes.
constexpr auto kFirstPageLimit = 120s;
// Pages are asked for their state no more often than this.
constexpr auto kPageProbeInterval = 250ms;

// One entry of the bar or of a menu. `button`: the bar button pressed; null: the menu's action
// is triggered. `needs`: the lists (tree names), pages (browser names) and labels of the window
// that must show data; empty: any list with rows or any loaded page of the window. `pageText`: a page
// counts only once its body shows text (the messenger's rooms, the company page).
struct Entry {
  const char* caption;
  const char* button;
  const char* action;
  std::vector<std::string> needs;
  bool pageText = false;
};

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> kEntries = {
      // The order window, first with its company page and its eight lists; opened again it
      // keeps its stock.
      {"타부종합주문", nullptr, "acShowTavuForm",
       {"EmbeddedWB", "CorpPerfVST", "MajorStockHoldersVST", "ExecutivesVST", "WatchStockVST",
        "SPLogicVST", "VPLogicVST", "PFVST", "StockSocreTotalVST"},
       true},
      {"트레이딩", "TradingButton", "acShowTavuTrading", {}},
      {"타부간편주문", nullptr, "acShowSimplorOrder", {}},
      {"증시전광판A", nullptr, "acShowTreeMapChartA", {}},
      {"증시전광판B", nullptr, "acShowTreeMapChartB", {}},
      {"종합포착", "TotalPickupsButton", "acShowTotalPickups", {}},
      {"수급포착", "SPLogicButton", "acShowSPLogicForm", {}},
      {"차트포착", "VPLogicButton", "acShowVPLogicForm", {}},
      {"실적포착", "rkGlassButton4", "acShowPerfGoldLogicForm", {}},
      {"종목점수", "rkGlassButton3", "acShowStockScore", {}},
      {"시황 브리핑", nullptr, "acMCBriefing", {}, true},
      {"실적테마", nullptr, "acShowStockTheme1", {}},
      {"장기테마", nullptr, "acShowStockTheme2", {}},
      {"단기테마", nullptr, "acShowStockTheme3", {}},
      {"업종상위", nullptr, "acShowStockTheme4", {}},
      {"TOP 100", nullptr, "acShowCRRank", {}},
      {"신고가 리스트", nullptr, "acShowHPriceForm", {}},
      {"실시간 VI", nullptr, "acShowRealtimeVI", {}},
      {"종목 키워드 검색", nullptr, "acShowSearchStock", {}},
      {"지수분차트", nullptr, "acIndexMChart", {}},
      {"코스피 지수 차트", nullptr, "acIndexChartKospi", {}},
      {"코스닥 지수 차트", nullptr, "acIndexChartKosdaq", {}},
      {"시가총액 상위", nullptr, "acShowTopMarketCapForm", {}},
      {"관심종목", "rkGlassButton6", "acShowWatchStocksForm", {}},
      {"전문가 브리핑", nullptr, "acXPBriefing", {}, true},
      {"라이브 방송", nullptr, "acShowLiveStream", {}},
      {"TOP공략주", nullptr, "acShowExpert", {}},
      {"종목압축", nullptr, "acShowStockComp", {}},
      // The user's page shows the signed-in user and the user's expert.
      {"마이메뉴", "MyMenuButton", "acMyPage", {"MyIdLabel", "ExpertLabel"}},
  };
  return kEntries;
}

const Entry* FindEntry(const std::string& action) {
  for (const Entry& entry : Entries()) {
    if (action == entry.action) return &entry;
  }
  return nullptr;
}

std::set<QWidget*> VisibleWindows() {
  std::set<QWidget*> windows;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) windows.insert(window);
  }
  return windows;
}

bool HasRows(const platform::qt::TVirtualStringTree& tree) { return tree.VisibleCount() > 0; }

// What a window shows, probed again and again while an entry waits.
class WindowProbe {
 public:
  WindowProbe(std::vector<std::string> needs, bool pageText)
      : needs_(std::move(needs)), page_text_(pageText) {}

  // True when every needed list and page shows data in one of the windows (with no needs: when
  // any list has rows or any page has loaded).
  bool Shows(const std::vector<QPointer<QWidget>>& windows) {
    std::vector<platform::qt::TVirtualStringTree*> trees;
    std::vector<platform::qt::TEdgeBrowser*> browsers;
    std::vector<QLabel*> labels;
    for (const QPointer<QWidget>& window : windows) {
      if (window.isNull()) continue;
      // The two classes have no meta-object of their own: findChildren would take any widget.
      for (QWidget* child : window->findChildren<QWidget*>()) {
        if (auto* tree = dynamic_cast<platform::qt::TVirtualStringTree*>(child)) trees.push_back(tree);
        if (auto* browser = dynamic_cast<platform::qt::TEdgeBrowser*>(child)) browsers.push_back(browser);
        if (auto* label = qobject_cast<QLabel*>(child)) labels.push_back(label);
      }
    }
    missing_.clear();
    if (needs_.empty()) {
      for (auto* tree : trees) {
        if (HasRows(*tree)) return true;
      }
      for (auto* browser : browsers) {
        if (PageLoaded(*browser)) return true;
      }
      missing_ = "no list with rows among " + std::to_string(trees.size()) + ", no loaded page among " +
                 std::to_string(browsers.size());
      return false;
    }
    for (const std::string& name : needs_) {
      bool shown = false;
      bool found = false;
      for (auto* tree : trees) {
        if (tree->objectName().toStdString() != name) continue;
        found = true;
        shown = shown || HasRows(*tree);
      }
      for (auto* browser : browsers) {
        if (browser->objectName().toStdString() != name) continue;
        found = true;
        shown = shown || PageLoaded(*browser);
        if (!shown) missing_ += " (page " + last_state_[browser] + ")";
      }
      for (QLabel* label : labels) {
        if (label->objectName().toStdString() != name) continue;
        found = true;
        shown = shown || !label->text().trimmed().isEmpty();
      }
      if (!shown) missing_ += (found ? " empty:" : " missing:") + name;
    }
    return missing_.empty();
  }
  const std::string& Missing() const { return missing_; }

 private:
  // The page finished loading from the demo's server and is no error page.
  bool PageLoaded(platform::qt::TEdgeBrowser& browser) {
    if (loaded_.count(&browser) != 0) return true;
    // No page yet: a script would get no answer.
    if (browser.LocationURL().empty()) return false;
    const auto now = std::chrono::steady_clock::now();
    auto& last = probed_[&browser];
    if (now - last < kPageProbeInterval) return false;
    last = now;
    const std::string answer = tavu_testing::RunPageScript(
        browser,
        "(function(){var t=document.body?document.body.innerText:'';"
        "return [document.readyState,location.href,t.indexOf('Not Found')>=0,"
        "t.trim().length];})()",
        nullptr);
    const nlohmann::json state = nlohmann::json::parse(answer, nullptr, false);
    last_state_[&browser] = answer;
    if (!state.is_array() || state.size() != 4) return false;
    const bool loaded = state[0] == "complete" && state[1].is_string() &&
                        state[1].get<std::string>().rfind("http", 0) == 0 && state[2] == false &&
                        (!page_text_ || state[3] != 0);
    if (loaded) loaded_.insert(&browser);
    return loaded;
  }

  std::vector<std::string> needs_;
  bool page_text_;
  std::string missing_;
  std::set<platform::qt::TEdgeBrowser*> loaded_;
  std::map<platform::qt::TEdgeBrowser*, std::chrono::steady_clock::time_point> probed_;
  std::map<platform::qt::TEdgeBrowser*, std::string> last_state_;
};

class DemoWindowsTest : public ::testing::Test {
 protected:
  DemoWindowsTest()
      : account_(TMQTTAccountSettings::Defaults()), broker_(account_.UserName, account_.Password) {}

  void SetUp() override {
    ASSERT_TRUE(broker_.Start()) << broker_.Error();
    // The demo server as `scripts/run` starts it: its defaults and the broker's account.
    tavu_testing::DemoServerOptions options;
    options.MQTTPort = broker_.Port();
    options.MQTTUserName = account_.UserName;
    options.MQTTPassword = account_.Password;
    demo_ = std::make_unique<tavu_testing::DemoAppServer>(options);
    ASSERT_TRUE(demo_->Start()) << demo_->Error();
    // The installed layout's broker folder.
    fs::create_directories(program_.Path() / "Quorel");
    fs::create_symlink(TAVU_QUORELAPI, program_.Path() / "Quorel/libQuorelAPI.so");

    // The program's services, as its main function installs them.
    MyLogEx();
    MySettings();
    SetMainLoop(&loop_);
    OpenApi::Brokers::RegisterBrokerCores();
    InstallKoreanDialogTexts();
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    // The servers the run script writes into the settings.
    TServerSettings& settings = ServerSettings();
    settings.Host = "127.0.0.1";
    settings.DataWebSocketPort = demo_->DataPort();
    settings.MemberWebSocketPort = demo_->MemberPort();
    settings.HttpPort = demo_->HttpPort();
    settings.MQTTPort = broker_.Port();
    TWebPageSettings pages = MySettings().WebPages();
    pages.MakerWebHost = "http://127.0.0.1:" + std::to_string(demo_->HttpPort());
    MySettings().SetWebPages(pages);
    MySettings().SetIsQuorelUserIdLogin(true);
  }

  void TearDown() override {
    SetMainLoop(nullptr);
    platform::SetDialogs(nullptr);
  }

  // The login window as the user fills it and presses the id login.
  QDialog* LoginForm() {
    TLoginFormEx& form = LoginFormEx();
    QTimer::singleShot(0, &form, [this, &form] {
      // The maker's page beside the fields and the brokers' login pages, from the demo.
      WindowProbe probe({"EdgeBrowser", "KiwoomLoginBrowser", "KyoboLoginBrowser"}, true);
      const std::vector<QPointer<QWidget>> windows{&form};
      if (!tavu_testing::ProcessEventsUntil([&] { return probe.Shows(windows); }, kStartLimit)) {
        results_.push_back("login window:" + probe.Missing());
      }
      form.UserIdEdit()->setText(kUserId);
      form.UserPwdEdit()->setText(kUserPwd);
      form.CertPwdEdit()->setText(kCertPwd);
      auto* press = form.findChild<QPushButton*>("UserIdLoginButton");
      if (press != nullptr) press->click();
    });
    return &form;
  }

  // Opens each entry in turn, waits for its data and closes what it opened.
  void WalkEntries() {
    TMainForm* main = ExistingMainForm();
    if (main == nullptr) return;
    started_ = true;
    // Every visible entry of the bar's menus is in the table.
    for (QToolButton* button : main->findChildren<QToolButton*>()) {
      if (button->menu() == nullptr || button->isHidden()) continue;
      for (QAction* action : button->menu()->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        const std::string name = action->objectName().toStdString();
        if (FindEntry(name) == nullptr) unknown_.push_back(name + " " + action->text().toStdString());
        reachable_.insert(name);
      }
    }
    for (const Entry& entry : Entries()) {
      if (entry.button == nullptr) continue;
      auto* button = main->findChild<QAbstractButton*>(entry.button);
      if (button != nullptr && !button->isHidden()) reachable_.insert(entry.action);
    }
    // The session's first page starts the page engine, which on a busy machine takes longer than
    // an entry may: it is waited for once here, as a user waits for it once.
    {
      QWidget holder;
      auto* browser = new platform::qt::TEdgeBrowser(&holder);
      browser->setObjectName("FirstPage");
      browser->Navigate("http://127.0.0.1:" + std::to_string(demo_->HttpPort()) +
                        "/TAVU/DataFiles/StockInfo/005930.html");
      WindowProbe probe({"FirstPage"}, false);
      const bool loaded = tavu_testing::ProcessEventsUntil(
          [&] { return probe.Shows({QPointer<QWidget>(&holder)}); }, kFirstPageLimit);
      if (!loaded) results_.push_back("the first page:" + probe.Missing());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const Entry& entry : Entries()) {
      if (reachable_.count(entry.action) == 0) continue;
      results_.push_back(Open(*main, entry));
    }
  }

  std::string Open(TMainForm& main, const Entry& entry) {
    const std::set<QWidget*> before = VisibleWindows();
    QAction* action = MainActionList().Action(entry.action);
    if (action == nullptr || !action->isEnabled()) return std::string(entry.caption) + ": disabled";
    if (entry.button != nullptr) {
      auto* button = main.findChild<QAbstractButton*>(entry.button);
      if (button == nullptr) return std::string(entry.caption) + ": no button";
      button->click();
    } else {
      action->trigger();
    }
    std::vector<QPointer<QWidget>> opened;
    WindowProbe probe(entry.needs, entry.pageText);
    const bool shown = tavu_testing::ProcessEventsUntil(
        [&] {
          for (QWidget* window : VisibleWindows()) {
            if (before.count(window) == 0 && window != &main) {
              bool known = false;
              for (const auto& w : opened) known = known || w == window;
              if (!known) opened.emplace_back(window);
            }
          }
          return !opened.empty() && probe.Shows(opened);
        },
        kEntryLimit);
    std::string failure;
    std::printf("%s: %s\n", entry.caption, shown ? "shows data" : "nothing");
    std::fflush(stdout);
    if (opened.empty()) {
      failure = std::string(entry.caption) + ": no window opened";
    } else if (!shown) {
      failure = std::string(entry.caption) + ":" + probe.Missing();
      for (const QPointer<QWidget>& window : opened) {
        if (auto* trading = dynamic_cast<TTavuTradingForm*>(window.data())) {
          failure += " html=" + std::to_string(trading->StockInfoHtml().size()) +
                     " loading=" + std::to_string(trading->StockInfoLoading()) +
                     " url=" + trading->StockInfoBrowser()->LocationURL();
        }
      }
    }
    for (const QPointer<QWidget>& window : opened) {
      if (!window.isNull()) window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return failure;
  }

  TMQTTAccountSettings account_;
  tavu_testing::MosquittoBroker broker_;
  std::unique_ptr<tavu_testing::DemoAppServer> demo_;
  tavu_testing::TempProgramFolder program_;
  platform::MessageLoop loop_;
  platform::qt::LoopDriver driver_{loop_};
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  bool started_ = false;
  std::set<std::string> reachable_;
  std::vector<std::string> unknown_;
  std::vector<std::string> results_;
};

TEST_F(DemoWindowsTest, EveryEntryOfTheBarAndItsMenusShowsData) {
  TEntryWindows windows;
  windows.LoginForm = [this] { return LoginForm(); };
  windows.MainForm = [this]() -> QWidget* {
    ShowMainForm();
    TMainForm* main = ExistingMainForm();
    QTimer::singleShot(0, main, [this] {
      TMainForm* form = ExistingMainForm();
      // The session's first data: the stock master, and the user's experts, who bring the
      // experts' menu.
      tavu_testing::ProcessEventsUntil(
          [form] {
            return StockItems().Count() == tavu_testing::DemoAppServer::StockCount(1) &&
                   form->ExpertsButton()->isVisible();
          },
          kStartLimit);
      WalkEntries();
      form->close();
    });
    return main;
  };
  TProgramEntry entry(windows);
  EXPECT_EQ(entry.Run(), TProgramEntry::TEnd::MainFormClosed);
  entry.Halt();
  ASSERT_TRUE(started_);
  EXPECT_EQ(unknown_, std::vector<std::string>{});
  for (const std::string& result : results_) EXPECT_EQ(result, "");
  EXPECT_EQ(reachable_.size(), Entries().size());
}

}  // namespace
