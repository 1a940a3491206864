/*
 * Takes tagged log lines, queues them for a single writer thread that puts them into rotating
 * files, then runs the handlers on the calling thread. The level methods all end in TMyLog::Write,
 * which works on a shared copy of the current LogWriter, so Reset can swap the writer while other
 * threads log. File count, size, module and folder are read when a writer is built; a later change
 * needs a rebuild. TMyDebug forwards to the one TMyLogEx and hooks its OnLog. Failures while
 * logging are swallowed: a line may be lost, but the caller goes on.
 */
#include "app/foundation/my_log.h"

#include <cctype>
#include <system_error>
#include <utility>

#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>

#include "app/foundation/tagged_rotating_sink.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/singletons.h"

namespace fs = std::filesystem;

namespace foundation_log {

// Lines waiting for the writer thread. When it is full the oldest queued line is dropped rather
// than the caller held up: a logging thread never waits for the disk.
inline constexpr size_t kQueuedLines = 8192;
inline constexpr auto kOverflowPolicy = spdlog::async_overflow_policy::overrun_oldest;

// One writer: spdlog's queue and thread, with the tagged sink under them. Destroying it writes
// what is still queued, then ends the thread.
class LogWriter {
 public:
  explicit LogWriter(TaggedFileSettings settings)
      : pool_(std::make_shared<spdlog::details::thread_pool>(kQueuedLines, 1)),
        sink_(std::make_shared<TaggedRotatingSink>(std::move(settings), pool_.get())),
        logger_(std::make_shared<spdlog::async_logger>("tavu", sink_, pool_, kOverflowPolicy)) {
    // spdlog starts a logger at info level; without this line Debug output would be dropped before
    // the queue.
    logger_->set_level(spdlog::level::trace);
    logger_->set_error_handler([](const std::string&) {});  // a lost line is not reported
  }

  ~LogWriter() {
    // Queued messages carry their own reference to the logger, so letting go of ours loses none of
    // them. The pool goes next; it has no other owner here, so its destructor runs now and waits
    // for the thread.
    logger_.reset();
    pool_.reset();  // joins the thread after the queue is written
  }

  void Write(TLogType type, std::string_view message, std::string_view tag) {
    thread_local std::string payload;  // keeps its capacity, so a line costs no allocation here
    payload.clear();
    AppendTaggedPayload(tag, message, payload);
    // spdlog copies the text into the queued message, so the buffer is free for the next line as
    // soon as this returns. The time is taken here, on the calling thread, not when the line is
    // written.
    logger_->log(platform::SystemNow(), spdlog::source_loc{}, ToLevel(type),
                 spdlog::string_view_t(payload.data(), payload.size()));
  }

  bool Flush(std::chrono::milliseconds timeout) {
    std::scoped_lock lock(flush_mutex_);  // tickets are posted in the order they are handed out
    const uint64_t ticket = ++flush_tickets_;
    // Waits for room in a full queue, where a log line would push out the oldest one. The lock is
    // still held during the wait below, so flushes from several threads run one after another.
    pool_->post_flush(std::shared_ptr<spdlog::async_logger>(logger_),
                      spdlog::async_overflow_policy::block);
    return sink_->WaitForFlush(ticket, timeout);
  }

 private:
  static spdlog::level::level_enum ToLevel(TLogType type) {
    switch (type) {
      case TLogType::Debug:
        return spdlog::level::debug;
      case TLogType::Info:
        return spdlog::level::info;
      case TLogType::Warning:
        return spdlog::level::warn;
      case TLogType::Error:
        return spdlog::level::err;
      case TLogType::Fatal:
        break;
    }
    return spdlog::level::critical;
  }

  std::shared_ptr<spdlog::details::thread_pool> pool_;
  std::shared_ptr<TaggedRotatingSink> sink_;
  std::shared_ptr<spdlog::async_logger> logger_;

  std::mutex flush_mutex_;  // guards flush_tickets_
  uint64_t flush_tickets_ = 0;
};

}  // namespace foundation_log

