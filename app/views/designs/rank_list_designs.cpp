/*
 * Builds the trees of the ranking, score and detection lists. Each public function prepares a
 * vector of columns, mostly from SharedColumns plus its own extras, and hands it to BuildTree with
 * the visible order, the fixed columns and the first sort. All these lists refer to columns by
 * their index in that vector, so an extra column's number depends on how many were pushed before
 * it.
 */
#include "app/views/designs/rank_list_designs.h"

#include <QString>
#include <string>
#include <vector>

#include "app/foundation/data/shared_data_items.h"
#include "app/views/designs/stock_list_designs.h"
#include "app/views/stock_list_columns.h"
#include "platform/qt/virtual_tree.h"

namespace {

using platform::qt::TAlignment;
using platform::qt::TSortDirection;
using platform::qt::TVTColumnOption;

struct TRankColumn {
  std::string Caption;
  int Width;
  TAlignment Alignment;
};

// Columns 0-30 of the family with "외국인+기관" (or captionOfFlows) over column 1, then the reserve
// and debt ratios 31 and 32.
std::vector<TRankColumn> SharedColumns(const char* captionOfFlows = "외국인+기관") {
  std::vector<TRankColumn> columns;
  for (int index = 0; index <= 30; ++index) {
    // The centre test below comes first and the left test second; whatever is in neither is
    // aligned right. Index 6 is centred, 20 is left and 5 is right.
    const bool left = index == 0 || index == 20 || (index >= 24 && index <= 29);
    const TAlignment alignment = index == 6 || index == 30 ? TAlignment::taCenter
                                 : left                    ? TAlignment::taLeftJustify
                                                           : TAlignment::taRightJustify;
    columns.push_back({TStockListColumns::Caption(index), index == 0 ? 110 : 70, alignment});
  }
  // Index 1 is the combined flow column; only its caption varies between callers.
  columns[1].Caption = captionOfFlows;
  // The loop filled 0 to 30, so these two become 31 and 32, and the first column a caller adds is
  // 33.
  columns.push_back({"유보율", 64, TAlignment::taRightJustify});
  columns.push_back({"부채율", 64, TAlignment::taRightJustify});
  return columns;
}

void AddNumberColumns(std::vector<TRankColumn>& columns, std::initializer_list<const char*> captions) {
  for (const char* caption : captions) columns.push_back({caption, 70, TAlignment::taRightJustify});
}

// shown: the visible columns in display order (the hidden follow); fixed: kept at the left.
void BuildTree(platform::qt::TVirtualStringTree& tree, const char* name,
               const std::vector<TRankColumn>& design, const std::vector<int>& shown,
               const std::vector<int>& fixed, int sortColumn, TSortDirection direction) {
  DesignStockListTree(tree);
  // The object name tells apart trees that share a design, such as the two that DesignPerfTree
  // builds.
  tree.setObjectName(QString::fromUtf8(name));
  platform::qt::TVirtualTreeColumns& columns = tree.Header().Columns();
  columns.Clear();
  for (const TRankColumn& designed : design) {
    platform::qt::TVirtualTreeColumn& column = columns.Add();
    column.SetText(designed.Caption);
    column.SetWidth(designed.Width);
    column.SetAlignment(designed.Alignment);
  }
  for (int index = 0; index < static_cast<int>(design.size()); ++index) {
    platform::qt::TVirtualTreeColumn& column = columns[index];
    platform::qt::TVTColumnOptions options = column.Options();
    bool visible = false;
    // A column is visible only if its index is listed in shown, so an added column missing from
    // that list exists but stays hidden.
    for (int s : shown) visible = visible || s == index;
    options.Set(TVTColumnOption::coVisible, visible);
    for (int f : fixed) {
      // Fixed columns do not scroll sideways and cannot be dragged. Callers list them first in
      // shown too, so that they also stand at the left.
      if (f == index) options.Exclude(TVTColumnOption::coDraggable).Include(TVTColumnOption::coFixed);
    }
    column.SetOptions(options);
  }
  // Positions are given from left to right, so a later move does not disturb those already placed
  // and the hidden columns end up behind. Every index in shown must exist in design.
  for (int position = 0; position < static_cast<int>(shown.size()); ++position)
    columns[shown[static_cast<size_t>(position)]].SetPosition(position);
  // The sort column is an index into design, not a display position.
  tree.Header().SetSortColumn(sortColumn);
  tree.Header().SetSortDirection(direction);
}

// Unlike SharedColumns, this keeps the family's own captions throughout and aligns only column 0
// left.
std::vector<TRankColumn> FamilyColumns() {
  std::vector<TRankColumn> columns;
  for (int index = 0; index < TStockListColumns::kColumnCount; ++index) {
    columns.push_back({TStockListColumns::Caption(index), index == 0 ? 110 : 70,
                       index == 0 ? TAlignment::taLeftJustify
                       : index == 6 || index == 30 ? TAlignment::taCenter
                                                   : TAlignment::taRightJustify});
  }
  return columns;
}

// Puts columns 5 to 8 directly after the name and then 2 to 4; column 1 is left out and so hidden.
const std::vector<int> kLogicShown = {0, 5, 6, 7, 8, 2, 3, 4};
const std::vector<int> kNameShown = {0, 1, 2, 3, 4, 5, 6, 7, 8};

}  // namespace

