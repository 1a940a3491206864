// The stand-in trading control (kh_sim.h): the KHOpenAPI_ exports and the KHSIM_ control
// interface over one simulated broker per loaded library. Loop thread only: the control, its
// windows and its events live on the loop of the thread that created the control.

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/format.h"
#include "platform/message_loop.h"
#include "platform/message_windows.h"
#include "platform/text.h"
#include "platform/weak_ptr.h"
#include "standins/khopenapi/kh_sim.h"
#include "standins/universe/demo_universe.h"

// Plays the broker behind a C API with one Sim object per loaded library. Exports turn UTF-16
// arguments into UTF-8, call Sim and copy text back, while the KHSIM_ functions load a JSON
// scenario, queue scripted outcomes and push events into the same object. Requests and orders
// return a code at once; messages, replies and notices follow through the control's loop. Each
// posted event first stores its data in Sim, then calls the client's callback, so the getters
// answer from the latest delivered event. Inputs must be set before the request that uses them,
// since every request empties the list.
#define KH_EXPORT extern "C" KHSIM_API

namespace kh_sim {

using nlohmann::json;

// Must give the text of a JSON object. Sim's constructor ignores the result of loading it, and a
// refused text would leave scenario_ null, on which json's value() throws.
const char* DefaultScenarioJson();

constexpr const char* kUpdateNotice =
    "버전처리를 받으시려면 현재 실행 중인\nOpenAPI OCX를 탑재한 프로그램을 종료하신 후 \n"
    "확인버튼을 눌러주시기 바랍니다.\n그대로 진행시 버전처리가 정상적으로 실행되지 않습니다.";
constexpr const char* kLoginCaption = "Open API Login";
constexpr const char* kWrongPasswordMsg =
    "[SIM-PWD] 증권계좌 비밀번호 오류입니다. 계좌비밀번호를 등록해 주십시오.";
constexpr const char* kOrderAcceptedMsg = "[SIM-ORD] 주문이 접수되었습니다.";
constexpr const char* kOrderRecord = "주식주문";
// One fixed time serves the order book, the open orders and the order notices, so the same script
// gives the same answers on every run.
constexpr const char* kCheTime = "093015";
constexpr int kNoError = 0;
constexpr int kErrNotConnected = -106;
constexpr platform::UINT kWmChar = 0x0102;
constexpr platform::UINT kWmLButtonUp = 0x0202;

// Lets the exports pass a null pointer as an empty string instead of checking each argument
// themselves.
std::string Utf8(const char16_t* text) {
  return text ? platform::Utf16ToUtf8(text) : std::string();
}

// Returns the full length in UTF-16 units, without the terminator, even when the copy is cut. A
// text of 10 units with size 4 copies 3 units and a terminator and returns 10, so a caller can ask
// with a null buffer first and then pass length + 1.
int32_t CopyOut(const std::string& utf8, char16_t* buffer, int32_t size) {
  const std::u16string text = platform::Utf8ToUtf16(utf8);
  if (buffer && size > 0) {
    const size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(text.data(), length, buffer);
    buffer[length] = u'\0';
  }
  return static_cast<int32_t>(text.size());
}

// Lets scenario authors write a value as a string, number or boolean: 100 and "100" read the same,
// and true reads as "1". Null, arrays and objects give an empty string, which is how the getters
// report an item that is absent.
std::string Text(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  if (value.is_number()) return platform::FormatNumber(value.get<double>(), 2);
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  return {};
}

// Takes off one leading letter, so "A123456" and "123456" find the same listing. The balance rows
// and notices put the "A" on, and a client may send such a code back.
std::string StripA(std::string code) {
  if (!code.empty() && (code[0] == 'A' || code[0] == 'a')) code.erase(0, 1);
  return code;
}

// One open order of the simulated account.
struct Order {
  // For a filled order, remaining goes down while qty keeps the size it was opened with, so qty -
  // remaining is the amount filled so far. orgNo is the number of the order that a cancel or
  // change refers to.
  int no = 0;
  std::string account, code, hoga;
  int side = 2;  // "1" sell, "2" buy
  int qty = 0, price = 0, remaining = 0, orgNo = 0;
  bool credit = false;
};

// The price is the average paid per share, not the current one. Both fields are 64-bit because
// their product is used as an amount.
struct Position {
  std::string code;
  int64_t qty = 0, price = 0;
};

}  // namespace kh_sim

// Holds just what is needed to call the client back. The account, the scenario and the connection
// live in Sim, so they are shared by all controls of the library.
struct KHOpenAPIControl {
  KHOpenAPIEvents events{};
  platform::MessageLoop* loop = nullptr;
  // Posted events of a destroyed control go quiet.
  platform::WeakFactory<KHOpenAPIControl> weak{this};
};

namespace kh_sim {

class Sim {
 public:
  static Sim& Instance() {
    // Made on first use and not deleted, so posted closures can keep its this pointer for as long
    // as the library is mapped.
    static Sim* sim = new Sim();  // lives as long as the mapped library
    return *sim;
  }

  // Starts over from the built-in scenario but keeps the current control, so the client's handle
  // stays usable. Connection, scripts, orders and call counts all go back to their initial values.
  // Windows are closed first because the assignment overwrites their handles, after which nothing
  // could find them. Events already posted are not withdrawn.
  void Reset() {
    CloseWindows();
    *this = Sim(control_);
  }

  // Replaces the whole scenario, including replies set through SetReply, and starts the positions
  // afresh from it. Text that is not a JSON object is refused before anything changes. Open
  // orders, queued scripts and the connection stay as they are.
  bool LoadScenario(const std::string& text) {
    json parsed = json::parse(text, nullptr, false);
    if (!parsed.is_object()) return false;
    scenario_ = std::move(parsed);
    // The universe has to be added before indexing, because the index stores places in the lists
    // and would not know stocks appended later.
    if (scenario_.value("universe", false)) AddUniverse();
    IndexCodes();
    positions_.clear();
    for (const json& p : scenario_.value("positions", json::array())) {
      positions_.push_back(
          {p.value("code", ""), p.value("qty", int64_t{0}), p.value("price", int64_t{0})});
    }
    return true;
  }

  // ----- the control -----
  KHOpenAPIControl* Create(const KHOpenAPIEvents* events) {
    // The control is tied to the loop of the calling thread, so a thread without one gets a null
    // handle.
    platform::MessageLoop* loop = platform::MessageLoop::Current();
    if (!loop) return nullptr;
    auto* control = new KHOpenAPIControl();
    // The callback table is copied, so the caller's struct need not outlive this call; what its
    // context points to must.
    if (events) control->events = *events;
    control->loop = loop;
    // The newest control becomes the one that fills, pushed events and dropped connections are
    // sent to. Requests and orders answer on the handle they were given.
    control_ = control;
    return control;
  }

  // Weak pointers are invalidated before the delete, so closures still waiting in the loop do not
  // run on freed memory. Connection and windows are reset only when the current control goes;
  // destroying an earlier one leaves them alone.
  void Destroy(KHOpenAPIControl* control) {
    if (!control) return;
    control->weak.InvalidateWeakPtrs();
    if (control_ == control) {
      control_ = nullptr;
      connected_ = false;
      CloseWindows();
    }
    delete control;
  }

  void Count(const char* name) { ++calls_[name]; }
  int Calls(const std::string& name) const {
    auto it = calls_.find(name);
    return it == calls_.end() ? 0 : it->second;
  }

