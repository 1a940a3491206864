#pragma once
// TStockInfoPageLoader: fetches a stock's company page and then its picture on a worker thread,
// so a slow server never holds the window, and hands both to the loop it was made on. Only the
// latest Load reports: an answer for a stock loaded before is dropped. A page above
// StockInfo::kMaxPageBytes is refused and logged. Made, used and destroyed on its loop's thread;
// destruction stops the workers and waits for them (each stops within about a second).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/chart_tools/stock_info_page.h"

namespace platform {
class MessageLoop;
}

namespace StockInfo {

class TStockInfoPageLoader {
 public:
  // A page that was read; nothing for an empty, failed or refused answer.
  using TOnPage = std::function<void(const std::string& stockCode, const std::string& pageURL,
                                     const TStockInfoPage& page)>;
  // After each page: loaded false (the fallback picture) without an allowed picture name, for a
  // failed download and for one below the options' MinPictureBytes.
  using TOnPicture =
      std::function<void(const std::string& stockCode, bool loaded, const std::string& bytes)>;

  explicit TStockInfoPageLoader(TStockInfoPageOptions options,
                                platform::MessageLoop* loop = nullptr);
  ~TStockInfoPageLoader();
  TStockInfoPageLoader(const TStockInfoPageLoader&) = delete;
  TStockInfoPageLoader& operator=(const TStockInfoPageLoader&) = delete;

  void SetOnPage(TOnPage handler) { FOnPage = std::move(handler); }
  void SetOnPicture(TOnPicture handler) { FOnPicture = std::move(handler); }

  // Starts fetching the stock's page from hostURL ("http://host[:port]"); an earlier load is
  // stopped and its answers dropped.
  void Load(const std::string& stockCode, const std::string& hostURL);
  // Drops every answer still to come.
  void Cancel();
  // A worker is still fetching (its answers may be on their way to the loop).
  bool Busy() const;

 private:
  struct TShared;
  struct TWorker;

  void Deliver(uint64_t generation, const std::function<void(TStockInfoPageLoader&)>& fn);
  void PruneWorkers();

  TStockInfoPageOptions FOptions;
  TOnPage FOnPage;
  TOnPicture FOnPicture;
  uint64_t FGeneration = 0;
  std::shared_ptr<TShared> FShared;
  std::vector<std::unique_ptr<TWorker>> FWorkers;
};

}  // namespace StockInfo
