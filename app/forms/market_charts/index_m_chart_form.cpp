/*
 * Puts three embedded chart pages and a summary tree in one window and keeps them fed from shared
 * item lists. Control enters through messages: a list load, an item change, a data clear and a
 * reconnect each reach a Do... handler or a new request, and the handlers turn the lists into
 * scripts run in the pages. A page that finishes loading pulls the current series itself, so data
 * that arrived before the page was ready still gets drawn. Construction must build the widgets
 * before the stored geometry, the summary view and the subscriptions use them, and destruction
 * silences the callbacks first.
 */
#include "app/forms/market_charts/index_m_chart_form.h"

#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <initializer_list>

#include "app/client/client_messages.h"
#include "app/client/page_urls.h"
#include "app/client/proto_client.h"
#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/forms/form_accessor.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/views/designs/data_list_designs.h"
#include "app/views/index_summary_vst.h"
#include "platform/date_time.h"
#include "platform/message_loop.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/qt/web_view.h"

namespace {

namespace Items = Shared::Data::Items;

constexpr int kIndexMChartWidth = 1100;
constexpr int kIndexMChartHeight = 800;
constexpr int kSummaryHeight = 170;
// Appended to the form name to make the settings key "IndexMChartForm4". Loading and saving must
// use the same key, or the stored size and position are not found again.
constexpr char kIndexMChartSizePosSuffix[] = "4";

// The series of an investor-flow page, in its places: foreigners, institutions, individuals.
constexpr Items::TIndexSPMChartType kSPSeries[] = {Items::TIndexSPMChartType::isFore,
                                                   Items::TIndexSPMChartType::isGigwan,
                                                   Items::TIndexSPMChartType::isAnt};
// The index line takes the place after the flow series, which fill 0 to 2. It must stay equal to
// the length of kSPSeries, or the line would share a place with a flow or leave a gap.
constexpr int kSPIndexSeries = 3;

// Maps a data id to its shared list. An id without a case of its own falls through to the daily
// flow list, so a new id needs a case here before it is passed to IsListLoaded.
TCustomItemsBase& ListOf(int dataId) {
  switch (dataId) {
    case Items::kMChartKospiDataId:
      return Items::MChartDataItemsKospi();
    case Items::kMChartKosdaqDataId:
      return Items::MChartDataItemsKosdaq();
    case Items::kIndexSPMChartKospiDataId:
      return Items::IndexSPMChartItemsKospi();
    case Items::kIndexSPMChartKosdaqDataId:
      return Items::IndexSPMChartItemsKosdaq();
    case Items::kIndexSPSimpleDataId:
      return Items::IndexSPSimpleItems();
    default:
      return Data::Items::DailyJisuSPItems();
  }
}

bool IsListLoaded(int dataId) { return ListOf(dataId).IsLoaded(); }

}  // namespace

TIndexMChartForm::TIndexMChartForm() : QWidget(nullptr, Qt::Window) {
  setObjectName(kFormName);
  // Closing deletes the object, so work posted to the loop holds a QPointer and checks it before
  // use.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("지수분차트"));
  resize(kIndexMChartWidth, kIndexMChartHeight);
  BuildUI();
  foundation_ui::LoadFormSizePos(this, std::string(kFormName) + kIndexMChartSizePosSuffix,
                                 MySettings().FormsJO());
  // Navigation starts from the message loop, after the constructor has returned. The QPointer
  // turns the task into a no-op if the window is gone by then.
  platform::MessageLoop::Current()->Post([self = QPointer<TIndexMChartForm>(this)] {
    if (self) self->LoadPages();
  });
  // Takes the tree that BuildUI has created, so it cannot be made earlier.
  FIndexSummaryVST = std::make_unique<Client::VST::TIndexSummaryVST>(FVST);
  market_charts::Subscribe<TMsgCustomItemChange>(
      FSubscriptions,
      [this](const void*, const TMsgCustomItemChange& m) { DoItemChange(m.DataId); });
  market_charts::Subscribe<TMsgCustomItemsLoaded>(
      FSubscriptions,
      [this](const void*, const TMsgCustomItemsLoaded& m) { DoItemsLoaded(m.Value()); });
  market_charts::Subscribe<TMsgClearData>(
      FSubscriptions, [this](const void*, const TMsgClearData&) { DoClearData(); });
  // After a reconnect the four minute lists are asked for again if they are still not loaded. The
  // two side lists are left to showEvent.
  market_charts::Subscribe<TMsgPubSubClientConnected>(
      FSubscriptions,
      [this](const void*, const TMsgPubSubClientConnected&) { RequestUnloadedLists(false); });
}

