/*
 * Plays the broker behind the controls from one JSON scenario in memory, answering requests with
 * fixed-width records or rows of texts. A request is recorded, takes the next scripted outcome,
 * gets a request id and has its reply posted to the control's message loop instead of being
 * delivered inside the call. An accepted order also pushes notices to the controls registered
 * under the user's id and may change positions and cash in the scenario, which later queries then
 * show. One broker instance is shared by all controls, so scripts, counters and log-in state are
 * common to them. User and account listings stay empty until a log-in has succeeded.
 */
#include "standins/kyobocontrol/sim_broker.h"

#include <dlfcn.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "platform/files.h"
#include "platform/text.h"
#include "standins/kyobocontrol/sim_records.h"
#include "standins/universe/demo_universe.h"

namespace kyobo_sim {

namespace {

namespace Api = OpenApi::Libs::Kyobo::Api;

// The window class Windows gives its dialog boxes; IsWindowShown searches by this class together
// with the title.
constexpr const char* kDialogClass = "#32770";
constexpr const char* kUpdateText =
    "현재 열려있는 사용자 프로그램을 종료하신 후\n확인버튼을 누르셔서 이후 버전처리를\n"
    "진행하여 주시기 바랍니다.\n";
// Used when the scenario has no "pageSize".
constexpr int kDefaultPageSize = 20;

std::filesystem::path LibraryFolder() {
  Dl_info info{};
  // dladdr finds the loaded file that contains this function's address, which yields the library's
  // folder rather than the program's. On failure the path is empty and the scenario name that
  // Reset appends becomes a relative one.
  if (dladdr(reinterpret_cast<void*>(&DefaultScenarioJson), &info) == 0 || !info.dli_fname) {
    return {};
  }
  return std::filesystem::path(info.dli_fname).parent_path();
}

// Integers come back as text, so a scenario may write 5 or "5" with the same effect. A missing
// member, a fraction, a boolean or null gives an empty text.
std::string Str(const nlohmann::json& object, const char* name) {
  const auto member = object.find(name);
  if (member == object.end()) return {};
  if (member->is_string()) return member->get<std::string>();
  if (member->is_number_integer()) return std::to_string(member->get<long long>());
  return {};
}

// The counterpart of Str for numbers: 50000 and "50000" both give 50000, a fraction is cut off,
// and anything missing or unreadable counts as 0.
long long Num(const nlohmann::json& object, const char* name) {
  const auto member = object.find(name);
  if (member == object.end()) return 0;
  if (member->is_number()) return member->get<long long>();
  if (member->is_string()) return platform::StrToInt64Def(member->get<std::string>(), 0);
  return 0;
}

// A stock's current price, from its quote fields; 0 without them.
long long QuotedPrice(const nlohmann::json& stock) {
  const auto fids = stock.find("fids");
  return fids == stock.end() ? 0 : Num(*fids, "4");
}

// The member of the scenario, or an empty array; a reference, so pointers into it stay valid.
const nlohmann::json& Member(const nlohmann::json& scenario, const char* name) {
  // Static, so the reference returned for a missing member outlives the call; a local array would
  // leave it dangling.
  static const nlohmann::json kEmpty = nlohmann::json::array();
  const auto member = scenario.find(name);
  return member == scenario.end() ? kEmpty : *member;
}

// The layout name must be one that FindLayout knows, because its result is dereferenced at once.
std::string Write(const char* layoutName, const nlohmann::json& values) {
  return WriteRecord(*FindLayout(layoutName), values);
}

std::u16string Wide(const std::string& utf8) { return platform::Utf8ToUtf16(utf8); }

HWND MakeWindow(const std::string& className, const std::string& title,
                platform::WndMethod method = [](platform::WindowMessage&) {}) {
  return platform::AllocateHWnd(std::move(method), className, title);
}

}  // namespace

SimBroker& SimBroker::Instance() {
  // Built on first use, and the constructor runs Reset, so a scenario is in place before any other
  // method runs.
  static SimBroker broker;
  return broker;
}

SimBroker::SimBroker() {
  // The key is drawn once per process and Reset leaves it alone, so tokens from Encrypt keep
  // matching after a Reset but not in another run.
  unsigned char key[32];
  RAND_bytes(key, sizeof key);
  // The length is given explicitly because random bytes may include zeros, which would end a C
  // string early.
  key_.assign(reinterpret_cast<const char*>(key), sizeof key);
  Reset();
}

int SimBroker::Reset() {
  // The library stays loaded from the folder it was first loaded from; the program folder's
  // control folder is looked at too, for a program that moved its folder since.
  std::string text;
  // The first file that can be read wins; the built-in text is used only when neither can.
  if (!platform::ReadTextFile(LibraryFolder() / "scenario.json", text) &&
      !platform::ReadTextFile(platform::ProgramFolder() / "Kyobo" / "scenario.json", text)) {
    text = DefaultScenarioJson();
  }
  // Parsing without exceptions marks malformed text as discarded, so a broken scenario file leads
  // to the built-in scenario instead of a failed Reset.
  scenario_ = nlohmann::json::parse(text, nullptr, false);
  if (scenario_.is_discarded()) scenario_ = nlohmann::json::parse(DefaultScenarioJson());
  // Has to follow the parse, since it fills in the stocks of the scenario just loaded.
  AddUniverse();
  loginScripts_.clear();
  requestScripts_.clear();
  pwdErrors_.clear();
  calls_ = nlohmann::json::array();
  dialog_ = nlohmann::json::object();
  connectState_ = 0;
  loggedIn_ = false;
  nextReqId_ = 1;
  nextOrderNo_ = 10001;
  // The controls themselves stay alive and usable; only their real-time registrations go, so each
  // has to register again.
  for (Control* control : controls_) control->Broads.clear();
  for (HWND window : windows_) platform::DeallocateHWnd(window);
  windows_.clear();
  return 1;
}

// Replaces the scenario only: scripts, registrations, counters, recorded calls and the log-in
// state stay as they are. Text that is not a JSON object gives -1 and leaves the current scenario
// in place.
int SimBroker::LoadScenario(const std::string& json) {
  auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return -1;
  scenario_ = std::move(parsed);
  AddUniverse();
  return 1;
}

namespace {

// A universe stock's quote fields under the numbers the quote and master queries read them by,
// all at its base price: no change yet, one tick of range each way, the day's limits at 30 %,
// and ten steps of the order book on each side, one tick apart.
nlohmann::json QuoteFids(const demo_universe::Stock& u) {
  // The price step at this price level; the offsets and roundings below are multiples of it.
  const int64_t unit = demo_universe::PriceUnit(u.basePrice);
  const int64_t price = u.basePrice;
  const auto text = [](int64_t value) { return std::to_string(value); };
  // The upper limit is rounded down to a whole step and the lower one up, so both stay within 30
  // %. A price of 12340 with a step of 10 gives 16042, cut to 16040, and 8638, raised to 8640.
  nlohmann::json fids = {{"1", u.code},
                         {"2", u.name},
                         {"3", u.stdCode},
                         {"4", text(price)},                       // the current price
                         {"5", "0"},                               // the change
                         {"7", "0.00"},                            // the change rate
                         {"12", "090000"},                         // the time of the trade
                         {"13", text(price)},                      // the previous close
                         {"14", "12345"},                          // the volume
                         {"17", text(price)},                      // open, high and low
                         {"18", text(price + unit)},
                         {"19", text(price - unit)},
                         {"24", text(price)},                      // the standard price
                         {"26", text(price * 13 / 10 / unit * unit)},  // the day's limits
                         {"27", text((price * 7 + 10 * unit - 1) / (10 * unit) * unit)},
                         {"65", text(price)},                      // the best bid and ask
                         {"66", text(price + unit)},
                         {"6776", u.market == demo_universe::Market::Kospi ? "거래소" : "코스닥"}};
  int64_t sellTotal = 0, buyTotal = 0;
  for (int i = 0; i < 10; ++i) {
    // Volumes grow by 100 per step, 100 to 1000 on the sell side and 150 to 1050 on the buy side,
    // so the totals come to 5500 and 6000.
    const int64_t volume = 100 * (i + 1);
    // With a price of 10000 and a step of 10, sells run from 10010 to 10100 and buys from 10000 to
    // 9910. The first of each must agree with the best ask and bid in fields 66 and 65.
    fids[text(500 + i)] = text(price + (i + 1) * unit);  // sell prices, best first
    fids[text(510 + i)] = text(price - i * unit);        // buy prices, best first
    fids[text(520 + i)] = text(volume);
    fids[text(530 + i)] = text(volume + 50);
    sellTotal += volume;
    buyTotal += volume + 50;
  }
  fids["560"] = text(sellTotal);
  fids["561"] = text(buyTotal);
  fids["562"] = "0";
  fids["563"] = "0";
  return fids;
}

}  // namespace

void SimBroker::AddUniverse() {
  // Without "universe": true the scenario's own stock list is left exactly as written.
  if (!scenario_.value("universe", false)) return;
  // Indexing creates the member as null when it is missing, and the next line turns that, or any
  // other non-array, into an empty list.
  nlohmann::json& stocks = scenario_["stocks"];
  if (!stocks.is_array()) stocks = nlohmann::json::array();
  std::map<std::string, const demo_universe::Stock*> universe;
  for (const demo_universe::Stock& u : demo_universe::Stocks()) universe.emplace(u.code, &u);
  std::set<std::string> listed;
  for (auto& stock : stocks) {
    const std::string code = Str(stock, "code");
    // Remembered so the second loop does not add the stock again; a duplicate would show up as an
    // extra row in the query that lists all stocks.
    listed.insert(code);
    // A universe stock that the scenario lists without its fields quotes as the universe does.
    const auto found = universe.find(code);
    // Only the quote fields are filled in. The listed stock keeps its other members, so it fills
    // on order only if the scenario says so itself.
    if (found != universe.end() && !stock.contains("fids")) {
      stock["fids"] = QuoteFids(*found->second);
    }
  }
  for (const demo_universe::Stock& u : demo_universe::Stocks()) {
    if (listed.count(u.code)) continue;
    // The demo's accounts trade every stock, so each order fills at once.
    stocks.push_back({{"code", u.code}, {"fullCode", u.stdCode}, {"market", "J"},
                      {"fillOnOrder", true}, {"fids", QuoteFids(u)}});
  }
}

int SimBroker::ScriptLogin(const std::string& json) {
  const auto outcome = nlohmann::json::parse(json, nullptr, false);
  // A discarded parse is not an object either, so this one test covers malformed text too.
  if (!outcome.is_object()) return -1;
  // Outcomes queue up and are used in order. A script without "result" counts as 0, a failed
  // log-in, because Num reads a missing member as 0.
  loginScripts_.emplace_back(static_cast<int>(Num(outcome, "result")),
                             static_cast<int>(Num(outcome, "delayMs")));
  return 1;
}

int SimBroker::ScriptRequest(const std::string& json) {
  const auto outcome = nlohmann::json::parse(json, nullptr, false);
  if (!outcome.is_object()) return -1;
  Outcome next;
  next.Result = Str(outcome, "result");
  next.DelayMs = static_cast<int>(Num(outcome, "delayMs"));
  // Checked before queuing, so a misspelt or missing result is reported here instead of quietly
  // acting as a normal reply later.
  if (next.Result != "reply" && next.Result != "refuse" && next.Result != "empty" &&
      next.Result != "silent") {
    return -1;
  }
  requestScripts_.push_back(next);
  return 1;
}

// Takes outcomes first in, first out from one queue shared by TR requests, FID queries and orders.
// With an empty queue the default outcome applies.
Outcome SimBroker::NextOutcome() {
  if (requestScripts_.empty()) return {};
  Outcome next = requestScripts_.front();
  requestScripts_.pop_front();
  return next;
}

int SimBroker::AnswerTr(const std::string& json) {
  const auto reply = nlohmann::json::parse(json, nullptr, false);
  Control* control = Any();
  if (!reply.is_object()) return -1;
  if (!control) return -2;
  // The data is converted to code page 949 here because TrReply holds bytes in that encoding and
  // PostTr reports their number as the length.
  PostTr(*control, static_cast<int>(Num(reply, "reqId")),
         {Str(reply, "trCode"), platform::Utf8ToCp949(Str(reply, "data")), Str(reply, "prevNext"),
          Str(reply, "errorCode"), Str(reply, "message"), Str(reply, "splmMsg")},
         0);
  return 1;
}

int SimBroker::AnswerFid(const std::string& json) {
  const auto reply = nlohmann::json::parse(json, nullptr, false);
  Control* control = Any();
  if (!reply.is_object()) return -1;
  if (!control) return -2;
  FidReply fid{Str(reply, "trCode"), {}, Str(reply, "preNext"), Str(reply, "preNextString"),
               Str(reply, "errorCode"), Str(reply, "msg")};
  if (const auto rows = reply.find("rows"); rows != reply.end() && rows->is_array()) {
    for (const auto& row : *rows) {
      std::vector<std::string> texts;
      // Only text cells are taken over; a number in a row arrives as an empty text, so numbers
      // have to be written as strings.
      for (const auto& cell : row) texts.push_back(cell.is_string() ? cell.get<std::string>() : "");
      fid.Rows.push_back(std::move(texts));
    }
  }
  PostFid(*control, static_cast<int>(Num(reply, "reqId")), std::move(fid), 0);
  return 1;
}

// Reaches the controls registered for exactly this code and type, and answers how many got a
// record posted; 0 means nobody was registered.
int SimBroker::PushTo(const std::string& code, int realType, const std::string& bytes) {
  int notified = 0;
  for (Control* control : controls_) {
    if (!control->Broads.count({code, realType})) continue;
    PostReal(*control, code, realType, bytes);
    ++notified;
  }
  return notified;
}

int SimBroker::PushRaw(const std::string& code, int realType, const std::string& bytes) {
  return PushTo(code, realType, bytes);
}

int SimBroker::PushRecord(const std::string& code, int realType, const std::string& json) {
  const auto values = nlohmann::json::parse(json, nullptr, false);
  if (!values.is_object()) return -1;
  std::string record;
  switch (realType) {
    case 20:
      record = Write("KXS3", values);
      break;
    case 21: {
      // The record is written whole first and the levels are then laid over it, so the fields
      // outside the level area come from the outer values.
      record = Write("KXH1", values);
      const auto levels = values.find("levels");
      for (size_t i = 0; levels != values.end() && i < levels->size() && i < 10; ++i) {
        // Level i covers 96 bytes from 16 + 96 * i: level 0 starts at 16 and level 9 at 880,
        // ending at 975. Replacing 96 bytes at a time with a level record of that width keeps the
        // fields after them in place. Levels past the tenth are ignored.
        record.replace(16 + 96 * i, 96, Write("KXH1Level", (*levels)[i]));
      }
      break;
    }
    case 151:
      record = Write("Notice151", values);
      break;
    case 160:
      record = Write("NoneExecuted", values);
      break;
    case 162:
      record = Write("EXECUTED", values);
      break;
    case 163:
      record = Write("HogaProc", values);
      break;
    default:
      // A type without a layout is rejected before anything is pushed; PushRaw is the way to send
      // such a record.
      return -1;
  }
  return PushTo(code, realType, record);
}

// ----- windows of the broker software -----

int SimBroker::ShowUpdatePrompt() {
  HWND prompt = MakeWindow(kDialogClass, "알림");
  if (!prompt) return -2;
  // The message is a separate "Static" child, as in a real dialog box, so a reader has to look at
  // the prompt's children to find it.
  HWND text = MakeWindow("Static", kUpdateText);
  platform::SetParent(text, prompt);
  windows_.push_back(prompt);
  return 1;
}

int SimBroker::ShowNotice() {
  // The window's method needs its own handle, which exists only after MakeWindow returns; the
  // shared pointer lets the method read it later.
  auto self = std::make_shared<HWND>(nullptr);
  *self = MakeWindow(kDialogClass, "공지사항", [self](platform::WindowMessage& message) {
    if (message.Msg != platform::WM_CLOSE) return;
    const HWND window = *self;
    // The window is destroyed from the loop and not from inside its own message method, which
    // would otherwise be released while still running. The handle is copied so that the task does
    // not depend on the shared pointer.
    platform::MessageLoop::Current()->Post([window] { platform::DeallocateHWnd(window); });
  });
  if (!*self) return -2;
  windows_.push_back(*self);
  return 1;
}

int SimBroker::ShowLoginDialog() {
  HWND dialog = MakeWindow(kDialogClass, "ProvestK");
  if (!dialog) return -2;
  windows_.push_back(dialog);
  // Starts a fresh record for each dialog shown; "clicks" must exist here because the edit boxes
  // read it before adding to it.
  dialog_ = {{"idLogin", false}, {"clicks", 0}};
  // Shared with the log-in button's method, since the button is created before the edit boxes are;
  // the list is filled further down.
  auto edits = std::make_shared<std::vector<HWND>>();
  HWND login = MakeWindow("Button", "로그인", [this, edits](platform::WindowMessage& message) {
    if (message.Msg != Api::BM_CLICK) return;
    // The names follow the order in which the edit boxes are created, so that order decides which
    // text is stored as what.
    const char* names[] = {"userId", "password", "certPassword"};
    for (size_t i = 0; i < edits->size() && i < 3; ++i) {
      dialog_[names[i]] = platform::GetWindowText((*edits)[i]);
    }
    dialog_["submitted"] = true;
    // No delay of its own; a scripted log-in outcome can still add one.
    LogIn(0);
  });
  HWND idLogin = MakeWindow("Button", "ID로그인", [this](platform::WindowMessage& message) {
    if (message.Msg == Api::WM_LBUTTONUP) dialog_["idLogin"] = true;
  });
  platform::SetParent(login, dialog);
  platform::SetParent(idLogin, dialog);
  // The three boxes share one click counter, and each adds typed characters to its own text.
  for (int i = 0; i < 3; ++i) {
    auto self = std::make_shared<HWND>(nullptr);
    *self = MakeWindow("Edit", "", [this, self](platform::WindowMessage& message) {
      if (message.Msg == Api::WM_LBUTTONUP) dialog_["clicks"] = dialog_["clicks"].get<int>() + 1;
      if (message.Msg != Api::WM_CHAR) return;
      // Each WM_CHAR carries one UTF-16 unit, which is appended to the end of the text so far;
      // there is no cursor position.
      const std::u16string typed(1, static_cast<char16_t>(message.WParam));
      platform::SetWindowText(*self, platform::GetWindowText(*self) + platform::Utf16ToUtf8(typed));
    });
    platform::SetParent(*self, dialog);
    edits->push_back(*self);
  }
  return 1;
}

// Looks for the window itself rather than in windows_, so a notice closed through WM_CLOSE is no
// longer reported once it has been destroyed.
bool SimBroker::IsWindowShown(const std::string& title) const {
  return platform::FindWindow(kDialogClass, title) != nullptr;
}

std::string SimBroker::Calls() const {
  return nlohmann::json{{"calls", calls_}, {"dialog", dialog_}}.dump();
}

// ----- the control -----

Control* SimBroker::Create(HWND host, const KyoboControlEvents* events) {
  auto* loop = platform::MessageLoop::Current();
  // Replies are posted to the loop of the creating thread, so without a loop there is nowhere to
  // deliver them and no control is made.
  if (!loop || !events) return nullptr;
  auto* control = new KyoboControl;
  control->Loop = loop;
  // The callback table is copied, so the caller's structure may go away after this call; what its
  // Context points to has to live as long as the control.
  control->Events = *events;
  // CommSetBroad later compares against this window, so the caller registers with this handle and
  // not with the host's.
  control->Window = MakeWindow("KyoboCommAgent", "");
  if (host) platform::SetParent(control->Window, host);
  controls_.push_back(control);
  return control;
}

void SimBroker::Destroy(Control* control) {
  if (!control) return;
  // Comes first: posted replies hold a plain pointer to the control, and invalidating the weak
  // pointers keeps them from running once it is deleted.
  control->Weak.InvalidateWeakPtrs();
  std::erase(controls_, control);
  // The window may be gone already, so it is tested before it is freed.
  if (platform::IsWindow(control->Window)) platform::DeallocateHWnd(control->Window);
  // Deleted as the type Create allocated, so the members KyoboControl adds are released too.
  delete static_cast<KyoboControl*>(control);
}

void SimBroker::LogIn(int delayMs) {
  int result = 1;
  // One script is used up per log-in, however many controls exist, and all of them get the same
  // result. The longer delay wins: 0 passed in with 200 scripted waits 200 ms.
  if (!loginScripts_.empty()) {
    result = loginScripts_.front().first;
    delayMs = std::max(delayMs, loginScripts_.front().second);
    loginScripts_.pop_front();
  }
  for (Control* control : controls_) {
    control->Loop->PostDelayed(
        control->Weak.Bind([this, control, result] {
          // The state is set in the posted task and before the callback, so the handler can read
          // user and accounts straight away. A failed log-in clears loggedIn_ but leaves
          // connectState_ as it was.
          loggedIn_ = result != 0;
          if (loggedIn_) connectState_ = 1;
          control->Events.OnReceiveLogInYN(control->Events.Context, result);
        }),
        std::chrono::milliseconds(delayMs));
  }
}

int SimBroker::ConnectLogin(Control& control) {
  // Recorded before the dialog test, so the call is listed even when the dialog is left to start
  // the log-in.
  Record({{"call", "ConnectLogin"}});
  // With the log-in dialog showing, its button starts the log-in.
  if (IsWindowShown("ProvestK")) return 1;
  LogIn(0);
  return 1;
}

std::string SimBroker::LoginInfo(const std::string& key) const {
  if (!loggedIn_) return {};
  // value() returns a copy, which the const reference keeps alive until the end of the method.
  const auto& user = scenario_.value("user", nlohmann::json::object());
  if (key == "USER_ID") return Str(user, "id");
  if (key == "USER_NAME") return Str(user, "name");
  return {};
}

int SimBroker::AccountCount() const {
  if (!loggedIn_) return 0;
  return static_cast<int>(Member(scenario_, "accounts").size());
}

std::string SimBroker::AccountNo(int index) const {
  const auto& accounts = Member(scenario_, "accounts");
  // The negative test precedes the cast, where -1 would turn into a very large index.
  if (!loggedIn_ || index < 0 || static_cast<size_t>(index) >= accounts.size()) return {};
  return Str(accounts[static_cast<size_t>(index)], "no");
}

std::string SimBroker::AccInfo(const std::string& accNo, int infoType) const {
  const auto* account = FindAccount(accNo);
  // Type 2, the account's name, is the only one answered, and it does not depend on a log-in.
  if (!account || infoType != 2) return {};
  return Str(*account, "name");
}

std::string SimBroker::MarketGb(const std::string& code) const {
  // The code may be the short or the full one, as FindStock compares both.
  const auto* stock = FindStock(code);
  return stock ? Str(*stock, "market") : std::string();
}

// Turns a text into a 32-character token: the first 16 bytes of its HMAC-SHA-256 under key_, in
// hex, so a byte 0xA7 becomes "a7". The same text gives the same token, which is what
// PasswordMatches relies on. Types other than 1 give an empty token.
std::string SimBroker::Encrypt(int type, const std::string& text) const {
  if (type != 1) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned int i = 0; i < 16 && i < length; ++i) {
    token += kHex[digest[i] >> 4];
    token += kHex[digest[i] & 0xF];
  }
  return token;
}

