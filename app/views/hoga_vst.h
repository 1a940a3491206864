#pragma once
// THogaVST: the order-book ladder of one stock in the order window: the asks from the farthest
// down to the best, then the bids from the best down to the farthest, then one totals row. Each
// level shows its volume and change, the price, its change rate and the account's open orders at
// that price, with volume bars, the day's high/open/low marks and a frame on the current price.
//
// It reads the current broker core at each use and never keeps it; it holds the stock's trade
// item and order book (shared), whose line objects live as long as the book, so rows point at
// lines without owning them. Cell values are not cached: the framework's 50 ms tick repaints
// them from the book. GUI thread only; subscribed to the broker bus from creation to destruction.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/broker/open_api_events.h"
#include "app/views/vst_base.h"

namespace OpenApi::Libs::Types {
class THogaLine;
class THogaLines;
enum class THogaLineType;
}  // namespace OpenApi::Libs::Types
namespace OpenApi::Data::TradeItems {
class TTradeItem;
}
namespace OpenApi::Data::CheItems {
struct TCheItem;
}

// The row record: a price level (kind 1) of one side, or the totals row (kind 2).
struct THogaNodeData {
  static constexpr int kLevel = 1;
  static constexpr int kTotals = 2;

  int Kind = kLevel;
  bool IsSell = false;
  int HogaIndex = 0;
  // The level's line in the held book; null when the book has fewer levels than the ladder.
  OpenApi::Libs::Types::THogaLine* HogaLine = nullptr;
};

class THogaVST : public TVSTBase {
 public:
  using THogaLine = OpenApi::Libs::Types::THogaLine;
  using THogaLines = OpenApi::Libs::Types::THogaLines;
  using TTradeItem = OpenApi::Data::TradeItems::TTradeItem;
  using THogaVSTHogaClick = std::function<void(THogaLine* hogaLine)>;

  enum Column : TColumnIndex {
    kSellVolChangeColumn = 0,
    kSellVolColumn = 1,
    kPriceColumn = 2,
    kBuyVolColumn = 3,
    kBuyVolChangeColumn = 4,
    kChangeRateColumn = 5,
    kSellMicheColumn = 6,
    kBuyMicheColumn = 7,
  };

  static constexpr int kAutoRefreshIntervalMs = 50;
  static constexpr double kDefaultHogaCellGraphRatio = 5.0;
  static constexpr TColor kSellColor = 0x00FAF3EC;
  static constexpr TColor kBuyColor = 0x00EFF1FB;
  static constexpr TColor kTotalsColor = 0x00F0F0F0;
  static constexpr TColor kSellBarColor = 0x00F2DDCC;
  static constexpr TColor kBuyBarColor = 0x00D2D8F4;
  static constexpr TColor kGridColor = 0x00CEC2B6;
  static constexpr TColor kCurrPriceFrameColor = 0x000000FF;
  static constexpr TColor kHighMarkColor = 0x00AB8AFF;
  static constexpr TColor kOpenMarkColor = 0x004CCBF4;
  static constexpr TColor kLowMarkColor = 0x00F7A97F;
  static constexpr TColor kSellMicheFontColor = 0x00FF7C18;
  static constexpr TColor kBuyMicheFontColor = 0x004A4AFF;
  static constexpr const char* kKonexMessage = "코넥스 호가는 당분간 지원하지 않습니다.";

  THogaVST(TVirtualStringTree* vst, int maxHogaLines);
  ~THogaVST() override;

