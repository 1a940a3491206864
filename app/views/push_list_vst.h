#pragma once
// TPushListVST: the push notices the member service sent to the user, one row per notice (sender,
// title, time), in the order of the answer. It refills itself on every push-list answer posted on
// the event bus, whichever window asked, reading the answer's list while it is being published.
// The rows are copies; nothing is sorted. GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/event_bus_ex.h"
#include "app/views/vst_base.h"

namespace Protocols {
struct TRecvPushListResp;
}

// The row record: one notice.
struct TPushListRec {
  platform::TDateTime DT = 0;  // 0 when the server's time text does not read
  std::string GroupId;
  std::string GroupName;  // the sending group
  std::string Title;
  std::string BodyText;
};

class TPushListVST : public TVSTBase {
 public:
  using TPushListVSTClick = std::function<void(const TPushListRec& pushData)>;

  static constexpr TColumnIndex kGroupColumn = 0;
  static constexpr TColumnIndex kTitleColumn = 1;
  static constexpr TColumnIndex kTimeColumn = 2;
  static constexpr TColor kGroupFontColor = 0x008F823B;
  static constexpr TColor kHeaderColor = 0x00FAFAFA;
  static constexpr TColor kHeaderSeparatorColor = 0x00C0C0C0;

  explicit TPushListVST(TVirtualStringTree* vst);
  ~TPushListVST() override;

  void OnRecvPushListResp(const TEventBusEx<Protocols::TRecvPushListResp>& event);
  void CheckSortVST() {}

  void SetOnItemClick(TPushListVSTClick value) { FOnItemClick = std::move(value); }
  void SetOnItemDblClick(TPushListVSTClick value) { FOnItemDblClick = std::move(value); }
  // The row of a node, null for none.
  TPushListRec* Row(PVirtualNode node) const;

 protected:
  void VSTGetNodeDataSize(TBaseVirtualTree* sender, int& nodeDataSize) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTHeaderDrawQueryElements(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                                  THeaderPaintElements& elements) override;
  void VSTAdvancedHeaderDraw(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                             THeaderPaintElements elements) override;
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override {}
  void VSTClick(TBaseVirtualTree* sender) override;
  void VSTDblClick(TBaseVirtualTree* sender) override;
  void VSTFocusChanged(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column) override;

 private:
  void Raise(const TPushListVSTClick& event, PVirtualNode node) const;

  TPushListVSTClick FOnItemClick;
  TPushListVSTClick FOnItemDblClick;
  // Last: ends before the state its handler touches.
  TEventBusSubscriptions FBusSubscriptions{this};
};
