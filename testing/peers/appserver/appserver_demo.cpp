// appserver_demo: the loopback application server in its demo mode, as a program. It runs until
// SIGINT or SIGTERM. The MQTT password is read from a file, never taken as an argument, so that
// it shows in no process list.
//
//   appserver_demo --data-port N --member-port N --http-port N
//                  [--mqtt-host H] --mqtt-port N [--mqtt-user U] --mqtt-password-file F [--seed N]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "testing/peers/appserver/demo_server.h"

namespace {

constexpr char kUsage[] =
    "usage: appserver_demo --data-port N --member-port N --http-port N [--mqtt-host H]\n"
    "                      --mqtt-port N [--mqtt-user U] --mqtt-password-file FILE [--seed N]\n";

bool ReadPort(const std::string& text, uint16_t& port) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || value < 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

// The file's first line.
bool ReadPassword(const std::string& file, std::string& password) {
  std::ifstream in(file);
  if (!in || !std::getline(in, password)) return false;
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  if (argc % 2 == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  tavu_testing::DemoServerOptions options;
  bool ok = true;
  for (const auto& [name, value] : args) {
    if (name == "--data-port") ok &= ReadPort(value, options.DataPort);
    else if (name == "--member-port") ok &= ReadPort(value, options.MemberPort);
    else if (name == "--http-port") ok &= ReadPort(value, options.HttpPort);
    else if (name == "--mqtt-port") ok &= ReadPort(value, options.MQTTPort);
    else if (name == "--mqtt-host") options.MQTTHost = value;
    else if (name == "--mqtt-user") options.MQTTUserName = value;
    else if (name == "--seed") options.Seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (name == "--mqtt-password-file") {
      if (!ReadPassword(value, options.MQTTPassword)) {
        std::fprintf(stderr, "appserver_demo: cannot read the MQTT password file %s\n", value.c_str());
        return 2;
      }
    } else {
      ok = false;
    }
  }
  if (!ok) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  // The servers' threads inherit the mask, so the signals reach sigwait only.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  tavu_testing::DemoAppServer server(options);
  if (!server.Start()) {
    std::fprintf(stderr, "appserver_demo: %s\n", server.Error().c_str());
    return 1;
  }
  std::printf("appserver_demo: data websocket 127.0.0.1:%u, member websocket 127.0.0.1:%u, "
              "HTTP 127.0.0.1:%u, MQTT %s:%u as %s, seed %u\n",
              server.DataPort(), server.MemberPort(), server.HttpPort(), options.MQTTHost.c_str(),
              options.MQTTPort, options.MQTTUserName.c_str(), options.Seed);
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
