/*
 * Shows the quote side of an order window and turns clicks on prices into one callback, FOnPrice.
 * Labels are created in several places, registered by object name in FLabels, and found there
 * again by the refresh methods, so the pages must be built before they are refreshed. CreateLists
 * has to run before SetItemCode, which uses the list objects it makes. SetItems stores the two
 * data sources, then UpdateStockItemUI fills labels from the master entry and UpdateTradeLabels
 * fills those that depend on the trade item. An execution passed to UpdateTradeLabels also drives
 * the bar, which a timer brings back to zero.
 */
#include "app/forms/trading/trading_quote_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/broker/che_items.h"
#include "app/broker/open_api_libs_types.h"
#include "app/broker/trade_items.h"
#include "app/forms/trading/trading_rules.h"
#include "app/forms/trading/trading_widgets.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/ui/label_texts.h"
#include "app/foundation/ui/ui_utils.h"
#include "app/views/che_vst.h"
#include "app/views/designs/trading_list_designs.h"
#include "app/views/hoga_vst.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/timer.h"

namespace {

using OpenApi::Data::CheItems::TCheItem;
using OpenApi::Libs::Types::TDongsiType;
using OpenApi::Libs::Types::THogaLines;
using platform::qt::TVirtualStringTree;
using namespace TavuTradingUi;

constexpr int kCheTreeHeight = 150;
constexpr int kCheBarHeight = 12;
// The trade column's labels share its spacing.
constexpr int kTradeLabelsSpacing = 2;

// Each caption over its list column: the price, the volume, and the time without a caption, which
// takes the rest of the width (its design width cannot hold "hh:nn:ss").
constexpr TListColumn kCheColumns[] = {{0, "체결가", 70}, {1, "체결량", 70}, {2, "", 14}};
// Index into the header's columns; it must stay equal to the position of the captionless entry in
// kCheColumns, because CreateLists makes this column the one that stretches.
constexpr int kCheTimeColumn = 2;

bool IsToday(platform::TDateTime time) { return std::floor(time) == std::floor(platform::Now()); }

}  // namespace

// Builds the column from top to bottom. The widgets belong to Qt's parent chain, so the raw
// pointers kept here are not deleted by hand. The two trees are still bare at this point;
// CreateLists attaches the list objects later.
TTradingQuotePanel::TTradingQuotePanel(QWidget* parent) : QWidget(parent) {
  setObjectName("HogaPanel");
  setFixedWidth(kColumnWidth);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(2, 2, 2, 2);
  auto* header = new QHBoxLayout();
  QLabel* hogaName = AddLabel(this, "HogaStockName");
  hogaName->setToolTip(QString::fromUtf8("현재가"));
  header->addWidget(hogaName);
  FConnStatusLabel2 = NewLabel(this, "ConnStatusLabel2");
  header->addWidget(FConnStatusLabel2);
  header->addStretch();
  box->addLayout(header);

  FHogaTree = new TVirtualStringTree(this);
  FHogaTree->setObjectName("HogaVST");
  box->addWidget(FHogaTree, 1);

  FDongsiHogaPanel = NewPanel(this, "DongsiHogaPanel");
  auto* dongsi = new QHBoxLayout(FDongsiHogaPanel);
  dongsi->setContentsMargins(2, 0, 2, 0);
  for (const char* name :
       {"VI0Label", "VI1Label", "VI22Label", "VI2Label", "VI3Label", "VI4Label"}) {
    dongsi->addWidget(AddLabel(FDongsiHogaPanel, name));
  }
  // The expected price is the one value in this row that can be clicked, so it alone gets the
  // event filter.
  Label("VI1Label")->installEventFilter(this);
  box->addWidget(FDongsiHogaPanel);

  FCheProgressBar = new QProgressBar(this);
  FCheProgressBar->setObjectName("CheProgressBar");
  FCheProgressBar->setRange(0, kCheProgressMax);
  FCheProgressBar->setValue(0);
  FCheProgressBar->setTextVisible(false);
  FCheProgressBar->setFixedHeight(kCheBarHeight);
  // Tag carries the side of the last execution drawn; PaintCheProgress reads it back to choose the
  // colour.
  FCheProgressBar->setProperty("Tag", 0);
  box->addWidget(FCheProgressBar);
  FCheTree = new TVirtualStringTree(this);
  FCheTree->setObjectName("MiniCheVST");
  FCheTree->setFixedHeight(kCheTreeHeight);
  box->addWidget(FCheTree);

  // Counts construction as the last drawn execution, so updates within the first
  // kCheSpectrumMinGapMs are dropped.
  FLastCheSpectrumTime = platform::Now();
  FCheSpectrumTimer = std::make_unique<platform::Timer>();
  FCheSpectrumTimer->SetEnabled(false);
  FCheSpectrumTimer->SetInterval(kCheSpectrumIntervalMs);
  // It takes two ticks to come to rest: the first empties the bar, and the next, if no execution
  // came in between, finds it empty and stops the timer. UpdateCheSpectrum starts it again.
  FCheSpectrumTimer->SetOnTimer([this] {
    // A bar already at rest has nothing to reset: the timer waits for the next execution.
    if (FCheSpectrumPosition == 0 && FCheProgressBar->value() == 0) {
      FCheSpectrumTimer->SetEnabled(false);
      return;
    }
    FCheProgressBar->setValue(0);
    FCheSpectrumPosition = 0;
    PaintCheProgress();
  });
}

