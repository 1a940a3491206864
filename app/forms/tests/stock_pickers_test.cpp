// The drop-down stock list, the sector search windows and the stock chooser as real widgets.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "app/forms/stock_pickers.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/stock_items.h"
#include "app/views/stock_list_vst.h"
#include "platform/date_time.h"
#include "platform/message_windows.h"

namespace {

// Builds a stock master in the array layout that StockItems().FromJA accepts: code and name first,
// then a nested array that starts with a time. Times count in days, so today + 0.4 is 09:36 today.
// Two of the three names contain "전자" and one is in Latin capitals, which the filter tests rely
// on.
TJsonArray PickerMasterJA() {
  const double today = platform::Date() + 0.4;
  TJsonArray master = TJsonArray::array();
  for (const auto& [code, name] : std::vector<std::pair<const char*, const char*>>{
           {"005930", "삼성전자"}, {"066570", "LG전자"}, {"035420", "NAVER"}}) {
    master.push_back(TJsonArray::array({code, name,
                                        TJsonArray::array({today, 100, 110, 90, 105, 1000, 0}), 1,
                                        100, 100, 130, 70, 0, 0, 0, 0, 0}));
  }
  return master;
}

class StockPickersTest : public forms_test::FormsTest {
 protected:
  // The pickers read the process-wide stock items, so these are loaded before a test creates its
  // first window.
  StockPickersTest() { EXPECT_TRUE(StockItems().FromJA(PickerMasterJA())); }
};

TEST_F(StockPickersTest, SelectAndCloseOnAnEmptyListReportsNoStockAndCloses) {
  // The list deletes itself after closing. A QPointer turns null at that moment, where a plain
  // pointer would dangle.
  QPointer<TStockListForm> list = new TStockListForm();
  std::vector<TStockItemPtr> selected;
  // Null pointers are stored too, so one entry holding nullptr differs from a callback that never
  // ran.
  list->OnStockSelect = [&](const TStockItemPtr& stock) { selected.push_back(stock); };
  bool destroyed = false;
  list->OnMyFormDestroy = [&](TDropDownListForm*) { destroyed = true; };
  list->ShowForm("없는종목", QPoint(10, 10), false);
  ASSERT_TRUE(list->IsShowing());
  EXPECT_FALSE(list->FilterPanel()->isVisible());
  EXPECT_FALSE(list->isActiveWindow());  // shown without taking the focus
  list->SelectAndClose();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], nullptr);
  // Closing only schedules the deletion. The pointer and the destroy callback are checked after
  // the deferred deletes have run.
  RunDeferredDeletes();
  EXPECT_TRUE(list.isNull());
  EXPECT_TRUE(destroyed);
}

TEST_F(StockPickersTest, ASecondShowFormChangesNeitherFilterNorPlace) {
  QPointer<TStockListForm> list = new TStockListForm();
  list->ShowForm("전자", QPoint(40, 50), true);
  EXPECT_TRUE(list->FilterPanel()->isVisible());
  const QPoint placed = list->pos();
  // On a list that already shows, ShowForm leaves the filter and the position alone; only Filter()
  // changes the text. The lower-case "naver" then finds NAVER, so case does not matter.
  list->ShowForm("naver", QPoint(300, 400), false);
  EXPECT_EQ(list->StockListVST().FilterText(), "전자");
  EXPECT_EQ(list->pos(), placed);
  ASSERT_NE(list->StockListVST().FocusedStock(), nullptr);
  list->Filter("naver");
  EXPECT_EQ(list->StockListVST().FocusedStock()->StockCode(), "035420");
  // Nothing has closed this list, so the test deletes it itself.
  delete list.data();
}

TEST_F(StockPickersTest, TheListClosesOnItsCloseMessageAndOnPressesOutsideIt) {
  QPointer<TStockListForm> list = new TStockListForm();
  list->ShowForm("", QPoint(100, 100), false);
  // CheckFormClose takes screen coordinates, hence mapToGlobal. (5, 5) lies inside the list and
  // keeps it open, while (-5, 5) is five pixels left of its edge and closes it.
  list->CheckFormClose(list->mapToGlobal(QPoint(5, 5)));
  EXPECT_TRUE(list->IsShowing());
  list->CheckFormClose(list->mapToGlobal(QPoint(-5, 5)));
  RunDeferredDeletes();
  EXPECT_TRUE(list.isNull());

  list = new TStockListForm();
  list->ShowForm("", QPoint(100, 100), false);
  ASSERT_TRUE(platform::PostMessage(list->Handle(), TDropDownListForm::kCloseRequestMsg));
  EXPECT_TRUE(list->IsShowing());  // posted, not yet delivered
  loop_.RunPending();
  RunDeferredDeletes();
  EXPECT_TRUE(list.isNull());
}

