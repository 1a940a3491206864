#pragma once
// TPickerVST: what the stock and sector pickers share. The window passes the typed text to Filter
// (kept upper case) and moves the focus with the Move operations, which post key strokes to the
// tree (the focus moves once the loop has delivered them); a filter hides the rows whose code and
// upper-cased name both miss the text, inside one tree update, and focuses and selects the first
// row left. Header clicks sort descending first, then ascending, then by no column. FDic maps
// each row's code to its node; freeing a node takes its code out.
//
// GUI thread only. TNode is the row record; a descendant names a row's code and name.

#include <string>
#include <unordered_map>

#include "app/views/header_sort_cycle.h"
#include "app/views/vst_base.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"

namespace Client::VST {

template <class TNode>
class TPickerVST : public TVSTBase {
 public:
  static constexpr int kAutoRefreshIntervalMs = 500;

  explicit TPickerVST(TVirtualStringTree* vst) : TVSTBase(vst) {
    SetAutoRefreshInterval(kAutoRefreshIntervalMs);
    SetAutoRefreshEnabled(true);
  }

  void Filter(const std::string& filterText) {
    FFilterText = platform::UpperCase(filterText);
    Filter();
  }
  void Filter() {
    if (FVST == nullptr) return;
    BeginUpdate();
    FVST->SetFocusedNode(nullptr);
    FVST->ClearSelection();
    for (PVirtualNode node = FVST->GetFirst(); node != nullptr; node = FVST->GetNext(node)) {
      const bool hide = !FFilterText.empty() && !Matches(node);
      if (FVST->IsFiltered(node) != hide) FVST->SetIsFiltered(node, hide);
    }
    if (const PVirtualNode first = FVST->GetFirstVisible()) {
      FVST->SetFocusedNode(first);
      FVST->SetSelected(first, true);
    }
    EndUpdate();
  }
  const std::string& FilterText() const { return FFilterText; }
  void SetFilterText(const std::string& value) {
    if (value != FFilterText) Filter(value);
  }
  void MoveHome() {
    if (FVST) FVST->PostKeyStroke(platform::qt::VK_HOME);
  }
  void MoveEnd() {
    if (FVST) FVST->PostKeyStroke(platform::qt::VK_END);
  }
  const TNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent value) { FOnClick = std::move(value); }

  TNode* Row(PVirtualNode node) const {
    if (FVST == nullptr || node == nullptr) return nullptr;
    return FVST->GetNodeData<TNode>(node);
  }
  PVirtualNode NodeOf(const std::string& code) const {
    const auto it = FDic.find(code);
    return it == FDic.end() ? nullptr : it->second;
  }
  bool Exists(const std::string& code) const { return FDic.count(code) != 0; }

 protected:
  // The row's code, empty for a row without an item; the name as shown.
  virtual std::string CodeOf(const TNode& row) const = 0;
  virtual std::string NameOf(const TNode& row) const = 0;

  void RemoveCode(const std::string& code) {
    const PVirtualNode node = NodeOf(code);
    if (node == nullptr || FVST == nullptr) return;
    FDic.erase(code);
    FVST->DeleteNode(node);
  }

  void VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) override {
    nodeDataSize = static_cast<int>(sizeof(TNode));
  }
  void VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) override {
    TNode* row = Row(node);
    if (row == nullptr) return;
    if (!FIsDestroying) {
      const auto it = FDic.find(CodeOf(*row));
      if (it != FDic.end() && it->second == node) FDic.erase(it);
    }
    *row = TNode();
  }
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override {
    TVSTBase::VSTHeaderClick(sender, hitInfo);
    if (FVST == nullptr) return;
    CycleHeaderSort(FVST->Header(), hitInfo.Column, true);
    SortVST(true);
  }
  void VSTNodeClick(TBaseVirtualTree* sender, const THitInfo&) override {
    if (FOnClick && FVST != nullptr && FVST->FocusedNode() != nullptr) FOnClick(sender);
  }

  std::string FFilterText;
  TNotifyEvent FOnClick;
  std::unordered_map<std::string, PVirtualNode> FDic;

 private:
  bool Matches(PVirtualNode node) const {
    const TNode* row = Row(node);
    if (row == nullptr) return false;
    const std::string code = CodeOf(*row);
    if (code.empty()) return false;
    return code.find(FFilterText) != std::string::npos ||
           platform::UpperCase(NameOf(*row)).find(FFilterText) != std::string::npos;
  }
};

}  // namespace Client::VST