namespace {

constexpr int kMyLogExRotateFileCount = 5;
constexpr int kMyLogExLogFileSizeKB = 100000;
constexpr int kDefaultLogArchiveDays = 3;

std::string DefaultModuleName() { return platform::ExecutablePath().stem().string(); }

// A user id becomes one folder name; separators and dot names cannot lead out of logs/users.
std::string UserFolderName(std::string_view userId) {
  // These two names contain no separator, so the loop below would let them through.
  if (userId == "." || userId == "..") return "_";
  std::string name(userId);
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  return name;
}

bool IsDayFolderName(const std::string& name) {
  if (name.size() != 8) return false;
  for (char c : name) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

TMyLog::TMyLog()
    : root_file_path_(platform::ProgramFolder()), module_name_(DefaultModuleName()),
      log_archive_day_(kDefaultLogArchiveDays) {}

TMyLog::TMyLog(int rotateFileCount, int logFileSize)
    : rotate_file_count_(rotateFileCount), log_file_size_(logFileSize),
      module_name_(DefaultModuleName()) {}

TMyLog::TMyLog(std::string prefix, int rotateFileCount, int logFileSize)
    : prefix_(std::move(prefix)), rotate_file_count_(rotateFileCount),
      log_file_size_(logFileSize), module_name_(DefaultModuleName()) {}

TMyLog::TMyLog(fs::path rootFilePath, std::string prefix, int rotateFileCount, int logFileSize)
    : prefix_(std::move(prefix)), rotate_file_count_(rotateFileCount),
      log_file_size_(logFileSize), root_file_path_(std::move(rootFilePath)),
      module_name_(DefaultModuleName()) {}

TMyLog::~TMyLog() = default;

fs::path TMyLog::LogFolder() const {
  // An explicit folder wins over root and user id, so after the path overload of
  // CheckBuildLogWriter a new user id no longer moves the files.
  if (!explicit_folder_.empty()) return explicit_folder_;
  fs::path folder = root_file_path_ / "logs";
  if (!user_id_.empty()) folder /= fs::path("users") / UserFolderName(user_id_);
  return folder;
}

void TMyLog::CheckBuildLogWriter() {
  if (CurrentWriter()) return;
  BuildWriter(LogFolder());
}

void TMyLog::CheckBuildLogWriter(int rotateFileCount, int logFileSize,
                                 const fs::path& logFilePath) {
  // With a writer in place the arguments are ignored altogether, not kept for a later Reset.
  if (CurrentWriter()) return;
  rotate_file_count_ = rotateFileCount;
  log_file_size_ = logFileSize;
  explicit_folder_ = logFilePath;
  BuildWriter(LogFolder());
}

// Copies the present settings into a new writer and only then swaps it in. If building throws,
// writer_ is left as it was, so an older writer goes on working.
void TMyLog::BuildWriter(const fs::path& folder) {
  try {
    foundation_log::TaggedFileSettings settings;
    settings.folder = folder;
    settings.module = module_name_;
    settings.rotateFileCount = rotate_file_count_;
    // Widened before the multiplication: 2097152 KB times 1024 is 2147483648, one more than a
    // 32-bit int holds. The default 50000 gives 51200000 bytes. Zero or a negative size is passed
    // on as 0.
    settings.maxFileBytes = log_file_size_ > 0 ? static_cast<uint64_t>(log_file_size_) * 1024 : 0;
    auto writer = std::make_shared<foundation_log::LogWriter>(std::move(settings));
    std::shared_ptr<foundation_log::LogWriter> previous;
    {
      std::scoped_lock lock(writer_mutex_);
      previous = std::exchange(writer_, std::move(writer));
    }
    // `previous` goes here, outside the lock: its queued lines are written first.
  } catch (...) {
    // Without a writer the lines are lost; the handlers still run.
  }
}

void TMyLog::Reset() {
  if (!CurrentWriter()) return;
  BuildWriter(LogFolder());
}

bool TMyLog::Flush(std::chrono::milliseconds timeout) {
  try {
    auto writer = CurrentWriter();
    return writer && writer->Flush(timeout);
  } catch (...) {
    return false;
  }
}

// Returns a shared copy: the lock ends at the return, and the copy is what keeps the writer alive
// for the caller when Reset swaps it meanwhile.
std::shared_ptr<foundation_log::LogWriter> TMyLog::CurrentWriter() const {
  std::scoped_lock lock(writer_mutex_);
  return writer_;
}

void TMyLog::SetUserId(std::string userId) {
  if (userId == user_id_) return;
  user_id_ = std::move(userId);
  Reset();
}

// The level methods are virtual, but DebugFmt and Log go straight to the private Write. An
// override of Debug therefore sees only the lines sent through Debug itself.
void TMyLog::Debug(std::string_view message, std::string_view tag) {
  Write(TLogType::Debug, message, tag);
}
void TMyLog::DebugFmt(std::string_view format, TFormatArgs args, std::string_view tag) {
  WriteFmt(TLogType::Debug, format, args, tag);
}
void TMyLog::Info(std::string_view message, std::string_view tag) {
  Write(TLogType::Info, message, tag);
}
void TMyLog::InfoFmt(std::string_view format, TFormatArgs args, std::string_view tag) {
  WriteFmt(TLogType::Info, format, args, tag);
}
void TMyLog::Warn(std::string_view message, std::string_view tag) {
  Write(TLogType::Warning, message, tag);
}
void TMyLog::WarnFmt(std::string_view format, TFormatArgs args, std::string_view tag) {
  WriteFmt(TLogType::Warning, format, args, tag);
}
void TMyLog::Error(std::string_view message, std::string_view tag) {
  Write(TLogType::Error, message, tag);
}
void TMyLog::ErrorFmt(std::string_view format, TFormatArgs args, std::string_view tag) {
  WriteFmt(TLogType::Error, format, args, tag);
}
void TMyLog::Log(TLogType type, std::string_view message, std::string_view tag) {
  Write(type, message, tag);
}

// No lock is held while the handlers run, so a handler may log; that call comes back in here, and
// the handler must end the recursion itself. An exception from the level handler also skips OnLog
// for that line.
void TMyLog::Write(TLogType type, std::string_view message, std::string_view tag) noexcept {
  if (LogDisabled()) return;
  try {
    if (auto writer = CurrentWriter()) writer->Write(type, message, tag);
    const TMyLogEvent* handler = nullptr;
    switch (type) {
      case TLogType::Debug:
        handler = &on_debug_;
        break;
      case TLogType::Info:
        handler = &on_info_;
        break;
      case TLogType::Warning:
        handler = &on_warning_;
        break;
      case TLogType::Error:
        handler = &on_error_;
        break;
      case TLogType::Fatal:
        break;
    }
    if (handler && *handler) (*handler)(this, message, tag);
    if (on_log_) on_log_(this, static_cast<int>(type), message, tag);
  } catch (...) {
    // Logging never fails its caller.
  }
}

void TMyLog::WriteFmt(TLogType type, std::string_view format, TFormatArgs args,
                      std::string_view tag) noexcept {
  // Checked before formatting, so a disabled log does not pay for it; Write checks again for
  // itself.
  if (LogDisabled()) return;
  try {
    Write(type, platform::FormatArgs(format, args), tag);
  } catch (...) {
    // A format that does not fit its arguments loses the line.
  }
}

void TMyLog::DeleteOldLogFiles() {
  try {
    const fs::path general = platform::ProgramFolder() / "logs" / "general";
    // Names of eight digits sort as text in date order, so no parsing is needed. With 3 archive
    // days on the 10th the cutoff is the 7th: the folder of the 6th goes, that of the 7th stays.
    const std::string cutoff =
        platform::FormatDateTime("yyyymmdd", platform::Now() - log_archive_day_);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(general, ec)) {
      // Only real folders named as a day; anything else in there is never touched.
      if (!fs::is_directory(entry.symlink_status())) continue;
      const std::string name = entry.path().filename().string();
      if (!IsDayFolderName(name) || name >= cutoff) continue;
      std::error_code remove_ec;
      fs::remove_all(entry.path(), remove_ec);
    }
  } catch (...) {
    // Failures are ignored.
  }
}

std::string TMyLog::DefaultDateTag() {
  return platform::FormatDateTime("yyyy-mm-dd", platform::Now());
}

TMyLogEx::TMyLogEx() {
  // Count and size come before the build, because the writer gets its copy of them when it is
  // made.
  SetRotateFileCount(kMyLogExRotateFileCount);
  SetLogFileSize(kMyLogExLogFileSizeKB);
  CheckBuildLogWriter();
}

TMyDebug::TMyDebug() : app_exe_name_(platform::ExecutablePath().filename().string()) {
  // Takes the logger's single OnLog slot, replacing a handler set there before. The lambda reads
  // on_log_ at each call, so a handler set on this object later still gets the lines.
  MyLogEx().SetOnLog([this](TMyLog* sender, int logType, std::string_view message,
                            std::string_view tag) {
    if (on_log_) on_log_(sender, logType, message, tag);
  });
}

TMyDebug::~TMyDebug() {
  // The logger's handler holds this object's address and must be cleared before the object is
  // gone. TryInstance can come back null, and then there is nothing to clear.
  if (TMyLogEx* log = platform::Singleton<TMyLogEx>::TryInstance()) log->SetOnLog({});
}

void TMyDebug::DebugOutput(std::string_view text, bool logToFile) {
  if (logToFile) MyLogEx().Debug(text, {});
}

void TMyDebug::DebugOutput(std::string_view format, Args args, bool logToFile) {
  if (logToFile) MyLogEx().DebugFmt(format, TFormatArgs(args.begin(), args.size()), {});
}

void TMyDebug::DebugOutput(std::string_view text, bool showDebug, bool logToFile,
                           std::string_view tag) {
  if (logToFile) MyLogEx().Debug(text, tag);
}

void TMyDebug::DebugOutput(std::string_view format, Args args, bool showDebug, bool logToFile,
                           std::string_view tag) {
  if (logToFile) MyLogEx().DebugFmt(format, TFormatArgs(args.begin(), args.size()), tag);
}

void TMyDebug::DebugOutput(std::string_view format, Args args, bool showDebug, bool logToFile,
                           std::initializer_list<std::string_view> tags) {
  bool show = showDebug;  // the echo flag goes with the first tag only
  // The format is worked out again for each tag, and an empty list writes nothing. With three tags
  // and showDebug true, the calls get true, false, false.
  for (std::string_view tag : tags) {
    DebugOutput(format, args, show, logToFile, tag);
    show = false;
  }
}

void TMyDebug::DebugOutput(std::string_view format, Args args, bool showDebug, bool logToFile,
                           std::span<const std::string> tags) {
  bool show = showDebug;
  for (const std::string& tag : tags) {
    DebugOutput(format, args, show, logToFile, std::string_view(tag));
    show = false;
  }
}

bool TMyDebug::SaveTextToFile(std::string_view text, const fs::path& fileName) {
  if (text.empty() || fileName.empty()) return false;
  if (fileName.has_parent_path() && !platform::ForceDirectories(fileName.parent_path())) {
    return false;
  }
  return platform::WriteFileAtomic(fileName, text);
}

TMyLogEx& MyLogEx() { return platform::Singleton<TMyLogEx>::Instance(); }

TMyDebug& MyDebug() { return platform::Singleton<TMyDebug>::Instance(); }

void InstallExceptionLogging() {
  platform::SetExceptionHandler([](std::string_view where, std::string_view what) {
    try {
      // Built by appending and sent as plain text, so a percent sign in the message is not read as
      // a format.
      std::string line(where);
      line.append("|Exception=");
      line.append(what);
      MyDebug().DebugOutput(line, false, true, "Exception");
    } catch (...) {
    }
  });
}
