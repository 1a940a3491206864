/*
 * Runs the main window, a frameless bar of buttons and menus, from its construction after login to
 * the shutdown of the client connections. The constructor builds the widgets, restores the saved
 * width, starts the messenger and then subscribes; the first show applies the user-dependent parts
 * and reopens saved screens. Most buttons and menu entries go through the shared action list, and
 * incoming messages end in screens opened through the form registry. FStockCode, the recent-codes
 * list and the combo box hold the chosen stock together, with FDisableEvent keeping the program's
 * own edits from acting as typing. Closing deletes the window, and its destructor runs Destroy.
 */
#include "app/forms/main_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <nlohmann/json.hpp>

#include <exception>
#include <string_view>

#include "app/client/client_core.h"
#include "app/client/client_dialogs.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/messenger/messenger_client.h"
#include "app/client/messenger/messenger_mqtt_client.h"
#include "app/client/messenger/messenger_settings.h"
#include "app/client/messenger/messenger_messages.h"
#include "app/client/messenger/messenger_types.h"
#include "app/client/messenger/messenger_utils.h"
#include "app/client/mqtt_client.h"
#include "app/client/pc_ad_core.h"
#include "app/client/proto_client.h"
#include "app/client/ui/main_dm.h"
#include "app/client/ui/prod_dm.h"
#include "app/forms/form_accessor.h"
#include "app/forms/chart_main.h"
#include "app/forms/form_registry.h"
#include "app/forms/main_action_list.h"
#include "app/forms/open_forms.h"
#include "app/forms/stock_pickers.h"
#include "app/forms/tavu_application.h"
#include "app/forms/trading/tavu_trading_form.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_parser.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/foundation/ui/ui_utils.h"
#include "platform/files.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/singletons.h"
#include "platform/format.h"
#include "platform/text.h"

namespace {

namespace SDI = Shared::Data::Items;

constexpr char kExpertWord[] = "전문가";
constexpr char kNotRegisteredFormat[] = "%s가 등록되어 있지 않습니다.";
constexpr char kExpertNotRegisteredFormat[] = "%s %s가 등록되어 있지 않습니다.";
constexpr char kLiveStreamTitleFormat[] = "[%s] 라이브 방송";
constexpr char kStockHistoryFile[] = "data/stock_history_main.data";

constexpr int kCompanyListDataId = 168;
constexpr int kExpertListDataId = 172;
constexpr int kKWFilterListDataId = 240;
constexpr int kLiveStreamDataId = 246;

// The messenger menu's item ids.
constexpr int kMenuItemLiveStream = 0;
constexpr int kMenuItemTopPicks = 1;
constexpr int kMenuItemStockComp = 2;
// Id 3 has no case in DoMsgMessengerMenuItem, so it falls to the default and does nothing.
constexpr int kMenuItemChannel = 4;

// The partner image list's images.
constexpr int kPartnerImage = 0;
constexpr int kTopTargetImage = 1;
constexpr int kStockCompImage = 2;
constexpr int kKWFilterImage = 3;
constexpr int kMessengerImage = 4;
constexpr int kPartnerHomeImage = 5;
// The bar's picture buttons: the bell of NoticeImageList, the first search icon, the minus of
// WatchStockImageList for minimising and the close picture of MainImageList.
constexpr int kBellImage = 0;
constexpr int kSearchImage = 0;
constexpr int kMinimizeImage = 5;
constexpr int kCloseImage = 0;
constexpr int kBellIconSize = 24;
constexpr int kSmallIconSize = 16;

// Gives the colour in the form style sheets take: 0xE21E28 becomes "#e21e28". QColor ignores the
// alpha byte of a QRgb here, so plain RGB constants work.
QString Hex(unsigned rgb) { return QColor(QRgb(rgb)).name(); }

// The style names both button classes because the bar mixes QPushButton and QToolButton. The
// colour goes in for %1, while the grey of the disabled state is fixed, so a button bound to a
// disabled action greys out whatever its own colour.
QString ButtonStyle(unsigned color) {
  return QString("QPushButton,QToolButton{background-color:%1;color:white;border:none;"
                 "border-radius:3px;padding:0 6px;}"
                 "QPushButton:disabled,QToolButton:disabled{background-color:#C8C8C8;}")
      .arg(Hex(color));
}

void LogDebug(std::string_view format, std::string_view value) {
  MyDebug().DebugOutput(format, {value}, false, true, "DEBUG");
}

// A missing image gives an empty icon, so the menu entry still appears with its caption alone.
QIcon PartnerIcon(int index) {
  const QPixmap* image = MainDM().PartnerImageList().Image(index);
  return image != nullptr ? QIcon(*image) : QIcon();
}

// Makes the argument text of a TMsgForm window: an array holding the message type's number and
// then the channel data. The registry is asked about a showing window by this same text, so code
// that opens a window and code that looks for it must build it from equal data.
std::string MessengerArg(TMessengerMsgType msgType, const SDI::TCPExpertData& data) {
  TJsonArray arg = TJsonArray::array();
  arg.push_back(static_cast<int>(msgType));
  arg.push_back(data.ToJA());
  return arg.dump();
}

}  // namespace

std::string KivoHTSMenItemTypeText(TKivoHTSMenItemType type) {
  // The texts are indexed by the enum's number, so they must stay in the order of its values.
  // There are seven, for values 0 to 6, and no range check: a new enum value needs a text here
  // before it is passed in.
  static constexpr const char* kTexts[] = {"파트너",       "TOP공략주", "종목압축",  "파트너 브리핑",
                                           "종목검색",     "파트너 홈", "라이브방송"};
  return kTexts[static_cast<int>(type)];
}

TKivoHTSMenuItem::TKivoHTSMenuItem(TKivoHTSMenItemType menuType, const QString& caption,
                                   QObject* parent)
    : QAction(caption, parent), FMenuType(menuType) {}

