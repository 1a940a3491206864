#pragma once
// The log files of the program: one set of rotating files per tag, "{module}.{number}.{tag}.log",
// number 00 being the file written. Used only by the logger of this folder; it runs on the log
// writer thread (spdlog's worker), and base_sink's mutex serialises it.
//
// The tag travels inside the payload: "{tag}\0{message}". A file name cannot hold a NUL, so the
// first NUL always ends the tag, while the message may hold anything. The logger name of spdlog is
// fixed per logger and cannot carry it.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

namespace spdlog::details {
class thread_pool;
}

namespace foundation_log {

// Builds the payload the sink expects; a NUL inside the tag cuts the tag there.
void AppendTaggedPayload(std::string_view tag, std::string_view message, std::string& out);

struct TaggedFileSettings {
  std::filesystem::path folder;  // where the files lie; created when the first file is opened
  std::string module;            // the program's name without extension
  int rotateFileCount = 5;       // files kept per tag, the current one included
  uint64_t maxFileBytes = 0;     // a file is rotated once it has grown beyond this
};

class TaggedRotatingSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // `pool` (may be null) is asked whether more lines are queued: files are flushed to the system
  // when the queue has run empty, so a burst is written in large blocks and a quiet program still
  // has every line on disk.
  TaggedRotatingSink(TaggedFileSettings settings, spdlog::details::thread_pool* pool);
  ~TaggedRotatingSink() override;

  // "Tavu.00.Order.log"
  std::filesystem::path FileName(std::string_view tag, int number) const;

  // How many flushes the sink has completed; a flush posted after ticket n - 1 completes ticket n.
  uint64_t CompletedFlushes();
  // Waits until CompletedFlushes() >= ticket or the time-out; true when reached.
  bool WaitForFlush(uint64_t ticket, std::chrono::milliseconds timeout);

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  struct TagFile {
    std::FILE* file = nullptr;
    uint64_t size = 0;
    bool dirty = false;
  };

  TagFile* OpenTag(const std::string& tag, spdlog::log_clock::time_point time);
  bool OpenCurrent(const std::string& tag, TagFile& entry, spdlog::log_clock::time_point time);
  void Rotate(const std::string& tag, TagFile& entry, spdlog::log_clock::time_point time);
  void WriteRaw(TagFile& entry, std::string_view bytes);
  void WriteMarker(TagFile& entry, std::string_view kind, spdlog::log_clock::time_point time);
  // "YYYY-MM-DD HH:NN:SS:ZZZ", local time.
  void AppendTimestamp(spdlog::log_clock::time_point time, std::string& out);
  void FlushFiles();

  const TaggedFileSettings settings_;
  const int number_width_;
  spdlog::details::thread_pool* const pool_;

  // Guarded by base_sink::mutex_:
  std::unordered_map<std::string, TagFile> files_;
  std::string line_;                 // reused line buffer
  std::time_t cached_second_ = -1;   // the second whose text is in cached_text_
  char cached_text_[32] = {};

  std::mutex flush_mutex_;  // guards completed_flushes_
  std::condition_variable flush_done_;
  uint64_t completed_flushes_ = 0;
};

}  // namespace foundation_log