  // With the login window on, this only opens the window, and the connect result is decided when
  // its button is released. Otherwise the result is taken now. In both cases 0 means that the
  // attempt has begun, and the outcome comes with OnEventConnect.
  int CommConnect(KHOpenAPIControl* control) {
    if (loginWindowEnabled_) {
      OpenLoginWindow();
      return kNoError;
    }
    ScheduleConnect(control);
    return kNoError;
  }

  int CommRqData(KHOpenAPIControl* control, const std::string& rqName, const std::string& trCode,
                 const std::string& screenNo) {
    // Recorded before any check, so the state also shows requests that were refused. The inputs
    // are copied here, before the next line moves them away.
    lastRequest_ = {
        {"rqName", rqName}, {"trCode", trCode}, {"screenNo", screenNo}, {"inputs", inputs_}};
    json inputs = std::move(inputs_);
    // Inputs belong to a single request and are used up even if it fails, so a repeat must set
    // them again. The fresh array is needed because SetInputValue appends to it.
    inputs_ = json::array();
    // Checked before the script is taken, so a request made while disconnected does not use up a
    // queued outcome.
    if (!connected_) return kErrNotConnected;
    json outcome = PopScript(trCode);
    const std::string result = outcome.value("result", "reply");
    // An "error" outcome fails the call itself with no event, while "silent" reports success and
    // then sends nothing, which lets a client's timeout be exercised.
    if (result == "error") return outcome.value("code", -200);
    if (result == "silent") return kNoError;
    json reply = MakeReply(trCode, inputs);
    std::vector<std::string> msgs;
    // A scripted message replaces the password check: the texts are raised and the reply keeps its
    // data. The value may be one text or an array, with one OnReceiveMsg for each element.
    if (outcome.contains("msg")) {
      const json& m = outcome["msg"];
      if (m.is_array()) {
        for (const json& each : m) msgs.push_back(Text(each));
      } else {
        msgs.push_back(Text(m));
      }
    } else if (IsAccountTr(trCode) && !PasswordRegistered(InputOf(inputs, "계좌번호"))) {
      msgs.push_back(kWrongPasswordMsg);
      reply = json::object();
    }
    // Messages are posted ahead of the reply, so the client knows the reason by the time the data
    // event arrives.
    for (const std::string& msg : msgs) RaiseMsg(control, screenNo, rqName, trCode, msg);
    reply["errorCode"] = outcome.value("errorCode", "");
    reply["message"] = outcome.value("message", "");
    reply["splmMsg"] = outcome.value("splmMsg", "");
    DeliverReply(control, screenNo, rqName, trCode, std::move(reply));
    return kNoError;
  }

  // Pairs are kept in a list in the order they were set. InputOf takes the first match, so setting
  // the same id twice before a request leaves the first value in effect.
  void SetInputValue(const std::string& id, const std::string& value) {
    inputs_.push_back(json::array({id, value}));
  }

  // Reads from the reply delivered last. A row's own item comes first; the single-value fields are
  // consulted only for index 0, so a loop over rows does not see the same field repeated on every
  // row.
  std::string GetCommData(const std::string& record, int index, const std::string& item) const {
    const json* row = RowOf(record, index);
    if (row && row->contains(item)) return Text((*row)[item]);
    if (index == 0 && current_.contains("fields") && current_["fields"].contains(item)) {
      return Text(current_["fields"][item]);
    }
    return {};
  }

  int GetRepeatCnt(const std::string& record) const {
    const json& rows = RowsOf(record);
    return rows.is_array() ? static_cast<int>(rows.size()) : 0;
  }

  // Gives the value from the last real-time event for this code. A code that had no event, or an
  // fid absent from the latest one, gives an empty string.
  std::string GetCommRealData(const std::string& code, int fid) const {
    auto it = real_.find(code);
    if (it == real_.end()) return {};
    return Text(it->second.value(std::to_string(fid), json()));
  }

  std::string GetChejanData(int fid) const {
    return Text(chejan_.value(std::to_string(fid), json()));
  }

  // Accepts, refuses or fails an order as the next script says, accepting when none is queued. An
  // accepted order raises, in this sequence, a message, a reply with the order number and an
  // acceptance notice, then a fill if the scenario asks for it.
  int SendOrder(KHOpenAPIControl* control, const json& order) {
    // Every attempt is recorded, also those that fail below, so orders_ is a log of calls and not
    // the list of live orders, which is open_.
    orders_.push_back(order);
    // Leaves the script queue untouched: an order sent while disconnected does not consume an
    // outcome meant for a later one.
    if (!connected_) return kErrNotConnected;
    json outcome = orderScripts_.empty() ? json::object() : orderScripts_.front();
    if (!orderScripts_.empty()) orderScripts_.pop_front();
    const std::string result = outcome.value("result", "accept");
    const std::string rqName = order.value("rqName", "");
    const std::string screenNo = order.value("screenNo", "");
    if (result == "error") return outcome.value("code", -308);
    // A refusal is not an error of the call. It returns 0, as an acceptance does, and the client
    // learns of it from the message and the errorCode in the reply. No order is created and no
    // number is used.
    if (result == "refuse") {
      RaiseMsg(control, screenNo, rqName, "", outcome.value("message", ""));
      json reply = {{"record", kOrderRecord}, {"fields", {{"주문번호", ""}}}};
      reply["errorCode"] = std::to_string(outcome.value("code", 1));
      reply["message"] = outcome.value("message", "");
      reply["splmMsg"] = "";
      DeliverReply(control, screenNo, rqName, "", std::move(reply));
      return kNoError;
    }
    const Order accepted = Accept(order);
    RaiseMsg(control, screenNo, rqName, "", kOrderAcceptedMsg);
    json reply = {{"record", kOrderRecord},
                  {"fields", {{"주문번호", std::to_string(accepted.no)}}}};
    reply["errorCode"] = "";
    reply["message"] = kOrderAcceptedMsg;
    reply["splmMsg"] = "";
    DeliverReply(control, screenNo, rqName, "", std::move(reply));
    PostChejan(control, "0", OrderNotice(accepted, order.value("orderType", 0), "접수", 0, 0));
    ScheduleFill(control, accepted);
    return kNoError;
  }

  // With "orders": {"fill": "auto"} (the built-in scenario) an accepted order fills in full after
  // "fillDelayMs", at its price or, at the market, at the stock's.
  void ScheduleFill(KHOpenAPIControl* control, const Order& accepted) {
    const json orders = scenario_.value("orders", json::object());
    // Cancels come through here with nothing remaining and must not be filled.
    if (orders.value("fill", "manual") != "auto" || accepted.remaining <= 0) return;
    if (!control || !control->loop) return;
    int price = accepted.price;
    // Without a price of its own, the order fills at the listed price, or at 0 when the code is
    // not indexed.
    if (price <= 0) {
      const json* item = CodeItem(accepted.code);
      price = item ? item->value("price", 0) : 0;
    }
    // The closure keeps the number and not the order, because by then the order may have been
    // cancelled, changed or filled by hand. FillOrder then finds no such number and does nothing.
    const int orderNo = accepted.no;
    const int qty = accepted.remaining;
    control->loop->PostDelayed(
        control->weak.Bind(
            [orderNo, qty, price] { Sim::Instance().FillOrder(orderNo, qty, price); }),
        std::chrono::milliseconds(orders.value("fillDelayMs", 0)));
  }

