/*
 * Shows one live-stream window per expert: a web page listing the streams on the left and a
 * browser playing the chosen one on the right. The registry class creates the windows and finds
 * them by expert id, and a window takes itself out when it is destroyed. Stream items reach the
 * list page as script calls, first in bulk once both the page and the items are loaded, then one
 * by one as changes are announced. A choice in the page comes back as a JSON web message, which
 * sets the state indicator and steers the player.
 */
#include "app/forms/live_stream_form.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/client/jo_client_core.h"
#include "app/client/mqtt_client.h"
#include "app/client/page_urls.h"
#include "app/client/ui/main_dm.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/web_view.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

namespace SDI = Shared::Data::Items;

constexpr char kCaptionFormat[] = "%s LIVE";
constexpr char kLiveDesignCaption[] = "Live";
constexpr char kLiveFontFamily[] = "맑은 고딕";
constexpr int kLiveFontPixels = LiveStreamScaled(15);
constexpr char kViewWebCaption[] = "웹으로 보기";
constexpr char kLiveText[] = "LIVE STREAMING";
constexpr char kVODText[] = "VOD";
constexpr char kClockFormat[] = "hh:nn:ss";
constexpr char kSelectFirstItemScript[] = "selectFirstItem();";
constexpr char kWebMessageLog[] = "[%s] EdgeBrowserWebMessageReceived|MsgTxt=%s";
constexpr char kIgnoredMessageLog[] = "[%s] EdgeBrowserWebMessageReceived|ignored: %s";
constexpr char kRefusedUrlLog[] = "[%s] LiveStreamBrowser|refused address=%s";

// LiveStreamImageList's pictures.
constexpr int kLiveImage = 0;
constexpr int kVODImage = 1;
constexpr int kWebImage = 2;

constexpr int kHeaderLeftWidth = LiveStreamScaled(130);
constexpr int kViewWebWidth = LiveStreamScaled(123);
constexpr int kStateImageWidth = LiveStreamScaled(24);
const QColor kTimePanelColor(250, 249, 247);
const QColor kTimePanelBorder(230, 228, 225);
const QColor kTimePanelDot(116, 198, 157);

// The class name and the value fill the format's two %s places in that order, so a format passed
// here needs both. Outside text goes in as a value, never as the format.
void LogLiveStream(std::string_view format, std::string_view value) {
  MyDebug().DebugOutput(format, {TLiveStreamForm::kClassName, value}, false, true, "DEBUG");
}

// The list page reads the items as script values: the serializer writes them, escaping every
// character outside ASCII, so no server text can end the call.
std::string ScriptValue(const TJsonArray& value) { return value.dump(-1, ' ', true); }

}  // namespace

// ----- The registry -----

TLiveStreamFormCore::~TLiveStreamFormCore() {
  // The map is emptied into a local before any window is deleted, so the loop runs over a
  // container that nothing else can change.
  const auto forms = std::move(FExpIdDic);
  FExpIdDic.clear();
  for (const auto& [expId, form] : forms) {
    // Cleared first, because the window's destructor would otherwise call RemoveForm on a registry
    // that is itself being destroyed.
    form->FCore = nullptr;
    delete form;
  }
}

TLiveStreamForm* TLiveStreamFormCore::ShowForm(const std::string& expId) {
  TAVU_DCHECK_GUI_THREAD();
  TLiveStreamForm* form = GetForm(expId);
  if (form == nullptr) {
    form = new TLiveStreamForm();
    // The back pointer and the map entry are set before the window is shown, so even a window
    // closed early can unregister itself.
    form->FCore = this;
    FExpIdDic[expId] = form;
  }
  form->ShowForm(expId);
  return form;
}

TLiveStreamForm* TLiveStreamFormCore::GetForm(const std::string& expId) const {
  TAVU_DCHECK_GUI_THREAD();
  const auto it = FExpIdDic.find(expId);
  return it != FExpIdDic.end() ? it->second : nullptr;
}

