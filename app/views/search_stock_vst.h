#pragma once
// TSearchStockVST: the stocks a keyword search found, with the stock-list family's columns and
// the stock's finance and score figures. A search result (or a history entry's stored result)
// replaces the rows through LoadData; stocks found again keep their nodes. It follows no
// collection: besides LoadData, AddOrUpdate and Remove, only the master's removal of a listed
// stock changes its rows. Columns 1-4 read the master's investor flows; 36 and 37 stay empty.
// GUI thread only.

#include <functional>
#include <string>
#include <vector>

#include "app/views/caller_filled_vst.h"

namespace Client::VST {

struct TSearchStockNodeData {
  TStockItemPtr StockItem;
  platform::TDateTime HighlightTimeStamp = 0;
  platform::TDateTime TimeStamp = 0;  // last add or update; 0 marks the row during a reload
};

class TSearchStockVST final : public TCallerFilledVST<TSearchStockNodeData> {
 public:
  // isManual: a click, Enter or Space; false when the row was reached by focus or a node click.
  using TSearchStockVSTClick = std::function<void(const TStockItemPtr& stockItem, bool isManual)>;
  using TSearchStockVSTDblClick = std::function<void(const TStockItemPtr& stockItem)>;

  static constexpr TColumnIndex kSortColumn = 5;

  explicit TSearchStockVST(TVirtualStringTree* vst);
  ~TSearchStockVST() override;

  // Nothing for an empty code or one the master does not hold; a new row is highlighted now
  // when asked.
  void AddOrUpdate(const std::string& stockCode, bool updateHighlightTimeStamp);
  // The found codes replace the rows, inside one tree update, without highlight; unknown and
  // repeated codes add nothing.
  void LoadData(const std::vector<std::string>& stockCodes);
  // One line per row, in tree order, under tag.
  void DebugLogs(const std::string& tag);

  const TSearchStockVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TSearchStockVSTClick value) { FOnClick = std::move(value); }
  const TSearchStockVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TSearchStockVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void RunLoadProc() override;
  void ApplyItemChange(const TMsgCustomItemChange&) override {}
  void RaiseClick(const TSearchStockNodeData& row, bool isManual) override;
  void ClearClickEvents() override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTShortenString(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                        TColumnIndex column, const std::string& s, int textSpace,
                        std::string& result, bool& done) override;

 private:
  // The codes of the reload in progress.
  const std::vector<std::string>* FLoadCodes = nullptr;
  TSearchStockVSTClick FOnClick;
  TSearchStockVSTDblClick FOnDblClick;  // stored, never raised
};

}  // namespace Client::VST
