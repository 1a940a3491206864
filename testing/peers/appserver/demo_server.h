#pragma once
// The loopback application server in its demo mode: the data and the member websocket answer a
// program as the maker's server would (any user logs in; the demo universe's stock master of about
// 3 000 KOSPI and KOSDAQ stocks with Korean names; short generated lists for the first requests), the
// HTTP server answers the update service ("no update"), the data files and the company pages, and a
// publisher on the MQTT broker sends moving ticks, stock changes, messenger messages and now and
// then a push. Everything generated
// comes from one seed, so two runs with the same seed send the same data. Started by Start,
// stopped by the destructor; one publisher thread of its own besides the servers' threads.

#include <cstdint>
#include <memory>
#include <string>

namespace tavu_testing {

struct DemoServerOptions {
  // 0: a port the system chooses.
  uint16_t DataPort = 0;
  uint16_t MemberPort = 0;
  uint16_t HttpPort = 0;
  // The MQTT broker the publisher connects to; no publisher without a port.
  std::string MQTTHost = "127.0.0.1";
  uint16_t MQTTPort = 0;
  std::string MQTTUserName = "tavu";
  std::string MQTTPassword;
  uint32_t Seed = 1;
  // The day the generated lists are dated, as the program's date-time; 0: the machine's today.
  double Today = 0;
  // How often ticks go out, and how many stocks move on each.
  int TickIntervalMs = 250;
  int StocksPerTick = 20;
  // Every this many ticks a stock change, and a push (every ten minutes at the default interval,
  // as often as such a service sends notices); the member server's push list keeps the pushes.
  int TicksPerStockChange = 20;
  int TicksPerPush = 2400;
  // Every this many ticks a message in one of the messenger's rooms (the company's market
  // briefing and each expert's), in turn: every minute at the default interval.
  int TicksPerMessengerMsg = 240;
};

class DemoAppServer {
 public:
  // The stocks of the master: the demo universe's.
  static int StockCount(uint32_t seed);

  explicit DemoAppServer(DemoServerOptions options);
  ~DemoAppServer();
  DemoAppServer(const DemoAppServer&) = delete;
  DemoAppServer& operator=(const DemoAppServer&) = delete;

  // Binds the servers and starts the publisher. False (see Error()) when a port could not be
  // bound; the publisher keeps retrying a broker that is not there yet.
  bool Start();
  const std::string& Error() const { return error_; }

  uint16_t DataPort() const;
  uint16_t MemberPort() const;
  uint16_t HttpPort() const;
  // The ticks published so far.
  uint64_t TickCount() const;
  bool PublisherConnected() const;

  // The stock master as the data server sends it ([27, master]) on the day `today` (the program's
  // date-time; 0: now); the same for the same seed and day.
  static std::string StockMasterFrame(uint32_t seed, double today = 0);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string error_;
};

}  // namespace tavu_testing