// The pointer leads into scenario_ and holds only until the scenario is replaced by Reset or
// LoadScenario.
const nlohmann::json* SimBroker::FindAccount(const std::string& accNo) const {
  for (const auto& account : Member(scenario_, "accounts")) {
    if (Str(account, "no") == accNo) return &account;
  }
  return nullptr;
}

nlohmann::json* SimBroker::FindAccount(const std::string& accNo) {
  // as_const selects the const overload; without it this method would call itself without end.
  // Casting the const away is allowed because the scenario is not const in this method.
  return const_cast<nlohmann::json*>(std::as_const(*this).FindAccount(accNo));
}

const nlohmann::json* SimBroker::FindStock(const std::string& code) const {
  const auto stocks = scenario_.find("stocks");
  if (stocks == scenario_.end()) return nullptr;
  for (const auto& stock : *stocks) {
    // The first match wins, whether by short or full code.
    if (Str(stock, "code") == code || Str(stock, "fullCode") == code) return &stock;
  }
  return nullptr;
}

bool SimBroker::PasswordMatches(const nlohmann::json& account, const std::string& token) const {
  // The token cannot be turned back into the password, so the stored password is encrypted again
  // and the tokens compared. An empty token, as Encrypt gives for an unsupported type, is refused.
  return !token.empty() && token == Encrypt(1, Str(account, "password"));
}

