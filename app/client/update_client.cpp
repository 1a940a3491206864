/*
 * Runs one update check as a blocking call that still keeps the caller's message loop turning.
 * Execute stores the inputs, clears the previous outcome and has RunExchange pass a self-contained
 * request to a worker thread, which does the network part and posts a TExchange back. Execute then
 * tests that exchange stage by stage; the first failed stage logs and gives false, and only a full
 * result reaches the result fields and Finish, which opens the window or logs the clock
 * difference. FSynchronized carries over between calls, so the time stamp request is skipped once
 * it has been answered.
 */
#include "app/client/update_client.h"

#include <cmath>
#include <exception>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

#include "app/client/exception_log.h"
#include "app/client/update_service.h"
#include "app/foundation/my_log.h"
#include "platform/loop_bridge.h"
#include "app/foundation/sys_utils.h"
#include "app/net/http_utils.h"
#include "platform/date_time.h"
#include "platform/singletons.h"
#include "platform/thread_check.h"

namespace {

constexpr char kErrorTag[] = "Error";
constexpr char kContentType[] = "application/json; charset=UTF-8";
constexpr char kTimeDifferenceLine[] =
    "로컬시간=%s|로컬시간2=%s|서버시간=%s|차이1(초)=%.1n|차이2(초)=%.1n";
// TDateTime counts in days, so a difference times this gives seconds: 0.001 * 86400 = 86.4 s.
constexpr double kSecondsPerDay = 86400.0;

void LogError(std::string_view format, std::initializer_list<platform::FormatArg> args) {
  MyDebug().DebugOutput(format, args, false, true, kErrorTag);
}

}  // namespace

// What the worker brings back, as plain values, so that it never touches the client's fields. The
// stages fill it in order: Responded can only be true when Synchronized is.
struct TUpdateClient::TExchange {
  bool Synchronized = false;  // the time stamp answered (now or before)
  bool Responded = false;     // the service call got an answer
  int StatusCode = 0;
  std::string Error;  // why nothing usable came
  TCheckUpdate2Answer Answer;
  platform::TDateTime LocalTime1 = 0;
  platform::TDateTime LocalTime2 = 0;
};

// A copy of the inputs, made on the calling thread before the worker starts.
struct TUpdateClient::TExchangeRequest {
  std::string timestampUrl;
  std::string checkUrl;
  std::string body;
  bool synchronized;
  int timeoutMs;
};

TUpdateClient::TExchange TUpdateClient::RunRequests(const TExchangeRequest& request,
                                                    std::stop_token stop) {
  TExchange exchange;
  if (!request.synchronized) {
    std::string text;
    const THttpResult answer = HttpGetText(request.timestampUrl, TTextEncoding::UTF8, "", text,
                                           request.timeoutMs, stop);
    int64_t timestamp = 0;
    if (!answer.IsOk()) {
      exchange.Error = answer.Failed() ? answer.Error : "status " + std::to_string(answer.StatusCode);
      return exchange;
    }
    // An answer that arrives but is no number, such as an HTML page, also counts as a failed
    // synchronisation. The number itself is not passed on.
    if (!ReadServerTimestamp(text, timestamp)) {
      exchange.Error = "the time stamp is not a number";
      return exchange;
    }
  }
  exchange.Synchronized = true;
  // Read directly before and after the call, so the two local times bracket the moment at which
  // the server answered.
  exchange.LocalTime1 = platform::Now();
  std::string body;
  const THttpResult answer =
      HttpPostText(request.checkUrl, kContentType, request.body, body, request.timeoutMs, stop);
  exchange.LocalTime2 = platform::Now();
  if (answer.Failed()) {
    exchange.Error = answer.Error;
    return exchange;
  }
  // An answer of whatever HTTP status counts as a response, and its body is read even then:
  // Execute wants the service's own error text before it looks at the status.
  exchange.Responded = true;
  exchange.StatusCode = answer.StatusCode;
  exchange.Answer = ReadCheckUpdate2Answer(body);
  return exchange;
}

TUpdateClient::TUpdateClient(platform::MessageLoop* loop) : FLoop(loop) {}

TUpdateClient::~TUpdateClient() = default;

TUpdateClient& TUpdateClient::Instance() { return platform::Singleton<TUpdateClient>::Instance(); }

