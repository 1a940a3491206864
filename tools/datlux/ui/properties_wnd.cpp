/*
 * Shows the properties of one summary entry as rows in a grouped tree. SetTR takes the entry list,
 * builds the groups on its first call and shows entry 0; later choices arrive from the drop-down
 * list or SelectEntry. All of them end in ShowEntry, which compares the entry's objects with those
 * last shown, refills the groups that differ and then reports the index. Rows carry their original
 * position as item data, which lets sorting be undone and rows be found again. The entry list is
 * borrowed and must stay alive until SetTR replaces it.
 */
#include "tools/datlux/ui/properties_wnd.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "tools/datlux/core/tr_summary.h"
#include "tools/datlux/ui/qt_text.h"
#include "tools/datlux/ui/tr_info_prop.h"

namespace datlux {

namespace {

constexpr int kDropDownHeight = 200;
// Both roles are stored on column 0: the description feeds the label under the grid, the order
// number is what RestoreOrder sorts by.
constexpr int kDescriptionRole = Qt::UserRole + 1;
constexpr int kOrderRole = Qt::UserRole + 2;
constexpr int kValueGroupOrder = 1000;  // "Field 값" stays after the field's properties

// Puts the children back by their stored order number, level by level. takeChildren detaches the
// rows without deleting them, and the stable sort keeps rows with equal numbers in their present
// order. "Field 값" with 1000 lands after properties numbered 0, 1, 2.
void RestoreOrder(QTreeWidgetItem* parent) {
  QList<QTreeWidgetItem*> children = parent->takeChildren();
  std::stable_sort(children.begin(), children.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return a->data(0, kOrderRole).toInt() < b->data(0, kOrderRole).toInt();
  });
  parent->addChildren(children);
  for (QTreeWidgetItem* child : children) RestoreOrder(child);
}

QTreeWidgetItem* MakeGroup(const std::u16string& caption) {
  auto* group = new QTreeWidgetItem(QStringList{ToQString(caption)});
  QFont bold = group->font(0);
  bold.setBold(true);
  group->setFont(0, bold);
  group->setFirstColumnSpanned(true);
  return group;
}

// The framework's regular font with the menu font's size, weight and slant.
QFont PaneFont() {
  QFont font = QApplication::font();
  const QFont menu = QApplication::font("QMenu");
  // A QFont is sized either in points or in pixels and reports -1 for the other, so just the size
  // that is really set gets copied.
  if (menu.pointSizeF() > 0) font.setPointSizeF(menu.pointSizeF());
  if (menu.pixelSize() > 0) font.setPixelSize(menu.pixelSize());
  font.setWeight(menu.weight());
  font.setItalic(menu.italic());
  return font;
}

}  // namespace

CPropertiesWnd::CPropertiesWnd(std::function<std::u16string(int32_t)> codeValue,
                               std::function<void(int)> onShown, QWidget* parent)
    : QDockWidget(Utf8("속성"), parent),
      m_codeValue(std::move(codeValue)),
      m_onShown(std::move(onShown)),
      m_wndObjectCombo(new QComboBox),
      m_wndToolBar(new QToolBar),
      m_wndPropList(new QTreeWidget),
      m_wndDescription(new QLabel) {
  setObjectName("propertyPane");
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_wndObjectCombo->setObjectName("entryList");
  m_wndObjectCombo->view()->setMinimumHeight(kDropDownHeight);
  // The pixel height is turned into a row count: a font 16 pixels high gives 200 / 16 = 12 rows.
  // qMax keeps a zero font height from dividing by zero.
  m_wndObjectCombo->setMaxVisibleItems(kDropDownHeight / qMax(1, m_wndObjectCombo->fontMetrics().height()));
  m_wndToolBar->setObjectName("propertyToolBar");
  QStyle* style = QApplication::style();
  m_wndToolBar->addAction(style->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton),
                          Utf8("모두 펼치기"), this, &CPropertiesWnd::ExpandAll)
      ->setObjectName("expandAll");
  m_actionSort = m_wndToolBar->addAction(style->standardIcon(QStyle::SP_FileDialogListView),
                                         Utf8("사전순"));
  m_actionSort->setObjectName("sortAlphabetic");
  m_actionSort->setCheckable(true);
  connect(m_actionSort, &QAction::toggled, this, &CPropertiesWnd::SetAlphabetic);
  // Two buttons without actions.
  m_wndToolBar->addAction(style->standardIcon(QStyle::SP_FileDialogDetailedView), {})->setObjectName("inert1");
  m_wndToolBar->addAction(style->standardIcon(QStyle::SP_FileDialogInfoView), {})->setObjectName("inert2");
  m_wndPropList->setObjectName("propertyGrid");
  m_wndPropList->setColumnCount(2);
  m_wndPropList->setHeaderHidden(true);
  m_wndPropList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_wndPropList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  m_wndPropList->header()->setStretchLastSection(true);
  m_wndDescription->setObjectName("propertyDescription");
  m_wndDescription->setWordWrap(true);
  m_wndDescription->setMinimumHeight(m_wndDescription->fontMetrics().height() * 4);
  m_wndDescription->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  layout->addWidget(m_wndObjectCombo);
  layout->addWidget(m_wndToolBar);
  layout->addWidget(m_wndPropList, 1);
  layout->addWidget(m_wndDescription);
  setWidget(body);
  body->setFocusProxy(m_wndPropList);
  setFocusProxy(m_wndPropList);
  // Serves the user's choices; SetTR and SelectEntry block this signal and call ShowEntry
  // themselves.
  connect(m_wndObjectCombo, &QComboBox::currentIndexChanged, this, &CPropertiesWnd::ShowEntry);
  connect(m_wndPropList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    m_wndDescription->setText(item ? item->data(0, kDescriptionRole).toString() : QString());
  });
  UpdateFonts();
}

