/*
 * Builds the market board window: a grid of tree map tiles, an enlarged popup of one tile and a
 * countdown panel, the last two laid over the grid. The constructor builds the widgets, the
 * actions and the stopped timers before it subscribes to messages, because the handlers touch all
 * of them. The first real show starts the refresh timer, which makes the tiles and the popup
 * reload. A title click in a tile comes back through ShowPopup, and market time messages start or
 * end the countdown. Popup and countdown share one dimmed state of the grid, so each lifts it only
 * when the other is gone.
 */
#include "app/forms/market_charts/tree_map_charts_form.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <utility>

#include "app/client/client_messages.h"
#include "app/client/proto_client.h"
#include "app/forms/chart_main.h"
#include "app/forms/market_charts/tree_map_chart_form.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "platform/format.h"
#include "platform/message_loop.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/singletons.h"

namespace {

constexpr int kGridColumns = 4;
constexpr int kBoardWidth = 1600;
constexpr int kBoardHeight = 900;
constexpr int kCountDownWidth = 420;
constexpr int kCountDownHeight = 220;
constexpr char kCountDownTag[] = "카운트다운";
constexpr char kTreeMapBoardTag[] = "트리맵차트";
constexpr char kBoardCaptionFormat[] = "증시전광판%s-%s";
constexpr char kBoardProductWord[] = "TAVU ";

// Maps the enum's ordinal to its name for the log lines. The table must keep the enum's order,
// since ordinal 1 simply reads the second entry; an ordinal outside the table gives an empty text
// instead of reading past its end.
const char* MarketTimeTypeName(Data::Types::TMarketTimeType type) {
  static const char* const kNames[] = {"mtUndefined", "mtPreOpen10", "mtPreOpen05", "mtPreDH",
                                       "mtOpen",      "mtAfterDH",   "mtClose",     "mtEtc1",
                                       "mtEtc2",      "mtEtc3",      "mtEtc4"};
  const int ordinal = static_cast<int>(type);
  return ordinal >= 0 && ordinal < static_cast<int>(std::size(kNames)) ? kNames[ordinal] : "";
}

// N only makes a separate singleton type for each board, so the two boards never share a holder.
// The QPointer becomes null when the window deletes itself on close, and deleting null here does
// nothing, so a board already closed is not freed twice.
template <int N>
struct TBoardHolder {
  QPointer<TTreeMapChartsForm> form;
  ~TBoardHolder() { delete form.data(); }
};

// Returns the living board or makes a new one. A holder can outlast its board: after a close it is
// still there with a null form, and the next call puts a fresh board into the same holder.
template <int N>
TTreeMapChartsForm& Board(TTreeMapChartsType type) {
  auto* existing = platform::Singleton<TBoardHolder<N>>::TryInstance();
  if (existing != nullptr && existing->form) return *existing->form;
  // Made before its holder, so that what the board creates first (the settings) is finalized
  // after it.
  auto* form = new TTreeMapChartsForm(type);
  platform::Singleton<TBoardHolder<N>>::Instance().form = form;
  return *form;
}

// Looks without creating anything: null when this board was never made or has been closed. N must
// be the number that Board uses for the same type.
template <int N>
TTreeMapChartsForm* ExistingBoard() {
  auto* holder = platform::Singleton<TBoardHolder<N>>::TryInstance();
  return holder != nullptr ? holder->form.data() : nullptr;
}

}  // namespace