// The type changes only the object name, with the last name covering any type other than tsF and
// tsK. Column 2 is hidden.
void DesignTopSPVST(platform::qt::TVirtualStringTree& tree, Data::Types::TTopSPType topSPType) {
  const char* name = topSPType == Data::Types::TTopSPType::tsF   ? "TopSPFVST"
                     : topSPType == Data::Types::TTopSPType::tsK ? "TopSPKVST"
                                                                 : "TopSPFKVST";
  BuildTree(tree, name, FamilyColumns(), {0, 1, 3, 4, 5, 6, 7, 8}, {0}, 5,
            TSortDirection::sdDescending);
}

// Uses the 33 shared columns with nothing added.
void DesignVPLogicVST(platform::qt::TVirtualStringTree& tree) {
  BuildTree(tree, "VPLogicVST", SharedColumns(), kLogicShown, {0}, 5, TSortDirection::sdDescending);
}

namespace {

void DesignRankLogicTree(platform::qt::TVirtualStringTree& tree, const char* name) {
  std::vector<TRankColumn> columns = SharedColumns();
  // These become columns 33 to 35; kLogicShown does not list them, so they hold data without being
  // displayed.
  AddNumberColumns(columns, {"종목점수", "차트점수", "수급점수"});
  BuildTree(tree, name, columns, kLogicShown, {0}, 5, TSortDirection::sdDescending);
}

}  // namespace

void DesignCRLogicVST(platform::qt::TVirtualStringTree& tree) {
  DesignRankLogicTree(tree, "CRLogicVST");
}

void DesignVolLogicVST(platform::qt::TVirtualStringTree& tree) {
  DesignRankLogicTree(tree, "VolLogicVST");
}

void DesignStockScoreVST(platform::qt::TVirtualStringTree& tree,
                         Data::Types::TStockScoreType stockScoreType) {
  using Data::Types::TStockScoreType;
  const bool sharpRise = stockScoreType == TStockScoreType::ssTotalChange;
  const char* name = stockScoreType == TStockScoreType::ssChart ? "StockSocreChartVST"
                     : stockScoreType == TStockScoreType::ssSP  ? "StockSocreSPVST"
                     : sharpRise                                ? "StockScoreChangeVST"
                                                                : "StockSocreTotalVST";
  std::vector<TRankColumn> columns = SharedColumns();
  // The three scores take 33 to 35, which makes the next column, the score, 36.
  AddNumberColumns(columns, {"종합점수", "차트점수", "수급점수"});
  columns.push_back({"점수", 60, TAlignment::taCenter});
  std::vector<int> shown = {0, 36};
  std::vector<int> fixed = {0, 36};
  // Column 37 exists only in this case, so it is added to the shown and fixed lists here and
  // chosen as the sort column under the same condition. The display order becomes 0, 36, 37, then
  // 1 to 8; otherwise it is 0, 36, then 1 to 8, sorted by 36.
  if (sharpRise) {
    columns.push_back({"상승", 60, TAlignment::taRightJustify});
    shown.push_back(37);
    fixed.push_back(37);
  }
  for (int index = 1; index <= 8; ++index) shown.push_back(index);
  BuildTree(tree, name, columns, shown, fixed, sharpRise ? 37 : 36, TSortDirection::sdDescending);
}

