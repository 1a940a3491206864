#pragma once
// CQZATrayDlg without its window: the list of running API instances kept from their
// registrations on the tray's channel, the ping cycle that drops instances that no longer answer,
// the choice of an instance and the tray menu as a model. The window (tray/ui) shows the model
// and carries out what the host interface asks. Loop thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_channel.h"
#include "platform/message_loop.h"
#include "tray/protocol/tray_protocol.h"

namespace tray {

// Menu command ids.
inline constexpr int ID_TRAY_INFO = 11026;
inline constexpr int ID_TRAY_NOTICE = 11028;
inline constexpr int ID_TRAY_DATLUX = 11029;
inline constexpr int ID_TRAY_NOTICE_PAGE = 11030;
inline constexpr int ID_TRAY_FAQ_PAGE = 11031;
inline constexpr int ID_TRAY_INSTANCE_FIRST = 11044;  // + index of the instance

inline constexpr int kPingIntervalMs = 30000;
// An instance that has not answered a ping by then counts as dead, so that one hung instance
// cannot hold the cycle.
inline constexpr int kPingTimeoutMs = 5000;
// Registrations kept from one connection (one program) and in all; more are refused with a line.
inline constexpr size_t kMaxInstancesPerConnection = 32;
inline constexpr size_t kMaxInstances = 256;
// A connection that holds no instance and has sent nothing for this long is closed, so that
// connections held open for nothing cannot take every place of the channel.
inline constexpr int kIdleConnectionMs = 30000;
inline constexpr int kIdleSweepMs = 5000;

// The settings file beside the program and the web pages it names.
inline constexpr std::string_view kSettingsFileName = "qzatray.ini";
inline constexpr std::string_view kDefaultNoticePage = "https://openapi.quorel.co.kr/notice";
inline constexpr std::string_view kDefaultFaqPage = "https://openapi.quorel.co.kr/faq";

struct MenuItem {
  int id = 0;  // 0 for a separator or a submenu
  std::string text;
  bool separator = false;
  std::vector<MenuItem> submenu;
  bool IsSubmenu() const { return id == 0 && !separator; }
};

// What the window does for the core.
class TrayHost {
 public:
  virtual void ShowInfo() = 0;
  virtual void ShowNotice() = 0;
  virtual void OpenWebPage(const std::string& url) = 0;
  // The instance list became empty: the program ends.
  virtual void CloseTray() = 0;
  virtual void Log(std::string_view line) = 0;

 protected:
  ~TrayHost() = default;
};

class CQZATrayDlg {
 public:
  struct Entry {
    QZAData data;
    platform::LocalConnection connection = 0;  // only this connection reaches the instance
    uint64_t serial = 0;
  };

  CQZATrayDlg(platform::MessageLoop& loop, TrayHost& host);
  ~CQZATrayDlg();
  CQZATrayDlg(const CQZATrayDlg&) = delete;
  CQZATrayDlg& operator=(const CQZATrayDlg&) = delete;

  // Listens on the tray's channel (LocalChannelPath("QZATray") unless given) and starts the ping
  // timer. False with a reason when the channel cannot be opened.
  bool Start(std::string* error = nullptr, const std::filesystem::path& socketPath = {});
  platform::LocalChannelServer& Channel() { return server_; }

  const std::vector<std::unique_ptr<Entry>>& Instances() const { return instances_; }
  bool PingCycleRunning() const { return cycle_active_; }

  // Built anew for every showing.
  std::vector<MenuItem> BuildMenu() const;
  void OnCommand(int id);

  // The developer tool beside the program.
  static std::filesystem::path DatluxPath();

 private:
  // What the tray knows of one open connection.
  struct Peer {
    platform::Duration lastFrame{};  // the loop clock's time
    size_t instances = 0;
    bool refusalLogged = false;
  };

  void OnFrame(platform::LocalConnection connection, platform::LocalFrame frame);
  void OnConnectionOpened(platform::LocalConnection connection);
  void OnConnectionClosed(platform::LocalConnection connection);
  void Register(platform::LocalConnection connection, Peer& peer, std::string_view data);
  void CloseIdleConnections();
  void Forget(const Entry& entry);
  void RemoveSerial(uint64_t serial);
  Entry* FindSerial(uint64_t serial);
  void StartPingCycle();
  void PingNext();
  void EndPingWait(bool alive);
  void CloseIfEmpty();
  std::string PageSetting(std::string_view key, std::string_view defaultUrl) const;

  platform::MessageLoop& loop_;
  TrayHost& host_;
  platform::LocalChannelServer server_;
  std::vector<std::unique_ptr<Entry>> instances_;
  std::map<platform::LocalConnection, Peer> peers_;
  uint64_t next_serial_ = 1;
  platform::TimerId ping_timer_ = 0;
  platform::TimerId idle_timer_ = 0;
  bool full_logged_ = false;  // the refusal of a full list was written
  bool closed_ = false;

  // The running ping cycle.
  bool cycle_active_ = false;
  std::vector<uint64_t> cycle_queue_;  // serials still to ping, in list order
  size_t cycle_next_ = 0;
  uint64_t waiting_serial_ = 0;
  platform::LocalConnection waiting_connection_ = 0;
  uint64_t waiting_sequence_ = 0;
  uint64_t next_sequence_ = 1;
  platform::TimerId timeout_timer_ = 0;
};

// The menu text of the instance at `index` of a list of `count`; empty for a server kind without a
// text.
std::string InstanceMenuText(const QZAData& data, size_t index, size_t count);

}  // namespace tray
