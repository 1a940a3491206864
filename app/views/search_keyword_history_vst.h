#pragma once
// TSearchKeywordHistoryVST: the keyword searches made so far (time, keyword, top average, number
// of results, user), newest on top, from the keyword-history collection. It follows the
// collection through its messages; an entry that arrives while the list is open has its keyword
// cell marked, fading out over ten seconds, and a changed top average flashes like a price.
// Entries without results are never shown. The rows are not logged: they name other users.
//
// Rows hold the collection's item (shared); FDic maps each row's collection key to its node.
// GUI thread only.

#include <functional>
#include <string>
#include <unordered_map>

#include "app/foundation/data/shared_lists.h"
#include "platform/message_subscriptions.h"
#include "app/views/vst_base.h"

namespace Client::VST {

struct TSearchKeywordHistoryNodeData {
  TCustomItemPtr<Data::Items::Shared::TSearchKeywordHistoryData> Item;
  std::string Key;  // the collection's key of the entry
  platform::TDateTime HighlightTimeStamp = 0;  // arrival while open; 0 for loaded entries
};

class TSearchKeywordHistoryVST final : public TVSTBase {
 public:
  using TSearchKeywordHistoryData = Data::Items::Shared::TSearchKeywordHistoryData;
  using TOnClick = std::function<void(const TSearchKeywordHistoryData& data)>;

  static constexpr int kAutoRefreshIntervalMs = 500;
  static constexpr int kHighlightMs = 10000;
  static constexpr TColor kHighlightColor = 0x00BDF3F0;
  static constexpr TColor kTopAvgFlashColor = 0x00E3FAFF;
  static constexpr TColumnIndex kUserIdColumn = 3;

  explicit TSearchKeywordHistoryVST(TVirtualStringTree* vst);
  ~TSearchKeywordHistoryVST() override;

  // Every entry of the collection, in its order (the last on top), unmarked, inside one update.
  void LoadData();
  // A copy of the focused row's entry; a cleared record when none is focused.
  TSearchKeywordHistoryData FocusedData() const;
  // The text is kept upper case; the history hides no row by it.
  void Filter(const std::string& filterText);
  const std::string& FilterText() const { return FFilterText; }
  void SetFilterText(const std::string& value);
  // Shows or hides the user column, for an administrator only. The ids reach every client; the
  // server decides who may receive them.
  void ToggleUserIdColumn();

  const TOnClick& OnClick() const { return FOnClick; }
  void SetOnClick(TOnClick value) { FOnClick = std::move(value); }
  TSearchKeywordHistoryNodeData* Row(PVirtualNode node) const;
  PVirtualNode NodeOf(const std::string& key) const;

 protected:
  void VSTGetNodeDataSize(TBaseVirtualTree* sender, int& nodeDataSize) override;
  void VSTFreeNode(TBaseVirtualTree* sender, PVirtualNode node) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTBeforeCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect& contentRect) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTNodeClick(TBaseVirtualTree* sender, const THitInfo& hitInfo) override;

 private:
  using TItemPtr = TCustomItemPtr<TSearchKeywordHistoryData>;

  void Subscribe();
  // Nothing for no item, no results, no key or a key already shown; otherwise a row on top.
  void AddItem(const TItemPtr& item, bool isLive);
  void Remove(const std::string& key);
  const TSearchKeywordHistoryData* DataOf(PVirtualNode node) const;

  std::string FFilterText;
  TOnClick FOnClick;
  std::unordered_map<std::string, PVirtualNode> FDic;
  platform::TMessageSubscriptions FSubscriptions{"TSearchKeywordHistoryVST"};
};

}  // namespace Client::VST
