#pragma once
// TTradingQuotePanel: the order window's quotes: the order book column (the book, the auction's
// expected values, the fill-strength bar and the recent executions) and the quote labels it
// builds for the window's summary page and its trade column. A click on a price of the book, an
// execution or a price label hands that price on. UI thread only.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/foundation/data/stock_items.h"
#include "platform/date_time.h"

class QLabel;
class QProgressBar;
class TCheVST;
class THogaVST;
namespace OpenApi::Data::CheItems {
struct TCheItem;
}
namespace OpenApi::Data::TradeItems {
class TTradeItem;
}
namespace OpenApi::Libs::Types {
class THogaLines;
}
namespace platform {
class Timer;
}
namespace platform::qt {
class TVirtualStringTree;
}

class TTradingQuotePanel final : public QWidget {
 public:
  using TTradeItem = OpenApi::Data::TradeItems::TTradeItem;

  static constexpr int kColumnWidth = 480;
  static constexpr int kHogaLines = 10;
  static constexpr int kCheRows = 24;
  static constexpr int kCheProgressMax = 150;
  static constexpr int kCheSpectrumIntervalMs = 500;
  static constexpr int kCheSpectrumMinGapMs = 250;

  explicit TTradingQuotePanel(QWidget* parent);
  ~TTradingQuotePanel() override;

  // The summary page and the trade column's labels; the window places them.
  QWidget* BuildSisePage(QWidget* parent);
  QWidget* BuildTradeLabels(QWidget* parent);
  // The order book and the executions list.
  void CreateLists();
  void SetOnPrice(std::function<void(int64_t price)> handler) { FOnPrice = std::move(handler); }

  // A stock name label of the window's stock rows, kept with the quote labels.
  QLabel* AddNameLabel(QWidget* parent, const std::string& name);
  void SetItemCode(const std::string& stockCode);
  // The master entry and the trade item the labels show (either may be null).
  void SetItems(TStockItemPtr stockItem, std::shared_ptr<TTradeItem> tradeItem);
  // Refreshes the master's labels; false (all zeros) without a master entry with a price.
  bool UpdateStockItemUI();
  void UpdateTradeLabels(const OpenApi::Data::CheItems::TCheItem* cheItem);
  void ClearTradeLabels();
  void UpdateDongsiHoga(const OpenApi::Libs::Types::THogaLines& hogaLines);
  void HideDongsiHoga();
  void SetConnected(bool connected);
  // A price read from a label, handed on; the book's name label shows no price.
  void PriceFromLabel(const QLabel* label);

  // The fill-strength bar moves only after the window was activated today.
  void UpdateCheSpectrum(int64_t volume, int side);
  platform::TDateTime LastActivateTime() const { return FLastActivateTime; }
  void SetLastActivateTime(platform::TDateTime value) { FLastActivateTime = value; }
  QProgressBar* CheProgressBar() const { return FCheProgressBar; }
  bool IsCheSpectrumTimerRunning() const;
  int CheSpectrumPosition() const { return FCheSpectrumPosition; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* Label(const char* name) const;
  QLabel* AddLabel(QWidget* parent, const char* name);
  void PaintCheProgress();

  std::function<void(int64_t)> FOnPrice;
  TStockItemPtr FStockItem;
  std::shared_ptr<TTradeItem> FTradeItem;
  platform::TDateTime FLastActivateTime = 0;
  platform::TDateTime FLastCheSpectrumTime = 0;
  int FCheSpectrumPosition = 0;

  std::map<std::string, QLabel*> FLabels;  // by object name
  QLabel* FConnStatusLabel2 = nullptr;
  QWidget* FDongsiHogaPanel = nullptr;
  QProgressBar* FCheProgressBar = nullptr;
  platform::qt::TVirtualStringTree* FHogaTree = nullptr;
  platform::qt::TVirtualStringTree* FCheTree = nullptr;
  std::unique_ptr<THogaVST> FHogaVST;
  std::unique_ptr<TCheVST> FCheVST;
  std::unique_ptr<platform::Timer> FCheSpectrumTimer;
};
