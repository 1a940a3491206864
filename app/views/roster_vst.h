#pragma once
// TRosterVST: the roster pattern of the company data lists: one row per entry of the company's
// collection item (no key), in the collection's order whatever header is clicked; a reload
// clears and appends. The StockCode setter clears the rows and stores any code; rows come by
// LoadData, which a pushed change of the stock's item (DataId of the list) runs.
//
// GUI thread only. A failing reload is logged under "Exception" and releases the update lock.

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "app/foundation/data/custom_items.h"
#include "app/views/data_list_vst.h"
#include "app/views/keyed_data_vst.h"
#include "platform/exceptions.h"
#include "platform/qt/virtual_tree.h"

namespace Client::VST {

template <class TData>
class TRosterVST : public TDataListVST {
 public:
  using TDetail = typename decltype(TData::details)::value_type;
  using TNodeData = TDataNode<TDetail>;
  using TItemPtr = TCustomItemPtr<TData>;
  using TFindItem = std::function<TItemPtr(const std::string& stockCode)>;

  TRosterVST(TVirtualStringTree* vst, const char* where, int dataId, TFindItem findItem)
      : TDataListVST(vst, where, true), FFindItem(std::move(findItem)) {
    FSubscriptions.Add<TMsgCustomItemChange>([this, dataId](const TMsgCustomItemChange& m) {
      if (m.DataId == dataId && !FStockCode.empty() && m.ItemId == FStockCode) LoadData();
    });
  }
  ~TRosterVST() override { BeginDestroy(); }

  const std::string& StockCode() const { return FStockCode; }
  void SetStockCode(const std::string& value) {
    if (value == FStockCode) return;
    Clear();
    FStockCode = value;
  }
  TNodeData* Row(PVirtualNode node) const {
    if (FVST == nullptr || node == nullptr) return nullptr;
    return FVST->GetNodeData<TNodeData>(node);
  }

  // Always a new row.
  void AddOrUpdate(const TDetail& detail, bool isBatch) {
    if (FIsDestroying || FVST == nullptr) return;
    const PVirtualNode node = FVST->AddChild(nullptr);
    TNodeData* row = Row(node);
    if (row == nullptr) {
      FVST->DeleteNode(node);
      return;
    }
    row->Data = detail;
    FilterDelayed();
    if (!isBatch) SortVST(false);
    row->TimeStamp = this->ChangeStamp();
  }
  void AddOrUpdate(const TData& data, bool isBatch) {
    for (const TDetail& detail : data.details) AddOrUpdate(detail, isBatch);
  }
  void LoadData() {
    if (FVST == nullptr) return;
    BeginUpdate();
    try {
      Clear();
      if (!FStockCode.empty() && FFindItem) {
        if (const TItemPtr item = FFindItem(FStockCode)) AddOrUpdate(item->Data(), true);
      }
      AfterLoadRows();
      Filter();
      SortVST(true);
      RefreshTreeview();
    } catch (...) {
      LogException(FWhere, platform::DescribeException(std::current_exception()));
    }
    EndUpdate();
  }

 protected:
  virtual void AfterLoadRows() {}
  void VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) override {
    nodeDataSize = static_cast<int>(sizeof(TNodeData));
  }
  void VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) override {
    if (TNodeData* row = Row(node)) *row = TNodeData();
  }

  std::string FStockCode;

 private:
  TFindItem FFindItem;
};

}  // namespace Client::VST