  const std::string& ItemCode() const { return FItemCode; }
  // Selects the stock; a code the broker does not list empties the ladder and is forgotten, so
  // that writing it again once it is listed selects it.
  void SetItemCode(const std::string& value);
  const std::string& StockName() const { return FStockName; }
  int MaxHogaLines() const { return FMaxHogaLines; }
  void SetMaxHogaLines(int value);
  bool ShowChangeRate() const { return FShowChangeRate; }
  void SetShowChangeRate(bool value);
  bool ShowMiche() const { return FShowMiche; }
  void SetShowMiche(bool value);
  bool HogaCellGraphEnabled() const { return FHogaCellGraphEnabled; }
  void SetHogaCellGraphEnabled(bool value) { FHogaCellGraphEnabled = value; }
  double HogaCellGraphRatio() const { return FHogaCellGraphRatio; }
  void SetHogaCellGraphRatio(double value) { FHogaCellGraphRatio = value; }
  bool NodeRefreshEnabled() const { return FNodeRefreshEnabled; }
  void SetNodeRefreshEnabled(bool value) { FNodeRefreshEnabled = value; }
  bool AutoRefreshDisabled() const { return FAutoRefreshDisabled; }
  void SetAutoRefreshDisabled(bool value) { FAutoRefreshDisabled = value; }
  bool HogaUpdated() const { return FHogaUpdated; }
  void SetHogaUpdated() { SetHogaUpdated(true); }
  // A marked ladder wakes its refresh timer, which repaints it once and rests again.
  void SetHogaUpdated(bool value);
  const std::shared_ptr<TTradeItem>& TradeItem() const { return FTradeItem; }
  const std::shared_ptr<THogaLines>& HogaLines() const { return FHogaLines; }
  PVirtualNode FooterNode1() const { return FFooterNode1; }

  void SetOnClick(TNotifyEvent value) { FOnClick = std::move(value); }
  void SetOnHogaClick(THogaVSTHogaClick value) { FOnHogaClick = std::move(value); }
  void SetOnShowChangeRateChange(TNotifyEvent value) {
    FOnShowChangeRateChange = std::move(value);
  }

  void OnHogaLinesEvent(const OpenApi::Events::TOpenApiEvent<THogaLines>& event);
  void OnCheItemEvent(const OpenApi::Events::TOpenApiEvent<OpenApi::Data::CheItems::TCheItem>& event);

  THogaNodeData* Row(PVirtualNode node) const;

 protected:
  void VSTGetNodeDataSize(TBaseVirtualTree* sender, int& nodeDataSize) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTDrawText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                   TColumnIndex column, const std::string& text, const TRect& cellRect,
                   bool& defaultDraw) override;
  void VSTBeforeCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect& contentRect) override;
  void VSTAfterCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                         TColumnIndex column, const TRect& cellRect) override;
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override {}
  void VSTFocusChanging(TBaseVirtualTree* sender, PVirtualNode oldNode, PVirtualNode newNode,
                        TColumnIndex oldColumn, TColumnIndex newColumn, bool& allowed) override;
  void VSTClick(TBaseVirtualTree* sender) override;
  void VSTNodeClick(TBaseVirtualTree* sender, const THitInfo& hitInfo) override;
  void AutoRefreshTimerTimer() override;

 private:
  void RebuildNodes();
  // The line of a price-level row whose price is above 0, else null.
  const THogaLine* PricedLine(const THogaNodeData& row) const;
  double ChangeRateOf(int64_t price) const;
  void DrawMark(TCanvas* canvas, const TRect& cellRect, const char* mark, TColor color) const;

  std::string FItemCode;
  std::string FStockName;
  std::shared_ptr<TTradeItem> FTradeItem;
  std::shared_ptr<THogaLines> FHogaLines;
  int FMaxHogaLines = 0;
  bool FHogaCellGraphEnabled = true;
  double FHogaCellGraphRatio = kDefaultHogaCellGraphRatio;
  bool FShowChangeRate = false;
  bool FShowMiche = false;
  bool FAutoRefreshDisabled = false;
  bool FHogaUpdated = false;
  bool FNodeRefreshEnabled = false;
  PVirtualNode FFooterNode1 = nullptr;
  TNotifyEvent FOnClick;
  THogaVSTHogaClick FOnHogaClick;
  TNotifyEvent FOnShowChangeRateChange;
  // Last: ends before the book and the rows its handlers touch.
  OpenApi::Events::TOpenApiEventSubscriptions FOpenApiSubscriptions{this};
};