// The order matters: the handlers capture a raw this, so they are removed before anything they use
// goes away. The browsers are child widgets that outlive this body until the QWidget destructor
// frees them, hence their callbacks are emptied here. The summary view is dropped while its tree
// still exists.
TIndexMChartForm::~TIndexMChartForm() {
  market_charts::UnsubscribeAll(FSubscriptions);
  for (platform::qt::TEdgeBrowser* browser :
       {FIndexMChartBrowser, FKospiSPBrowser, FKosdaqSPBrowser}) {
    browser->SetOnNavigationCompleted({});
  }
  foundation_ui::SaveFormSizePos(this, std::string(kFormName) + kIndexMChartSizePosSuffix,
                                 MySettings().FormsJO());
  FIndexSummaryVST.reset();
}

void TIndexMChartForm::BuildUI() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* left = new QWidget(splitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  FVST = new platform::qt::TVirtualStringTree(left);
  FVST->setObjectName("VST");
  FVST->setFixedHeight(kSummaryHeight);
  DesignIndexSummaryVST(*FVST);
  leftLayout->addWidget(FVST);
  FIndexMChartBrowser = MakeBrowser("IndexMChartBrowser", TPage::pgIndex);
  leftLayout->addWidget(FIndexMChartBrowser, 1);
  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  FKospiSPBrowser = MakeBrowser("KospiSPBrowser", TPage::pgKospiSP);
  FKosdaqSPBrowser = MakeBrowser("KosdaqSPBrowser", TPage::pgKosdaqSP);
  rightLayout->addWidget(FKospiSPBrowser, 1);
  rightLayout->addWidget(FKosdaqSPBrowser, 1);
  // Adding left first gives it index 0 and right index 1, the indexes the stretch factors refer
  // to.
  splitter->addWidget(left);
  splitter->addWidget(right);
  // The index page takes three fifths of the width, the flow pages the rest, also on resizing.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  // Starting widths of 660 and 440 out of 1100.
  splitter->setSizes({kIndexMChartWidth * 3 / 5, kIndexMChartWidth * 2 / 5});
  layout->addWidget(splitter);
}

// Creates a browser whose load callback knows which page it serves, because page is captured by
// value. The browser starts as a child of the window and is reparented when BuildUI adds it to a
// layout.
platform::qt::TEdgeBrowser* TIndexMChartForm::MakeBrowser(const char* name, TPage page) {
  auto* browser = new platform::qt::TEdgeBrowser(this);
  browser->setObjectName(name);
  // The page host switches off context menus, script dialogs, developer tools and the error
  // page for every page it makes.
  browser->SetOnNavigationCompleted([this, page](bool isSuccess, const std::string&) {
    // A failed navigation has no chart to run the scripts, so no series is sent.
    if (!isSuccess) return;
    switch (page) {
      case TPage::pgIndex:
        SendIndexSeries(false);
        return;
      case TPage::pgKospiSP:
        SendSPSeries(false, false);
        return;
      case TPage::pgKosdaqSP:
        SendSPSeries(true, false);
        return;
    }
  });
  return browser;
}

void TIndexMChartForm::LoadPages() {
  const std::string host = ChartHostURL();
  // One timestamp serves all three URLs, so the pages are opened for the same moment.
  const platform::TDateTime now = platform::Now();
  FIndexMChartBrowser->Navigate(ChartPage::IndexMChartURL(host, now));
  // The market argument is 0 for KOSPI here and 1 for KOSDAQ below.
  FKospiSPBrowser->Navigate(ChartPage::IndexSPMChartURL(host, 0, now));
  FKosdaqSPBrowser->Navigate(ChartPage::IndexSPMChartURL(host, 1, now));
}

void TIndexMChartForm::ShowForm() {
  TAVU_DCHECK_GUI_THREAD();
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

// Runs at each showing, not just the first. Repeats cost little because lists already loaded are
// skipped.
void TIndexMChartForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RequestUnloadedLists(true);
}

void TIndexMChartForm::RequestUnloadedLists(bool withSideLists) {
  for (int dataId : {Items::kMChartKospiDataId, Items::kMChartKosdaqDataId,
                     Items::kIndexSPMChartKospiDataId, Items::kIndexSPMChartKosdaqDataId}) {
    if (!IsListLoaded(dataId)) ProtoClient().SendReqDataItems(dataId, 0);
  }
  if (!withSideLists) return;
  for (int dataId : {Data::Items::kDailyJisuSPDataId, Items::kIndexSPSimpleDataId}) {
    // The side lists are limited to 400 items, while the minute lists above pass 0.
    if (!IsListLoaded(dataId)) ProtoClient().SendReqDataItems(dataId, kSideListMaxCount);
  }
}

