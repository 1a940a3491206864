/*
 * Sets up, scripts and reports the state of the simulated broker, all of it guarded by mutex_. A
 * scenario, given as JSON, is the base: applying it rebuilds accounts, markets, replies, feeds and
 * order settings from scratch. Replies set one by one and queued outcomes are laid over that base,
 * so their order against a scenario load matters. The reporting methods read the same state back
 * as JSON. Methods ending in Locked take no lock themselves and rely on the caller to hold mutex_;
 * the others lock it once and must not be called with it held.
 */
#include "standins/quorelapi/sim_broker.h"

#include <cstdint>
#include <utility>

#include "platform/text.h"
#include "standins/quorelapi/quorel_sim.h"
#include "standins/quorelapi/sim_internal.h"

namespace quorel_sim {

// ---- scenario -------------------------------------------------------------------------------

void SimBroker::ResetLocked() {
  // The session goes first, while the rest of the state still stands; the counters, scripts and
  // settings that outlive a session are cleared after it.
  ResetSessionLocked();
  scripts_.clear();
  login_scripts_.clear();
  regist_failures_.clear();
  call_counts_.clear();
  last_inputs_.clear();
  last_release_data_ = 0;
  config_.clear();
  id_text_form_ = 0;
  // This and id_text_form_ must be set before the scenario is applied: ApplyScenarioLocked touches
  // them only when the scenario names them, so values from earlier use would otherwise stay.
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

// Ends the session but keeps what belongs to the simulation: scenario, accounts, orders, scripts,
// call counts and last_inputs_ survive. The tray call comes first, while both window members still
// hold their values.
void SimBroker::ResetSessionLocked() {
  UnregisterFromTrayLocked();
  feed_clock_on_ = false;  // its timer goes with the window
  // Only own_window_ is destroyed here; main_window_ is merely forgotten.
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

// Rebuilds the state in place and throws a JSON exception on a member of the wrong type, which
// leaves it half built. Callers with unchecked input go through TryApplyScenarioLocked. Orders,
// positions and deposits made since the last apply are lost.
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
    // Accounts without their own userId take the scenario user's, so the user has to be read
    // before this loop.
    account.user_id = item.value("userId", user_id_);
    account.deposit = item.value("deposit", int64_t{0});
    for (const auto& position : item.value("positions", nlohmann::json::array())) {
      // A code listed twice is overwritten, not added up: quantities 10 and then 5 leave 5.
      Position& held = account.positions[position.value("code", "")];
      held.qty = position.value("qty", int64_t{0});
      held.avg_price = position.value("price", int64_t{0});
    }
    accounts_.push_back(std::move(account));
  }

  markets_.clear();
  // Kept in a named variable because items() only refers to the object; called on the temporary
  // that value() returns, it would dangle during the loop. The same holds for replies and feeds.
  const nlohmann::json markets = scenario.value("markets", nlohmann::json::object());
  for (const auto& [market, items] : markets.items()) {
    // A key that is not a number lands in market -1, and keys that give the same number share one
    // list, since stocks are appended.
    std::vector<Stock>& list = markets_[platform::StrToIntDef(market, -1)];
    for (const auto& item : items) {
      list.push_back(Stock{item.value("code", ""), item.value("std", ""), item.value("name", ""),
                           item.value("class", ""), item.value("etf", false),
                           item.value("price", int64_t{0})});
    }
  }
  // Must come before the index below is built: it holds pointers to the Stock entries inside
  // markets_, and a list that grows may move them. Any later change to those lists needs the index
  // rebuilt.
  if (scenario.value("universe", false)) AddUniverseLocked();
  stocks_by_code_.clear();
  for (const auto& [market, list] : markets_) {
    // emplace keeps the entry that is already there, so of two stocks with the same code the first
    // one met is found.
    for (const Stock& stock : list) stocks_by_code_.emplace(stock.code, &stock);
  }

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
  // Fills are automatic when "fill" is absent or "auto"; any other text turns them off.
  auto_fill_ = orders.value("fill", std::string("auto")) == "auto";
  fill_delay_ms_ = orders.value("fillDelayMs", 0);
  next_order_no_ = orders.value("firstOrderNo", 10001);
  orders_.clear();
  // 0: the Unicode flag of QZA_Initial decides; 1: UTF-16; 2: 8-bit (as QZASIM_SetIdTextForm).
  if (scenario.contains("idTextForm")) id_text_form_ = scenario.value("idTextForm", 0);
  reply_delay_ms_ = scenario.value("replyDelayMs", 0);
  login_delay_ms_ = scenario.value("loginDelayMs", 0);
  // Last: a refused scenario is undone by applying the one before, which may not name the clock.
  if (scenario.contains("feedIntervalMs")) {
    const int64_t interval = scenario.at("feedIntervalMs").get<int64_t>();
    // Checked as 64 bits before narrowing, and before the member is assigned: 3000000000 is above
    // 2147483647 and is refused instead of wrapping, while 0 is accepted. The exception is of the
    // JSON family so that TryApplyScenarioLocked catches it like a wrong type.
    if (interval < 0 || interval > INT32_MAX) {
      throw nlohmann::json::out_of_range::create(406, "feedIntervalMs out of range", nullptr);
    }
    feed_interval_ms_ = static_cast<int32_t>(interval);
    RestartFeedClockLocked();
  }
}

int32_t SimBroker::Reset() {
  std::scoped_lock lock(mutex_);
  ResetLocked();
  return QZASIM_OK;
}

bool SimBroker::TryApplyScenarioLocked(const nlohmann::json& scenario) {
  // Refused before anything is touched, so an array or a number leaves orders and positions as
  // they are.
  if (!scenario.is_object()) return false;
  // A copy is needed, as ApplyScenarioLocked overwrites scenario_ in its first step.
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
  // With exceptions turned off, bad JSON gives a discarded value, which is tested below. Parsing
  // needs no shared state and so runs before the lock.
  nlohmann::json scenario = nlohmann::json::parse(json, nullptr, false);
  std::scoped_lock lock(mutex_);
  if (scenario.is_discarded() || !TryApplyScenarioLocked(scenario)) {
    return QZASIM_ERR_INVALID_ARGUMENT;
  }
  scenario_from_control_ = true;
  return QZASIM_OK;
}

// Replaces the whole reply for one dsoId. Loading a scenario clears replies_, so call this after
// LoadScenario, not before.
int32_t SimBroker::SetReply(const std::string& dsoId, const std::string& blocksJson) {
  nlohmann::json blocks = nlohmann::json::parse(blocksJson, nullptr, false);
  if (dsoId.empty() || blocks.is_discarded() || !blocks.is_object()) {
    return QZASIM_ERR_INVALID_ARGUMENT;
  }
  std::scoped_lock lock(mutex_);
  replies_[dsoId] = ParseBlocks(blocks);
  return QZASIM_OK;
}

// Appends one outcome to the queue of a dsoId; the queue survives LoadScenario and is emptied by
// Reset. {"result": "error", "code": 7} becomes kError, code 7, an empty message and delay -1.
// Without "result" it is a plain reply.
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
    // Built before the lock and the push, so a member of the wrong type throws with nothing
    // queued. A missing delay is -1, which keeps it distinct from an explicit 0.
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
  // Logins share the Outcome type with requests, under other words: "success" is stored as kReply
  // and "fail" as kError. No message is read.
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
  // Sets the count and does not add to an earlier one; a negative count is stored as 0.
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
  // Looked up with find, so asking about a name that was never counted gives 0 and adds no entry.
  auto it = call_counts_.find(exportName);
  return it == call_counts_.end() ? 0 : it->second;
}

// Builds the whole report under one lock, so its parts all describe the same moment.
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
  // JSON object keys are text, so the numeric key 7 is reported as "7".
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
    // Starts as an object so that an account without positions shows {} and not null.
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

// Reads last_inputs_, not inputs_, so the answer outlasts a session reset; an unknown dsoId gives
// an empty object.
std::string SimBroker::InputsJson(const std::string& dsoId) {
  std::scoped_lock lock(mutex_);
  auto it = last_inputs_.find(dsoId);
  return it == last_inputs_.end() ? std::string("{}") : BlocksToJson(it->second).dump();
}

}  // namespace quorel_sim