void CPropertiesWnd::UpdateFonts() {
  const QFont font = PaneFont();
  m_wndObjectCombo->setFont(font);
  m_wndPropList->setFont(font);
}

void CPropertiesWnd::changeEvent(QEvent* event) {
  QDockWidget::changeEvent(event);
  // UpdateFonts sets fonts on the child widgets and not on the pane, so it does not bring this
  // event back to the pane.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
    UpdateFonts();
  }
}

void CPropertiesWnd::BuildGroups() {
  m_groups[kTRGroup] = MakeGroup(TRGroupCaption());
  m_groups[kBlockGroup] = MakeGroup(BlockGroupCaption());
  m_groups[kFieldGroup] = MakeGroup(FieldGroupCaption());
  for (int g = 0; g < 3; ++g) m_groups[g]->setData(0, kOrderRole, g);
  m_groups[kValueGroup] = MakeGroup(FieldValueGroupCaption());
  m_wndPropList->addTopLevelItem(m_groups[kTRGroup]);
  m_wndPropList->addTopLevelItem(m_groups[kBlockGroup]);
  m_wndPropList->addTopLevelItem(m_groups[kFieldGroup]);
  // Filling with null objects creates the rows in advance; later fills find them by number and
  // rewrite their texts.
  FillGroup(kTRGroup, TRProperties({}, 0, nullptr));
  FillGroup(kBlockGroup, BlockProperties(nullptr));
  FillGroup(kFieldGroup, FieldProperties(nullptr));
  m_groups[kValueGroup]->setData(0, kOrderRole, kValueGroupOrder);
  // Attached after the field rows are in, so it starts as the last child of the field group.
  m_groups[kFieldGroup]->addChild(m_groups[kValueGroup]);
  const PropertyText standard = DefaultValueProperty();
  auto* item = new QTreeWidgetItem(m_groups[kValueGroup],
                                   QStringList{ToQString(standard.name), ToQString(standard.value)});
  item->setData(0, kDescriptionRole, ToQString(standard.description));
  // The fills made while building do not count.
  for (int i = 0; i < 4; ++i) m_fillCounts[i] = 0;
  ExpandAll();
}

void CPropertiesWnd::FillGroup(int group, const std::vector<PropertyText>& properties) {
  QTreeWidgetItem* parent = m_groups[group];
  ++m_fillCounts[group];
  for (size_t i = 0; i < properties.size(); ++i) {
    // Found by its place in the group's own order, which sorting does not change.
    QTreeWidgetItem* item = nullptr;
    for (int c = 0; c < parent->childCount() && !item; ++c) {
      QTreeWidgetItem* child = parent->child(c);
      // "Field 값" sits among the field rows but is no property, so it must not be taken for one.
      if (child != m_groups[kValueGroup] && child->data(0, kOrderRole).toInt() == static_cast<int>(i)) {
        item = child;
      }
    }
    if (!item) {
      item = new QTreeWidgetItem;
      item->setData(0, kOrderRole, static_cast<int>(i));
      // Rows 0 to i-1 exist by now, so position i is valid. With two field rows followed by "Field
      // 값", a new row 2 goes in at position 2, before that group.
      parent->insertChild(static_cast<int>(i), item);
    }
    item->setText(0, ToQString(properties[i].name));
    item->setText(1, ToQString(properties[i].value));
    item->setData(0, kDescriptionRole, ToQString(properties[i].description));
  }
  // New rows and changed texts can break the alphabetical order, so the tree is sorted again while
  // the button is checked.
  if (m_actionSort->isChecked()) m_wndPropList->sortItems(0, Qt::AscendingOrder);
}

// Empties the value column and keeps the rows and their names. The groups must have been built,
// which SetTR checks first.
void CPropertiesWnd::ClearValues() {
  for (QTreeWidgetItem* group : m_groups) {
    for (int i = 0; i < group->childCount(); ++i) group->child(i)->setText(1, {});
  }
}

