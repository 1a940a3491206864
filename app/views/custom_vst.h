/*
 * Extends the shared caller-filled stock list with a typed record per row and lets the window
 * decide how that record is shown. The load and item-change procedures receive the list itself and
 * put rows in through AddOrUpdate, which stores the record and sets the stamps. When the tree
 * sorts or draws, the handlers look up the row, then either call the family's code or pass the row
 * to a window callback through TVSTEvents. Callbacks get a pointer to the row's storage, so they
 * can read and change the record in place.
 */
#pragma once
// TCustomVST<T>: a stock list whose rows carry a record T beside the stock, filled by the
// window's load procedure. It serves the family's stock columns itself and hands the cell text
// of columns 6, 30 and above 35, the comparison of 6 and above 35 and the font of every column
// but 0-5, 7 and 8 to the window's callbacks (TVSTEvents); without a callback a cell stays empty
// and rows compare equal. An item change of the followed collection goes to the window's
// item-change procedure (else the row gets an empty record) and restarts the row's highlight.
// A callback that throws is logged under "Exception" and skipped. GUI thread only.

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "app/views/caller_filled_vst.h"

namespace Client::VST::Custom {

// T has to be default constructible, for the empty record, and copy assignable, because
// AddOrUpdate copies the caller's value into the row.
template <class T>
struct TCustomNodeData {
  T Data{};
  // The handlers below treat a row whose stock is null as incomplete: its cells stay blank, it
  // compares equal to others and no callback sees it.
  TStockItemPtr StockItem;
  platform::TDateTime HighlightTimeStamp = 0;
  platform::TDateTime TimeStamp = 0;
};

template <class T>
class TCustomVST final : public TCallerFilledVST<TCustomNodeData<T>> {
  using Base = TCallerFilledVST<TCustomNodeData<T>>;

 public:
  using TNodeData = TCustomNodeData<T>;
  using PNodeData = TNodeData*;
  using TBaseVirtualTree = TVSTBase::TBaseVirtualTree;
  using TCanvas = TVSTBase::TCanvas;
  using TColumnIndex = TVSTBase::TColumnIndex;
  using TRect = TVSTBase::TRect;
  using TVSTTextType = TVSTBase::TVSTTextType;
  using TVTCellPaintMode = TVSTBase::TVTCellPaintMode;
  using TVSTGetCellTextEventArgs = TVSTBase::TVSTGetCellTextEventArgs;
  using PVirtualNode = TVSTBase::PVirtualNode;

  using TCustomVSTClick =
      std::function<void(const TStockItemPtr& stockItem, PNodeData nodeData, bool isManual)>;
  using TCustomVSTDblClick = std::function<void(const TStockItemPtr& stockItem, PNodeData)>;
  using TLoadProc = std::function<void(TCustomVST& customVST)>;
  using TCustomItemChangeProc =
      std::function<void(TCustomVST& customVST, const TMsgCustomItemChange& msg)>;
  using TGetCellTextEvent = std::function<void(TBaseVirtualTree* vst, TVSTGetCellTextEventArgs& e,
                                               TCustomVST& customVST, PNodeData nodeData)>;
  using TCompareEvent = std::function<void(
      TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2, TColumnIndex column,
      int& result, TCustomVST& customVST, PNodeData nodeData1, PNodeData nodeData2)>;
  using TPaintText = std::function<void(TBaseVirtualTree* sender, TCanvas* targetCanvas,
                                        PVirtualNode node, TColumnIndex column,
                                        TVSTTextType textType, TCustomVST& customVST,
                                        PNodeData nodeData)>;
  using TBeforeCellPaintEvent = std::function<void(
      TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node, TColumnIndex column,
      TVTCellPaintMode cellPaintMode, const TRect& cellRect, TRect& contentRect,
      TCustomVST& customVST, PNodeData nodeData)>;

  // The window's four callbacks; an empty one is skipped.
  struct TVSTEvents {
    TGetCellTextEvent GetCellTextEvent;
    TCompareEvent CompareEvent;
    TPaintText PaintText;
    TBeforeCellPaintEvent BeforeCellPaintEvent;

    void Clear() { *this = TVSTEvents(); }
    template <class... Args>
    void ExecGetCellTextEvent(Args&&... args) const {
      Exec("TCustomVST.GetCellTextEvent", GetCellTextEvent, std::forward<Args>(args)...);
    }
    template <class... Args>
    void ExecCompareEvent(Args&&... args) const {
      Exec("TCustomVST.CompareEvent", CompareEvent, std::forward<Args>(args)...);
    }
    template <class... Args>
    void ExecPaintText(Args&&... args) const {
      Exec("TCustomVST.PaintText", PaintText, std::forward<Args>(args)...);
    }
    template <class... Args>
    void ExecBeforeCellPaintEvent(Args&&... args) const {
      Exec("TCustomVST.BeforeCellPaintEvent", BeforeCellPaintEvent, std::forward<Args>(args)...);
    }

   private:
    // Catches everything because the callbacks run inside the tree's sort and paint handlers,
    // which an exception would otherwise unwind. The arguments are forwarded as references, so
    // what a callback wrote before throwing stays: a compare callback that sets result to 1 and
    // then throws still leaves 1.
    template <class F, class... Args>
    static void Exec(const char* where, const F& callback, Args&&... args) {
      if (!callback) return;
      try {
        callback(std::forward<Args>(args)...);
      } catch (...) {
        TCustomVST::LogException(where, platform::DescribeException(std::current_exception()));
      }
    }
  };

