/*
 * Runs one download on a worker thread and brings its result back to the getter's loop. Start
 * copies the settings into the worker, so a setter called during a run affects only the next one.
 * The worker shares just the TProgress sizes with the getter and posts ReportProgress and Finish
 * as tasks, and these fire the events. FThread stays set from Start until Finish has run, which is
 * what keeps a second download from starting in between.
 */
#include "app/client/http_get.h"

#include <atomic>
#include <cstdio>
#include <system_error>
#include <utility>

#include "app/net/http_utils.h"
#include "platform/files.h"

namespace {

constexpr int kDefaultTimeoutMs = 30000;
constexpr int kStatusOk = 200;
constexpr char kPartSuffix[] = ".part";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// Written by the worker and read on the loop's thread, hence the atomics.
struct THTTPGet::TProgress {
  std::atomic<int64_t> total{0};
  std::atomic<int64_t> read{0};
  std::atomic<bool> posted{false};  // a report waits on the loop
};

struct THTTPGet::TOutcome {
  std::shared_ptr<TProgress> progress;  // identifies the run
  bool toFile = false;
  bool result = false;
  int64_t fileSize = 0;  // the content length, 0 without one
  std::filesystem::path fileName;
  std::string text;
};

namespace {

// The worker's copy of the getter's settings and what it found; it runs on its own thread and
// reaches the getter only through posted tasks.
class THTTPGetThread {
 public:
  THTTPGetThread(THttpStreamRequest request, bool toFile, bool binaryData, int64_t maxSize,
                 std::filesystem::path fileName)
      : FRequest(std::move(request)),
        FToFile(toFile),
        FBinaryData(binaryData),
        FMaxSize(maxSize),
        FFileName(std::move(fileName)) {}

  // Runs the transfer, telling `progress` of every block; true when it succeeded.
  bool Run(std::stop_token stop, const std::function<void(int64_t total, int64_t read)>& progress) {
    std::unique_ptr<std::FILE, FileCloser> file;
    std::filesystem::path part = FFileName;
    // += appends to the name itself, so "a.zip" becomes "a.zip.part" in the same folder; /= would
    // make it a path below the target.
    part += kPartSuffix;
    bool writeFailed = false;
    const THttpStreamResult answer = HttpStream(
        FRequest,
        [&](const THttpStreamHead& head, std::string_view block) {
          // Returning false stops the transfer. This test comes before the file is opened, so a
          // refused answer creates no file.
          if (head.StatusCode != kStatusOk) return false;
          if (head.ContentLength < 0 && FBinaryData) return false;
          FTFileSize = head.ContentLength < 0 ? 0 : head.ContentLength;
          if (FToFile && !file) {
            file.reset(std::fopen(part.c_str(), "wb"));
            if (!file) {
              writeFailed = true;
              return false;
            }
          }
          if (FToFile) {
            if (std::fwrite(block.data(), 1, block.size(), file.get()) != block.size()) {
              writeFailed = true;
              return false;
            }
          } else {
            FTStringResult.append(block);
          }
          BytesReaded += static_cast<int64_t>(block.size());
          progress(FTFileSize, BytesReaded);
          // Checked after the block is stored. With a limit of 1000, two blocks of 600 bytes stop
          // at 1200, while exactly 1000 bytes still pass.
          return FMaxSize <= 0 || BytesReaded <= FMaxSize;
        },
        std::move(stop));

    const bool answered = answer.IsOk() && !writeFailed;
    if (!FToFile) {
      FTResult = answered && BytesReaded > 0;
      return FTResult;
    }
    if (answered && !file && answer.Head.ContentLength == 0) {
      // An empty body comes without a block: the file is made here.
      file.reset(std::fopen(part.c_str(), "wb"));
    }
    // release() gives up ownership first, so that FileCloser does not close the file again. The
    // result of fclose counts because buffered bytes may be written only then.
    const bool closed = file && std::fclose(file.release()) == 0;
    // The rename stands last in the chain, so the target's name appears only after the closing and
    // the byte count have proved right. If the rename fails, the download fails too.
    FTResult = answered && closed && answer.Head.ContentLength >= 0 &&
               BytesReaded == answer.Head.ContentLength &&
               platform::RenameNoReplace(part, FFileName);
    if (!FTResult) {
      // The error is ignored, since there may be no part file at all.
      std::error_code ignored;
      std::filesystem::remove(part, ignored);
    }
    return FTResult;
  }