void SimBroker::PostTr(Control& control, int reqId, TrReply reply, int delayMs) {
  // The task captures the control by pointer, and the weak binding drops the task if the control
  // is destroyed before the delay runs out.
  Control* target = &control;
  control.Loop->PostDelayed(
      control.Weak.Bind([target, reqId, reply = std::move(reply)] {
        // The data is handed over as UTF-16, but the length passed along counts code page 949
        // bytes: a Hangul syllable is two bytes and one UTF-16 unit. The text pointers are valid
        // only during the callback.
        const std::u16string data = platform::Cp949ToUtf16(reply.Data);
        target->Events.OnReceiveTrData(
            target->Events.Context, reqId, Wide(reply.TrCode).c_str(), data.c_str(),
            static_cast<int32_t>(reply.Data.size()), Wide(reply.PrevNext).c_str(),
            Wide(reply.ErrorCode).c_str(), Wide(reply.Message).c_str(),
            Wide(reply.SplmMsg).c_str());
      }),
      std::chrono::milliseconds(delayMs));
}

void SimBroker::PostFid(Control& control, int reqId, FidReply reply, int delayMs) {
  Control* target = &control;
  control.Loop->PostDelayed(
      control.Weak.Bind([target, reqId, reply = std::move(reply)] {
        std::vector<std::u16string> cells;
        // The first row sets the number of columns; shorter rows are filled up with empty texts
        // and longer ones cut. Rows {a, b} and {c} become a, b, c and an empty text, reported as 2
        // rows by 2 columns.
        const size_t columns = reply.Rows.empty() ? 0 : reply.Rows.front().size();
        for (const auto& row : reply.Rows) {
          for (size_t c = 0; c < columns; ++c) cells.push_back(Wide(c < row.size() ? row[c] : ""));
        }
        // Pointers are collected only after every cell is in place, because a growing vector moves
        // its strings and would leave earlier pointers dangling.
        std::vector<const char16_t*> pointers;
        for (const auto& cell : cells) pointers.push_back(cell.c_str());
        target->Events.OnReceiveFidData(
            target->Events.Context, reqId, Wide(reply.TrCode).c_str(),
            pointers.empty() ? nullptr : pointers.data(), static_cast<int32_t>(reply.Rows.size()),
            static_cast<int32_t>(columns), Wide(reply.PreNext).c_str(),
            Wide(reply.PreNextString).c_str(), Wide(reply.ErrorCode).c_str(),
            Wide(reply.Msg).c_str());
      }),
      std::chrono::milliseconds(delayMs));
}

