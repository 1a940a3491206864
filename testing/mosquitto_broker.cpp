/*
 * Runs a mosquitto process for a test. The constructor picks a port and writes the password, ACL
 * and configuration files once; Start, Stop and Restart reuse them, so the address stays the same
 * across restarts. A pid_ above 0 means started and not yet stopped, and Stop, Pause and Resume do
 * nothing otherwise. A failed preparation or start leaves a text in error_.
 */
#include "testing/mosquitto_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/programs.h"

namespace tavu_testing {

namespace {

constexpr char kMosquitto[] = "/usr/sbin/mosquitto";
constexpr char kMosquittoPasswd[] = "/usr/bin/mosquitto_passwd";

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port that nothing listens on now: the one the system hands out for port 0.
uint16_t FreePort() {
  // Port 0 asks the kernel for an unused port, and getsockname tells which one it chose. A return
  // of 0 means failure.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// A completed connect shows that something listens on the port; the connection is closed at once
// without any MQTT traffic.
bool Accepts(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const sockaddr_in address = Loopback(port);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// mosquitto started as root drops to the user of its configuration; naming the current user
// keeps it able to read the files of the temporary folder.
std::string CurrentUserName() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "root";
}

bool WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

MosquittoBroker::MosquittoBroker(std::string userName, std::string password,
                                 std::string extraConfig)
    : user_name_(std::move(userName)),
      password_(std::move(password)),
      extra_config_(std::move(extraConfig)) {
  prepared_ = PrepareFiles();
}

MosquittoBroker::~MosquittoBroker() { Stop(); }

bool MosquittoBroker::PrepareFiles() {
  if (folder_.Path().empty()) {
    error_ = "no temporary folder";
    return false;
  }
  port_ = FreePort();
  if (port_ == 0) {
    error_ = "no free port";
    return false;
  }
  const auto passwordFile = folder_.Path() / "passwd";
  const auto aclFile = folder_.Path() / "acl";
  const auto configFile = folder_.Path() / "mosquitto.conf";
  if (!WriteFile(aclFile, "user " + user_name_ + "\ntopic readwrite #\n")) {
    error_ = "cannot write the ACL";
    return false;
  }
  int pid = 0;
  int exitCode = -1;
  // StartProgram puts the program's path in front as argv[0].
  const std::vector<std::string> args = {"-c", "-b", passwordFile.string(), user_name_, password_};
  // WaitProgram runs only after a successful start, so pid is set by then. The option -c creates
  // the file and -b takes the password from the arguments, so the tool does not prompt for it.
  if (!platform::StartProgram(kMosquittoPasswd, args, &error_, &pid) ||
      !platform::WaitProgram(pid, &exitCode) || exitCode != 0) {
    // Keeps the more exact text when StartProgram has already left one.
    if (error_.empty()) error_ = "mosquitto_passwd failed";
    return false;
  }
  // Without persistence a restarted broker knows no earlier retained messages or sessions, unless
  // extra_config_ changes that.
  const std::string config = "listener " + std::to_string(port_) +
                             " 127.0.0.1\n"
                             "allow_anonymous false\n"
                             "password_file " + passwordFile.string() + "\n" +
                             "acl_file " + aclFile.string() + "\n" +
                             "persistence false\n"
                             "user " + CurrentUserName() + "\n" +
                             "log_dest file " + LogFile().string() +
                             "\n" + extra_config_ + "\n";
  if (!WriteFile(configFile, config)) {
    error_ = "cannot write the configuration";
    return false;
  }
  return true;
}

bool MosquittoBroker::Start() {
  if (!prepared_) return false;
  // A second process could not listen on the same port.
  if (IsRunning()) return true;
  const auto configFile = (folder_.Path() / "mosquitto.conf").string();
  int pid = 0;
  if (!platform::StartProgram(kMosquitto, {"-c", configFile}, &error_, &pid)) {
    return false;
  }
  // Set before the wait, because Stop on the failure path needs it to end the process.
  pid_ = pid;
  if (WaitUntilAccepting()) return true;
  error_ = "mosquitto did not accept connections on port " + std::to_string(port_);
  Stop();
  return false;
}

bool MosquittoBroker::WaitUntilAccepting() {
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Accepts(port_)) return true;
    // A refused loopback connect returns at once, so the loop keeps trying and only offers the
    // processor to other threads in between.
    std::this_thread::yield();
  }
  return false;
}

void MosquittoBroker::Stop() {
  if (!IsRunning()) return;
  // A frozen process acts on SIGTERM only once it is continued, so without this the wait below
  // would not end.
  if (paused_) Resume();
  ::kill(pid_, SIGTERM);
  // Restart listens on the same port again, so the old process must be gone before Stop returns.
  platform::WaitProgram(pid_);
  // Cleared so that no later signal goes to a pid the system has given to another process.
  pid_ = 0;
}

bool MosquittoBroker::Restart() {
  Stop();
  return Start();
}

void MosquittoBroker::Pause() {
  if (!IsRunning() || paused_) return;
  ::kill(pid_, SIGSTOP);
  paused_ = true;
}

void MosquittoBroker::Resume() {
  if (!IsRunning() || !paused_) return;
  ::kill(pid_, SIGCONT);
  paused_ = false;
}

}  // namespace tavu_testing