bool TLiveStreamFormCore::IsShowing(const std::string& expId) const {
  TAVU_DCHECK_GUI_THREAD();
  const TLiveStreamForm* form = GetForm(expId);
  // A window can be registered and still hidden, so being in the map is not enough.
  return form != nullptr && form->isVisible();
}

void TLiveStreamFormCore::RemoveForm(const TLiveStreamForm* form) {
  TAVU_DCHECK_GUI_THREAD();
  if (form == nullptr) return;
  // The lookup uses the window's own id, so that id must stay equal to the key it was stored
  // under. The pointer comparison then keeps a window from erasing an entry that belongs to
  // another one.
  const auto it = FExpIdDic.find(form->ExpId());
  if (it != FExpIdDic.end() && it->second == form) FExpIdDic.erase(it);
}

TLiveStreamFormCore& LiveStreamFormCore() {
  return platform::Singleton<TLiveStreamFormCore>::Instance();
}

// ----- The window -----

TLiveStreamForm::TLiveStreamForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("LiveStreamForm");
  // Closing frees the window, and its destructor then saves the placement and leaves the registry.
  // Pointers handed out by ShowForm or GetForm must not be kept past that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8(kLiveDesignCaption));
  QFont font(QString::fromUtf8(kLiveFontFamily));
  font.setPixelSize(kLiveFontPixels);
  setFont(font);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  resize(kClientWidth, kClientHeight);
  BuildUI();

  // FormCreate
  FSubscriptions.Add<TMsgCustomItemsLoaded>([this](const void*, const TMsgCustomItemsLoaded& m) {
        if (m.Value() == SDI::kLiveStreamDataId) LoadWhenReady();
      });
  FSubscriptions.Add<TMsgCustomItemChange>(
      [this](const void*, const TMsgCustomItemChange& m) { DoMsgCustomItemChange(m); });
  // Needs the splitter and the button, so it can only follow BuildUI.
  SetListOpen(true);
}

TLiveStreamForm::~TLiveStreamForm() {
  // Message and timer callbacks are stopped first so that none runs during teardown. The placement
  // is saved while the widget still has its geometry, and FExpId serves both as part of the
  // settings key and for finding the registry entry.
  FSubscriptions.Clear();
  FCurrTimer.reset();
  foundation_ui::SaveFormSizePos(this, kFormNamePrefix + FExpId, MySettings().FormsJO());
  if (FCore != nullptr) FCore->RemoveForm(this);
}