  // Fills an open order in part or in full, updates the position and posts three events: the
  // execution, the new balance and a real-time "잔고" event with the same balance. The quantity is
  // cut to what remains, so asking for 15 of an order with 10 left fills 10.
  int FillOrder(int orderNo, int qty, int price) {
    if (!control_) return KHSIM_ERR_NO_CONTROL;
    auto it =
        std::find_if(open_.begin(), open_.end(), [&](const Order& o) { return o.no == orderNo; });
    if (it == open_.end() || qty <= 0) return KHSIM_ERR_INVALID_ARGUMENT;
    Order& order = *it;
    qty = std::min(qty, order.remaining);
    order.remaining -= qty;
    Position& position = PositionOf(order.code);
    if (order.side == 2) {
      // The new average weighs the old holding against this fill: 10 held at 1000 plus 10 bought
      // at 1100 gives 21000 / 20 = 1050, rounded down. The 64-bit factor matters, since 30000
      // shares at 100000 come to 3000000000, more than an int holds.
      const int64_t amount = position.qty * position.price + int64_t{qty} * price;
      position.qty += qty;
      position.price = position.qty > 0 ? amount / position.qty : 0;
    } else {
      // A sale lowers the quantity, no further than zero, and leaves the average price as it was.
      position.qty = std::max<int64_t>(0, position.qty - qty);
    }
    // Copied before the erase, which ends the life of the element that order refers to. The copy
    // is made after the subtraction, so the notice shows what is left.
    const Order filled = order;
    if (order.remaining <= 0) open_.erase(it);
    // Raised before the notice is built, because OrderNotice reads cheNo_ as the number of this
    // execution.
    ++cheNo_;
    PostChejan(control_, "0", OrderNotice(filled, filled.side, "체결", qty, price));
    json balance = BalanceNotice(filled.account, position, price);
    PostChejan(control_, "1", balance);
    PostReal(control_, filled.code, "잔고", json::object(), balance);
    return KHSIM_OK;
  }

  int PushChejan(const std::string& gubun, const json& fids) {
    if (!control_) return KHSIM_ERR_NO_CONTROL;
    PostChejan(control_, gubun, fids);
    return KHSIM_OK;
  }

  int PushReal(const std::string& key, const std::string& type, json fids) {
    if (!control_) return KHSIM_ERR_NO_CONTROL;
    // Null means that the caller gave no values, and the scenario's "feeds" supply them, looked up
    // by type and then by key. An explicit empty object is sent as it is.
    if (fids.is_null())
      fids = scenario_["feeds"].value(type, json::object()).value(key, json::object());
    PostReal(control_, key, type, std::move(fids), json());
    return KHSIM_OK;
  }

  int Drop() {
    if (!control_) return KHSIM_ERR_NO_CONTROL;
    // Takes effect at once, so requests fail even before the client has been told by its connect
    // event.
    connected_ = false;
    PostConnect(control_, kErrNotConnected);
    return KHSIM_OK;
  }

  // Needs a control but no connection, and goes through the loop like any other event.
  int RaiseMsgNow(const std::string& scr, const std::string& rq, const std::string& tr,
                  const std::string& msg) {
    if (!control_) return KHSIM_ERR_NO_CONTROL;
    RaiseMsg(control_, scr, rq, tr, msg);
    return KHSIM_OK;
  }

  // Only noted for the state report. Registration does not start a feed; real-time events come
  // from PushReal and from fills.
  int SetRealReg(const std::string& screen, const std::string& codes, const std::string& fids,
                 const std::string& opt) {
    realRegs_.push_back({{"screen", screen}, {"codes", codes}, {"fids", fids}, {"opt", opt}});
    return kNoError;
  }

  std::string KoaFunctions(const std::string& name, const std::string& param) {
    // Each call is logged, whether or not the function is one that is answered here.
    koaCalls_.push_back(json::array({name, param}));
    if (name == "GetServerGubun") return scenario_.value("serverGubun", "1");
    return {};
  }

  // The account list ends every number with a semicolon, so two accounts "111" and "222" read
  // "111;222;" and splitting gives one empty piece at the end. Tags not handled by name are looked
  // up in the scenario's "loginInfo".
  std::string LoginInfo(const std::string& tag) const {
    const json& user = scenario_.value("user", json::object());
    if (tag == "USER_ID") return user.value("id", "");
    if (tag == "USER_NAME") return user.value("name", "");
    if (tag == "ACCOUNT_CNT")
      return std::to_string(scenario_.value("accounts", json::array()).size());
    if (tag == "ACCNO" || tag == "ACCLIST") {
      std::string list;
      for (const json& a : scenario_.value("accounts", json::array()))
        list += a.value("no", "") + ";";
      return list;
    }
    return Text(scenario_.value("loginInfo", json::object()).value(tag, json()));
  }

  std::string CodeList(const std::string& market) const {
    std::string list;
    for (const json& c : CodeListOf(market)) list += c.value("code", "") + ";";
    return list;
  }

  // Returns null for a code outside the index. The pointer leads into scenario_, so it must not be
  // kept across a LoadScenario or Reset.
  const json* CodeItem(const std::string& code) const {
    const auto found = codeIndex_.find(code);
    if (found == codeIndex_.end()) return nullptr;
    return &CodeListOf(found->second.first)[found->second.second];
  }

  // The demo universe's stocks that the scenario does not list, after its own.
  void AddUniverse() {
    json& lists = scenario_["codeLists"];
    if (!lists.is_object()) lists = json::object();
    // Codes are gathered from all of the scenario's markets, so a stock that it lists under any of
    // them keeps its own name and price and is not added a second time.
    std::set<std::string> listed;
    for (const auto& [market, list] : lists.items()) {
      if (!list.is_array()) continue;
      for (const json& c : list) listed.insert(c.value("code", ""));
    }
    for (const demo_universe::Stock& u : demo_universe::Stocks()) {
      if (listed.count(u.code)) continue;
      const int marketType = u.market == demo_universe::Market::Kospi ? 0 : 10;
      json& list = lists[std::to_string(marketType)];
      if (!list.is_array()) list = json::array();
      list.push_back({{"code", u.code}, {"name", u.name}, {"price", u.basePrice},
                      {"marketType", marketType}});
    }
  }

  // The first listing of each code, by market and place (JSON items keep no stable address).
  void IndexCodes() {
    codeIndex_.clear();
    // Only these two markets are indexed. Codes listed elsewhere appear in CodeList but have no
    // name, price or market type. Market "0" is read first and emplace keeps an existing entry, so
    // it wins when a code is in both.
    for (const char* market : {"0", "10"}) {
      const json& list = CodeListOf(market);
      for (size_t i = 0; i < list.size(); ++i) codeIndex_.emplace(list[i].value("code", ""), std::pair{std::string(market), i});
    }
  }

  // The result -1 marks an unknown code, as 0 is a real market type here.
  int MarketType(const std::string& code) const {
    const json* item = CodeItem(code);
    return item ? item->value("marketType", 0) : -1;
  }

  bool Connected() const { return connected_; }
  void ScriptLogin(int code) { loginScripts_.push_back(code); }
  void ScriptRequest(const std::string& tr, json outcome) {
    requestScripts_[tr].push_back(std::move(outcome));
  }
  void ScriptOrder(json outcome) { orderScripts_.push_back(std::move(outcome)); }
  void SetReply(const std::string& tr, json reply) { scenario_["replies"][tr] = std::move(reply); }
  void SetLoginWindow(bool enabled) { loginWindowEnabled_ = enabled; }