// ----- Creation -----

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      FStockCodeMRU(platform::ProgramFolder() / kStockHistoryFile,
                    [](const std::string& code) { return StockItems().Exists(code); }),
      FStockListForm(std::make_unique<TStockBoxList>([this](const TStockItemPtr& stock) {
        // A null stock is ignored, which leaves the current code as it was.
        if (stock) SetStockCode(stock->StockCode());
      })) {
  setObjectName(kFormName);
  // Closing the window therefore destroys it, and the destructor is where the shutdown work is
  // started.
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(QRgb(kFormColor)));
  setPalette(palette);
  resize(kClientWidth, kClientHeight);
  BuildUI();

  // FormCreate
  foundation_ui::LoadFormSizePos(this, kFormName, MySettings().FormsJO(), true);
  // Taken after the saved size is restored and before anything is hidden: this is the width of the
  // bar with the experts button showing. UpdateExpertsButton derives both of its widths from it,
  // so it must not be read again from a bar that has been narrowed.
  FNewFormWidth = width();
  InitUI();
  ApplyStayOnTop();
  ClientCore().SetActive(true);
  MySettings().SetStockInfoTabIdx(0);
  FStockCodeMRUFileName = FStockCodeMRU.FileName().string();
  PcAdCore().Execute();
  // InitUI has just hidden this separator and its action; both are shown together so that the menu
  // has no stray line.
  FSearchStockSeparator->setVisible(true);
  MainActionList().Action("acShowSearchStock")->setVisible(true);
  TavuTradingFormComplex();  // made now, shown by its actions
  StartMessenger();
  SubscribeMessages();
  // The master usually arrives during the login, before this window is made.
  if (StockItems().IsLoaded()) DoMsgStockItemsReceived();
  // The user's information decides whether the experts button is shown, so each new answer lays
  // the bar out again. The first show does the same for information that had already arrived.
  FBusSubscriptions.Add<Protocols::TSelectUserInfoResp>(
      [this](const TEventBusEx<Protocols::TSelectUserInfoResp>&) { UpdateExpertsButton(); });
  BindOwnActions();
  // Without the application object neither hook is installed, and the window works without hotkeys
  // and without closing the lists on a press outside. Both hooks hold a QPointer, so a call that
  // comes after the window has gone finds null instead of a dead object.
  if (TTavuApplication* app = TTavuApplication::Instance()) {
    // The hotkeys act in every window while the main window is enabled.
    app->SetHotkeyHook([form = QPointer<TMainForm>(this)](const QKeyEvent& key) {
      // A disabled main window, for example one behind a modal dialog that disabled it, leaves the
      // hotkey unused and reports it as not handled.
      if (!form || !form->isEnabled()) return false;
      return MainActionList().ExecuteShortcut(QKeySequence(key.keyCombination()));
    });
    FLeftPressHookId = app->AddLeftPressHook(
        [form = QPointer<TMainForm>(this)](QWidget*, const QPoint& globalPos) {
          if (!form) return;
          if (form->IsStockListFormShowing()) form->StockListForm()->CheckFormClose(globalPos);
          if (TChartCore* core = ExistingChartCore()) core->CheckCloseStockListForm();
        });
  }
  LayoutBar();
  SetExistingMainWindow(this);
}

// Destroy comes first because it still needs the window's geometry and its subscriptions. The
// hooks are taken out next, and the stock list is freed explicitly because its callback captures
// this window.
TMainForm::~TMainForm() {
  Destroy();
  if (TTavuApplication* app = TTavuApplication::Instance()) {
    app->SetHotkeyHook({});
    app->RemoveLeftPressHook(FLeftPressHookId);
  }
  FreeStockListForm();
  SetExistingMainWindow(nullptr);
}

