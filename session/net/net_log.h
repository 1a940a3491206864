#pragma once
// The network log of one controller: "log/qza_netlog_MMDD_hhmmss_N.log" under the base folder,
// UTF-16LE without a byte-order mark, one "[hh:mm:ss.mmm] text" line per call, written only while
// the switch is on. The file opens with the first line and stays open until the log goes; the
// "log" folder is never created. Used on the controller's window thread only. Callers write codes,
// lengths and window ids, never bodies, keys or passwords.

#include <string>
#include <string_view>

class CZvkNetLog {
 public:
  static constexpr int kMaxAttempts = 10;

  CZvkNetLog() = default;
  ~CZvkNetLog();
  CZvkNetLog(const CZvkNetLog&) = delete;
  CZvkNetLog& operator=(const CZvkNetLog&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  bool IsOpen() const { return fd_ >= 0; }

  void Write(std::u16string_view text);
  void Write(std::string_view utf8);
  void Close();

 private:
  bool Open();

  bool enabled_ = false;
  int fd_ = -1;
};

// The debug output of the session library (standard error).
void ZvkDebugOutput(std::string_view utf8);
