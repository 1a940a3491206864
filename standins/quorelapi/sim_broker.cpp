#include "standins/quorelapi/sim_broker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"
#include "standins/quorelapi/quorel_sim.h"
#include "standins/universe/demo_universe.h"

namespace quorel_sim {

const char* DefaultScenarioJson();

namespace {

// Posted to the library's own window: deliver the pending notice whose id is wParam.
constexpr platform::UINT kDeliverMessage = platform::WM_USER + 1;
// Notice offsets from the message base given at QZA_Initial.
constexpr uint32_t kSystemMessage = 2;
constexpr uint32_t kLoginMessage = 3;
constexpr uint32_t kLogoutMessage = 4;
constexpr uint32_t kErrorMessage = 5;
constexpr uint32_t kDataMessage = 6;
constexpr uint32_t kRealDataMessage = 7;
constexpr int32_t kLoginSuccess = 2;
constexpr int32_t kAllMarkets = 3;  // the code lists of every market at once
constexpr int32_t kLoginFailure = 1;
// Replies and error texts kept per request id until released; the oldest go first beyond this.
constexpr size_t kMaxKeptPerRequest = 512;
constexpr int32_t kMaxRow = 100000;
// The certificate password of the developer tools' simulation entries (a setting of theirs with
// this default), taken as a simulation server takes it.
constexpr std::string_view kDummyCertPassword = "90817263";
// The real-time feed clock of registered AUTO ids, on the library's own window. Its timer id lies
// above every notice id.
constexpr uintptr_t kFeedTimerId = uintptr_t{1} << 40;
constexpr int32_t kFeedIntervalMs = 1000;
// Feed fields that carry a price of the stock: moved with the code list's price.
constexpr std::string_view kPriceFields[] = {"curjuka",  "startjuka", "highjuka",  "lowjuka",
                                             "medohoka", "mesuhoka",  "expectjuka", "price"};
constexpr std::string_view kTimeFields[] = {"time", "time2"};

const std::map<int32_t, const char*>& ErrorTexts() {
  static const std::map<int32_t, const char*> texts = {
      {QZASIM_ERR_NOT_INITIALIZED, "초기화되지 않았습니다."},
      {QZASIM_ERR_NOT_CONNECTED, "서버에 접속되어 있지 않습니다."},
      {QZASIM_ERR_INVALID_ARGUMENT, "잘못된 인자입니다."},
      {QZASIM_ERR_UNKNOWN_TR, "등록되지 않은 TR입니다."},
      {QZASIM_ERR_REQUEST_COUNT, "요청 카운트를 초과하였습니다. 잠시 후 다시 요청하십시오."},
      {QZASIM_ERR_REFUSED, "요청이 거부되었습니다."},
      {QZASIM_ERR_NO_DATA, "데이터가 없습니다."},
      {QZASIM_ERR_UNKNOWN_USER, "등록되지 않은 사용자입니다."},
      {QZASIM_ERR_WRONG_PASSWORD, "비밀번호가 일치하지 않습니다."},
      {QZASIM_ERR_WRONG_CERT_PASSWORD, "인증서 비밀번호가 일치하지 않습니다."},
      {QZASIM_ERR_ACCOUNT_PASSWORD, "계좌 비밀번호가 일치하지 않습니다."},
      {QZASIM_ERR_UNKNOWN_ACCOUNT, "등록되지 않은 계좌입니다."},
      {QZASIM_ERR_UNKNOWN_CODE, "종목코드가 올바르지 않습니다."},
      {QZASIM_ERR_ORDER_QTY, "주문수량이 올바르지 않습니다."},
      {QZASIM_ERR_SELL_QTY, "매도가능수량이 부족합니다."},
      {QZASIM_ERR_NO_ORDER, "원주문이 존재하지 않습니다."},
      {QZASIM_ERR_DEPOSIT, "주문가능금액이 부족합니다."},
      {QZASIM_ERR_AUTO_REGIST, "실시간 등록에 실패하였습니다."},
      {QZASIM_ERR_NOT_REGISTERED, "등록되지 않은 실시간입니다."},
      {QZASIM_ERR_NOT_LOADED, "준비되지 않았습니다."},
      {QZASIM_ERR_TIMEOUT, "응답 시간이 초과되었습니다."},
      {QZASIM_ERR_FAILED, "요청이 실패하였습니다."},
  };
  return texts;
}

const char* SystemNoticeText(int32_t code) {
  switch (code) {
    case 26: return "모듈 변경에 따른 재시작 필요";
    case 27: return "로그인을 시작합니다.";
    case 28: return "사용자 정보를 요청합니다.";
    case 29: return "사용자 정보를 수신했습니다.";
    case 30: return "파일 다운로드를 시작합니다.";
    case 31: return "파일 다운로드가 완료되었습니다.";
    case 34: return "소켓 종료 감지, 재연결 시도중입니다.";
    case 35: return "재연결되었습니다.";
    default: return "";
  }
}

bool IsIntegerText(std::string_view text) { return text.find_first_of(".eE") == text.npos; }

Field NumberField(int64_t value) { return Field{std::to_string(value), false, 0}; }
Field NumberField(double value) {
  nlohmann::json number = value;
  return Field{number.dump(), false, 0};
}
Field TextField(std::string text) { return Field{std::move(text), true, 0}; }

Field FromJson(const nlohmann::json& value) {
  if (value.is_string()) return TextField(value.get<std::string>());
  if (value.is_boolean()) return NumberField(static_cast<int64_t>(value.get<bool>() ? 1 : 0));
  if (value.is_number()) return Field{value.dump(), false, 0};
  if (value.is_null()) return TextField("");
  return TextField(value.dump());
}

nlohmann::json ToJson(const Field& field) {
  if (field.is_text) return field.text;
  if (IsIntegerText(field.text)) return platform::Atoi64(field.text);
  return platform::Atof(field.text);
}

Row ParseRow(const nlohmann::json& object) {
  Row row;
  if (!object.is_object()) return row;
  for (const auto& [name, value] : object.items()) {
    if (name == "_attr") continue;
    row[name] = FromJson(value);
  }
  if (auto attrs = object.find("_attr"); attrs != object.end() && attrs->is_object()) {
    for (const auto& [name, value] : attrs->items()) {
      if (value.is_number_integer()) row[name].attr = static_cast<uint8_t>(value.get<int>());
    }
  }
  return row;
}

// "HH:MM:SS" and HHMMSS of the simulated broker's clock (the process's local time).
std::string TimeText() { return platform::FormatDateTime("hh:nn:ss", platform::Now()); }
int64_t TimeNumber() {
  return platform::StrToInt64Def(platform::FormatDateTime("hhnnss", platform::Now()), 0);
}

std::string SideText(bool buy) { return buy ? "{{FF000000}}매수" : "{{0000FF00}}매도"; }

std::vector<std::string> SplitKeys(const std::string& keys) {
  std::vector<std::string> out;
  for (const std::string& part : platform::SplitString(keys, ";")) {
    std::string key = platform::Trim(part);
    if (!key.empty()) out.push_back(std::move(key));
  }
  if (out.empty()) out.emplace_back();
  return out;
}

}  // namespace

bool BlockNameLess::operator()(std::string_view a, std::string_view b) const {
  return platform::CompareText(a, b) < 0;
}

TrData ParseBlocks(const nlohmann::json& blocks) {
  TrData data;
  if (!blocks.is_object()) return data;
  for (const auto& [name, rows] : blocks.items()) {
    Block& block = data[name];
    if (rows.is_array()) {
      for (const auto& row : rows) block.push_back(ParseRow(row));
    } else if (rows.is_object()) {
      block.push_back(ParseRow(rows));
    }
  }
  return data;
}

nlohmann::json BlocksToJson(const TrData& data) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, block] : data) {
    nlohmann::json rows = nlohmann::json::array();
    for (const Row& row : block) {
      nlohmann::json object = nlohmann::json::object();
      for (const auto& [field, value] : row) object[field] = ToJson(value);
      rows.push_back(std::move(object));
    }
    out[name] = std::move(rows);
  }
  return out;
}

