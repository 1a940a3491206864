#pragma once
// The program's logging: TMyLog writes tagged lines into rotating files under "logs" (one file set
// per tag, "{module}.{number}.{tag}.log"), TMyLogEx is the program's one logger (MyLogEx()), and
// TMyDebug (MyDebug()) is the facade the callers use. Any thread may log: the calling thread only
// queues the line, a writer thread of the logger writes it. Nothing here throws to the caller;
// a line that cannot be written is lost. Handlers run on the calling thread; set them at start-up,
// before other threads log.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "platform/format.h"

namespace foundation_log {
class LogWriter;
}

enum class TLogType { Debug = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4 };

class TMyLog;
using TMyLogEvent =
    std::function<void(TMyLog* sender, std::string_view message, std::string_view tag)>;
using TMyLogEventEx = std::function<void(TMyLog* sender, int logType, std::string_view message,
                                         std::string_view tag)>;

using TFormatArgs = std::span<const platform::FormatArg>;

class TMyLog {
 public:
  // Root folder = the program folder; 2 files of 50000 KB per tag; archive days 3. No writer yet.
  TMyLog();
  // Root folder empty ("logs" relative to the current folder) unless given; archive days 0.
  TMyLog(int rotateFileCount, int logFileSize);
  TMyLog(std::string prefix, int rotateFileCount, int logFileSize);
  TMyLog(std::filesystem::path rootFilePath, std::string prefix, int rotateFileCount,
         int logFileSize);
  virtual ~TMyLog();
  TMyLog(const TMyLog&) = delete;
  TMyLog& operator=(const TMyLog&) = delete;

  // Builds the writer unless one exists: files in {root}/logs[/users/{UserId}].
  void CheckBuildLogWriter();
  // The same on `logFilePath` unchanged, after storing the count and size.
  void CheckBuildLogWriter(int rotateFileCount, int logFileSize,
                           const std::filesystem::path& logFilePath);

  // Unless LogDisabled: queue the line, then the level's handler, then OnLog.
  virtual void Debug(std::string_view message, std::string_view tag = {});
  virtual void DebugFmt(std::string_view format, TFormatArgs args, std::string_view tag = {});
  virtual void Info(std::string_view message, std::string_view tag = {});
  virtual void InfoFmt(std::string_view format, TFormatArgs args, std::string_view tag = {});
  virtual void Warn(std::string_view message, std::string_view tag = {});
  virtual void WarnFmt(std::string_view format, TFormatArgs args, std::string_view tag = {});
  virtual void Error(std::string_view message, std::string_view tag = {});
  virtual void ErrorFmt(std::string_view format, TFormatArgs args, std::string_view tag = {});
  // Fatal calls no level handler, only OnLog.
  virtual void Log(TLogType type, std::string_view message, std::string_view tag = {});

  void DebugFmt(std::string_view format, std::initializer_list<platform::FormatArg> args,
                std::string_view tag = {}) {
    DebugFmt(format, TFormatArgs(args.begin(), args.size()), tag);
  }
  void InfoFmt(std::string_view format, std::initializer_list<platform::FormatArg> args,
               std::string_view tag = {}) {
    InfoFmt(format, TFormatArgs(args.begin(), args.size()), tag);
  }
  void WarnFmt(std::string_view format, std::initializer_list<platform::FormatArg> args,
               std::string_view tag = {}) {
    WarnFmt(format, TFormatArgs(args.begin(), args.size()), tag);
  }
  void ErrorFmt(std::string_view format, std::initializer_list<platform::FormatArg> args,
                std::string_view tag = {}) {
    ErrorFmt(format, TFormatArgs(args.begin(), args.size()), tag);
  }

