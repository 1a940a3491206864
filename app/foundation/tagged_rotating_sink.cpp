/*
 * Splits each incoming payload into tag and text, appends the text to that tag's file and shifts
 * the numbered files once the current one outgrows its limit. A line enters at sink_it_, gets its
 * file from files_ through OpenTag, is built in line_ and written by WriteRaw, which keeps the
 * size that decides on Rotate. Files open on first use, and a failed open is tried again by the
 * tag's next line. Flush tickets have a mutex of their own, so waiting for one does not hold up
 * the writing.
 */
#include "app/foundation/tagged_rotating_sink.h"

#include <chrono>
#include <iterator>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/async_logger.h>  // declares what thread_pool.h needs
#include <spdlog/details/thread_pool.h>

#include "platform/files.h"

namespace foundation_log {

namespace fs = std::filesystem;

namespace {

// Digits of the count, at least two: 5 gives 2 ("00"), 100 gives 3 ("000"). A count that changes
// the width also changes the file names, so Rotate no longer finds files written under the old
// width.
int NumberWidth(int rotateFileCount) {
  int digits = 1;
  for (int n = rotateFileCount; n >= 10; n /= 10) ++digits;
  return digits < 2 ? 2 : digits;
}

// "WARNING" is the longest name and sets the 7-character level column in sink_it_.
std::string_view LevelName(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug:
      return "DEBUG";
    case spdlog::level::info:
      return "INFO";
    case spdlog::level::warn:
      return "WARNING";
    case spdlog::level::err:
      return "ERROR";
    default:
      return "FATAL";
  }
}

}  // namespace

void AppendTaggedPayload(std::string_view tag, std::string_view message, std::string& out) {
  const size_t nul = tag.find('\0');
  if (nul != std::string_view::npos) tag = tag.substr(0, nul);
  out.reserve(out.size() + tag.size() + 1 + message.size());
  out.append(tag);
  out.push_back('\0');
  out.append(message);
}

TaggedRotatingSink::TaggedRotatingSink(TaggedFileSettings settings,
                                       spdlog::details::thread_pool* pool)
    : settings_(std::move(settings)), number_width_(NumberWidth(settings_.rotateFileCount)),
      pool_(pool) {}

TaggedRotatingSink::~TaggedRotatingSink() {
  for (auto& [tag, entry] : files_) {
    if (entry.file) std::fclose(entry.file);
  }
}

fs::path TaggedRotatingSink::FileName(std::string_view tag, int number) const {
  return settings_.folder /
         fmt::format("{}.{:0{}d}.{}.log", settings_.module, number, number_width_, tag);
}

uint64_t TaggedRotatingSink::CompletedFlushes() {
  std::scoped_lock lock(flush_mutex_);
  return completed_flushes_;
}

// The predicate is tested before the first wait, so a ticket already reached returns at once.
bool TaggedRotatingSink::WaitForFlush(uint64_t ticket, std::chrono::milliseconds timeout) {
  std::unique_lock lock(flush_mutex_);
  return flush_done_.wait_for(lock, timeout, [&] { return completed_flushes_ >= ticket; });
}

void TaggedRotatingSink::sink_it_(const spdlog::details::log_msg& msg) {
  const std::string_view payload(msg.payload.data(), msg.payload.size());
  const size_t nul = payload.find('\0');
  // A payload without a NUL is all text and goes to the file of the empty tag.
  const std::string tag(nul == std::string_view::npos ? std::string_view{} : payload.substr(0, nul));
  const std::string_view text = nul == std::string_view::npos ? payload : payload.substr(nul + 1);

  TagFile* entry = OpenTag(tag, msg.time);
  if (entry == nullptr) return;  // the line is lost; the next line tries to open the file again

  // Must come after OpenTag: opening a file writes its START LOG marker through the same line_
  // buffer.
  line_.clear();
  AppendTimestamp(msg.time, line_);
  fmt::format_to(std::back_inserter(line_), "[TID {:>8}][{:<7}] ", msg.thread_id,
                 LevelName(msg.level));
  line_.append(text);
  line_.push_back('\n');
  WriteRaw(*entry, line_);

  // The line that carries the file past the limit stays in it; the next one starts a new file.
  if (entry->size > settings_.maxFileBytes) Rotate(tag, *entry, msg.time);

  if (pool_ == nullptr || pool_->queue_size() == 0) FlushFiles();
}

