#pragma once
// A real MQTT broker for tests: mosquitto on 127.0.0.1 at an ephemeral port, with one account
// (a password file made by mosquitto_passwd), an ACL that lets the account read and write every
// topic, and no anonymous access. Start and Stop may be repeated on the same port, so a test can
// take the broker away and bring it back to drive reconnects; Pause and Resume freeze it (the
// connections stay open but nothing is read). The files live in a temporary folder removed with
// the object. Every wait is bounded by a deadline; nothing sleeps. Use from one thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "testing/temp_folder.h"

namespace tavu_testing {

class MosquittoBroker {
 public:
  static constexpr std::chrono::milliseconds kStartLimit{5000};

  // Writes the configuration (with `extraConfig`, lines of mosquitto's configuration, at its
  // end), the password file and the ACL; starts nothing yet.
  MosquittoBroker(std::string userName, std::string password, std::string extraConfig = {});
  // Stops the broker when it runs.
  ~MosquittoBroker();
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  // Starts mosquitto and waits until its port accepts connections. False (see Error()) when the
  // files could not be made, the program did not start or the port did not open in time.
  bool Start();
  // Ends the broker (its connections drop without a DISCONNECT) and waits for its exit.
  void Stop();
  // Stops and starts again on the same port.
  bool Restart();
  // Freezes and thaws the broker process.
  void Pause();
  void Resume();

  bool IsRunning() const { return pid_ > 0; }
  uint16_t Port() const { return port_; }
  const std::string& UserName() const { return user_name_; }
  const std::string& Error() const { return error_; }
  // The broker's log file; `extraConfig` chooses what it records ("log_type subscribe", ...).
  std::filesystem::path LogFile() const { return folder_.Path() / "mosquitto.log"; }

 private:
  bool PrepareFiles();
  bool WaitUntilAccepting();

  std::string user_name_;
  std::string password_;
  std::string extra_config_;
  TempFolder folder_;
  uint16_t port_ = 0;
  int pid_ = 0;
  bool paused_ = false;
  bool prepared_ = false;
  std::string error_;
};

}  // namespace tavu_testing
