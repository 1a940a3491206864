/*
 * Builds eight screens out of one shared frame and screen-specific list views. A constructor runs
 * in a fixed sequence: make the TPickListFrame, add and design the trees, wrap them in list views
 * that load their data, hand these to the frame with SetList, register action handlers, and call
 * Finish last. The index given to SetList has to match the order of the AddTree calls, because the
 * frame pairs lists with tabs by position. Row clicks flow from a list view through its handler
 * into the frame's RowClick, which decides about the chart. Destructors call the frame's Destroy
 * while the list views still exist. The accessors at the end create the windows, and some of them
 * also show the new window.
 */
#include "app/forms/screens/pick_list_forms.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QTabWidget>
#include <iterator>
#include <vector>

#include "app/client/mqtt_client.h"
#include "app/client/ui/png_image_list.h"
#include "app/forms/form_accessor.h"
#include "app/forms/screens/pick_list_dump.h"
#include "app/forms/screens/pick_list_frame.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/my_settings.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/designs/stock_list_designs.h"
#include "app/views/hprice_vst.h"
#include "app/views/perf_gold_logic_vst.h"
#include "app/views/pf_turnaround_logic_vst.h"
#include "app/views/realtime_vi_vst.h"
#include "app/views/sp_logic_vst.h"
#include "app/views/stock_score_vst.h"
#include "app/views/top_market_cap_vst.h"
#include "app/views/top_sp_vst.h"
#include "app/views/total_pickup_vst.h"
#include "app/views/vp_logic_vst.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"

namespace {

using Data::Items::SPLogicItems;
using Data::Items::THPricePeriodType;
using Data::Items::TopSPFItems;
using Data::Items::TopSPFKItems;
using Data::Items::TopSPKItems;
using Data::Items::VPLogicItems;
using Data::Types::TStockScoreType;
using Data::Types::TTopSPType;
using platform::qt::TVirtualStringTree;
using Shared::Data::Items::TTopMarketCapType;

constexpr char kDupAllowedCaption[] = "중복";
constexpr char kDupAllowedHint[] = "신고가 리스트에 종목 중복을  허용합니다.";

// The class name must be known to FindPickListMember, because the result is dereferenced without a
// null check.
const TPickListMember& MemberOf(const char* windowClass) {
  return *FindPickListMember(windowClass);
}

// The stock-list family's row handler of a list whose click carries one more argument.
template <class TItem>
auto RowHandler(TPickListFrame& frame) {
  // TItem can't be deduced from the frame, so the caller names the type of the middle argument,
  // which is then dropped. The frame is captured by reference; it is a child object of the form
  // and so outlives the list views, which the form destroys as its own members.
  return [&frame](const TStockItemPtr& stock, const TItem&, bool isManual) {
    frame.RowClick(stock, isManual);
  };
}

auto StockRowHandler(TPickListFrame& frame) {
  return [&frame](const TStockItemPtr& stock, bool isManual) { frame.RowClick(stock, isManual); };
}

template <class TData>
std::string StockCodeOf(const TData& data) {
  // The item types name their code field differently. The test is made per type at compile time,
  // and the branch not chosen is discarded, so a type needs just one of the two fields.
  if constexpr (requires { data.FStockCode; }) {
    return data.FStockCode;
  } else {
    return data.StockCode;
  }
}

// Group B screens show themselves when the accessor creates them.
template <class Form>
Form& ShownOnCreate() {
  // Has to be asked before SingleForm, which creates the window: afterwards the form would exist
  // in either case and a new one would never be shown. A window that existed already is returned
  // as it is, even when hidden.
  const bool existed = ExistingForm<Form>() != nullptr;
  Form& form = SingleForm<Form>();
  if (!existed) form.show();
  return form;
}

}  // namespace

void ShowOrRaiseForm(QWidget& form) {
  // show() has no effect on a window that is already visible, so that case is raised and activated
  // instead.
  if (form.isVisible()) {
    form.raise();
    form.activateWindow();
    return;
  }
  form.show();
}

