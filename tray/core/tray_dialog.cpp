/*
 * Keeps the list of program instances registered over the local channel and offers it as a tray
 * menu. Registrations append to instances_; a timer starts a ping cycle that asks the instances
 * one at a time and removes those that fail to answer, and a second timer closes idle connections
 * without an instance. Each Peer counts the entries of its connection, so a removal calls Forget
 * before the erase. When an unregistration or the end of a cycle leaves the list empty,
 * CloseIfEmpty asks the host once to close, and later frames are ignored.
 */
#include "tray/core/tray_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/programs.h"

namespace tray {

namespace {

constexpr std::string_view kTextInfo = "몰다인 오픈 API 정보";
constexpr std::string_view kTextNotice = "공지사항";
constexpr std::string_view kTextServers = "접속서버";
constexpr std::string_view kTextNoticePage = "공지/자료실";
constexpr std::string_view kTextFaqPage = "문의/FAQ";
constexpr std::string_view kTextStartDatlux = "닷럭스(Datlux)실행";
constexpr std::string_view kTextDevToolLabel = "쿠오렐증권 오픈 API 닷럭스(Datlux) : ";
// The hidden windows of the two automation server builds.
constexpr std::string_view kComWindowTitles[] = {"__QZA_WinMain_", "__QZA_WinMain2_"};

constexpr std::string_view kPagesSection = "Pages";

// An empty result marks a kind without a text; BuildMenu leaves such an instance out.
std::string_view ServerKindText(int32_t kind) {
  switch (kind) {
    case 1: return "운영서버";
    case 2: return "개발서버";
    case 3: return "모의투자";
    case 11: return "운영서버(글로벌)";
    case 12: return "개발서버(글로벌)";
    case 13: return "모의투자(글로벌)";
    default: return {};
  }
}

bool IsComWindowTitle(std::string_view title) {
  return std::find(std::begin(kComWindowTitles), std::end(kComWindowTitles), title) !=
         std::end(kComWindowTitles);
}

MenuItem CommandItem(int id, std::string text) {
  MenuItem item;
  item.id = id;
  item.text = std::move(text);
  return item;
}

std::chrono::milliseconds Ms(int ms) { return std::chrono::milliseconds(ms); }

}  // namespace

// For kind 3 and the title "A", the second of two instances reads "[2] A : 모의투자"; alone it reads
// "A : 모의투자". The number is the place in the whole list, so numbers shown can have gaps.
std::string InstanceMenuText(const QZAData& data, size_t index, size_t count) {
  const std::string_view kindText = ServerKindText(data.nServerKind);
  if (kindText.empty()) return {};
  const std::string prefix = count > 1 ? "[" + std::to_string(index + 1) + "] " : std::string();
  std::string label;
  // Tested before nDevTool, so a hidden server window gets neither number nor label even if
  // nDevTool is 1.
  if (data.hTitleWnd != 0 && IsComWindowTitle(data.title)) {
    // An automation server is named by its server alone.
  } else if (data.nDevTool == 1) {
    label = prefix + std::string(kTextDevToolLabel);
  } else {
    label = prefix + (data.hTitleWnd != 0 ? data.title : std::string()) + " : ";
  }
  return label + std::string(kindText);
}

// Wires the channel's events to this object; listening and the timers begin with Start.
CQZATrayDlg::CQZATrayDlg(platform::MessageLoop& loop, TrayHost& host)
    : loop_(loop),
      host_(host),
      server_(loop, {[this](platform::LocalConnection c, platform::LocalFrame f) {
                       OnFrame(c, std::move(f));
                     },
                     [this](platform::LocalConnection c) { OnConnectionClosed(c); },
                     [this](std::string_view line) { host_.Log(line); },
                     [this](platform::LocalConnection c) { OnConnectionOpened(c); }}) {}

// The timer callbacks hold `this`, so timers still running must be stopped here. An id of 0 means
// that none runs.
CQZATrayDlg::~CQZATrayDlg() {
  if (ping_timer_) loop_.KillTimer(ping_timer_);
  if (timeout_timer_) loop_.KillTimer(timeout_timer_);
  if (idle_timer_) loop_.KillTimer(idle_timer_);
}

// The timers start after Listen has succeeded, so a failed Start leaves none behind. A cycle over
// an empty list closes the tray, which gives the first program about one ping interval, 30 s, to
// register.
bool CQZATrayDlg::Start(std::string* error, const std::filesystem::path& socketPath) {
  const auto path = socketPath.empty() ? platform::LocalChannelPath(kTrayWindowName) : socketPath;
  if (!server_.Listen(path, error)) return false;
  ping_timer_ = loop_.StartTimer(Ms(kPingIntervalMs), [this] { StartPingCycle(); });
  idle_timer_ = loop_.StartTimer(Ms(kIdleSweepMs), [this] { CloseIdleConnections(); });
  return true;
}

std::filesystem::path CQZATrayDlg::DatluxPath() { return platform::ProgramFolder() / "Datlux"; }

// ---- protocol -------------------------------------------------------------------------------

void CQZATrayDlg::OnFrame(platform::LocalConnection connection, platform::LocalFrame frame) {
  if (closed_) return;
  Peer& peer = peers_[connection];
  // Every frame counts as activity for the idle sweep, even one of an unknown kind.
  peer.lastFrame = loop_.GetClock().Monotonic();
  switch (frame.dwData) {
    case kCopyRegister:
      Register(connection, peer, frame.data);
      return;
    case kCopyUnregister: {
      const auto handle = DecodeHandle(frame.data);
      if (!handle) return;
      // Only the connection that registered an instance may remove it.
      auto it = std::find_if(instances_.begin(), instances_.end(), [&](const auto& entry) {
        // Handles are values the programs send, so two connections can hold the same one; the
        // handle alone does not name an entry.
        return entry->connection == connection && entry->data.hNotifyWnd == *handle;
      });
      if (it != instances_.end()) {
        // Forget reads the entry, so it has to run before the erase destroys it.
        Forget(**it);
        instances_.erase(it);
      }
      CloseIfEmpty();
      return;
    }
    case kCopyPingAnswer: {
      const auto answer = DecodePingAnswer(frame.data);
      // An answer that comes after its timeout carries an older sequence, say 7 while 8 is
      // awaited, and must not decide about the next instance on the same connection.
      if (!answer || !waiting_serial_ || connection != waiting_connection_ ||
          answer->sequence != waiting_sequence_) {
        return;
      }
      // A result of 0 removes the instance at once, without waiting for the timeout.
      EndPingWait(answer->result != 0);
      return;
    }
    default:
      return;
  }
}

void CQZATrayDlg::Register(platform::LocalConnection connection, Peer& peer,
                           std::string_view data) {
  // Counted before decoding, so that a flood past the bounds costs next to nothing. One line
  // per program, and one while the whole list is full.
  if (peer.instances >= kMaxInstancesPerConnection) {
    if (!peer.refusalLogged) {
      host_.Log("QZATray: refused registrations above " +
                std::to_string(kMaxInstancesPerConnection) + " instances of one program");
    }
    peer.refusalLogged = true;
    return;
  }
  if (instances_.size() >= kMaxInstances) {
    if (!full_logged_) {
      host_.Log("QZATray: refused registrations above " + std::to_string(kMaxInstances) +
                " instances");
    }
    full_logged_ = true;
    return;
  }
  // There is room again, so the next time the list fills up is logged anew. The peer's
  // refusalLogged, in contrast, stays set as long as its connection lasts.
  full_logged_ = false;
  auto decoded = DecodeRegistration(data);
  if (!decoded) return;
  auto entry = std::make_unique<Entry>();
  entry->data = std::move(*decoded);
  entry->connection = connection;
  // Serials start at 1 and only go up: 0 can mean "no ping awaited" in waiting_serial_, and a
  // queued serial cannot match an instance registered later.
  entry->serial = next_serial_++;
  instances_.push_back(std::move(entry));
  ++peer.instances;
}

// Lowers the connection's count and leaves instances_ to the caller. A missing peer is normal: the
// connection may have closed before its entries were removed.
void CQZATrayDlg::Forget(const Entry& entry) {
  const auto it = peers_.find(entry.connection);
  if (it != peers_.end() && it->second.instances > 0) --it->second.instances;
}

// Without this start time a connection that has sent nothing would be measured from zero and could
// be closed in the next sweep.
void CQZATrayDlg::OnConnectionOpened(platform::LocalConnection connection) {
  peers_[connection].lastFrame = loop_.GetClock().Monotonic();
}

// If a ping is out on this connection, its wait ends here instead of running to the timeout.
void CQZATrayDlg::OnConnectionClosed(platform::LocalConnection connection) {
  peers_.erase(connection);
  // Its entries stay until their next ping, which a closed connection answers with 0.
  if (waiting_serial_ && connection == waiting_connection_) EndPingWait(false);
}

// Connections with an instance are left to the ping cycle. With a sweep every 5 s and a limit of
// 30 s, an idle one is closed after 30 to about 35 s.
void CQZATrayDlg::CloseIdleConnections() {
  const platform::Duration now = loop_.GetClock().Monotonic();
  for (const auto& [connection, peer] : peers_) {
    // Closed by the channel's thread; the end comes back as OnConnectionClosed.
    if (peer.instances == 0 && now - peer.lastFrame >= Ms(kIdleConnectionMs)) {
      server_.Close(connection);
    }
  }
}

// Null is an expected result, as an instance may unregister while its serial is queued. The
// pointer survives growth of the list, since each Entry has its own allocation, but not the
// removal of its entry.
CQZATrayDlg::Entry* CQZATrayDlg::FindSerial(uint64_t serial) {
  for (auto& entry : instances_) {
    if (entry->serial == serial) return entry.get();
  }
  return nullptr;
}

void CQZATrayDlg::RemoveSerial(uint64_t serial) {
  // The predicate also lowers the connection's count, just before its entry is erased; a serial no
  // longer in the list changes nothing.
  std::erase_if(instances_, [this, serial](const auto& entry) {
    if (entry->serial != serial) return false;
    Forget(*entry);
    return true;
  });
}

void CQZATrayDlg::CloseIfEmpty() {
  if (closed_ || !instances_.empty()) return;
  // Set before the host is called, so that a call back into this object finds it closed and does
  // not ask again.
  closed_ = true;
  if (ping_timer_) loop_.KillTimer(ping_timer_);
  ping_timer_ = 0;
  host_.CloseTray();
}

// ---- ping cycle -----------------------------------------------------------------------------

void CQZATrayDlg::StartPingCycle() {
  // A cycle slowed by silent instances is not overtaken by the next one.
  if (cycle_active_ || closed_) return;
  cycle_active_ = true;
  cycle_queue_.clear();
  cycle_next_ = 0;
  // Serials rather than pointers or indexes, because entries can leave the list while the cycle
  // waits. Instances registered meanwhile are pinged in the next cycle.
  for (const auto& entry : instances_) cycle_queue_.push_back(entry->serial);
  PingNext();
}

// Sends one ping and returns; EndPingWait calls it again, so one ping at most is out at a time.
// Three silent instances thus hold the cycle for about 15 s. The loop running out is the end of
// the cycle.
void CQZATrayDlg::PingNext() {
  while (cycle_next_ < cycle_queue_.size()) {
    const uint64_t serial = cycle_queue_[cycle_next_++];
    Entry* entry = FindSerial(serial);
    if (!entry || entry->data.hNotifyWnd == 0) continue;
    const uint64_t sequence = next_sequence_++;
    if (!server_.Send(entry->connection, kCopyPing, EncodePing({entry->data.hNotifyWnd, sequence}))) {
      RemoveSerial(serial);  // gone like a destroyed window
      continue;
    }
    waiting_serial_ = serial;
    waiting_connection_ = entry->connection;
    waiting_sequence_ = sequence;
    timeout_timer_ = loop_.StartTimer(
        Ms(kPingTimeoutMs), [this] {
          // The one-shot timer has already fired; clearing its id keeps EndPingWait from killing
          // it.
          timeout_timer_ = 0;
          EndPingWait(false);
        },
        platform::TimerKind::OneShot);
    return;
  }
  cycle_active_ = false;
  CloseIfEmpty();
}

// Reached from the matching answer, the timeout and the end of the connection. The wait is cleared
// before PingNext, which may set up the next one; clearing it afterwards would lose that new wait.
void CQZATrayDlg::EndPingWait(bool alive) {
  if (timeout_timer_) loop_.KillTimer(timeout_timer_);
  timeout_timer_ = 0;
  const uint64_t serial = waiting_serial_;
  waiting_serial_ = 0;
  waiting_connection_ = 0;
  if (!alive) RemoveSerial(serial);
  PingNext();
}

// ---- menu -----------------------------------------------------------------------------------

std::vector<MenuItem> CQZATrayDlg::BuildMenu() const {
  MenuItem servers;
  servers.text = kTextServers;
  bool devToolRuns = false;
  for (size_t i = 0; i < instances_.size(); ++i) {
    const QZAData& data = instances_[i]->data;
    // Noted before the text check, so a developer tool with an unknown server kind still keeps the
    // start command out of the menu.
    if (data.nDevTool == 1) devToolRuns = true;
    std::string text = InstanceMenuText(data, i, instances_.size());
    if (text.empty()) continue;
    // The id follows the place in instances_, not in the submenu: if the second of three has no
    // text, the others get 11044 and 11046, and OnCommand can index the list directly.
    servers.submenu.push_back(CommandItem(ID_TRAY_INSTANCE_FIRST + static_cast<int>(i), std::move(text)));
  }

  std::vector<MenuItem> menu;
  menu.push_back(CommandItem(ID_TRAY_INFO, std::string(kTextInfo)));
  menu.push_back(CommandItem(ID_TRAY_NOTICE, std::string(kTextNotice)));
  menu.push_back(std::move(servers));
  MenuItem separator;
  separator.separator = true;
  menu.push_back(separator);
  menu.push_back(CommandItem(ID_TRAY_NOTICE_PAGE, std::string(kTextNoticePage)));
  menu.push_back(CommandItem(ID_TRAY_FAQ_PAGE, std::string(kTextFaqPage)));
  const auto datlux = DatluxPath();
  // A file can exist without the right to run it, so access is asked as well.
  if (!devToolRuns && platform::FileExists(datlux) && access(datlux.c_str(), X_OK) == 0) {
    menu.push_back(CommandItem(ID_TRAY_DATLUX, std::string(kTextStartDatlux)));
  }
  return menu;
}

std::string CQZATrayDlg::PageSetting(std::string_view key, std::string_view defaultUrl) const {
  return platform::GetPrivateProfileString(kPagesSection, key, defaultUrl,
                                           platform::ProgramFolder() / kSettingsFileName);
}

// The fixed ids lie below ID_TRAY_INSTANCE_FIRST, so the two ranges cannot meet; 11046 stands for
// instances_[2].
void CQZATrayDlg::OnCommand(int id) {
  switch (id) {
    case ID_TRAY_INFO: host_.ShowInfo(); return;
    case ID_TRAY_NOTICE: host_.ShowNotice(); return;
    case ID_TRAY_NOTICE_PAGE: host_.OpenWebPage(PageSetting("Notice", kDefaultNoticePage)); return;
    case ID_TRAY_FAQ_PAGE: host_.OpenWebPage(PageSetting("Faq", kDefaultFaqPage)); return;
    case ID_TRAY_DATLUX: platform::StartProgram(DatluxPath(), {}); return;
    default: break;
  }
  // Every listed instance can be chosen, however many there are.
  if (id < ID_TRAY_INSTANCE_FIRST) return;
  const auto index = static_cast<size_t>(id - ID_TRAY_INSTANCE_FIRST);
  if (index >= instances_.size()) return;  // the list changed while the menu was open
  const Entry& entry = *instances_[index];
  // A failed send is not handled here; the next ping cycle drops an instance it cannot reach.
  server_.Send(entry.connection, kCopyChoose, EncodeHandle(entry.data.hNotifyWnd));
}

}  // namespace tray
