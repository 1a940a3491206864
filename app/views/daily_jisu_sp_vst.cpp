/*
 * Shows one sector's daily flow figures, one row per calendar day. SetUpjongCode picks the sector
 * and empties the list; rows then arrive through LoadRows or a change message, both of which take
 * the sector's series from DailyJisuSPItems and pass it to AddOrUpdate. The code and the sector
 * item are set and cleared together, and the cell text depends on the item being there.
 */
#include "app/views/daily_jisu_sp_vst.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/client/client_messages.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/sys_utils.h"
#include "platform/qt/gui_thread_check.h"

namespace Client::VST {

namespace {

// Net buying arrives in millions of won and shows in 억 and 조 units, blank under 1억.
std::string JisuFlowText(double millions) {
  // Scales millions to won before formatting: 250 becomes 250,000,000 won, which is 2.5억. The cast
  // drops any fraction of a won.
  return FormatKorUnitNumberSigned(static_cast<int64_t>(millions * 1000000), 2, true, "");
}

}  // namespace

TDailyJisuSPVST::TDailyJisuSPVST(TVirtualStringTree* vst)
    : TKeyedDataVST(vst, "TDailyJisuSPVST", false) {
  FSubscriptions.Add<TMsgDayMAItemsLoaded>([this](const TMsgDayMAItemsLoaded&) { Filter(); });
  // Leaves the chosen sector in place, so a later reload message can fill the list again.
  FSubscriptions.Add<TMsgClearData>([this](const TMsgClearData&) { ClearRows(); });
  FSubscriptions.Add<TMsgCustomItemChange>([this](const TMsgCustomItemChange& m) {
    if (m.DataId != Data::Items::kDailyJisuSPDataId || m.ItemId != FUpjongCode) return;
    // Other change types are ignored, so rows already shown stay as they are.
    if (m.ChangeType != TItemChangeType::icAdd && m.ChangeType != TItemChangeType::icUpdate) return;
    AddOrUpdate(Data::Items::DailyJisuSPItems().Item(m.ItemId), false);
  });
  FSubscriptions.Add<TMsgCustomItemsLoaded>([this](const TMsgCustomItemsLoaded& m) {
    if (m.Value() == Data::Items::kDailyJisuSPDataId) LoadData();
  });
}

TDailyJisuSPVST::~TDailyJisuSPVST() {
  // Dropped before the teardown, so a click or focus event raised during it finds no callback to
  // run.
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  BeginDestroy();
}

void TDailyJisuSPVST::SetUpjongCode(const std::string& value) {
  TAVU_DCHECK_GUI_THREAD();
  if (value == FUpjongCode) return;
  // The old state goes before the lookup, so an unknown code leaves no rows of the former sector
  // behind. As the code then stays empty, asking for the same code later looks it up again.
  ClearRows();
  FUpjongCode.clear();
  FUpjongItem.reset();
  TUpjongItemPtr item = Data::Items::UpjongItems().Item(value);
  if (!item) return;
  FUpjongCode = value;
  FUpjongItem = std::move(item);
}

void TDailyJisuSPVST::ClearEx() {
  TAVU_DCHECK_GUI_THREAD();
  // Needed as a step of its own because SetUpjongCode returns before clearing when the code does
  // not change.
  ClearRows();
  SetUpjongCode("");
}

void TDailyJisuSPVST::AddOrUpdate(const TJisuSPData& data, bool isBatch, bool isAddMode) {
  TAVU_DCHECK_GUI_THREAD();
  if (!data.IsValid()) return;
  // The time of day is cut from the key, so two entries of one day share a row and the later call
  // wins. KeyOf has to cut it the same way.
  AddOrUpdateRow(platform::DateOf(data.T), isBatch, isAddMode,
                 [&](TNodeData& row) { row.Data = data; });
}

void TDailyJisuSPVST::AddOrUpdate(const TDailyJisuSPItemPtr& item, bool isBatch) {
  TAVU_DCHECK_GUI_THREAD();
  if (!item) return;
  // A copy, because the sort and the cut below must not change the series held by the shared item.
  std::vector<TJisuSPData> days = item->Data().FDataArray;
  std::stable_sort(days.begin(), days.end(), [](const TJisuSPData& a, const TJisuSPData& b) {
    return CompareDayNewestFirst(a.T, b.T) < 0;
  });
  // Relies on the sort above: of 450 days the 50 oldest fall away.
  if (days.size() > kMaxDayCount) days.resize(kMaxDayCount);
  // Add mode appends each new day, which keeps the newest-first order of the sorted days.
  for (const TJisuSPData& day : days) AddOrUpdate(day, isBatch, true);
}

void TDailyJisuSPVST::Remove(TDateTime date) { RemoveKey(platform::DateOf(date)); }

void TDailyJisuSPVST::LoadRows() {
  if (!FUpjongCode.empty()) AddOrUpdate(Data::Items::DailyJisuSPItems().Item(FUpjongCode), true);
}

void TDailyJisuSPVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                      TColumnIndex, int& result) {
  result = 0;
  const TNodeData* row1 = Row(node1);
  const TNodeData* row2 = Row(node2);
  // The column is ignored, so the list is ordered by day whichever column is asked for.
  if (row1 != nullptr && row2 != nullptr) result = CompareDayNewestFirst(row1->Data.T, row2->Data.T);
}

void TDailyJisuSPVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TNodeData* row = Row(e.Node);
  if (row == nullptr || !FUpjongItem) return;
  const TJisuSPData& data = row->Data;
  switch (e.Column) {
    case 0:
      e.CellText = MarketDayText(data.T);
      break;
    case 2:
      e.CellText = JisuFlowText(data.F);
      break;
    case 3:
      e.CellText = JisuFlowText(data.K);
      break;
    case 4:
      e.CellText = JisuFlowText(data.R);
      break;
    case 5:
      // The amount is in millions of won, so dividing by 1,000,000 gives 조: 3,000,000 becomes 3.
      e.CellText = GetCommaValueText(data.money / 1000000, 1, false, "조", false, false);
      break;
    default:
      break;
  }
}

void TDailyJisuSPVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                   TColumnIndex column, TVSTTextType textType) {
  const TNodeData* row = Row(node);
  if (row == nullptr) return;
  if (textType == TVSTTextType::ttStatic) {
    PaintStaticText(targetCanvas);
    return;
  }
  const TJisuSPData& data = row->Data;
  // Indexed by column number; the two leading zeros stand for columns 0 and 1. The range test
  // below keeps the index inside the array.
  const double values[] = {0, 0, data.F, data.K, data.R};
  if (column >= 2 && column <= 4)
    MyPaintText(targetCanvas, values[column], kRiseColor, kFallColor);
}

void TDailyJisuSPVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                         PVirtualNode node, TColumnIndex column,
                                         TVTCellPaintMode cellPaintMode, const TRect& cellRect,
                                         TRect&) {
  if (cellPaintMode != TVTCellPaintMode::cpmPaint || column != 0 || Row(node) == nullptr) return;
  MyPaintBG(targetCanvas, kDateColor, cellRect);
}

void TDailyJisuSPVST::VSTClick(TBaseVirtualTree*) { ClickFocusedRow(FOnClick); }

void TDailyJisuSPVST::VSTFocusChanged(TBaseVirtualTree*, PVirtualNode, TColumnIndex) {
  // Takes the same path as a click, so moving the focus by keyboard reaches the window too.
  ClickFocusedRow(FOnClick);
}

}  // namespace Client::VST