  // Needs a loop on the calling thread but no control, so the prompt can appear before a client
  // creates one. A prompt that is still open is left as it is and counts as success.
  int ShowUpdatePrompt() {
    if (!platform::MessageLoop::Current()) return KHSIM_ERR_NO_CONTROL;
    if (platform::IsWindow(updatePrompt_)) return KHSIM_OK;
    updatePrompt_ = platform::AllocateHWnd([](platform::WindowMessage&) {}, "#32770", "opstarter");
    platform::HWND notice =
        platform::AllocateHWnd([](platform::WindowMessage&) {}, "Static", kUpdateNotice);
    // The notice text sits in a child window, so whoever looks for it has to search the prompt's
    // children and not its caption.
    platform::SetParent(notice, updatePrompt_);
    return KHSIM_OK;
  }

  // Collects what the client did, for KHSIM_GetState to print. Open orders and positions are not
  // in it; they show through the account requests.
  json State() const {
    return {{"connected", connected_},
            {"lastRequest", lastRequest_},
            {"orders", orders_},
            {"realRegs", realRegs_},
            {"koaCalls", koaCalls_},
            {"loginWindowTexts", loginTexts_},
            {"loginWindowOpen", platform::IsWindow(loginWindow_)}};
  }

 private:
  Sim() { LoadScenario(DefaultScenarioJson()); }
  // Builds a full default object first and sets the control last, which is what lets Reset assign
  // over everything and still keep the handle.
  explicit Sim(KHOpenAPIControl* control) : Sim() { control_ = control; }

  void CloseWindows() {
    if (platform::IsWindow(loginWindow_)) platform::DeallocateHWnd(loginWindow_);
    if (platform::IsWindow(updatePrompt_)) platform::DeallocateHWnd(updatePrompt_);
    loginWindow_ = updatePrompt_ = nullptr;
  }

  template <class Fn>
  static void Post(KHOpenAPIControl* control, Fn fn) {
    // Callers may pass a null control; the event is then dropped without a word.
    if (!control || !control->loop) return;
    // Binding to the weak pointer is what makes the raw control pointer usable inside: the closure
    // is skipped once the control is destroyed. Events go through the loop and not straight to the
    // callback, so a client is not called back from within its own request.
    control->loop->Post(control->weak.Bind([control, fn = std::move(fn)] { fn(control->events); }));
  }

  void ScheduleConnect(KHOpenAPIControl* control) {
    int code = kNoError;
    // Each attempt takes one scripted code. With none left it succeeds, so scripting a single
    // failure makes the first login fail and the next one work.
    if (!loginScripts_.empty()) {
      code = loginScripts_.front();
      loginScripts_.pop_front();
    }
    // The state changes here while the event is still on its way, so GetConnectState can answer 1
    // before OnEventConnect has run.
    connected_ = code == kNoError;
    PostConnect(control, code);
  }

  static void PostConnect(KHOpenAPIControl* control, int code) {
    Post(control, [code](const KHOpenAPIEvents& e) {
      if (e.OnEventConnect) e.OnEventConnect(e.context, code);
    });
  }

  static void RaiseMsg(KHOpenAPIControl* control, const std::string& scr, const std::string& rq,
                       const std::string& tr, const std::string& msg) {
    Post(control,
         [scr = U16(scr), rq = U16(rq), tr = U16(tr), msg = U16(msg)](const KHOpenAPIEvents& e) {
           if (e.OnReceiveMsg)
             e.OnReceiveMsg(e.context, scr.c_str(), rq.c_str(), tr.c_str(), msg.c_str());
         });
  }

  void DeliverReply(KHOpenAPIControl* control, const std::string& scr, const std::string& rq,
                    const std::string& tr, json reply) {
    Post(control, [this, scr, rq, tr, reply = std::move(reply)](const KHOpenAPIEvents& e) {
      // Stored when the event is delivered, not when the request is made. With two requests under
      // way, the getters called inside each callback therefore read the matching reply, and the
      // last one stays readable afterwards.
      current_ = reply;
      const std::u16string record = U16(reply.value("record", ""));
      if (e.OnReceiveTrData) {
        e.OnReceiveTrData(e.context, U16(scr).c_str(), U16(rq).c_str(), U16(tr).c_str(),
                          record.c_str(), u"0", 0, U16(reply.value("errorCode", "")).c_str(),
                          U16(reply.value("message", "")).c_str(),
                          U16(reply.value("splmMsg", "")).c_str());
      }
    });
  }

  // Sends the fids as a count and a list such as "10;302;9001;", ordered by the keys as text
  // because json objects are sorted. The values stay in chejan_, where the client fetches them
  // with GetChejanData.
  void PostChejan(KHOpenAPIControl* control, const std::string& gubun, json fids) {
    Post(control, [this, gubun, fids = std::move(fids)](const KHOpenAPIEvents& e) {
      chejan_ = fids;
      std::string list;
      for (auto it = fids.begin(); it != fids.end(); ++it) list += it.key() + ";";
      if (e.OnReceiveChejanData) {
        e.OnReceiveChejanData(e.context, U16(gubun).c_str(), static_cast<int32_t>(fids.size()),
                              U16(list).c_str());
      }
    });
  }

  void PostReal(KHOpenAPIControl* control, const std::string& key, const std::string& type,
                json fids, json chejan) {
    Post(control, [this, key, type, fids = std::move(fids),
                   chejan = std::move(chejan)](const KHOpenAPIEvents& e) {
      // Replaces all earlier values of this key; nothing is merged, so an fid missing from the new
      // event reads as empty.
      real_[key] = fids;
      // A fill passes its balance here so that GetChejanData answers inside this event too. Pushed
      // real-time data passes null and leaves the last notice in place.
      if (!chejan.is_null()) chejan_ = chejan;
      std::string data;
      // Values are joined in the text order of their fids, each followed by a tab, the last one
      // included.
      for (auto it = fids.begin(); it != fids.end(); ++it) data += Text(it.value()) + "\t";
      if (e.OnReceiveRealData) {
        e.OnReceiveRealData(e.context, U16(key).c_str(), U16(type).c_str(), U16(data).c_str());
      }
    });
  }

  static std::u16string U16(const std::string& text) { return platform::Utf8ToUtf16(text); }

  // An outcome for the exact code is preferred, then one queued under "*". A code whose queue has
  // run dry falls through to "*" as well. Outcomes are removed when used, and without any the
  // empty object means a normal reply.
  json PopScript(const std::string& tr) {
    for (const std::string& key : {tr, std::string("*")}) {
      auto it = requestScripts_.find(key);
      if (it == requestScripts_.end() || it->second.empty()) continue;
      json outcome = std::move(it->second.front());
      it->second.pop_front();
      return outcome;
    }
    return json::object();
  }

  static std::string InputOf(const json& inputs, const std::string& id) {
    for (const json& pair : inputs) {
      if (pair[0] == id) return pair[1].get<std::string>();
    }
    return {};
  }

  // rfind with position 0 tests whether the code begins with "OPW"; the two other codes are
  // account requests outside that prefix.
  static bool IsAccountTr(const std::string& tr) {
    return tr.rfind("OPW", 0) == 0 || tr == "OPT10075" || tr == "OPT10074";
  }

  // A listed account counts as registered unless the scenario says otherwise. One that is not
  // listed counts as unregistered, so a wrong or forgotten account number also leads to the
  // password message.
  bool PasswordRegistered(const std::string& account) const {
    for (const json& a : scenario_.value("accounts", json::array())) {
      if (a.value("no", "") == account) return a.value("passwordRegistered", true);
    }
    return false;
  }