void SimBroker::PostReal(Control& control, const std::string& code, int realType,
                         const std::string& bytes) {
  Control* target = &control;
  // Code and bytes are copied into the task, since it runs after the caller's texts may be gone.
  control.Loop->Post(control.Weak.Bind([target, code, realType, bytes] {
    const std::u16string data = platform::Cp949ToUtf16(bytes);
    target->Events.OnReceiveRealData(target->Events.Context, Wide(code).c_str(), realType,
                                     data.c_str(), static_cast<int32_t>(bytes.size()));
  }));
}

int SimBroker::CommRqData(Control& control, const std::string& trCode, const std::string& input,
                          int prevNext) {
  // Recorded before the outcome is looked at, so refused requests are listed as well. Only the
  // input's length is kept, as the input itself can hold a password token.
  Record({{"call", "CommRqData"}, {"trCode", trCode}, {"length", input.size()},
          {"prevNext", prevNext}});
  const Outcome outcome = NextOutcome();
  if (outcome.Result == "refuse") return 0;
  // A silent request uses up an id while a refused one does not, so ids stay consecutive over the
  // accepted requests.
  const int reqId = nextReqId_++;
  if (outcome.Result == "silent") return reqId;
  // A scripted empty reply skips Answer altogether, so it does not count a wrong password either.
  TrReply reply = outcome.Result == "empty" ? TrReply{trCode, {}, "0", "", "", ""}
                                            : Answer(trCode, input, prevNext);
  PostTr(control, reqId, std::move(reply), outcome.DelayMs);
  return reqId;
}

