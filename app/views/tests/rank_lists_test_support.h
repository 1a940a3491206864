#pragma once
// Shared set-up of the ranking lists' tests: the list-view fixture with every collection these
// lists read emptied before and after a test, pushes through the collections' own change
// operations, and the stock codes of a list's rows in tree order.

#include <string>
#include <vector>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_items.h"
#include "app/views/tests/views_test_support.h"
#include "platform/qt/virtual_tree.h"

namespace rank_lists_test {

class RankListsTest : public views_test::ViewsTest {
 protected:
  RankListsTest();
  ~RankListsTest() override;

  // One pushed change as the data server sends it.
  static void Push(TCustomItemsBase& items, TItemChangeType changeType, const TJsonArray& ja,
                   const std::string& itemId);
  static void Add(TCustomItemsBase& items, const TJsonArray& ja, const std::string& itemId) {
    Push(items, TItemChangeType::icAdd, ja, itemId);
  }
  static void Delete(TCustomItemsBase& items, const std::string& itemId) {
    Push(items, TItemChangeType::icRemove, TJsonArray::array(), itemId);
  }
  // A generic change notice as a collection sends it.
  static void SendChange(int dataId, const std::string& itemId, TItemChangeType changeType,
                         const TJsonArray& ja);
  static void SendLoaded(int dataId);
  // The master's scores of a stock.
  static void SetScores(const std::string& code, double chart, double sp, double stdScore = 0,
                        double change = 0);
  static void SetFlows(const std::string& code, double f, double k);
  static void SetSuspended(const std::string& code);
};

// The stock codes of the rows in tree order (children after their parent); "" for a row without
// a stock.
template <class List>
std::vector<std::string> CodesOf(const platform::qt::TVirtualStringTree& tree, const List& list) {
  std::vector<std::string> codes;
  for (platform::qt::PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node)) {
    const auto* row = list.Row(node);
    codes.push_back(row && row->StockItem ? row->StockItem->StockCode() : std::string());
  }
  return codes;
}

using Codes = std::vector<std::string>;

}  // namespace rank_lists_test