  const json& CodeListOf(const std::string& market) const {
    // Callers get a reference in every case, so a missing or malformed list needs a lasting empty
    // array to refer to.
    static const json kEmpty = json::array();
    auto lists = scenario_.find("codeLists");
    if (lists == scenario_.end() || !lists->is_object()) return kEmpty;
    auto it = lists->find(market);
    return it == lists->end() || !it->is_array() ? kEmpty : *it;
  }

  // A reply can carry two tables. If it has "rows2", its own record name reads that table and
  // other names read "rows". Without "rows2", the name is not checked at all.
  const json& RowsOf(const std::string& record) const {
    static const json kEmpty = json::array();
    if (current_.contains("rows2") && record == current_.value("record", ""))
      return current_["rows2"];
    if (current_.contains("rows")) return current_["rows"];
    return kEmpty;
  }

  const json* RowOf(const std::string& record, int index) const {
    const json& rows = RowsOf(record);
    if (index < 0 || static_cast<size_t>(index) >= rows.size()) return nullptr;
    return &rows[static_cast<size_t>(index)];
  }

  // Creates an empty position for a code not held yet. The reference is good only until another
  // position is appended, since the vector may then move its elements.
  Position& PositionOf(const std::string& code) {
    for (Position& p : positions_) {
      if (p.code == code) return p;
    }
    positions_.push_back({code, 0, 0});
    return positions_.back();
  }

  // A reply given by the scenario or SetReply takes precedence over the generated ones. Other
  // codes without one get an empty reply under their own name, so the client still receives its
  // event.
  json MakeReply(const std::string& tr, const json& inputs) const {
    const json& replies = scenario_.value("replies", json::object());
    if (replies.contains(tr)) return replies[tr];
    if (tr == "OPT10001") return QuoteReply(StripA(InputOf(inputs, "종목코드")));
    if (tr == "OPT10004") return BookReply(StripA(InputOf(inputs, "종목코드")));
    if (tr == "OPW00018") return BalanceReply();
    if (tr == "OPT10075") return OpenOrdersReply();
    return {{"record", tr}, {"fields", json::object()}, {"rows", json::array()}};
  }

  json QuoteReply(const std::string& code) const {
    const json* item = CodeItem(code);
    const int64_t price = item ? item->value("price", int64_t{0}) : 0;
    // All prices derive from the listed one with whole-number division. At 50000 the high is
    // 50500, the low 49500 and the limits are 65000 and 35000. The leading sign is part of the
    // text, so a client has to strip it to get the price.
    json fields = {{"종목코드", code},
                   {"종목명", item ? item->value("name", "") : ""},
                   {"시가", "+" + std::to_string(price)},
                   {"고가", "+" + std::to_string(price + price / 100)},
                   {"저가", "-" + std::to_string(price - price / 100)},
                   {"상한가", "+" + std::to_string(price * 13 / 10)},
                   {"하한가", "-" + std::to_string(price * 7 / 10)},
                   {"기준가", std::to_string(price)},
                   {"현재가", "+" + std::to_string(price)},
                   {"대비기호", "3"},
                   {"전일대비", "0"},
                   {"등락율", "0.00"},
                   {"거래량", "12345"}};
    return {{"record", "주식기본정보"}, {"fields", fields}};
  }

  json BookReply(const std::string& code) const {
    const json* item = CodeItem(code);
    const int64_t price = item ? item->value("price", int64_t{0}) : 0;
    json fields = {{"호가잔량기준시간", kCheTime}, {"총매도잔량", "5500"},
                   {"총매수잔량", "4400"},         {"총매도잔량직전대비", "0"},
                   {"총매수잔량직전대비", "0"},    {"시간외매도잔량", "0"},
                   {"시간외매수잔량", "0"}};
    for (int n = 1; n <= 10; ++n) {
      // Item names follow the level: the first has its own wording, the sixth mixes two endings
      // that differ between the sides, and the rest share one pattern. Clients look items up by
      // these exact names, so the irregular ones must be kept.
      for (const std::string side : {"매도", "매수"}) {
        std::string priceName, volName;
        if (n == 1) {
          priceName = side + "최우선호가";
          volName = side + "최우선잔량";
        } else if (n == 6) {
          priceName = side + std::to_string(n) + (side == "매도" ? "차선호가" : "우선호가");
          volName = side + std::to_string(n) + "우선잔량";
        } else {
          priceName = side + std::to_string(n) + "차선호가";
          volName = side + std::to_string(n) + "차선잔량";
        }
        // Ask prices start one step of 100 above the listed price and bids start at it. For 50000,
        // level 1 is 50100 and 50000, and level 10 is 51000 and 49100.
        const int64_t levelPrice = side == "매도" ? price + n * 100 : price - (n - 1) * 100;
        fields[priceName] = (side == "매도" ? "+" : "-") + std::to_string(levelPrice);
        // Bid volumes are one higher than the asks, 301 against 300 at level 3, so mixing up the
        // sides shows in the numbers.
        fields[volName] = std::to_string(n * 100 + (side == "매도" ? 0 : 1));
      }
    }
    return {{"record", "주식호가"}, {"fields", fields}};
  }

  json BalanceReply() const {
    json rows = json::array();
    int64_t totalBuy = 0, totalEval = 0;
    for (const Position& p : positions_) {
      // Positions sold down to nothing stay in the list, so they are left out of the rows and
      // totals here.
      if (p.qty <= 0) continue;
      const json* item = CodeItem(p.code);
      // A code without a listing is valued at what was paid for it, which gives it no profit or
      // loss.
      const int64_t curr = item ? item->value("price", int64_t{0}) : p.price;
      totalBuy += p.qty * p.price;
      totalEval += p.qty * curr;
      rows.push_back({{"종목번호", "A" + p.code},
                      {"종목명", item ? item->value("name", "") : ""},
                      {"보유수량", std::to_string(p.qty)},
                      {"매매가능수량", std::to_string(p.qty)},
                      {"매입가", std::to_string(p.price)},
                      {"현재가", "+" + std::to_string(curr)},
                      {"매입금액", std::to_string(p.qty * p.price)},
                      {"평가금액", std::to_string(p.qty * curr)},
                      {"수익률(%)", "0.00"},
                      {"보유비중(%)", "10.00"},
                      {"수수료합", "0"},
                      {"세금", "0"},
                      {"신용구분", "00"},
                      {"대출일", ""}});
    }
    json fields = {{"총매입금액", std::to_string(totalBuy)},
                   {"총평가금액", std::to_string(totalEval)},
                   {"총평가손익금액", std::to_string(totalEval - totalBuy)},
                   {"총수익률(%)", "0.00"},
                   {"추정예탁자산", std::to_string(10000000 + totalEval)},
                   {"조회건수", std::to_string(rows.size())}};
    return {{"record", "계좌평가결과"}, {"fields", fields}, {"rows", rows}};
  }

  json OpenOrdersReply() const {
    json rows = json::array();
    for (const Order& o : open_) {
      rows.push_back({{"주문번호", std::to_string(o.no)},
                      {"종목코드", o.code},
                      {"주문구분", o.side == 2 ? "+매수" : "-매도"},
                      {"주문가격", std::to_string(o.price)},
                      {"주문수량", std::to_string(o.qty)},
                      {"미체결수량", std::to_string(o.remaining)},
                      {"체결가", "0"},
                      {"체결량", std::to_string(o.qty - o.remaining)},
                      {"시간", kCheTime},
                      {"매매구분", "보통"}});
    }
    return {{"record", "미체결"}, {"rows", rows}};
  }