TTreeMapChartsForm::TTreeMapChartsForm(TTreeMapChartsType type)
    : QWidget(nullptr, Qt::Window), FTreeMapChartsType(type) {
  // While this is set, showEvent only places the overlays; it starts no timer, switches no screen
  // mode and sends no request for a half-built board.
  FDisableEvents = true;
  setObjectName(kFormName);
  // Closing the window frees the board, so a reference or pointer to it is good only until then.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(kBoardWidth, kBoardHeight);
  BuildUI();
  MakeActions();
  // Made stopped; the first show after construction enables it.
  FAutoChartDataLoadTimer =
      market_charts::MakeStoppedTimer(kAutoChartDataLoadIntervalMs, [this] { LoadAllCharts(); });
  // Each tick takes one second off, and the tick that reaches zero hides the panel instead of
  // painting 00:00:00. A start of 300 therefore ends on the 300th tick. The count is unsigned, so
  // the test before the decrement keeps a start of 0 from wrapping round; that one is hidden on
  // the first tick.
  FCountDownTimer = market_charts::MakeStoppedTimer(kCountDownIntervalMs, [this] {
    if (FCountdownSecs > 0) --FCountdownSecs;
    if (FCountdownSecs == 0) {
      HideCountDown();
      return;
    }
    ShowCountDownTime();
  });

  // The board's kind is part of the key, so boards A and B keep separate places. The destructor
  // must save under the same key.
  foundation_ui::LoadFormSizePos(this, std::string(kFormName) + Kind(), MySettings().FormsJO());
  setWindowTitle(
      QString::fromStdString(platform::Format(kBoardCaptionFormat, Kind(), kBoardProductWord)));
  CreateTiles();
  // Hides both overlays explicitly; otherwise Qt would show these child panels together with the
  // board.
  ClosePopup();
  HideCountDown();
  market_charts::Subscribe<TMsgCheDataRemote>(
      FSubscriptions,
      [this](const void*, const TMsgCheDataRemote&) { FLastCheTimeStamp = platform::Now(); });
  market_charts::Subscribe<TMsgMarketTimeType>(
      FSubscriptions, [this](const void*, const TMsgMarketTimeType& m) {
        DoMsgMarketTimeType(m.MarketTimeType, m.MarketTimeData, m.ServerTime);
      });
  // Watches the whole application, because presses and keys go to whichever child widget has them,
  // not to the board itself.
  qApp->installEventFilter(this);
  FDisableEvents = false;
}

// Events, messages and the refresh timer are cut off first, so nothing calls into a board being
// taken apart. The size and position are read while the widgets still exist; Qt frees the tiles
// and panels afterwards as children.
TTreeMapChartsForm::~TTreeMapChartsForm() {
  qApp->removeEventFilter(this);
  market_charts::UnsubscribeAll(FSubscriptions);
  FAutoChartDataLoadTimer->SetEnabled(false);
  HideCountDown();
  foundation_ui::SaveFormSizePos(this, std::string(kFormName) + Kind(), MySettings().FormsJO());
  MySettings().SaveToFile();
  FChartTitleParamDic.clear();
}

std::string TTreeMapChartsForm::Kind() const {
  TAVU_DCHECK_GUI_THREAD();
  return ChartPage::TreeMapChartsTypeText(FTreeMapChartsType);
}

void TTreeMapChartsForm::BuildUI() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FGridPanel = new QWidget(this);
  FGridPanel->setObjectName("GridPanel");
  auto* grid = new QGridLayout(FGridPanel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(1);
  layout->addWidget(FGridPanel, 1);

  // The panels are created from back to front: grid, dim face, popup, countdown. Later siblings
  // lie above earlier ones, and showing the dim face does not raise it, so it stays under the two
  // overlays.
  FDimPanel = new QWidget(this);
  FDimPanel->setObjectName("DimPanel");
  // The dim face takes no mouse input itself; what blocks clicks on the tiles is the disabled grid
  // in SetGridDimmed.
  FDimPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
  FDimPanel->setAutoFillBackground(true);
  FDimPanel->hide();

  FPopupBasePanel = new QWidget(this);
  FPopupBasePanel->setObjectName("PopupBasePanel");
  auto* popupLayout = new QVBoxLayout(FPopupBasePanel);
  popupLayout->setContentsMargins(0, 0, 0, 0);

  FCountDownPanel = new QWidget(this);
  FCountDownPanel->setObjectName("CountDownPanel");
  FCountDownPanel->setAutoFillBackground(true);
  QPalette palette = FCountDownPanel->palette();
  palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x2E));
  palette.setColor(QPalette::WindowText, Qt::white);
  FCountDownPanel->setPalette(palette);
  FCountDownPanel->resize(kCountDownWidth, kCountDownHeight);
  auto* countLayout = new QVBoxLayout(FCountDownPanel);
  FCountDownCloseButton = new QPushButton(QString::fromUtf8("닫기"), FCountDownPanel);
  FCountDownCloseButton->setObjectName("CountDownCloseButton");
  countLayout->addWidget(FCountDownCloseButton, 0, Qt::AlignRight);
  // Goes over the addresses of the three members, so each label is stored in its field and stacked
  // in this order: date, message, time.
  for (QLabel** label : {&FCountDownDateLabel, &FCountDownMsgLabel, &FCountDownTimeLabel}) {
    *label = new QLabel(FCountDownPanel);
    (*label)->setAlignment(Qt::AlignCenter);
    countLayout->addWidget(*label);
  }
  FCountDownDateLabel->setObjectName("CountDownDateLabel");
  FCountDownMsgLabel->setObjectName("CountDownMsgLabel");
  FCountDownTimeLabel->setObjectName("CountDownTimeLabel");
  QFont timeFont = FCountDownTimeLabel->font();
  timeFont.setPointSize(timeFont.pointSize() * 3);
  FCountDownTimeLabel->setFont(timeFont);
  connect(FCountDownCloseButton, &QPushButton::clicked, this, [this] { HideCountDown(); });
}

