#pragma once
// TStockInfoPane: the order window's company page: the company's page from the data server in
// an embedded browser, and beside it a grid of four boxes: the company's picture (or the fallback
// picture) and the three data lists of the stock (company results, major holders, executives).
// The pane holds the company's page; the grid can stand elsewhere (the order window puts it where
// its chart stands on the quote page). A stock change loads the page after a short pause, so that
// scrolling through stocks loads only the last. UI thread only.

#include <QWidget>
#include <memory>
#include <string>

#include "app/foundation/data/stock_items.h"

class QLabel;
class QPixmap;
namespace Client::VST {
class TCorpPerfSPVST;
class TMajorStockHolderVST;
class TExecutivesVST;
}  // namespace Client::VST
namespace StockInfo {
class TStockInfoBrowser;
}
namespace platform {
class Timer;
}
namespace platform::qt {
class TEdgeBrowser;
}

class TStockInfoPane final : public QWidget {
 public:
  static constexpr int kLoadStockInfoPageIntervalMs = 100;

  // The grid is made a child of gridParent; without one it stands in the pane, beside the
  // company's page.
  TStockInfoPane(QWidget* parent, QWidget* gridParent = nullptr);
  ~TStockInfoPane() override;

  // The page loader; made once the window's lists exist.
  void CreateLoader();
  void LoadData();
  // The data lists follow the stock at once, the page after the pause.
  void SetStock(const std::string& stockCode, TStockItemPtr stockItem);
  void Filter(const std::string& filter);
  void LoadStockInfoPage();

  platform::qt::TEdgeBrowser* StockInfoBrowser() const { return FStockInfoBrowser; }
  // The grid of the picture and the three lists.
  QWidget* Grid() const { return FGrid; }
  // The text last shown; empty until a page arrives.
  const std::string& StockInfoHtml() const;
  // The company's own picture is shown (else the fallback picture).
  bool StockPictureShown() const;
  bool StockInfoLoading() const;

 private:
  // Null: the fallback picture.
  void ShowStockPicture(const QPixmap* picture);

  std::string FStockCode;
  TStockItemPtr FStockItem;
  platform::qt::TEdgeBrowser* FStockInfoBrowser = nullptr;
  QWidget* FGrid = nullptr;
  QLabel* FStockImage = nullptr;
  QLabel* FATImage = nullptr;
  std::unique_ptr<Client::VST::TCorpPerfSPVST> FCorpPerfSPVST;
  std::unique_ptr<Client::VST::TMajorStockHolderVST> FMajorStockHolderVST;
  std::unique_ptr<Client::VST::TExecutivesVST> FExecutivesVST;
  std::unique_ptr<StockInfo::TStockInfoBrowser> FStockInfoWeb;
  std::unique_ptr<platform::Timer> FLoadStockInfoPageTimer;
};