TEST_F(StockPickersTest, OneSectorSearchWindowPerMarketHiddenBetweenUses) {
  using Data::Types::TMarketType;
  QWidget parent;
  parent.setGeometry(100, 100, 800, 600);
  TSearchUpjongForm* kospi = SearchUpjongFormCore().ShowForm(TMarketType::mtKOSPI, {}, &parent);
  ASSERT_NE(kospi, nullptr);
  EXPECT_EQ(kospi->windowTitle().toStdString(), "코스피 업종검색");
  EXPECT_TRUE(kospi->isVisible());
  // Asking again for the same market returns the same window; another market gets its own.
  EXPECT_EQ(SearchUpjongFormCore().ShowForm(TMarketType::mtKOSPI, {}, &parent), kospi);
  TSearchUpjongForm* kosdaq = SearchUpjongFormCore().ShowForm(TMarketType::mtKOSDAQ, {}, &parent);
  EXPECT_NE(kosdaq, kospi);
  EXPECT_EQ(kosdaq->windowTitle().toStdString(), "코스닥 업종검색");

  // "확인" with nothing focused still closes, by hiding, unless the window is kept.
  kospi->KeepFormCheckBox()->setChecked(true);
  kospi->Apply();
  EXPECT_TRUE(kospi->isVisible());
  kospi->KeepFormCheckBox()->setChecked(false);
  kospi->Apply();
  EXPECT_FALSE(kospi->isVisible());
  // Closing by Apply counts as accepted even though no sector was chosen.
  EXPECT_EQ(kospi->result(), QDialog::Accepted);
  // The window was hidden, not deleted, so the next request brings back the same object.
  EXPECT_EQ(SearchUpjongFormCore().ShowForm(TMarketType::mtKOSPI, {}, &parent), kospi);
}

TEST_F(StockPickersTest, TheChooserHandsATypedCodeToItsCallbackAndCloses) {
  std::vector<std::string> chosen;
  // Starts at a value other than the one passed to ShowForm, so smInsert below can only come from
  // the callback.
  TStockSelectEditsMode mode = TStockSelectEditsMode::smNone;
  QPointer<TStockSelectForm> chooser = &StockSelectForm();
  // The modal show returns once the chooser has closed itself.
  QTimer::singleShot(0, chooser, [&] {
    ASSERT_NE(chooser->StockListForm(), nullptr);
    EXPECT_TRUE(chooser->StockListForm()->IsShowing());  // opened with an empty filter
    // Five digits are not yet a stock code, so the chooser stays open. The sixth completes 066570,
    // which hands the stock over and ends the modal show.
    QTest::keyClicks(chooser->StockComboBox()->lineEdit(), "06657");
    EXPECT_TRUE(chooser->isVisible());
    QTest::keyClicks(chooser->StockComboBox()->lineEdit(), "0");
  });
  // The timer above has to be set first, because this call blocks until the chooser closes. The
  // starting code 005930 differs from the typed one, so the result cannot be the initial stock.
  chooser->ShowForm(TStockSelectEditsMode::smInsert, QPoint(20, 30), "005930",
                    [&](TStockSelectEditsMode editMode, const TStockItemPtr& stock) {
                      mode = editMode;
                      chosen.push_back(stock->StockCode());
                    });
  EXPECT_EQ(chosen, std::vector<std::string>{"066570"});
  EXPECT_EQ(mode, TStockSelectEditsMode::smInsert);
  RunDeferredDeletes();
  EXPECT_TRUE(chooser.isNull());
  // The accessor must forget the deleted chooser as well, or a later caller would get a dangling
  // pointer.
  EXPECT_EQ(ExistingStockSelectForm(), nullptr);
}

}  // namespace
