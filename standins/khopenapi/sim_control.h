#pragma once
// The simulated broker behind the stand-in control (folder-internal): one per loaded library, it
// holds the scenario, the scripted outcomes, the open orders and positions, and posts the
// control's events. Loop thread only, as the control.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/message_loop.h"
#include "platform/message_windows.h"
#include "platform/text.h"
#include "platform/weak_ptr.h"
#include "standins/khopenapi/kh_sim.h"

namespace kh_sim {

using nlohmann::json;

const char* DefaultScenarioJson();

// One open order of the simulated account.
struct Order {
  int no = 0;
  std::string account, code, hoga;
  int side = 2;  // "1" sell, "2" buy
  int qty = 0, price = 0, remaining = 0, orgNo = 0;
  bool credit = false;
};

struct Position {
  std::string code;
  int64_t qty = 0, price = 0;
};

}  // namespace kh_sim

struct KHOpenAPIControl {
  KHOpenAPIEvents events{};
  platform::MessageLoop* loop = nullptr;
  // Posted events of a destroyed control go quiet.
  platform::WeakFactory<KHOpenAPIControl> weak{this};
};

namespace kh_sim {

class Sim {
 public:
  static Sim& Instance();
  void Reset();
  bool LoadScenario(const std::string& text);

  // ----- the control -----
  KHOpenAPIControl* Create(const KHOpenAPIEvents* events);
  void Destroy(KHOpenAPIControl* control);
  void Count(const char* name) { ++calls_[name]; }
  int Calls(const std::string& name) const;
  int CommConnect(KHOpenAPIControl* control);
  int CommRqData(KHOpenAPIControl* control, const std::string& rqName, const std::string& trCode,
                 const std::string& screenNo);
  void SetInputValue(const std::string& id, const std::string& value) {
    inputs_.push_back(json::array({id, value}));
  }
  std::string GetCommData(const std::string& record, int index, const std::string& item) const;
  int GetRepeatCnt(const std::string& record) const;
  std::string GetCommRealData(const std::string& code, int fid) const;
  std::string GetChejanData(int fid) const;
  int SendOrder(KHOpenAPIControl* control, const json& order);

  // With "orders": {"fill": "auto"} (the built-in scenario) an accepted order fills in full after
  // "fillDelayMs", at its price or, at the market, at the stock's.
  void ScheduleFill(KHOpenAPIControl* control, const Order& accepted);
  int FillOrder(int orderNo, int qty, int price);
  int PushChejan(const std::string& gubun, const json& fids);
  int PushReal(const std::string& key, const std::string& type, json fids);
  int Drop();
  int RaiseMsgNow(const std::string& scr, const std::string& rq, const std::string& tr,
                  const std::string& msg);
  int SetRealReg(const std::string& screen, const std::string& codes, const std::string& fids,
                 const std::string& opt);
  std::string KoaFunctions(const std::string& name, const std::string& param);
  std::string LoginInfo(const std::string& tag) const;
  std::string CodeList(const std::string& market) const;
  const json* CodeItem(const std::string& code) const;

  // The demo universe's stocks that the scenario does not list, after its own.
  void AddUniverse();

  // The first listing of each code, by market and place (JSON items keep no stable address).
  void IndexCodes();
  int MarketType(const std::string& code) const;
  bool Connected() const { return connected_; }
  void ScriptLogin(int code) { loginScripts_.push_back(code); }
  void ScriptRequest(const std::string& tr, json outcome) {
    requestScripts_[tr].push_back(std::move(outcome));
  }
  void ScriptOrder(json outcome) { orderScripts_.push_back(std::move(outcome)); }
  void SetReply(const std::string& tr, json reply) { scenario_["replies"][tr] = std::move(reply); }
  void SetLoginWindow(bool enabled) { loginWindowEnabled_ = enabled; }
  int ShowUpdatePrompt();
  json State() const;

 private:
  Sim() { LoadScenario(DefaultScenarioJson()); }
  explicit Sim(KHOpenAPIControl* control) : Sim() { control_ = control; }
  void CloseWindows();

  template <class Fn>
  static void Post(KHOpenAPIControl* control, Fn fn) {
    if (!control || !control->loop) return;
    control->loop->Post(control->weak.Bind([control, fn = std::move(fn)] { fn(control->events); }));
  }
  void ScheduleConnect(KHOpenAPIControl* control);
  static void PostConnect(KHOpenAPIControl* control, int code);
  static void RaiseMsg(KHOpenAPIControl* control, const std::string& scr, const std::string& rq,
                       const std::string& tr, const std::string& msg);
  void DeliverReply(KHOpenAPIControl* control, const std::string& scr, const std::string& rq,
                    const std::string& tr, json reply);
  void PostChejan(KHOpenAPIControl* control, const std::string& gubun, json fids);
  void PostReal(KHOpenAPIControl* control, const std::string& key, const std::string& type,
                json fids, json chejan);
  static std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }
  json PopScript(const std::string& tr);
  static std::string InputOf(const json& inputs, const std::string& id);
  static bool IsAccountTr(const std::string& tr) {
    return tr.rfind("OPW", 0) == 0 || tr == "OPT10075" || tr == "OPT10074";
  }
  bool PasswordRegistered(const std::string& account) const;
  const json& CodeListOf(const std::string& market) const;
  const json& RowsOf(const std::string& record) const;
  const json* RowOf(const std::string& record, int index) const;
  Position& PositionOf(const std::string& code);
  json MakeReply(const std::string& tr, const json& inputs) const;
  json QuoteReply(const std::string& code) const;
  json BookReply(const std::string& code) const;
  // The cash of the balance reply's estimated assets, before the fills.
  static constexpr int64_t kBalanceCash = 10000000;
  json BalanceReply(const std::string& account) const;
  json OpenOrdersReply() const;
  int64_t CashMoved(const std::string& account) const;
  // A scenario's account reply with its cash fields moved by the account's fills.
  json WithCashMoved(json reply, const std::string& account) const;
  Order Accept(const json& order);
  json OrderNotice(const Order& o, int kind, const std::string& status, int cheQty,
                   int chePrice) const;
  json BalanceNotice(const std::string& account, const Position& p, int price) const;
  void OpenLoginWindow();
  platform::HWND EditOf(int index) const;
  void OnLoginButton();

  json scenario_;
  std::map<std::string, std::pair<std::string, size_t>> codeIndex_;  // of scenario_'s code lists
  KHOpenAPIControl* control_ = nullptr;
  bool connected_ = false;
  bool loginWindowEnabled_ = false;
  std::deque<int> loginScripts_;
  std::map<std::string, std::deque<json>> requestScripts_;
  std::deque<json> orderScripts_;
  json inputs_ = json::array();
  json lastRequest_ = json::object();
  json orders_ = json::array();
  json realRegs_ = json::array();
  json koaCalls_ = json::array();
  json loginTexts_ = json::array();
  json current_ = json::object();
  json chejan_ = json::object();
  std::map<std::string, json> real_;
  std::map<std::string, int> calls_;
  std::vector<Order> open_;
  std::vector<Position> positions_;
  std::map<std::string, int64_t> cashMoved_;  // by account: what its fills paid and took in
  int nextOrderNo_ = 7001;
  int cheNo_ = 0;
  platform::HWND loginWindow_ = nullptr;
  platform::HWND updatePrompt_ = nullptr;
};

// The scenario.json beside the loaded library, when there is one.
void LoadFolderScenario();

}  // namespace kh_sim
