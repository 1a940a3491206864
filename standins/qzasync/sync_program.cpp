/*
 * Waits for a program to end and then starts it, by polling the process list under /proc. RunSync
 * takes the path from the arguments and reaches the system through the functions in SyncSteps, so
 * the waiting logic runs with replacements too.
 */
#include "standins/qzasync/sync_program.h"

#include <unistd.h>

#include <system_error>

#include "platform/text.h"

namespace qzasync {
namespace fs = std::filesystem;

namespace {

fs::path Resolved(const fs::path& path) {
  // On an error the path is used as given, and no exception is thrown.
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved;
}

bool IsNumber(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

fs::path ParseExeArgument(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& arg : args) {
    if (!joined.empty()) joined += ' ';
    joined += arg;
  }
  const std::string text = platform::Trim(joined);
  constexpr std::string_view kPrefix = "/exe=";
  if (!platform::StartsText(kPrefix, text)) return {};
  std::string value = text.substr(kPrefix.size());
  // Whatever follows the first ';' is dropped, and a missing ';' is accepted. The pieces
  // "/exe=/opt/my" and "app/run;" give "/opt/my app/run".
  if (const auto end = value.find(';'); end != std::string::npos) value.resize(end);
  fs::path program = platform::Trim(value);
  return program.is_absolute() ? program : fs::path();
}

bool IsProgramRunning(const fs::path& program) {
  // The exe links in /proc hold resolved paths, so a symlinked path has to be resolved before
  // comparing.
  const fs::path wanted = Resolved(program);
  const std::string self = std::to_string(::getpid());
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (!IsNumber(pid) || pid == self) continue;
    std::error_code linkError;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
    // Processes whose link cannot be read are passed over.
    if (!linkError && exe == wanted) return true;
  }
  return false;
}

SyncResult RunSync(const std::vector<std::string>& args, const SyncSteps& steps,
                   std::string* error) {
  const fs::path program = ParseExeArgument(args);
  if (program.empty()) {
    if (error) *error = "usage: QZASync /exe=<absolute path>;";
    return kBadArguments;
  }
  std::chrono::milliseconds waited{0};
  while (steps.isRunning(program)) {
    // Counts the requested sleeps, not real time: with 250 and 60000 ms it gives up at the 241st
    // check, after 240 sleeps.
    if (waited >= steps.maxWait) {
      if (error) *error = program.string() + " is still running";
      return kStillRunning;
    }
    steps.sleep(steps.pollInterval);
    waited += steps.pollInterval;
  }
  return steps.start(program, error) ? kStarted : kStartFailed;
}

}  // namespace qzasync