SimBroker::TrReply SimBroker::Answer(const std::string& trCode, const std::string& input,
                                     int prevNext) {
  TrReply reply{trCode, {}, "0", "0000", "정상처리 되었습니다.", ""};
  if (trCode == "SAAA000Q7") {
    // This request has one byte ahead of the account number, which puts the 11-byte account at
    // offset 1 and the 32-byte token at 12; the requests below start with the account at 0.
    const std::string accNo = ReadField(input, 1, 11);
    const auto* account = FindAccount(accNo);
    if (!account) return {trCode, {}, "0", "9001", "계좌번호 오류", ""};
    const bool verified = PasswordMatches(*account, ReadField(input, 12, 32));
    // Wrong tries add up per account until Reset; a correct password does not clear them. The
    // reply itself still carries "0000", and the outcome is in its "verified" field.
    if (!verified) ++pwdErrors_[accNo];
    reply.Data = Write("SAAA000Q7",
                       {{"verified", verified ? "Y" : "N"}, {"errorCount", pwdErrors_[accNo]}});
    return reply;
  }
  if (trCode == "SACA314Q1" || trCode == "SACZ118Q1") {
    const auto* account = FindAccount(ReadField(input, 0, 11));
    if (!account || !PasswordMatches(*account, ReadField(input, 11, 32))) {
      return {trCode, {}, "0", "9002", "계좌 비밀번호 오류", ""};
    }
    const char* member = trCode == "SACA314Q1" ? "summary" : "profit";
    // An account without the member is written from an empty object, so the reply still has its
    // record.
    reply.Data = Write(trCode.c_str(), account->value(member, nlohmann::json::object()));
    return reply;
  }
  if (trCode == "SACA609Q1") return AnswerPositions(input, prevNext);
  if (trCode == "SACA073Q2") return AnswerOrders(input, prevNext);
  // An unknown TR still gets a reply with an error code, rather than being refused at the call.
  return {trCode, {}, "0", "9999", "조회할 수 없는 TR입니다.", ""};
}