// The order in which widgets are added to FBarButtons is their order from left to right in
// LayoutBar, so moving a call here moves the button on the bar. The menus are made before the
// buttons that receive them.
void TMainForm::BuildUI() {
  FMainPanel = new QWidget(this);
  FMainPanel->setObjectName("MainPanel");
  FMainPanel->setGeometry(0, 0, kClientWidth, kClientHeight);
  // The panel covers the window and would take the mouse presses itself; the filter lets
  // eventFilter turn them into a window drag. It is installed before the combo box exists, which
  // is why eventFilter tests that pointer for null.
  FMainPanel->installEventFilter(this);

  FLogoImage = new QLabel(FMainPanel);
  FLogoImage->setObjectName("LogoImage");
  FLogoImage->setFixedSize(114, 29);
  FLogoImage->installEventFilter(this);

  FStockComboBox = new QComboBox(FMainPanel);
  FStockComboBox->setObjectName("StockComboBox");
  FStockComboBox->setEditable(true);
  // Enter must not add the typed text to the list: the entries come from the recent-codes list
  // alone. The built-in completer is removed as well, since it would change the text while
  // StockComboBoxChange is using it to filter the stock list.
  FStockComboBox->setInsertPolicy(QComboBox::NoInsert);
  FStockComboBox->setCompleter(nullptr);
  FStockComboBox->setMaxVisibleItems(20);
  FStockComboBox->setFixedSize(kStockComboWidth, kButtonHeight);
  WatchEditableBox(FStockComboBox, this);
  FBarButtons.push_back(FStockComboBox);
  auto* searchStock = new QPushButton(FMainPanel);
  searchStock->setObjectName("SearchStockButton");
  searchStock->setFixedSize(kButtonHeight, kButtonHeight);
  searchStock->setIcon(MainDM().SearchImageList().Icon(kSearchImage));
  searchStock->setIconSize(QSize(kSmallIconSize, kSmallIconSize));
  FBarButtons.push_back(searchStock);
  connect(FStockComboBox, &QComboBox::editTextChanged, this, [this] { StockComboBoxChange(); });
  connect(FStockComboBox, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    // The item text is the stock code, the name being stored as item data, so the text can be
    // passed on directly. The flag keeps a selection made while the list is being refilled from
    // opening a chart.
    if (FDisableEvent || index < 0) return;
    SetStockCode(FStockComboBox->itemText(index).toStdString());
  });
  connect(searchStock, &QPushButton::clicked, this, [this] { SearchStockButtonClick(); });

  FTradingPopupMenu = NewMenu("TradingPopupMenu", {"acShowTavuForm", "acShowSimplorOrder"});
  FTreeMapChartPopupMenu =
      NewMenu("TreeMapChartPopupMenu", {"acShowTreeMapChartA", "acShowTreeMapChartB"});
  FStockThemesPopupMenu = NewMenu(
      "StockThemesPopupMenu",
      {"acMCBriefing", "-", "acShowStockTheme1", "acShowStockTheme2", "acShowStockTheme3",
       "acShowStockTheme4", "-", "acShowCRRank", "acShowHPriceForm", "acShowRealtimeVI", "-",
       "acShowSearchStock"});
  // Index 10 is the last separator: five entries follow the first one with its separator at 1 and
  // the next at 6, then three rank entries at 7 to 9. NewMenu leaves out names missing from the
  // table, so adding, removing or renaming an earlier entry means correcting this number.
  FSearchStockSeparator = FStockThemesPopupMenu->actions().at(10);
  FIndexChartPopupMenu =
      NewMenu("IndexChartPopupMenu", {"acIndexMChart", "-", "acIndexChartKospi",
                                      "acIndexChartKosdaq", "-", "acShowTopMarketCapForm"});
  FTopPicksPopupMenu =
      NewMenu("TopPicksPopupMenu", {"acXPBriefing", "acShowLiveStream", "-", "acTarvelnLogic",
                                    "acShowExpert", "acShowStockComp"});

  AddMenuButton("TradingButton", "트레이딩", 80, FTradingPopupMenu, "acShowTavuTrading", true);
  AddMenuButton("rkGlassButton5", "증시전광판▼", 90, FTreeMapChartPopupMenu, nullptr, false);
  BindToAction(AddBarButton("TotalPickupsButton", "종합포착", kButtonColor, 70),
               "acShowTotalPickups");
  BindToAction(AddBarButton("SPLogicButton", "수급포착", kButtonColor, 70), "acShowSPLogicForm");
  BindToAction(AddBarButton("VPLogicButton", "차트포착", kButtonColor, 70), "acShowVPLogicForm");
  BindToAction(AddBarButton("rkGlassButton4", "실적포착", kButtonColor, 70),
               "acShowPerfGoldLogicForm");
  BindToAction(AddBarButton("rkGlassButton3", "종목점수", kButtonColor, 70), "acShowStockScore");
  AddMenuButton("MenuListButton", "시장분석▼", 80, FStockThemesPopupMenu, nullptr, false);
  AddMenuButton("rkGlassButton2", "지수분석▼", 80, FIndexChartPopupMenu, nullptr, false);
  BindToAction(AddBarButton("rkGlassButton6", "관심종목", kButtonColor, 70),
               "acShowWatchStocksForm");
  FExpertsButton = AddMenuButton("ExpertsButton", "전문가▼", 70, FTopPicksPopupMenu, nullptr, false);
  BindToAction(AddBarButton("MyMenuButton", "마이메뉴", kMyMenuButtonColor, 70), "acMyPage");

  // These buttons are kept apart from FBarButtons because they are placed from the right edge.
  // They are added in reading order, so the close button, added last, ends up outermost.
  auto addRight = [this](const char* name, const QIcon& icon, int iconSize) {
    auto* button = new QPushButton(FMainPanel);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFixedSize(kButtonHeight, kButtonHeight);
    button->setIcon(icon);
    button->setIconSize(QSize(iconSize, iconSize));
    FRightButtons.push_back(button);
    return button;
  };
  const TMainDM& images = MainDM();
  connect(addRight("NoticeViewButton", images.NoticeImageList().Icon(kBellImage), kBellIconSize),
          &QPushButton::clicked, this, [] { FormRegistry().Open("TPushListForm", ""); });
  connect(addRight("PngSpeedButton2", images.WatchStockImageList().Icon(kMinimizeImage),
                   kSmallIconSize),
          &QPushButton::clicked, this, [] {
            for (QWidget* form : ScreenForms()) form->showMinimized();
          });
  connect(addRight("PngSpeedButton1", images.MainImageList().Icon(kCloseImage), kSmallIconSize),
          &QPushButton::clicked, this, [this] { close(); });
}

QPushButton* TMainForm::AddBarButton(const char* name, const char* caption, unsigned color,
                                     int width) {
  auto* button = new QPushButton(QString::fromUtf8(caption), FMainPanel);
  button->setObjectName(name);
  button->setStyleSheet(ButtonStyle(color));
  button->setFixedSize(width, kButtonHeight);
  FBarButtons.push_back(button);
  return button;
}