// ----- TVPLogicForm -----

TVPLogicForm::TVPLogicForm() : FFrame(new TPickListFrame(*this, MemberOf(kWindowClass))) {
  // Design runs on the bare tree before the list view is built on it, and keeps the object name
  // that AddTree gave it.
  TVirtualStringTree* tree =
      TPickListFrame::Design(FFrame->AddTree("VPLogicVST"), DesignVPLogicVST);
  FVST = std::make_unique<TVPLogicVST>(tree);
  FVST->SetOnClick(RowHandler<TVPLogicVST::TItemPtr>(*FFrame));
  FVST->LoadData();
  // The count shown is the size of the collection, not the number of rows left by a search. The
  // lambda reads the collection anew whenever the frame updates its count.
  FFrame->SetList(0, MakePickList(*FVST, [] { return VPLogicItems().Count(); }));
  FFrame->SetActionHandler(TPickListFrame::kAcToggleVSTHeader,
                           [this] { FFrame->ToggleDebugHeader(0); });
  FFrame->SetActionHandler(TPickListFrame::kAcToggleFilteredNodes,
                           [this] { FFrame->ToggleFilteredNodesAll(); });
  // The dump compares collection and view: an item whose code FVST->Exists denies is written again
  // in the last pass, with its index in the collection.
  FFrame->SetActionHandler(TPickListFrame::kAcSaveDebug, [this] {
    pick_list_dump::DumpItems(
        "VPItems", VPLogicItems(), [](const auto& data) { return StockCodeOf(data); },
        [this](const std::string& code) { return FVST->Exists(code); },
        [this] { FVST->DebugLogs(TPickListFrame::kDebugTag); });
  });
  FFrame->Finish();
}

// Destroy has to run here in the body, while FVST is still alive. It stops the timer and the
// subscriptions, whose callbacks could otherwise reach a list view that is already gone.
TVPLogicForm::~TVPLogicForm() { FFrame->Destroy(); }

// ----- TRealtimeVIForm -----

TRealtimeVIForm::TRealtimeVIForm() : FFrame(new TPickListFrame(*this, MemberOf(kWindowClass))) {
  TVirtualStringTree* tree = TPickListFrame::Design(FFrame->AddTree("VST"), DesignRealtimeVIVST);
  FVST = std::make_unique<TRealtimeVIVST>(tree);
  FVST->SetOnClick(RowHandler<TRealtimeVIVST::TItemPtr>(*FFrame));
  FVST->LoadData();
  using Data::Items::Shared::RealtimeVIItems;
  // As on the chart-capture screen, the label follows the collection's size, so filtering rows
  // doesn't change it.
  FFrame->SetList(0, MakePickList(*FVST, [] { return RealtimeVIItems().Count(); }));
  FFrame->SetActionHandler(TPickListFrame::kAcToggleVSTHeader,
                           [this] { FFrame->ToggleDebugHeader(0); });
  FFrame->SetActionHandler(TPickListFrame::kAcToggleFilteredNodes,
                           [this] { FFrame->ToggleFilteredNodesAll(); });
  FFrame->SetActionHandler(TPickListFrame::kAcSaveDebug, [this] {
    pick_list_dump::DumpItems(
        "VPItems", RealtimeVIItems(), [](const auto& data) { return StockCodeOf(data); },
        [this](const std::string& code) { return FVST->Exists(code); },
        [this] { FVST->DebugLogs(TPickListFrame::kDebugTag); });
  });
  FFrame->Finish();
}

// The list view is released after this body, and the frame later still, with the form's child
// objects.
TRealtimeVIForm::~TRealtimeVIForm() { FFrame->Destroy(); }

// ----- TTotalPickupsForm -----