SimBroker::TrReply SimBroker::AnswerPositions(const std::string& input, int prevNext) {
  const std::string accNo = ReadField(input, 0, 11);
  std::vector<const nlohmann::json*> positions;
  for (const auto& position : Member(scenario_, "positions")) {
    if (Str(position, "acno") == accNo) positions.push_back(&position);
  }
  // The continuation key's serial number is the index of the next position.
  const size_t start = prevNext == 0 ? 0 : platform::StrToInt64Def(ReadField(input, 34, 10), 0);
  const size_t pageSize = static_cast<size_t>(scenario_.value("pageSize", kDefaultPageSize));
  // With 45 positions and a page size of 20, the starts 0, 20 and 40 end at 20, 40 and 45.
  const size_t end = std::min(positions.size(), start + pageSize);
  // The count is formed only when end lies beyond start, since a continuation index past the list
  // would make the unsigned difference wrap.
  std::string data = Write("SACA609Q1Head",
                           {{"acno", accNo}, {"nRecCount", end > start ? end - start : 0}});
  for (size_t i = start; i < end; ++i) data += Write("SACA609Q1Rec", *positions[i]);
  nlohmann::json next = nlohmann::json::object();
  // More positions remain, so the key describes the first one not sent, and its index goes into
  // crbl_srno, where the next request is read from. Empty credit and date fields are written as
  // zeros.
  if (end < positions.size()) {
    const auto& following = *positions[end];
    next = {{"crbl_dtcd", Str(following, "crbl_dtcd")}, {"itms_code", Str(following, "itms_code")},
            {"crdt_dtcd", Str(following, "crdt_dtcd").empty() ? "00" : Str(following, "crdt_dtcd")},
            {"byng_date", Str(following, "byng_date").empty() ? "00000000"
                                                              : Str(following, "byng_date")},
            {"crbl_srno", std::to_string(end)}};
  }
  // Written even on the last page, with no values, so the record keeps its trailing block.
  data += Write("SACA609Q1Next", next);
  return {"SACA609Q1", data, end < positions.size() ? "1" : "0", "0000", "조회완료", ""};
}

SimBroker::TrReply SimBroker::AnswerOrders(const std::string& input, int prevNext) {
  const std::string accNo = ReadField(input, 0, 11);
  // A "2" at offset 12 limits the list to orders with a remaining quantity in ncnt_qnty.
  const bool openOnly = ReadField(input, 12, 1) == "2";
  const long long after = prevNext == 0 ? 0 : platform::StrToInt64Def(ReadField(input, 38, 10), 0);
  std::vector<const nlohmann::json*> orders;
  for (const auto& order : Member(scenario_, "orders")) {
    if (Str(order, "acno") != accNo) continue;
    if (openOnly && Num(order, "ncnt_qnty") <= 0) continue;
    // Paging goes by order number and not by index, so the scenario has to list orders in rising
    // number order. A first request uses 0, which lets every positive number through.
    if (Num(order, "oder_no") <= after) continue;
    orders.push_back(&order);
  }
  const size_t pageSize = static_cast<size_t>(scenario_.value("pageSize", kDefaultPageSize));
  const size_t count = std::min(orders.size(), pageSize);
  char head[8];
  // The head is the record count in five digits: 20 becomes "00020".
  std::snprintf(head, sizeof head, "%05zu", count);
  std::string data = head;
  for (size_t i = 0; i < count; ++i) data += Write("SACA073Q2Rec", *orders[i]);
  nlohmann::json next = nlohmann::json::object();
  // Names the last order sent, unlike the positions' key, which names the next one. With orders 1
  // to 25 and 20 per page the key is 20, and the following request returns 21 to 25.
  if (count < orders.size()) next["oder_no"] = Str(*orders[count - 1], "oder_no");
  data += Write("SACA073Q2Next", next);
  return {"SACA073Q2", data, count < orders.size() ? "1" : "0", "0000", "조회완료", ""};
}

