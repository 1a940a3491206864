#include "platform/programs.h"

#include "platform/files.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// Exit statuses of programs whose starter asked for the pid, until WaitProgram collects them.
struct Children {
  std::mutex mutex;                           // guards statuses
  std::condition_variable ended;
  std::map<int, std::optional<int>> statuses;  // pid -> exit code once the program ended
};

Children& TheChildren() {
  static auto* children = new Children;  // outlives reaper threads still waiting at exit
  return *children;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void Reap(pid_t pid, bool keepStatus) {
  int status = 0;
  if (!keepStatus) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return;
  }
  // Waits for the end without reaping, then records and reaps under the lock: the pid cannot be
  // handed to a new child before its status is recorded.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  Children& children = TheChildren();
  {
    std::scoped_lock lock(children.mutex);
    const bool reaped = ::waitpid(pid, &status, 0) == pid;
    children.statuses[pid] = reaped ? ExitCodeOf(status) : -1;
  }
  children.ended.notify_all();
}

// posix_spawn attributes and actions, released on every path out.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

bool StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                  std::string* error, int* pid) {
  if (program.empty()) {
    if (error) *error = "no program given";
    return false;
  }
  const std::filesystem::path path = program.is_absolute() ? program : ProgramFolder() / program;
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  std::string argv0 = path.string();
  argv.push_back(argv0.data());
  std::vector<std::string> copies(args);  // posix_spawn takes char* const[]
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  pid_t child = 0;
  const int result = ::posix_spawn(&child, path.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  if (result != 0) {
    if (error) *error = "cannot start " + path.string() + ": " + std::strerror(result);
    return false;
  }
  if (pid) {
    // Before the reaper starts, so that a fast exit is recorded; replaces an uncollected status
    // of an earlier child with the same pid.
    Children& children = TheChildren();
    std::scoped_lock lock(children.mutex);
    children.statuses[child] = std::nullopt;
    *pid = child;
  }
  try {
    std::thread(Reap, child, pid != nullptr).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the program runs, but stays a zombie after it ends.
  }
  return true;
}

bool WaitProgram(int pid, int* exitCode) {
  Children& children = TheChildren();
  std::unique_lock lock(children.mutex);
  auto it = children.statuses.find(pid);
  if (it == children.statuses.end()) return false;
  children.ended.wait(lock, [&] { return children.statuses.at(pid).has_value(); });
  it = children.statuses.find(pid);
  if (exitCode) *exitCode = *it->second;
  children.statuses.erase(it);
  return true;
}

}  // namespace platform
