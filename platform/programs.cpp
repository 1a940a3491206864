#include "platform/programs.h"

#include "platform/files.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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
  static auto* children = new Children;  // outlives the reaper and waiters at exit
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

// The one reaper: a thread started with the first program and joined at exit. It polls a pidfd
// per started program (readable once that program ended) and reaps it; a wake-up eventfd hands
// it new programs and the stop.
class Reaper {
 public:
  Reaper() : wake_(::eventfd(0, EFD_CLOEXEC)) {
    if (wake_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    thread_ = std::thread([this] { Run(); });
  }
  ~Reaper() {
    {
      std::scoped_lock lock(mutex_);
      stopping_ = true;
    }
    Wake();
    thread_.join();
    for (const Child& child : added_) ::close(child.pidfd);
    ::close(wake_);
  }
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;

  // False when the program cannot be watched (no descriptor to spare).
  bool Add(pid_t pid, bool keepStatus) {
    // The system call itself: this C library's header declares its wrapper without C linkage.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return false;
    {
      std::scoped_lock lock(mutex_);
      added_.push_back({pid, pidfd, keepStatus});
    }
    Wake();
    return true;
  }

 private:
  struct Child {
    pid_t pid;
    int pidfd;
    bool keepStatus;
  };

  void Wake() {
    const uint64_t one = 1;
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

  void Run() {
    std::vector<Child> watched;  // this thread's own
    std::vector<pollfd> fds;
    for (;;) {
      fds.assign(1, pollfd{wake_, POLLIN, 0});
      for (const Child& child : watched) fds.push_back(pollfd{child.pidfd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      for (size_t i = fds.size(); i-- > 1;) {
        if (fds[i].revents == 0) continue;
        const Child child = watched[i - 1];
        watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i - 1));
        ::close(child.pidfd);
        Reap(child.pid, child.keepStatus);
      }
      if (fds[0].revents == 0) continue;
      uint64_t count = 0;
      while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
      }
      std::scoped_lock lock(mutex_);
      if (stopping_) {
        // Programs still running at exit are left to the system.
        for (const Child& child : watched) ::close(child.pidfd);
        return;
      }
      watched.insert(watched.end(), added_.begin(), added_.end());
      added_.clear();
    }
  }

  const int wake_;
  std::mutex mutex_;          // guards added_ and stopping_
  std::vector<Child> added_;  // started, not yet watched by the thread
  bool stopping_ = false;
  std::thread thread_;
};

Reaper& TheReaper() {
  static Reaper reaper;  // joined at exit
  return reaper;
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
    // Without a descriptor or a thread to spare the program runs, but stays a zombie after it ends.
    TheReaper().Add(child, pid != nullptr);
  } catch (const std::system_error&) {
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

std::chrono::milliseconds ThisProcessAge() {
  // The start time is the 22nd field of the process's record, in ticks since the boot; the
  // name (second field) is in brackets and may hold blanks.
  std::ifstream file("/proc/self/stat");
  const std::string record((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t nameEnd = record.rfind(')');
  if (nameEnd == std::string::npos) return {};
  std::istringstream fields(record.substr(nameEnd + 1));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long startTicks = 0;
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  timespec now{};
  if (!(fields >> startTicks) || ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
    return {};
  const auto sinceBoot = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  const auto started = std::chrono::milliseconds(startTicks * 1000 / ticksPerSecond);
  const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot) - started;
  return std::max(age, std::chrono::milliseconds::zero());
}

}  // namespace platform