  // Drops the writer (its queued lines are still written) and builds a new one with the current
  // settings, when a writer exists.
  void Reset();
  // Waits until every line queued before the call is in its file; false on time-out or without a
  // writer. For tests and shut-down.
  bool Flush(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Deletes the day folders "YYYYMMDD" in logs/general beside the program that are older than
  // LogArchiveDay days. Only folders whose names are eight digits are ever deleted.
  void DeleteOldLogFiles();
  // Today as "YYYY-MM-DD".
  static std::string DefaultDateTag();

  int RotateFileCount() const { return rotate_file_count_; }
  void SetRotateFileCount(int count) { rotate_file_count_ = count; }
  // Kilobytes (1024 bytes) per file.
  int LogFileSize() const { return log_file_size_; }
  void SetLogFileSize(int kilobytes) { log_file_size_ = kilobytes; }
  bool LogDisabled() const { return log_disabled_.load(std::memory_order_relaxed); }
  void SetLogDisabled(bool disabled) { log_disabled_.store(disabled, std::memory_order_relaxed); }
  int LogArchiveDay() const { return log_archive_day_; }
  void SetLogArchiveDay(int days) { log_archive_day_ = days; }
  const std::string& UserId() const { return user_id_; }
  // A new value moves later files to logs/users/{id} (Reset).
  void SetUserId(std::string userId);
  const std::string& Prefix() const { return prefix_; }
  const std::filesystem::path& RootFilePath() const { return root_file_path_; }
  // The {module} part of the file names: the executable's name without extension unless set.
  // Takes effect when the writer is (re)built.
  const std::string& ModuleName() const { return module_name_; }
  void SetModuleName(std::string name) { module_name_ = std::move(name); }
  // The folder the writer writes into (or would).
  std::filesystem::path LogFolder() const;

  void SetOnDebug(TMyLogEvent handler) { on_debug_ = std::move(handler); }
  void SetOnInfo(TMyLogEvent handler) { on_info_ = std::move(handler); }
  void SetOnWarning(TMyLogEvent handler) { on_warning_ = std::move(handler); }
  void SetOnError(TMyLogEvent handler) { on_error_ = std::move(handler); }
  void SetOnLog(TMyLogEventEx handler) { on_log_ = std::move(handler); }

 private:
  void Write(TLogType type, std::string_view message, std::string_view tag) noexcept;
  void WriteFmt(TLogType type, std::string_view format, TFormatArgs args,
                std::string_view tag) noexcept;
  std::shared_ptr<foundation_log::LogWriter> CurrentWriter() const;
  void BuildWriter(const std::filesystem::path& folder);

  std::string prefix_;
  int rotate_file_count_ = 2;
  int log_file_size_ = 50000;
  std::atomic<bool> log_disabled_{false};
  std::filesystem::path root_file_path_;
  std::string module_name_;
  std::string user_id_;
  int log_archive_day_ = 0;
  std::filesystem::path explicit_folder_;  // set by CheckBuildLogWriter with a path

  TMyLogEvent on_debug_, on_warning_, on_info_, on_error_;
  TMyLogEventEx on_log_;

  mutable std::mutex writer_mutex_;  // guards writer_ (swapped by Reset while others log)
  std::shared_ptr<foundation_log::LogWriter> writer_;
};

// The program's logger: 5 files of 100000 KB per tag beside the program; its writer exists from
// construction.
class TMyLogEx : public TMyLog {
 public:
  TMyLogEx();
};

class TMyDebug {
 public:
  using Args = std::initializer_list<platform::FormatArg>;

  // Forwards MyLogEx's OnLog to this object's OnLog.
  TMyDebug();
  ~TMyDebug();
  TMyDebug(const TMyDebug&) = delete;
  TMyDebug& operator=(const TMyDebug&) = delete;

  // Only a line with logToFile reaches a file; showDebug (a debugger echo) has no effect here.
  // Texts are written unchanged; formats go through platform::Format and a format that does not
  // fit its arguments loses the line. An empty tag is the untagged file "{module}.00..log".
  void DebugOutput(std::string_view text, bool logToFile);
  void DebugOutput(std::string_view format, Args args, bool logToFile);
  // Writes the tagged copy only (no second copy into the untagged file).
  void DebugOutput(std::string_view text, bool showDebug, bool logToFile, std::string_view tag);
  void DebugOutput(std::string_view format, Args args, bool showDebug, bool logToFile,
                   std::string_view tag);
  // Once per tag, in order.
  void DebugOutput(std::string_view format, Args args, bool showDebug, bool logToFile,
                   std::initializer_list<std::string_view> tags);
  void DebugOutput(std::string_view format, Args args, bool showDebug, bool logToFile,
                   std::span<const std::string> tags);

  // Writes `text` to `fileName` (its folder created), replacing it; nothing when either is empty.
  static bool SaveTextToFile(std::string_view text, const std::filesystem::path& fileName);

  // The program file's name with extension.
  const std::string& AppExeName() const { return app_exe_name_; }
  void SetOnLog(TMyLogEventEx handler) { on_log_ = std::move(handler); }

 private:
  std::string app_exe_name_;
  TMyLogEventEx on_log_;
};

TMyLogEx& MyLogEx();
TMyDebug& MyDebug();

// Reports of platform::ReportException (exceptions caught at the loop and the message windows)
// become lines "{where}|Exception={what}" under the tag "Exception". Call once at start-up.
void InstallExceptionLogging();
