/*
 * Builds a window with four ranking tabs on the shared pick-list frame. The constructor's stages
 * depend on each other: the frame, one tree per tab, a list view over each tree, the lists'
 * operations handed to the frame, and Finish last. Row clicks, keyboard actions and status bar
 * resizes then come back through lambdas that capture the window. The debug dump picks its data by
 * the active tab's index.
 */
#include "app/forms/screens/rank_logic_form.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>
#include <utility>

#include "app/forms/form_accessor.h"
#include "app/forms/screens/pick_list_dump.h"
#include "app/forms/screens/pick_list_forms.h"
#include "app/forms/screens/pick_list_frame.h"
#include "app/foundation/data/server_lists.h"
#include "app/views/cr_rank_logic_vst.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/vol_rank_logic_vst.h"
#include "platform/qt/virtual_tree.h"

namespace {

using Client::VST::CustomStock::TCustomStockVST;
using platform::qt::TSortDirection;
using platform::qt::TVirtualStringTree;

constexpr int kTopDeclineDataId = 140;
constexpr int kTopBizProfitsDataId = 154;
constexpr int kDeclineSortColumn = 5;
constexpr int kBizProfitsSortColumn = 38;

}  // namespace

TRankLogicForm::TRankLogicForm()
    : FFrame(new TPickListFrame(*this, *FindPickListMember(kWindowClass))) {
  TVirtualStringTree* crTree =
      TPickListFrame::Design(FFrame->AddTree("CRLogicVST", "상승률"), DesignCRLogicVST);
  TVirtualStringTree* volTree =
      TPickListFrame::Design(FFrame->AddTree("VolLogicVST", "거래량"), DesignVolLogicVST);
  TVirtualStringTree* declineTree =
      TPickListFrame::Design(FFrame->AddTree("TopDeclineStockVST", "하락률"), DesignTopDeclineVST);
  TVirtualStringTree* bizTree = TPickListFrame::Design(
      FFrame->AddTree("TopBizProfitsVST", "영업이익률"), DesignTopBizProfitsVST);
  // The margin columns follow the name: period, margin, operating profit.
  platform::qt::TVirtualTreeColumns& bizColumns = bizTree->Header().Columns();
  // Pairs of column index and width in display order: the loop puts column 37 at position 1 with
  // width 76, column 38 at position 2 with 92 and column 36 at position 3 with 74. Position 0 is
  // not assigned.
  const std::pair<int, int> kBizColumns[] = {{37, 76}, {38, 92}, {36, 74}};
  for (size_t i = 0; i < std::size(kBizColumns); ++i) {
    bizColumns[kBizColumns[i].first].SetWidth(kBizColumns[i].second);
    bizColumns[kBizColumns[i].first].SetPosition(static_cast<int>(i) + 1);
  }
  FFrame->PageControl()->widget(3)->setObjectName("BPRatioTabSheet");
  FFrame->PageControl()->tabBar()->setMinimumHeight(TPickListFrame::kTabHeight);

  // The generic second parameter accepts whatever a view passes there and ignores it, so one
  // lambda serves three views. The decline view reports only the stock and isManual, so it gets
  // its own.
  auto rowHandler = [this](const TStockItemPtr& stock, const auto&, bool isManual) {
    FFrame->RowClick(stock, isManual);
  };
  FCRVST = std::make_unique<TCRRankLogicVST>(crTree);
  FCRVST->SetOnClick(rowHandler);
  FCRVST->LoadData(Data::Items::CRRankLogicItems());
  FVolVST = std::make_unique<TVolRankLogicVST>(volTree);
  FVolVST->SetOnClick(rowHandler);
  FVolVST->LoadData();
  FTopDeclineStockVST =
      std::make_unique<TCustomStockVST>(declineTree, kTopDeclineDataId, kDeclineSortColumn,
                                        TSortDirection::sdAscending, TopDeclineLoadProc);
  FTopDeclineStockVST->SetOnClick(
      [this](const TStockItemPtr& stock, bool isManual) { FFrame->RowClick(stock, isManual); });
  FTopDeclineStockVST->LoadData();
  FTopBizProfitsVST = std::make_unique<TTopBizProfitsVST>(
      bizTree, kTopBizProfitsDataId, kBizProfitsSortColumn, TSortDirection::sdDescending,
      TopBizProfitsVSTEvents(), TopBizProfitsLoadProc, TopBizProfitsItemChangeProc);
  FTopBizProfitsVST->SetOnClick(rowHandler);
  FTopBizProfitsVST->LoadData();

  using Data::Items::Shared::TopBizProfitsItems;
  using Data::Items::Shared::TopDeclineStockItems;
  // List indexes must follow the order of the AddTree calls. The count lambdas read the shared
  // item collections at each call, so the label follows the data and not the rows a filter leaves.
  FFrame->SetList(0, MakePickList(*FCRVST, [] { return Data::Items::CRRankLogicItems().Count(); }));
  FFrame->SetList(1,
                  MakePickList(*FVolVST, [] { return Data::Items::VolRankLogicItems().Count(); }));
  FFrame->SetList(
      2, MakePickList(*FTopDeclineStockVST, [] { return TopDeclineStockItems().Count(); }));
  FFrame->SetList(3, MakePickList(*FTopBizProfitsVST, [] { return TopBizProfitsItems().Count(); }));
  FFrame->SetActionHandler(TPickListFrame::kAcToggleVSTHeader,
                           [this] { FFrame->ToggleDebugHeaderAll(); });
  FFrame->SetActionHandler(TPickListFrame::kAcToggleFilteredNodes,
                           [this] { FFrame->ToggleFilteredNodesAll(); });
  FFrame->SetActionHandler(TPickListFrame::kAcSaveDebug, [this] { SaveDebug(); });
  // Registered before Finish, so a resize that comes from restoring the bounds already reaches the
  // layout.
  FFrame->SetOnStatusBarResized([this] { LayoutStatusBar(); });
  FFrame->Finish();
}

