/*
 * Fills a tree with the executions of one item code, newest first and capped at FMaxCount rows.
 * Single events and whole-list events arrive through the subscriptions made in the constructor,
 * are matched against FItemCode, and end in AddItem, which copies the execution into the node's
 * own storage. The text, paint and click callbacks read that copy back through Row. SetItemCode
 * has to run first, since both event handlers drop everything while the code is empty.
 */
#include "app/views/che_vst.h"

#include "app/broker/open_api_events.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"

TCheVST::TCheVST(TVirtualStringTree* vst, int maxCount) : TVSTBase(vst), FMaxCount(maxCount) {
  FOpenApiSubscriptions.Register(this, &TCheVST::OnCheItemEvent, &TCheVST::OnCheItemsDataEvent);
}

TCheVST::~TCheVST() {
  // Subscriptions go before the rows, so no event handler can add a row while Clear is emptying
  // the list.
  FIsDestroying = true;
  FOpenApiSubscriptions.Clear();
  FOnCheItemClick = nullptr;
  platform::RunGuarded("TCheVST.Destroy", [this] { Clear(); });
}

TCheVST::TCheItem* TCheVST::Row(PVirtualNode node) const {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || node == nullptr) return nullptr;
  return FVST->GetNodeData<TCheItem>(node);
}

void TCheVST::SetItemCode(const std::string& value) {
  TAVU_DCHECK_GUI_THREAD();
  // Setting the current code again keeps the rows.
  if (value == FItemCode) return;
  Clear();
  FItemCode = value;
}

void TCheVST::AddItem(const TCheItem& item) {
  TAVU_DCHECK_GUI_THREAD();
  // A limit of zero or less must stop here: the trimming loop below would otherwise stay true even
  // for an empty tree.
  if (FVST == nullptr || FMaxCount <= 0) return;
  BeginUpdate();
  while (static_cast<int>(FVST->RootNodeCount()) >= FMaxCount) FVST->DeleteNode(FVST->GetLast());
  // Looked up after trimming, because with a limit of 1 the old first row has just been deleted.
  const PVirtualNode first = FVST->GetFirst();
  const PVirtualNode node =
      first != nullptr ? FVST->InsertNode(first, platform::qt::TVTNodeAttachMode::amInsertBefore)
                       : FVST->AddChild(nullptr);
  if (TCheItem* row = Row(node)) *row = item;
  EndUpdate();
}

void TCheVST::IterSelectedNodes(const TIterSelected& iter) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || !iter) return;
  bool stop = false;
  // The next node is found from the current one after the callback returns, so the callback must
  // not delete the node it receives.
  for (PVirtualNode node = FVST->GetFirstSelected(); node && !stop;
       node = FVST->GetNextSelected(node)) {
    if (const TCheItem* row = Row(node)) iter(node, *row, stop);
  }
}

void TCheVST::OnCheItemEvent(const OpenApi::Events::TOpenApiEvent<TCheItem>& event) {
  TAVU_DCHECK_GUI_THREAD();
  if (!FItemCode.empty() && event.Data().ItemCode == FItemCode) AddItem(event.Data());
}

void TCheVST::OnCheItemsDataEvent(
    const OpenApi::Events::TOpenApiEvent<OpenApi::Data::CheItems::TCheItemsData>& event) {
  TAVU_DCHECK_GUI_THREAD();
  const auto& data = event.Data();
  if (FVST == nullptr || FItemCode.empty() || data.StockCode != FItemCode) return;
  // Feeding from oldest to newest also makes the limit drop the right rows: with a limit of 3 and
  // five executions, the fourth and fifth additions push out the two oldest.
  BeginUpdate();
  FVST->Clear();
  // The array's first element is the newest: added last, it ends on top.
  for (auto it = data.Arrays.rbegin(); it != data.Arrays.rend(); ++it) AddItem(*it);
  EndUpdate();
  FVST->Invalidate();
}

void TCheVST::VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) {
  nodeDataSize = sizeof(TCheItem);
}

void TCheVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TCheItem* row = Row(e.Node);
  if (row == nullptr) return;
  switch (e.Column) {
    case 0:
      e.CellText = GetCommaValueText(static_cast<double>(row->CurrPrice), 0, false, "", false,
                                     false);
      break;
    case 1:
      e.CellText = GetCommaValueText(static_cast<double>(row->CVolume), 0, false, "", false,
                                     false);
      break;
    case 2: e.CellText = platform::FormatDateTime("hh:nn:ss", row->CheTime); break;
    case 3: e.CellText = GetCommaValueText(row->ChangeRate, 1, false, "%", false, false); break;
    default: break;
  }
}

void TCheVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                           TColumnIndex column, TVSTTextType) {
  const TCheItem* row = Row(node);
  if (row == nullptr || targetCanvas == nullptr) return;
  using OpenApi::Data::CheItems::TCheType;
  switch (column) {
    case 0: MyPaintText(targetCanvas, static_cast<double>(row->CurrPrice - row->StdPrice)); break;
    case 1:
      MyPaintText(targetCanvas, row->CheType == TCheType::ctBuy, row->CheType == TCheType::ctSell);
      break;
    case 3: MyPaintText(targetCanvas, row->ChangeRate); break;
    default: break;
  }
}

void TCheVST::VSTClick(TBaseVirtualTree*) {
  if (!FOnCheItemClick) return;
  // The pointer refers to storage inside the node, so the handler must not keep it after the row
  // is deleted.
  if (const TCheItem* row = Row(FocusedNode())) FOnCheItemClick(row);
}
