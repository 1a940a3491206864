#pragma once
// THTTPGet: one HTTP download at a time on a worker thread (THTTPGetThread), into a file or a
// text. The worker never touches the getter: progress and the end are posted to the getter's
// loop, where the events run; a getter destroyed first stops its worker and hears nothing more.
// A file is written under a temporary name beside the target and renamed over nothing once it
// is complete, so a broken download never leaves a file of the target's name. Only http and
// https addresses are fetched. User-interface thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/loop_bridge.h"
#include "platform/message_loop.h"

class THTTPGet {
 public:
  static constexpr const char* kDefaultAgent = "UtilMind HTTPGet";

  using TOnProgress = std::function<void(THTTPGet* sender, int64_t totalSize, int64_t readed)>;
  using TOnDoneFile =
      std::function<void(THTTPGet* sender, const std::filesystem::path& fileName, int64_t fileSize)>;
  using TOnDoneString = std::function<void(THTTPGet* sender, const std::string& result)>;
  using TOnError = std::function<void(THTTPGet* sender)>;

  // Posts to `loop` (or the calling thread's loop).
  explicit THTTPGet(platform::MessageLoop* loop = nullptr);
  ~THTTPGet();
  THTTPGet(const THTTPGet&) = delete;
  THTTPGet& operator=(const THTTPGet&) = delete;

  const std::string& Agent() const { return FAgent; }
  void SetAgent(std::string value) { FAgent = std::move(value); }
  // Without a content length in the answer the transfer stops at once, as a failure.
  bool BinaryData() const { return FBinaryData; }
  void SetBinaryData(bool value) { FBinaryData = value; }
  const std::string& URL() const { return FURL; }
  void SetURL(std::string value) { FURL = std::move(value); }
  // False asks caches on the way for a fresh copy.
  bool UseCache() const { return FUseCache; }
  void SetUseCache(bool value) { FUseCache = value; }
  const std::filesystem::path& FileName() const { return FFileName; }
  void SetFileName(std::filesystem::path value) { FFileName = std::move(value); }
  const std::string& UserName() const { return FUserName; }
  void SetUserName(std::string value) { FUserName = std::move(value); }
  void SetPassword(std::string value) { FPassword = std::move(value); }
  // Sent as a form-encoded POST body when not empty.
  const std::string& PostQuery() const { return FPostQuery; }
  void SetPostQuery(std::string value) { FPostQuery = std::move(value); }
  const std::string& Referer() const { return FReferer; }
  void SetReferer(std::string value) { FReferer = std::move(value); }
  // A body that grows beyond this many bytes stops the transfer, as a failure; 0: no limit.
  int64_t MaxSize() const { return FMaxSize; }
  void SetMaxSize(int64_t value) { FMaxSize = value; }
  // Time-out of the connection and of the wait for data, in milliseconds.
  int TimeoutMs() const { return FTimeoutMs; }
  void SetTimeoutMs(int value) { FTimeoutMs = value; }

  void SetOnProgress(TOnProgress handler) { FOnProgress = std::move(handler); }
  void SetOnDoneFile(TOnDoneFile handler) { FOnDoneFile = std::move(handler); }
  void SetOnDoneString(TOnDoneString handler) { FOnDoneString = std::move(handler); }
  void SetOnError(TOnError handler) { FOnError = std::move(handler); }

  // Starts a download into FileName; nothing while one is running. It succeeds when an answer
  // with status 200 and a content length brought exactly that many bytes.
  void GetFile();
  // The same into a text; it succeeds when an answer with status 200 brought any byte.
  void GetString();
  // Asks the worker to stop and marks the result failed; OnError follows when it has ended.
  void Abort();

  bool Running() const { return FThread != nullptr; }
  // The result of the last download.
  bool Result() const { return FResult; }

 private:
  struct TProgress;
  struct TOutcome;

  void Start(bool toFile);
  void ReportProgress();
  void Finish(const TOutcome& outcome);

  std::string FAgent = kDefaultAgent;
  bool FBinaryData = false;
  std::string FURL;
  bool FUseCache = false;
  std::filesystem::path FFileName;
  std::string FUserName;
  std::string FPassword;
  std::string FPostQuery;
  std::string FReferer;
  int64_t FMaxSize = 0;
  int FTimeoutMs;
  TOnProgress FOnProgress;
  TOnDoneFile FOnDoneFile;
  TOnDoneString FOnDoneString;
  TOnError FOnError;

  bool FResult = false;
  bool FAborted = false;  // the running download was aborted
  std::shared_ptr<TProgress> FProgress;  // the running worker's latest sizes
  std::shared_ptr<platform::LoopPoster<THTTPGet>> FBridge;
  std::unique_ptr<std::jthread> FThread;  // the running worker, or null
};