TTotalPickupsForm::TTotalPickupsForm()
    : QWidget(nullptr, Qt::Window), FFrame(new TPickListFrame(*this, MemberOf(kWindowClass))) {
  TVirtualStringTree* tree = TPickListFrame::Design(FFrame->AddTree("VST"), DesignTotalPickUpVST);
  // The window's image list, whose first picture is the check icon of the pick columns.
  const TPngImageList images("VSTImageList", 16, 16, {":/client/images/icons/16/check.png"});
  // If the picture can't be loaded, the tree simply gets no images. The pixmap is passed by value
  // in the list, so the image list may end with this constructor.
  if (const QPixmap* check = images.Image(0); check != nullptr && !check->isNull()) {
    tree->SetImages({*check});
  }
  FVST = std::make_unique<TTotalPickUpVST>(tree);
  FVST->SetOnClick(RowHandler<TTotalPickUpVST::TTotalPickUpData>(*FFrame));
  FVST->LoadData();
  using Shared::Data::Items::TotalPickUpItems;
  FFrame->SetList(0, MakePickList(*FVST, [] { return TotalPickUpItems().Count(); }));
  // Ctrl+F1 reaches TestTick, which itself checks for an administrator, so no check is needed
  // here.
  FFrame->SetActionHandler(TPickListFrame::kAcTest, [this] { FFrame->TestTick(); });
  FFrame->SetActionHandler(TPickListFrame::kAcToggleVSTHeader,
                           [this] { FFrame->ToggleDebugHeader(0); });
  FFrame->Finish();
  setWindowTitle(QString::fromUtf8(FFrame->Member().Caption));
}

TTotalPickupsForm::~TTotalPickupsForm() { FFrame->Destroy(); }

// ----- TSPLogicForm -----

TSPLogicForm::TSPLogicForm()
    : QWidget(nullptr, Qt::Window), FFrame(new TPickListFrame(*this, MemberOf(kWindowClass))) {
  TVirtualStringTree* spTree =
      TPickListFrame::Design(FFrame->AddTree("SPLogicVST", "수급포착"), DesignSPLogicVST);
  // Gives a design function bound to one type. The type is captured by value, because the inner
  // lambda is used after the outer call has returned.
  auto designTopSP = [](TTopSPType type) {
    return [type](TVirtualStringTree& tree) { DesignTopSPVST(tree, type); };
  };
  // The order of these AddTree calls fixes the tab indexes: 0 for SPLogicVST, 1 for TopSPFVST, 2
  // for TopSPFKVST and 3 for TopSPKVST.
  TVirtualStringTree* fTree = TPickListFrame::Design(FFrame->AddTree("TopSPFVST", "외국인 매집"),
                                                     designTopSP(TTopSPType::tsF));
  TVirtualStringTree* fkTree = TPickListFrame::Design(FFrame->AddTree("TopSPFKVST", "양매수"),
                                                      designTopSP(TTopSPType::tsFK));
  TVirtualStringTree* kTree = TPickListFrame::Design(FFrame->AddTree("TopSPKVST", "기관 매집"),
                                                     designTopSP(TTopSPType::tsK));

  FSPLogicVST = std::make_unique<TSPLogicVST>(spTree);
  FSPLogicVST->SetOnClick(RowHandler<TSPLogicVST::TSPLogicItemPtr>(*FFrame));
  FSPLogicVST->LoadData();
  // The lists are created and loaded in the order FK, F, K, which differs from the tab order. That
  // is harmless, since each gets its own tree and type here and its tab index further down.
  FTopSPFKVST = std::make_unique<TTopSPVST>(fkTree, TTopSPType::tsFK);
  FTopSPFVST = std::make_unique<TTopSPVST>(fTree, TTopSPType::tsF);
  FTopSPKVST = std::make_unique<TTopSPVST>(kTree, TTopSPType::tsK);
  for (TTopSPVST* list : {FTopSPFKVST.get(), FTopSPFVST.get(), FTopSPKVST.get()}) {
    list->SetOnClick(StockRowHandler(*FFrame));
    list->LoadData();
  }
  // These indexes follow the AddTree order, not the order in which the views were made. Swapping
  // two of them would make the search, count and sort of one tab work on another tab's list.
  FFrame->SetList(0, MakePickList(*FSPLogicVST, [] { return SPLogicItems().Count(); }));
  FFrame->SetList(1, MakePickList(*FTopSPFVST, [] { return TopSPFItems().Count(); }));
  FFrame->SetList(2, MakePickList(*FTopSPFKVST, [] { return TopSPFKItems().Count(); }));
  FFrame->SetList(3, MakePickList(*FTopSPKVST, [] { return TopSPKItems().Count(); }));
  FFrame->SetActionHandler(TPickListFrame::kAcTest, [this] { FFrame->TestTick(); });
  // Index 0 is fixed, so the key acts on the first tab's list whichever tab is active.
  FFrame->SetActionHandler(TPickListFrame::kAcToggleVSTHeader,
                           [this] { FFrame->ToggleDebugHeader(0); });
  // The dump covers the first tab; the three ranking lists are not part of it.
  FFrame->SetActionHandler(TPickListFrame::kAcSaveDebug, [this] {
    pick_list_dump::DumpItems(
        "SPItems", SPLogicItems(), [](const auto& data) { return StockCodeOf(data); },
        [this](const std::string& code) { return FSPLogicVST->Exists(code); },
        [this] { FSPLogicVST->DebugLogs(TPickListFrame::kDebugTag); });
  });
  FFrame->Finish();
}