namespace {

void DesignPerfTree(platform::qt::TVirtualStringTree& tree, const char* name) {
  std::vector<TRankColumn> columns = SharedColumns();
  // Becomes column 33, which kNameShown does not list, so it is hidden.
  columns.push_back({"검출로직", 80, TAlignment::taCenter});
  BuildTree(tree, name, columns, kNameShown, {0}, 5, TSortDirection::sdDescending);
}

}  // namespace

void DesignPerfGoldLogicVST(platform::qt::TVirtualStringTree& tree) {
  DesignPerfTree(tree, "PFVST");
}

void DesignPFTurnAroundLogicVST(platform::qt::TVirtualStringTree& tree) {
  DesignPerfTree(tree, "PFTAVST");
}

void DesignTopMarketCapVST(platform::qt::TVirtualStringTree& tree,
                           Shared::Data::Items::TTopMarketCapType topMarketCapType) {
  using Shared::Data::Items::TTopMarketCapType;
  const char* name = topMarketCapType == TTopMarketCapType::tmcKospi    ? "TopMarketCapKospiVST"
                     : topMarketCapType == TTopMarketCapType::tmcKosdaq ? "TopMarketCapKosdaqVST"
                                                                        : "TopMarketCapAllVST";
  std::vector<TRankColumn> columns = SharedColumns();
  AddNumberColumns(columns, {"시총(백만)"});
  columns.push_back({"순위", 40, TAlignment::taCenter});
  // Market cap is column 33 and the rank 34. The rank is shown first and fixed with the name, the
  // market cap comes last, and the first sort is by column 5, not by rank.
  BuildTree(tree, name, columns, {34, 0, 1, 2, 3, 4, 5, 6, 7, 8, 33}, {34, 0}, 5,
            TSortDirection::sdDescending);
}

void DesignHPriceVST(platform::qt::TVirtualStringTree& tree) {
  std::vector<TRankColumn> columns = SharedColumns();
  // These take 33 to 36 and the date below takes 37; all five stay hidden because kNameShown ends
  // at 8.
  AddNumberColumns(columns, {"종목점수", "차트점수", "수급점수", "260주신고가"});
  columns.push_back({"260주신고일", 80, TAlignment::taLeftJustify});
  BuildTree(tree, "HPriceVST", columns, kNameShown, {0}, 5, TSortDirection::sdDescending);
}

void DesignTotalPickUpVST(platform::qt::TVirtualStringTree& tree) {
  std::vector<TRankColumn> columns = SharedColumns("외+기");
  // Cuts the shared list back to columns 0 to 8, so the four added below are 9 to 12. Without the
  // cut they would start at 33 and the shown list would pick other columns.
  columns.resize(9);
  for (const char* caption : {"수급", "차트", "실적", "점수"})
    columns.push_back({caption, 50, TAlignment::taCenter});
  // Column 1 is kept but hidden, and with no sort column the header imposes no first order on the
  // rows.
  BuildTree(tree, "TotalPickUpVST", columns, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0},
            platform::qt::NoColumn, TSortDirection::sdAscending);
}

void DesignRealtimeVIVST(platform::qt::TVirtualStringTree& tree) {
  std::vector<TRankColumn> columns = SharedColumns();
  // After the cut to nine columns the kind is 9, the three VI figures 10 to 12, the start time 13
  // and the release time 14. The shown list ends at 13, so 14 is hidden, as are 1 and 5 to 7.
  columns.resize(9);
  columns.push_back({"구분", 50, TAlignment::taCenter});
  AddNumberColumns(columns, {"VI신호가", "VI등락률", "VI괴리율"});
  columns.push_back({"발동시간", 70, TAlignment::taCenter});
  columns.push_back({"해제시간", 70, TAlignment::taCenter});
  BuildTree(tree, "RealtimeVIVST", columns, {0, 2, 3, 4, 8, 9, 10, 11, 12, 13}, {0},
            platform::qt::NoColumn, TSortDirection::sdAscending);
}