// With splitButton the main part runs the bound action and the arrow opens the menu. Without it, a
// press anywhere opens the menu at once, which is why those callers pass no action name.
QToolButton* TMainForm::AddMenuButton(const char* name, const char* caption, int width,
                                      QMenu* menu, const char* actionName, bool splitButton) {
  auto* button = new QToolButton(FMainPanel);
  button->setObjectName(name);
  button->setText(QString::fromUtf8(caption));
  button->setStyleSheet(ButtonStyle(kButtonColor));
  button->setFixedSize(width, kButtonHeight);
  button->setMenu(menu);
  button->setPopupMode(splitButton ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
  if (actionName != nullptr) BindToAction(button, actionName);
  FBarButtons.push_back(button);
  return button;
}

// Ties a button to an action: the button follows the enabled state, and a click triggers the
// action. Caption and visibility are not followed, so the button keeps its own text. A name
// missing from the table leaves the button in place with no effect when clicked.
void TMainForm::BindToAction(QAbstractButton* button, const char* actionName) {
  QAction* action = MainActionList().Action(actionName);
  if (action == nullptr) return;
  const auto follow = [button, action] { button->setEnabled(action->isEnabled()); };
  // The changed signal reports later changes alone, so the present state has to be copied once by
  // hand.
  follow();
  // The button is the context object here, so Qt drops the connection when the button is
  // destroyed, although the action lives on in the action list.
  connect(action, &QAction::changed, button, follow);
  connect(button, &QAbstractButton::clicked, action, [action] {
    if (action->isEnabled()) action->trigger();
  });
}

// A "-" makes a separator, and a name missing from the table is skipped without a message. The
// actions still belong to the action list: the menu merely shows them, so a changed caption, state
// or visibility appears in it at once.
QMenu* TMainForm::NewMenu(const char* name, const std::vector<const char*>& actionNames) {
  auto* menu = new QMenu(this);
  menu->setObjectName(name);
  for (const char* actionName : actionNames) {
    if (std::string_view(actionName) == "-") {
      menu->addSeparator();
    } else if (QAction* action = MainActionList().Action(actionName)) {
      menu->addAction(action);
    }
  }
  return menu;
}

// Places the left group from the left edge and the right group from the right edge. The logo is
// 114 wide, so the left group starts at 4 + 114 + 6 = 124, plus the first button's margin. Nothing
// keeps the two groups from meeting; the window's width has to be large enough.
void TMainForm::LayoutBar() {
  int x = 4;
  FLogoImage->move(x, (kClientHeight - FLogoImage->height()) / 2);
  x += FLogoImage->width() + 6;
  for (QWidget* button : FBarButtons) {
    // isHidden tests the button's own hidden flag. isVisible would be false for all of them until
    // the window is shown, and the constructor lays the bar out before that.
    if (button->isHidden()) continue;
    x += kButtonMargin;
    button->move(x, (kClientHeight - kButtonHeight) / 2);
    x += button->width() + kButtonMargin;
  }
  int right = width() - 4;
  // Walking backwards puts the last button added at the edge, with a gap of 2 between neighbours.
  for (auto it = FRightButtons.rbegin(); it != FRightButtons.rend(); ++it) {
    right -= (*it)->width();
    (*it)->move(right, (kClientHeight - kButtonHeight) / 2);
    right -= 2;
  }
  FMainPanel->setGeometry(0, 0, width(), kClientHeight);
}

void TMainForm::InitUI() {
  TMainActionList& actions = MainActionList();
  // The result of Action is used without a null test in this method, so these names must stay in
  // the action table. The method also needs the separator that BuildUI stores, hence its place
  // after BuildUI.
  actions.Action("acShowBusinessCategory")->setEnabled(false);
  setWindowTitle(QString::fromUtf8(kCaption));
  FSearchStockSeparator->setVisible(false);
  actions.Action("acShowSearchStock")->setVisible(false);
}

QScreen* TMainForm::MainScreen() const { return screen(); }

void TMainForm::ApplyStayOnTop() {
  TAVU_DCHECK_GUI_THREAD();
  const bool onTop = MySettings().MenubarStayOnTopEnabled();
  // Leaving when nothing changes avoids a needless flicker, because changing a window flag makes
  // Qt hide the window.
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  const bool wasVisible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  // setWindowFlag has hidden the window, so it must be shown again. That causes another show
  // event, which showEvent ignores after the first.
  if (wasVisible) show();
}

void TMainForm::BindOwnActions() {
  TMainActionList& actions = MainActionList();
  // An empty function is not the same as no handler: the action list stops at any handler it
  // finds, so these actions do nothing instead of opening a screen.
  const auto nothing = [] {};
  for (const char* name : {"acStockMenus", "acShowIndexChart", "acTarvelnLogic",
                           "acShowKWFilterStockAdminForm", "acShowBusinessCategory"}) {
    actions.SetHandler(name, nothing);
  }
  actions.SetHandler("acShowExpert", [this] { ShowExpert(); });
  actions.SetHandler("acShowLiveStream", [this] { ShowLiveStream(); });
  actions.SetHandler("acMCBriefing", [this] { ShowMCBriefing(); });
  // The expert id is read when the action runs, so user information that arrives after this
  // binding is used.
  actions.SetHandler("acXPBriefing",
                     [this] { ShowXPBriefing(ExtraDataCore().UserInfoData().ExpId); });
  actions.SetHandler("acTest2", [this] { CheckKivoHTSPartnerMenuUI(); });
  actions.SetHandler("acTestCtrlShiftF7", [] { LoadOpenedForms(); });
  actions.SetHandler("acTestCtrlShiftF8", [] { SaveOpenedForms(); });
  actions.SetHandler("acTestSound", [this] { PlayMessengerSound(); });
}

void TMainForm::StartMessenger() {
  MessengerSettings().InitFromMySettings();
  // The callbacks are set before the client is made active, so that the first connection already
  // finds them. Connecting sends the login, and a successful login requests the company and expert
  // lists; a refused login requests nothing.
  TMessengerClient& client = MessengerClient();
  // The messenger signs in with the member login the member-service client keeps.
  client.SetOnConnect([](TMessengerClientBase& c) { c.SendLogin(JOClientCore().LoginReq()); });
  client.SetOnLogin([](const Protocols::TLoginReq&, const Protocols::TLoginResp& resp) {
    if (!resp.IsLoginSuccess()) return;
    MessengerClient().SendReqCompanyList();
    MessengerClient().SendReqExpertList();
  });
  client.SetActive(true);
  MessengerMQTTClient().SetActive(true);
}

void TMainForm::SubscribeMessages() {
  // This takes the ordinary close path, so the open screens are saved just as when the user closes
  // the window.
  FSubscriptions.Add<TMsgTerminateApp>([this](const TMsgTerminateApp&) { close(); });
  FSubscriptions.Add<TMsgPush>([this](const TMsgPush& m) { DoMsgPush(m); });
  FSubscriptions.Add<TMsgMessengerMsgAdded>(
      [this](const TMsgMessengerMsgAdded& m) { DoMsgMessengerMsgAdded(m.Value2); });
  FSubscriptions.Add<TMsgCustomItemsLoaded>(
      [this](const TMsgCustomItemsLoaded& m) { DoMsgCustomItemsLoaded(m.Value()); });
  FSubscriptions.Add<TMsgStockLink>([this](const TMsgStockLink& m) { DoMsgStockLink(m.Value()); });
  FSubscriptions.Add<TMsgDayCandles>([this](const TMsgDayCandles& m) { DoMsgDayCandles(m); });
  FSubscriptions.Add<TMsgCheDataRemote>(
      [this](const TMsgCheDataRemote& m) { DoMsgCheDataRemote(m.Value().SC); });
  FSubscriptions.Add<TMsgStockItemsReceived>(
      [this](const TMsgStockItemsReceived&) { DoMsgStockItemsReceived(); });
  FSubscriptions.Add<TMsgApplicationDeactivated>(
      [this](const TMsgApplicationDeactivated&) {
        // When the program loses the focus, a half-typed text is dropped and the box shows the
        // current code again. The flag is set around the edit because the changed text would
        // otherwise reach StockComboBoxChange and could open the list that was just freed. The old
        // flag value is put back, as this can run inside another guarded edit.
        MoveStockComboCaretToEnd();
        FreeStockListForm();
        const bool disableBefore = FDisableEvent;
        FDisableEvent = true;
        FStockComboBox->setEditText(QString::fromStdString(FStockCode));
        FDisableEvent = disableBefore;
      });
  FSubscriptions.Add<TMsgNotiPushClick>(
      [this](const TMsgNotiPushClick& m) { DoMsgNotiPushClick(m.Value()); });
  FSubscriptions.Add<TMsgCustomItemChange>(
      [this](const TMsgCustomItemChange& m) { DoMsgCustomItemChange(m); });
  FSubscriptions.Add<TMsgMessengerMenuItem>([this](const TMsgMessengerMenuItem& m) {
    DoMsgMessengerMenuItem(m.Value().MenuItemId, m.Value().ExpId);
  });
}

void TMainForm::UnsubscribeMessages() {
  FSubscriptions.Clear();
}

// ----- Show, close, destruction -----

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Later show events, such as after minimising or after ApplyStayOnTop, must not reopen the saved
  // screens or repeat the setup.
  if (FShown) return;
  FShown = true;
  PcAdCore().SetActive(true);
  UpdateExpertsButton();
  ApplyProductUI();
  ScheduleLoadOpenedForms();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The list of open screens is recorded while they are still open; Destroy closes them later.
  SaveOpenedForms();
  QWidget::closeEvent(event);
}