TSPLogicForm::~TSPLogicForm() { FFrame->Destroy(); }

// ----- TPerfGoldLogicForm -----

TPerfGoldLogicForm::TPerfGoldLogicForm()
    : QWidget(nullptr, Qt::Window), FFrame(new TPickListFrame(*this, MemberOf(kWindowClass))) {
  TVirtualStringTree* pfTree =
      TPickListFrame::Design(FFrame->AddTree("PFVST", "실적포착"), DesignPerfGoldLogicVST);
  TVirtualStringTree* taTree =
      TPickListFrame::Design(FFrame->AddTree("PFTAVST", "턴어라운드"), DesignPFTurnAroundLogicVST);
  FPFVST = std::make_unique<TPerfGoldLogicVST>(pfTree);
  FPFVST->SetOnClick(StockRowHandler(*FFrame));
  FPFVST->LoadData();
  FPFTAVST = std::make_unique<TPFTurnAroundLogicVST>(taTree);
  FPFTAVST->SetOnClick(StockRowHandler(*FFrame));
  FPFTAVST->LoadData();
  // Here the count comes from the view, not from the collection, so it can change with what the
  // view shows. It is read through the member at call time.
  FFrame->SetList(0, MakePickList(*FPFVST, [this] { return FPFVST->NormalVisibleCount(); }));
  FFrame->SetList(1, MakePickList(*FPFTAVST, [this] { return FPFTAVST->NormalVisibleCount(); }));
  FFrame->SetActionHandler(TPickListFrame::kAcTest, [this] { FFrame->TestTick(); });
  // The active tab is looked up when the key is pressed, not when the handler is registered.
  FFrame->SetActionHandler(TPickListFrame::kAcToggleVSTHeader,
                           [this] { FFrame->ToggleDebugHeader(FFrame->ActiveIndex()); });
  FFrame->SetActionHandler(TPickListFrame::kAcSaveDebug, [this] {
    using Data::Items::Shared::PerfGoldLogicItems;
    // Both the collection and the view belong to the first tab, so the output is the same when the
    // second tab is active.
    pick_list_dump::DumpItems(
        "SPItems", PerfGoldLogicItems(), [](const auto& data) { return StockCodeOf(data); },
        [this](const std::string& code) { return FPFVST->Exists(code); },
        [this] { FPFVST->DebugLogs(TPickListFrame::kDebugTag); });
  });
  FFrame->Finish();
}

