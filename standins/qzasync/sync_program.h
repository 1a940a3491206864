#pragma once
// The broker's sync program QZASync: started with "/exe=<path>;" by a program that is about to
// end, it waits until no process runs that program any more and then starts it again (no shell,
// no arguments). The waiting is bounded; a program that does not end is not started twice.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qzasync {

// Exit codes of the program.
enum SyncResult { kStarted = 0, kBadArguments = 2, kStillRunning = 3, kStartFailed = 4 };

// The path of "/exe=<path>;" (the arguments joined by blanks, as a path with blanks may arrive in
// pieces); empty unless it is there and absolute.
std::filesystem::path ParseExeArgument(const std::vector<std::string>& args);

// True when a process other than this one runs `program` (compared by resolved path). Only the
// user's own processes can be seen.
bool IsProgramRunning(const std::filesystem::path& program);

struct SyncSteps {
  std::function<bool(const std::filesystem::path&)> isRunning = IsProgramRunning;
  std::function<bool(const std::filesystem::path&, std::string*)> start;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::chrono::milliseconds pollInterval{250};
  std::chrono::milliseconds maxWait{60000};
};

SyncResult RunSync(const std::vector<std::string>& args, const SyncSteps& steps,
                   std::string* error = nullptr);

}  // namespace qzasync