void TTreeMapChartsForm::MakeActions() {
  struct TActionInfo {
    const char* Name;
    const char* Caption;
    const char* Hotkey;
    void (TTreeMapChartsForm::*Handler)();
  };
  static const TActionInfo kActions[] = {
      {"acToggleFullScreen", "풀스크린", "F11", &TTreeMapChartsForm::ToggleFullScreen},
      {"acForceNormalScreen", "보통 화면으로 전환", "F12", &TTreeMapChartsForm::ForceNormalScreen},
      {"acShowCountDown20", "acShowCountDown20", "Ctrl+Shift+F11", nullptr},
      {"acShowCountDown60", "acShowCountDown60", "Ctrl+Shift+F12", nullptr},
      {"acHideCountDown", "acHideCountDown", "Ctrl+Shift+F10", nullptr},
  };
  for (const TActionInfo& info : kActions) {
    auto* action = new QAction(QString::fromUtf8(info.Caption), this);
    action->setObjectName(info.Name);
    action->setShortcut(QKeySequence(QString::fromUtf8(info.Hotkey)));
    // The keys work while any widget of this window has the focus, not just the board itself.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    if (info.Handler != nullptr) {
      connect(action, &QAction::triggered, this,
              [this, handler = info.Handler] { (this->*handler)(); });
    }
  }
  // Starts at 300 seconds, shown as 00:05:00; the next action starts at 600, shown as 00:10:00.
  // Neither sets a market time type, so their log lines carry the values of the last market time
  // message, or the defaults.
  connect(Action("acShowCountDown20"), &QAction::triggered, this,
          [this] { ShowCountDown(kPreOpen05Text, 300, platform::Date()); });
  connect(Action("acShowCountDown60"), &QAction::triggered, this,
          [this] { ShowCountDown(kPreOpen10Text, 600, platform::Date()); });
}

QAction* TTreeMapChartsForm::Action(const char* name) const {
  TAVU_DCHECK_GUI_THREAD();
  return findChild<QAction*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

// Fills the grid row by row: with four columns, index 5 lands in row 1, column 1. The grid panel
// owns the tiles, and FFormList only points to them.
void TTreeMapChartsForm::CreateTiles() {
  auto* grid = static_cast<QGridLayout*>(FGridPanel->layout());
  const std::vector<TTreeMapChartParams> tiles = ChartPage::BoardTiles(FTreeMapChartsType);
  for (size_t i = 0; i < tiles.size(); ++i) {
    auto* tile = new TTreeMapChartForm(FGridPanel);
    grid->addWidget(tile, static_cast<int>(i) / kGridColumns, static_cast<int>(i) % kGridColumns);
    FFormList.push_back(tile);
    // The title is the key by which ShowPopup finds the parameters again, so titles must differ
    // within a board; a repeated one would leave only the later tile's parameters.
    FChartTitleParamDic[tiles[i].ChartTitle] = tiles[i];
    // No stock event: a stock opens its chart window.
    tile->ShowForm(tiles[i], [this](const std::string& title) { ShowPopup(title); }, {});
  }
}

void TTreeMapChartsForm::ShowForm() {
  TAVU_DCHECK_GUI_THREAD();
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

// Runs on every show, including the one after ApplyFullScreen has changed the frame, so everything
// here must bear repeating.
void TTreeMapChartsForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlaceOverlays();
  if (FDisableEvents) return;
  FAutoChartDataLoadTimer->SetEnabled(true);
  if (MySettings().IsTreemapChartFormFulllscreen()) ApplyFullScreen(true);
  ProtoClient().SendReqMarketTimeType();
}

void TTreeMapChartsForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceOverlays();
}