TPerfGoldLogicForm::~TPerfGoldLogicForm() { FFrame->Destroy(); }

// ----- TTopMarketCapForm -----

TTopMarketCapForm::TTopMarketCapForm()
    : QWidget(nullptr, Qt::Window), FFrame(new TPickListFrame(*this, MemberOf(kWindowClass))) {
  // One row per tab. List points at the member that will own the view, and Items is a function
  // giving the collection, so the loops below can fill members without naming them.
  struct TTab {
    const char* Tree;
    const char* Caption;
    TTopMarketCapType Type;
    std::unique_ptr<TTopMarketCapVST>* List;
    Shared::Data::Items::TTopMarketCapItems& (*Items)();
  };
  const TTab kTabs[] = {
      {"TopMarketCapAllVST", "종합", TTopMarketCapType::tmcAll, &FAllVST,
       &Shared::Data::Items::TopMarketCapItemsAll},
      {"TopMarketCapKospiVST", "코스피", TTopMarketCapType::tmcKospi, &FKospiVST,
       &Shared::Data::Items::TopMarketCapItemsKospi},
      {"TopMarketCapKosdaqVST", "코스닥", TTopMarketCapType::tmcKosdaq, &FKosdaqVST,
       &Shared::Data::Items::TopMarketCapItemsKosdaq},
  };
  std::vector<TVirtualStringTree*> trees;
  // The trees are all added before any view is made. Since trees[i] belongs to kTabs[i], the row's
  // position serves as tree index, tab index and SetList index. The design lambda may hold tab by
  // reference because Design calls it before returning.
  for (const TTab& tab : kTabs) {
    trees.push_back(TPickListFrame::Design(
        FFrame->AddTree(tab.Tree, tab.Caption),
        [&tab](TVirtualStringTree& t) { DesignTopMarketCapVST(t, tab.Type); }));
  }
  for (size_t i = 0; i < std::size(kTabs); ++i) {
    auto& list = *kTabs[i].List;
    list = std::make_unique<TTopMarketCapVST>(trees[i], kTabs[i].Type);
    list->SetOnClick(StockRowHandler(*FFrame));
    list->LoadData();
    // The function pointer is copied out of the row because the count lambda runs long after this
    // constructor, when kTabs no longer exists.
    auto* items = kTabs[i].Items;
    FFrame->SetList(static_cast<int>(i), MakePickList(*list, [items] { return items().Count(); }));
  }
  FFrame->SetActionHandler(TPickListFrame::kAcTest, [this] { FFrame->TestTick(); });
  FFrame->SetActionHandler(TPickListFrame::kAcToggleVSTHeader,
                           [this] { FFrame->ToggleDebugHeader(FFrame->ActiveIndex()); });
  // Ctrl+F12 does nothing on this screen.
  FFrame->SetActionHandler(TPickListFrame::kAcSaveDebug, [] {});
  FFrame->Finish();
}

TTopMarketCapForm::~TTopMarketCapForm() { FFrame->Destroy(); }

// ----- TStockScoreForm -----

