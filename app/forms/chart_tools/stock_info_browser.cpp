/*
 * Shows a stock's company page in an embedded browser and hands its picture to the window as a
 * decoded pixmap. The constructor wires both loader callbacks; Load then starts a fetch, and an
 * answer must pass the window's stock check before it changes anything. Clear cancels the loader
 * first, so a late page cannot replace the blank one.
 */
#include "app/forms/chart_tools/stock_info_browser.h"

#include <QPixmap>
#include <utility>

#include "app/client/page_urls.h"
#include "app/forms/chart_tools/stock_info_loader.h"
#include "platform/qt/web_view.h"

namespace StockInfo {

TStockInfoBrowser::TStockInfoBrowser(platform::qt::TEdgeBrowser* browser,
                                     TStockInfoPageOptions options,
                                     TIsCurrentStock isCurrentStock, TOnPicture onPicture)
    : FBrowser(browser), FLoader(std::make_unique<TStockInfoPageLoader>(std::move(options))) {
  FLoader->SetOnPage([this, isCurrentStock](const std::string& stockCode,
                                            const std::string& pageURL,
                                            const TStockInfoPage& page) {
    if (!isCurrentStock(stockCode)) return;
    FHtml = page.Html;
    FBrowser->NavigateToString(page.Html, pageURL);
  });
  FLoader->SetOnPicture([isCurrentStock, onPicture = std::move(onPicture)](
                            const std::string& stockCode, bool loaded, const std::string& bytes) {
    if (!isCurrentStock(stockCode)) return;
    QPixmap picture;
    // A failed download and bytes Qt cannot decode both end as null. The pixmap is a local, so the
    // pointer is valid only during the callback.
    const bool shown =
        loaded && picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                       static_cast<uint>(bytes.size()));
    onPicture(shown ? &picture : nullptr);
  });
}

// Defined here because unique_ptr needs the complete TStockInfoPageLoader type to delete it.
TStockInfoBrowser::~TStockInfoBrowser() = default;

void TStockInfoBrowser::HidePageImages(platform::qt::TEdgeBrowser& browser) {
  browser.AddScriptToExecuteOnDocumentCreated(kHideImagesScript);
  // The browser is captured by reference, so it must outlive this handler.
  browser.SetOnNavigationCompleted(
      [&browser](bool, const std::string&) { browser.ExecuteScript(kHideImagesScript); });
}

void TStockInfoBrowser::Load(const std::string& stockCode) {
  FLoader->Load(stockCode, AppServerURL(""));
}

void TStockInfoBrowser::Clear() {
  FLoader->Cancel();
  FHtml.clear();
  FBrowser->NavigateToString(kBlankPage, "");
}

bool TStockInfoBrowser::Busy() const { return FLoader->Busy(); }

}  // namespace StockInfo