int64_t FieldInt64(const Field& field) {
  if (IsIntegerText(field.text)) return platform::Atoi64(field.text);
  const double value = std::trunc(platform::Atof(field.text));
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

double FieldDouble(const Field& field) { return platform::Atof(field.text); }

uint8_t FieldByte(const Field& field) {
  if (field.is_text && field.text.size() == 1) return static_cast<uint8_t>(field.text[0]);
  return static_cast<uint8_t>(FieldInt64(field));
}

SimBroker& SimBroker::Instance() {
  static SimBroker* broker = new SimBroker;  // lives as long as the process
  return *broker;
}

SimBroker::SimBroker() {
  std::scoped_lock lock(mutex_);
  ResetLocked();
}

void SimBroker::CountCall(const char* exportName) {
  std::scoped_lock lock(mutex_);
  ++call_counts_[exportName];
}

int32_t SimBroker::Fail(int32_t code) {
  last_error_ = code;
  return code;
}

int32_t SimBroker::Refuse(int32_t code) {
  std::scoped_lock lock(mutex_);
  return Fail(code);
}

// ---- scenario -------------------------------------------------------------------------------

void SimBroker::ResetLocked() {
  ResetSessionLocked();
  scripts_.clear();
  login_scripts_.clear();
  regist_failures_.clear();
  call_counts_.clear();
  last_inputs_.clear();
  last_release_data_ = 0;
  config_.clear();
  id_text_form_ = 0;
  feed_interval_ms_ = kFeedIntervalMs;
  timeout_ms_ = 20000;
  last_error_ = 0;
  login_count_ = 0;
  next_req_id_ = 1001;
  next_reg_id_ = 1001;
  next_fill_no_ = 1;
  scenario_from_control_ = false;
  ApplyScenarioLocked(nlohmann::json::parse(DefaultScenarioJson()));
}

void SimBroker::ResetSessionLocked() {
  UnregisterFromTrayLocked();
  feed_clock_on_ = false;  // its timer goes with the window
  if (own_window_) platform::DeallocateHWnd(own_window_);
  own_window_ = nullptr;
  main_window_ = nullptr;
  initialized_ = false;
  logged_in_ = false;
  link_down_ = false;
  cert_login_ = false;
  registrations_.clear();
  pending_.clear();
  current_.clear();
  by_req_id_.clear();
  error_texts_.clear();
  inputs_.clear();
  info_tr_.clear();
  info_block_.clear();
}

void SimBroker::ApplyScenarioLocked(const nlohmann::json& scenario) {
  scenario_ = scenario;
  const nlohmann::json user = scenario.value("user", nlohmann::json::object());
  user_id_ = user.value("id", "");
  user_password_ = user.value("password", "");
  cert_password_ = user.value("certPassword", "");
  // What the simulation servers take in place of a certificate password: the tools' dummy one.
  dummy_cert_password_ = user.value("dummyCertPassword", std::string(kDummyCertPassword));
  cert_user_id_ = user.value("certLoginUserId", "ZEN_BADGE_MODE");

  accounts_.clear();
  for (const auto& item : scenario.value("accounts", nlohmann::json::array())) {
    Account account;
    account.number = item.value("number", "");
    account.name = item.value("name", "");
    account.nickname = item.value("nickname", "");
    account.password = item.value("password", "");
    account.user_id = item.value("userId", user_id_);
    account.deposit = item.value("deposit", int64_t{0});
    for (const auto& position : item.value("positions", nlohmann::json::array())) {
      Position& held = account.positions[position.value("code", "")];
      held.qty = position.value("qty", int64_t{0});
      held.avg_price = position.value("price", int64_t{0});
    }
    accounts_.push_back(std::move(account));
  }

  markets_.clear();
  const nlohmann::json markets = scenario.value("markets", nlohmann::json::object());
  for (const auto& [market, items] : markets.items()) {
    std::vector<Stock>& list = markets_[platform::StrToIntDef(market, -1)];
    for (const auto& item : items) {
      list.push_back(Stock{item.value("code", ""), item.value("std", ""), item.value("name", ""),
                           item.value("class", ""), item.value("etf", false),
                           item.value("price", int64_t{0})});
    }
  }
  if (scenario.value("universe", false)) AddUniverseLocked();

  replies_.clear();
  const nlohmann::json replies = scenario.value("replies", nlohmann::json::object());
  for (const auto& [dso, blocks] : replies.items()) {
    replies_[dso] = ParseBlocks(blocks);
  }
  feeds_.clear();
  const nlohmann::json feeds = scenario.value("feeds", nlohmann::json::object());
  for (const auto& [autoId, keys] : feeds.items()) {
    for (const auto& [key, blocks] : keys.items()) feeds_[autoId][key] = ParseBlocks(blocks);
  }

  const nlohmann::json orders = scenario.value("orders", nlohmann::json::object());
  auto_fill_ = orders.value("fill", std::string("auto")) == "auto";
  fill_delay_ms_ = orders.value("fillDelayMs", 0);
  next_order_no_ = orders.value("firstOrderNo", 10001);
  orders_.clear();
  // 0: the Unicode flag of QZA_Initial decides; 1: UTF-16; 2: 8-bit (as QZASIM_SetIdTextForm).
  if (scenario.contains("idTextForm")) id_text_form_ = scenario.value("idTextForm", 0);
  reply_delay_ms_ = scenario.value("replyDelayMs", 0);
  login_delay_ms_ = scenario.value("loginDelayMs", 0);
}

int32_t SimBroker::Reset() {
  std::scoped_lock lock(mutex_);
  ResetLocked();
  return QZASIM_OK;
}

bool SimBroker::TryApplyScenarioLocked(const nlohmann::json& scenario) {
  if (!scenario.is_object()) return false;
  const nlohmann::json previous = scenario_;
  try {
    ApplyScenarioLocked(scenario);
    return true;
  } catch (const nlohmann::json::exception&) {
    ApplyScenarioLocked(previous);  // a member of the wrong type: keep the scenario in force
    return false;
  }
}

int32_t SimBroker::LoadScenario(const std::string& json) {
  nlohmann::json scenario = nlohmann::json::parse(json, nullptr, false);
  std::scoped_lock lock(mutex_);
  if (scenario.is_discarded() || !TryApplyScenarioLocked(scenario)) {
    return QZASIM_ERR_INVALID_ARGUMENT;
  }
  scenario_from_control_ = true;
  return QZASIM_OK;
}

int32_t SimBroker::SetReply(const std::string& dsoId, const std::string& blocksJson) {
  nlohmann::json blocks = nlohmann::json::parse(blocksJson, nullptr, false);
  if (dsoId.empty() || blocks.is_discarded() || !blocks.is_object()) {
    return QZASIM_ERR_INVALID_ARGUMENT;
  }
  std::scoped_lock lock(mutex_);
  replies_[dsoId] = ParseBlocks(blocks);
  return QZASIM_OK;
}

int32_t SimBroker::Script(const std::string& dsoId, const std::string& outcomeJson) {
  nlohmann::json outcome = nlohmann::json::parse(outcomeJson, nullptr, false);
  if (dsoId.empty() || outcome.is_discarded() || !outcome.is_object()) {
    return QZASIM_ERR_INVALID_ARGUMENT;
  }
  static const std::map<std::string, OutcomeKind> kinds = {
      {"reply", OutcomeKind::kReply}, {"refuse", OutcomeKind::kRefuse},
      {"limit", OutcomeKind::kLimit}, {"timeout", OutcomeKind::kTimeout},
      {"error", OutcomeKind::kError}, {"silent", OutcomeKind::kSilent},
      {"kind", OutcomeKind::kKind}};
  try {
    auto kind = kinds.find(outcome.value("result", std::string("reply")));
    if (kind == kinds.end()) return QZASIM_ERR_INVALID_ARGUMENT;
    Outcome scripted{kind->second, outcome.value("code", 0), outcome.value("message", ""),
                     outcome.value("delayMs", -1)};
    std::scoped_lock lock(mutex_);
    scripts_[dsoId].push_back(std::move(scripted));
    return QZASIM_OK;
  } catch (const nlohmann::json::exception&) {
    return QZASIM_ERR_INVALID_ARGUMENT;
  }
}

int32_t SimBroker::ScriptLogin(const std::string& outcomeJson) {
  nlohmann::json outcome = nlohmann::json::parse(outcomeJson, nullptr, false);
  if (outcome.is_discarded() || !outcome.is_object()) return QZASIM_ERR_INVALID_ARGUMENT;
  static const std::map<std::string, OutcomeKind> kinds = {
      {"success", OutcomeKind::kReply}, {"fail", OutcomeKind::kError},
      {"timeout", OutcomeKind::kTimeout}, {"refuse", OutcomeKind::kRefuse}};
  try {
    auto kind = kinds.find(outcome.value("result", std::string("success")));
    if (kind == kinds.end()) return QZASIM_ERR_INVALID_ARGUMENT;
    std::scoped_lock lock(mutex_);
    login_scripts_.push_back(
        Outcome{kind->second, outcome.value("code", 0), "", outcome.value("delayMs", -1)});
    return QZASIM_OK;
  } catch (const nlohmann::json::exception&) {
    return QZASIM_ERR_INVALID_ARGUMENT;
  }
}

int32_t SimBroker::FailRegistAuto(const std::string& autoId, int32_t count) {
  std::scoped_lock lock(mutex_);
  regist_failures_[autoId] = std::max(count, 0);
  return QZASIM_OK;
}

int32_t SimBroker::SetIdTextForm(int32_t form) {
  if (form < 0 || form > 2) return QZASIM_ERR_INVALID_ARGUMENT;
  std::scoped_lock lock(mutex_);
  id_text_form_ = form;
  return QZASIM_OK;
}

int32_t SimBroker::CallCount(const std::string& exportName) {
  std::scoped_lock lock(mutex_);
  auto it = call_counts_.find(exportName);
  return it == call_counts_.end() ? 0 : it->second;
}

std::string SimBroker::StateJson() {
  std::scoped_lock lock(mutex_);
  nlohmann::json state;
  state["initialized"] = initialized_;
  state["loggedIn"] = logged_in_;
  state["certLogin"] = cert_login_;
  state["loginCount"] = login_count_;
  state["url"] = url_;
  state["path"] = path_;
  state["messageBase"] = message_base_;
  state["unicode"] = unicode_;
  state["timeoutMs"] = timeout_ms_;
  state["lastError"] = last_error_;
  state["window"] = reinterpret_cast<uintptr_t>(main_window_);
  state["pending"] = pending_.size();
  state["lastReleaseData"] = last_release_data_;
  nlohmann::json config = nlohmann::json::object();
  for (const auto& [key, value] : config_) config[std::to_string(key)] = value;
  state["config"] = std::move(config);
  nlohmann::json registrations = nlohmann::json::array();
  for (const Registration& reg : registrations_) {
    registrations.push_back({{"id", reg.id},
                             {"window", reinterpret_cast<uintptr_t>(reg.window)},
                             {"autoId", reg.auto_id},
                             {"key", reg.key}});
  }
  state["registrations"] = std::move(registrations);
  nlohmann::json orders = nlohmann::json::array();
  for (const Order& order : orders_) {
    orders.push_back({{"no", order.no}, {"origNo", order.orig_no}, {"account", order.account},
                      {"code", order.code}, {"buy", order.buy}, {"credit", order.credit},
                      {"price", order.price}, {"qty", order.qty}, {"filled", order.filled},
                      {"kind", order.kind_text}, {"open", order.open}});
  }
  state["orders"] = std::move(orders);
  nlohmann::json accounts = nlohmann::json::array();
  for (const Account& account : accounts_) {
    nlohmann::json positions = nlohmann::json::object();
    for (const auto& [code, held] : account.positions) {
      positions[code] = {{"qty", held.qty}, {"price", held.avg_price}};
    }
    accounts.push_back(
        {{"number", account.number}, {"deposit", account.deposit}, {"positions", positions}});
  }
  state["accounts"] = std::move(accounts);
  return state.dump();
}

std::string SimBroker::InputsJson(const std::string& dsoId) {
  std::scoped_lock lock(mutex_);
  auto it = last_inputs_.find(dsoId);
  return it == last_inputs_.end() ? std::string("{}") : BlocksToJson(it->second).dump();
}

// ---- session --------------------------------------------------------------------------------

int32_t SimBroker::Initial(const std::string& url, HWND window, const std::string& path,
                           int32_t base, int32_t unicode) {
  std::scoped_lock lock(mutex_);
  if (initialized_) ResetSessionLocked();
  own_window_ = platform::AllocateHWnd(
      [this](platform::WindowMessage& message) { OnOwnWindow(message); }, "QuorelAPISim");
  if (!own_window_) return Fail(QZASIM_ERR_REFUSED);  // no loop on this thread
  if (!scenario_from_control_ && !path.empty()) {
    std::string text;
    if (platform::ReadTextFile(std::filesystem::path(path) / "scenario.json", text)) {
      TryApplyScenarioLocked(nlohmann::json::parse(text, nullptr, false));
    }
  }
  url_ = url;
  path_ = path;
  main_window_ = window;
  message_base_ = base;
  unicode_ = unicode;
  initialized_ = true;
  return QZASIM_OK;
}

int32_t SimBroker::UnInitial() {
  std::scoped_lock lock(mutex_);
  ResetSessionLocked();
  return QZASIM_OK;
}

int32_t SimBroker::SetHWnd(HWND window) {
  std::scoped_lock lock(mutex_);
  main_window_ = window;
  return QZASIM_OK;
}

int32_t SimBroker::SetConfig(int32_t key, int32_t value) {
  std::scoped_lock lock(mutex_);
  config_[key] = value;
  return QZASIM_OK;
}

int32_t SimBroker::SetTimeout(int32_t intervalMs) {
  std::scoped_lock lock(mutex_);
  if (intervalMs <= 0) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  timeout_ms_ = intervalMs;
  return QZASIM_OK;
}

bool SimBroker::IsConnect() {
  std::scoped_lock lock(mutex_);
  return LoggedInLocked() && !link_down_;
}

bool SimBroker::Disconnect() {
  std::scoped_lock lock(mutex_);
  logged_in_ = false;
  registrations_.clear();
  return true;
}

int32_t SimBroker::Login(HWND window, const std::string& user, const std::string& password,
                         const std::string& certPassword) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return Fail(QZASIM_ERR_NOT_INITIALIZED);
  std::optional<Outcome> script;
  if (!login_scripts_.empty()) {
    script = login_scripts_.front();
    login_scripts_.pop_front();
  }
  if (script && script->kind == OutcomeKind::kRefuse) {
    return Fail(script->code ? script->code : QZASIM_ERR_REFUSED);
  }
  const bool certLogin = user == cert_user_id_;
  int32_t code = 0;
  if (certLogin) {
    // The certificate itself signs in; the passwords given with the sentinel are fillers.
  } else if (user != user_id_) {
    code = QZASIM_ERR_UNKNOWN_USER;
  } else if (password != user_password_) {
    code = QZASIM_ERR_WRONG_PASSWORD;
  } else if (!certPassword.empty() && certPassword != cert_password_ &&
             certPassword != dummy_cert_password_) {
    code = QZASIM_ERR_WRONG_CERT_PASSWORD;
  }
  if (script && script->kind == OutcomeKind::kReply) code = 0;
  if (script && script->kind == OutcomeKind::kError) {
    code = script->code ? script->code : QZASIM_ERR_FAILED;
  }
  if (script && script->kind == OutcomeKind::kTimeout) code = QZASIM_ERR_TIMEOUT;

  ++login_count_;
  logged_in_ = false;
  HWND target = window ? window : main_window_;
  const int32_t delay = script && script->delay_ms >= 0 ? script->delay_ms : login_delay_ms_;
  auto system = [&](int32_t notice) {
    Notice n;
    n.target = main_window_ ? main_window_ : target;
    n.offset = kSystemMessage;
    n.wparam = notice;
    n.has_text = true;
    n.text = platform::Utf8ToUtf16(SystemNoticeText(notice));
    ScheduleLocked(std::move(n), delay);
  };
  system(27);
  Notice result;
  result.target = target;
  result.offset = kLoginMessage;
  if (code == 0) {
    for (int32_t notice : {28, 29, 30, 31}) system(notice);
    result.wparam = kLoginSuccess;
    result.prepare = [this, certLogin](Notice&) {
      logged_in_ = true;
      cert_login_ = certLogin;
      RegisterWithTrayLocked();
      return true;
    };
  } else {
    result.wparam = kLoginFailure;
    result.lparam = code;
  }
  ScheduleLocked(std::move(result), delay);
  return QZASIM_OK;
}

