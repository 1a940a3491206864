#include "app/views/designs/expert_designs.h"

#include "app/views/designs/stock_list_designs.h"
#include "platform/qt/virtual_tree.h"

void DesignTopPicksVST(platform::qt::TVirtualStringTree& tree) {
  DesignSPLogicVST(tree);
  platform::qt::TVirtualTreeColumns& columns = tree.Header().Columns();
  const char* const kScoreCaptions[] = {"유보율", "부채율", "종합점수", "차트점수", "수급점수"};
  for (int index = 0; index < 5; ++index) columns[31 + index].SetText(kScoreCaptions[index]);
  for (const char* caption : {"점수", "상승", "손절가", "순번"}) {
    platform::qt::TVirtualTreeColumn& column = columns.Add();
    column.SetText(caption);
    column.SetWidth(64);
    column.SetAlignment(platform::qt::TAlignment::taRightJustify);
  }
  tree.Header().SetSortColumn(platform::qt::NoColumn);
  tree.Header().SetSortDirection(platform::qt::TSortDirection::sdAscending);
}