TStockScoreForm::TStockScoreForm() : FFrame(new TPickListFrame(*this, MemberOf(kWindowClass))) {
  // Like the market-cap rows, but without a collection: this screen counts the nodes of the view.
  struct TTab {
    const char* Tree;
    const char* Caption;
    TStockScoreType Type;
    std::unique_ptr<TStockScoreVST>* List;
  };
  // Tab order; the lists are made total, chart, flow, change.
  const TTab kTabs[] = {
      {"StockSocreTotalVST", "종합", TStockScoreType::ssTotal, &FTotalVST},
      {"StockScoreChangeVST", "급상승", TStockScoreType::ssTotalChange, &FChangeVST},
      {"StockSocreSPVST", "수급", TStockScoreType::ssSP, &FSPVST},
      {"StockSocreChartVST", "차트", TStockScoreType::ssChart, &FChartVST},
  };
  std::vector<TVirtualStringTree*> trees;
  for (const TTab& tab : kTabs) {
    trees.push_back(TPickListFrame::Design(
        FFrame->AddTree(tab.Tree, tab.Caption),
        [&tab](TVirtualStringTree& t) { DesignStockScoreVST(t, tab.Type); }));
  }
  for (size_t i : {0u, 3u, 2u, 1u}) {
    auto& list = *kTabs[i].List;
    list = std::make_unique<TStockScoreVST>(trees[i], kTabs[i].Type);
    list->SetOnClick(StockRowHandler(*FFrame));
    list->UpdateColumnSettings();
    list->LoadData();
  }
  // A second loop can use plain tab order, since the views now exist whatever order they were made
  // in. The lambda keeps the raw view pointer rather than a reference into kTabs, which ends with
  // the constructor; the view itself lives as long as the form.
  for (size_t i = 0; i < std::size(kTabs); ++i) {
    TStockScoreVST* list = kTabs[i].List->get();
    FFrame->SetList(static_cast<int>(i),
                    MakePickList(*list, [list] { return static_cast<int>(list->NodeCount()); }));
  }
  // The header toggle acts on the four lists together, so the tabs stay alike.
  FFrame->SetActionHandler(TPickListFrame::kAcToggleVSTHeader,
                           [this] { FFrame->ToggleDebugHeaderAll(); });
  FFrame->SetActionHandler(TPickListFrame::kAcToggleFilteredNodes,
                           [this] { FFrame->ToggleFilteredNodesAll(); });
  FFrame->Finish();
}

TStockScoreForm::~TStockScoreForm() { FFrame->Destroy(); }

// ----- THPriceForm -----

THPriceForm::THPriceForm() : FFrame(new TPickListFrame(*this, MemberOf(kWindowClass))) {
  struct TTab {
    const char* Tree;
    const char* Caption;
    THPricePeriodType Period;
    std::unique_ptr<THPriceVST>* List;
  };
  const TTab kTabs[] = {
      {"HPrice260VST", "5년", THPricePeriodType::hpW260, &FW260VST},
      {"HPrice52VST", "52주", THPricePeriodType::hpW52, &FW52VST},
      {"HPrice26VST", "26주", THPricePeriodType::hpW26, &FW26VST},
  };
  FDupAllowedCheckBox = new QCheckBox(QString::fromUtf8(kDupAllowedCaption), FFrame->TopBar());
  FDupAllowedCheckBox->setObjectName("DupAllowedCheckBox");
  FDupAllowedCheckBox->setToolTip(QString::fromUtf8(kDupAllowedHint));
  // The bar holds six items at this point: search box, caption, two count labels, stretch and
  // rotation panel. count() - 2 is 4, the index of the stretch, so the box lands after the labels
  // and before the stretch. Adding items to the end of the frame's bar would shift it.
  if (auto* bar = qobject_cast<QHBoxLayout*>(FFrame->TopBar()->layout()))
    bar->insertWidget(bar->count() - 2, FDupAllowedCheckBox);
  // clicked is emitted for user action and not for setChecked, so setting the initial state below
  // doesn't write the settings.
  connect(FDupAllowedCheckBox, &QCheckBox::clicked, this, [this] { DupAllowedClicked(); });

  for (const TTab& tab : kTabs) {
    TVirtualStringTree* tree =
        TPickListFrame::Design(FFrame->AddTree(tab.Tree, tab.Caption), DesignHPriceVST);
    auto& list = *tab.List;
    list = std::make_unique<THPriceVST>(tree, tab.Period);
    // The hpW260 list never filters duplicates, while the other two follow the setting. With the
    // setting on, the filters are false, true, true in tab order. DupAllowedClicked keeps the same
    // rule.
    list->SetFilterDup(tab.Period != THPricePeriodType::hpW260 && MySettings().HPriceFilterDup());
    list->LoadData();
    // This view's click has four arguments, so the shared row handlers don't fit; the period and
    // the price type are dropped.
    list->SetOnClick([this](THPricePeriodType, Data::Items::THPriceType, const TStockItemPtr& stock,
                            bool isManual) { FFrame->RowClick(stock, isManual); });
  }
  for (int i = 0; i < 3; ++i) {
    // The raw pointer is copied for the count lambda, because kTabs ends with the constructor.
    THPriceVST* list = kTabs[i].List->get();
    TPickList ops = MakePickList(*list, [list] { return list->NormalVisibleCount(); });
    FFrame->SetList(i, std::move(ops));
  }
  // The box says duplicates are allowed, while the setting says they are filtered, hence the
  // negation.
  FDupAllowedCheckBox->setChecked(!MySettings().HPriceFilterDup());
  // Subscribes now and again after each TMsgPubSubClientConnected, so that a reconnect while the
  // screen is open asks for the channel anew. The handler sits in the frame's subscriptions and is
  // removed by Destroy.
  MQTTClient().SendChannelSubscribe(kChannel);
  FFrame->Subscriptions().Add<TMsgPubSubClientConnected>(
      [](const TMsgPubSubClientConnected&) { MQTTClient().SendChannelSubscribe(kChannel); });
  FFrame->SetActionHandler(TPickListFrame::kAcToggleVSTHeader,
                           [this] { FFrame->ToggleDebugHeader(FFrame->ActiveIndex()); });
  FFrame->SetActionHandler(TPickListFrame::kAcToggleFilteredNodes, [] {});
  FFrame->Finish();
  // Until this point DupAllowedClicked returns at once, so it can't touch settings or lists during
  // construction.
  FDisableEvent = false;
}