int32_t SimBroker::Logout(HWND window) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return Fail(QZASIM_ERR_NOT_INITIALIZED);
  logged_in_ = false;
  registrations_.clear();
  Notice n;
  n.target = window ? window : main_window_;
  n.offset = kLogoutMessage;
  ScheduleLocked(std::move(n), 0);
  return QZASIM_OK;
}

// ---- tray ---------------------------------------------------------------------------------

void SimBroker::RegisterWithTrayLocked() {
  if (!main_window_ || tray_handle_) return;
  auto* loop = platform::MessageLoop::Current();
  if (!loop) return;
  // Bound to the loop of this session; a later session may run on another loop.
  tray_client_ = std::make_unique<tray::TrayClient>(
      *loop, tray::TrayClient::Handlers{[this](uint64_t h) { return AnswerTrayPing(h); }, {}, {}});
  const auto handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(main_window_));
  tray::QZAData data;
  data.hNotifyWnd = handle;
  data.hTitleWnd = handle;
  const auto kind = scenario_.find("serverKind");
  data.nServerKind = kind != scenario_.end() && kind->is_number_integer() ? kind->get<int32_t>() : 3;
  data.nDevTool = platform::ExecutablePath().filename() == "Datlux" ? 1 : 0;
  data.title = platform::GetWindowText(main_window_);
  if (tray_client_->Register(data)) {
    tray_handle_ = handle;
  } else {
    tray_client_.reset();  // no tray runs
  }
}

void SimBroker::UnregisterFromTrayLocked() {
  if (!tray_client_) return;
  if (tray_handle_) tray_client_->Unregister(tray_handle_);
  tray_handle_ = 0;
  tray_client_.reset();
}

std::optional<int64_t> SimBroker::AnswerTrayPing(uint64_t hNotifyWnd) {
  std::scoped_lock lock(mutex_);
  return initialized_ && tray_handle_ == hNotifyWnd ? 1 : 0;
}

// ---- inputs and fields ----------------------------------------------------------------------

