/*
 * Downloads a page and then its picture on one worker thread per Load, and posts the results back
 * to the loader's loop. A generation number travels with each posted answer, and Deliver drops it
 * when a later Load or Cancel has raised the number. Workers reach the loader only through the
 * shared block, whose pointer the destructor clears before it joins them. Finished workers stay in
 * the list until the next Cancel or Load prunes them.
 */
#include "app/forms/chart_tools/stock_info_loader.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/foundation/my_log.h"
#include "app/net/http_utils.h"
#include "platform/message_loop.h"

namespace StockInfo {

namespace {

constexpr char kStockInfoTag[] = "기업정보";

uint64_t TickCount() {
  // The steady clock never runs backwards, so a later load does not get a smaller tick in its URL.
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

struct TFetched {
  bool Ok = false;
  bool TooLarge = false;
  std::string ContentType;
  std::string Body;
};

// One GET; the body is kept up to maxBytes (0: no bound), beyond that the transfer stops.
TFetched Fetch(const std::string& url, size_t maxBytes, std::stop_token stop) {
  TFetched fetched;
  THttpStreamRequest request;
  request.Url = url;
  const THttpStreamResult result = HttpStream(
      request,
      [&](const THttpStreamHead& head, std::string_view block) {
        // Blocks of an error answer are read but not kept, so its body stays empty.
        if (head.StatusCode != 200) return true;
        // Checked before appending, so the body never passes the bound: with 2,097,152 allowed,
        // exactly that many bytes are kept and one more stops the transfer.
        if (maxBytes > 0 && fetched.Body.size() + block.size() > maxBytes) {
          fetched.TooLarge = true;
          return false;
        }
        fetched.Body.append(block);
        return true;
      },
      std::move(stop));
  fetched.Ok = result.IsOk() && !fetched.TooLarge;
  fetched.ContentType = result.Head.ContentType;
  if (!fetched.Ok) fetched.Body.clear();
  return fetched;
}

}  // namespace

// What the workers reach of the loader: its loop's runner, and the loader while it lives.
struct TStockInfoPageLoader::TShared {
  std::mutex Mutex;  // guards Loader
  TStockInfoPageLoader* Loader = nullptr;
  platform::TaskRunner Runner;
};

struct TStockInfoPageLoader::TWorker {
  // Declared before Thread, so it is destroyed after the jthread has joined and the worker can
  // still set it.
  std::atomic<bool> Done{false};
  std::jthread Thread;
};

TStockInfoPageLoader::TStockInfoPageLoader(TStockInfoPageOptions options,
                                           platform::MessageLoop* loop)
    : FOptions(options), FShared(std::make_shared<TShared>()) {
  FShared->Loader = this;
  FShared->Runner =
      platform::TaskRunner::For(loop != nullptr ? loop : platform::MessageLoop::Current());
}

TStockInfoPageLoader::~TStockInfoPageLoader() {
  {
    // Cleared before the workers are joined: a task already posted to the loop then finds null and
    // does nothing.
    std::scoped_lock lock(FShared->Mutex);
    FShared->Loader = nullptr;
  }
  // Each jthread asks its worker to stop and waits for it.
  FWorkers.clear();
}

void TStockInfoPageLoader::Cancel() {
  // Raising the number drops answers already queued on the loop; the stop requests below only
  // signal the workers and do not wait for them.
  ++FGeneration;
  for (const auto& worker : FWorkers) worker->Thread.request_stop();
  PruneWorkers();
}

bool TStockInfoPageLoader::Busy() const {
  for (const auto& worker : FWorkers) {
    if (!worker->Done.load()) return true;
  }
  return false;
}

void TStockInfoPageLoader::PruneWorkers() {
  // Erasing a worker joins its thread. Done is set as the worker's last step, so that join is
  // short and does not hold the loop.
  std::erase_if(FWorkers,
                [](const std::unique_ptr<TWorker>& worker) { return worker->Done.load(); });
}

void TStockInfoPageLoader::Deliver(uint64_t generation,
                                   const std::function<void(TStockInfoPageLoader&)>& fn) {
  // If stock A was loaded as generation 1 and stock B as 2, A's answers still carry 1 and are
  // dropped here.
  if (generation == FGeneration) fn(*this);
}

void TStockInfoPageLoader::Load(const std::string& stockCode, const std::string& hostURL) {
  Cancel();
  if (!FShared->Runner.IsAlive()) return;
  const uint64_t generation = FGeneration;
  const std::string pageURL = StockInfoPageURL(hostURL, stockCode, TickCount());
  auto worker = std::make_unique<TWorker>();
  // The raw pointer stays valid after the move into FWorkers, since the object itself does not
  // move and is freed only after its thread has joined.
  TWorker* self = worker.get();
  const TStockInfoPageOptions options = FOptions;
  worker->Thread = std::jthread([shared = FShared, self, generation, stockCode, hostURL, pageURL,
                                 options](std::stop_token stop) {
    const auto post = [&](std::function<void(TStockInfoPageLoader&)> fn) {
      // The task holds its own reference to the shared block, which may outlive the loader.
      shared->Runner.Post([shared, generation, fn = std::move(fn)] {
        TStockInfoPageLoader* loader = nullptr;
        {
          std::scoped_lock lock(shared->Mutex);
          loader = shared->Loader;
        }
        if (loader != nullptr) loader->Deliver(generation, fn);
      });
    };
    const TFetched fetched = Fetch(pageURL, kMaxPageBytes, stop);
    if (fetched.TooLarge) {
      post([stockCode](TStockInfoPageLoader&) {
        MyDebug().DebugOutput("refused: page above 2 MiB|" + stockCode, false, true, kStockInfoTag);
      });
    }
    const std::string text = DecodeStockInfoText(fetched.Body, fetched.ContentType);
    const TStockInfoPage page = ReadStockInfoPage(text, hostURL, options);
    // A failed or refused fetch has an empty body and so an empty Html; it ends here with neither
    // a page nor a picture reported.
    if (page.Html.empty() || stop.stop_requested()) {
      self->Done = true;
      return;
    }
    // Posted before the picture is fetched, so the text does not wait for a slow picture.
    post([stockCode, pageURL, page](TStockInfoPageLoader& loader) {
      if (loader.FOnPage) loader.FOnPage(stockCode, pageURL, page);
    });
    TFetched picture;
    if (page.PictureAllowed) {
      picture = Fetch(StockInfoPictureURL(hostURL, page.PictureName), 0, stop);
    }
    // Without an allowed name picture.Ok keeps its false default. With a minimum of 1024, a 1023
    // byte picture also counts as not loaded.
    const bool loaded = picture.Ok && picture.Body.size() >= options.MinPictureBytes;
    if (!stop.stop_requested()) {
      post([stockCode, loaded, bytes = loaded ? std::move(picture.Body) : std::string()](
               TStockInfoPageLoader& loader) {
        if (loader.FOnPicture) loader.FOnPicture(stockCode, loaded, bytes);
      });
    }
    self->Done = true;
  });
  FWorkers.push_back(std::move(worker));
}

}  // namespace StockInfo