THPriceForm::~THPriceForm() {
  // Destroy comes first: it removes the reconnect handler, which could otherwise subscribe to the
  // channel again after the unsubscribe.
  FFrame->Destroy();
  MQTTClient().SendChannelUnsubscribe(kChannel);
}

THPriceVST& THPriceForm::List(int tab) const {
  TAVU_DCHECK_GUI_THREAD();
  // Tabs 1 and 2 are tested and everything else gives the first list, so an index out of range,
  // such as -1 or 3, returns FW260VST rather than failing.
  if (tab == 1) return *FW52VST;
  if (tab == 2) return *FW26VST;
  return *FW260VST;
}

void THPriceForm::DupAllowedClicked() {
  if (FDisableEvent) return;
  // Checked means duplicates are allowed, so the stored value is the opposite. It is saved to disk
  // at once, then passed to the lists; FW260VST stays unfiltered whatever the box says.
  const bool filterDup = !FDupAllowedCheckBox->isChecked();
  MySettings().SetHPriceFilterDup(filterDup);
  MySettings().SaveToFile();
  FW260VST->SetFilterDup(false);
  FW52VST->SetFilterDup(filterDup);
  FW26VST->SetFilterDup(filterDup);
}

// ----- Accessors -----

TVPLogicForm& VPLogicForm() { return SingleForm<TVPLogicForm>(); }
TRealtimeVIForm& RealtimeVIForm() { return SingleForm<TRealtimeVIForm>(); }
// This accessor and the three after it return a window that is shown when first created. Merely
// asking for the reference can therefore open a window.
TTotalPickupsForm& TotalPickupsForm() { return ShownOnCreate<TTotalPickupsForm>(); }
TSPLogicForm& SPLogicForm() { return ShownOnCreate<TSPLogicForm>(); }
TPerfGoldLogicForm& PerfGoldLogicForm() { return ShownOnCreate<TPerfGoldLogicForm>(); }
TTopMarketCapForm& TopMarketCapForm() { return ShownOnCreate<TTopMarketCapForm>(); }
// These last two, like the first two accessors, create the window without showing it; the caller
// uses ShowForm.
TStockScoreForm& StockScoreForm() { return SingleForm<TStockScoreForm>(); }
THPriceForm& HPriceForm() { return SingleForm<THPriceForm>(); }