// Sets the overlays by hand because they are in no layout. With a grid of 1600 by 900 the popup
// gets 1520 by 820 at (40, 40), and the countdown of 420 by 220 goes to (590, 340).
void TTreeMapChartsForm::PlaceOverlays() {
  FDimPanel->setGeometry(FGridPanel->geometry());
  FPopupBasePanel->setGeometry(FGridPanel->geometry().adjusted(40, 40, -40, -40));
  FCountDownPanel->move((width() - FCountDownPanel->width()) / 2,
                        (height() - FCountDownPanel->height()) / 2);
}

void TTreeMapChartsForm::LoadAllCharts() {
  TAVU_DCHECK_GUI_THREAD();
  for (TTreeMapChartForm* tile : FFormList) tile->LoadChartData();
  if (FPopupChartForm) {
    try {
      FPopupChartForm->LoadChartData();
    } catch (const std::exception&) {
      // The popup's refresh is not worth a failure of the board's.
    }
  }
}

// ----- Full screen -----

void TTreeMapChartsForm::ToggleFullScreen() {
  TAVU_DCHECK_GUI_THREAD();
  const platform::TDateTime now = platform::Now();
  // A negative time means no toggle yet, so the first one always passes. A further toggle within
  // kFullScreenGuardMs is dropped, which keeps a held or bouncing key from flipping the window
  // back and forth.
  if (FLastFullScreenTime >= 0 &&
      platform::MilliSecondsBetween(now, FLastFullScreenTime) < kFullScreenGuardMs) {
    return;
  }
  FLastFullScreenTime = now;
  // The setting changes before the window does, because the last posted step of ApplyFullScreen
  // reads it again to decide whether to maximize.
  MySettings().SetIsTreemapChartFormFulllscreen(!MySettings().IsTreemapChartFormFulllscreen());
  MySettings().SaveToFile();
  ApplyFullScreen(MySettings().IsTreemapChartFormFulllscreen());
}

// Has no time guard, so it works even right after a toggle.
void TTreeMapChartsForm::ForceNormalScreen() {
  TAVU_DCHECK_GUI_THREAD();
  MySettings().SetIsTreemapChartFormFulllscreen(false);
  MySettings().SaveToFile();
  ApplyFullScreen(false);
}

void TTreeMapChartsForm::ApplyFullScreen(bool fullScreen) {
  // Read before the flag changes, since that change hides the window and the posted step must know
  // whether to bring it back.
  const bool visible = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, fullScreen);
  // Changing the frame hides a window; it shows again with its new state.
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  // The board may be closed and freed before the posted steps run; the QPointer then reads null
  // and they do nothing.
  QPointer<TTreeMapChartsForm> self(this);
  loop->Post([self, loop, fullScreen, visible] {
    if (!self) return;
    if (visible || self->isVisible()) self->showNormal();
    if (!fullScreen) return;
    // A switch back to normal in between wins.
    loop->Post([self] {
      if (self && MySettings().IsTreemapChartFormFulllscreen()) self->showMaximized();
    });
  });
}

// ----- Popup -----

void TTreeMapChartsForm::ShowPopup(const std::string& title) {
  TAVU_DCHECK_GUI_THREAD();
  market_charts::Log(kTreeMapBoardTag, "트리맵차트|헤더클릭|ID=%s", {title});
  const auto it = FChartTitleParamDic.find(title);
  // A second click on the title already enlarged closes the popup, so the title works as a switch.
  if (FPopupChartForm && FPopupChartForm->Params().ChartTitle == title) {
    ClosePopup();
    return;
  }
  if (it == FChartTitleParamDic.end()) return;
  // Another title's map is replaced, page and all.
  if (FPopupChartForm) delete FPopupChartForm.data();
  FPopupChartForm = new TTreeMapChartForm(FPopupBasePanel);
  FPopupBasePanel->layout()->addWidget(FPopupChartForm);
  // A copy, so the larger count and the popup mode don't reach the tile's stored parameters.
  TTreeMapChartParams params = it->second;
  params.MaxCount = params.ChartType == TTreeMapChartType::ctTheme ? ChartPage::kThemePopupMaxCount
                                                                   : ChartPage::kPopupMaxCount;
  params.IsPopupMode = true;
  // Whatever title the popup reports, its title event closes it; its close button raises the same
  // event.
  FPopupChartForm->ShowForm(
      params, [this](const std::string&) { ClosePopup(); },
      [](const std::string& stockCode) { ChartCore().ShowForm(stockCode); });
  FPopupChartForm->LoadChartData();
  SetGridDimmed(true);
  FPopupBasePanel->show();
  FPopupBasePanel->raise();
  FPopupChartForm->PopupClosePanel()->raise();
}