namespace {

// The objects the window ends are only ever reached, never made: a shut-down that freed one
// already must not bring it back.
template <class T>
T* Existing() {
  return platform::Singleton<T>::TryInstance();
}

}  // namespace

// Shuts the client down in an order that matters: save the settings, stop listening, log out,
// close the other windows, then stop the messenger connections. The flag makes a second call do
// nothing.
void TMainForm::Destroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  if (TMySettings* settings = Existing<TMySettings>()) {
    foundation_ui::SaveFormSizePos(this, kFormName, settings->FormsJO());
    settings->SaveToFile();
  }
  // Both kinds of subscription end before the connections and windows go, so that messages caused
  // by the shutdown no longer reach handlers that would open screens.
  UnsubscribeMessages();
  FBusSubscriptions.Clear();
  if (TPcAdCore* ads = Existing<TPcAdCore>()) ads->Stop();
  if (TProtoClient* proto = Existing<TProtoClient>()) {
    const TClientCore* core = Existing<TClientCore>();
    // If the client core has already been freed, the logout still goes out, with an empty user id.
    proto->SendLogout(core != nullptr ? core->UserId() : std::string());
    // After the logout frame has gone out with the current message.
    AsyncCallEx(0, [] {
      if (TProtoClient* later = Existing<TProtoClient>()) later->SetActive(false);
    });
  }
  CloseOtherForms(this);
  // This runs from the destructor, where an escaping exception would end the process, so a failure
  // to disconnect is logged instead.
  try {
    if (TMessengerMQTTClient* messenger = Existing<TMessengerMQTTClient>()) messenger->SetActive(false);
    if (TMQTTClient* mqtt = Existing<TMQTTClient>()) mqtt->SetActive(false);
  } catch (const std::exception& e) {
    LogDebug("MainForm|Destroy|%s", e.what());
  }
}

// ----- The bar -----

QWidget* TMainForm::ExpertsButton() const { return FExpertsButton; }

void TMainForm::UpdateExpertsButton() {
  TAVU_DCHECK_GUI_THREAD();
  const bool visible = ExtraDataCore().UserInfoData().ExistsExpId();
  FExpertsButton->setVisible(visible);
  // The freed space is the button plus the margin LayoutBar puts on both sides of it: with its
  // width of 70, hiding it narrows the bar by 70 plus two margins. The right-hand buttons then
  // move in with the new edge.
  const int hiddenWidth = FExpertsButton->width() + 2 * kButtonMargin;
  resize(visible ? FNewFormWidth : FNewFormWidth - hiddenWidth, kClientHeight);
  LayoutBar();
}

