#pragma once
// TStockInfoBrowser: a window's company page in its embedded browser: the page loader, the text
// last shown and the company's picture decoded for the window. Answers count only while the
// window still shows their stock (the window's own check: its stock may change before a load
// starts). UI thread only; the browser outlives it.

#include <functional>
#include <memory>
#include <string>

#include "app/forms/chart_tools/stock_info_page.h"

class QPixmap;
namespace platform::qt {
class TEdgeBrowser;
}

namespace StockInfo {

class TStockInfoPageLoader;

class TStockInfoBrowser {
 public:
  using TIsCurrentStock = std::function<bool(const std::string& stockCode)>;
  // The company's picture; null when the window shows its fallback picture.
  using TOnPicture = std::function<void(const QPixmap* picture)>;

  TStockInfoBrowser(platform::qt::TEdgeBrowser* browser, TStockInfoPageOptions options,
                    TIsCurrentStock isCurrentStock, TOnPicture onPicture);
  ~TStockInfoBrowser();
  TStockInfoBrowser(const TStockInfoBrowser&) = delete;
  TStockInfoBrowser& operator=(const TStockInfoBrowser&) = delete;

  // The pages' own pictures stay hidden from now on: the window shows the company's picture
  // beside the page.
  static void HidePageImages(platform::qt::TEdgeBrowser& browser);

  // The stock's page from the data server; an earlier load's answers are dropped.
  void Load(const std::string& stockCode);
  // Drops the answers still to come, forgets the text and shows a blank page.
  void Clear();
  // The page or its picture is still being fetched.
  bool Busy() const;
  // The text last shown; empty until a page arrives.
  const std::string& Html() const { return FHtml; }

 private:
  platform::qt::TEdgeBrowser* FBrowser;
  std::string FHtml;
  std::unique_ptr<TStockInfoPageLoader> FLoader;
};

}  // namespace StockInfo
