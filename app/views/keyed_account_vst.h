#pragma once
// TKeyedAccountVST<TItem, TItems>: what the order window's open-order, holdings and today's-order lists
// share: rows keyed by the item's key (FDic), each holding the broker layer's item (shared, so no
// row reads a freed item whatever order the broker layer frees them in), an alive mark for the
// mark-and-sweep reload and the time the row was added for the one-second new-row highlight. It
// follows the broker bus (row events and reload events), repaints on a 250 ms tick with a re-sort
// at most every 1000 ms, cycles the header sort descending, ascending, none, and never shortens
// texts. It reads the current broker core at each use and never keeps it. GUI thread only.
//
// A list names its item list (Items()), its key (KeyOf) and its texts and comparisons; the
// template does the rest.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_events.h"
#include "app/views/vst_base.h"
#include "platform/exceptions.h"
#include "platform/qt/virtual_tree.h"

template <class TItem>
struct TAccountRow {
  std::shared_ptr<TItem> Item;
  double Alive = 0;  // 1 once seen by the latest add or reload, 0 while a reload runs
  platform::TDateTime AddedTime = 0;  // 0 once the new-row highlight has ended
};

template <class TItem, class TItems>
class TKeyedAccountVST : public TVSTBase {
 public:
  using TItemPtr = std::shared_ptr<TItem>;
  using TRow = TAccountRow<TItem>;
  using TItemClick = std::function<void(const TItemPtr& item)>;
  using TIterate = std::function<void(const TItemPtr& item, PVirtualNode node, bool& stop)>;

  static constexpr int kAutoRefreshIntervalMs = 250;
  static constexpr int kAutoRefreshSortIntervalMs = 1000;
  static constexpr int kHighlightMs = 1000;
  static constexpr TColor kHighlightColor = 0x0023F3FF;

  explicit TKeyedAccountVST(TVirtualStringTree* vst, TColumnIndex highlightColumn)
      : TVSTBase(vst), FHighlightColumn(highlightColumn) {}
  ~TKeyedAccountVST() override = default;

  bool IsFirstTime() const { return FIsFirstTime; }
  PVirtualNode FindNode(const std::string& key) const {
    const auto it = FDic.find(key);
    return it == FDic.end() ? nullptr : it->second;
  }
  TRow* Row(PVirtualNode node) const {
    if (FVST == nullptr || node == nullptr) return nullptr;
    return FVST->GetNodeData<TRow>(node);
  }
  TItemPtr ItemOf(PVirtualNode node) const {
    const TRow* row = Row(node);
    return row != nullptr ? row->Item : nullptr;
  }
  void SetOnItemClick(TItemClick value) { FOnItemClick = std::move(value); }
  void SetOnItemDblClick(TItemClick value) { FOnItemDblClick = std::move(value); }

  // The current core's list.
  void LoadData() {
    OpenApi::Core::TOpenApiCore* core = OpenApi::Core::Factory::CurrentOpenApiCore();
    LoadList(core != nullptr ? Items(*core) : nullptr);
  }

  void RemoveNode(const std::string& key) {
    const PVirtualNode node = FindNode(key);
    if (node == nullptr) return;
    FDic.erase(key);
    FVST->DeleteNode(node);
    FVST->Invalidate();
  }
  void RepaintNode(const std::string& key) {
    if (const PVirtualNode node = FindNode(key)) FVST->InvalidateNode(node);
  }
  void Iterate(const TIterate& iter) const { Walk(iter, false); }
  void IterateChecked(const TIterate& iter) const { Walk(iter, true); }

 protected:
  // The list of the core this view shows, null for none.
  virtual std::shared_ptr<TItems> Items(OpenApi::Core::TOpenApiCore& core) const = 0;
  virtual std::string KeyOf(const TItem& item) const { return item.Key(); }
  // Row events: added rows at the top.
  virtual bool AddsEventRowsFirst() const { return true; }
  // Called for every added or updated row.
  virtual void RowAdded(TItem&) {}
  // Paints the whole row of a node in another colour instead of the highlight; false for none.
  virtual bool RowColor(const TItem&, TColor&) const { return false; }
  // The walk of Iterate from the last row up.
  virtual bool IteratesFromTheEnd() const { return false; }
  // Events without an item (the bracket kinds included) change nothing.
  virtual bool IgnoresEventsWithoutItem() const { return false; }