int32_t SimBroker::SetTRField(const std::string& dsoId, const std::string& block,
                              const std::string& field, Field value, int32_t row) {
  std::scoped_lock lock(mutex_);
  if (dsoId.empty() || block.empty() || field.empty() || row < 0 || row > kMaxRow) {
    return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  }
  Block& rows = inputs_[dsoId][block];
  if (rows.size() <= static_cast<size_t>(row)) rows.resize(row + 1);
  rows[row][field] = std::move(value);
  return QZASIM_OK;
}

int32_t SimBroker::SetTRInfo(const std::string& dsoId, const std::string& block) {
  std::scoped_lock lock(mutex_);
  if (dsoId.empty()) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  info_tr_ = dsoId;
  info_block_ = block.empty() ? "InBlock1" : block;
  return QZASIM_OK;
}

int32_t SimBroker::SetField(const std::string& field, Field value, int32_t row) {
  std::string dso, block;
  {
    std::scoped_lock lock(mutex_);
    if (info_tr_.empty()) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
    dso = info_tr_;
    block = info_block_;
  }
  return SetTRField(dso, block, field, std::move(value), row);
}

int32_t SimBroker::ResetTr(const std::string& dsoId) {
  std::scoped_lock lock(mutex_);
  inputs_.erase(dsoId);
  return QZASIM_OK;
}

int32_t SimBroker::GetRowCount(const std::string& dsoId, const std::string& block) {
  std::scoped_lock lock(mutex_);
  auto data = current_.find(dsoId);
  if (data == current_.end()) return 0;
  auto rows = data->second.find(block);
  return rows == data->second.end() ? 0 : static_cast<int32_t>(rows->second.size());
}

int32_t SimBroker::GetTRField(const std::string& dsoId, const std::string& block,
                              const std::string& field, int32_t row, Field* out) {
  std::scoped_lock lock(mutex_);
  if (!out || row < 0) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  auto data = current_.find(dsoId);
  if (data == current_.end()) return Fail(QZASIM_ERR_NO_DATA);
  auto rows = data->second.find(block);
  if (rows == data->second.end() || static_cast<size_t>(row) >= rows->second.size()) {
    return Fail(QZASIM_ERR_NO_DATA);
  }
  auto value = rows->second[row].find(field);
  if (value == rows->second[row].end()) return Fail(QZASIM_ERR_NO_DATA);
  *out = value->second;
  return QZASIM_OK;
}

int32_t SimBroker::GetField(const std::string& field, int32_t row, Field* out) {
  std::string dso, block;
  {
    std::scoped_lock lock(mutex_);
    if (info_tr_.empty()) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
    dso = info_tr_;
    block = platform::SameText(info_block_, "InBlock1") ? "OutBlock1" : info_block_;
  }
  return GetTRField(dso, block, field, row, out);
}

int32_t SimBroker::GetRowCountByReqID(int32_t reqId, const std::string& block) {
  std::scoped_lock lock(mutex_);
  auto data = by_req_id_.find(reqId);
  if (data == by_req_id_.end()) return 0;
  auto rows = data->second.find(block);
  return rows == data->second.end() ? 0 : static_cast<int32_t>(rows->second.size());
}

int32_t SimBroker::GetFieldStringByReqID(int32_t reqId, const std::string& block,
                                         const std::string& field, int32_t row,
                                         std::string* out) {
  std::scoped_lock lock(mutex_);
  auto data = by_req_id_.find(reqId);
  if (data == by_req_id_.end() || row < 0) return Fail(QZASIM_ERR_NO_DATA);
  auto rows = data->second.find(block);
  if (rows == data->second.end() || static_cast<size_t>(row) >= rows->second.size()) {
    return Fail(QZASIM_ERR_NO_DATA);
  }
  auto value = rows->second[row].find(field);
  if (value == rows->second[row].end()) return Fail(QZASIM_ERR_NO_DATA);
  *out = value->second.text;
  return QZASIM_OK;
}

int32_t SimBroker::ReleaseData(int32_t reqId) {
  std::scoped_lock lock(mutex_);
  if (by_req_id_.erase(reqId) == 0) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  return QZASIM_OK;
}

std::string SimBroker::InputLocked(const TrData& inputs, std::string_view field) const {
  auto block = inputs.find("InBlock1");
  if (block == inputs.end() || block->second.empty()) return {};
  auto value = block->second.front().find(field);
  return value == block->second.front().end() ? std::string() : value->second.text;
}

// ---- accounts, codes, errors ----------------------------------------------------------------

SimBroker::Account* SimBroker::FindAccountLocked(std::string_view number) {
  for (Account& account : accounts_) {
    if (account.number == number) return &account;
  }
  return nullptr;
}

void SimBroker::AddUniverseLocked() {
  // The scenario's own stocks stay as they are; the universe names them alike.
  std::set<std::string, std::less<>> listed;
  for (const auto& [market, list] : markets_) {
    for (const Stock& stock : list) listed.insert(stock.code);
  }
  for (const demo_universe::Stock& u : demo_universe::Stocks()) {
    if (listed.count(u.code)) continue;
    const bool kospi = u.market == demo_universe::Market::Kospi;
    markets_[kospi ? kUniverseKospi : kUniverseKosdaq].push_back(
        Stock{u.code, u.stdCode, u.name, kospi ? "1" : "11", u.etf, u.basePrice});
  }
}

const SimBroker::Stock* SimBroker::FindStockLocked(std::string_view code) const {
  for (const auto& [market, list] : markets_) {
    for (const Stock& stock : list) {
      if (stock.code == code) return &stock;
    }
  }
  return nullptr;
}

int32_t SimBroker::GetAccountCount() {
  std::scoped_lock lock(mutex_);
  return LoggedInLocked() ? static_cast<int32_t>(accounts_.size()) : 0;
}

int32_t SimBroker::GetAccount(int32_t index, std::string* out) {
  std::scoped_lock lock(mutex_);
  if (!LoggedInLocked()) return Fail(QZASIM_ERR_NOT_CONNECTED);
  if (index < 0 || static_cast<size_t>(index) >= accounts_.size()) {
    return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  }
  *out = accounts_[index].number;
  return QZASIM_OK;
}

int32_t SimBroker::GetAccountInfo(int32_t infoType, const std::string& account,
                                  std::string* out) {
  std::scoped_lock lock(mutex_);
  if (!LoggedInLocked()) return Fail(QZASIM_ERR_NOT_CONNECTED);
  const Account* found = FindAccountLocked(account);
  if (!found) return Fail(QZASIM_ERR_UNKNOWN_ACCOUNT);
  switch (infoType) {
    case 1: *out = found->name; return QZASIM_OK;
    case 2: *out = found->nickname; return QZASIM_OK;
    case 4: *out = found->user_id; return QZASIM_OK;
    default: return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  }
}

int32_t SimBroker::GetAccountInfo2(int32_t infoType, const std::string& account,
                                   const std::string& password, std::string* out) {
  std::scoped_lock lock(mutex_);
  if (!LoggedInLocked()) return Fail(QZASIM_ERR_NOT_CONNECTED);
  if (infoType != 0) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  const Account* found = FindAccountLocked(account);
  if (!found) return Fail(QZASIM_ERR_UNKNOWN_ACCOUNT);
  if (found->password != password) return Fail(QZASIM_ERR_ACCOUNT_PASSWORD);
  *out = "1";
  return QZASIM_OK;
}

std::string SimBroker::ServerName() {
  std::scoped_lock lock(mutex_);
  return url_;
}

int32_t SimBroker::GetLastError() {
  std::scoped_lock lock(mutex_);
  return last_error_;
}

int32_t SimBroker::GetErrorMessage(int32_t code, std::string* out) {
  std::scoped_lock lock(mutex_);
  if (auto text = error_texts_.find(code); text != error_texts_.end()) {
    *out = text->second;
    return QZASIM_OK;
  }
  const auto& texts = ErrorTexts();
  auto text = texts.find(code);
  if (text != texts.end()) {
    *out = text->second;
    return QZASIM_OK;
  }
  // The system notices have their texts too, as the library's callers show them.
  const std::string notice = SystemNoticeText(code);
  if (notice.empty()) return 0;
  *out = notice;
  return QZASIM_OK;
}

int32_t SimBroker::GetCodeCount(int32_t market) {
  std::scoped_lock lock(mutex_);
  if (market == kAllMarkets) {
    size_t count = 0;
    for (const auto& [kind, list] : markets_) count += list.size();
    return static_cast<int32_t>(count);
  }
  auto list = markets_.find(market);
  return list == markets_.end() ? 0 : static_cast<int32_t>(list->second.size());
}

const SimBroker::Stock* SimBroker::StockAtLocked(int32_t market, int32_t index) const {
  if (index < 0) return nullptr;
  size_t at = static_cast<size_t>(index);
  if (market != kAllMarkets) {
    auto list = markets_.find(market);
    if (list == markets_.end() || at >= list->second.size()) return nullptr;
    return &list->second[at];
  }
  // Every list in the order of its market kind.
  for (const auto& [kind, list] : markets_) {
    if (at < list.size()) return &list[at];
    at -= list.size();
  }
  return nullptr;
}

