// tray_instance: a program with API instances for the tray's tests. It reads commands from its
// standard input, one a line, and reports on its standard output:
//   register <hNotifyWnd> <hTitleWnd> <kind> <devTool> <answer: 1 | 0 | none> [title]
//   unregister <hNotifyWnd>
//   close                  ends the connection to the tray
//   quit                   (also at the end of the input)
// Output lines: "ok <command>", "error <reason>", "ping <h>", "choice <h>", "tray closed".
// "--socket <path>" names the tray's channel. A registration waits up to 10 s for the tray.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/message_loop.h"
#include "tray/protocol/tray_client.h"

namespace {

constexpr auto kRetryEvery = std::chrono::milliseconds(20);
constexpr int kRetries = 500;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

class Peer {
 public:
  explicit Peer(platform::MessageLoop& loop)
      : loop_(loop),
        client_(loop, {[this](uint64_t h) { return OnPing(h); },
                       [](uint64_t h) { Say("choice " + std::to_string(h)); },
                       [] { Say("tray closed"); }}) {}

  void SetSocket(std::string path) { client_.SetSocketPath(path); }

  void Handle(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "register") {
      tray::QZAData data;
      std::string answer;
      in >> data.hNotifyWnd >> data.hTitleWnd >> data.nServerKind >> data.nDevTool >> answer;
      std::getline(in >> std::ws, data.title);
      if (answer == "none") {
        answers_[data.hNotifyWnd] = std::nullopt;
      } else {
        answers_[data.hNotifyWnd] = std::stoll(answer);
      }
      Register(data, kRetries);
    } else if (command == "unregister") {
      uint64_t h = 0;
      in >> h;
      Say(client_.Unregister(h) ? "ok unregister" : "error not connected");
    } else if (command == "close") {
      client_.Close();
      Say("ok close");
    } else if (command == "quit") {
      loop_.Quit();
    } else {
      Say("error unknown command " + command);
    }
  }

 private:
  void Register(const tray::QZAData& data, int retries) {
    std::string error;
    if (client_.Register(data, &error)) {
      Say("ok register");
      return;
    }
    if (retries == 0) {
      Say("error " + error);
      return;
    }
    loop_.PostDelayed([this, data, retries] { Register(data, retries - 1); }, kRetryEvery);
  }

  std::optional<int64_t> OnPing(uint64_t h) {
    Say("ping " + std::to_string(h));
    auto it = answers_.find(h);
    return it == answers_.end() ? std::optional<int64_t>(0) : it->second;
  }

  platform::MessageLoop& loop_;
  tray::TrayClient client_;
  std::map<uint64_t, std::optional<int64_t>> answers_;
};

}  // namespace

int main(int argc, char** argv) {
  platform::MessageLoop loop;
  Peer peer(loop);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--socket") peer.SetSocket(argv[++i]);
  }
  std::thread input([&loop, &peer] {
    std::string line;
    while (std::getline(std::cin, line)) {
      loop.Post([&peer, line] { peer.Handle(line); });
    }
    loop.Post([&loop] { loop.Quit(); });
  });
  loop.Run();
  // The input thread may still wait for a line that never comes.
  input.detach();
  std::fflush(stdout);
  _exit(0);
}
