/*
 * Keeps the real-time registrations and feeds them from one repeating timer on the library's own
 * window. RegistAuto adds an entry and starts the clock; a tick builds the data for each distinct
 * id and key and schedules it as a notice, and Deliver picks the windows. Unregistering just
 * removes entries, as the clock stops itself at the next tick that finds none. The methods ending
 * in Locked expect mutex_ to be held.
 */
#include "standins/quorelapi/sim_broker.h"

#include <algorithm>
#include <utility>

#include "platform/text.h"
#include "standins/quorelapi/quorel_sim.h"
#include "standins/quorelapi/sim_internal.h"

namespace quorel_sim {

// ---- real-time registrations ----------------------------------------------------------------

int32_t SimBroker::RegistAuto(HWND window, const std::string& autoId) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return Fail(QZASIM_ERR_NOT_INITIALIZED);
  if (!logged_in_) return Fail(QZASIM_ERR_NOT_CONNECTED);
  if (autoId.empty()) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  std::string key;
  // The key comes from input fields set beforehand for this id and is used up here, even if the
  // registration then fails; a later call without new inputs registers the empty key.
  if (auto inputs = inputs_.find(autoId); inputs != inputs_.end()) {
    // The sector feed is keyed by its sector code.
    key = platform::Trim(InputLocked(inputs->second, autoId == "19" ? "upcode" : "jongcode"));
    inputs_.erase(inputs);
  }
  // Scripted failures count down: a count of 2 makes two calls fail and lets the third through.
  if (auto failures = regist_failures_.find(autoId);
      failures != regist_failures_.end() && failures->second > 0) {
    --failures->second;
    return Fail(QZASIM_ERR_AUTO_REGIST);
  }
  HWND target = window ? window : main_window_;
  // Registering the same window, id and key again returns the existing id, so one unregistration
  // is enough to undo both calls.
  for (const Registration& reg : registrations_) {
    if (reg.window == target && reg.auto_id == autoId && reg.key == key) return reg.id;
  }
  registrations_.push_back(Registration{next_reg_id_++, target, autoId, key});
  StartFeedClockLocked();
  return registrations_.back().id;
}

// ---- real-time feed clock -------------------------------------------------------------------

void SimBroker::StartFeedClockLocked() {
  // Does nothing while the clock runs, so each registration may call it. An interval of 0 keeps
  // the clock off, and a timer that could not be set leaves the flag false for the next
  // registration to try again.
  if (feed_clock_on_ || !own_window_ || feed_interval_ms_ <= 0) return;
  feed_clock_on_ = platform::SetTimer(own_window_, kFeedTimerId,
                                      static_cast<platform::UINT>(feed_interval_ms_));
}

// The running timer is killed first so that a new interval takes effect at once; after an interval
// of 0 the clock stays off and data arrives through PushAuto or order notices.
void SimBroker::RestartFeedClockLocked() {
  if (feed_clock_on_) platform::KillTimer(own_window_, kFeedTimerId);
  feed_clock_on_ = false;
  if (!registrations_.empty()) StartFeedClockLocked();
}

int32_t SimBroker::SetFeedInterval(int32_t intervalMs) {
  if (intervalMs < 0) return QZASIM_ERR_INVALID_ARGUMENT;
  std::scoped_lock lock(mutex_);
  feed_interval_ms_ = intervalMs;
  RestartFeedClockLocked();
  return QZASIM_OK;
}

void SimBroker::FeedTickLocked() {
  // Stopping the timer here and clearing the flag together lets the next registration start it
  // again.
  if (!LoggedInLocked() || registrations_.empty()) {
    platform::KillTimer(own_window_, kFeedTimerId);
    feed_clock_on_ = false;
    return;
  }
  // The timer keeps running while the link is down, so feeding resumes by itself once the link is
  // back.
  if (link_down_) return;
  // Windows sharing an id and key need one notice between them, since Deliver sends it to each; a
  // second one would feed them twice per tick.
  std::set<std::pair<std::string, std::string>> fed;
  for (const Registration& reg : registrations_) {
    if (!fed.emplace(reg.auto_id, reg.key).second) continue;
    std::optional<TrData> data = FeedDataLocked(reg.auto_id, reg.key);
    if (!data) continue;
    ScheduleLocked(RealDataNotice(reg.auto_id, reg.key, std::move(data)), 0);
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
  // A copy, so that moving prices and times leaves the scenario's feed as it was written.
  TrData data = source->second;
  // The price the feed was written at: its own stock's, else its first current price.
  int64_t written = FirstCurrentPrice(data);
  const Stock* own = source->first.empty() ? nullptr : FindStockLocked(source->first);
  // Measuring from the listed price of the feed's own stock keeps the feed's distance to it:
  // written for a stock at 70000 with a current price of 70100, made over to one at 50000, the
  // shift is -20000 and the price becomes 50100.
  if (own && own->price > 0) written = own->price;
  if (stock) {
    // A stock served from its own feed gets a shift of 0, and so does one where either price is
    // unknown; then just the code fields are set.
    MakeOverToStock(data, stock->code,
                    written > 0 && stock->price > 0 ? stock->price - written : 0);
  }
  const std::string time = TimeText();
  for (auto& [name, rows] : data) {
    for (Row& row : rows) {
      for (auto& [field, value] : row) {
        const bool clock = std::find(std::begin(kTimeFields), std::end(kTimeFields), field) !=
                           std::end(kTimeFields);
        // Time fields held as numbers keep the scenario's value.
        if (clock && value.is_text) value.text = time;
      }
    }
  }
  return data;
}

// Removes the window's registrations of the id under all their keys. A null window means the main
// window, as in RegistAuto.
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
  // Keys must match exactly. An empty list yields one empty key, which removes the registration
  // made without a key and leaves keyed ones in place.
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

// Unlike the calls above, a null window is not replaced by the main window, and finding nothing to
// remove is still a success.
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

}  // namespace quorel_sim