  // Whole numbers with thousands separators; hideZero leaves 0 empty.
  static std::string NumberText(double value, bool hideZero = false) {
    return GetCommaValueText(value, 0, hideZero, "", false, false);
  }
  static std::string PercentText(double value, int decimals, bool hideZero = false) {
    return GetCommaValueText(value, decimals, hideZero, "%", false, false);
  }
  template <class T>
  static int CompareValue(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
  }

  // Creation (after the descendant's own settings, since it loads).
  void Start() {
    FOpenApiSubscriptions.Add<OpenApi::Events::TOpenApiEvent<TItem>>(
        [this](const OpenApi::Events::TOpenApiEvent<TItem>& event) { OnItemEvent(event); });
    FOpenApiSubscriptions.Add<OpenApi::Events::TOpenApiEvent<TItems>>(
        [this](const OpenApi::Events::TOpenApiEvent<TItems>&) { LoadData(); });
    SetAutoSortEnabled(true);
    SetAutoRefreshSortInterval(kAutoRefreshSortIntervalMs);
    SetAutoRefreshInterval(kAutoRefreshIntervalMs);
    SetAutoRefreshEnabled(true);
    LoadData();
  }
  // Destruction: first in the descendant's destructor.
  void Stop() {
    FIsDestroying = true;
    FOpenApiSubscriptions.Clear();
    SetAutoRefreshEnabled(false);
    FOnItemClick = nullptr;
    FOnItemDblClick = nullptr;
    platform::RunGuarded("TKeyedAccountVST.Destroy", [this] {
      Clear();
      FDic.clear();
    });
  }

  void LoadList(const std::shared_ptr<TItems>& items) {
    if (FVST == nullptr) return;
    BeginUpdate();
    for (PVirtualNode node = FVST->GetFirst(); node; node = FVST->GetNextSibling(node))
      if (TRow* row = Row(node)) row->Alive = 0;
    if (items) {
      for (int index = 0; index < items->Count(); ++index) AddOrUpdate(items->Items(index), false);
    }
    for (PVirtualNode node = FVST->GetFirst(); node;) {
      const PVirtualNode next = FVST->GetNextSibling(node);
      const TRow* row = Row(node);
      if (row == nullptr || row->Alive == 0) FVST->DeleteNode(node);
      node = next;
    }
    FIsFirstTime = false;
    EndUpdate();
  }

 public:
  void AddOrUpdate(const TItemPtr& item, bool addFirst) {
    if (FVST == nullptr || !item) return;
    BeginUpdate();
    const std::string key = KeyOf(*item);
    PVirtualNode node = FindNode(key);
    if (node == nullptr) {
      node = addFirst && FVST->GetFirst() != nullptr
                 ? FVST->InsertNode(FVST->GetFirst(), platform::qt::TVTNodeAttachMode::amInsertBefore)
                 : FVST->AddChild(nullptr);
      FDic[key] = node;
      if (TRow* row = Row(node)) {
        row->Item = item;
        row->AddedTime = this->EffectStamp(kHighlightMs);
      }
    }
    if (TRow* row = Row(node)) {
      row->Item = item;
      row->Alive = 1.0;
    }
    RowAdded(*item);
    EndUpdate();
  }

 protected:
  void OnItemEvent(const OpenApi::Events::TOpenApiEvent<TItem>& event) {
    using OpenApi::Events::TOpenApiEventType;
    if (!event.Data() && IgnoresEventsWithoutItem()) return;
    switch (event.EventType()) {
      case TOpenApiEventType::etAdd: AddOrUpdate(event.Data(), AddsEventRowsFirst()); break;
      case TOpenApiEventType::etDelete:
        if (event.Data()) RemoveNode(KeyOf(*event.Data()));
        break;
      case TOpenApiEventType::etBeginUpdate: BeginUpdate(); break;
      case TOpenApiEventType::etEndUpdate: EndUpdate(); break;
      default: break;  // the tick repaints changed values
    }
  }

