// QZATray as its own process with programs that register over the channel.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

// POSIX leaves this declaration to the program; the Child constructor walks the list to pass
// inherited variables on.
extern char** environ;

namespace tray {
namespace {

using Clock = std::chrono::steady_clock;
// Applies to one ReadLine or one WaitExit call, each from its own start, so a test with several
// waits can take a multiple of it.
constexpr auto kProcessWait = std::chrono::seconds(30);

// A child with its standard input and output on pipes, killed when it goes.
class Child {
 public:
  // Spawns the program with its pipes in place. Entries in env replace inherited variables of the
  // same name, and a failure leaves pid_ at -1 for Started to report.
  Child(const std::string& program, const std::vector<std::string>& args,
        const std::map<std::string, std::string>& env) {
    int in[2], out[2];
    // Close-on-exec keeps these descriptors out of other spawned children. If a second child
    // inherited the write end of the first one's input, closing to_ would no longer give the first
    // an end of file.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so 0 and 1 survive the exec while the
    // originals close.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argStore = {program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers go into the strings of argStore, which must have its final size by now:
    // growing it later could move the strings and leave argv dangling.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      // An entry is compared up to its '=': with TAVU_HOME in env, an inherited "TAVU_HOME=/x" is
      // skipped, so the child sees the name once.
      if (!env.count(entry.substr(0, entry.find('=')))) envStore.push_back(entry);
    }
    for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. If it kept out[1], read would not report end of file
    // after the child's exit and ReadLine would run into its timeout.
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }

  ~Child() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    // Once WaitExit has reaped the child, its pid may belong to another process and must not be
    // signalled.
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Started() const { return pid_ > 0; }

  void Send(const std::string& line) {
    const std::string bytes = line + "\n";
    // A fatal assertion leaves Send but not the calling test, which goes on to its next statement.
    ASSERT_EQ(write(to_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The next line of output, or "<timeout>" / "<end>".
  std::string ReadLine() {
    // One deadline covers the whole line, so output that trickles in without a line end cannot
    // extend the wait.
    const auto deadline = Clock::now() + kProcessWait;
    for (;;) {
      // One read can bring several lines or part of one. From "one\ntw" this returns "one" and
      // keeps "tw" in buffer_ for the next call.
      if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return "<timeout>";
      pollfd p{from_, POLLIN, 0};
      // A timeout and an interrupted poll both come back here; the check of the time left tells
      // them apart.
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[512];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return "<end>";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // The exit code, or -1 when the child did not end in time.
  int WaitExit() {
    // A pidfd turns readable when the process ends, which gives the wait a time limit that waitpid
    // does not offer.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd < 0) return -1;
    pollfd p{pidfd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kProcessWait).count()));
    close(pidfd);
    if (ready != 1) return -1;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    reaped_ = true;
    // An end by signal is reported as 128 plus its number, so SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool reaped_ = false;
  std::string buffer_;
};

TEST(TrayProcessTest, RegisteredProgramsKeepTheTrayUntilTheLastUnregisters) {
  tavu_testing::TempFolder runtime;
  tavu_testing::TempFolder home;
  const std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", runtime.Path().string()},
                                                  {"TAVU_HOME", home.Path().string()},
                                                  {"QT_QPA_PLATFORM", "offscreen"}};
  const std::string socket = (runtime.Path() / "tavu" / "QZATray.sock").string();

  Child tray(TAVU_QZATRAY, {}, env);
  ASSERT_TRUE(tray.Started());
  Child first(TAVU_TRAY_INSTANCE, {"--socket", socket}, env);
  Child second(TAVU_TRAY_INSTANCE, {"--socket", socket}, env);
  // Each answer is read before the next command goes out, which keeps the steps of the two
  // programs in a fixed order.
  first.Send("register 11 11 1 0 1 엑셀 - 시세.xlsx");
  ASSERT_EQ(first.ReadLine(), "ok register");
  first.Send("register 12 0 3 0 1");
  ASSERT_EQ(first.ReadLine(), "ok register");
  second.Send("register 21 0 2 0 1");
  ASSERT_EQ(second.ReadLine(), "ok register");

  // Another program cannot remove the first program's instances.
  second.Send("unregister 11");
  ASSERT_EQ(second.ReadLine(), "ok unregister");
  second.Send("unregister 21");
  ASSERT_EQ(second.ReadLine(), "ok unregister");
  first.Send("unregister 11");
  ASSERT_EQ(first.ReadLine(), "ok unregister");
  first.Send("unregister 12");
  ASSERT_EQ(first.ReadLine(), "ok unregister");

  // The list is empty: the tray ends and its channel with it.
  EXPECT_EQ(tray.WaitExit(), 0);
  EXPECT_EQ(first.ReadLine(), "tray closed");
  EXPECT_EQ(second.ReadLine(), "tray closed");
  first.Send("quit");
  second.Send("quit");
  EXPECT_EQ(first.WaitExit(), 0);
  EXPECT_EQ(second.WaitExit(), 0);
}

}  // namespace
}  // namespace tray