  int64_t FileSize() const { return FTFileSize; }
  std::string TakeText() { return std::move(FTStringResult); }

 private:
  const THttpStreamRequest FRequest;
  const bool FToFile;
  const bool FBinaryData;
  const int64_t FMaxSize;
  const std::filesystem::path FFileName;
  bool FTResult = false;
  int64_t FTFileSize = 0;
  int64_t BytesReaded = 0;
  std::string FTStringResult;
};

}  // namespace

THTTPGet::THTTPGet(platform::MessageLoop* loop)
    : FTimeoutMs(kDefaultTimeoutMs),
      FBridge(std::make_shared<platform::LoopPoster<THTTPGet>>(
          this, platform::TaskRunner::For(loop != nullptr ? loop : platform::MessageLoop::Current()),
          "THTTPGet.Deliver")) {}

THTTPGet::~THTTPGet() {
  // Detach comes first, so that tasks still waiting on the loop no longer reach a getter that is
  // being destroyed.
  FBridge->Detach();
  if (FThread) FThread->request_stop();
  FThread.reset();  // joins: the transfer ends within about a second of the stop request
}

void THTTPGet::GetFile() { Start(true); }

void THTTPGet::GetString() { Start(false); }

void THTTPGet::Abort() {
  FResult = false;
  if (!FThread) return;
  // The worker may have succeeded already, with its outcome waiting on the loop; the flag lets
  // Finish turn that into a failure.
  FAborted = true;
  FThread->request_stop();
}

void THTTPGet::Start(bool toFile) {
  if (FThread) return;
  FResult = false;
  FAborted = false;
  THttpStreamRequest request;
  request.Url = FURL;
  request.PostQuery = FPostQuery;
  request.Referer = FReferer;
  request.Agent = FAgent;
  request.UserName = FUserName;
  request.Password = FPassword;
  request.NoCache = !FUseCache;
  request.TimeoutMs = FTimeoutMs;

  // A new object for each run, so its address also tells Finish which run an outcome belongs to.
  auto progress = std::make_shared<TProgress>();
  FProgress = progress;
  auto worker = std::make_shared<THTTPGetThread>(std::move(request), toFile, FBinaryData, FMaxSize,
                                                 FFileName);
  // Only web addresses are fetched, and a file needs a name to go to.
  const bool canRun = platform::IsWebAddress(FURL) && (!toFile || !FFileName.empty());
  FThread = std::make_unique<std::jthread>(
      [bridge = FBridge, worker, progress, toFile, canRun,
       fileName = FFileName](std::stop_token stop) {
        TOutcome outcome;
        outcome.progress = progress;
        outcome.toFile = toFile;
        outcome.fileName = fileName;
        // A refused request still posts its outcome, so OnError comes through the loop as for any
        // failure and not from inside Start.
        if (canRun) {
          outcome.result = worker->Run(stop, [&](int64_t total, int64_t read) {
            progress->total = total;
            progress->read = read;
            // At most one report waits at a time: three blocks arriving before the loop gets to it
            // give one event with the latest sizes.
            if (progress->posted.exchange(true)) return;
            bridge->PostToClient([](THTTPGet& getter) { getter.ReportProgress(); });
          });
        }
        outcome.fileSize = worker->FileSize();
        outcome.text = worker->TakeText();
        bridge->PostToClient([outcome = std::move(outcome)](THTTPGet& getter) {
          getter.Finish(outcome);
        });
      });
}

void THTTPGet::ReportProgress() {
  if (!FProgress) return;
  // Cleared before the sizes are read: a block that arrives after this posts a new report. In the
  // reverse order its sizes could go unreported.
  FProgress->posted = false;
  if (FOnProgress) FOnProgress(this, FProgress->total, FProgress->read);
}

void THTTPGet::Finish(const TOutcome& outcome) {
  if (outcome.progress != FProgress) return;
  // Joins the worker and ends Running before any event fires, so a handler can start the next
  // download.
  FThread.reset();
  FProgress.reset();
  // An aborted download stays failed, whatever the worker found before it stopped.
  FResult = outcome.result && !FAborted;
  if (!FResult) {
    if (FOnError) FOnError(this);
    return;
  }
  if (outcome.toFile) {
    if (FOnDoneFile) FOnDoneFile(this, outcome.fileName, outcome.fileSize);
  } else if (FOnDoneString) {
    FOnDoneString(this, outcome.text);
  }
}