  // Gives the order its number and updates open_ according to the kind of order. It returns a
  // copy, which the caller can go on using when open_ changes.
  Order Accept(const json& order) {
    Order accepted;
    accepted.no = nextOrderNo_++;
    accepted.account = order.value("accNo", "");
    accepted.code = order.value("code", "");
    accepted.qty = accepted.remaining = order.value("qty", 0);
    accepted.price = order.value("price", 0);
    accepted.hoga = order.value("hogaGb", "");
    // Order numbers start at 7001, so an original number that is not numeric becomes 0 and matches
    // no open order.
    accepted.orgNo = std::atoi(order.value("orgOrderNo", "0").c_str());
    // The mere presence of the key marks a credit order, whatever its value; only the credit
    // export sends it.
    accepted.credit = order.contains("creditGb");
    const int kind = order.value("orderType", 0);
    // Odd kinds 1, 3 and 5 are the buy side and the others the sell side, so a cancelled purchase,
    // kind 3, still has side 2.
    accepted.side = kind == 1 || kind == 3 || kind == 5 ? 2 : 1;
    auto org = std::find_if(open_.begin(), open_.end(),
                            [&](const Order& o) { return o.no == accepted.orgNo; });
    // A cancel takes the original off the open list and is not opened itself. It keeps its own new
    // number, with nothing remaining, so no fill is scheduled for it.
    if (kind == 3 || kind == 4) {
      if (org != open_.end()) open_.erase(org);
      accepted.remaining = 0;
      return accepted;
    }
    if ((kind == 5 || kind == 6) && org != open_.end()) {
      // A change takes over what is left of the original, not the quantity in the call: with 10
      // ordered and 4 filled, the new order opens with 6. The original goes away, so later fills
      // must use the new number.
      accepted.qty = accepted.remaining = org->remaining;
      open_.erase(org);
    }
    open_.push_back(accepted);
    return accepted;
  }

  // Builds the fid map for an acceptance or an execution. With cheQty 0 the execution fields stay
  // blank and fid 10 shows the order's own price; with a fill they carry its number, price and
  // quantity.
  json OrderNotice(const Order& o, int kind, const std::string& status, int cheQty,
                   int chePrice) const {
    const char* kindText = "+매수";
    if (kind == 2 || (kind != 1 && o.side == 1)) kindText = "-매도";
    if (kind == 3) kindText = "매수취소";
    if (kind == 4) kindText = "매도취소";
    if (kind == 5) kindText = "매수정정";
    if (kind == 6) kindText = "매도정정";
    const json* item = CodeItem(o.code);
    return {{"9201", o.account},
            {"9203", std::to_string(o.no)},
            {"9001", "A" + o.code},
            {"912", "JJ"},
            {"913", status},
            {"302", item ? item->value("name", "") : ""},
            {"900", std::to_string(o.qty)},
            {"901", std::to_string(o.price)},
            {"902", std::to_string(o.remaining)},
            {"904", std::to_string(o.orgNo)},
            {"905", kindText},
            {"906", "보통"},
            {"907", o.side == 2 ? "2" : "1"},
            {"908", kCheTime},
            {"909", cheQty > 0 ? std::to_string(cheNo_) : ""},
            {"910", cheQty > 0 ? std::to_string(chePrice) : ""},
            {"911", cheQty > 0 ? std::to_string(cheQty) : ""},
            {"10", "+" + std::to_string(chePrice > 0 ? chePrice : o.price)},
            {"914", cheQty > 0 ? std::to_string(chePrice) : ""},
            {"915", cheQty > 0 ? std::to_string(cheQty) : ""},
            {"922", o.credit ? "03" : "00"},
            {"923", ""}};
  }

  // Describes the position as it stands after the fill. With 20 shares at an average of 1050, fid
  // 932 is 21000, while fid 10 shows the price of the fill and not the average.
  json BalanceNotice(const std::string& account, const Position& p, int price) const {
    const json* item = CodeItem(p.code);
    return {{"9201", account},
            {"9001", "A" + p.code},
            {"917", "00"},
            {"916", ""},
            {"302", item ? item->value("name", "") : ""},
            {"10", "+" + std::to_string(price)},
            {"930", std::to_string(p.qty)},
            {"931", std::to_string(p.price)},
            {"932", std::to_string(p.qty * p.price)},
            {"933", std::to_string(p.qty)},
            {"945", "0"},
            {"946", "2"},
            {"950", "0"},
            {"951", "0"},
            {"8019", "0.00"}};
  }

  void OpenLoginWindow() {
    if (platform::IsWindow(loginWindow_)) return;
    auto noop = [](platform::WindowMessage&) {};
    loginWindow_ = platform::AllocateHWnd(noop, "#32770", kLoginCaption);
    // The edits are created and attached before the button, because EditOf finds them by their
    // place among the children.
    for (int i = 0; i < 3; ++i) {
      platform::HWND edit = nullptr;
      edit = platform::AllocateHWnd(
          [this, i](platform::WindowMessage& m) {
            if (m.Msg != kWmChar) return;
            // The handle is looked up on each message because it is not yet known when the handler
            // is made: AllocateHWnd returns it only afterwards.
            platform::HWND self = EditOf(i);
            const std::u16string typed(1, static_cast<char16_t>(m.WParam));
            platform::SetWindowText(self,
                                    platform::GetWindowText(self) + platform::Utf16ToUtf8(typed));
          },
          "Edit", "");
      platform::SetParent(edit, loginWindow_);
    }
    platform::HWND button = platform::AllocateHWnd(
        [this](platform::WindowMessage& m) {
          if (m.Msg == kWmLButtonUp) OnLoginButton();
        },
        "Button", "로그인");
    platform::SetParent(button, loginWindow_);
  }

  // Gives null when the window has fewer children than asked for.
  platform::HWND EditOf(int index) const {
    platform::HWND child = platform::GetFirstChild(loginWindow_);
    for (int i = 0; i < index && child; ++i) child = platform::GetNextSibling(child);
    return child;
  }

  void OnLoginButton() {
    loginTexts_ = json::array();
    // Must run while loginWindow_ is still set, as EditOf starts from it.
    for (int i = 0; i < 3; ++i) loginTexts_.push_back(platform::GetWindowText(EditOf(i)));
    platform::HWND window = loginWindow_;
    // Cleared at once, so the window counts as closed and a new CommConnect can open another while
    // the old one waits to be destroyed.
    loginWindow_ = nullptr;
    if (control_ && control_->loop) {
      // This runs inside the button's own message handler, so destroying the window is put off
      // until the handler has returned. The closure is not bound to the control, so the window
      // goes even if the control is destroyed first.
      control_->loop->Post([window] { platform::DeallocateHWnd(window); });
    }
    ScheduleConnect(control_);
  }