void TLiveStreamForm::BuildUI() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header = new QWidget(this);
  header->setObjectName("RzPanel1");
  header->setFixedHeight(kHeaderHeight);
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(6, 4, 6, 4);
  auto* headerLeft = new QWidget(header);
  headerLeft->setObjectName("RzPanel3");
  headerLeft->setFixedWidth(kHeaderLeftWidth);
  auto* leftLayout = new QHBoxLayout(headerLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  FSplitViewButton = new QPushButton(headerLeft);
  FSplitViewButton->setObjectName("SplitViewButton");
  FSplitViewButton->setFlat(true);
  FSplitViewButton->setFixedSize(LiveStreamScaled(28), LiveStreamScaled(28));
  leftLayout->addWidget(FSplitViewButton);
  FTimePanel = new QWidget(headerLeft);
  FTimePanel->setObjectName("TimePanel");
  FTimePanel->installEventFilter(this);
  auto* timeLayout = new QHBoxLayout(FTimePanel);
  // The left margin of 22 keeps the text clear of the dot, which PaintTimePanel draws from x = 11
  // to 19.
  timeLayout->setContentsMargins(22, 0, 4, 0);
  FTimeLabel = new QLabel(FTimePanel);
  FTimeLabel->setObjectName("TimeLabel");
  FTimeLabel->setAlignment(Qt::AlignCenter);
  timeLayout->addWidget(FTimeLabel);
  leftLayout->addWidget(FTimePanel, 1);
  headerLayout->addWidget(headerLeft);
  headerLayout->addStretch(1);

  auto* statePanel = new QWidget(header);
  statePanel->setObjectName("LiveStreamStatePanel");
  auto* stateLayout = new QHBoxLayout(statePanel);
  stateLayout->setContentsMargins(0, 0, 0, 0);
  FLiveStreamStateImage = new QLabel(statePanel);
  FLiveStreamStateImage->setObjectName("LiveStreamStateImage");
  FLiveStreamStateImage->setFixedWidth(kStateImageWidth);
  stateLayout->addWidget(FLiveStreamStateImage);
  FLiveStreamStateLabel = new QLabel(statePanel);
  FLiveStreamStateLabel->setObjectName("LiveStreamStateLabel");
  stateLayout->addWidget(FLiveStreamStateLabel);
  headerLayout->addWidget(statePanel);

  FViewWebAction = new QAction(QString::fromUtf8(kViewWebCaption), this);
  FViewWebAction->setObjectName("acViewWeb");
  FViewWebAction->setIcon(MainDM().LiveStreamImageList().Icon(kWebImage));
  auto* viewWeb = new QPushButton(header);
  viewWeb->setObjectName("PngSpeedButton1");
  viewWeb->setFlat(true);
  viewWeb->setFixedWidth(kViewWebWidth);
  viewWeb->setText(FViewWebAction->text());
  viewWeb->setIcon(FViewWebAction->icon());
  headerLayout->addWidget(viewWeb);
  layout->addWidget(header);

  FSplitView = new QSplitter(Qt::Horizontal, this);
  FSplitView->setObjectName("SplitView");
  FSplitView->setChildrenCollapsible(true);
  FListBrowser = new platform::qt::TEdgeBrowser(FSplitView);
  FListBrowser->setObjectName("ListBrowser");
  auto* playerPanel = new QWidget(FSplitView);
  playerPanel->setObjectName("RzPanel2");
  auto* playerLayout = new QVBoxLayout(playerPanel);
  playerLayout->setContentsMargins(1, 0, 0, 0);
  FLiveStreamBrowser = new platform::qt::TEdgeBrowser(playerPanel);
  FLiveStreamBrowser->setObjectName("LiveStreamBrowser");
  playerLayout->addWidget(FLiveStreamBrowser);
  // The order of these two calls makes the list index 0 and the player index 1. The collapse and
  // stretch settings below and the sizes in IsListOpen and SetListOpen rely on it.
  FSplitView->addWidget(FListBrowser);
  FSplitView->addWidget(playerPanel);
  FSplitView->setCollapsible(1, false);
  // As the split view's pane keeps its width, the player takes what the window gains or loses.
  FSplitView->setStretchFactor(0, 0);
  FSplitView->setStretchFactor(1, 1);
  layout->addWidget(FSplitView, 1);

  FCurrTimer = std::make_unique<platform::Timer>();
  // The clock stays off until showEvent enables it, so a window that was never shown does no
  // ticking.
  FCurrTimer->SetEnabled(false);
  FCurrTimer->SetInterval(kClockIntervalMs);
  FCurrTimer->SetOnTimer([this] { UpdateClock(); });

  connect(FSplitViewButton, &QPushButton::clicked, this, [this] { SetListOpen(!IsListOpen()); });
  connect(viewWeb, &QPushButton::clicked, FViewWebAction, &QAction::trigger);
  connect(FViewWebAction, &QAction::triggered, this, [this] {
    // Does nothing until a stream has been chosen. The address comes from DoListWebMessage, which
    // stores it only after its web address check.
    if (!FLastStreamData.Url.empty()) RunProgram(FLastStreamData.Url);
  });
  FListBrowser->SetOnNavigationCompleted([this](bool isSuccess, const std::string&) {
    // A failed load sets the flag back to false, which holds back the bulk load. A successful one
    // sends the items again, since a freshly loaded page has none.
    FListWebPageLoaded = isSuccess;
    LoadWhenReady();
  });
  FListBrowser->SetOnWebMessageReceived(
      [this](const std::string& jsonText, bool) { DoListWebMessage(jsonText); });
}

bool TLiveStreamForm::IsListOpen() const {
  TAVU_DCHECK_GUI_THREAD();
  const QList<int> sizes = FSplitView->sizes();
  // Openness is read from the pane's actual width, so a list the user has dragged shut counts as
  // closed too.
  return !sizes.isEmpty() && sizes.front() > 0;
}

