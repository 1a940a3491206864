/*
 * Turns one TR's format into a tree of the TR, its blocks and their fields, and keeps a flat list
 * of entries in the same order. An entry's index in that list is the common key: the property pane
 * lists the entries by it and the request view receives it for its tables and columns. Selection
 * travels both ways, from the tree through the frame to the pane and from the pane back into the
 * tree, with a flag that stops the echo. The pane only borrows the list, so the view takes it back
 * on destruction.
 */
#include "tools/datlux/ui/tr_info_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>

#include "tools/datlux/core/tr_summary.h"
#include "tools/datlux/ui/datlux_frame.h"
#include "tools/datlux/ui/properties_wnd.h"
#include "tools/datlux/ui/qt_text.h"
#include "tools/datlux/ui/tr_code_view.h"
#include "tools/datlux/ui/tr_test_view.h"

namespace datlux {

namespace {

// The values index the icon table below, so both must keep the same order.
enum ImageIndex { kImageTR = 0, kImageInput = 1, kImageOutput = 2, kImageField = 3 };

QIcon Image(int index) {
  static const QStyle::StandardPixmap kPixmaps[] = {QStyle::SP_ComputerIcon, QStyle::SP_ArrowRight,
                                                    QStyle::SP_ArrowLeft, QStyle::SP_FileIcon};
  return QApplication::style()->standardIcon(kPixmaps[index]);
}

}  // namespace

// Without a frame there is no pane either, and each later use of the two checks for null.
CTRInfoView::CTRInfoView(std::u16string code, int kind, CDatluxFrame* frame, QWidget* parent)
    : CColumnTreeCtrl(parent),
      m_strTRCode(std::move(code)),
      m_nTRKind(kind),
      m_pFrame(frame),
      m_pPane(frame ? frame->PropertiesWnd() : nullptr) {
  setObjectName("trInfoView");
  connect(this, &QTreeWidget::itemSelectionChanged, this, &CTRInfoView::OnSelectionChanged);
}

CTRInfoView::~CTRInfoView() {
  // Withdraws the list only while the pane still points at it. If another document's entries are
  // shown by now, they stay.
  if (m_pPane && m_pPane->Entries() == &m_arrEntries) m_pPane->SetTR({}, nullptr, m_nTRKind);
}

// m_entries owns the entry and m_arrEntries holds the plain pointer that others see, in the same
// order. Entries are allocated one by one, so their addresses survive the growth of both vectors.
TRINFO_PROP* CTRInfoView::AddEntry(std::u16string text, int kind, const CQZATRFormat* format,
                                   const CQZABlockInfo* block, const CQZARuleInfo* rule,
                                   QTreeWidgetItem* item) {
  auto entry = std::make_unique<TRINFO_PROP>();
  *entry = {std::move(text), kind, format, block, rule, item};
  m_arrEntries.push_back(entry.get());
  m_entries.push_back(std::move(entry));
  return m_arrEntries.back();
}

// A null helper or an unknown code leaves the tree empty. Entries are appended without clearing,
// so this is meant to run once for a view.
void CTRInfoView::Build(CQZAFormatHelper* helper, CTRTestView* testView, CTRCodeView* codeView) {
  const CQZATRFormat* format = helper ? helper->GetTRFormat(m_strTRCode) : nullptr;
  if (format) {
    setRootIsDecorated(true);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setIconSize(QSize(16, 16));
    SetColumns({Utf8("이름"), Utf8("타입"), Utf8("크기"), Utf8("설명")}, {220, 110, 60, 300});
    for (int i = 0; i < columnCount(); ++i) headerItem()->setTextAlignment(i, Qt::AlignCenter);

    QTreeWidgetItem* root = InsertItem(ToQString(TRRowText(m_strTRCode, *format)));
    root->setIcon(0, Image(kImageTR));
    // The TR is entry 0. A TR with one block of two fields gives block 1 and fields 2 and 3.
    AddEntry(TREntryText(m_strTRCode, m_nTRKind, *format), kEntryTR, format, nullptr, nullptr, root);
    if (testView) testView->SetTRFormat(format);
    if (codeView) codeView->SetTRFormat(format);
    for (const auto& block : format->m_arrBlocks) {
      QTreeWidgetItem* blockItem = InsertItem(ToQString(BlockRowText(*block)), root);
      blockItem->setIcon(0, Image(block->m_nKind == kBlockInput ? kImageInput : kImageOutput));
      AddEntry(BlockEntryText(*block), kEntryBlock, format, block.get(), nullptr, blockItem);
      // The size less one is the index of the entry just added, so this must follow AddEntry.
      if (testView) testView->AddBlockList(static_cast<int>(m_arrEntries.size()) - 1, block.get());
      for (const auto& field : block->m_arrFields) {
        QTreeWidgetItem* fieldItem = InsertItem(ToQString(FieldRowText(*field)), blockItem);
        fieldItem->setIcon(0, Image(kImageField));
        AddEntry(FieldEntryText(*field), kEntryField, format, block.get(), field.get(), fieldItem);
        if (testView) {
          // The call names no block, so it has to stay inside its block's loop, after
          // AddBlockList.
          testView->AddFieldColumn(field.get(), static_cast<int>(m_arrEntries.size()) - 1);
        }
      }
      blockItem->setExpanded(true);
    }
    root->setExpanded(true);
  }
  // The pane shows this TR's entries at once; the first activation does not refill it.
  if (m_pPane) m_pPane->SetTR(m_strTRCode, &m_arrEntries, m_nTRKind);
}

void CTRInfoView::OnSelectionChanged() {
  // The change came from SelectEntry, so the pane already knows it.
  if (m_bSelecting) return;
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (selected.isEmpty()) return;
  for (size_t i = 0; i < m_arrEntries.size(); ++i) {
    if (m_arrEntries[i]->hItem != selected.first()) continue;
    m_nCurrentEntry = static_cast<int>(i);
    if (m_pFrame) m_pFrame->SelectPropertyEntry(m_nCurrentEntry);
    return;
  }
}

void CTRInfoView::SelectEntry(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_arrEntries.size()) return;
  // setCurrentItem emits the selection signal before it returns. Without the flag the choice would
  // be sent back to the pane it came from.
  m_bSelecting = true;
  m_nCurrentEntry = index;
  setCurrentItem(m_arrEntries[index]->hItem);
  m_bSelecting = false;
}

void CTRInfoView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // These keys are accepted and dropped, so neither the tree nor a parent widget acts on them.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    event->accept();
    return;
  }
  CColumnTreeCtrl::keyPressEvent(event);
}

}  // namespace datlux