// The timer goes first because its callback touches the bar. The list objects follow while their
// tree widgets still exist, since QWidget's destructor deletes the child widgets only after this
// body has run.
TTradingQuotePanel::~TTradingQuotePanel() {
  FCheSpectrumTimer.reset();
  FHogaVST.reset();
  FCheVST.reset();
}

// Returns null for a name not registered yet, for example a summary label before BuildSisePage has
// run.
QLabel* TTradingQuotePanel::Label(const char* name) const {
  const auto it = FLabels.find(name);
  return it != FLabels.end() ? it->second : nullptr;
}

// Adding a name a second time redirects the map to the new label; the earlier one stays on screen
// with its parent but is no longer refreshed. The map does not own the labels, so they have to
// live as long as this panel refreshes them.
QLabel* TTradingQuotePanel::AddLabel(QWidget* parent, const char* name) {
  QLabel* label = NewLabel(parent, name);
  FLabels[name] = label;
  return label;
}

// UpdateStockItemUI writes the stock name to fixed label names, so a label added here follows the
// stock only if its name is among them, such as StockNameLabel.
QLabel* TTradingQuotePanel::AddNameLabel(QWidget* parent, const std::string& name) {
  TAVU_DCHECK_GUI_THREAD();
  return AddLabel(parent, name.c_str());
}

QWidget* TTradingQuotePanel::BuildSisePage(QWidget* parent) {
  TAVU_DCHECK_GUI_THREAD();
  QWidget* page = NewPanel(parent, "SisePage");
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(6, 4, 6, 4);
  struct TCell {
    const char* Caption;
    const char* Name;
  };
  const TCell kCells[] = {{"", "PriceLabel"},      {"", "CHMarkLabel"},
                          {"", "CHLabel"},         {"", "CRLabel"},
                          {"고가", "HPriceLabel"}, {"저가", "LPriceLabel"},
                          {"거래량", "VolLabel"},  {"시가총액", "MarketCapLabel"},
                          {"외국계", "MSLabel"},   {"당일외인", "FSLabel"},
                          {"유보율", "RRLabel"},   {"부채비율", "DRLabel"},
                          {"자본금", "CapLabel"},  {"시장", "MTLabel"},
                          {"액면가", "FPLabel"},   {"신용잔고율", "CBLabel"}};
  int i = 0;
  for (const TCell& cell : kCells) {
    // Four caption and value pairs share a row, each pair taking two grid columns. Cell 5,
    // LPriceLabel, gives row 5 / 4 = 1 and column (5 % 4) * 2 = 2, so its caption sits in column 2
    // and its value in column 3. An empty caption leaves its column free, which keeps the values
    // aligned.
    const int row = i / 4, column = (i % 4) * 2;
    if (*cell.Caption)
      grid->addWidget(new QLabel(QString::fromUtf8(cell.Caption), page), row, column);
    QLabel* label = AddLabel(page, cell.Name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, row, column + 1);
    ++i;
  }
  return page;
}

