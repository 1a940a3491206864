/*
 * Plays the broker behind the control: one shared object holds the scenario, positions, open
 * orders and queued scripts, and answers each call from them. Calls return a code at once, while
 * their results travel as events posted to the control's loop. A posted event first stores its
 * data as the current reply, notice or feed and then calls the handler, so the getters read what
 * that event brought. Orders move from acceptance to a fill, and fills change the positions and
 * cash that later balance replies are built from. A control must be created before notices, feeds
 * or fills can be pushed.
 */
#include "standins/khopenapi/sim_control.h"

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/files.h"
#include "platform/format.h"
#include "standins/universe/demo_universe.h"

namespace kh_sim {

namespace {

constexpr const char* kUpdateNotice =
    "버전처리를 받으시려면 현재 실행 중인\nOpenAPI OCX를 탑재한 프로그램을 종료하신 후 \n"
    "확인버튼을 눌러주시기 바랍니다.\n그대로 진행시 버전처리가 정상적으로 실행되지 않습니다.";
constexpr const char* kLoginCaption = "Open API Login";
constexpr const char* kWrongPasswordMsg =
    "[SIM-PWD] 증권계좌 비밀번호 오류입니다. 계좌비밀번호를 등록해 주십시오.";
constexpr const char* kOrderAcceptedMsg = "[SIM-ORD] 주문이 접수되었습니다.";
constexpr const char* kOrderRecord = "주식주문";
// Fixed, so order notices, open-order rows and the order book carry the same time on every run.
constexpr const char* kCheTime = "093015";
constexpr int kNoError = 0;
// Serves both as the return code of a request or order made while disconnected and as the event
// code when the connection is dropped.
constexpr int kErrNotConnected = -106;
constexpr platform::UINT kWmChar = 0x0102;
constexpr platform::UINT kWmLButtonUp = 0x0202;

// Null, arrays and objects give empty text, which is how the getters answer for a field or FID
// that is absent.
std::string Text(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  if (value.is_number()) return platform::FormatNumber(value.get<double>(), 2);
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  return {};
}

// Takes off one leading letter only: "A005930" becomes "005930". Balance rows and notices put that
// "A" in front of the code, while the code lists are keyed without it.
std::string StripA(std::string code) {
  if (!code.empty() && (code[0] == 'A' || code[0] == 'a')) code.erase(0, 1);
  return code;
}

}  // namespace

Sim& Sim::Instance() {
  static Sim* sim = new Sim();  // lives as long as the mapped library
  return *sim;
}

// The windows must go first, because the assignment overwrites their handles. The object is
// assigned in place, so tasks already posted with a pointer to it still point to a live object,
// and the created control stays attached.
void Sim::Reset() {
  CloseWindows();
  *this = Sim(control_);
}

bool Sim::LoadScenario(const std::string& text) {
  // With exceptions off, malformed text gives a value that is not an object, so the function
  // returns false before anything changes and the old scenario stays.
  json parsed = json::parse(text, nullptr, false);
  if (!parsed.is_object()) return false;
  scenario_ = std::move(parsed);
  // Must come before IndexCodes, which stores positions in the lists; entries appended afterwards
  // would not be found by code.
  if (scenario_.value("universe", false)) AddUniverse();
  IndexCodes();
  // Positions and moved cash start over with the new scenario. Open orders, queued scripts and the
  // connection state are left as they were.
  positions_.clear();
  cashMoved_.clear();
  for (const json& p : scenario_.value("positions", json::array())) {
    positions_.push_back(
        {p.value("code", ""), p.value("qty", int64_t{0}), p.value("price", int64_t{0})});
  }
  return true;
}

// The event table is copied, so the caller's struct may go away after the call. The newest control
// becomes the one that pushed notices, feeds and fills go to, even if an older one still exists.
KHOpenAPIControl* Sim::Create(const KHOpenAPIEvents* events) {
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  if (!loop) return nullptr;
  auto* control = new KHOpenAPIControl();
  if (events) control->events = *events;
  control->loop = loop;
  control_ = control;
  return control;
}

void Sim::Destroy(KHOpenAPIControl* control) {
  if (!control) return;
  // Tasks bound to this control, such as a delayed fill, must be cut off before the delete, or
  // they would run for a freed control.
  control->weak.InvalidateWeakPtrs();
  // Destroying an older control leaves the connection and windows of the current one alone.
  if (control_ == control) {
    control_ = nullptr;
    connected_ = false;
    CloseWindows();
  }
  delete control;
}

int Sim::Calls(const std::string& name) const {
  auto it = calls_.find(name);
  return it == calls_.end() ? 0 : it->second;
}

// With the login window on, 0 only means that the window is open; the connect event waits for the
// click on its button.
int Sim::CommConnect(KHOpenAPIControl* control) {
  if (loginWindowEnabled_) {
    OpenLoginWindow();
    return kNoError;
  }
  ScheduleConnect(control);
  return kNoError;
}

int Sim::CommRqData(KHOpenAPIControl* control, const std::string& rqName, const std::string& trCode,
                    const std::string& screenNo) {
  // Recorded before the connection check, so the state also shows a request that was turned away.
  lastRequest_ = {
      {"rqName", rqName}, {"trCode", trCode}, {"screenNo", screenNo}, {"inputs", inputs_}};
  // Each request uses up the inputs, even one that returns -106, so the next request starts with
  // none.
  json inputs = std::move(inputs_);
  inputs_ = json::array();
  if (!connected_) return kErrNotConnected;
  // Taken after the connection check, so a request made while disconnected does not use up a
  // script. "error" returns its code and raises no event; "silent" returns success and raises none
  // either.
  json outcome = PopScript(trCode);
  const std::string result = outcome.value("result", "reply");
  if (result == "error") return outcome.value("code", -200);
  if (result == "silent") return kNoError;
  json reply = MakeReply(trCode, inputs);
  std::vector<std::string> msgs;
  if (outcome.contains("msg")) {
    const json& m = outcome["msg"];
    if (m.is_array()) {
      for (const json& each : m) msgs.push_back(Text(each));
    } else {
      msgs.push_back(Text(m));
    }
  } else if (IsAccountTr(trCode) && !PasswordRegistered(InputOf(inputs, "계좌번호"))) {
    // An account that is unknown or has no registered password still gets return code 0 and a
    // reply event, but the reply is empty and the message explains it. A scripted "msg" takes
    // precedence and skips this check.
    msgs.push_back(kWrongPasswordMsg);
    reply = json::object();
  }
  // Posted ahead of the reply, so the handler sees the messages first.
  for (const std::string& msg : msgs) RaiseMsg(control, screenNo, rqName, trCode, msg);
  reply["errorCode"] = outcome.value("errorCode", "");
  reply["message"] = outcome.value("message", "");
  reply["splmMsg"] = outcome.value("splmMsg", "");
  DeliverReply(control, screenNo, rqName, trCode, std::move(reply));
  return kNoError;
}

// Looks in the indexed row first. At index 0 it falls back to the single-value fields, whatever
// the record name, so a reply without rows, such as a quote, is read with index 0.
std::string Sim::GetCommData(const std::string& record, int index, const std::string& item) const {
  const json* row = RowOf(record, index);
  if (row && row->contains(item)) return Text((*row)[item]);
  if (index == 0 && current_.contains("fields") && current_["fields"].contains(item)) {
    return Text(current_["fields"][item]);
  }
  return {};
}

int Sim::GetRepeatCnt(const std::string& record) const {
  const json& rows = RowsOf(record);
  return rows.is_array() ? static_cast<int>(rows.size()) : 0;
}

std::string Sim::GetCommRealData(const std::string& code, int fid) const {
  auto it = real_.find(code);
  if (it == real_.end()) return {};
  return Text(it->second.value(std::to_string(fid), json()));
}

std::string Sim::GetChejanData(int fid) const {
  return Text(chejan_.value(std::to_string(fid), json()));
}

// The order is recorded before the connection check, so the state lists failed and refused orders
// too. An accepted one raises its events in a fixed order: message, reply with the order number,
// receipt notice, then any automatic fill.
int Sim::SendOrder(KHOpenAPIControl* control, const json& order) {
  orders_.push_back(order);
  if (!connected_) return kErrNotConnected;
  json outcome = orderScripts_.empty() ? json::object() : orderScripts_.front();
  if (!orderScripts_.empty()) orderScripts_.pop_front();
  const std::string result = outcome.value("result", "accept");
  const std::string rqName = order.value("rqName", "");
  const std::string screenNo = order.value("screenNo", "");
  // An error ends here with no event, unlike a refusal, which returns 0 and reports through a
  // message and a reply with an empty order number.
  if (result == "error") return outcome.value("code", -308);
  if (result == "refuse") {
    RaiseMsg(control, screenNo, rqName, "", outcome.value("message", ""));
    json reply = {{"record", kOrderRecord}, {"fields", {{"주문번호", ""}}}};
    reply["errorCode"] = std::to_string(outcome.value("code", 1));
    reply["message"] = outcome.value("message", "");
    reply["splmMsg"] = "";
    DeliverReply(control, screenNo, rqName, "", std::move(reply));
    return kNoError;
  }
  // A copy, because the entry in the open list can be filled or erased before the posted work
  // runs.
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

void Sim::ScheduleFill(KHOpenAPIControl* control, const Order& accepted) {
  const json orders = scenario_.value("orders", json::object());
  // Without an "orders" setting nothing is filled by itself. A cancellation is accepted with
  // nothing remaining, so it stops here as well.
  if (orders.value("fill", "manual") != "auto" || accepted.remaining <= 0) return;
  if (!control || !control->loop) return;
  int price = accepted.price;
  // An order without a price fills at the code list's price, or at 0 if the code is not listed.
  if (price <= 0) {
    const json* item = CodeItem(accepted.code);
    price = item ? item->value("price", 0) : 0;
  }
  const int orderNo = accepted.no;
  const int qty = accepted.remaining;
  // The task keeps the order number, not a reference. If the order has been cancelled, replaced or
  // filled by then, FillOrder no longer finds it and changes nothing; if it was partly filled,
  // FillOrder cuts the quantity to what is left.
  control->loop->PostDelayed(
      control->weak.Bind(
          [orderNo, qty, price] { Sim::Instance().FillOrder(orderNo, qty, price); }),
      std::chrono::milliseconds(orders.value("fillDelayMs", 0)));
}

// Updates the order, the cash and the position at once, then posts three events: the fill notice,
// the balance notice and the "잔고" feed. A partial fill keeps the order open for further calls.
int Sim::FillOrder(int orderNo, int qty, int price) {
  if (!control_) return KHSIM_ERR_NO_CONTROL;
  auto it =
      std::find_if(open_.begin(), open_.end(), [&](const Order& o) { return o.no == orderNo; });
  if (it == open_.end() || qty <= 0) return KHSIM_ERR_INVALID_ARGUMENT;
  Order& order = *it;
  // Asking for 15 when 10 remain fills 10, so the remaining quantity cannot go below zero.
  qty = std::min(qty, order.remaining);
  order.remaining -= qty;
  Position& position = PositionOf(order.code);
  // The account's cash pays for a buy and takes in a sale.
  cashMoved_[order.account] += (order.side == 2 ? -1 : 1) * int64_t{qty} * price;
  // A buy averages the price over the whole holding: 10 at 1000 plus 5 at 1300 is 16500, and
  // divided by 15 gives 1100, with any fraction dropped. A sale keeps the average price and stops
  // the quantity at zero.
  if (order.side == 2) {
    const int64_t amount = position.qty * position.price + int64_t{qty} * price;
    position.qty += qty;
    position.price = position.qty > 0 ? amount / position.qty : 0;
  } else {
    position.qty = std::max<int64_t>(0, position.qty - qty);
  }
  // Copied before the erase below, which would leave the reference to the order dangling while the
  // notices still need it.
  const Order filled = order;
  if (order.remaining <= 0) open_.erase(it);
  // Raised before the notice is built, because OrderNotice writes the current number into FID 909.
  ++cheNo_;
  PostChejan(control_, "0", OrderNotice(filled, filled.side, "체결", qty, price));
  json balance = BalanceNotice(filled.account, position, price);
  PostChejan(control_, "1", balance);
  // The feed itself has no values. The balance goes along as the chejan data, so GetChejanData
  // answers from it inside the real-data handler.
  PostReal(control_, filled.code, "잔고", json::object(), balance);
  return KHSIM_OK;
}

int Sim::PushChejan(const std::string& gubun, const json& fids) {
  if (!control_) return KHSIM_ERR_NO_CONTROL;
  PostChejan(control_, gubun, fids);
  return KHSIM_OK;
}

int Sim::PushReal(const std::string& key, const std::string& type, json fids) {
  if (!control_) return KHSIM_ERR_NO_CONTROL;
  // Null asks for the scenario's feed of this type and key; a type or key not in the feeds gives
  // an empty feed, and the event is still raised.
  if (fids.is_null())
    fids = scenario_["feeds"].value(type, json::object()).value(key, json::object());
  PostReal(control_, key, type, std::move(fids), json());
  return KHSIM_OK;
}

int Sim::Drop() {
  if (!control_) return KHSIM_ERR_NO_CONTROL;
  // Takes effect at once, so requests made before the event arrives already return -106.
  connected_ = false;
  PostConnect(control_, kErrNotConnected);
  return KHSIM_OK;
}

int Sim::RaiseMsgNow(const std::string& scr, const std::string& rq, const std::string& tr,
                     const std::string& msg) {
  if (!control_) return KHSIM_ERR_NO_CONTROL;
  RaiseMsg(control_, scr, rq, tr, msg);
  return KHSIM_OK;
}

// Only records the registration for the state; feeds arrive through PushReal whether or not a code
// is registered.
int Sim::SetRealReg(const std::string& screen, const std::string& codes, const std::string& fids,
                    const std::string& opt) {
  realRegs_.push_back({{"screen", screen}, {"codes", codes}, {"fids", fids}, {"opt", opt}});
  return kNoError;
}

std::string Sim::KoaFunctions(const std::string& name, const std::string& param) {
  koaCalls_.push_back(json::array({name, param}));
  if (name == "GetServerGubun") return scenario_.value("serverGubun", "1");
  return {};
}

// The account list ends each number with a semicolon, the last one too: accounts 11 and 22 give
// "11;22;". Tags not handled here are looked up in the scenario's "loginInfo" and are empty if
// missing.
std::string Sim::LoginInfo(const std::string& tag) const {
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

std::string Sim::CodeList(const std::string& market) const {
  std::string list;
  for (const json& c : CodeListOf(market)) list += c.value("code", "") + ";";
  return list;
}

// The pointer leads into the scenario, so it must not be kept across a reload or reset.
const json* Sim::CodeItem(const std::string& code) const {
  const auto found = codeIndex_.find(code);
  if (found == codeIndex_.end()) return nullptr;
  return &CodeListOf(found->second.first)[found->second.second];
}

// Entries of the scenario win: a code listed in any market is skipped, so its name and price are
// not overwritten and it does not appear twice.
void Sim::AddUniverse() {
  json& lists = scenario_["codeLists"];
  if (!lists.is_object()) lists = json::object();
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

void Sim::IndexCodes() {
  codeIndex_.clear();
  for (const char* market : {"0", "10"}) {
    const json& list = CodeListOf(market);
    // Only markets "0" and "10" are indexed. emplace keeps the first entry of a duplicate code, so
    // "0" wins over "10", and an earlier entry wins over a later one.
    for (size_t i = 0; i < list.size(); ++i) codeIndex_.emplace(list[i].value("code", ""), std::pair{std::string(market), i});
  }
}

// -1 marks an unlisted code; a listed code without a market type counts as 0.
int Sim::MarketType(const std::string& code) const {
  const json* item = CodeItem(code);
  return item ? item->value("marketType", 0) : -1;
}

int Sim::ShowUpdatePrompt() {
  // Needs a loop on the calling thread but no control, so the prompt can be shown before one is
  // created.
  if (!platform::MessageLoop::Current()) return KHSIM_ERR_NO_CONTROL;
  if (platform::IsWindow(updatePrompt_)) return KHSIM_OK;
  updatePrompt_ = platform::AllocateHWnd([](platform::WindowMessage&) {}, "#32770", "opstarter");
  platform::HWND notice =
      platform::AllocateHWnd([](platform::WindowMessage&) {}, "Static", kUpdateNotice);
  platform::SetParent(notice, updatePrompt_);
  return KHSIM_OK;
}

json Sim::State() const {
  return {{"connected", connected_},
          {"lastRequest", lastRequest_},
          {"orders", orders_},
          {"realRegs", realRegs_},
          {"koaCalls", koaCalls_},
          {"loginWindowTexts", loginTexts_},
          {"loginWindowOpen", platform::IsWindow(loginWindow_)}};
}

// IsWindow skips handles that were not opened or are already closed, so calling this twice does no
// harm.
void Sim::CloseWindows() {
  if (platform::IsWindow(loginWindow_)) platform::DeallocateHWnd(loginWindow_);
  if (platform::IsWindow(updatePrompt_)) platform::DeallocateHWnd(updatePrompt_);
  loginWindow_ = updatePrompt_ = nullptr;
}

// Takes the next scripted code, or success if none is queued. The connected state changes here,
// ahead of the event that reports it.
void Sim::ScheduleConnect(KHOpenAPIControl* control) {
  int code = kNoError;
  if (!loginScripts_.empty()) {
    code = loginScripts_.front();
    loginScripts_.pop_front();
  }
  connected_ = code == kNoError;
  PostConnect(control, code);
}

void Sim::PostConnect(KHOpenAPIControl* control, int code) {
  Post(control, [code](const KHOpenAPIEvents& e) {
    if (e.OnEventConnect) e.OnEventConnect(e.context, code);
  });
}

void Sim::RaiseMsg(KHOpenAPIControl* control, const std::string& scr, const std::string& rq,
                   const std::string& tr, const std::string& msg) {
  Post(control,
       [scr = U16(scr), rq = U16(rq), tr = U16(tr), msg = U16(msg)](const KHOpenAPIEvents& e) {
         if (e.OnReceiveMsg)
           e.OnReceiveMsg(e.context, scr.c_str(), rq.c_str(), tr.c_str(), msg.c_str());
       });
}

void Sim::DeliverReply(KHOpenAPIControl* control, const std::string& scr, const std::string& rq,
                       const std::string& tr, json reply) {
  Post(control, [this, scr, rq, tr, reply = std::move(reply)](const KHOpenAPIEvents& e) {
    // Set on delivery, not when the reply is made. With several replies queued, each handler reads
    // its own, and the next delivery replaces it, so values must be fetched inside the event.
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

// As with replies, the notice becomes the current one only on delivery, so a fill notice and the
// balance notice queued behind it do not mix.
void Sim::PostChejan(KHOpenAPIControl* control, const std::string& gubun, json fids) {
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

void Sim::PostReal(KHOpenAPIControl* control, const std::string& key, const std::string& type,
                   json fids, json chejan) {
  Post(control, [this, key, type, fids = std::move(fids),
                 chejan = std::move(chejan)](const KHOpenAPIEvents& e) {
    // The whole feed of the key is replaced, not merged: FIDs missing from the newest feed read as
    // empty, even if an earlier one of another type had them.
    real_[key] = fids;
    // Null means the feed has no balance with it, and the last notice stays readable.
    if (!chejan.is_null()) chejan_ = chejan;
    std::string data;
    for (auto it = fids.begin(); it != fids.end(); ++it) data += Text(it.value()) + "\t";
    if (e.OnReceiveRealData) {
      e.OnReceiveRealData(e.context, U16(key).c_str(), U16(type).c_str(), U16(data).c_str());
    }
  });
}

// A script for the exact TR goes before one for "*". The empty object at the end makes the caller
// fall back to its defaults, a normal reply.
json Sim::PopScript(const std::string& tr) {
  for (const std::string& key : {tr, std::string("*")}) {
    auto it = requestScripts_.find(key);
    if (it == requestScripts_.end() || it->second.empty()) continue;
    json outcome = std::move(it->second.front());
    it->second.pop_front();
    return outcome;
  }
  return json::object();
}

std::string Sim::InputOf(const json& inputs, const std::string& id) {
  for (const json& pair : inputs) {
    if (pair[0] == id) return pair[1].get<std::string>();
  }
  return {};
}

// A listed account counts as registered unless the scenario says otherwise; an unlisted one does
// not.
bool Sim::PasswordRegistered(const std::string& account) const {
  for (const json& a : scenario_.value("accounts", json::array())) {
    if (a.value("no", "") == account) return a.value("passwordRegistered", true);
  }
  return false;
}

const json& Sim::CodeListOf(const std::string& market) const {
  // A static empty list, so that a reference can be returned when the market is missing.
  static const json kEmpty = json::array();
  auto lists = scenario_.find("codeLists");
  if (lists == scenario_.end() || !lists->is_object()) return kEmpty;
  auto it = lists->find(market);
  return it == lists->end() || !it->is_array() ? kEmpty : *it;
}

// The second table is chosen only when the record name equals the reply's own; any other name
// reads "rows".
const json& Sim::RowsOf(const std::string& record) const {
  static const json kEmpty = json::array();
  if (current_.contains("rows2") && record == current_.value("record", ""))
    return current_["rows2"];
  if (current_.contains("rows")) return current_["rows"];
  return kEmpty;
}

const json* Sim::RowOf(const std::string& record, int index) const {
  const json& rows = RowsOf(record);
  if (index < 0 || static_cast<size_t>(index) >= rows.size()) return nullptr;
  return &rows[static_cast<size_t>(index)];
}

// Adds an empty position for a new code. That can move the vector's elements, so a reference from
// an earlier call must not be used afterwards.
Position& Sim::PositionOf(const std::string& code) {
  for (Position& p : positions_) {
    if (p.code == code) return p;
  }
  positions_.push_back({code, 0, 0});
  return positions_.back();
}

json Sim::MakeReply(const std::string& tr, const json& inputs) const {
  const json& replies = scenario_.value("replies", json::object());
  // A reply in the scenario takes precedence over the generated ones, with its cash fields
  // adjusted for this account's fills. A TR with neither gets an empty reply whose record is the
  // TR code.
  if (replies.contains(tr)) return WithCashMoved(replies[tr], InputOf(inputs, "계좌번호"));
  if (tr == "OPT10001") return QuoteReply(StripA(InputOf(inputs, "종목코드")));
  if (tr == "OPT10004") return BookReply(StripA(InputOf(inputs, "종목코드")));
  if (tr == "OPW00018") return BalanceReply(InputOf(inputs, "계좌번호"));
  if (tr == "OPT10075") return OpenOrdersReply();
  return {{"record", tr}, {"fields", json::object()}, {"rows", json::array()}};
}

int64_t Sim::CashMoved(const std::string& account) const {
  const auto moved = cashMoved_.find(account);
  return moved == cashMoved_.end() ? 0 : moved->second;
}

json Sim::WithCashMoved(json reply, const std::string& account) const {
  // The cash fields of the scenario's deposit and account replies.
  static const char* const kCashFields[] = {"예수금", "D+2추정예수금", "주문가능금액"};
  const int64_t moved = CashMoved(account);
  if (moved == 0 || !reply.contains("fields") || !reply["fields"].is_object()) return reply;
  json& fields = reply["fields"];
  for (const char* name : kCashFields) {
    if (!fields.contains(name) || !fields[name].is_string()) continue;
    int64_t cash = 0;
    const std::string text = fields[name].get<std::string>();
    // Only text that is a whole number is adjusted: "1000000" after a purchase of 50000 becomes
    // "950000". A value with commas, a leading plus or a fraction stays as it is, and leading
    // zeros are lost in the rewrite.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), cash);
    if (error != std::errc() || end != text.data() + text.size()) continue;
    fields[name] = std::to_string(cash + moved);
  }
  return reply;
}

// All prices derive from the list price with integer division. For 10000 the high is +10100, the
// low -9900 and the limits +13000 and -7000. An unlisted code gets zeros and an empty name instead
// of an error.
json Sim::QuoteReply(const std::string& code) const {
  const json* item = CodeItem(code);
  const int64_t price = item ? item->value("price", int64_t{0}) : 0;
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

json Sim::BookReply(const std::string& code) const {
  const json* item = CodeItem(code);
  const int64_t price = item ? item->value("price", int64_t{0}) : 0;
  json fields = {{"호가잔량기준시간", kCheTime}, {"총매도잔량", "5500"},
                 {"총매수잔량", "4400"},         {"총매도잔량직전대비", "0"},
                 {"총매수잔량직전대비", "0"},    {"시간외매도잔량", "0"},
                 {"시간외매수잔량", "0"}};
  for (int n = 1; n <= 10; ++n) {
    for (const std::string side : {"매도", "매수"}) {
      std::string priceName, volName;
      if (n == 1) {
        priceName = side + "최우선호가";
        volName = side + "최우선잔량";
      } else if (n == 6) {
        // Level 6 breaks the naming pattern of its neighbours, and its ask and bid price names
        // differ from each other. Items are looked up by exact text, so the spelling must stay.
        priceName = side + std::to_string(n) + (side == "매도" ? "차선호가" : "우선호가");
        volName = side + std::to_string(n) + "우선잔량";
      } else {
        priceName = side + std::to_string(n) + "차선호가";
        volName = side + std::to_string(n) + "차선잔량";
      }
      // Asks start one step of 100 above the price and bids start at the price itself. For 10000
      // the best ask is 10100 and the best bid 10000; at level 10 they are 11000 and 9100.
      const int64_t levelPrice = side == "매도" ? price + n * 100 : price - (n - 1) * 100;
      fields[priceName] = (side == "매도" ? "+" : "-") + std::to_string(levelPrice);
      fields[volName] = std::to_string(n * 100 + (side == "매도" ? 0 : 1));
    }
  }
  return {{"record", "주식호가"}, {"fields", fields}};
}

// Positions are not kept per account, so every account sees the same rows; only the cash part of
// the estimated assets depends on the account.
json Sim::BalanceReply(const std::string& account) const {
  json rows = json::array();
  int64_t totalBuy = 0, totalEval = 0;
  for (const Position& p : positions_) {
    // A position that was sold out stays in the list with quantity 0 and must not appear as a
    // holding.
    if (p.qty <= 0) continue;
    const json* item = CodeItem(p.code);
    // An unlisted code is valued at its purchase price, so it shows no profit or loss.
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
  // Estimated assets add moved cash and holdings. Buying 10 at 1000 with a list price of 1000
  // takes 10000 from cash and adds 10000 in value, so the total stays the same.
  json fields = {{"총매입금액", std::to_string(totalBuy)},
                 {"총평가금액", std::to_string(totalEval)},
                 {"총평가손익금액", std::to_string(totalEval - totalBuy)},
                 {"총수익률(%)", "0.00"},
                 {"추정예탁자산", std::to_string(kBalanceCash + CashMoved(account) + totalEval)},
                 {"조회건수", std::to_string(rows.size())}};
  return {{"record", "계좌평가결과"}, {"fields", fields}, {"rows", rows}};
}

// Lists the open orders of all accounts. The filled quantity is derived: 10 ordered with 4
// remaining shows 6.
json Sim::OpenOrdersReply() const {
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

// Gives every order, cancellations included, its own number. Order types 1, 3 and 5 are a buy, its
// cancellation and its amendment and get side 2; 2, 4 and 6 are the same for a sale and get side
// 1.
Order Sim::Accept(const json& order) {
  Order accepted;
  accepted.no = nextOrderNo_++;
  accepted.account = order.value("accNo", "");
  accepted.code = order.value("code", "");
  accepted.qty = accepted.remaining = order.value("qty", 0);
  accepted.price = order.value("price", 0);
  accepted.hoga = order.value("hogaGb", "");
  accepted.orgNo = std::atoi(order.value("orgOrderNo", "0").c_str());
  accepted.credit = order.contains("creditGb");
  const int kind = order.value("orderType", 0);
  accepted.side = kind == 1 || kind == 3 || kind == 5 ? 2 : 1;
  auto org = std::find_if(open_.begin(), open_.end(),
                          [&](const Order& o) { return o.no == accepted.orgNo; });
  // A cancellation removes the original if it is still open, but never enters the open list
  // itself. It is accepted even when the original is gone.
  if (kind == 3 || kind == 4) {
    if (org != open_.end()) open_.erase(org);
    accepted.remaining = 0;
    return accepted;
  }
  // An amendment takes over what the original has left, not the quantity asked for: 10 ordered
  // with 4 filled leaves a new order of 6. If the original is no longer open, the request stands
  // as an order of its own.
  if ((kind == 5 || kind == 6) && org != open_.end()) {
    accepted.qty = accepted.remaining = org->remaining;
    open_.erase(org);
  }
  open_.push_back(accepted);
  return accepted;
}

// A fill quantity of 0 marks a receipt: the FIDs for fill number, price and quantity stay empty,
// and FID 10 shows the order price instead of the fill price.
json Sim::OrderNotice(const Order& o, int kind, const std::string& status, int cheQty,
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

// Expects the position after the fill has been applied. FID 10 carries the price of this fill,
// while 931 and 932 use the average purchase price.
json Sim::BalanceNotice(const std::string& account, const Position& p, int price) const {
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

void Sim::OpenLoginWindow() {
  if (platform::IsWindow(loginWindow_)) return;
  auto noop = [](platform::WindowMessage&) {};
  loginWindow_ = platform::AllocateHWnd(noop, "#32770", kLoginCaption);
  // The three edits are created before the button, and EditOf finds them by their place among the
  // children, so a new child must not be put ahead of them.
  for (int i = 0; i < 3; ++i) {
    platform::HWND edit = nullptr;
    edit = platform::AllocateHWnd(
        [this, i](platform::WindowMessage& m) {
          if (m.Msg != kWmChar) return;
          // The handler looks its window up by index, because the handle does not exist yet when
          // the handler is created.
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

platform::HWND Sim::EditOf(int index) const {
  platform::HWND child = platform::GetFirstChild(loginWindow_);
  for (int i = 0; i < index && child; ++i) child = platform::GetNextSibling(child);
  return child;
}

// Reads the typed texts while the window still exists, then starts the connection that CommConnect
// held back.
void Sim::OnLoginButton() {
  loginTexts_ = json::array();
  for (int i = 0; i < 3; ++i) loginTexts_.push_back(platform::GetWindowText(EditOf(i)));
  platform::HWND window = loginWindow_;
  loginWindow_ = nullptr;
  if (control_ && control_->loop) {
    // Posted, because this runs inside the button's own message handler, and the window should not
    // be destroyed under it.
    control_->loop->Post([window] { platform::DeallocateHWnd(window); });
  }
  ScheduleConnect(control_);
}

// Finds the path of the library that contains this function and loads a scenario.json lying beside
// it. If the file is missing or malformed, the current scenario stays.
void LoadFolderScenario() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadFolderScenario), &info) == 0 || !info.dli_fname) return;
  std::string text;
  const auto file = std::filesystem::path(info.dli_fname).parent_path() / "scenario.json";
  if (platform::ReadTextFile(file, text)) Sim::Instance().LoadScenario(text);
}

}  // namespace kh_sim