void TTreeMapChartsForm::ClosePopup() {
  TAVU_DCHECK_GUI_THREAD();
  // A running countdown still needs the dimmed grid, so the grid is left as it is until
  // HideCountDown.
  if (FCountDownPanel->isHidden()) SetGridDimmed(false);
  FPopupBasePanel->hide();
  if (FPopupChartForm) {
    FPopupChartForm->hide();
    // Deletion waits for the event loop because this call can come from the popup's own title
    // event, whose code is still running. The pointer is cleared at once, so the board treats the
    // popup as gone and a new one can be made.
    FPopupChartForm->deleteLater();
    FPopupChartForm = nullptr;
  }
}

// Uses the cursor's global position rather than the event's, so the same test serves key presses,
// which carry no position.
bool TTreeMapChartsForm::IsCursorInPopup() const {
  if (FPopupBasePanel->isHidden()) return false;
  return FPopupBasePanel->rect().contains(FPopupBasePanel->mapFromGlobal(QCursor::pos()));
}

// A left press outside the popup closes it. Escape does so too, but only while the cursor is
// outside the popup, and it ends a countdown wherever the cursor is. The event is passed on in
// either case, so the widget under it still gets it.
bool TTreeMapChartsForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && FPopupChartForm && !IsCursorInPopup()) {
      ClosePopup();
    }
  } else if (event->type() == QEvent::KeyPress &&
             static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    if (FPopupChartForm && !IsCursorInPopup()) ClosePopup();
    if (!FCountDownPanel->isHidden()) HideCountDown();
  }
  return QWidget::eventFilter(watched, event);
}

void TTreeMapChartsForm::SetGridDimmed(bool dimmed) {
  // Disabling the panel disables every tile in it, so a dimmed board opens no popup or chart from
  // the grid.
  FGridPanel->setEnabled(!dimmed);
  if (!dimmed) {
    FDimPanel->hide();
    return;
  }
  // The grid shows through at kDimmedOpacity over the board's own background.
  QColor face = palette().color(QPalette::Window);
  // An opacity of 0.1 for the grid means a face with an alpha of 0.9 over it.
  face.setAlphaF(1.0 - kDimmedOpacity);
  QPalette dimPalette = FDimPanel->palette();
  dimPalette.setColor(QPalette::Window, face);
  FDimPanel->setPalette(dimPalette);
  FDimPanel->setGeometry(FGridPanel->geometry());
  FDimPanel->show();
}

bool TTreeMapChartsForm::IsGridDimmed() const {
  TAVU_DCHECK_GUI_THREAD();
  return !FDimPanel->isHidden() && !FGridPanel->isEnabled();
}

// ----- Countdown -----

void TTreeMapChartsForm::DoMsgMarketTimeType(Data::Types::TMarketTimeType type,
                                             const Data::Types::TMarketTimeData& data,
                                             platform::TDateTime serverTime) {
  using Data::Types::TMarketTimeType;
  // The seconds between the opening time and the server's time, both taken as seconds of the day
  // so that their dates don't matter. Opening at 09:00:00 is 32400 and a server time of 08:50:00
  // is 31800, which gives 600.
  const int secs =
      std::abs(platform::SecondOfTheDay(data.OpenTime) - platform::SecondOfTheDay(serverTime));
  FCountDownTimeType = type;
  FCountDownServerTime = serverTime;
  FCountDownTimeData = data;
  // A message without a date takes the day of the server's time.
  const platform::TDateTime date = data.Date > 0 ? data.Date : platform::DateOf(serverTime);
  if (type == TMarketTimeType::mtPreOpen10 || type == TMarketTimeType::mtPreOpen05) {
    const bool preOpen10 = type == TMarketTimeType::mtPreOpen10;
    // The limits are 601 and 301 seconds, one more than the nominal ten and five minutes, so 600
    // or 601 seconds start the longer countdown and 602 are ignored. An ignored message leaves a
    // countdown that is already running alone.
    if (secs > (preOpen10 ? kPreOpen10MaxSecs : kPreOpen05MaxSecs)) {
      market_charts::Log(kCountDownTag, "카운트다운|무시|TimeType=%d|Secs=%d",
                         {static_cast<int>(type), secs});
      return;
    }
    ShowCountDown(preOpen10 ? kPreOpen10Text : kPreOpen05Text, static_cast<unsigned>(secs), date);
    return;
  }
  // Any other market time type, such as mtOpen, ends the countdown.
  HideCountDown();
}

