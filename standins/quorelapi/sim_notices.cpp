/*
 * Holds notices until they are due, then sends them to the client program's windows.
 * ScheduleLocked stores a notice in pending_ under a fresh id and passes that id through the
 * library's own window, by a posted message or a timer; OnOwnWindow hands the id to Deliver, which
 * takes the notice out and sends it. A notice's data goes into current_ at delivery, so a handler
 * that reads fields back finds the data of the notice it is handling. mutex_ guards the shared
 * state and is released before anything is sent.
 */
#include "standins/quorelapi/sim_broker.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/text.h"
#include "standins/quorelapi/include/quorel_api_notices.h"
#include "standins/quorelapi/quorel_sim.h"
#include "standins/quorelapi/sim_internal.h"

namespace quorel_sim {

// ---- notices --------------------------------------------------------------------------------

int32_t SimBroker::PushAuto(const std::string& autoId, const std::string& key,
                            const std::string& blocksJson) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return QZASIM_ERR_NOT_INITIALIZED;
  TrData data;
  // Without blocks of its own the push takes the scenario's feed for exactly this key; unlike
  // FeedDataLocked it does not fall back to another key's feed.
  if (blocksJson.empty()) {
    auto feed = feeds_.find(autoId);
    if (feed == feeds_.end() || !feed->second.count(key)) return QZASIM_ERR_NO_DATA;
    data = feed->second.at(key);
  } else {
    // The false turns parse exceptions off, so malformed text comes back as a discarded value and
    // ends in an error code.
    nlohmann::json blocks = nlohmann::json::parse(blocksJson, nullptr, false);
    if (blocks.is_discarded() || !blocks.is_object()) return QZASIM_ERR_INVALID_ARGUMENT;
    data = ParseBlocks(blocks);
  }
  // Counts distinct windows as registered now. Deliver matches the registrations again, so one
  // added or removed before delivery makes the count differ from the windows reached. An empty key
  // on either side matches: a registration without a key takes each key's push, and a push without
  // a key reaches the id's registrations whatever their key.
  std::set<HWND> windows;
  for (const Registration& reg : registrations_) {
    if (reg.auto_id == autoId && (reg.key.empty() || key.empty() || reg.key == key)) {
      windows.insert(reg.window);
    }
  }
  ScheduleLocked(RealDataNotice(autoId, key, std::move(data)), 0);
  return static_cast<int32_t>(windows.size());
}

// Sets no target window, which makes Deliver look up the receivers among the registrations.
// Passing nullopt for the data leaves it to a prepare function at delivery, as FillNoticeLocked
// does.
SimBroker::Notice SimBroker::RealDataNotice(const std::string& autoId, const std::string& key,
                                            std::optional<TrData> install) {
  Notice notice;
  notice.auto_id = autoId;
  notice.auto_key = key;
  notice.has_block = true;
  notice.block_id = autoId;
  notice.install = std::move(install);
  notice.offset = kRealDataMessage;
  return notice;
}

// Codes 34 and 35 also switch the link state, but in Deliver, so requests are still taken until
// the notice is delivered.
int32_t SimBroker::PostSystemNotice(int32_t code) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return QZASIM_ERR_NOT_INITIALIZED;
  Notice notice;
  notice.target = main_window_;
  notice.offset = kSystemMessage;
  notice.wparam = code;
  notice.has_text = true;
  notice.text = platform::Utf8ToUtf16(quorelapi::SystemNoticeText(code));
  ScheduleLocked(std::move(notice), 0);
  return QZASIM_OK;
}

// Deliver looks at the message number alone, so the offset kSystemMessage with wParam 34 or 35
// changes the link state here just as PostSystemNotice does.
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

// Forms 1 and 2 force wide or ANSI ids; any other value follows unicode_.
bool SimBroker::WideIdsLocked() const {
  if (id_text_form_ == 1) return true;
  if (id_text_form_ == 2) return false;
  return unicode_ != 0;
}

// The caller holds mutex_. The notice id doubles as timer id and as wParam of the posted message,
// so it must stay below kFeedTimerId. A delay of 0, or a timer that cannot be set, posts the
// message at once; without the own window the notice is dropped.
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
  // Tested before the general timer case, which would take the feed clock's id for a notice id.
  if (message.Msg == platform::WM_TIMER && message.WParam == kFeedTimerId) {
    std::scoped_lock lock(mutex_);
    FeedTickLocked();
    return;
  }
  if (message.Msg == platform::WM_TIMER) {
    HWND own;
    {
      // The lock covers just the read of the handle, because Deliver takes mutex_ itself.
      std::scoped_lock lock(mutex_);
      own = own_window_;
    }
    // A timer repeats until killed; killing it here makes it fire once per notice.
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
    // An id that was already delivered is ignored, so a repeated message sends nothing twice.
    if (it == pending_.end()) return;
    Notice notice = std::move(it->second);
    pending_.erase(it);
    if (!initialized_) return;
    // Runs under the lock and may still fill in the notice or call it off, as a fill does when its
    // order is no longer open.
    if (notice.prepare && !notice.prepare(notice)) return;
    if (notice.install) {
      // The row count comes from OutBlock1 alone and must be read before the data is moved into
      // current_.
      auto first = notice.install->find("OutBlock1");
      rowCount = first == notice.install->end() ? 0 : static_cast<int32_t>(first->second.size());
      // Remember gets a copy because the next line moves the original away. The copy stays
      // readable by request id after a later reply of the same block id replaces the entry in
      // current_.
      if (notice.install_req_id) Remember(by_req_id_, notice.install_req_id, *notice.install);
      current_[notice.block_id] = std::move(*notice.install);
    }
    if (notice.target) {
      targets.push_back({notice.target, notice.block_req_id});
    } else {
      for (const Registration& reg : registrations_) {
        if (reg.auto_id != notice.auto_id) continue;
        if (!reg.key.empty() && !notice.auto_key.empty() && reg.key != notice.auto_key) continue;
        // A window with several matching registrations, say one without a key and one for
        // "111110", gets a single message carrying the id of the first match.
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
    // Switched before the handlers run, so a handler told of the lost link already has its
    // requests refused.
    if (msg == static_cast<platform::UINT>(message_base_) + kSystemMessage) {
      if (wparam == 34) link_down_ = true;
      if (wparam == 35) link_down_ = false;
    }
  }
  // Sent with the lock released: the handler reads the data back through the exports.
  for (const Target& target : targets) {
    // Block and text are locals here: SendMessage returns after the handler is done, so the
    // pointers hold for the length of the call and a receiver has to copy what it keeps.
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
