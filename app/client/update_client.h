#pragma once
// The update check at start-up (TUpdateClient::Instance()): asks the update service of the
// maker's application server whether a newer client exists (the wire: update_service.h). The
// exchange runs on a worker thread, every request bounded by a time-out, and its result is posted
// back to the loop, which Execute runs meanwhile; a silent server fails the check, it never
// hangs. When an update is due, Execute shows the update window through the hook the window
// layer installs and returns when it has closed. User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "platform/message_loop.h"

class TUpdateClient {
 public:
  static constexpr int kTimeoutMs = 10000;
  static constexpr const char* kDefaultServiceContract = "*";

  // Shows the update window modally and returns when it has closed.
  using TShowUpdateForm =
      std::function<void(const std::string& productName, const std::string& downUrl,
                         const std::string& noticeUrl, int64_t updateFileSize)>;

  // Results are posted to `loop` (or the calling thread's loop; without one Execute waits for
  // the worker).
  explicit TUpdateClient(platform::MessageLoop* loop = nullptr);
  ~TUpdateClient();
  TUpdateClient(const TUpdateClient&) = delete;
  TUpdateClient& operator=(const TUpdateClient&) = delete;

  static TUpdateClient& Instance();

  // True when the service answered; UpdateNeeded and the addresses are set then. The first call
  // (and every call after a failed one) synchronises with the server's time stamp first; a
  // failed synchronisation, no answer, an error answer or a malformed one give false. The
  // contract "*" checks nothing.
  bool Execute(const std::string& serverHost, int serverPort, const std::string& modelRootName,
               const std::string& projectTitle, const std::string& clientName,
               const std::string& clientVersion, const std::string& serviceContract);

  bool UpdateNeeded() const { return FUpdateNeeded; }
  const std::string& DownUrl() const { return FDownUrl; }
  const std::string& NoticeUrl() const { return FNoticeUrl; }
  const std::string& ServerHost() const { return FServerHost; }
  int ServerPort() const { return FServerPort; }
  const std::string& ModelRootName() const { return FModelRootName; }
  const std::string& ProjectTitle() const { return FProjectTitle; }
  const std::string& ServiceContract() const { return FServiceContract; }

  void SetShowUpdateForm(TShowUpdateForm handler) { FShowUpdateForm = std::move(handler); }
  // The time-out of each request; tests shorten it.
  void SetTimeoutMs(int value) { FTimeoutMs = value; }

 private:
  struct TExchange;
  struct TExchangeRequest;

  // The worker's part: the network only.
  static TExchange RunRequests(const TExchangeRequest& request, std::stop_token stop);
  TExchange RunExchange(const std::string& clientName, const std::string& clientVersion);
  void Finish(const TExchange& exchange);

  platform::MessageLoop* FLoop;
  std::string FServerHost;
  int FServerPort = 0;
  std::string FModelRootName;
  std::string FProjectTitle;
  std::string FServiceContract = kDefaultServiceContract;
  bool FSynchronized = false;  // the time stamp answered once
  bool FUpdateNeeded = false;
  std::string FDownUrl;
  std::string FNoticeUrl;
  int FTimeoutMs = kTimeoutMs;
  TShowUpdateForm FShowUpdateForm;
};
