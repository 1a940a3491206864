/*
 * Supplies the cell text, text colours and sort order for a list of account positions; loading and
 * event handling sit in the base class. The three callbacks each fetch the position with ItemOf
 * and switch on the column number, so renumbering a column means changing all three together.
 * Start and Stop bracket the object's working life.
 */
#include "app/views/custom_jango_vst.h"

#include "platform/format.h"
#include "platform/text.h"

namespace {

constexpr TVSTBase::TColumnIndex kJangoHighlightColumn = 0;
constexpr uint8_t kJangoRateAlpha = 30;

}  // namespace

TCustomJangoVST::TCustomJangoVST(TVirtualStringTree* vst)
    : TKeyedAccountVST(vst, kJangoHighlightColumn) {
  // Runs in the constructor body, when the base is complete and virtual calls already reach this
  // class's overrides, such as Items. The destructor calls Stop while that still holds.
  Start();
}

TCustomJangoVST::~TCustomJangoVST() { Stop(); }

void TCustomJangoVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TItemPtr item = ItemOf(e.Node);
  if (!item) return;
  // Widening to double keeps whole amounts exact up to 2^53, about 9 quadrillion. Fees, taxes and
  // their sum ask for zero to be hidden; the other amounts do not.
  const auto number = [](int64_t value, bool hideZero) {
    return NumberText(static_cast<double>(value), hideZero);
  };
  switch (e.Column) {
    case 0: e.CellText = item->ItemNameForDisp(); break;
    case 1: e.CellText = number(item->PLChange, false); break;
    case 2: e.CellText = PercentText(item->PLRate, 2); break;
    case 3: e.CellText = number(item->MesuPrice, false); break;
    case 4: e.CellText = number(item->TotalQty(), false); break;
    case 5: e.CellText = number(item->MedoQty(), false); break;
    case 6: e.CellText = number(item->CurrPrice, false); break;
    case 7: e.CellText = number(item->MesuAmt, false); break;
    case 8: e.CellText = number(item->EvalAmt, false); break;
    case 9: e.CellText = number(item->FeeAmt, true); break;
    case 10: e.CellText = number(item->TaxAmt, true); break;
    case 11: e.CellText = PercentText(item->WTRate, 1, true); break;
    case 12: e.CellText = number(item->TaxAndFeeAmtCalc(), true); break;
    case 13: e.CellText = PercentText(item->ChangeRate, 2); break;
    case 15: e.CellText = OpenApi::Types::MoneyTypeText(item->MoneyType); break;
    case 16:
      // A position without a loan date leaves the cell empty instead of formatting zero as a date.
      if (item->LoanDate > 0) e.CellText = platform::FormatDateTime("yyyy-mm-dd", item->LoanDate);
      break;
    default: break;
  }
}

void TCustomJangoVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                   TColumnIndex column, TVSTTextType) {
  const TItemPtr item = ItemOf(node);
  if (!item || targetCanvas == nullptr) return;
  switch (column) {
    case 1: MyPaintText(targetCanvas, static_cast<double>(item->PLChange)); break;
    case 2: MyPaintText(targetCanvas, item->PLRate); break;
    case 6:
      // Without a current price the difference would be misleading: 0 against a StdPrice of 50,000
      // would be coloured as a fall of 50,000.
      if (item->CurrPrice > 0)
        MyPaintText(targetCanvas, static_cast<double>(item->CurrPrice - item->StdPrice));
      break;
    case 13:
      // The rate is likewise coloured only once a current price is known.
      if (item->CurrPrice > 0) MyPaintTextAlpha(targetCanvas, item->ChangeRate, kJangoRateAlpha);
      break;
    default: break;
  }
}

void TCustomJangoVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                      TColumnIndex column, int& result) {
  // Set first, so a missing position or a column without a case compares as equal.
  result = 0;
  const TItemPtr a = ItemOf(node1);
  const TItemPtr b = ItemOf(node2);
  if (!a || !b) return;
  switch (column) {
    // Sorts on the plain name while the cell shows ItemNameForDisp, so a mark added for display
    // does not affect the order.
    case 0: result = platform::CompareText(a->ItemName, b->ItemName); break;
    // Numeric columns compare the stored values, not the cell text, where "10" would come before
    // "9".
    case 1: result = CompareValue(a->PLChange, b->PLChange); break;
    case 2: result = CompareValue(a->PLRate, b->PLRate); break;
    case 3: result = CompareValue(a->MesuPrice, b->MesuPrice); break;
    case 4: result = CompareValue(a->TotalQty(), b->TotalQty()); break;
    case 5: result = CompareValue(a->MedoQty(), b->MedoQty()); break;
    case 6: result = CompareValue(a->CurrPrice, b->CurrPrice); break;
    case 7: result = CompareValue(a->MesuAmt, b->MesuAmt); break;
    case 8: result = CompareValue(a->EvalAmt, b->EvalAmt); break;
    case 9: result = CompareValue(a->FeeAmt, b->FeeAmt); break;
    case 10: result = CompareValue(a->TaxAmt, b->TaxAmt); break;
    case 11: result = CompareValue(a->WTRate, b->WTRate); break;
    case 12: result = CompareValue(a->TaxAndFeeAmtCalc(), b->TaxAndFeeAmtCalc()); break;
    case 15: result = CompareValue(a->MoneyType, b->MoneyType); break;
    case 16: result = platform::CompareDate(a->LoanDate, b->LoanDate); break;
    default: break;
  }
}
