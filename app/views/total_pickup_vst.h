#pragma once
// TTotalPickUpVST: the stocks that today's screening logics picked (TotalPickUpItems, DataId
// 226), one row per stock with a copy of the record: the shared columns 0-8, a check icon per
// logic family that picked the stock (columns 9-11) and the total score on its box (12). Without
// a sort column the rows rank by the number of picks, then the total score, the foreign and the
// institutional net buying and the volume, best first in both header directions. It reloads on
// the loaded notice of any collection and brackets every collection's batch. GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/shared_data_items.h"
#include "app/views/record_list_vst.h"

using TTotalPickUpVSTBase =
    TRecordListVST<Shared::Data::Items::TTotalPickUpData, Shared::Data::Items::TTotalPickUpItems>;

class TTotalPickUpVST : public TTotalPickUpVSTBase {
 public:
  using TTotalPickUpData = Shared::Data::Items::TTotalPickUpData;
  using TTotalPickUpVSTOnClick = std::function<void(
      const TStockItemPtr& stockItem, const TTotalPickUpData& data, bool isManual)>;
  using TTotalPickUpVSTDblClick =
      std::function<void(const TStockItemPtr& stockItem, const TTotalPickUpData& data)>;
  static constexpr TColumnIndex kSPColumn = 9;
  static constexpr TColumnIndex kChartColumn = 10;
  static constexpr TColumnIndex kPerfColumn = 11;
  static constexpr TColumnIndex kScoreColumn = 12;

  explicit TTotalPickUpVST(TVirtualStringTree* vst);
  ~TTotalPickUpVST() override;

  void LoadData();
  using TTotalPickUpVSTBase::LoadData;
  // A copy of the focused row's record; an empty record without a focused row.
  TTotalPickUpData FocusedData() const;
  // One line per row, first to last, under tag.
  void DebugLogs(const std::string& tag) override;

  const TTotalPickUpVSTOnClick& OnClick() const { return FOnClick; }
  void SetOnClick(TTotalPickUpVSTOnClick value) { FOnClick = std::move(value); }
  const TTotalPickUpVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TTotalPickUpVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void ClickFocused(bool isManual) override;
  void DropCallbacks() override;
  void StockChanged(const TStockItemPtr& stock) override;
  void CellText(PVirtualNode node, const TRow& row, TColumnIndex column, std::string& cellText,
                std::string& staticText) const override;
  int CompareRows(PVirtualNode node1, const TRow& row1, PVirtualNode node2, const TRow& row2,
                  TColumnIndex column) const override;
  void PaintRowText(TCanvas* canvas, PVirtualNode node, const TRow& row, TColumnIndex column,
                    TVSTTextType textType) override;
  void PaintRowBackground(TCanvas* canvas, PVirtualNode node, const TRow& row, TColumnIndex column,
                          const TRect& cellRect) override;
  void PaintRowDrawing(TCanvas* canvas, PVirtualNode node, const TRow& row, TColumnIndex column,
                       const TRect& cellRect) override;

 private:
  TTotalPickUpVSTOnClick FOnClick;
  TTotalPickUpVSTDblClick FOnDblClick;
};