int SimBroker::CommFidData(Control& control, const std::string& query) {
  Record({{"call", "CommFidData"}, {"query", query}});
  const Outcome outcome = NextOutcome();
  if (outcome.Result == "refuse") return 0;
  const int reqId = nextReqId_++;
  if (outcome.Result == "silent") return reqId;
  // "S|key|fids" or "A|key|fids|continuation|flag|rows"; a key is "name=value;" parts.
  const auto parts = platform::SplitString(query, "|");
  FidReply reply{"", {}, "0", "", "0000", ""};
  // A query with fewer than three parts still gets a reply, without rows and with code "0000".
  if (outcome.Result != "empty" && parts.size() >= 3) {
    std::map<std::string, std::string> keys;
    for (const auto& keyPart : platform::SplitString(parts[1], ";")) {
      // Only the first "=" separates name and value; a piece without one, such as an empty piece
      // after the last ";", is skipped.
      const auto equals = keyPart.find('=');
      if (equals != std::string::npos) keys[keyPart.substr(0, equals)] = keyPart.substr(equals + 1);
    }
    const auto fids = platform::SplitString(parts[2], ",");
    // Indexing gives an empty text when the key has no GID, which matches neither case below and
    // so returns no rows.
    const std::string gid = keys["GID"];
    reply.TrCode = gid;
    auto rowOf = [&fids](const nlohmann::json& stock) {
      std::vector<std::string> row;
      const auto values = stock.value("fids", nlohmann::json::object());
      // One cell per requested number, in the order asked; a number the stock does not have gives
      // an empty cell, so columns stay aligned.
      for (const auto& fid : fids) row.push_back(Str(values, fid.c_str()));
      return row;
    };
    if (gid == "1000") {
      // An unknown stock yields a reply with no rows, not an error code.
      if (const auto* stock = FindStock(keys["9030"])) reply.Rows.push_back(rowOf(*stock));
    } else if (gid == "1012") {
      // Returns the whole stock list in one reply, whatever row count the query asked for.
      for (const auto& stock : Member(scenario_, "stocks")) {
        reply.Rows.push_back(rowOf(stock));
      }
    }
  }
  PostFid(control, reqId, std::move(reply), outcome.DelayMs);
  return reqId;
}

int SimBroker::CommSetBroad(Control& control, const std::string& code, int realType,
                            HWND window) {
  // Records whether the window was the control's own instead of its handle, which would differ
  // from run to run.
  Record({{"call", "CommSetBroad"}, {"code", code}, {"realType", realType},
          {"window", window == control.Window}});
  if (code.empty() || window != control.Window) return 0;
  control.Broads.insert({code, realType});
  return 1;
}

int SimBroker::CommRemoveBroad(Control& control, const std::string& code, int realType) {
  Record({{"call", "CommRemoveBroad"}, {"code", code}, {"realType", realType}});
  // Answers 0 when this code and type were not registered on the control.
  return control.Broads.erase({code, realType}) ? 1 : 0;
}

int SimBroker::SendOrder(Control& control, const nlohmann::json& order) {
  nlohmann::json call = order;
  // The token is taken out of the copy that gets recorded; the original order keeps it for the
  // password check below.
  call.erase("accPwd");
  call["call"] = "SendOrder";
  Record(call);
  const Outcome outcome = NextOutcome();
  if (outcome.Result == "refuse") return 0;
  const int reqId = nextReqId_++;
  if (outcome.Result == "silent") return reqId;
  const int orderType = static_cast<int>(Num(order, "orderType"));
  // Types 1 and 2 are new orders and answer as SACA001U1; types 3 and 4 refer to an earlier order
  // and answer as SACA002U1.
  const std::string trCode = orderType <= 2 ? "SACA001U1" : "SACA002U1";
  const auto* account = FindAccount(Str(order, "accNo"));
  // Tested before the order is checked, so a scripted empty reply wins over any error the order
  // would cause.
  if (outcome.Result == "empty") {
    PostTr(control, reqId, {trCode, {}, "0", "", "", ""}, outcome.DelayMs);
    return reqId;
  }
  if (!account || !PasswordMatches(*account, Str(order, "accPwd"))) {
    PostTr(control, reqId, {trCode, {}, "0", "9002", "계좌 비밀번호 오류", ""}, outcome.DelayMs);
    return reqId;
  }
  // Besides rejecting bad orders, the 1 to 4 range keeps orderType a valid index into the table in
  // PushOrderNotices. The price is not checked here, because 0 or less stands for the current
  // price.
  if (!FindStock(Str(order, "stockCode")) || Num(order, "qty") <= 0 || orderType < 1 ||
      orderType > 4) {
    PostTr(control, reqId, {trCode, {}, "0", "9003", "주문 내용 오류", ""}, outcome.DelayMs);
    return reqId;
  }
  // An accepted order carries no error code.
  const int orderNo = nextOrderNo_++;
  PostTr(control, reqId,
         {trCode, Write(trCode.c_str(), {{"oder_no", std::to_string(orderNo)},
                                         {"msg_dtcd", "0"},
                                         {"msg1", "주문이 접수되었습니다."}}),
          "0", "", "주문이 접수되었습니다.", ""},
         outcome.DelayMs);
  // The notices are posted at once, while the reply waits for the scripted delay, so with a delay
  // they can reach the program before the reply does.
  PushOrderNotices(order, orderNo);
  return reqId;
}