void TLiveStreamForm::SetListOpen(bool open) {
  TAVU_DCHECK_GUI_THREAD();
  // Before the first layout the splitter may be narrower than the design width, and the lower
  // bound keeps the player's share sensible then. Closing gives the list 0 and the player the
  // whole total.
  const int total = std::max(FSplitView->width(), kClientWidth);
  FSplitView->setSizes(open ? QList<int>{kListWidth, total - kListWidth} : QList<int>{0, total});
  FSplitViewButton->setIcon(
      MainDM().OpenCloseImageList().Icon(open ? kListOpenImage : kListClosedImage));
  FSplitViewButton->setProperty("imageIndex", open ? kListOpenImage : kListClosedImage);
}

void TLiveStreamForm::ShowForm(const std::string& expId) {
  TAVU_DCHECK_GUI_THREAD();
  // Set before the rest, because the title, the placement key and the choice of items all depend
  // on it.
  FExpId = expId;
  // Trim covers an expert without a name: the format then gives " LIVE", which becomes "LIVE".
  setWindowTitle(QString::fromStdString(
      platform::Trim(platform::Format(kCaptionFormat, SDI::ExpertExItems().ExpName(expId)))));
  foundation_ui::LoadFormSizePos(this, kFormNamePrefix + FExpId, MySettings().FormsJO());
  RequestStreamItems();
  // Refreshes a window whose page is already loaded. For a new window it returns at once, as
  // navigation starts only in showEvent, and the completion callback loads the items later.
  LoadWhenReady();
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

void TLiveStreamForm::RequestStreamItems() {
  // Once the list is loaded, neither the request nor the topic subscriptions are repeated, so
  // opening a second expert's window then costs no traffic.
  if (SDI::LiveStreamItems().IsLoaded()) return;
  // The request covers all of the user's experts.
  const std::vector<std::string> expIds = ExtraDataCore().UserInfoData().ExpIdArray();
  JOClientCore().SendReqLiveStreamItem(expIds);
  for (const std::string& id : expIds) MQTTClient().Subscribe(LiveStreamTopic(id), false);
}

void TLiveStreamForm::LoadWhenReady() {
  // The page and the items can finish in either order, and each calls this when done. If the page
  // is first, its call returns here and the items' message does the work; in the other order the
  // page's completion does.
  if (!FListWebPageLoaded || !SDI::LiveStreamItems().IsLoaded()) return;
  SDI::LiveStreamItems().IterExp(FExpId, [this](const auto& items) {
    for (const auto& item : items) RunListScript(AddStreamItemsScript(item->Data()));
  });
  // Runs after the items have been sent, so the page has something to select; it also runs when
  // the expert has none.
  RunListScript(kSelectFirstItemScript);
}

std::string TLiveStreamForm::AddStreamItemsScript(const SDI::TLiveStreamData& stream) {
  return "addStreamItems(" + ScriptValue(stream.ToJA()) + ");";
}

std::string TLiveStreamForm::RemoveStreamItemScript(const SDI::TLiveStreamData& stream) {
  return "removeStreamItem(" + stream.Key() + ");";
}

void TLiveStreamForm::RunListScript(const std::string& script) {
  FListBrowser->ExecuteScript(script);
}

void TLiveStreamForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window system's own show events (a restored window) load nothing.
  if (event->spontaneous()) return;
  // Starts the page load; the callback set in BuildUI reports its end and sends the items.
  FListBrowser->Navigate(LiveStreamPageURL());
  FCurrTimer->SetEnabled(true);
  // Fills the label at once, since the timer's first tick comes only after a full interval.
  UpdateClock();
}