  json scenario_;
  // Holds places, not pointers, and must be rebuilt whenever the code lists change.
  std::map<std::string, std::pair<std::string, size_t>> codeIndex_;  // of scenario_'s code lists
  KHOpenAPIControl* control_ = nullptr;
  bool connected_ = false;
  bool loginWindowEnabled_ = false;
  // These three queues hold one-time outcomes, each used by one login, request or order in the
  // sequence in which they were scripted.
  std::deque<int> loginScripts_;
  std::map<std::string, std::deque<json>> requestScripts_;
  std::deque<json> orderScripts_;
  json inputs_ = json::array();
  json lastRequest_ = json::object();
  json orders_ = json::array();
  json realRegs_ = json::array();
  json koaCalls_ = json::array();
  json loginTexts_ = json::array();
  // The last delivered reply, notice and real-time values, kept for the getters. They are set as
  // events are delivered, not as they are posted.
  json current_ = json::object();
  json chejan_ = json::object();
  std::map<std::string, json> real_;
  std::map<std::string, int> calls_;
  // Holds only orders with something left to fill; filled, cancelled and replaced ones are
  // removed.
  std::vector<Order> open_;
  std::vector<Position> positions_;
  int nextOrderNo_ = 7001;
  int cheNo_ = 0;
  platform::HWND loginWindow_ = nullptr;
  platform::HWND updatePrompt_ = nullptr;
};

void LoadFolderScenario() {
  Dl_info info{};
  // dladdr on a function of this library gives the path of the library file itself, so the
  // scenario is looked for beside it and not in the working directory.
  if (dladdr(reinterpret_cast<void*>(&LoadFolderScenario), &info) == 0 || !info.dli_fname) return;
  std::string text;
  const auto file = std::filesystem::path(info.dli_fname).parent_path() / "scenario.json";
  // Without such a file, or with one that is not a JSON object, the current scenario stays.
  if (platform::ReadTextFile(file, text)) Sim::Instance().LoadScenario(text);
}

}  // namespace kh_sim

using kh_sim::Sim;
using kh_sim::Utf8;

// Counts an export under its full name. It stands ahead of the handle check, so calls with a null
// handle are counted too.
#define KH_COUNT(name) Sim::Instance().Count(name)

KH_EXPORT KHOpenAPIHandle KHOpenAPI_Create(const KHOpenAPIEvents* events) {
  KH_COUNT("KHOpenAPI_Create");
  // Runs on every creation. If a scenario.json lies beside the library, it replaces one loaded
  // earlier through KHSIM_LoadScenario, as well as replies set by KHSIM_SetReply, so those have to
  // be set after the control is created.
  kh_sim::LoadFolderScenario();
  return Sim::Instance().Create(events);
}

KH_EXPORT void KHOpenAPI_Destroy(KHOpenAPIHandle control) { Sim::Instance().Destroy(control); }

KH_EXPORT int32_t KHOpenAPI_CommConnect(KHOpenAPIHandle control) {
  KH_COUNT("KHOpenAPI_CommConnect");
  return control ? Sim::Instance().CommConnect(control) : -10;
}

// The unnamed argument is ignored: every request is answered with a complete reply and there are
// no further pages to ask for.
KH_EXPORT int32_t KHOpenAPI_CommRqData(KHOpenAPIHandle control, const char16_t* sRQName,
                                       const char16_t* sTrCode, int32_t,
                                       const char16_t* sScreenNo) {
  KH_COUNT("KHOpenAPI_CommRqData");
  if (!control) return -10;
  return Sim::Instance().CommRqData(control, Utf8(sRQName), Utf8(sTrCode), Utf8(sScreenNo));
}

KH_EXPORT void KHOpenAPI_SetInputValue(KHOpenAPIHandle, const char16_t* sID,
                                       const char16_t* sValue) {
  KH_COUNT("KHOpenAPI_SetInputValue");
  Sim::Instance().SetInputValue(Utf8(sID), Utf8(sValue));
}

// The unnamed transaction code is not consulted. The item comes from the reply delivered last,
// whichever request it answered.
KH_EXPORT int32_t KHOpenAPI_GetCommData(KHOpenAPIHandle, const char16_t*,
                                        const char16_t* sRecordName, int32_t nIndex,
                                        const char16_t* sItemName, char16_t* buffer, int32_t size) {
  return kh_sim::CopyOut(Sim::Instance().GetCommData(Utf8(sRecordName), nIndex, Utf8(sItemName)),
                         buffer, size);
}

KH_EXPORT int32_t KHOpenAPI_GetRepeatCnt(KHOpenAPIHandle, const char16_t*,
                                         const char16_t* sRecordName) {
  return Sim::Instance().GetRepeatCnt(Utf8(sRecordName));
}

KH_EXPORT int32_t KHOpenAPI_GetCommRealData(KHOpenAPIHandle, const char16_t* sCode, int32_t nFid,
                                            char16_t* buffer, int32_t size) {
  return kh_sim::CopyOut(Sim::Instance().GetCommRealData(Utf8(sCode), nFid), buffer, size);
}

KH_EXPORT int32_t KHOpenAPI_GetChejanData(KHOpenAPIHandle, int32_t nFid, char16_t* buffer,
                                          int32_t size) {
  return kh_sim::CopyOut(Sim::Instance().GetChejanData(nFid), buffer, size);
}

KH_EXPORT int32_t KHOpenAPI_SendOrder(KHOpenAPIHandle control, const char16_t* sRQName,
                                      const char16_t* sScreenNo, const char16_t* sAccNo,
                                      int32_t nOrderType, const char16_t* sCode, int32_t nQty,
                                      int32_t nPrice, const char16_t* sHogaGb,
                                      const char16_t* sOrgOrderNo) {
  KH_COUNT("KHOpenAPI_SendOrder");
  if (!control) return -10;
  return Sim::Instance().SendOrder(control, {{"rqName", Utf8(sRQName)},
                                             {"screenNo", Utf8(sScreenNo)},
                                             {"accNo", Utf8(sAccNo)},
                                             {"orderType", nOrderType},
                                             {"code", Utf8(sCode)},
                                             {"qty", nQty},
                                             {"price", nPrice},
                                             {"hogaGb", Utf8(sHogaGb)},
                                             {"orgOrderNo", Utf8(sOrgOrderNo)}});
}

// Shares the path of SendOrder. The credit type makes Accept mark the order as credit, which shows
// in fid 922 of its notices; the loan date is only recorded.
KH_EXPORT int32_t KHOpenAPI_SendOrderCredit(KHOpenAPIHandle control, const char16_t* sRQName,
                                            const char16_t* sScreenNo, const char16_t* sAccNo,
                                            int32_t nOrderType, const char16_t* sCode, int32_t nQty,
                                            int32_t nPrice, const char16_t* sHogaGb,
                                            const char16_t* sCreditGb, const char16_t* sLoanDate,
                                            const char16_t* sOrgOrderNo) {
  KH_COUNT("KHOpenAPI_SendOrderCredit");
  if (!control) return -10;
  return Sim::Instance().SendOrder(control, {{"rqName", Utf8(sRQName)},
                                             {"screenNo", Utf8(sScreenNo)},
                                             {"accNo", Utf8(sAccNo)},
                                             {"orderType", nOrderType},
                                             {"code", Utf8(sCode)},
                                             {"qty", nQty},
                                             {"price", nPrice},
                                             {"hogaGb", Utf8(sHogaGb)},
                                             {"creditGb", Utf8(sCreditGb)},
                                             {"loanDate", Utf8(sLoanDate)},
                                             {"orgOrderNo", Utf8(sOrgOrderNo)}});
}

KH_EXPORT int32_t KHOpenAPI_SetRealReg(KHOpenAPIHandle, const char16_t* sScreenNo,
                                       const char16_t* sCodeList, const char16_t* sFidList,
                                       const char16_t* sOptType) {
  KH_COUNT("KHOpenAPI_SetRealReg");
  return Sim::Instance().SetRealReg(Utf8(sScreenNo), Utf8(sCodeList), Utf8(sFidList),
                                    Utf8(sOptType));
}