void TMainForm::ApplyProductUI() {
  TAVU_DCHECK_GUI_THREAD();
  if (const QPixmap* image = ProdDM().GetImage(TProdType::ptTavu, 1)) {
    // The image is fitted into the label's fixed 114 by 29 without distortion, so it may fill one
    // direction only. When there is no image the label stays empty.
    FLogoImage->setPixmap(image->scaled(FLogoImage->size(), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation));
  }
  // Changing the action is enough for the menus that show it. Buttons keep the caption they were
  // made with, because BindToAction passes on the enabled state alone.
  TMainActionList& actions = MainActionList();
  actions.Action("acShowTotalPickups")->setText(QString::fromUtf8("종합포착"));
  actions.Action("acShowStockComp")->setText(QString::fromUtf8("종목압축"));
  actions.Action("acShowExpert")->setVisible(true);
  actions.Action("acShowLiveStream")->setVisible(true);
  actions.Action("acTarvelnLogic")->setVisible(false);
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
  // The native window handle is null until the window has been created, and the move is handed to
  // the window system, which follows the mouse from there.
  if (event->button() == Qt::LeftButton && windowHandle() != nullptr) {
    windowHandle()->startSystemMove();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Events of the stock box are dealt with first and never reach the dragging code below. A key
  // that StockComboBoxKeyDown uses is swallowed here; other keys go on to the box as ordinary
  // typing.
  if (FStockComboBox != nullptr && IsEditableBoxEvent(FStockComboBox, watched)) {
    if (event->type() == QEvent::FocusOut) MoveStockComboCaretToEnd();
    if (event->type() == QEvent::KeyPress &&
        StockComboBoxKeyDown(static_cast<QKeyEvent*>(event)->key())) {
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
  // The bar's panels and the logo drag the window.
  if ((watched == FMainPanel || watched == FLogoImage) &&
      event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && windowHandle() != nullptr) {
    windowHandle()->startSystemMove();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ----- Actions that depend on the user -----

void TMainForm::ShowExpert() {
  const std::string& expId = ExtraDataCore().UserInfoData().ExpId;
  // Without an expert id the user is told so: the format and the word together give "전문가가 등록되어 있지
  // 않습니다."
  if (expId.empty()) {
    client_detail::ShowInformation(platform::Format(kNotRegisteredFormat, kExpertWord));
    return;
  }
  FormRegistry().Open("TTopPicksForm", expId);
}

void TMainForm::ShowLiveStream() {
  const std::string& expId = ExtraDataCore().UserInfoData().ExpId;
  if (!expId.empty()) FormRegistry().Open("TLiveStreamForm", expId);
}

void TMainForm::ShowMCBriefing() {
  const auto company = SDI::CompanyItems().Item(JOClientCore().MyCpId());
  // Until the company list holds the user's own company there is no channel to show, and the call
  // does nothing.
  if (!company) return;
  SDI::TCPExpertData data;
  data.Clear();
  data.CpId = company->Data().Id;
  data.CpName = company->Data().Name;
  data.IconLink = company->Data().IconLink;
  FormRegistry().Open("TMsgForm", MessengerArg(TMessengerMsgType::mtMarketConditions, data));
}

void TMainForm::ShowXPBriefing(const std::string& expId) {
  SDI::TCPExpertData data;
  data.Clear();
  data.ExpId = expId;
  // The id alone is enough to open the window. If the expert is not in the list, the name and icon
  // are left as Clear set them.
  if (const auto expert = SDI::ExpertExItems().Item(expId)) {
    data.ExpName = expert->Data().ExpName;
    data.IconLink = expert->Data().IconLink;
  }
  FormRegistry().Open("TMsgForm", MessengerArg(TMessengerMsgType::mtExpert, data));
}

void TMainForm::PlayMessengerSound() { MySettings().PlaySound(kMessengerSoundFile); }

// ----- The partner-expert menu -----

void TMainForm::CheckKivoHTSPartnerMenuUI() {
  TAVU_DCHECK_GUI_THREAD();
  // The menu is built once. The call comes after each of the two lists loads and also from the
  // acTest2 action, and a second build would repeat the filter request and replace the entries.
  if (FIsKivoHTSPartnetMenusProcessed) return;
  const bool expertsLoaded = SDI::ExpertExItems().IsLoaded();
  const bool filtersLoaded = SDI::KWFilterItems().IsLoaded();
  MyDebug().DebugOutput("=====>ExpertExItems.IsLoaded=%d|WFilterItems.IsLoaded=%d",
                        {static_cast<int>(expertsLoaded), static_cast<int>(filtersLoaded)}, false,
                        true, "DEBUG");
  // The lists may arrive in either order. The first arrival stops here without setting the flag,
  // and the second one builds the menu.
  if (!expertsLoaded || !filtersLoaded) return;
  FIsKivoHTSPartnetMenusProcessed = true;

  const TUserInfoData& userInfo = ExtraDataCore().UserInfoData();
  ProtoClient().SendCmdKWFilterStockItemsReq(userInfo.ExpIdArray());

  // The design-time entries are the main window's actions: they stay in the action list.
  FTopPicksPopupMenu->clear();
  const std::string cpId = JOClientCore().MyCpId();
  const std::string cpName = SDI::CompanyItems().NameById(cpId);
  const auto filters = SDI::KWFilterItems().ToArray();
  // Makes one submenu for each of the user's experts, in name order. With two filters and a home
  // address, a submenu holds three fixed entries, two filter entries, a separator and the home
  // entry. An expert who is missing from the loaded list gets no submenu.
  for (const std::string& expId : userInfo.ExpIdArraySortedByExpName()) {
    const auto expert = SDI::ExpertExItems().Item(expId);
    if (!expert) continue;
    const SDI::TExpertExData& data = expert->Data();
    auto* partner = new TKivoHTSMenuItem(
        TKivoHTSMenItemType::kmtPartner,
        QString::fromStdString(data.ExpName + " " + kExpertWord), FTopPicksPopupMenu);
    partner->setIcon(PartnerIcon(kPartnerImage));
    auto* subMenu = new QMenu(FTopPicksPopupMenu);
    subMenu->setObjectName(QString::fromStdString("PartnerMenu_" + expId));
    partner->setMenu(subMenu);
    FTopPicksPopupMenu->addAction(partner);

    // Each entry carries the ids it needs, so the click handler works from the entry alone and
    // does not look back at the menu it sits in.
    auto addItem = [&](TKivoHTSMenItemType type, const QString& caption, int image) {
      auto* item = new TKivoHTSMenuItem(type, caption, subMenu);
      item->FExpId = expId;
      item->FCpId = cpId;
      item->FCpName = cpName;
      item->setIcon(PartnerIcon(image));
      // The entry is the sender of the signal, so the captured pointer is valid whenever the
      // handler runs.
      connect(item, &QAction::triggered, this, [this, item] { DoKivoHTSExpertMenuClick(item); });
      subMenu->addAction(item);
      return item;
    };
    auto typeCaption = [](TKivoHTSMenItemType type) {
      return QString::fromStdString(KivoHTSMenItemTypeText(type));
    };
    addItem(TKivoHTSMenItemType::kmtMessenger, typeCaption(TKivoHTSMenItemType::kmtMessenger),
            kMessengerImage);
    addItem(TKivoHTSMenItemType::kmtTopTargetStocks,
            typeCaption(TKivoHTSMenItemType::kmtTopTargetStocks), kTopTargetImage);
    addItem(TKivoHTSMenItemType::kmtStockComp, typeCaption(TKivoHTSMenItemType::kmtStockComp),
            kStockCompImage);
    for (const auto& filter : filters) {
      // The filter list holds the filters of all experts, and it is gone through again for each
      // submenu.
      if (filter->Data().ExpId != expId) continue;
      TKivoHTSMenuItem* item =
          addItem(TKivoHTSMenItemType::kmtKWFilter,
                  QString::fromStdString(filter->Data().FilterName), kKWFilterImage);
      item->FKWFilterId = filter->Data().FilterId;
      item->FKWFilterName = filter->Data().FilterName;
    }
    // If no home entry follows, QMenu does not draw this separator, since it hides separators at
    // the end of a menu.
    subMenu->addSeparator();
    if (!data.ExpHomeUrl.empty()) {
      TKivoHTSMenuItem* home =
          addItem(TKivoHTSMenItemType::kmtPartnerHome,
                  typeCaption(TKivoHTSMenItemType::kmtPartnerHome), kPartnerHomeImage);
      home->FExpHomeUrl = data.ExpHomeUrl;
      subMenu->setDefaultAction(home);
    }
  }
}

// Tests just whether an id is present, not whether the expert exists, and reports a missing one to
// the user. Callers must open nothing when it returns false.
bool TMainForm::CheckExpId(const std::string& expId) {
  TAVU_DCHECK_GUI_THREAD();
  if (!expId.empty()) return true;
  client_detail::ShowInformation(platform::Format(
      kExpertNotRegisteredFormat, SDI::ExpertExItems().ExpName(expId), kExpertWord));
  return false;
}

// The type decides which screen opens, and the expert id stored in the entry is that screen's
// argument. The partner entry needs no case of its own because it opens its submenu.
void TMainForm::DoKivoHTSExpertMenuClick(TKivoHTSMenuItem* item) {
  switch (item->FMenuType) {
    case TKivoHTSMenItemType::kmtTopTargetStocks:
      if (CheckExpId(item->FExpId)) FormRegistry().Open("TTopPicksForm", item->FExpId);
      return;
    case TKivoHTSMenItemType::kmtStockComp:
      if (CheckExpId(item->FExpId)) FormRegistry().Open("TStockCompForm", item->FExpId);
      return;
    case TKivoHTSMenItemType::kmtMessenger:
      if (CheckExpId(item->FExpId)) ShowXPBriefing(item->FExpId);
      return;
    default:  // partner, condition-search filters and the partner home open nothing
      return;
  }
}

// ----- Messages -----

void TMainForm::DoMsgPush(const TMsgPush& msg) {
  // The title and body are trimmed, while the group name and time are passed on unchanged. The
  // notice window receives everything as one JSON text.
  const nlohmann::json push = {{"GroupName", msg.GroupName},
                               {"Title", platform::Trim(msg.Title)},
                               {"PushTime", msg.PushTime},
                               {"BodyText", platform::Trim(msg.BodyText)}};
  FormRegistry().Open("TPushNoticeForm", push.dump());
}

void TMainForm::DoMsgMessengerMsgAdded(const TMessengerMsg& msg) {
  const TMessengerMsgInfo& info = msg.InfoData;
  // Market briefings count when they come from the user's own company, and expert messages when
  // the channel id is one of the user's experts. Messages of other types pass both tests and go on
  // to the popup settings.
  if (info.MsgType == TMessengerMsgType::mtMarketConditions &&
      info.CpId != JOClientCore().MyCpId()) {
    return;
  }
  if (info.MsgType == TMessengerMsgType::mtExpert &&
      !ExtraDataCore().UserInfoData().ExistsExpId(info.ChId)) {
    return;
  }
  const bool autoPopup = MessengerSettings().IsAutoPopupEnabled(info.CpId, info.ChId);
  const bool sound = MessengerSettings().IsSoundAlarmEnabled(info.CpId, info.ChId);
  const SDI::TCPExpertData key = SDI::CPExpertItems().GetCPExpertData(info.CpId, info.ChId);
  // Without valid channel data no argument can be made, so neither the window nor the sound
  // follows.
  if (!key.IsValid()) return;
  const std::string arg = MessengerArg(info.MsgType, key);
  if (autoPopup) FormRegistry().Open("TMsgForm", arg);
  // The sound needs the channel's window to be showing. The popup is tried first so that a window
  // it has just opened can count; with popups off, the sound still plays for a window the user had
  // open.
  if (sound && FormRegistry().IsShowing("TMsgForm", arg)) PlayMessengerSound();
}

void TMainForm::DoMsgCustomItemsLoaded(int dataId) {
  // These are the two lists the partner menu is made from; other lists need no work here.
  if (dataId == kExpertListDataId || dataId == kKWFilterListDataId) CheckKivoHTSPartnerMenuUI();
}

void TMainForm::DoMsgStockLink(const std::string& text) {
  // The text comes from a link and is checked first, so that anything other than a stock code
  // opens no chart.
  if (StockItems().IsStockCode(text)) ChartCore().ShowForm(text);
}

void TMainForm::DoMsgDayCandles(const TMsgDayCandles& msg) {
  // The existing core is asked for, so that candle data does not create the chart module when no
  // chart has been used.
  TChartCore* core = ExistingChartCore();
  if (core == nullptr) return;
  core->Iterate([&msg](TChartForm& form) {
    if (form.StockCode() == msg.StockCode) {
      form.UpdateChartJA(msg.StockCode, msg.StockName, &msg.DayCandlesJA);
    }
  });
}

void TMainForm::DoMsgCheDataRemote(const std::string& stockCode) {
  TChartCore* core = ExistingChartCore();
  const TStockItemPtr item = StockItems().StockItem(stockCode);
  if (core == nullptr || !item) return;
  // The day's candle and the name are taken once and given to all visible charts. The stock code
  // goes along because the charts are not filtered by stock here, unlike in DoMsgDayCandles.
  const TJsonArray point = item->LastDayCandle().ToChartJA();
  const std::string name = item->StockName();
  core->Iterate([&](TChartForm& form) {
    if (form.isVisible()) form.CheckRealtimeChartJA(stockCode, name, point);
  });
}

// ----- The stock box -----

void TMainForm::AddStockCodeMRU(const std::string& stockCode) {
  TAVU_DCHECK_GUI_THREAD();
  // The previous value is saved and restored instead of simply clearing the flag, so a guarded
  // caller stays guarded after this returns. Without the guard, clearing and refilling the box
  // would be taken for typing.
  const bool disableBefore = FDisableEvent;
  FDisableEvent = true;
  FStockComboBox->setToolTip(QString());
  // A code the list does not know leaves the entries and the stored last code unchanged. Otherwise
  // the box is refilled from the whole list, so its order always matches that of the recent codes.
  if (FStockCodeMRU.Add(stockCode) != ChartPage::TStockCodeMRU::TAddResult::arUnknown) {
    FStockComboBox->clear();
    for (const std::string& code : FStockCodeMRU.Codes()) {
      FStockComboBox->addItem(QString::fromStdString(code),
                              QString::fromStdString(StockItems().StockName(code)));
    }
    FStockComboBox->setCurrentIndex(0);
    MySettings().SetLastStockCode(stockCode);
    FStockComboBox->setToolTip(QString::fromStdString(StockItems().StockName(stockCode)));
  }
  FDisableEvent = disableBefore;
}

void TMainForm::SaveStockCodeMRU() { FStockCodeMRU.Save(); }

void TMainForm::DoMsgStockItemsReceived() {
  TAVU_DCHECK_GUI_THREAD();
  LoadStockCodeMRU();
  // The messenger turns the names and codes of these stocks into links.
  Shared::Module::StockParser::TStockParser& parser = Shared::Module::StockParser::StockParser();
  // The full stock count is an upper bound, since stocks that do not qualify for links are skipped
  // below.
  parser.Reserve(static_cast<size_t>(StockItems().Count()));
  StockItems().Iterate([&parser](const TStockItemPtr& stock) {
    if (stock->IsNormalStockForStockLink()) {
      parser.AddStockData(stock->StockCode(), stock->StockName());
    }
  });
}

void TMainForm::LoadStockCodeMRU() {
  TAVU_DCHECK_GUI_THREAD();
  const bool disableBefore = FDisableEvent;
  FDisableEvent = true;
  FStockCodeMRU.Load();
  FStockComboBox->clear();
  for (const std::string& code : FStockCodeMRU.Codes()) {
    FStockComboBox->addItem(QString::fromStdString(code),
                            QString::fromStdString(StockItems().StockName(code)));
  }
  // An empty list has no first entry to select, so the box stays blank.
  if (FStockComboBox->count() > 0) FStockComboBox->setCurrentIndex(0);
  FDisableEvent = disableBefore;
}

void TMainForm::SetStockCode(const std::string& stockCode) {
  TAVU_DCHECK_GUI_THREAD();
  // Setting the code the window already holds does nothing, so the same text arriving twice opens
  // the chart once and sends one message.
  if (stockCode == FStockCode) return;
  FStockCode = stockCode;
  if (!StockItems().Exists(stockCode)) return;
  ChartCore().ShowForm(stockCode);
  AddStockCodeMRU(stockCode);
  SaveStockCodeMRU();
  // AddStockCodeMRU has restored the flag by now, so this sees the caller's value: a change made
  // inside a guarded edit is not announced to the other windows.
  if (!FDisableEvent) {
    platform::TMessageManager::DefaultManager().SendMessage(this, TMsgStockCodeChanged(stockCode));
  }
}

// The code here asks IsStockListFormShowing before it uses this pointer; keep to that, since the
// form can be freed when the program is deactivated.
TStockListForm* TMainForm::StockListForm() const { return FStockListForm->Form(); }

TStockListForm& TMainForm::GetStockListForm() { return FStockListForm->Get(); }

bool TMainForm::IsStockListFormShowing() const { return FStockListForm->IsShowing(); }

void TMainForm::FreeStockListForm() { FStockListForm->Free(); }

void TMainForm::MoveStockComboCaretToEnd() { FStockComboBox->lineEdit()->end(false); }

void TMainForm::ShowStockList(bool clearText) {
  TAVU_DCHECK_GUI_THREAD();
  // An empty filter text stands for the list without a search, and false filters it by what is in
  // the box.
  const std::string text = clearText ? std::string() : FStockComboBox->currentText().toStdString();
  // A list that is already open is filtered in place, so it does not jump or reopen with each
  // typed letter.
  if (IsStockListFormShowing()) {
    FStockListForm->Form()->Filter(text);
    return;
  }
  TStockListForm& list = GetStockListForm();
  list.resize(list.width(), kStockListHeight);
  // The position is converted to screen coordinates because the list is a window of its own. It
  // sits kStockListDrop below the bottom edge of the stock box.
  list.ShowForm(text,
                FStockComboBox->mapToGlobal(QPoint(0, FStockComboBox->height() + kStockListDrop)),
                false);
}

void TMainForm::StockComboBoxChange() {
  if (FDisableEvent) return;
  const std::string text = platform::Trim(FStockComboBox->currentText().toStdString());
  // A complete code is taken at once, without Enter, and closes the list. Any other text, such as
  // part of a name, filters the list instead. The surrounding spaces are removed for this test
  // alone.
  if (IsTypedStockCode(text)) {
    if (IsStockListFormShowing()) FStockListForm->Form()->close();
    SetStockCode(text);
  } else {
    ShowStockList(false);
  }
  // The box's own drop-down would otherwise lie over the stock list.
  FStockComboBox->hidePopup();
}

// Lets the stock list use the key first, with SetStockCode as the action for a chosen code. The
// result tells eventFilter whether to keep the key from the box.
bool TMainForm::StockComboBoxKeyDown(int key) {
  return FStockListForm->KeyDown(key, FStockComboBox->currentText().toStdString(),
                                 [this](const std::string& code) { SetStockCode(code); });
}

void TMainForm::SearchStockButtonClick() {
  // With the list open, the button confirms its selection. Otherwise it passes the box's text
  // straight to the chart core, without going through SetStockCode, so the recent codes stay as
  // they are.
  if (IsStockListFormShowing()) {
    FStockListForm->Form()->SelectAndClose();
    return;
  }
  ChartCore().ShowForm(FStockComboBox->currentText().toStdString());
}

void TMainForm::DoMsgNotiPushClick(const TPushMsgInfo& info) {
  FormRegistry().Open("TLiveStreamForm", info.ExpId);
  LogDebug("===============> DoMsgNotiPushClick|%s", info.ToJson(true));
}

void TMainForm::DoMsgCustomItemChange(const TMsgCustomItemChange& msg) {
  // While the list is still loading, its items are existing streams and not news, so they raise no
  // notice.
  if (msg.DataId != kLiveStreamDataId || SDI::LiveStreamItems().IsLoading()) return;
  if (msg.ChangeType != TItemChangeType::icAdd && msg.ChangeType != TItemChangeType::icUpdate) {
    return;
  }
  SDI::TLiveStreamData stream;
  stream.FromJA(msg.ItemJA);
  // Of the added or updated streams, those that are live now and belong to one of the user's
  // experts are announced. An update to a stream that is already live passes this test again.
  if (stream.State != SDI::TLiveStreamState::lsLive ||
      !ExtraDataCore().UserInfoData().ExistsExpId(stream.ExpId)) {
    return;
  }
  TPushMsgInfo push;
  push.Clear();
  push.MsgType = TPushMsgType::pmtLiveStream;
  // The stream's own title becomes the message text, and the notice title is made from the expert:
  // for the name "A" it reads "[A] 라이브 방송".
  push.Title = platform::Format(kLiveStreamTitleFormat, stream.ExpName);
  push.Msg = stream.Title;
  push.ExpId = stream.ExpId;
  push.ExpName = stream.ExpName;
  FormRegistry().Open("TNotiPushForm", push.ToJson(true));
}

void TMainForm::DoMsgMessengerMenuItem(int menuItemId, const std::string& expId) {
  switch (menuItemId) {
    case kMenuItemLiveStream:
      FormRegistry().Open("TLiveStreamForm", expId);
      return;
    case kMenuItemTopPicks:
      FormRegistry().Open("TTopPicksForm", expId);
      return;
    case kMenuItemStockComp:
      FormRegistry().Open("TStockCompForm", expId);
      return;
    case kMenuItemChannel: {
      // An expert without a channel address has nothing to open, so the click is ignored.
      const std::string url = ExpertChannelUrl(expId);
      if (!url.empty()) RunProgram(url);
      return;
    }
    default:
      return;
  }
}

TMainForm* ExistingMainForm() { return ExistingForm<TMainForm>(); }

TMainForm& MainForm() { return SingleForm<TMainForm>(); }