  TCustomVST(TVSTBase::TVirtualStringTree* vst, int dataId, TColumnIndex sortColumnIdx,
             TVSTBase::TSortDirection sortDirection, TVSTEvents vstEvents, TLoadProc loadProc,
             TCustomItemChangeProc customItemChangeProc)
      : Base(vst, "TCustomVST",
             {.DataId = dataId, .SortColumn = sortColumnIdx, .SortDirection = sortDirection}),
        FLoadProc(std::move(loadProc)),
        FCustomItemChangeProc(std::move(customItemChangeProc)),
        FVSTEvents(std::move(vstEvents)) {}
  // Has to run here, while the callbacks are still alive; members are destroyed after this body
  // ends. The call needs this-> because the base depends on T and its names are not found
  // unqualified.
  ~TCustomVST() override { this->BeginDestroy(); }

  // Every call, new row or not, restarts (or ends) the row's highlight.
  void AddOrUpdate(const TStockItemPtr& item, const T& data, bool updateHighlightTimeStamp) {
    if (item) AddOrUpdate(item->StockCode(), data, updateHighlightTimeStamp);
  }
  void AddOrUpdate(const std::string& stockCode, const T& data, bool updateHighlightTimeStamp) {
    bool isNew = false;
    // The record is replaced as a whole, not merged, so a caller that wants to keep part of the
    // old one must pass it in again.
    TNodeData* row =
        this->AddOrUpdateRow(stockCode, [&](TNodeData& r) { r.Data = data; }, isNew);
    if (row == nullptr) return;
    // Passing false writes 0 and so ends a highlight that is still running. TCustomStockVST
    // differs: there an existing row keeps its stamp.
    row->HighlightTimeStamp =
        updateHighlightTimeStamp ? this->EffectStamp(TVSTBase::kHighlightEffectMs) : 0;
    row->TimeStamp = this->ChangeStamp();
  }

  const TLoadProc& LoadProc() const { return FLoadProc; }
  // Only stores the procedure; rows already in the list stay until the next load.
  void SetLoadProc(TLoadProc value) { FLoadProc = std::move(value); }
  const TCustomItemChangeProc& CustomItemChangeProc() const { return FCustomItemChangeProc; }
  void SetCustomItemChangeProc(TCustomItemChangeProc value) {
    FCustomItemChangeProc = std::move(value);
  }
  const TVSTEvents& VSTEvents() const { return FVSTEvents; }
  // Replaces all four callbacks at once, so one left empty in value is switched off. Nothing is
  // redrawn or sorted again here.
  void SetVSTEvents(TVSTEvents value) { FVSTEvents = std::move(value); }
  const TCustomVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TCustomVSTClick value) { FOnClick = std::move(value); }
  const TCustomVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TCustomVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void RunLoadProc() override {
    if (FLoadProc) FLoadProc(*this);
  }
  void ApplyItemChange(const TMsgCustomItemChange& message) override {
    // With a procedure set, the row changes only if that procedure calls AddOrUpdate itself; the
    // default below is not run as well.
    if (FCustomItemChangeProc) {
      FCustomItemChangeProc(*this, message);
      return;
    }
    AddOrUpdate(message.ItemId, T{}, true);
  }
  void RaiseClick(const TNodeData& row, bool isManual) override {
    // The callback type takes a mutable row pointer while the base hands over a const row, hence
    // the cast. The pointer refers to the row passed in, not to a copy.
    if (FOnClick) FOnClick(row.StockItem, const_cast<PNodeData>(&row), isManual);
  }
  void ClearClickEvents() override {
    FOnClick = nullptr;
    FOnDblClick = nullptr;
  }

  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override {
    result = 0;
    TNodeData* row1 = this->Row(node1);
    TNodeData* row2 = this->Row(node2);
    // Both rows must be complete before either path runs, so a compare callback can use both row
    // pointers and their stocks without a null check.
    if (row1 == nullptr || row2 == nullptr || !row1->StockItem || !row2->StockItem) return;
    if (IsCallbackColumn(column)) {
      FVSTEvents.ExecCompareEvent(sender, node1, node2, column, result, *this, row1, row2);
      return;
    }
    result = this->FamilyCompare(node1, *row1, node2, *row2, column);
  }
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override {
    e.CellText.clear();
    TNodeData* row = this->Row(e.Node);
    if (row == nullptr || !row->StockItem) return;
    // Column 30 is handed over for its text only. VSTCompareNodes leaves it to FamilyCompare, so
    // its sort order does not come from the window.
    if (e.Column == 30 || IsCallbackColumn(e.Column)) {
      FVSTEvents.ExecGetCellTextEvent(sender, e, *this, row);
      return;
    }
    this->FamilyCellText(e.Node, *row, e);
  }
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override {
    TNodeData* row = this->Row(node);
    if (row == nullptr || !row->StockItem) return;
    // The family goes first and its result tells whether it dealt with the font; the window's
    // callback runs afterwards and can override it. Normal text in a column the family handled
    // stops there, while static text is passed on even then. Column 8 is held back in both cases.
    const bool family = this->FamilyPaintText(targetCanvas, node, *row, column, textType);
    const bool handed = textType == TVSTTextType::ttStatic || !family;
    if (handed && column != 8)
      FVSTEvents.ExecPaintText(sender, targetCanvas, node, column, textType, *this, row);
  }

 private:
  // With 35 as the last score column, 6 and 36 belong to the window, while 30 and 35 do not.
  static bool IsCallbackColumn(TColumnIndex column) {
    return column == 6 || column > TCallerFilledColumns::kLastScoreColumn;
  }

  TLoadProc FLoadProc;
  TCustomItemChangeProc FCustomItemChangeProc;
  TVSTEvents FVSTEvents;  // a copy taken at creation
  TCustomVSTClick FOnClick;
  TCustomVSTDblClick FOnDblClick;  // stored, never raised
};

}  // namespace Client::VST::Custom
