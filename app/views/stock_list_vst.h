#pragma once
// TStockListVST: the stock entry box's completion list: every ordinary stock of the master (a
// name, a base price, no preferred share, ETF, ETP or SPAC), filtered as the user types, with
// name, code and change rate. Filled when created; a stock that stops being ordinary or leaves
// the master goes at once, a stock the master adds shows after the next LoadData. Rows share the
// master's items. GUI thread only.

#include "app/foundation/data/stock_items.h"
#include "platform/message_subscriptions.h"
#include "app/views/picker_vst.h"

namespace Client::VST {

struct TStockListNodeData {
  TStockItemPtr StockItem;
};

class TStockListVST final : public TPickerVST<TStockListNodeData> {
 public:
  static constexpr TColor kKospiColor = 0x00323232;
  static constexpr TColor kKosdaqColor = 0x00800080;
  static constexpr TColor kManagedColor = 0x00A05000;
  static constexpr TColor kStockStateColor = 0x00999999;
  static constexpr TColor kUpperLimitColor = 0x004A4AFF;

  explicit TStockListVST(TVirtualStringTree* vst);
  ~TStockListVST() override;

  // Clears and adds every ordinary stock of the master, inside one tree update.
  void LoadData();
  // The focused row's stock; null when no row is focused.
  TStockItemPtr FocusedStock() const;
  // Whether the picker lists the stock.
  static bool IsListed(const TStockItem& stock);

 protected:
  std::string CodeOf(const TStockListNodeData& row) const override;
  std::string NameOf(const TStockListNodeData& row) const override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTBeforeCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect& contentRect) override;

 private:
  void AddStock(const TStockItemPtr& stock);

  platform::TMessageSubscriptions FSubscriptions{"TStockListVST"};
};

}  // namespace Client::VST