  void VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) override {
    nodeDataSize = sizeof(TRow);
  }
  void VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) override {
    TRow* row = Row(node);
    if (row == nullptr) return;
    if (row->Item && !FIsDestroying) {
      const auto it = FDic.find(KeyOf(*row->Item));
      if (it != FDic.end() && it->second == node) FDic.erase(it);
    }
    *row = TRow();
  }
  // Descending first, then ascending, then no sort.
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override {
    TVSTBase::VSTHeaderClick(sender, hitInfo);
    if (FVST == nullptr || hitInfo.Column < 0 ||
        hitInfo.HitPosition.Contains(platform::qt::TVTHeaderHitPosition::hhiOnCheckbox))
      return;
    TVTHeader& header = FVST->Header();
    if (header.SortColumn() != hitInfo.Column) {
      header.SetSortColumn(hitInfo.Column);
      header.SetSortDirection(TSortDirection::sdDescending);
    } else if (header.SortDirection() == TSortDirection::sdDescending) {
      header.SetSortDirection(TSortDirection::sdAscending);
    } else {
      header.SetSortColumn(platform::qt::NoColumn);
      header.SetSortDirection(TSortDirection::sdDescending);
    }
    SortVST(true);
  }
  void VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect&) override {
    if (cellPaintMode != TVTCellPaintMode::cpmPaint || targetCanvas == nullptr) return;
    TRow* row = Row(node);
    if (row == nullptr || !row->Item) return;
    TColor rowColor = 0;
    if (RowColor(*row->Item, rowColor)) {
      MyPaintBG(targetCanvas, rowColor, cellRect);
      return;
    }
    if (column != FHighlightColumn || FIsFirstTime || row->AddedTime == 0) return;
    const int elapsed = ElapsedMs(row->AddedTime);
    if (elapsed >= kHighlightMs) {
      row->AddedTime = 0;
      return;
    }
    PaintCellBG(targetCanvas, cellRect,
                static_cast<uint8_t>((kHighlightMs - elapsed) * 100 / kHighlightMs),
                kHighlightColor);
  }
  // A click anywhere but on a check box; a list may take a column's clicks for itself.
  void VSTNodeClick(TBaseVirtualTree*, const THitInfo& hitInfo) override {
    if (hitInfo.HitPositions.Contains(platform::qt::THitPosition::hiOnItemCheckbox)) return;
    const TItemPtr item = ItemOf(hitInfo.HitNode);
    if (!item || ColumnClicked(item, hitInfo.HitColumn)) return;
    if (FOnItemClick) FOnItemClick(item);
  }
  // True when the list handled the click in that column itself.
  virtual bool ColumnClicked(const TItemPtr&, TColumnIndex) { return false; }
  void VSTDblClick(TBaseVirtualTree*) override {
    if (FOnItemDblClick) {
      if (const TItemPtr item = ItemOf(FocusedNode())) FOnItemDblClick(item);
    }
  }
  void VSTShortenString(TBaseVirtualTree*, TCanvas*, PVirtualNode, TColumnIndex,
                        const std::string& s, int, std::string& result, bool& done) override {
    result = s;
    done = true;
  }

  TItemClick FOnItemClick;
  TItemClick FOnItemDblClick;

 private:
  void Walk(const TIterate& iter, bool checkedOnly) const {
    if (FVST == nullptr || !iter) return;
    bool stop = false;
    const bool fromEnd = IteratesFromTheEnd();
    for (PVirtualNode node = fromEnd ? FVST->GetLast() : FVST->GetFirst(); node && !stop;
         node = fromEnd ? FVST->GetPrevious(node) : FVST->GetNext(node)) {
      if (checkedOnly && FVST->CheckState(node) != TCheckState::csCheckedNormal) continue;
      if (const TItemPtr item = ItemOf(node)) iter(item, node, stop);
    }
  }

  TColumnIndex FHighlightColumn;
  bool FIsFirstTime = true;
  std::unordered_map<std::string, PVirtualNode> FDic;
  OpenApi::Events::TOpenApiEventSubscriptions FOpenApiSubscriptions{this};  // last
};