void TaggedRotatingSink::flush_() {
  FlushFiles();
  {
    // Counted only after FlushFiles, so a reached ticket means the earlier lines have been through
    // fflush.
    std::scoped_lock lock(flush_mutex_);
    ++completed_flushes_;
  }
  flush_done_.notify_all();
}

TaggedRotatingSink::TagFile* TaggedRotatingSink::OpenTag(const std::string& tag,
                                                         spdlog::log_clock::time_point time) {
  // Creates an empty entry for a new tag; it stays after a failed open, with a null file.
  TagFile& entry = files_[tag];
  if (entry.file != nullptr) return &entry;
  return OpenCurrent(tag, entry, time) ? &entry : nullptr;
}

bool TaggedRotatingSink::OpenCurrent(const std::string& tag, TagFile& entry,
                                     spdlog::log_clock::time_point time) {
  if (!settings_.folder.empty() && !platform::ForceDirectories(settings_.folder)) return false;
  const fs::path path = FileName(tag, 0);
  // An existing file is appended to.
  std::FILE* file = std::fopen(path.c_str(), "ae");
  if (file == nullptr) return false;
  std::error_code ec;
  // Mode "a" has created the file by now, so a new one reads as 0, while text from an earlier run
  // counts toward the limit.
  const uintmax_t existing = fs::file_size(path, ec);
  entry.file = file;
  entry.size = ec ? 0 : existing;
  entry.dirty = false;
  WriteMarker(entry, "START LOG", time);
  return true;
}

void TaggedRotatingSink::Rotate(const std::string& tag, TagFile& entry,
                                spdlog::log_clock::time_point time) {
  WriteMarker(entry, "ROTATE LOG", time);
  std::fclose(entry.file);
  // Cleared before reopening: if OpenCurrent fails, the null file makes the next line retry
  // instead of writing to a closed stream.
  entry = TagFile{};

  std::error_code ec;
  const int count = settings_.rotateFileCount;
  if (count <= 1) {
    fs::remove(FileName(tag, 0), ec);
  } else {
    fs::remove(FileName(tag, count - 1), ec);
    // From the highest number down, so that each target name is already free. With a count of 3:
    // 02 is removed, 01 becomes 02, 00 becomes 01, and OpenCurrent starts a new 00.
    for (int n = count - 2; n >= 0; --n) {
      const fs::path from = FileName(tag, n);
      if (fs::exists(from, ec)) fs::rename(from, FileName(tag, n + 1), ec);
    }
  }
  OpenCurrent(tag, entry, time);
}

void TaggedRotatingSink::WriteRaw(TagFile& entry, std::string_view bytes) {
  entry.size += std::fwrite(bytes.data(), 1, bytes.size(), entry.file);
  entry.dirty = true;
}

void TaggedRotatingSink::WriteMarker(TagFile& entry, std::string_view kind,
                                     spdlog::log_clock::time_point time) {
  line_.clear();
  line_.append("#[");
  line_.append(kind);
  line_.push_back(' ');
  AppendTimestamp(time, line_);
  line_.append("]\n");
  WriteRaw(entry, line_);
}

void TaggedRotatingSink::AppendTimestamp(spdlog::log_clock::time_point time, std::string& out) {
  using namespace std::chrono;
  // floor, not truncation, keeps the milliseconds within 0 to 999 even for times before the epoch.
  const auto second = floor<seconds>(time);
  const auto millis = duration_cast<milliseconds>(time - second).count();
  const std::time_t seconds_since_epoch = static_cast<std::time_t>(second.time_since_epoch().count());
  // Lines within the same second reuse the text and skip the local-time conversion.
  if (seconds_since_epoch != cached_second_) {
    std::tm local{};
    localtime_r(&seconds_since_epoch, &local);
    if (std::strftime(cached_text_, sizeof cached_text_, "%Y-%m-%d %H:%M:%S", &local) == 0) {
      cached_text_[0] = '\0';
    }
    cached_second_ = seconds_since_epoch;
  }
  fmt::format_to(std::back_inserter(out), "{}:{:03d}", cached_text_, millis);
}

void TaggedRotatingSink::FlushFiles() {
  for (auto& [tag, entry] : files_) {
    if (entry.file == nullptr || !entry.dirty) continue;
    std::fflush(entry.file);
    entry.dirty = false;
  }
}

}  // namespace foundation_log