namespace {

bool StockInfo(int32_t infoType, const std::string& code, const std::string& stdCode,
               const std::string& name, const std::string& marketClass, bool etf,
               int64_t price, std::string* out) {
  switch (infoType) {
    case 0: *out = code; return true;
    case 1: *out = stdCode; return true;
    case 2:
    case 3: *out = name; return true;
    case 4: *out = marketClass; return true;
    case 5: *out = etf ? "1" : "0"; return true;
    case 6: *out = std::to_string(price); return true;
    default: return false;
  }
}

}  // namespace

int32_t SimBroker::GetCodeInfoByIndex(int32_t market, int32_t infoType, int32_t index,
                                      std::string* out) {
  std::scoped_lock lock(mutex_);
  const Stock* found = StockAtLocked(market, index);
  if (!found) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  const Stock& s = *found;
  if (!StockInfo(infoType, s.code, s.std_code, s.name, s.market_class, s.etf, s.price, out)) {
    return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  }
  return QZASIM_OK;
}

int32_t SimBroker::GetCodeInfo(int32_t market, int32_t infoType, const std::string& code,
                               std::string* out) {
  std::scoped_lock lock(mutex_);
  // Market 3 looks the code up in every list.
  const Stock* found = nullptr;
  if (market == kAllMarkets) {
    found = FindStockLocked(code);
  } else if (auto list = markets_.find(market); list != markets_.end()) {
    for (const Stock& stock : list->second) {
      if (stock.code == code) found = &stock;
    }
  }
  if (!found) return Fail(QZASIM_ERR_UNKNOWN_CODE);
  const Stock& s = *found;
  if (!StockInfo(infoType, s.code, s.std_code, s.name, s.market_class, s.etf, s.price, out)) {
    return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  }
  return QZASIM_OK;
}

// ---- real-time registrations ----------------------------------------------------------------

int32_t SimBroker::RegistAuto(HWND window, const std::string& autoId) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return Fail(QZASIM_ERR_NOT_INITIALIZED);
  if (!logged_in_) return Fail(QZASIM_ERR_NOT_CONNECTED);
  if (autoId.empty()) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  std::string key;
  if (auto inputs = inputs_.find(autoId); inputs != inputs_.end()) {
    // The sector feed is keyed by its sector code.
    key = platform::Trim(InputLocked(inputs->second, autoId == "19" ? "upcode" : "jongcode"));
    inputs_.erase(inputs);
  }
  if (auto failures = regist_failures_.find(autoId);
      failures != regist_failures_.end() && failures->second > 0) {
    --failures->second;
    return Fail(QZASIM_ERR_AUTO_REGIST);
  }
  HWND target = window ? window : main_window_;
  for (const Registration& reg : registrations_) {
    if (reg.window == target && reg.auto_id == autoId && reg.key == key) return reg.id;
  }
  registrations_.push_back(Registration{next_reg_id_++, target, autoId, key});
  StartFeedClockLocked();
  return registrations_.back().id;
}

// ---- real-time feed clock -------------------------------------------------------------------

void SimBroker::StartFeedClockLocked() {
  if (feed_clock_on_ || !own_window_ || feed_interval_ms_ <= 0) return;
  feed_clock_on_ = platform::SetTimer(own_window_, kFeedTimerId,
                                      static_cast<platform::UINT>(feed_interval_ms_));
}

int32_t SimBroker::SetFeedInterval(int32_t intervalMs) {
  if (intervalMs < 0) return QZASIM_ERR_INVALID_ARGUMENT;
  std::scoped_lock lock(mutex_);
  feed_interval_ms_ = intervalMs;
  if (feed_clock_on_) platform::KillTimer(own_window_, kFeedTimerId);
  feed_clock_on_ = false;
  if (!registrations_.empty()) StartFeedClockLocked();
  return QZASIM_OK;
}

void SimBroker::FeedTickLocked() {
  if (!LoggedInLocked() || registrations_.empty()) {
    platform::KillTimer(own_window_, kFeedTimerId);
    feed_clock_on_ = false;
    return;
  }
  if (link_down_) return;
  std::set<std::pair<std::string, std::string>> fed;
  for (const Registration& reg : registrations_) {
    if (!fed.emplace(reg.auto_id, reg.key).second) continue;
    std::optional<TrData> data = FeedDataLocked(reg.auto_id, reg.key);
    if (!data) continue;
    Notice notice;
    notice.auto_id = reg.auto_id;
    notice.auto_key = reg.key;
    notice.has_block = true;
    notice.block_id = reg.auto_id;
    notice.install = std::move(data);
    notice.offset = kRealDataMessage;
    ScheduleLocked(std::move(notice), 0);
  }
}

// The scenario's feed of the key; for a stock of the code list without one of its own, the id's
// feed of another key (its "" key first) made over to the stock: its code, its price level and
// the time. Nothing for an id without a feed, or a key that names no feed and no stock.
std::optional<TrData> SimBroker::FeedDataLocked(const std::string& autoId,
                                                const std::string& key) const {
  auto feed = feeds_.find(autoId);
  if (feed == feeds_.end() || feed->second.empty()) return std::nullopt;
  auto source = feed->second.find(key);
  const Stock* stock = key.empty() ? nullptr : FindStockLocked(key);
  if (source == feed->second.end()) {
    if (!stock) return std::nullopt;
    source = feed->second.find("");
    if (source == feed->second.end()) source = feed->second.begin();
  }
  TrData data = source->second;
  // The price the feed was written at: its own stock's, else its first current price.
  int64_t written = 0;
  if (const Stock* own = source->first.empty() ? nullptr : FindStockLocked(source->first)) {
    written = own->price;
  }
  for (const auto& [name, rows] : data) {
    for (const Row& row : rows) {
      auto current = row.find("curjuka");
      if (written == 0 && current != row.end() && !current->second.is_text) {
        written = FieldInt64(current->second);
      }
    }
  }
  const int64_t shift = stock && written > 0 ? stock->price - written : 0;
  const std::string time = TimeText();
  for (auto& [name, rows] : data) {
    for (Row& row : rows) {
      for (auto& [field, value] : row) {
        if (stock && field == "jongcode") value.text = stock->code;
        const bool price = std::find(std::begin(kPriceFields), std::end(kPriceFields), field) !=
                           std::end(kPriceFields);
        if (price && shift != 0 && !value.is_text && FieldInt64(value) > 0) {
          value.text = std::to_string(FieldInt64(value) + shift);
        }
        const bool clock = std::find(std::begin(kTimeFields), std::end(kTimeFields), field) !=
                           std::end(kTimeFields);
        if (clock && value.is_text) value.text = time;
      }
    }
  }
  return data;
}

int32_t SimBroker::UnregistAuto(HWND window, const std::string& autoId) {
  std::scoped_lock lock(mutex_);
  HWND target = window ? window : main_window_;
  const auto removed = std::erase_if(registrations_, [&](const Registration& reg) {
    return reg.window == target && reg.auto_id == autoId;
  });
  return removed ? QZASIM_OK : Fail(QZASIM_ERR_NOT_REGISTERED);
}

int32_t SimBroker::UnregistAutoWithKey(HWND window, const std::string& autoId,
                                       const std::string& keys) {
  std::scoped_lock lock(mutex_);
  HWND target = window ? window : main_window_;
  size_t removed = 0;
  for (const std::string& key : SplitKeys(keys)) {
    removed += std::erase_if(registrations_, [&](const Registration& reg) {
      return reg.window == target && reg.auto_id == autoId && reg.key == key;
    });
  }
  return removed ? QZASIM_OK : Fail(QZASIM_ERR_NOT_REGISTERED);
}

int32_t SimBroker::UnregistAutoWithReqID(int32_t regId) {
  std::scoped_lock lock(mutex_);
  const auto removed =
      std::erase_if(registrations_, [&](const Registration& reg) { return reg.id == regId; });
  return removed ? QZASIM_OK : Fail(QZASIM_ERR_NOT_REGISTERED);
}

int32_t SimBroker::UnregistAutoWithWindow(HWND window) {
  std::scoped_lock lock(mutex_);
  std::erase_if(registrations_, [&](const Registration& reg) { return reg.window == window; });
  return QZASIM_OK;
}

int32_t SimBroker::UnregistAllAuto() {
  std::scoped_lock lock(mutex_);
  registrations_.clear();
  return QZASIM_OK;
}

// ---- requests -------------------------------------------------------------------------------

SimBroker::Outcome SimBroker::TakeOutcomeLocked(const std::string& dsoId) {
  for (const std::string& key : {dsoId, std::string("*")}) {
    auto script = scripts_.find(key);
    if (script == scripts_.end() || script->second.empty()) continue;
    Outcome outcome = script->second.front();
    script->second.pop_front();
    return outcome;
  }
  return Outcome{};
}

void SimBroker::Remember(std::map<int32_t, TrData>& byId, int32_t id, TrData data) {
  byId[id] = std::move(data);
  while (byId.size() > kMaxKeptPerRequest) byId.erase(byId.begin());
}