void TTreeMapChartsForm::ShowCountDown(const std::string& message, unsigned secs,
                                       platform::TDateTime date) {
  TAVU_DCHECK_GUI_THREAD();
  int year = 0, month = 0, day = 0;
  platform::DecodeDate(date, year, month, day);
  FCountDownDateLabel->setText(
      QString::fromStdString(platform::Format("%d년 %d월 %d일", year, month, day)));
  FCountDownMsgLabel->setText(QString::fromStdString(message));
  // Must be set before ShowCountDownTime, which reads it. A call during a running countdown
  // replaces its message, date and remaining time.
  FCountdownSecs = secs;
  ShowCountDownTime();
  SetGridDimmed(true);
  PlaceOverlays();
  FCountDownPanel->show();
  FCountDownPanel->raise();
  FCountDownTimer->SetEnabled(true);
  market_charts::Log(
      kCountDownTag, "카운트다운|TimeTypeName=%s|TimeType=%d|ServerTime=%s|TimeData=%s",
      {MarketTimeTypeName(FCountDownTimeType), static_cast<int>(FCountDownTimeType),
       DateTimeToText(FCountDownServerTime, true), FCountDownTimeData.ToJsonText(true)});
}

void TTreeMapChartsForm::HideCountDown() {
  TAVU_DCHECK_GUI_THREAD();
  if (FCountDownTimer) FCountDownTimer->SetEnabled(false);
  const bool wasShowing = !FCountDownPanel->isHidden();
  FCountDownPanel->hide();
  // An open popup still needs the dimmed grid; ClosePopup lifts it later.
  if (!FPopupChartForm) SetGridDimmed(false);
  // Keeps the log to real endings: the constructor and market messages also call this when no
  // countdown is showing.
  if (!wasShowing) return;
  market_charts::Log(
      kCountDownTag, "카운트다운|감추기|TimeTypeName=%s|TimeType=%d|ServerTime=%s|TimeData=%s",
      {MarketTimeTypeName(FCountDownTimeType), static_cast<int>(FCountDownTimeType),
       DateTimeToText(FCountDownServerTime, true), FCountDownTimeData.ToJsonText(true)});
}

void TTreeMapChartsForm::ShowCountDownTime() {
  // Splits the seconds into hours, minutes and seconds: 3725 gives 1, then 62 % 60 = 2, then 5,
  // shown as 01:02:05.
  const unsigned secs = FCountdownSecs;
  FCountDownTimeLabel->setText(QString::fromStdString(
      platform::Format("%.2d:%.2d:%.2d", static_cast<int>(secs / 3600),
                       static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60))));
}

// ----- Accessors -----

TTreeMapChartsForm& TreeMapChartsFormA() { return Board<0>(TTreeMapChartsType::tmTypeA); }
TTreeMapChartsForm& TreeMapChartsFormB() { return Board<1>(TTreeMapChartsType::tmTypeB); }

// Creates no board and returns null when none is open. Any type other than tmTypeA is looked up as
// board B.
TTreeMapChartsForm* ExistingTreeMapChartsForm(TTreeMapChartsType type) {
  return type == TTreeMapChartsType::tmTypeA ? ExistingBoard<0>() : ExistingBoard<1>();
}

void ShowTreeMapChartsForm(const std::string& kind) {
  if (kind == "A") TreeMapChartsFormA().ShowForm();
  if (kind == "B") TreeMapChartsFormB().ShowForm();
}