void SimBroker::PushOrderNotices(const nlohmann::json& order, int orderNo) {
  // Order notices use the user's id as their code, so a control receives them only after
  // registering that id for types 160, 162 or 163.
  const std::string userId = Str(scenario_.value("user", nlohmann::json::object()), "id");
  const int orderType = static_cast<int>(Num(order, "orderType"));
  // Indexed by order type 1 to 4; slot 0 is only a filler.
  static const char* kTrCodes[] = {"", "TCHODR10001", "TCHODR10001", "TCHODR10002",
                                   "TCHODR10003"};
  // Type 1 is the sell side and type 2 the buy side, as the call to Fill shows; types 3 and 4 also
  // carry "2".
  const std::string side = orderType == 1 ? "1" : "2";
  const std::string crctCncl = orderType == 3 ? "2" : orderType == 4 ? "3" : "0";
  const nlohmann::json notice = {
      {"TR_CODE", kTrCodes[orderType]}, {"ODER_ID", orderNo},
      {"OROR_ID", platform::StrToInt64Def(Str(order, "orgOrderNo"), 0)},
      {"itms_code", "A" + Str(order, "stockCode")}, {"SLNG_BYNG_DTCD", side},
      {"crct_cncl_dtcd", crctCncl}, {"acno", Str(order, "accNo")}, {"ASPR_QNTY", Num(order, "qty")},
      {"ASPR_PRC", Num(order, "price")}, {"aspr_ptcd", Str(order, "bidPriceCode")},
      {"LOGIN_ID", userId}};
  PushTo(userId, 160, Write("NoneExecuted", notice));
  // Types 3 and 4 end with a type 163 notice: they do not fill, and positions and cash stay
  // unchanged.
  if (orderType >= 3) {
    nlohmann::json processed = notice;
    processed["TR_CODE"] = "TTRODP11302";
    PushTo(userId, 163, Write("HogaProc", processed));
    return;
  }
  const auto* stock = FindStock(Str(order, "stockCode"));
  // Without "fillOnOrder" the order is acknowledged but stays unfilled. It is not added to the
  // scenario's "orders" in either case, so the order query does not list it.
  if (!stock || !stock->value("fillOnOrder", false)) return;
  // An order at the market fills at the stock's current price.
  long long price = Num(order, "price");
  if (price <= 0) price = QuotedPrice(*stock);
  // The scenario is changed before the notice is posted, so a program that reacts by querying its
  // positions sees the trade.
  Fill(Str(order, "accNo"), *stock, orderType == 2, Num(order, "qty"), price);
  PushTo(userId, 162,
         Write("EXECUTED", {{"TR_CODE", "TTRODP11401"}, {"ODER_ID", orderNo},
                            {"itms_code", Str(order, "stockCode")}, {"CNCD_PRC", price},
                            {"cncd_qnty", Num(order, "qty")}, {"SLNG_BYNG_DTCD", side},
                            {"acno", Str(order, "accNo")}, {"LOGIN_ID", userId}}));
}

// A fill of the account's cash trading: the position grows or shrinks, and the cash fields of
// the account's summary pay for a buy and take in a sale.
void SimBroker::Fill(const std::string& accNo, const nlohmann::json& stock, bool buy,
                     long long qty, long long price) {
  nlohmann::json& positions = scenario_["positions"];
  if (!positions.is_array()) positions = nlohmann::json::array();
  const std::string itemCode = "A" + Str(stock, "code");
  const auto held = std::find_if(positions.begin(), positions.end(), [&](const nlohmann::json& p) {
    // Only cash holdings match, with a credit code that is empty or "00"; a credit position in the
    // same stock is left alone.
    const std::string credit = Str(p, "crdt_dtcd");
    return Str(p, "acno") == accNo && Str(p, "itms_code") == itemCode &&
           (credit.empty() || credit == "00");
  });
  if (!buy && held == positions.end()) return;  // nothing to sell
  // Kept as an index because push_back may move the array and invalidate the iterator. When
  // nothing is held, the index equals the old size, which is where the new position lands.
  const size_t index = static_cast<size_t>(held - positions.begin());
  if (held == positions.end()) {
    const nlohmann::json fids = stock.value("fids", nlohmann::json::object());
    positions.push_back({{"acno", accNo}, {"crbl_dtcd", "1"}, {"itms_code", itemCode},
                         {"itms_name", Str(fids, "2")}, {"crdt_dtcd", "00"}, {"byng_date", ""}});
  }
  nlohmann::json& position = positions[index];
  const long long oldQty = Num(position, "cncd_base_crbl_qnty");
  // A sale is limited to what is held: selling 10 out of 4 moves 4, and the cash below follows the
  // moved quantity, not the ordered one.
  const long long moved = buy ? qty : std::min(qty, oldQty);
  const long long newQty = buy ? oldQty + moved : oldQty - moved;
  // A position sold out is removed, which also keeps newQty above zero for the division in the
  // other branch.
  if (newQty <= 0) {
    positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(index));
  } else {
    // Ten shares costing 1000 plus ten bought at 200 cost 3000, an average of 150. Selling five of
    // the twenty leaves 3000 * 15 / 20 = 2250, still 150 each.
    const long long oldAmount = Num(position, "cncd_base_byng_amt");
    // A sale keeps the average price of what stays.
    const long long amount = buy ? oldAmount + moved * price : oldAmount * newQty / oldQty;
    const long long quote = QuotedPrice(stock);
    // Valued at the stock's quoted price, or at the trade price when the stock has no quote.
    const long long value = newQty * (quote > 0 ? quote : price);
    position["cncd_base_crbl_qnty"] = newQty;
    // The sellable quantity moves by the same difference as the holding and is held at zero or
    // above.
    position["slng_able_qnty"] = std::max(0LL, Num(position, "slng_able_qnty") + newQty - oldQty);
    position["cncd_base_byng_amt"] = amount;
    position["buyn_unpr"] = amount / newQty;
    position["vltn_amt"] = value;
    position["unrl_prls"] = value - amount;
    // The gain in percent of the cost: a value of 3300 on a cost of 3000 gives 10.0. A cost of
    // zero gives 0.0 instead of a division by zero.
    position["unrl_bnrt"] = amount > 0 ? static_cast<double>(value - amount) * 100 / amount : 0.0;
  }
  // The cash the account has and may use moves with the trade.
  nlohmann::json* account = FindAccount(accNo);
  if (!account) return;
  const auto summary = account->find("summary");
  if (summary == account->end() || !summary->is_object()) return;
  // A buy of 10 at 200 changes the cash by -2000, and a sale of the same size by +2000.
  const long long cash = (buy ? -1 : 1) * moved * price;
  for (const char* field :
       {"dprv", "nxdy_dprv", "n2dy_dprv", "wtmn_able_cash_amt", "oder_able_cash_amt"}) {
    // Only fields the summary already has are changed, so a scenario that leaves one out does not
    // gain it through a trade.
    if (summary->contains(field)) (*summary)[field] = Num(*summary, field) + cash;
  }
}

}  // namespace kyobo_sim
