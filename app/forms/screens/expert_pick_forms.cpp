/*
 * Runs the two expert list windows: a registry finds or creates the window for an asked id, the
 * base class resolves the expert and sets the caption, and the derived class loads its own list
 * view. Teardown works from both ends: a closing window takes itself out of its registry through
 * FCore and FRemove, while a registry being destroyed cuts that link before deleting its windows.
 * Derived constructors add the tree, build the view on it, hand it to the frame and call Finish
 * last.
 */
#include "app/forms/screens/expert_pick_forms.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <set>
#include <vector>

#include "app/forms/form_accessor.h"
#include "app/forms/screens/pick_list_forms.h"
#include "app/forms/screens/pick_list_frame.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/user_info.h"
#include "app/views/designs/expert_designs.h"
#include "app/views/stock_comp_vst.h"
#include "app/views/top_picks_vst.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/singletons.h"

using Client::VST::StockComp::TStockCompVST;
using Client::VST::TopPicks::TTopPicksVST;

// ----- The registries -----

template <class Form>
TExpertFormCore<Form>::~TExpertFormCore() {
  // A set, so that a window held under several ids would still be deleted only once.
  std::set<Form*> forms;
  for (const auto& [id, form] : FDic) forms.insert(form);
  FDic.clear();
  for (Form* form : forms) {
    // Cut first, or the window's destructor would call RemoveForm on the registry that is being
    // destroyed.
    static_cast<TExpertPickForm*>(form)->FCore = nullptr;
    delete form;
  }
}

template <class Form>
Form* TExpertFormCore<Form>::ShowForm(const std::string& expId) {
  Form* form = Find(expId);
  if (form == nullptr) {
    form = new Form();
    TExpertPickForm* base = form;
    base->FCore = this;
    // Captures nothing, so it fits a plain function pointer; the void* lets the non-template base
    // call back without knowing the registry's type.
    base->FRemove = [](void* core, const TExpertPickForm* removed) {
      static_cast<TExpertFormCore*>(core)->RemoveForm(removed);
    };
    // The key is the id as asked, not as resolved: "" and the user's own id are two entries and
    // can have two windows.
    FDic[expId] = form;
  }
  form->ShowForm(expId);
  return form;
}

template <class Form>
void TExpertFormCore<Form>::RemoveForm(const TExpertPickForm* form) {
  // Compared as the base: a window leaving the registry is already past its own destructor.
  for (auto it = FDic.begin(); it != FDic.end();) {
    // erase returns the following entry, so the loop can remove while walking and needs no
    // increment of its own.
    it = static_cast<const TExpertPickForm*>(it->second) == form ? FDic.erase(it) : std::next(it);
  }
}

template <class Form>
Form* TExpertFormCore<Form>::Find(const std::string& expId) const {
  const auto it = FDic.find(expId);
  return it == FDic.end() ? nullptr : it->second;
}

// The member bodies live in this source file, so a registry for a further window class needs its
// own line here to link.
template class TExpertFormCore<TTopPicksForm>;
template class TExpertFormCore<TStockCompForm>;

TTopPicksFormCore& TopPicksFormCore() { return platform::Singleton<TTopPicksFormCore>::Instance(); }
TStockCompFormCore& StockCompFormCore() {
  return platform::Singleton<TStockCompFormCore>::Instance();
}

// ----- TExpertPickForm -----

TExpertPickForm::TExpertPickForm(const char* windowClass)
    : FFrame(new TPickListFrame(*this, *FindPickListMember(windowClass))) {
  // Must follow the frame's creation, because the base name is read from the frame's member.
  AssignFreeName();
}

TExpertPickForm::~TExpertPickForm() {
  // Single-instance windows have a null FCore and skip this.
  if (FCore != nullptr && FRemove != nullptr) FRemove(FCore, this);
}

