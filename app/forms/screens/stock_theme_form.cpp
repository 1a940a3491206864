/*
 * Keeps one theme window per theme-set id and wires each to its tree view. The core looks an id up
 * in its map, builds and registers a window on a miss, then has the window show itself. The window
 * joins a TPickListFrame to a TStockThemeVST: searches, row clicks and shortcuts enter through the
 * frame and end in the view or in a request to the server. Rows load in the show event, while the
 * caption is also redone when the theme model arrives. Core and windows point at each other, so
 * whichever is destroyed first has to cut the link.
 */
#include "app/forms/screens/stock_theme_form.h"

#include <QAction>
#include <QMenu>
#include <QShowEvent>
#include <algorithm>

#include "app/client/proto_client.h"
#include "app/forms/screens/pick_list_forms.h"
#include "app/forms/screens/pick_list_frame.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "app/foundation/my_settings.h"
#include "app/views/designs/theme_designs.h"
#include "app/views/stock_theme_vst.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/singletons.h"

using Client::VST::StockTheme::TStockThemeVST;

// ----- TStockThemeFormCore -----

TStockThemeFormCore::~TStockThemeFormCore() {
  // The windows must not reach the registry once it is gone.
  const std::vector<TStockThemeForm*> forms = FList;
  // With FCore null the window's destructor skips Remove(), which would otherwise search
  // containers that are being torn down.
  for (TStockThemeForm* form : forms) form->FCore = nullptr;
  FDic.clear();
  FList.clear();
  // Runs over the copy taken above, because FList is already empty by now.
  for (TStockThemeForm* form : forms) delete form;
}

TStockThemeForm* TStockThemeFormCore::ShowForm(const std::string& themesId,
                                               const std::string& themeName) {
  TAVU_DCHECK_GUI_THREAD();
  TStockThemeForm* form = Form(themesId);
  if (form == nullptr) {
    form = new TStockThemeForm(themesId);
    form->FCore = this;
    // Registered before it is shown, so code that runs during the show already finds the window
    // under its id.
    FList.push_back(form);
    FDic[themesId] = form;
  }
  form->ShowForm(themeName);
  return form;
}

bool TStockThemeFormCore::IsShowingForm(const std::string& themesId) const {
  TAVU_DCHECK_GUI_THREAD();
  const TStockThemeForm* form = Form(themesId);
  return form != nullptr && form->isVisible();
}

void TStockThemeFormCore::Remove(TStockThemeForm* form) {
  TAVU_DCHECK_GUI_THREAD();
  FList.erase(std::remove(FList.begin(), FList.end(), form), FList.end());
  for (auto it = FDic.begin(); it != FDic.end();) {
    // The map is searched by pointer, not by key, and continues from the iterator erase() returns,
    // since the erased one is no longer valid.
    it = it->second == form ? FDic.erase(it) : std::next(it);
  }
}

TStockThemeForm* TStockThemeFormCore::Form(const std::string& themesId) const {
  TAVU_DCHECK_GUI_THREAD();
  const auto it = FDic.find(themesId);
  return it == FDic.end() ? nullptr : it->second;
}

TStockThemeFormCore& StockThemeFormCore() {
  return platform::Singleton<TStockThemeFormCore>::Instance();
}

// ----- TStockThemeForm -----

TStockThemeForm::TStockThemeForm(const std::string& stockThemesId)
    : FStockThemesId(stockThemesId),
      FFrame(new TPickListFrame(*this, *FindPickListMember(kWindowClass))) {
  setObjectName(QString::fromStdString(kFormNamePrefix + stockThemesId));
  FFrame->CountLabel()->hide();
  FFrame->CountCaptionLabel()->setObjectName("StockItemCountLabel");
  FFrame->CountCaptionLabel()->hide();
  platform::qt::TVirtualStringTree* tree =
      TPickListFrame::Design(FFrame->AddTree("VST"), DesignStockThemeVST);
  // Created before the callbacks below are handed over, as they dereference FVST whenever the
  // frame calls them.
  FVST = std::make_unique<TStockThemeVST>(tree, stockThemesId);
  FVST->SetOnClick(
      [this](const TStockItemPtr& stock, bool isManual) { FFrame->RowClick(stock, isManual); });
  TPickList list;
  list.Tree = tree;
  list.Filter = [this](const std::string& text) { FVST->Filter(text); };
  list.Count = [this] { return FVST->StockCount(); };
  FFrame->SetList(0, std::move(list));

  // F5 asks for the theme model; the frame's Ctrl+F1 belongs to the percent switch here.
  FFrame->Action(TPickListFrame::kAcTest)->setShortcut({});
  FFrame->Action(TPickListFrame::kAcRefresh)->setShortcut(QKeySequence("F5"));
  FFrame->SetActionHandler(TPickListFrame::kAcRefresh, [] { ProtoClient().SendReqStockThemes(); });
  connect(FFrame->AddAction(kAcToggleShowPercnt, "acToggleShowPercnt", "Ctrl+F1"),
          &QAction::triggered, this, [this] { FVST->ToggleShowPercent(); });
  FVSTPopupMenu = FFrame->AddExpandCollapseMenu(
      tree, [this] { FVST->ExpandAll(); }, [this] { FVST->CollapseAll(); });
  connect(FFrame->AddAction(kAcClearStockItems, "acClearStockItems", "Alt+F1"), &QAction::triggered,
          this, [] {
            // Emptying the master empties every list: an administrator's tool only.
            if (MySettings().IsAdmin()) StockItems().Clear();
          });
  connect(FFrame->AddAction(kAcReqStockItems, "acReqStockItems", "Alt+F2"), &QAction::triggered,
          this, [] { ProtoClient().SendReqStockItems(); });

  FFrame->Subscriptions().Add<TMsgStockThemesLoaded>(
      [this](const TMsgStockThemesLoaded&) { RefreshCaption(); });
  FFrame->Finish();
  // Covers a model that was loaded before this window subscribed, for which no further message
  // need come.
  RefreshCaption();
}

TStockThemeForm::~TStockThemeForm() {
  // The frame goes first: its list callbacks and actions call into FVST, which must still exist
  // until they are gone.
  FFrame->Destroy();
  FVST.reset();
  if (FCore != nullptr) FCore->Remove(this);
}

void TStockThemeForm::ShowForm(const std::string& focusThemeName) {
  TAVU_DCHECK_GUI_THREAD();
  RefreshCaption();
  ShowOrRaiseForm(*this);
  // Focusing follows the show, because a first show loads the rows in showEvent and the name can
  // only match rows that exist.
  FVST->SetFocusThemeName(focusThemeName);
}

void TStockThemeForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimized window is
  // restored; they neither reload the rows nor count as a load.
  if (event->spontaneous()) return;
  ++FLoadCount;
  FVST->LoadData();
}

void TStockThemeForm::RefreshCaption() {
  const TStockThemesPtr themes = StockThemesCore().Item(FStockThemesId);
  // A null set means the model does not know this id (yet), so the fallback caption stands until a
  // later refresh finds it.
  setWindowTitle(themes ? QString::fromStdString(themes->Name())
                        : QString::fromUtf8(kNoThemesCaption));
}