int32_t SimBroker::Request(HWND window, const std::string& dsoId, int32_t releaseData,
                           int32_t nextReqId) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return Fail(QZASIM_ERR_NOT_INITIALIZED);
  if (!logged_in_ || link_down_) return Fail(QZASIM_ERR_NOT_CONNECTED);
  if (dsoId.empty()) return Fail(QZASIM_ERR_INVALID_ARGUMENT);

  TrData inputs;
  if (auto it = inputs_.find(dsoId); it != inputs_.end()) {
    inputs = std::move(it->second);
    inputs_.erase(it);
  }
  Outcome outcome = TakeOutcomeLocked(dsoId);
  if (outcome.kind == OutcomeKind::kRefuse) {
    return Fail(outcome.code ? outcome.code : QZASIM_ERR_REFUSED);
  }
  if (outcome.kind == OutcomeKind::kLimit) return Fail(QZASIM_ERR_REQUEST_COUNT);

  TrData reply;
  std::vector<Notice> followUps;
  std::string orderError;
  if (outcome.kind == OutcomeKind::kReply) {
    if (IsOrderDsoId(dsoId)) {
      const int32_t code = OrderLocked(dsoId, inputs, &reply, &orderError, &followUps);
      if (code != QZASIM_OK) {
        outcome.kind = OutcomeKind::kError;
        outcome.code = QZASIM_ERR_FAILED;
        outcome.message = orderError;
      }
    } else if (!ReplyLocked(dsoId, inputs, &reply)) {
      return Fail(QZASIM_ERR_UNKNOWN_TR);
    }
  }

  const int32_t reqId = next_req_id_++;
  last_inputs_[dsoId] = std::move(inputs);
  last_release_data_ = releaseData;
  HWND target = window ? window : main_window_;

  Notice notice;
  notice.target = target;
  notice.wparam = reqId;
  int32_t delay = outcome.delay_ms >= 0 ? outcome.delay_ms : reply_delay_ms_;
  switch (outcome.kind) {
    case OutcomeKind::kReply: {
      notice.offset = kDataMessage;
      notice.has_block = true;
      notice.block_id = dsoId;
      notice.block_req_id = reqId;
      notice.install = std::move(reply);
      notice.install_req_id = reqId;
      ScheduleLocked(std::move(notice), delay);
      for (Notice& followUp : followUps) ScheduleLocked(std::move(followUp), delay + fill_delay_ms_);
      break;
    }
    case OutcomeKind::kTimeout:
    case OutcomeKind::kError:
    case OutcomeKind::kKind: {
      int32_t kind = QZASIM_ERR_FAILED;
      if (outcome.kind == OutcomeKind::kTimeout) kind = QZASIM_ERR_TIMEOUT;
      if (outcome.kind == OutcomeKind::kKind) kind = outcome.code;
      if (outcome.kind == OutcomeKind::kTimeout && outcome.delay_ms < 0) delay = timeout_ms_;
      std::string text = outcome.message;
      if (text.empty()) {
        auto known = ErrorTexts().find(kind);
        text = known == ErrorTexts().end() ? ErrorTexts().at(QZASIM_ERR_FAILED) : known->second;
      }
      error_texts_[reqId] = std::move(text);
      while (error_texts_.size() > kMaxKeptPerRequest) error_texts_.erase(error_texts_.begin());
      notice.offset = kErrorMessage;
      notice.lparam = kind;
      ScheduleLocked(std::move(notice), delay);
      break;
    }
    case OutcomeKind::kSilent:
    case OutcomeKind::kRefuse:
    case OutcomeKind::kLimit:
      break;
  }
  return reqId;
}

bool SimBroker::ReplyLocked(const std::string& dsoId, const TrData& inputs, TrData* reply) {
  // A table of the id for one stock ("300008|111110") comes before the id's own table.
  auto table = replies_.end();
  for (const char* field : {"jongcode", "jong_code", "shtcode"}) {
    std::string code = platform::Trim(InputLocked(inputs, field));
    if (code.size() > 6) code = code.substr(code.size() - 6);  // "000000" + code of 401001
    if (code.empty()) continue;
    table = replies_.find(dsoId + "|" + code);
    if (table != replies_.end()) break;
  }
  if (table == replies_.end()) table = replies_.find(dsoId);
  const bool generated = dsoId == "202021" || dsoId == "210006" || dsoId == "210016" ||
                         dsoId == "215001" || dsoId == "309002";
  if (table == replies_.end() && !generated) return false;
  if (table != replies_.end()) *reply = table->second;
  if (!generated) return true;

  if (dsoId == "309002") {
    // One row per listed code ("a;b;c;") that the code lists know.
    Block& rows = (*reply)["OutBlock1"];
    rows.clear();
    for (const std::string& code : SplitKeys(InputLocked(inputs, "jongcodelist"))) {
      const Stock* stock = FindStockLocked(code);
      if (!stock) continue;
      Row row;
      row["jongcode"] = TextField(stock->code);
      row["jongname"] = TextField(stock->name);
      row["curjuka"] = NumberField(stock->price);
      row["debi"] = NumberField(int64_t{0});
      row["debirate"] = NumberField(0.0);
      row["volume"] = NumberField(int64_t{0});
      rows.push_back(std::move(row));
    }
    return true;
  }

  const std::string accountNo = !InputLocked(inputs, "acnt_aid").empty()
                                    ? InputLocked(inputs, "acnt_aid")
                                    : InputLocked(inputs, "kyejwa");
  Account* account = FindAccountLocked(accountNo);
  auto stockName = [this](const std::string& code) {
    const Stock* stock = FindStockLocked(code);
    return stock ? stock->name : std::string();
  };
  auto codeAndName = [&](const std::string& code) { return code + "/" + stockName(code); };

  if (dsoId == "215001") {
    Row& row = (*reply)["OutBlock1"].empty() ? (*reply)["OutBlock1"].emplace_back()
                                             : (*reply)["OutBlock1"].front();
    const int64_t deposit = account ? account->deposit : 0;
    row["margin_amt"] = NumberField(static_cast<double>(deposit));
    row["max_amt"] = NumberField(static_cast<double>(deposit));
    return true;
  }
  if (dsoId == "202021") {
    Block& rows = (*reply)["OutBlock2"];
    Block& names = (*reply)["OutBlock4"];
    rows.clear();
    names.clear();
    double book = 0, eval = 0;
    if (account) {
      for (const auto& [code, held] : account->positions) {
        if (held.qty <= 0) continue;
        const Stock* stock = FindStockLocked(code);
        const int64_t price = stock ? stock->price : held.avg_price;
        int64_t selling = 0;
        for (const Order& order : orders_) {
          if (order.open && !order.buy && order.account == account->number && order.code == code) {
            selling += order.qty - order.filled;
          }
        }
        const double bookAmt = static_cast<double>(held.avg_price * held.qty);
        const double evalAmt = static_cast<double>(price * held.qty);
        book += bookAmt;
        eval += evalAmt;
        Row row;
        row["stk_code"] = TextField(code);
        row["jangbu_price"] = NumberField(static_cast<double>(held.avg_price));
        row["curju_price"] = NumberField(static_cast<double>(price));
        row["debi"] = NumberField(int64_t{0});
        row["debirate"] = NumberField(0.0);
        row["cur_qty_cnt"] = NumberField(static_cast<double>(held.qty));
        row["medo_cnt"] = NumberField(static_cast<double>(std::max<int64_t>(held.qty - selling, 0)));
        row["cur_book_amt"] = NumberField(bookAmt);
        row["curprice_amt"] = NumberField(evalAmt);
        row["evalprofit_amt"] = NumberField(evalAmt - bookAmt);
        row["profit_rate"] = NumberField(bookAmt > 0 ? (evalAmt - bookAmt) / bookAmt * 100 : 0.0);
        row["m_gubun"] = TextField("현금");
        row["fee_amt"] = NumberField(0.0);
        row["tax_amt"] = NumberField(0.0);
        row["jgo_ratio"] = NumberField(0.0);
        row["fee_rate"] = NumberField(0.015);
        row["tax_rate1"] = NumberField(0.18);
        row["tax_rate2"] = NumberField(0.0);
        row["loan_date"] = TextField("00000000");
        rows.push_back(std::move(row));
        Row name;
        name["stk_code"] = TextField(code);
        name["stk_name"] = TextField(codeAndName(code));
        names.push_back(std::move(name));
      }
    }
    Row& summary = (*reply)["OutBlock1"].empty() ? (*reply)["OutBlock1"].emplace_back()
                                                 : (*reply)["OutBlock1"].front();
    const double deposit = account ? static_cast<double>(account->deposit) : 0;
    summary["dpo"] = NumberField(deposit);
    summary["d1_dpo"] = NumberField(deposit);
    summary["d2_dpo"] = NumberField(deposit);
    summary["tot_book_amt"] = NumberField(book);
    summary["tot_eval_amt"] = NumberField(eval);
    summary["tot_sb_pl"] = NumberField(eval - book);
    summary["tot_sb_rt"] = NumberField(book > 0 ? (eval - book) / book * 100 : 0.0);
    return true;
  }

  // Open orders (210006) and today's orders (210016) of the account.
  const bool openOnly = dsoId == "210006";
  const std::string stockFilter = platform::Trim(InputLocked(inputs, "jong_code"));
  Block& rows = (*reply)["OutBlock2"];
  rows.clear();
  double buyAmt = 0, sellAmt = 0;
  for (const Order& order : orders_) {
    if (!account || order.account != account->number) continue;
    if (openOnly && !order.open) continue;
    if (!stockFilter.empty() && order.code != stockFilter) continue;
    const int64_t remaining = order.open ? order.qty - order.filled : 0;
    Row row;
    row["order_no"] = TextField(std::to_string(order.no));
    row["jong_code"] = TextField(codeAndName(order.code));
    row["order_gubun"] = TextField(SideText(order.buy) + order.kind_text);
    row["order_price"] = NumberField(order.price);
    row["order_cnt"] = NumberField(order.qty);
    row["non_contract_cnt"] = NumberField(remaining);
    row["jong_code_hide"] = TextField(order.code);
    row["credit_gubun"] = TextField(order.credit ? "유통융자" : "보통");
    row["meme_gubun"] = TextField("보통");
    row["trade_gubun"] = TextField("");
    if (openOnly) {
      const Stock* stock = FindStockLocked(order.code);
      row["jang_gubun"] = NumberField(static_cast<int64_t>(
          stock && stock->market_class == "11" ? 2 : 1));
    } else {
      row["org_order_no"] = TextField(order.orig_no ? std::to_string(order.orig_no) : "");
      row["contract_cnt"] = TextField("{{FF000000}}" + std::to_string(order.filled));
      row["contract_price"] = NumberField(order.filled ? order.last_fill_price : int64_t{0});
      row["sum_contract_cnt"] = TextField("{{FF000000}}" + std::to_string(order.filled));
      row["mod_can_gubun"] = TextField(order.kind_text);
      row["order_proc_gubun"] = TextField(order.filled ? "체결" : "접수");
      row["mod_can_cnt"] = TextField("0");
      row["contract_cnt_hide"] = NumberField(order.filled);
      (order.buy ? buyAmt : sellAmt) += static_cast<double>(order.filled * order.last_fill_price);
    }
    rows.push_back(std::move(row));
  }
  if (!openOnly) {
    Row& summary = (*reply)["OutBlock1"].empty() ? (*reply)["OutBlock1"].emplace_back()
                                                 : (*reply)["OutBlock1"].front();
    summary["mesu_yakjeong_amt"] = NumberField(buyAmt);
    summary["medo_yakjeong_amt"] = NumberField(sellAmt);
  }
  return true;
}