void TLiveStreamForm::DoMsgCustomItemChange(const TMsgCustomItemChange& msg) {
  // A whole-list load announces its new items too; the load itself sends them once it is done.
  if (msg.DataId != SDI::kLiveStreamDataId || SDI::LiveStreamItems().IsLoading()) return;
  SDI::TLiveStreamData stream;
  stream.FromJA(msg.ItemJA);
  // Changes arrive for all experts' streams, so each window drops those without an expert id or
  // with another one's.
  if (stream.ExpId.empty() || !platform::SameText(stream.ExpId, FExpId)) return;
  switch (msg.ChangeType) {
    case TItemChangeType::icAdd:
    case TItemChangeType::icUpdate:
      // An update uses the same script as an add, so the page is not told which of the two
      // happened.
      RunListScript(AddStreamItemsScript(stream));
      return;
    case TItemChangeType::icRemove:
      RunListScript(RemoveStreamItemScript(stream));
      return;
  }
}

void TLiveStreamForm::DoListWebMessage(const std::string& messageText) {
  TAVU_DCHECK_GUI_THREAD();
  LogLiveStream(kWebMessageLog, messageText);
  // With exceptions turned off, malformed text yields a discarded value, which is not an object,
  // so it takes the same logged exit as valid JSON of another kind.
  const TJsonObject message = TJsonObject::parse(messageText, nullptr, false);
  if (!message.is_object()) {
    LogLiveStream(kIgnoredMessageLog, "not a JSON object");
    return;
  }
  const auto data = message.find("data");
  // Messages without a non-empty "data" array are dropped here with no further log entry, so the
  // page may send other kinds of message.
  if (data == message.end() || !data->is_array() || data->empty()) return;
  SDI::TLiveStreamData stream;
  stream.FromJA(*data);
  if (stream.Url.empty()) return;
  // The list page comes over plain HTTP: only web addresses reach the player.
  if (!platform::IsWebAddress(stream.Url)) {
    LogLiveStream(kRefusedUrlLog, stream.Url);
    return;
  }
  // Stored only after the checks above, so a refused message leaves the last stream, the indicator
  // and the player as they were.
  FLastStreamData = stream;
  SetStateIndicator(stream.State);
  FLiveStreamBrowser->Navigate(stream.Url);
}

void TLiveStreamForm::SetStateIndicator(SDI::TLiveStreamState state) {
  switch (state) {
    case SDI::TLiveStreamState::lsLive:
      // If the picture is missing, the earlier one stays while the text still changes.
      if (const QPixmap* image = MainDM().LiveStreamImageList().Image(kLiveImage)) {
        FLiveStreamStateImage->setPixmap(*image);
      }
      FLiveStreamStateLabel->setText(QString::fromUtf8(kLiveText));
      return;
    case SDI::TLiveStreamState::lsVOD:
      if (const QPixmap* image = MainDM().LiveStreamImageList().Image(kVODImage)) {
        FLiveStreamStateImage->setPixmap(*image);
      }
      FLiveStreamStateLabel->setText(QString::fromUtf8(kVODText));
      return;
  }
}

void TLiveStreamForm::UpdateClock() {
  FTimeLabel->setText(
      QString::fromStdString(platform::FormatDateTime(kClockFormat, platform::Now())));
}

bool TLiveStreamForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FTimePanel && event->type() == QEvent::Paint) {
    PaintTimePanel();
    // Returning true stops the panel's own painting. The time label is a child widget and still
    // paints itself on top.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TLiveStreamForm::PaintTimePanel() {
  // Qt allows painting on a widget only during its paint event, so this must be called from the
  // event filter and nowhere else.
  QPainter painter(FTimePanel);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(kTimePanelBorder);
  painter.setBrush(kTimePanelColor);
  // The half-pixel inset centres the one-pixel border on whole pixels: a panel 28 high gets its
  // lines at 0.5 and 27.5, inside the widget.
  painter.drawRoundedRect(QRectF(FTimePanel->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
  const int h = FTimePanel->height();
  painter.setPen(Qt::NoPen);
  painter.setBrush(kTimePanelDot);
  // QRect includes both corners, so the dot is 9 by 9 pixels; with h = 28 it spans y from 12 to
  // 20.
  painter.drawEllipse(QRect(QPoint(11, h / 2 - 2), QPoint(19, h / 2 + 6)));
}