QWidget* TTradingQuotePanel::BuildTradeLabels(QWidget* parent) {
  TAVU_DCHECK_GUI_THREAD();
  QWidget* panel = NewPanel(parent, "TradeQuotePanel");
  auto* labels = new QGridLayout(panel);
  labels->setContentsMargins(0, 0, 0, 0);
  labels->setSpacing(kTradeLabelsSpacing);
  struct TCell {
    const char* Caption;
    const char* Name;
    // Marks the labels whose click hands on a price; changes, rates and volumes stay inert.
    bool IsPrice;
  };
  const TCell kCells[] = {
      {"", "TradePriceLabel", true},         {"", "TradePriceChangeSymboLabel", false},
      {"", "TradePriceChangeLabel", false},  {"", "TradePriceChangeRateLabel", false},
      {"거래량", "TradeVolLabel", false},    {"", "TradeVolCRLabel", false},
      {"", "TradeVolumeLabel", false},       {"52주 최고", "TradeW52HLabel", true},
      {"52주 최저", "TradeW52LLabel", true}, {"시가", "TradeOpenLabel", true},
      {"고가", "TradeHighLabel", true},      {"저가", "TradeLowLabel", true},
      {"기준가", "TradeStdLabel", true},     {"상한가", "TradeULLabel", true},
      {"하한가", "TradeDLLabel", true}};
  int i = 0;
  for (const TCell& cell : kCells) {
    // Three pairs to a row here: cell 7, TradeW52HLabel, lands in row 2 with its caption in column
    // 2 and its value in column 3.
    const int row = i / 3, col = (i % 3) * 2;
    if (*cell.Caption)
      labels->addWidget(new QLabel(QString::fromUtf8(cell.Caption), panel), row, col);
    QLabel* label = AddLabel(panel, cell.Name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (cell.IsPrice) label->installEventFilter(this);
    labels->addWidget(label, row, col + 1);
    ++i;
  }
  // The constructor has already registered this label, so the lookup succeeds. Its clicks are
  // swallowed by eventFilter, and PriceFromLabel then ignores them.
  Label("HogaStockName")->installEventFilter(this);
  return panel;
}

// Call once the panel is constructed and before SetItemCode. The click handlers test FOnPrice at
// the time of the click, so SetOnPrice may be called before or after this. Capturing this is sound
// because the panel owns both list objects and destroys them first.
void TTradingQuotePanel::CreateLists() {
  TAVU_DCHECK_GUI_THREAD();
  DesignHogaVST(*FHogaTree);
  FHogaVST = std::make_unique<THogaVST>(FHogaTree, kHogaLines);
  FHogaVST->SetOnHogaClick([this](THogaVST::THogaLine* line) {
    // A line without a price, or a click that hits no line, is ignored, so the handler gets only
    // prices above zero from the book.
    if (line != nullptr && line->Data().Price > 0 && FOnPrice) FOnPrice(line->Data().Price);
  });
  DesignList(*FCheTree, 4, kCheColumns);
  // Adds the flag to the options the header already has instead of replacing them; with the
  // auto-size index below, the time column absorbs the spare width.
  platform::qt::TVTHeaderOptions cheHeader = FCheTree->Header().Options();
  FCheTree->Header().SetOptions(cheHeader.Include(platform::qt::TVTHeaderOption::hoAutoResize));
  FCheTree->Header().SetAutoSizeIndex(kCheTimeColumn);
  FCheVST = std::make_unique<TCheVST>(FCheTree, kCheRows);
  FCheVST->SetOnCheItemClick([this](const TCheItem* item) {
    if (item != nullptr && item->CurrPrice > 0 && FOnPrice) FOnPrice(item->CurrPrice);
  });
}

// Acts on the release of any mouse button, since the button is not checked. Returning true keeps
// the release from reaching the label; other events take the normal path.
bool TTradingQuotePanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (auto* label = qobject_cast<QLabel*>(watched)) {
      PriceFromLabel(label);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Reads the price back from the displayed text, so what is handed on is what the user sees. Unlike
// the list clicks, the parsed value is passed on without a test for being above zero.
void TTradingQuotePanel::PriceFromLabel(const QLabel* label) {
  TAVU_DCHECK_GUI_THREAD();
  // The order book's name label shows a name, not a price.
  if (label == nullptr || label == Label("HogaStockName")) return;
  if (FOnPrice) FOnPrice(TavuTrading::PriceOfLabelText(label->text().toStdString()));
}

// Dereferences both list objects, so CreateLists must have run.
void TTradingQuotePanel::SetItemCode(const std::string& stockCode) {
  TAVU_DCHECK_GUI_THREAD();
  FHogaVST->SetItemCode(stockCode);
  FCheVST->SetItemCode(stockCode);
}

// Stores the sources and repaints nothing; the labels keep the previous stock's values until the
// update methods are called. The panel shares ownership of both items until the next call.
void TTradingQuotePanel::SetItems(TStockItemPtr stockItem, std::shared_ptr<TTradeItem> tradeItem) {
  TAVU_DCHECK_GUI_THREAD();
  FStockItem = std::move(stockItem);
  FTradeItem = std::move(tradeItem);
}

// Works in three steps: price labels from the master when there is no trade item, a full reset
// when the master is unusable, and otherwise the remaining master data. The result tells the
// caller whether there was a master entry with SP above zero.
bool TTradingQuotePanel::UpdateStockItemUI() {
  TAVU_DCHECK_GUI_THREAD();
  const Data::Types::TStockData data =
      FStockItem ? FStockItem->StockData() : Data::Types::TStockData();
  const bool valid = FStockItem && data.SP > 0;
  // With a trade item these labels belong to UpdateTradeLabels; writing them here too would
  // overwrite its prices with the master's candle.
  if (!FTradeItem && valid) {
    const Data::Types::TCandle candle = FStockItem->Candle();
    const double change = data.Change();
    SetLabelValue(Label("PriceLabel"), ValueUpDown(change), candle.C, 0, false, false, "", false,
                  true);
    SetLabelValue(Label("CRLabel"), ValueUpDown(change), data.ChangeRate(), 2, true, false, "%",
                  false, true);
    SetLabelValue(Label("CHLabel"), ValueUpDown(change), change, 0, false, false, "", false, true);
    SetLabelUpDownText(Label("CHMarkLabel"), ValueUpDown(change), UpDownMark(change), false, true,
                       false);
    SetCompared(Label("HPriceLabel"), candle.H, data.SP);
    SetCompared(Label("LPriceLabel"), candle.L, data.SP);
    SetPlain(Label("VolLabel"), static_cast<double>(candle.V));
  }
  // Resets the labels even when a trade item is set, so nothing of the previous stock stays on
  // screen.
  if (!valid) {
    for (const char* name : {"PriceLabel", "CRLabel", "CHLabel", "HPriceLabel", "LPriceLabel",
                             "VolLabel", "MSLabel", "FSLabel", "FPLabel"}) {
      SetPlain(Label(name), 0);
    }
    SetText(Label("CHMarkLabel"), "");
    SetText(Label("MarketCapLabel"), "0");
    for (const char* name : {"RRLabel", "DRLabel", "CBLabel"}) SetPlain(Label(name), 0, 2, "%");
    SetPlain(Label("CapLabel"), 0, 0, "억");
    SetText(Label("MTLabel"), "");
    for (const char* name : {"StockNameLabel", "TradeStockNameLabel", "HogaStockName"}) {
      SetText(Label(name), "");
    }
    return false;
  }
  SetText(Label("MarketCapLabel"), TavuTrading::MarketCapText(FStockItem->MarketCap()));
  const Data::Types::TSPData sp = FStockItem->SPData();
  SetSigned(Label("MSLabel"), sp.M);
  SetSigned(Label("FSLabel"), sp.F);
  const Data::Types::TStockFinanceData finance = FStockItem->StockFinanceData();
  SetPlain(Label("RRLabel"), finance.SPLS, 2, "%");
  SetPlain(Label("DRLabel"), finance.DEBT, 2, "%");
  const Data::Types::TStockExtra extra = FStockItem->StockExtra();
  SetPlain(Label("CapLabel"), static_cast<double>(extra.CP), 0, "억");
  SetText(Label("MTLabel"), Data::Types::TMarketTypeHelper::ToKorName(data.MT));
  SetPlain(Label("FPLabel"), extra.FP);
  SetPlain(Label("CBLabel"), extra.CDS, 2, "%");
  const std::string name = FStockItem->StockName();
  for (const char* label : {"StockNameLabel", "TradeStockNameLabel", "HogaStockName"}) {
    SetText(Label(label), name);
  }
  return true;
}

// Needs the trade item, the master entry and an execution together; if one is absent the labels
// stay as they are. Prices come from the trade item, the 52-week values from the master, and the
// execution supplies the volume and the bar's movement.
void TTradingQuotePanel::UpdateTradeLabels(const TCheItem* cheItem) {
  TAVU_DCHECK_GUI_THREAD();
  if (!FTradeItem || !FStockItem || cheItem == nullptr) return;
  const TTradeItem& t = *FTradeItem;
  const Data::Types::TStockData data = FStockItem->StockData();
  const Data::Types::TCandle candle = FStockItem->Candle();
  const double change = static_cast<double>(t.Change());
  const double std = static_cast<double>(t.StdPrice());
  SetLabelValue(Label("PriceLabel"), ValueUpDown(change), t.CurrPrice(), 0, false, false, "", false,
                true);
  SetLabelValue(Label("CRLabel"), ValueUpDown(change), t.ChangeRate(), 2, true, false, "%", false,
                true);
  SetLabelValue(Label("CHLabel"), ValueUpDown(change), change, 0, false, false, "", false, true);
  SetLabelUpDownText(Label("CHMarkLabel"), ValueUpDown(data.Change()), UpDownMark(change), false,
                     true, false);
  SetLabelValue(Label("HPriceLabel"), CompareUpDown(candle.H, data.SP), t.HighPrice(), 0, false,
                false, "", false, true);
  SetCompared(Label("LPriceLabel"), t.LowPrice(), std);
  SetPlain(Label("VolLabel"), static_cast<double>(t.TradeVol()));

  // An execution flagged IsFromTR takes the volume from the master's candle; others bring their
  // own in Volume.
  SetPlain(
      Label("TradeVolLabel"),
      static_cast<double>(cheItem->IsFromTR ? candle.V : static_cast<uint64_t>(cheItem->Volume)));
  const Data::Types::TNewHighPriceData high = FStockItem->NewHighPriceData();
  SetCompared(Label("TradeW52HLabel"), high.W52, std);
  SetCompared(Label("TradeW52LLabel"), high.W52Low, std);
  // These prices are compared with the trade item's StdPrice. TradeStdLabel is thus compared with
  // itself and shows no difference.
  const std::pair<const char*, int64_t> kPrices[] = {
      {"TradeOpenLabel", t.OpenPrice()}, {"TradeHighLabel", t.HighPrice()},
      {"TradeLowLabel", t.LowPrice()},   {"TradeStdLabel", t.StdPrice()},
      {"TradeULLabel", t.ULPrice()},     {"TradeDLLabel", t.DLPrice()},
      {"TradePriceLabel", t.CurrPrice()}};
  for (const auto& [name, price] : kPrices)
    SetCompared(Label(name), static_cast<double>(price), std);
  SetSigned(Label("TradePriceChangeLabel"), change);
  SetLabelValue(Label("TradePriceChangeRateLabel"), ValueUpDown(change), t.ChangeRate(), 2, true,
                false, "%", false, true);
  SetText(Label("TradeVolumeLabel"), "");
  SetChangeMark(Label("TradePriceChangeSymboLabel"), change);
  UpdateCheSpectrum(cheItem->CVolume, static_cast<int>(cheItem->CheType));
}

// Covers the trade column alone. The summary page's labels are reset by UpdateStockItemUI when it
// finds no usable master entry.
void TTradingQuotePanel::ClearTradeLabels() {
  TAVU_DCHECK_GUI_THREAD();
  for (const char* name : {"TradeVolLabel", "TradeW52HLabel", "TradeW52LLabel", "TradeOpenLabel",
                           "TradeHighLabel", "TradeLowLabel", "TradeStdLabel", "TradeULLabel",
                           "TradeDLLabel", "TradeVolumeLabel", "TradePriceChangeSymboLabel"}) {
    SetText(Label(name), "");
  }
  SetText(Label("TradeVolCRLabel"), "%");
  SetPlain(Label("TradePriceLabel"), 0);
  SetPlain(Label("TradePriceChangeLabel"), 0);
  SetPlain(Label("TradePriceChangeRateLabel"), 0, 2, "%");
}

// The row is visible only while the book reports IsDongsiHoga. It is filled before it is shown, so
// old values do not flash up.
void TTradingQuotePanel::UpdateDongsiHoga(const THogaLines& hogaLines) {
  TAVU_DCHECK_GUI_THREAD();
  if (!hogaLines.IsDongsiHoga()) {
    FDongsiHogaPanel->setVisible(false);
    return;
  }
  const auto& data = hogaLines.Data;
  SetText(Label("VI0Label"),
          hogaLines.IsVI()
              ? platform::Format("VI(%s)", OpenApi::Libs::Types::VITypeText(hogaLines.VIType()))
              : std::string("예상 체결"));
  // The row can be visible for other types too; the expected values are filled in just for these
  // two, and only with a trade item, whose StdPrice is the reference for the expected price.
  // Otherwise the fields are zeroed so that earlier figures do not linger.
  const bool dongsi = hogaLines.DongisiType() == TDongsiType::dtDonsi ||
                      hogaLines.DongisiType() == TDongsiType::dtDongsiExt;
  if (FTradeItem && dongsi) {
    SetCompared(Label("VI1Label"), static_cast<double>(data.ExpectPrice),
                static_cast<double>(FTradeItem->StdPrice()));
    SetSigned(Label("VI2Label"), static_cast<double>(data.ExpectChange));
    SetChangeMark(Label("VI22Label"), static_cast<double>(data.ExpectChange));
    SetSigned(Label("VI3Label"), data.ExpectRate, 2, "%");
    SetPlain(Label("VI4Label"), static_cast<double>(data.ExpectVol));
  } else {
    for (const char* name : {"VI1Label", "VI2Label", "VI4Label"}) SetPlain(Label(name), 0);
    SetText(Label("VI22Label"), "");
    SetPlain(Label("VI3Label"), 0, 2, "%");
  }
  FDongsiHogaPanel->setVisible(true);
}

// Draws one execution on the bar, subject to the activation day and a minimum gap. A volume below
// 1 gives position 0, which empties a bar that is showing something.
void TTradingQuotePanel::UpdateCheSpectrum(int64_t volume, int side) {
  TAVU_DCHECK_GUI_THREAD();
  if (!IsToday(FLastActivateTime)) return;
  const platform::TDateTime now = platform::Now();
  // With an execution accepted at 1000 ms, one at 1200 ms is dropped and one at 1250 ms passes,
  // because the gap must reach 250. Updates with a volume below 1 do not move the reference time.
  if (platform::MilliSecondsBetween(now, FLastCheSpectrumTime) < kCheSpectrumMinGapMs) return;
  int position = 0;
  if (volume >= 1) {
    FLastCheSpectrumTime = now;
    position = TavuTrading::CheSpectrumPosition(volume, side);
  }
  // An unchanged position needs no repaint, and a negative one is not drawn.
  if (position == FCheSpectrumPosition || position < 0) return;
  // Keeps the uncapped position, while the bar itself stops at kCheProgressMax: a position of 200
  // fills the bar at 150, but the colour is still chosen from 200.
  FCheSpectrumPosition = position;
  FCheProgressBar->setProperty("Tag", side);
  FCheProgressBar->setValue(std::min(position, kCheProgressMax));
  PaintCheProgress();
  // A running timer is not restarted, so a bar drawn 400 ms into an interval is emptied about 100
  // ms later.
  if (!FCheSpectrumTimer->Running()) FCheSpectrumTimer->SetEnabled(true);
}

bool TTradingQuotePanel::IsCheSpectrumTimerRunning() const {
  TAVU_DCHECK_GUI_THREAD();
  return FCheSpectrumTimer && FCheSpectrumTimer->Running();
}

// Derives the colour from FCheSpectrumPosition and Tag, so both must be set before the call. When
// no colour applies, the empty style sheet removes the earlier one.
void TTradingQuotePanel::PaintCheProgress() {
  const std::optional<uint32_t> rgb =
      TavuTrading::CheSpectrumColor(FCheSpectrumPosition, FCheProgressBar->property("Tag").toInt());
  if (!rgb) {
    FCheProgressBar->setStyleSheet({});
    return;
  }
  FCheProgressBar->setStyleSheet(QString("QProgressBar { border: 0; background: #FFFFFF; } "
                                         "QProgressBar::chunk { background: %1; }")
                                     .arg(RgbName(*rgb)));
}

void TTradingQuotePanel::HideDongsiHoga() {
  TAVU_DCHECK_GUI_THREAD();
  FDongsiHogaPanel->setVisible(false);
}

void TTradingQuotePanel::SetConnected(bool connected) {
  TAVU_DCHECK_GUI_THREAD();
  FConnStatusLabel2->setText(QString::fromUtf8(connected ? TavuTradingUi::kConnectedText
                                                         : TavuTradingUi::kDisconnectedText));
  // The label appears only while disconnected; the connected text is set but stays hidden.
  FConnStatusLabel2->setVisible(!connected);
}