void CPropertiesWnd::SetTR(const std::u16string& code, const std::vector<TRINFO_PROP*>* entries,
                           int kind) {
  {
    const QSignalBlocker blocker(m_wndObjectCombo);
    m_wndObjectCombo->clear();
  }
  m_strTRCode = code;
  m_nKind = kind;
  m_pEntries = entries;
  if (!m_groups[kTRGroup]) {
    BuildGroups();
  } else {
    ClearValues();
  }
  // Forgetting the shown objects makes ShowEntry refill the groups just cleared, even if the new
  // entries point to the same objects. Where an entry's pointer is null it equals the reset value,
  // so that group is not refilled and stays blank.
  m_pShownTR = nullptr;
  m_pShownBlock = nullptr;
  m_pShownRule = nullptr;
  {
    // The first item added to an empty combo box becomes current and would signal, showing entry 0
    // once here and again through SelectEntry below.
    const QSignalBlocker blocker(m_wndObjectCombo);
    // A null list counts as empty, but the entries in a list must not be null. With no entries
    // SelectEntry(0) shows nothing and m_onShown is not called.
    for (const TRINFO_PROP* entry : entries ? *entries : std::vector<TRINFO_PROP*>{}) {
      m_wndObjectCombo->addItem(ToQString(entry->strText));
    }
  }
  SelectEntry(0);
}

void CPropertiesWnd::SelectEntry(int index) {
  {
    // setCurrentIndex signals only when the index changes. Blocking it and calling ShowEntry
    // directly shows the entry exactly once, also when it was already selected.
    const QSignalBlocker blocker(m_wndObjectCombo);
    m_wndObjectCombo->setCurrentIndex(index);
  }
  ShowEntry(index);
}

void CPropertiesWnd::ShowEntry(int index) {
  if (!m_pEntries || index < 0 || static_cast<size_t>(index) >= m_pEntries->size()) return;
  const TRINFO_PROP* entry = (*m_pEntries)[index];
  if (!entry || !m_groups[kTRGroup]) return;
  QTreeWidgetItem* values = m_groups[kValueGroup];
  // takeChildren hands the rows over to the caller, so they are deleted here.
  qDeleteAll(values->takeChildren());
  // The comparison is by address: an object changed in place is not noticed until SetTR resets the
  // pointers.
  if (entry->pTRFormat != m_pShownTR) {
    m_pShownTR = entry->pTRFormat;
    FillGroup(kTRGroup, TRProperties(m_strTRCode, m_nKind, m_pShownTR));
  }
  if (entry->pBlock != m_pShownBlock) {
    m_pShownBlock = entry->pBlock;
    FillGroup(kBlockGroup, BlockProperties(m_pShownBlock));
  }
  if (entry->pRule != m_pShownRule) {
    m_pShownRule = entry->pRule;
    FillGroup(kFieldGroup, FieldProperties(m_pShownRule));
  }
  // The meanings were just removed: they come back for the same field too.
  if (m_pShownRule && m_pShownRule->m_nCodeValue > 0 && m_codeValue) {
    int order = 0;
    for (const auto& [key, meaning] : CodeValueMeanings(m_codeValue(m_pShownRule->m_nCodeValue))) {
      auto* item = new QTreeWidgetItem(values, QStringList{ToQString(key), ToQString(meaning)});
      // Numbers the meanings from 0 in the order they came, so RestoreOrder can bring that order
      // back.
      item->setData(0, kOrderRole, order++);
    }
    // FillGroup's sort ran before these rows existed, or not at all for an unchanged field. Keys
    // compare as text, so "10" comes before "2".
    if (m_actionSort->isChecked()) values->sortChildren(0, Qt::AscendingOrder);
  }
  values->setExpanded(true);
  // Called last, so the listener finds the pane already showing the entry.
  if (m_onShown) m_onShown(index);
}

void CPropertiesWnd::ExpandAll() { m_wndPropList->expandAll(); }

void CPropertiesWnd::SetAlphabetic(bool alphabetic) {
  // Before the first SetTR there is nothing to sort. The button stays checked, and FillGroup and
  // ShowEntry ask it later.
  if (!m_groups[kTRGroup]) return;
  if (alphabetic) {
    // Sorts all levels, so the groups themselves change places too and "Field 값" moves in among
    // the field's properties.
    m_wndPropList->sortItems(0, Qt::AscendingOrder);
    return;
  }
  // Grouped order: the groups as they were made, each property in its place.
  for (int g = 0; g < 3; ++g) {
    const int at = m_wndPropList->indexOfTopLevelItem(m_groups[g]);
    if (at >= 0) m_wndPropList->takeTopLevelItem(at);
  }
  for (int g = 0; g < 3; ++g) {
    m_wndPropList->addTopLevelItem(m_groups[g]);
    RestoreOrder(m_groups[g]);
  }
  // Items taken out of the tree lose their expanded state, so it is set again.
  ExpandAll();
}

}  // namespace datlux
