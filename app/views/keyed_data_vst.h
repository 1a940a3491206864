#pragma once
// TKeyedDataVST: the keyed data-list pattern. One row per key (a period text, a day, a date
// text), FDic from key to node holding exactly the rows' keys; a new key appends a node (or puts
// it first) and sorts it into place unless part of a batch, a known key overwrites the row; a
// reload marks every row, adds what the collection holds and sweeps the rows it did not touch,
// so unchanged rows keep their nodes, inside one tree update. TNode is the list's node record
// with HighlightTimeStamp, TimeStamp and Data; a descendant names the key of a record (KeyOf)
// and what a reload adds (LoadRows).
//
// GUI thread only. A failing reload is logged under "Exception" and leaves the update lock
// released.

#include <exception>
#include <map>
#include <string>
#include <vector>

#include "app/views/data_list_vst.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/qt/virtual_tree.h"

namespace Client::VST {

// The node record of the data lists: when the row was added or updated (0 while a reload
// marks it) and a copy of the shown record.
template <class T>
struct TDataNode {
  platform::TDateTime HighlightTimeStamp = 0;  // part of the shared row layout; unread here
  platform::TDateTime TimeStamp = 0;
  T Data{};
};

// The day lists' order: newest day first, two times of one calendar day equal.
inline int CompareDayNewestFirst(platform::TDateTime a, platform::TDateTime b) {
  return platform::CompareDate(b, a);
}

// A day of the market lists: "MM.DD." in the current year, else "YYYY.MM.DD.".
inline std::string MarketDayText(platform::TDateTime day) {
  const bool thisYear = platform::YearOf(day) == platform::YearOf(platform::Date());
  return platform::FormatDateTime(thisYear ? "mm.dd." : "yyyy.mm.dd.", day);
}

template <class TNode, class TKey>
class TKeyedDataVST : public TDataListVST {
 public:
  using TNodeData = TNode;

  TKeyedDataVST(TVirtualStringTree* vst, const char* where, bool withFilterTimer)
      : TDataListVST(vst, where, withFilterTimer) {}
  ~TKeyedDataVST() override {
    BeginDestroy();
    FDic.clear();
  }

  bool Exists(const TKey& key) const { return FDic.count(key) != 0; }
  PVirtualNode NodeOf(const TKey& key) const {
    const auto it = FDic.find(key);
    return it == FDic.end() ? nullptr : it->second;
  }
  // The row record of a node; null for none.
  TNode* Row(PVirtualNode node) const {
    if (FVST == nullptr || node == nullptr) return nullptr;
    return FVST->template GetNodeData<TNode>(node);
  }
  // A copy of the focused row's record, a cleared one when no row is focused.
  decltype(TNode::Data) FocusedItem() const {
    const TNode* row = Row(FocusedNode());
    return row ? row->Data : decltype(TNode::Data){};
  }
  void RemoveKey(const TKey& key) {
    if (FIsDestroying || FVST == nullptr) return;
    const auto it = FDic.find(key);
    if (it == FDic.end()) return;
    const PVirtualNode node = it->second;
    FDic.erase(it);
    FVST->DeleteNode(node);
  }
  // Mark, add, sweep; then Filter, the forced sort and a repaint.
  virtual void LoadData() {
    if (FVST == nullptr) return;
    BeginUpdate();
    try {
      IterateBase(true, false, [this](TBaseVirtualTree*, PVirtualNode node, bool&) {
        if (TNode* row = Row(node)) row->TimeStamp = 0;
      });
      LoadRows();
      std::vector<TKey> stale;
      for (const auto& [key, node] : FDic) {
        const TNode* row = Row(node);
        if (row == nullptr || row->TimeStamp == 0) stale.push_back(key);
      }
      for (const TKey& key : stale) RemoveKey(key);
      Filter();
      SortVST(true);
      RefreshTreeview();
    } catch (...) {
      LogException(FWhere, platform::DescribeException(std::current_exception()));
    }
    EndUpdate();
  }

 protected:
  // Adds what the collection holds for the list's current subject, as a batch.
  virtual void LoadRows() = 0;
  virtual TKey KeyOf(const TNode& row) const = 0;

  // The keyed add: the row of the key, created (at the end, or first when !addAtEnd) when new,
  // then filled by fill and stamped now. Null while destroying.
  template <class Fill>
  TNode* AddOrUpdateRow(const TKey& key, bool isBatch, bool addAtEnd, Fill&& fill) {
    if (FIsDestroying || FVST == nullptr) return nullptr;
    TNode* row = nullptr;
    if (const PVirtualNode node = NodeOf(key)) {
      row = Row(node);
      if (row == nullptr) return nullptr;
      fill(*row);
      FilterDelayed();
    } else {
      const PVirtualNode first = FVST->GetFirstChild(nullptr);
      const PVirtualNode created =
          addAtEnd || first == nullptr
              ? FVST->AddChild(nullptr)
              : FVST->InsertNode(first, platform::qt::TVTNodeAttachMode::amInsertBefore);
      row = Row(created);
      if (row == nullptr) {
        FVST->DeleteNode(created);
        return nullptr;
      }
      fill(*row);
      FDic[key] = created;
      FilterDelayed();
      if (!isBatch) SortVST(false);
    }
    row->TimeStamp = this->ChangeStamp();
    return row;
  }
  // The window's click handler with the focused row's record; nothing while destroying.
  template <class Click>
  void ClickFocusedRow(const Click& onClick) const {
    if (FIsDestroying || !onClick) return;
    if (const TNode* row = Row(FocusedNode())) onClick(row->Data, false);
  }
  // Tree and dictionary, inside one tree update.
  void ClearRows() {
    BeginUpdate();
    FDic.clear();
    Clear();
    EndUpdate();
  }

  void VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) override {
    nodeDataSize = static_cast<int>(sizeof(TNode));
  }
  void VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) override {
    TNode* row = Row(node);
    if (row == nullptr) return;
    // While the list goes its descendant (KeyOf) is gone already, and so is the dictionary's use.
    if (!FIsDestroying) {
      const auto it = FDic.find(KeyOf(*row));
      if (it != FDic.end() && it->second == node) FDic.erase(it);
    }
    *row = TNode();
  }

  std::map<TKey, PVirtualNode> FDic;
};

}  // namespace Client::VST