TUpdateClient::TExchange TUpdateClient::RunExchange(const std::string& clientName,
                                                    const std::string& clientVersion) {
  const TExchangeRequest request{
      UpdateServiceUrl(FServerHost, FServerPort, FModelRootName, kUpdateTimestampPath),
      UpdateServiceUrl(FServerHost, FServerPort, FModelRootName, kCheckUpdate2Path),
      CheckUpdate2Request(clientName, clientVersion), FSynchronized, FTimeoutMs};

  platform::MessageLoop* loop = FLoop != nullptr ? FLoop : platform::MessageLoop::Current();
  // With no loop of this thread to run, the call simply blocks. The worker may use references to
  // the locals because join comes before the return.
  if (loop == nullptr || !loop->IsLoopThread()) {
    TExchange exchange;
    std::jthread([&](std::stop_token stop) { exchange = RunRequests(request, stop); })
        .join();
    return exchange;
  }

  // The loop keeps running (timers, posted work) while the worker talks to the server.
  auto result = std::make_shared<std::optional<TExchange>>();
  // The result is shared with the posted task, so the task never writes into a stack frame that is
  // gone. An empty optional means that nothing has been delivered yet.
  auto bridge = std::make_shared<platform::LoopPoster<TUpdateClient>>(
      this, loop->GetTaskRunner(), "TUpdateClient.Deliver");
  std::jthread worker([bridge, request, result, loop](std::stop_token stop) {
    TExchange exchange = RunRequests(request, stop);
    bridge->PostToClient([result, loop, exchange = std::move(exchange)](TUpdateClient&) {
      *result = exchange;
      loop->Quit();
    });
  });
  bool quitAsked = false;  // by someone else while the loop ran here
  // Run can also return because other code asked the loop to quit. The wait goes on regardless,
  // since the worker has not delivered yet.
  while (!result->has_value()) {
    loop->Run();
    if (!result->has_value()) quitAsked = true;
  }
  bridge->Detach();
  // The quit consumed above is asked for again, so that the outer Run ends as well.
  if (quitAsked) loop->Quit();
  return **result;
}

bool TUpdateClient::Execute(const std::string& serverHost, int serverPort,
                            const std::string& modelRootName, const std::string& projectTitle,
                            const std::string& clientName, const std::string& clientVersion,
                            const std::string& serviceContract) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  FServerHost = serverHost;
  FServerPort = serverPort;
  FProjectTitle = projectTitle;
  FModelRootName = modelRootName;
  FServiceContract = serviceContract;
  // Cleared before the exchange, so a failed check does not leave the previous call's update or
  // addresses behind.
  FUpdateNeeded = false;
  FDownUrl.clear();
  FNoticeUrl.clear();

  const TExchange exchange = RunExchange(clientName, clientVersion);
  if (!exchange.Synchronized) {
    LogError("TUpdateClient.Execute|Synchronize|%s", {exchange.Error});
    return false;
  }
  FSynchronized = true;
  if (!exchange.Responded) {
    LogError("TUpdateClient.Execute|CheckUpdate2|%s", {exchange.Error});
    return false;
  }
  const TCheckUpdate2Answer& answer = exchange.Answer;
  // Tested before the status, so an error answer sent with, say, status 500 is logged with its
  // code and text and not just as a bad status.
  if (answer.Kind == TCheckUpdate2Answer::TKind::Error) {
    LogError("TUpdateClient.Execute|CheckUpdate2|errorCode=%d|errorText=%s",
             {answer.ErrorCode, answer.ErrorText});
    return false;
  }
  if (answer.Kind != TCheckUpdate2Answer::TKind::Result || exchange.StatusCode != 200) {
    LogError("TUpdateClient.Execute|CheckUpdate2|status=%d|the answer is not a result",
             {exchange.StatusCode});
    return false;
  }
  FUpdateNeeded = answer.UpdateNeeded;
  FDownUrl = answer.DownUrl;
  FNoticeUrl = answer.NoticeUrl;
  Finish(exchange);
  return true;
}

void TUpdateClient::Finish(const TExchange& exchange) {
  // The service has answered: whatever fails from here on leaves the result true.
  try {
    const TUpdateOutJson out = ReadUpdateOutJson(exchange.Answer.OutJson);
    if (FUpdateNeeded) {
      if (!FShowUpdateForm) {
        LogError("TUpdateClient.Execute|no update window", {});
        return;
      }
      // The result fields are already set here, so the handler may also read them through the
      // getters.
      FShowUpdateForm(FProjectTitle, FDownUrl, FNoticeUrl, out.UpdateFileSize);
      return;
    }
    if (!out.ServerTime) return;
    // The gap is logged against both local times. If the server's clock reads 5 s past LocalTime1
    // and the call took 2 s, the line shows 5.0 and 3.0.
    const platform::TDateTime serverTime = *out.ServerTime;
    MyDebug().DebugOutput(
        kTimeDifferenceLine,
        {DateTimeToText(exchange.LocalTime1, true), DateTimeToText(exchange.LocalTime2, true),
         DateTimeToText(serverTime, true),
         std::fabs(serverTime - exchange.LocalTime1) * kSecondsPerDay,
         std::fabs(serverTime - exchange.LocalTime2) * kSecondsPerDay},
        true);
  } catch (const std::exception& e) {
    client_detail::LogClientException("TUpdateClient", "Execute", e.what());
  } catch (...) {
    client_detail::LogClientException("TUpdateClient", "Execute", "unknown exception");
  }
}