// This body runs before the list view members are freed. The frame's operations hold references to
// those views, so Destroy has to be called here.
TRankLogicForm::~TRankLogicForm() { FFrame->Destroy(); }

void TRankLogicForm::ShowForm() { ShowOrRaiseForm(*this); }

void TRankLogicForm::LayoutStatusBar() {
  QLabel* connection = FFrame->StatusPanel(0);
  QLabel* note = FFrame->StatusPanel(1);
  if (connection == nullptr || note == nullptr) return;
  // A note text 101 pixels wide gives trunc(121.2) = 121, and a bar of 600 then leaves 479 for the
  // connection text. If the bar is narrower than the note, that limit stays at 0, since Qt does
  // not accept a negative maximum width.
  const int noteWidth = static_cast<int>(
      std::trunc(QFontMetrics(note->font()).horizontalAdvance(note->text()) * kNotePanelTextScale));
  note->setMaximumWidth(noteWidth);
  connection->setMaximumWidth(std::max(0, FFrame->StatusBar()->width() - noteWidth));
}

void TRankLogicForm::SaveDebug() {
  pick_list_dump::Line("=======> CRRankItems Data 시작");
  // The running index goes on from the first pass into the second.
  auto dump = [](const auto& items, const auto& list) {
    int index = 0;
    items.Iterate([&](const auto& item, bool&) {
      pick_list_dump::ItemLine<std::decay_t<decltype(items)>>("", index++, item->Data().FStockCode,
                                                              item);
    });
    // With three items the first pass prints 0 to 2 and this one counts 3 to 5. The index also
    // advances for items the view holds, so if only the second is absent, its line carries 4.
    items.Iterate([&](const auto& item, bool&) {
      if (!list.Exists(item->Data().FStockCode))
        pick_list_dump::ItemLine<std::decay_t<decltype(items)>>("-----> ", index,
                                                                item->Data().FStockCode, item);
      ++index;
    });
  };
  // Only the first two tabs have items to dump; on the others the heading is the whole output.
  if (FFrame->ActiveIndex() == 0) dump(Data::Items::CRRankLogicItems(), *FCRVST);
  if (FFrame->ActiveIndex() == 1) dump(Data::Items::VolRankLogicItems(), *FVolVST);
}

TRankLogicForm& RankLogicForm() { return SingleForm<TRankLogicForm>(); }