KH_EXPORT int32_t KHOpenAPI_KOA_Functions(KHOpenAPIHandle, const char16_t* sFunctionName,
                                          const char16_t* sParam, char16_t* buffer, int32_t size) {
  KH_COUNT("KHOpenAPI_KOA_Functions");
  return kh_sim::CopyOut(Sim::Instance().KoaFunctions(Utf8(sFunctionName), Utf8(sParam)), buffer,
                         size);
}

KH_EXPORT int32_t KHOpenAPI_GetLoginInfo(KHOpenAPIHandle, const char16_t* sTag, char16_t* buffer,
                                         int32_t size) {
  return kh_sim::CopyOut(Sim::Instance().LoginInfo(Utf8(sTag)), buffer, size);
}

KH_EXPORT int32_t KHOpenAPI_GetCodeListByMarket(KHOpenAPIHandle, const char16_t* sMarket,
                                                char16_t* buffer, int32_t size) {
  return kh_sim::CopyOut(Sim::Instance().CodeList(Utf8(sMarket)), buffer, size);
}

KH_EXPORT int32_t KHOpenAPI_GetMasterCodeName(KHOpenAPIHandle, const char16_t* sCode,
                                              char16_t* buffer, int32_t size) {
  const nlohmann::json* item = Sim::Instance().CodeItem(Utf8(sCode));
  return kh_sim::CopyOut(item ? item->value("name", "") : "", buffer, size);
}

// An unknown code gives an empty text and not "0", so it can be told apart from a listing whose
// price is 0.
KH_EXPORT int32_t KHOpenAPI_GetMasterLastPrice(KHOpenAPIHandle, const char16_t* sCode,
                                               char16_t* buffer, int32_t size) {
  const nlohmann::json* item = Sim::Instance().CodeItem(Utf8(sCode));
  return kh_sim::CopyOut(item ? std::to_string(item->value("price", int64_t{0})) : "", buffer,
                         size);
}

KH_EXPORT int32_t KHOpenAPI_GetMarketType(KHOpenAPIHandle, const char16_t* sCode) {
  return Sim::Instance().MarketType(Utf8(sCode));
}

KH_EXPORT int32_t KHOpenAPI_GetConnectState(KHOpenAPIHandle) {
  return Sim::Instance().Connected() ? 1 : 0;
}

KH_EXPORT int32_t KHOpenAPI_GetSFutureList(KHOpenAPIHandle, const char16_t*, char16_t* buffer,
                                           int32_t size) {
  return kh_sim::CopyOut("", buffer, size);
}

// ----- control interface -----

namespace {

// Parses without exceptions, so malformed text does not throw across the C interface. The callers
// pass null as the fallback, which lets one is_object check reject missing and broken text
// together.
nlohmann::json ParseOr(const char* text, nlohmann::json fallback) {
  if (!text) return fallback;
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  return parsed.is_discarded() ? fallback : parsed;
}

}  // namespace

KH_EXPORT int32_t KHSIM_Reset(void) {
  Sim::Instance().Reset();
  return KHSIM_OK;
}

// A null pointer and a text that is not a JSON object give the same error and leave the scenario
// as it was.
KH_EXPORT int32_t KHSIM_LoadScenario(const char* json) {
  return json && Sim::Instance().LoadScenario(json) ? KHSIM_OK : KHSIM_ERR_INVALID_ARGUMENT;
}

KH_EXPORT int32_t KHSIM_SetReply(const char* trCode, const char* replyJson) {
  nlohmann::json reply = ParseOr(replyJson, nlohmann::json());
  if (!trCode || !reply.is_object()) return KHSIM_ERR_INVALID_ARGUMENT;
  Sim::Instance().SetReply(trCode, std::move(reply));
  return KHSIM_OK;
}

// Queues the code for a coming login: 0 connects, and any other value is passed to OnEventConnect
// with the connection left off.
KH_EXPORT int32_t KHSIM_ScriptLogin(int32_t code) {
  Sim::Instance().ScriptLogin(code);
  return KHSIM_OK;
}

// The code "*" queues the outcome for any request that has none of its own.
KH_EXPORT int32_t KHSIM_ScriptRequest(const char* trCode, const char* outcomeJson) {
  nlohmann::json outcome = ParseOr(outcomeJson, nlohmann::json());
  if (!trCode || !outcome.is_object()) return KHSIM_ERR_INVALID_ARGUMENT;
  Sim::Instance().ScriptRequest(trCode, std::move(outcome));
  return KHSIM_OK;
}

KH_EXPORT int32_t KHSIM_ScriptOrder(const char* outcomeJson) {
  nlohmann::json outcome = ParseOr(outcomeJson, nlohmann::json());
  if (!outcome.is_object()) return KHSIM_ERR_INVALID_ARGUMENT;
  Sim::Instance().ScriptOrder(std::move(outcome));
  return KHSIM_OK;
}

KH_EXPORT int32_t KHSIM_FillOrder(int32_t orderNo, int32_t qty, int32_t price) {
  return Sim::Instance().FillOrder(orderNo, qty, price);
}

KH_EXPORT int32_t KHSIM_PushChejan(const char* gubun, const char* fidsJson) {
  nlohmann::json fids = ParseOr(fidsJson, nlohmann::json());
  if (!gubun || !fids.is_object()) return KHSIM_ERR_INVALID_ARGUMENT;
  return Sim::Instance().PushChejan(gubun, fids);
}

// Unlike KHSIM_PushChejan, this takes a null fidsJson, which asks for the scenario's own feed for
// that type and key. Text that does not parse is treated the same way.
KH_EXPORT int32_t KHSIM_PushReal(const char* realKey, const char* realType, const char* fidsJson) {
  if (!realKey || !realType) return KHSIM_ERR_INVALID_ARGUMENT;
  return Sim::Instance().PushReal(realKey, realType, ParseOr(fidsJson, nlohmann::json()));
}

KH_EXPORT int32_t KHSIM_DropConnection(void) { return Sim::Instance().Drop(); }

KH_EXPORT int32_t KHSIM_RaiseMsg(const char* scrNo, const char* rqName, const char* trCode,
                                 const char* msg) {
  auto arg = [](const char* t) { return t ? std::string(t) : std::string(); };
  return Sim::Instance().RaiseMsgNow(arg(scrNo), arg(rqName), arg(trCode), arg(msg));
}

KH_EXPORT int32_t KHSIM_ShowUpdatePrompt(void) { return Sim::Instance().ShowUpdatePrompt(); }

KH_EXPORT int32_t KHSIM_SetLoginWindow(int32_t enabled) {
  Sim::Instance().SetLoginWindow(enabled != 0);
  return KHSIM_OK;
}

// Works as CopyOut does, but in UTF-8 bytes: the return value is the full length without the
// terminator. For a state of 120 bytes the buffer needs 121, and a smaller one gets a cut text.
KH_EXPORT int32_t KHSIM_GetState(char* buffer, int32_t size) {
  const std::string text = Sim::Instance().State().dump();
  if (buffer && size > 0) {
    const size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

// Takes the full export name, such as "KHOpenAPI_CommRqData". Exports that do not use KH_COUNT,
// among them the data getters, answer 0 however often they were called.
KH_EXPORT int32_t KHSIM_CallCount(const char* exportName) {
  return exportName ? Sim::Instance().Calls(exportName) : 0;
}

#undef KH_COUNT
#undef KH_EXPORT