void TIndexMChartForm::RunScript(platform::qt::TEdgeBrowser* browser, const std::string& script) {
  browser->ExecuteScript(script);
}

// Sends both markets: KOSPI as series 0, KOSDAQ as series 1. With clearFirst each series is first
// sent as null, which empties it before the new points arrive.
void TIndexMChartForm::SendIndexSeries(bool clearFirst) {
  int series = 0;
  for (Items::TMChartDataItems* items :
       {&Items::MChartDataItemsKospi(), &Items::MChartDataItemsKosdaq()}) {
    if (clearFirst) RunScript(FIndexMChartBrowser, ChartPage::LoadItemsScript(series, nullptr));
    // Sorts the shared list in place before its points are taken in list order.
    items->SortEx();
    const TJsonArray points = items->ToChartJA();
    RunScript(FIndexMChartBrowser, ChartPage::LoadItemsScript(series, &points));
    ++series;
  }
}

void TIndexMChartForm::SendSPSeries(bool kosdaq, bool clearFirst) {
  platform::qt::TEdgeBrowser* browser = kosdaq ? FKosdaqSPBrowser : FKospiSPBrowser;
  Items::TIndexSPMChartItems& flows =
      kosdaq ? Items::IndexSPMChartItemsKosdaq() : Items::IndexSPMChartItemsKospi();
  Items::TMChartDataItems& index =
      kosdaq ? Items::MChartDataItemsKosdaq() : Items::MChartDataItemsKospi();
  if (clearFirst) {
    // The bound is inclusive: places 0 to 3 are cleared, the three flows and the index line.
    for (int series = 0; series <= kSPIndexSeries; ++series) {
      RunScript(browser, ChartPage::LoadItemsScript(series, nullptr));
    }
  }
  flows.SortEx();
  int series = 0;
  for (Items::TIndexSPMChartType type : kSPSeries) {
    const TJsonArray points = flows.ToChartJA(type);
    // The place comes from the order of kSPSeries, so reordering that array changes which investor
    // group is drawn as which series.
    RunScript(browser, ChartPage::LoadItemsScript(series++, &points));
  }
  const TJsonArray indexPoints = index.ToChartJA();
  RunScript(browser, ChartPage::LoadItemsScript(kSPIndexSeries, &indexPoints));
}

// Redraws without clearing, since a change alters points of a list the page already shows. Either
// index list resends both index series; ids not listed are ignored.
void TIndexMChartForm::DoItemChange(int dataId) {
  // Changes come in bursts: each goes through the loop after the change is stored.
  QPointer<TIndexMChartForm> self(this);
  const auto later = [self](auto send) {
    platform::MessageLoop::Current()->Post([self, send] {
      if (self) send(*self);
    });
  };
  switch (dataId) {
    case Items::kMChartKospiDataId:
    case Items::kMChartKosdaqDataId:
      later([](TIndexMChartForm& form) { form.SendIndexSeries(false); });
      return;
    case Items::kIndexSPMChartKospiDataId:
      later([](TIndexMChartForm& form) { form.SendSPSeries(false, false); });
      return;
    case Items::kIndexSPMChartKosdaqDataId:
      later([](TIndexMChartForm& form) { form.SendSPSeries(true, false); });
      return;
    default:
      return;
  }
}

// A load replaces the whole list, so the old series are cleared before the new points go out.
// Unlike DoItemChange it sends at once, without a trip through the loop.
void TIndexMChartForm::DoItemsLoaded(int dataId) {
  switch (dataId) {
    case Items::kMChartKospiDataId:
    case Items::kMChartKosdaqDataId:
      SendIndexSeries(true);
      return;
    case Items::kIndexSPMChartKospiDataId:
      SendSPSeries(false, true);
      return;
    case Items::kIndexSPMChartKosdaqDataId:
      SendSPSeries(true, true);
      return;
    default:
      return;
  }
}

void TIndexMChartForm::DoClearData() {
  for (int series = 0; series < 2; ++series) {
    RunScript(FIndexMChartBrowser, ChartPage::LoadItemsScript(series, nullptr));
  }
  // Lists that the clearing left unloaded are requested again, and their arrival comes back
  // through DoItemsLoaded.
  RequestUnloadedLists(false);
}

TIndexMChartForm& IndexMChartForm() { return SingleForm<TIndexMChartForm>(); }

TIndexMChartForm* ShowingIndexMChartForm() {
  TIndexMChartForm* form = ExistingForm<TIndexMChartForm>();
  return form != nullptr && form->isVisible() ? form : nullptr;
}