// ---- orders ---------------------------------------------------------------------------------

bool SimBroker::IsOrderDsoId(std::string_view dsoId) const {
  return dsoId == "100001" || dsoId == "100002" || dsoId == "100003" || dsoId == "100004" ||
         dsoId == "101001" || dsoId == "101002";
}

int32_t SimBroker::OrderLocked(const std::string& dsoId, const TrData& inputs, TrData* reply,
                               std::string* error, std::vector<Notice>* followUps) {
  auto refuse = [&](int32_t code) {
    *error = ErrorTexts().at(code);
    return code;
  };
  Account* account = FindAccountLocked(platform::Trim(InputLocked(inputs, "acnt_aid")));
  if (!account) return refuse(QZASIM_ERR_UNKNOWN_ACCOUNT);
  if (account->password != InputLocked(inputs, "passwd")) {
    return refuse(QZASIM_ERR_ACCOUNT_PASSWORD);
  }
  const std::string code = platform::Trim(InputLocked(inputs, "jong_code"));
  const int64_t qty = platform::Atoi64(InputLocked(inputs, "order_cnt"));
  const int64_t price = platform::Atoi64(InputLocked(inputs, "order_price"));

  Order order;
  order.account = account->number;
  if (dsoId == "100003" || dsoId == "100004") {
    const int32_t origNo = platform::Atoi(InputLocked(inputs, "org_order_no"));
    auto original = std::find_if(orders_.begin(), orders_.end(), [&](const Order& o) {
      return o.no == origNo && o.open && o.account == account->number;
    });
    if (original == orders_.end()) return refuse(QZASIM_ERR_NO_ORDER);
    const int64_t remaining = original->qty - original->filled;
    order.orig_no = origNo;
    order.code = original->code;
    order.buy = original->buy;
    order.credit = original->credit;
    if (dsoId == "100003") {
      order.kind_text = "정정";
      order.qty = qty > 0 ? std::min(qty, remaining) : remaining;
      order.price = price > 0 ? price : original->price;
    } else {
      order.kind_text = "취소";
      order.qty = remaining;
      order.price = original->price;
      order.open = false;
    }
    original->open = false;
  } else {
    const Stock* stock = FindStockLocked(code);
    if (!stock) return refuse(QZASIM_ERR_UNKNOWN_CODE);
    if (qty <= 0) return refuse(QZASIM_ERR_ORDER_QTY);
    order.code = code;
    order.buy = dsoId == "100001" || dsoId == "101001";
    order.credit = dsoId == "101001" || dsoId == "101002";
    order.qty = qty;
    order.price = price > 0 ? price : stock->price;
    if (order.buy && order.price * order.qty > account->deposit) {
      return refuse(QZASIM_ERR_DEPOSIT);
    }
    if (!order.buy) {
      int64_t sellable = account->positions.count(code) ? account->positions[code].qty : 0;
      for (const Order& o : orders_) {
        if (o.open && !o.buy && o.account == account->number && o.code == code) {
          sellable -= o.qty - o.filled;
        }
      }
      if (qty > sellable) return refuse(QZASIM_ERR_SELL_QTY);
    }
  }
  order.no = next_order_no_++;
  orders_.push_back(order);

  Row row;
  row["msg"] = TextField("주문이 정상 접수되었습니다. 주문번호:" + std::to_string(order.no));
  row["order_no"] = NumberField(static_cast<int64_t>(order.no));
  (*reply)["OutBlock1"].push_back(std::move(row));

  char kind = order.buy ? '1' : '2';
  if (order.kind_text == "정정") kind = order.buy ? 'M' : 'm';
  if (order.kind_text == "취소") kind = order.buy ? 'C' : 'c';
  followUps->push_back(OrderNoticeLocked(order, kind, 0, 0));
  if (order.open && auto_fill_) {
    followUps->push_back(FillNoticeLocked(order.no, 0, 0));
    followUps->push_back(AccountNoticeLocked(order.account));
  } else if (!order.open) {
    followUps->push_back(AccountNoticeLocked(order.account));
  }
  return QZASIM_OK;
}

SimBroker::Notice SimBroker::OrderNoticeLocked(const Order& order, char kind, int64_t cheQty,
                                               int64_t chePrice) {
  const Stock* stock = FindStockLocked(order.code);
  const std::string name = stock ? stock->name : std::string();
  Row row;
  row["jijumno"] = TextField("001");
  row["market"] = TextField(stock && stock->market_class == "11" ? "2" : "1");
  row["jang"] = TextField(stock ? stock->market_class : "");
  row["ordno"] = NumberField(static_cast<int64_t>(order.no));
  row["cheno"] = NumberField(static_cast<int64_t>(cheQty > 0 ? next_fill_no_++ : 0));
  row["origno"] = NumberField(static_cast<int64_t>(order.orig_no));
  row["jumunuv"] = NumberField(order.price);
  row["jumunqty"] = NumberField(order.qty);
  row["corqty"] = NumberField(order.kind_text.empty() ? int64_t{0} : order.qty);
  row["cheuv"] = NumberField(chePrice);
  row["cheqty"] = NumberField(cheQty);
  row["chesum"] = NumberField(order.filled);
  row["trtime"] = NumberField(TimeNumber());
  row["op_id"] = TextField("");
  row["custseq"] = TextField(order.account);
  row["gubun48"] = TextField(std::string(1, kind));
  row["stkcode"] = TextField(order.code + "/" + name);
  row["stkname"] = TextField(name);
  row["bpip"] = TextField("");
  row["trtime2"] = TextField(TimeText());
  row["price"] = TextField(std::to_string(chePrice > 0 ? chePrice : order.price));
  Notice notice;
  notice.auto_id = "70";
  notice.has_block = true;
  notice.block_id = "70";
  notice.install = TrData{{"OutBlock1", Block{std::move(row)}}};
  notice.offset = kRealDataMessage;
  return notice;
}

SimBroker::Notice SimBroker::AccountNoticeLocked(const std::string& account) {
  Row row;
  row["custseq"] = TextField(account);
  row["gubun"] = TextField("1");
  Notice notice;
  notice.auto_id = "74";
  notice.has_block = true;
  notice.block_id = "74";
  notice.install = TrData{{"OutBlock1", Block{std::move(row)}}};
  notice.offset = kRealDataMessage;
  return notice;
}

