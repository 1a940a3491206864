/*
 * Answers lookups of accounts, stock codes and error texts from tables the broker holds in memory.
 * The public methods take mutex_ and then call helpers ending in Locked, which expect it to be
 * held. Account queries need a login, while code-list and error-text queries work without one.
 * Refusals go through Fail, so the returned code is also what GetLastError answers afterwards. A
 * stock query first finds a Stock by index or code, then lets StockInfo pick one of its fields as
 * text.
 */
#include "standins/quorelapi/sim_broker.h"

#include "platform/text.h"
#include "standins/quorelapi/include/quorel_api_notices.h"
#include "standins/quorelapi/quorel_sim.h"
#include "standins/quorelapi/sim_internal.h"
#include "standins/universe/demo_universe.h"

namespace quorel_sim {

// ---- accounts, codes, errors ----------------------------------------------------------------

SimBroker::Account* SimBroker::FindAccountLocked(std::string_view number) {
  // The result points into accounts_, so it is good only while the lock is held and the vector is
  // unchanged.
  for (Account& account : accounts_) {
    if (account.number == number) return &account;
  }
  return nullptr;
}

// Appending can move a list's elements, so pointers into markets_, such as those in
// stocks_by_code_, do not survive this call. The index has to be built after it.
void SimBroker::AddUniverseLocked() {
  // The scenario's own stocks stay as they are; the universe names them alike.
  std::set<std::string, std::less<>> listed;
  // Codes are gathered from every market first, so a scenario stock keeps its universe namesake
  // out even when the two would sit in different lists.
  for (const auto& [market, list] : markets_) {
    for (const Stock& stock : list) listed.insert(stock.code);
  }
  for (const demo_universe::Stock& u : demo_universe::Stocks()) {
    if (listed.count(u.code)) continue;
    const bool kospi = u.market == demo_universe::Market::Kospi;
    // operator[] creates the list when the scenario has no such market. The closing true marks the
    // stock as the universe's own.
    markets_[kospi ? kUniverseKospi : kUniverseKosdaq].push_back(
        Stock{u.code, u.stdCode, u.name, kospi ? "1" : "11", u.etf, u.basePrice, true});
  }
}

const SimBroker::Stock* SimBroker::FindStockLocked(std::string_view code) const {
  const auto found = stocks_by_code_.find(code);
  return found == stocks_by_code_.end() ? nullptr : found->second;
}

int32_t SimBroker::GetAccountCount() {
  std::scoped_lock lock(mutex_);
  // Without a login this answers 0 and leaves last_error_ alone, unlike the account queries below,
  // which record QZASIM_ERR_NOT_CONNECTED.
  return LoggedInLocked() ? static_cast<int32_t>(accounts_.size()) : 0;
}

int32_t SimBroker::GetAccount(int32_t index, std::string* out) {
  std::scoped_lock lock(mutex_);
  if (!LoggedInLocked()) return Fail(QZASIM_ERR_NOT_CONNECTED);
  // With two accounts, indexes 0 and 1 pass and 2 is refused; a refusal leaves *out untouched.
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
  // The account is looked up before the type is judged, so an unknown account with a bad type
  // reports the account. GetAccountInfo2 checks in the opposite order.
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

// Tries three sources in turn: texts kept per request id, the fixed table, then the system
// notices. A request id given as `code` therefore finds its own message first. With no text
// anywhere it returns 0, leaves *out as it was and records no error.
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
  const std::string notice = quorelapi::SystemNoticeText(code);
  if (notice.empty()) return 0;
  *out = notice;
  return QZASIM_OK;
}

int32_t SimBroker::GetCodeCount(int32_t market) {
  std::scoped_lock lock(mutex_);
  // A code listed in two markets counts twice here, which matches the index range that
  // StockAtLocked accepts for all markets.
  if (market == kAllMarkets) {
    size_t count = 0;
    for (const auto& [kind, list] : markets_) count += list.size();
    return static_cast<int32_t>(count);
  }
  // find, not operator[], so that asking about an unknown market does not create an empty list for
  // it.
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
    // The index is reduced by each list passed over. With lists of 3 and 2 stocks, index 4 skips
    // the first, becomes 1 and picks the second stock of the second list; index 5 runs out and
    // gives null.
    if (at < list.size()) return &list[at];
    at -= list.size();
  }
  return nullptr;
}

namespace {

// Stock is a private type of SimBroker that a free function cannot name, so its fields come one by
// one. False means an unknown type, with *out unchanged.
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
    // Uses the index over all markets, which holds the first stock of each code in market order.
    found = FindStockLocked(code);
  } else if (auto list = markets_.find(market); list != markets_.end()) {
    for (const Stock& stock : list->second) {
      if (stock.code == code) found = &stock;
    }
  }
  // An unknown market also ends here, since it leaves `found` null: the caller sees an unknown
  // code, not an invalid argument.
  if (!found) return Fail(QZASIM_ERR_UNKNOWN_CODE);
  const Stock& s = *found;
  if (!StockInfo(infoType, s.code, s.std_code, s.name, s.market_class, s.etf, s.price, out)) {
    return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  }
  return QZASIM_OK;
}

}  // namespace quorel_sim
