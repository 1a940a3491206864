/*
 * Appends time-stamped UTF-16LE lines to a log file that is opened by the first write with the
 * switch on. Each line is built whole in memory and then written out; when the file cannot be
 * opened, the line is dropped and the next one tries again.
 */
#include "session/net/net_log.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "platform/date_time.h"
#include "platform/text.h"
#include "session/net/config.h"

namespace {

// Splits each unit by hand, low byte first, so the result does not depend on the machine's byte
// order: U+AC00 becomes 00 AC.
void AppendUtf16Le(std::string& out, std::u16string_view text) {
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
}

}  // namespace

CZvkNetLog::~CZvkNetLog() { Close(); }

void CZvkNetLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting the descriptor makes a second Close harmless and lets a later Write open a new file.
  fd_ = -1;
}

bool CZvkNetLog::Open() {
  const platform::DateTimeParts now = platform::DecodeDateTime(platform::Now());
  const std::filesystem::path folder = ZvkBaseFolder() / "log";
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const std::string name =
        fmt::format("qza_netlog_{:02d}{:02d}_{:02d}{:02d}{:02d}_{}.log", now.month, now.day,
                    now.hour, now.minute, now.second, attempt);
    // A name another writer already holds is skipped, never emptied.
    const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      fd_ = fd;
      return true;
    }
  }
  return false;
}

void CZvkNetLog::Write(std::u16string_view text) {
  if (!enabled_) return;
  if (fd_ < 0 && !Open()) return;
  const platform::DateTimeParts now = platform::DecodeDateTime(platform::Now());
  std::string bytes;
  // The stamp takes 15 characters and the line end 2, so 20 covers both; each takes two bytes.
  bytes.reserve((text.size() + 20) * 2);
  AppendUtf16Le(bytes, platform::Utf8ToUtf16(fmt::format("[{:02d}:{:02d}:{:02d}.{:03d}] ", now.hour,
                                                         now.minute, now.second, now.millisecond)));
  AppendUtf16Le(bytes, text);
  AppendUtf16Le(bytes, u"\r\n");
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the line, so the loop goes on from `done`.
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;  // failures are silent
    done += static_cast<size_t>(n);
  }
}

void CZvkNetLog::Write(std::string_view utf8) { Write(platform::Utf8ToUtf16(utf8)); }

void ZvkDebugOutput(std::string_view utf8) { fmt::print(stderr, "{}\n", utf8); }