bool SimBroker::ApplyFillLocked(Order& order, int64_t qty, int64_t price) {
  Account* account = FindAccountLocked(order.account);
  if (!account || !order.open || qty <= 0) return false;
  order.filled += qty;
  order.last_fill_price = price;
  if (order.filled >= order.qty) order.open = false;
  Position& held = account->positions[order.code];
  if (order.buy) {
    const int64_t cost = held.avg_price * held.qty + price * qty;
    held.qty += qty;
    held.avg_price = held.qty > 0 ? cost / held.qty : 0;
    account->deposit -= price * qty;
  } else {
    held.qty = std::max<int64_t>(held.qty - qty, 0);
    if (held.qty == 0) held.avg_price = 0;
    account->deposit += price * qty;
  }
  return true;
}

// A fill decided at delivery: the order may have been changed or cancelled meanwhile.
SimBroker::Notice SimBroker::FillNoticeLocked(int32_t orderNo, int64_t qty, int64_t price) {
  Notice notice;
  notice.auto_id = "70";
  notice.has_block = true;
  notice.block_id = "70";
  notice.offset = kRealDataMessage;
  notice.prepare = [this, orderNo, qty, price](Notice& n) {
    auto order = std::find_if(orders_.begin(), orders_.end(),
                              [&](const Order& o) { return o.no == orderNo && o.open; });
    if (order == orders_.end()) return false;
    const int64_t remaining = order->qty - order->filled;
    const int64_t fillQty = qty > 0 ? std::min(qty, remaining) : remaining;
    const int64_t fillPrice = price > 0 ? price : order->price;
    if (!ApplyFillLocked(*order, fillQty, fillPrice)) return false;
    Notice filled = OrderNoticeLocked(*order, order->buy ? '4' : '8', fillQty, fillPrice);
    n.install = std::move(filled.install);
    return true;
  };
  return notice;
}

int32_t SimBroker::FillOrder(int32_t orderNo, int32_t qty, int32_t price) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return QZASIM_ERR_NOT_INITIALIZED;
  auto order = std::find_if(orders_.begin(), orders_.end(),
                            [&](const Order& o) { return o.no == orderNo && o.open; });
  if (order == orders_.end()) return QZASIM_ERR_NO_ORDER;
  const std::string account = order->account;
  ScheduleLocked(FillNoticeLocked(orderNo, qty, price), 0);
  ScheduleLocked(AccountNoticeLocked(account), 0);
  return QZASIM_OK;
}

// ---- notices --------------------------------------------------------------------------------

int32_t SimBroker::PushAuto(const std::string& autoId, const std::string& key,
                            const std::string& blocksJson) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return QZASIM_ERR_NOT_INITIALIZED;
  TrData data;
  if (blocksJson.empty()) {
    auto feed = feeds_.find(autoId);
    if (feed == feeds_.end() || !feed->second.count(key)) return QZASIM_ERR_NO_DATA;
    data = feed->second.at(key);
  } else {
    nlohmann::json blocks = nlohmann::json::parse(blocksJson, nullptr, false);
    if (blocks.is_discarded() || !blocks.is_object()) return QZASIM_ERR_INVALID_ARGUMENT;
    data = ParseBlocks(blocks);
  }
  std::set<HWND> windows;
  for (const Registration& reg : registrations_) {
    if (reg.auto_id == autoId && (reg.key.empty() || key.empty() || reg.key == key)) {
      windows.insert(reg.window);
    }
  }
  Notice notice;
  notice.auto_id = autoId;
  notice.auto_key = key;
  notice.has_block = true;
  notice.block_id = autoId;
  notice.install = std::move(data);
  notice.offset = kRealDataMessage;
  ScheduleLocked(std::move(notice), 0);
  return static_cast<int32_t>(windows.size());
}

int32_t SimBroker::PostSystemNotice(int32_t code) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return QZASIM_ERR_NOT_INITIALIZED;
  Notice notice;
  notice.target = main_window_;
  notice.offset = kSystemMessage;
  notice.wparam = code;
  notice.has_text = true;
  notice.text = platform::Utf8ToUtf16(SystemNoticeText(code));
  ScheduleLocked(std::move(notice), 0);
  return QZASIM_OK;
}

int32_t SimBroker::PostNotice(int32_t offset, int64_t wParam, int64_t lParam) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return QZASIM_ERR_NOT_INITIALIZED;
  if (offset < 0) return QZASIM_ERR_INVALID_ARGUMENT;
  Notice notice;
  notice.target = main_window_;
  notice.offset = static_cast<uint32_t>(offset);
  notice.wparam = wParam;
  notice.lparam = lParam;
  ScheduleLocked(std::move(notice), 0);
  return QZASIM_OK;
}

bool SimBroker::WideIdsLocked() const {
  if (id_text_form_ == 1) return true;
  if (id_text_form_ == 2) return false;
  return unicode_ != 0;
}

void SimBroker::ScheduleLocked(Notice notice, int32_t delayMs) {
  if (!own_window_) return;
  const uint64_t id = next_notice_id_++;
  pending_.emplace(id, std::move(notice));
  if (delayMs > 0 && platform::SetTimer(own_window_, id, static_cast<platform::UINT>(delayMs))) {
    return;
  }
  platform::PostMessage(own_window_, kDeliverMessage, id);
}

void SimBroker::OnOwnWindow(platform::WindowMessage& message) {
  if (message.Msg == platform::WM_TIMER && message.WParam == kFeedTimerId) {
    std::scoped_lock lock(mutex_);
    FeedTickLocked();
    return;
  }
  if (message.Msg == platform::WM_TIMER) {
    HWND own;
    {
      std::scoped_lock lock(mutex_);
      own = own_window_;
    }
    platform::KillTimer(own, message.WParam);
    Deliver(message.WParam);
    return;
  }
  if (message.Msg == kDeliverMessage) Deliver(message.WParam);
}

void SimBroker::Deliver(uint64_t noticeId) {
  struct Target {
    HWND window;
    int32_t reg_id;
  };
  std::vector<Target> targets;
  platform::UINT msg = 0;
  int64_t wparam = 0, lparam = 0;
  bool hasBlock = false, hasText = false;
  std::u16string text;
  std::string blockId;
  int32_t blockReqId = 0, rowCount = 0;
  bool wide = true;
  {
    std::scoped_lock lock(mutex_);
    auto it = pending_.find(noticeId);
    if (it == pending_.end()) return;
    Notice notice = std::move(it->second);
    pending_.erase(it);
    if (!initialized_) return;
    if (notice.prepare && !notice.prepare(notice)) return;
    if (notice.install) {
      auto first = notice.install->find("OutBlock1");
      rowCount = first == notice.install->end() ? 0 : static_cast<int32_t>(first->second.size());
      if (notice.install_req_id) Remember(by_req_id_, notice.install_req_id, *notice.install);
      current_[notice.block_id] = std::move(*notice.install);
    }
    if (notice.target) {
      targets.push_back({notice.target, notice.block_req_id});
    } else {
      for (const Registration& reg : registrations_) {
        if (reg.auto_id != notice.auto_id) continue;
        if (!reg.key.empty() && !notice.auto_key.empty() && reg.key != notice.auto_key) continue;
        const bool known = std::any_of(targets.begin(), targets.end(),
                                       [&](const Target& t) { return t.window == reg.window; });
        if (!known) targets.push_back({reg.window, reg.id});
      }
    }
    msg = static_cast<platform::UINT>(message_base_) + notice.offset;
    wparam = notice.wparam;
    lparam = notice.lparam;
    hasBlock = notice.has_block;
    hasText = notice.has_text;
    text = std::move(notice.text);
    blockId = std::move(notice.block_id);
    blockReqId = notice.block_req_id;
    wide = WideIdsLocked();
    if (msg == static_cast<platform::UINT>(message_base_) + kSystemMessage) {
      if (wparam == 34) link_down_ = true;
      if (wparam == 35) link_down_ = false;
    }
  }
  // Sent with the lock released: the handler reads the data back through the exports.
  for (const Target& target : targets) {
    QZA_NOTICE_BLOCK block;
    std::memset(&block, 0, sizeof(block));
    platform::LPARAM param = static_cast<platform::LPARAM>(lparam);
    if (hasBlock) {
      block.nReqId = blockReqId ? blockReqId : target.reg_id;
      block.nRowCount = rowCount;
      if (wide) {
        const std::u16string id = platform::Utf8ToUtf16(blockId).substr(0, 25);
        std::copy(id.begin(), id.end(), block.szWideId);
      } else {
        const std::string id = platform::Utf8ToCp949(blockId).substr(0, 25);
        std::copy(id.begin(), id.end(), block.szAnsiId);
      }
      param = reinterpret_cast<platform::LPARAM>(&block);
    } else if (hasText) {
      param = reinterpret_cast<platform::LPARAM>(text.c_str());
    }
    // A registration's notice names the registration in wParam, as a request's names the request.
    const int64_t id = hasBlock && !blockReqId && !wparam ? target.reg_id : wparam;
    platform::SendMessage(target.window, msg, static_cast<platform::WPARAM>(id), param);
  }
}

}  // namespace quorel_sim
