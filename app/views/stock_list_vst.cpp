/*
 * Keeps a tree of stocks in step with the master and answers the tree's callbacks for text, order
 * and colours. LoadData rebuilds the rows, with FDic mapping each code to its node, and later
 * change messages only take rows away through RemoveCode. Rows hold a pointer to the stock and
 * copy no figures, so each callback reads the current values. The tree and FDic have to change
 * together, or a code would lead to a node that is gone.
 */
#include "app/views/stock_list_vst.h"

#include "app/foundation/app_messages.h"
#include "app/foundation/data/data_types.h"
#include "platform/exceptions.h"
#include "platform/qt/gui_thread_check.h"

namespace Client::VST {

// The handler captures this, so the subscription must end before the object does; the destructor
// clears it. A message about a stock that is still ordinary changes nothing here.
TStockListVST::TStockListVST(TVirtualStringTree* vst) : TPickerVST(vst) {
  LoadData();
  FSubscriptions.Add<TMsgStockItemChange>([this](const TMsgStockItemChange& m) {
    if (!m.StockItem) return;
    if (m.ChangeType == TItemChangeType::icRemove || !m.StockItem->IsNormalStockEx())
      RemoveCode(m.StockItem->StockCode());
  });
}

// The order matters: messages and the click handler are cut off first, so that clearing the tree
// can't call back into a list or an owner on its way out. Clear runs guarded because an exception
// leaving a destructor ends the process.
TStockListVST::~TStockListVST() {
  FIsDestroying = true;
  FSubscriptions.Clear();
  FOnClick = nullptr;
  platform::RunGuarded("TStockListVST.Destroy", [this] { Clear(); });
  FDic.clear();
}

// Every condition must hold. The data is copied once, so the tests on it see one state of the
// stock; an SP of exactly 0 keeps it out.
bool TStockListVST::IsListed(const TStockItem& stock) {
  const Data::Types::TStockData data = stock.StockData();
  return !data.N.empty() && data.SP > 0 && !stock.IsPrior() && !stock.IsETP() && !stock.IsETF() &&
         !data.IC;
}

// The catch lets EndUpdate run even when loading throws, as a missed one would leave the tree
// locked in its update. Rows added before the exception stay. FDic is emptied before Clear, so it
// never points at freed nodes.
void TStockListVST::LoadData() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  try {
    FDic.clear();
    Clear();
    StockItems().Iterate([this](const TStockItemPtr& stock) {
      if (stock && IsListed(*stock)) AddStock(stock);
    });
  } catch (...) {
    LogException("TStockListVST.LoadData", platform::DescribeException(std::current_exception()));
  }
  EndUpdate();
}

// Expects a non-null stock. A code already listed keeps its node and only has its item replaced,
// so a repeated code gives one row.
void TStockListVST::AddStock(const TStockItemPtr& stock) {
  const std::string code = stock->StockCode();
  PVirtualNode node = NodeOf(code);
  if (node == nullptr) {
    node = FVST->AddChild(nullptr);
    FDic[code] = node;
  }
  if (TStockListNodeData* row = Row(node)) row->StockItem = stock;
}

TStockItemPtr TStockListVST::FocusedStock() const {
  TAVU_DCHECK_GUI_THREAD();
  const TStockListNodeData* row = Row(FocusedNode());
  return row ? row->StockItem : nullptr;
}

std::string TStockListVST::CodeOf(const TStockListNodeData& row) const {
  return row.StockItem ? row.StockItem->StockCode() : std::string();
}

std::string TStockListVST::NameOf(const TStockListNodeData& row) const {
  return row.StockItem ? row.StockItem->StockName() : std::string();
}

// Result starts at 0, so rows without a stock and unknown columns count as equal. For column 2,
// -1.5 against 2.0 gives -1.
void TStockListVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                    TColumnIndex column, int& result) {
  result = 0;
  const TStockListNodeData* row1 = Row(node1);
  const TStockListNodeData* row2 = Row(node2);
  if (row1 == nullptr || row2 == nullptr || !row1->StockItem || !row2->StockItem) return;
  switch (column) {
    case 0:
      result = platform::CompareText(NameOf(*row1), NameOf(*row2));
      break;
    case 1:
      result = platform::CompareText(CodeOf(*row1), CodeOf(*row2));
      break;
    case 2: {
      const double a = row1->StockItem->StockData().ChangeRate();
      const double b = row2->StockItem->StockData().ChangeRate();
      result = a < b ? -1 : (a > b ? 1 : 0);
      break;
    }
    default:
      break;
  }
}

void TStockListVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TStockListNodeData* row = Row(e.Node);
  if (row == nullptr || !row->StockItem) return;
  switch (e.Column) {
    case 0:
      e.CellText = NameOf(*row);
      break;
    case 1:
      e.CellText = CodeOf(*row);
      break;
    case 2:
      e.CellText = GetCommaValueText(row->StockItem->StockData().ChangeRate(), 2, false, "", true,
                                     false);
      break;
    default:
      break;
  }
}

void TStockListVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                 TColumnIndex column, TVSTTextType textType) {
  if (textType != TVSTTextType::ttNormal || targetCanvas == nullptr) return;
  const TStockListNodeData* row = Row(node);
  if (row == nullptr || !row->StockItem) return;
  const TStockItem& stock = *row->StockItem;
  if (column == 0) {
    const Data::Types::TStockData data = stock.StockData();
    // Here any market other than KOSDAQ gets kKospiColor. A managed or suspended stock overrides
    // that, and other states count only when neither applies.
    targetCanvas->Font.Color =
        data.MT == Data::Types::TMarketType::mtKOSDAQ ? kKosdaqColor : kKospiColor;
    if (stock.IsManaged() || stock.IsSuspended()) {
      targetCanvas->Font.Color = kManagedColor;
    } else if (stock.StockState() != Data::Types::TStockState::ssNone) {
      targetCanvas->Font.Color = kStockStateColor;
    }
    MyPaintFontBold(targetCanvas);
  } else if (column == 2) {
    MyPaintFontBold(targetCanvas);
    const Data::Types::TStockData data = stock.StockData();
    // White stands out on the kUpperLimitColor fill that VSTBeforeCellPaint puts under this cell
    // under the same condition.
    if (data.IsULPrice()) {
      MyPaintFontColor(targetCanvas, platform::clWhite);
    } else {
      MyPaintText(targetCanvas, data.ChangeRate());
    }
  }
}

void TStockListVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                       TColumnIndex column, TVTCellPaintMode cellPaintMode,
                                       const TRect& cellRect, TRect&) {
  // The tree also calls this handler to ask for content margins, when nothing should be drawn, so
  // only the real paint pass goes on.
  if (cellPaintMode != TVTCellPaintMode::cpmPaint || column != 2) return;
  const TStockListNodeData* row = Row(node);
  if (row == nullptr || !row->StockItem) return;
  if (row->StockItem->StockData().IsULPrice()) MyPaintBG(targetCanvas, kUpperLimitColor, cellRect);
}

}  // namespace Client::VST