void TExpertPickForm::AssignFreeName() {
  const QString base = QString::fromUtf8(FFrame->Member().FormName);
  std::set<QString> taken;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != this) taken.insert(window->objectName());
  }
  QString name = base;
  // With the base name and "_1" taken, the result ends in "_2"; once the "_1" window is gone, the
  // next new window gets that name again.
  for (int i = 1; taken.count(name) != 0; ++i) name = QString("%1_%2").arg(base).arg(i);
  setObjectName(name);
}

void TExpertPickForm::ShowForm(const std::string& expId) {
  TAVU_DCHECK_GUI_THREAD();
  if (isVisible()) {
    ShowOrRaiseForm(*this);
    return;
  }
  // Reached only while hidden, so a hidden window can be given another expert. The id comes first,
  // since the name, the caption and the list are all derived from it.
  FExpId = expId.empty() ? ExtraDataCore().UserInfoData().ExpId : expId;
  FExpName = Shared::Data::Items::ExpertExItems().ExpName(FExpId);
  setWindowTitle(QString::fromStdString(CaptionOf(FExpName)));
  LoadList(FExpId);
  show();
}

// ----- TTopPicksForm -----

TTopPicksForm::TTopPicksForm() : TExpertPickForm(kWindowClass) {
  platform::qt::TVirtualStringTree* tree =
      TPickListFrame::Design(FFrame->AddTree("TopPicksVST"), DesignTopPicksVST);
  FTopPickVST = std::make_unique<TTopPicksVST>(tree);
  FTopPickVST->SetOnClick(
      [this](const TStockItemPtr& stock, bool isManual) { FFrame->RowClick(stock, isManual); });
  FFrame->SetList(0,
                  MakePickList(*FTopPickVST, [this] { return FTopPickVST->NormalVisibleCount(); }));
  FFrame->Finish();
}

TTopPicksForm::~TTopPicksForm() {
  // The frame holds callbacks that use FTopPickVST, so it is taken down while the view still
  // exists.
  FFrame->Destroy();
  FTopPickVST.reset();
}

std::string TTopPicksForm::CaptionOf(const std::string& expName) const {
  return "TOP공략주-" + expName + " " + kExpertWord;
}

void TTopPicksForm::LoadList(const std::string& expId) { FTopPickVST->LoadData(expId); }

// ----- TStockCompForm -----

TStockCompForm::TStockCompForm() : TExpertPickForm(kWindowClass) {
  platform::qt::TVirtualStringTree* tree =
      TPickListFrame::Design(FFrame->AddTree("StockCompVST"), DesignStockCompVST);
  FStockCompVST = std::make_unique<TStockCompVST>(tree);
  FStockCompVST->SetOnClick(
      [this](const TStockItemPtr& stock, bool isManual) { FFrame->RowClick(stock, isManual); });
  TPickList list;
  list.Tree = tree;
  // Filter and Count use the view without a null check, so the view has to exist whenever the
  // frame calls them.
  list.Filter = [this](const std::string& text) { FStockCompVST->Filter(text); };
  list.Count = [this] { return FStockCompVST->StockCount(); };
  FFrame->SetList(0, std::move(list));

  FVSTPopupMenu = FFrame->AddExpandCollapseMenu(
      tree,
      [this] {
        // The menu action may still exist after the view is reset; the check then makes it do
        // nothing.
        if (FStockCompVST) FStockCompVST->ExpandAll();
      },
      [this] {
        if (FStockCompVST) FStockCompVST->CollapseAll();
      });
  FFrame->Finish();
}

TStockCompForm::~TStockCompForm() {
  // Same order as in TTopPicksForm: the frame first, then the view its callbacks use.
  FFrame->Destroy();
  FStockCompVST.reset();
}

std::string TStockCompForm::CaptionOf(const std::string& expName) const {
  return std::string(kCaptionWord) + "-" + expName + " " + kExpertWord;
}

void TStockCompForm::LoadList(const std::string& expId) { FStockCompVST->LoadData(expId); }

// ----- Single instances -----

TTopPicksForm& TopPicksForm() { return SingleForm<TTopPicksForm>(); }
TStockCompForm& StockCompForm() { return SingleForm<TStockCompForm>(); }
