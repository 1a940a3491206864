/*
 * Runs the messenger window of one channel: a web page shows the messages, and administrator mode
 * adds an input area and content tabs around it. ShowForm fixes the mode and channel, navigates
 * the page and asks for the message list. Answers and news arrive as subscribed messages and go on
 * to the page as scripts, while the page sends its clicks back as web messages. Scripts are
 * dropped until the page has loaded, so the full list waits for that on a timer. Downloads and
 * uploads run in the background and hand their results to a second function.
 */
#include "app/client/messenger/ui/msg_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <climits>
#include <exception>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/client/client_dialogs.h"
#include "app/client/messenger/messenger_client.h"
#include "app/client/messenger/messenger_messages.h"
#include "app/client/messenger/messenger_mqtt_client.h"
#include "app/client/messenger/messenger_msg_items_core.h"
#include "app/client/messenger/messenger_page_calls.h"
#include "app/client/messenger/messenger_settings.h"
#include "app/client/messenger/messenger_utils.h"
#include "app/client/messenger/ui/msg_image_viewer_form.h"
#include "app/client/messenger/ui/msg_links.h"
#include "app/client/messenger/ui/preview_image_form.h"
#include "app/client/page_urls.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/my_log.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/foundation/ui/toast_form.h"
#include "app/net/http_utils.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/qt/web_view.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace Items = Shared::Data::Items;

namespace {

using messenger_ui::RunInBackground;

constexpr char kMsgConnected[] = "서버와 연결되었습니다.";
constexpr char kMsgDisconnected[] = "서버와 연결이 끊어졌습니다.";
constexpr char kAskDeleteSelected[] = "선택한 메시지를 삭제하시겠습니까?";
constexpr char kAskDeleteLast[] = "마지막 메시지를 삭제하시겠습니까?";
constexpr char kNeedTitle[] = "제목을 입력하십시오.";
constexpr char kNeedLink[] = "유튜브 링크를 입력하십시오.";
constexpr char kNeedDate[] = "날짜를 입력하십시오.";
constexpr int kValidationMsgMs = 2000;
constexpr char kPageStamp[] = "yyyymmddhhnnss";
constexpr int kWebCmdDelete = 2;
constexpr int kWebCmdStockLink = 7;
constexpr int kComboItemHeight = 16;
// The colour entries of the editor's colour box (COLORREF numbers); the last one is the user's.
constexpr const char* kEditorColors[] = {"0", "255", "32768", "16711680", "8421504", "33023",
                                         "16777215"};
constexpr char kCustomColorText[] = "사용자 정의";

void FormLog(const std::string& text) { MyDebug().DebugOutput(text, false, true, ""); }

// A member read leniently: a number, or a text holding one.
int64_t IntMember(const TJsonObject& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  // Whole numbers are taken directly, because a message id above 2^53 would lose digits on the way
  // through a double.
  if (it->is_number_integer()) return it->get<int64_t>();
  if (it->is_number()) return static_cast<int64_t>(it->get<double>());
  // Reads the digits at the start, so "12a" gives 12 and "abc" gives 0. As a missing member is 0
  // too, callers cannot tell the two apart and treat 0 as no value.
  if (it->is_string()) return std::atoll(it->get<std::string>().c_str());
  return 0;
}
// A missing member and one of another type both give the empty text, so callers need to test for
// that alone.
std::string TextMember(const TJsonObject& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// The pointer leads into the given object, so it is good just as long as that object lives and is
// not changed.
const TJsonObject* ObjectMember(const TJsonObject& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_object() ? &*it : nullptr;
}

// The switch pictures of the window: 0 sound off, 1 sound on, 2 popup off, 3 popup on.
QPixmap SwitchPicture(int index) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Odd numbers mean on and the numbers below 2 mean sound: 1 is an orange circle, 2 a grey
  // rectangle.
  const bool on = index % 2 == 1;
  painter.setBrush(on ? QColor(255, 140, 0) : QColor(170, 170, 170));
  painter.setPen(Qt::NoPen);
  if (index < 2) {
    painter.drawEllipse(QRect(2, 2, 12, 12));
  } else {
    painter.drawRect(QRect(2, 3, 12, 10));
  }
  return picture;
}

// A COLORREF number (low byte red) as a colour.
QColor ColorRefColor(const QString& text) {
  // Example: 16711680 is 0xFF0000, which gives red 0, green 0 and blue 255. A text that is no
  // number reads as 0 and so becomes black.
  const uint value = text.toUInt();
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QIcon ColorSwatch(const QColor& color) {
  QPixmap swatch(32, 14);
  swatch.fill(Qt::white);
  QPainter painter(&swatch);
  painter.fillRect(swatch.rect().adjusted(2, 2, -2, -2), color);
  return QIcon(swatch);
}

QTreeWidget* ListWithColumns(QWidget* parent, const char* name, const QStringList& columns) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  return list;
}

// A cancelled dialog gives an empty text, which the callers take as "no file chosen".
std::string ChooseFile(QWidget* parent, const char* filter) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), QString::fromUtf8(filter))
      .toStdString();
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

TMsgForm::TMsgForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  // Closing the window deletes the object, so it has to be created with new and not used after
  // close().
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(kFormName);
  resize(420, 640);
  CreateControls();
  // Comes after resize(), so that a stored size replaces the default of 420 by 640.
  foundation_ui::LoadFormSizePos(this, kFormName, MessengerSettings().FormsJO());
  // Made once and kept, because the navigation handler compares each main frame address with this
  // very text. A newly stamped address would be taken for a foreign one and cancelled.
  FTargetURL = messenger_ui::StampedPageURL(kPagePath, kPageStamp);
  FLoadTimer = new QTimer(this);
  FLoadTimer->setInterval(kLoadTimerMs);
  connect(FLoadTimer, &QTimer::timeout, this, [this] { OnLoadTimer(); });
  // Comes last, because the handlers use the browser and the load timer made above.
  Subscribe();
}

TMsgForm::~TMsgForm() {
  // The handlers hold this, so they go first; a message that arrives during the steps below must
  // not reach a window that is being taken apart.
  FSubscriptions.Clear();
  // The toast about a lost connection has practically no end of its own and would outlive the
  // window.
  if (FToastForm) FToastForm->close();
  // The place goes into the settings in memory first; the save that follows takes it along.
  foundation_ui::SaveFormSizePos(this, kFormName, MessengerSettings().FormsJO());
  MessengerSettings().SaveSettings();
  if (FOnFormDestroy) FOnFormDestroy(this);
  // The result may be null, for example when no client was made in this run; there is then no
  // topic to give up.
  if (TMessengerMQTTClient* mqtt = platform::Singleton<TMessengerMQTTClient>::TryInstance()) {
    if (!ExpId().empty()) mqtt->Unsubscribe(LiveStreamTopic(ExpId()));
  }
}

// Builds the controls of both modes in one go. LayoutByMode later just shows, hides and moves
// them, so the rest of the class can use every control in either mode without a null test.
void TMsgForm::CreateControls() {
  auto* mainLayout = new QVBoxLayout(this);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(0);

  FTitlePanel = new QWidget(this);
  FTitlePanel->setObjectName("TitlePanel");
  FTitlePanel->setAutoFillBackground(true);
  QPalette titlePalette = FTitlePanel->palette();
  titlePalette.setColor(QPalette::Window, QColor(40, 60, 110));
  titlePalette.setColor(QPalette::WindowText, Qt::white);
  FTitlePanel->setPalette(titlePalette);
  FTitlePanel->setFixedHeight(32);
  auto* titleLayout = new QHBoxLayout(FTitlePanel);
  titleLayout->setContentsMargins(8, 2, 4, 2);
  FTitleLabel = new QLabel(FTitlePanel);
  FTitleLabel->setObjectName("TitleLabel");
  titleLayout->addWidget(FTitleLabel, 1);
  FSoundAlarmImage = new QLabel(FTitlePanel);
  FSoundAlarmImage->setObjectName("SoundAlarmImage");
  FSoundAlarmImage->setToolTip("소리 알림");
  FAutoPopupImage = new QLabel(FTitlePanel);
  FAutoPopupImage->setObjectName("AutoPopupImage");
  FAutoPopupImage->setToolTip("자동 팝업");
  // The face of a button is the first letter of its hint, "라" for "라이브방송", and the tool tip holds
  // the full name. The menu number is captured by value, since the click comes long after this
  // lambda has returned.
  const auto toolButton = [this](const char* name, const QString& hint, int menuItemId) {
    auto* button = new QToolButton(FTitlePanel);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setText(hint.left(1));
    connect(button, &QToolButton::clicked, this, [this, menuItemId] { SendMenuItem(menuItemId); });
    return button;
  };
  FLiveStreamButton = toolButton("LiveStreamButton", "라이브방송", miLiveStream);
  FTopPicksButton = toolButton("TopPicksButton", "TOP공략주", miTopPicks);
  FStockCompButton = toolButton("StockCompButton", "종목압축", miStockComp);
  FHomeButton = toolButton("HomeButton", "전문가 홈", miHome);
  FMenuButton = new QToolButton(FTitlePanel);
  FMenuButton->setObjectName("MenuButton");
  FMenuButton->setText("≡");
  // The menu opens on the press itself, as the button has no action of its own. Its entries come
  // from SetupMenu, because they depend on the channel.
  FMenuButton->setPopupMode(QToolButton::InstantPopup);
  FMenu = new QMenu(this);
  FMenu->setObjectName("MsgMenu");
  FMenuButton->setMenu(FMenu);
  for (QWidget* w : std::initializer_list<QWidget*>{FSoundAlarmImage, FAutoPopupImage,
                                                    FLiveStreamButton, FTopPicksButton,
                                                    FStockCompButton, FHomeButton, FMenuButton}) {
    titleLayout->addWidget(w);
  }
  mainLayout->addWidget(FTitlePanel);

  // User mode: the page fills this area.
  FPageArea = new QWidget(this);
  FPageArea->setObjectName("PageArea");
  auto* pageLayout = new QVBoxLayout(FPageArea);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->addWidget(FPageArea, 1);

  // Administrator mode: the page in the first tab, the channel's content in the others.
  FPageControl = new QTabWidget(this);
  FPageControl->setObjectName("PageControl");
  FMessengerTab = new QWidget(FPageControl);
  FMessengerTab->setObjectName("MessengerTab");
  auto* messengerLayout = new QVBoxLayout(FMessengerTab);
  messengerLayout->setContentsMargins(0, 0, 0, 0);
  FPageControl->addTab(FMessengerTab, "메신저");

  FLiveStreamTab = new QWidget(FPageControl);
  FLiveStreamTab->setObjectName("LiveStreamTab");
  auto* liveLayout = new QVBoxLayout(FLiveStreamTab);
  liveLayout->addWidget(ListWithColumns(FLiveStreamTab, "LiveStreamList",
                                        {"제목", "링크", "날짜", "상태", "보기", "수정", "삭제"}));
  FLiveTitleEdit = new QLineEdit(FLiveStreamTab);
  FLiveTitleEdit->setObjectName("LiveTitleEdit");
  FLiveTitleEdit->installEventFilter(this);
  FLiveLinkEdit = new QLineEdit(FLiveStreamTab);
  FLiveLinkEdit->setObjectName("LiveLinkEdit");
  FLiveDateEdit = new QDateEdit(FLiveStreamTab);
  FLiveDateEdit->setObjectName("LiveDateEdit");
  FLiveDateEdit->setDisplayFormat("yyyy-MM-dd");
  // A QDateEdit cannot be empty, so its minimum, 2000-01-01, stands for "no date" and shows as a
  // blank. SaveLiveStream compares with the same minimum.
  FLiveDateEdit->setSpecialValueText(" ");
  FLiveDateEdit->setMinimumDate(QDate(2000, 1, 1));
  FLiveDateEdit->setDate(FLiveDateEdit->minimumDate());
  FLiveKindCombo = new QComboBox(FLiveStreamTab);
  FLiveKindCombo->setObjectName("LiveKindCombo");
  FLiveKindCombo->addItems({"Live", "VOD"});
  auto* liveButtons = new QHBoxLayout();
  for (QWidget* w : std::initializer_list<QWidget*>{FLiveTitleEdit, FLiveLinkEdit, FLiveDateEdit,
                                                    FLiveKindCombo}) {
    liveButtons->addWidget(w);
  }
  QPushButton* saveLive = Button(FLiveStreamTab, "LiveSaveButton", "저장");
  connect(saveLive, &QPushButton::clicked, this, [this] { SaveLiveStream(); });
  liveButtons->addWidget(saveLive);
  liveButtons->addWidget(Button(FLiveStreamTab, "LiveNewButton", "새로운 방송"));
  liveButtons->addWidget(Button(FLiveStreamTab, "LiveCancelButton", "취소"));
  liveLayout->addLayout(liveButtons);
  FPageControl->addTab(FLiveStreamTab, "라이브방송");

  FStockCompTab = new QWidget(FPageControl);
  FStockCompTab->setObjectName("StockCompTab");
  auto* stockCompLayout = new QVBoxLayout(FStockCompTab);
  stockCompLayout->addWidget(
      ListWithColumns(FStockCompTab, "StockCompList", {"등록일", "종목명", "종목코드", "삭제"}));
  FStockCombo1 = new QComboBox(FStockCompTab);
  FStockCombo1->setObjectName("StockCompCombo");
  stockCompLayout->addWidget(FStockCombo1);
  stockCompLayout->addWidget(Button(FStockCompTab, "StockCompAddButton", "추가"));
  FPageControl->addTab(FStockCompTab, "종목압축");

  FTopPicksTab = new QWidget(FPageControl);
  FTopPicksTab->setObjectName("TopPicksTab");
  auto* topPicksLayout = new QVBoxLayout(FTopPicksTab);
  topPicksLayout->addWidget(
      ListWithColumns(FTopPicksTab, "TopPicksList", {"종목명", "종목코드", "손절가", "삭제"}));
  FStockCombo2 = new QComboBox(FTopPicksTab);
  FStockCombo2->setObjectName("TopPicksCombo");
  topPicksLayout->addWidget(FStockCombo2);
  topPicksLayout->addWidget(Button(FTopPicksTab, "TopPicksAddButton", "추가/수정"));
  FPageControl->addTab(FTopPicksTab, "Top공략주");

  FPushTab = new QWidget(FPageControl);
  FPushTab->setObjectName("PushTab");
  auto* pushLayout = new QVBoxLayout(FPushTab);
  pushLayout->addWidget(ListWithColumns(FPushTab, "PushList", {"시간", "수신", "제목"}));
  pushLayout->addWidget(Button(FPushTab, "PushSendButton", "전송"));
  FPageControl->addTab(FPushTab, "PUSH");
  mainLayout->addWidget(FPageControl, 1);

  // The entry height grows with the pixel ratio of the screen: 16 becomes 24 at a ratio of 1.5.
  const int itemHeight = static_cast<int>(kComboItemHeight * devicePixelRatioF());
  for (QComboBox* combo : {FStockCombo1, FStockCombo2}) {
    combo->setStyleSheet(
        QString("QComboBox QAbstractItemView::item { min-height: %1px; }").arg(itemHeight));
  }

  // The input area of administrator mode.
  FInputPanel = new QWidget(this);
  FInputPanel->setObjectName("InputPanel");
  auto* inputLayout = new QVBoxLayout(FInputPanel);
  inputLayout->setContentsMargins(4, 4, 4, 4);
  auto* toolBar = new QHBoxLayout();
  FColorCombo = new QComboBox(FInputPanel);
  FColorCombo->setObjectName("ColorCombo");
  FColorCombo->setToolTip("글꼴 색깔");
  for (const char* color : kEditorColors) {
    FColorCombo->addItem(ColorSwatch(ColorRefColor(color)), color);
  }
  // The last entry was made from its number like the others, so that it has a swatch; here the
  // number gives way to a text.
  FColorCombo->setItemText(FColorCombo->count() - 1, kCustomColorText);
  toolBar->addWidget(FColorCombo);
  for (const auto& [name, text] : {std::pair{"BoldButton", "B"}, std::pair{"ItalicButton", "I"},
                                   std::pair{"UnderlineButton", "U"}}) {
    auto* button = new QToolButton(FInputPanel);
    button->setObjectName(name);
    button->setText(text);
    toolBar->addWidget(button);
  }
  auto* fontSize = new QComboBox(FInputPanel);
  fontSize->setObjectName("FontSizeCombo");
  fontSize->addItems({"9", "10", "12", "14"});
  toolBar->addWidget(fontSize);
  auto* fontName = new QComboBox(FInputPanel);
  fontName->setObjectName("FontNameCombo");
  fontName->addItem("Noto Sans CJK KR");
  toolBar->addWidget(fontName);
  toolBar->addStretch(1);
  inputLayout->addLayout(toolBar);
  FEditor = new QTextEdit(FInputPanel);
  FEditor->setObjectName("Editor");
  FEditor->setFixedHeight(80);
  FEditor->installEventFilter(this);
  // Key presses arrive at the editor itself but drops at its viewport, so the filter has to watch
  // both.
  FEditor->viewport()->installEventFilter(this);
  inputLayout->addWidget(FEditor);
  auto* buttons = new QHBoxLayout();
  FTextInput = new QLineEdit(FInputPanel);
  FTextInput->setObjectName("TextInput");
  FTextInput->installEventFilter(this);
  buttons->addWidget(FTextInput, 1);
  QPushButton* image = Button(FInputPanel, "ImageButton", "이미지");
  QPushButton* pdf = Button(FInputPanel, "PdfButton", "PDF");
  QPushButton* remove = Button(FInputPanel, "DeleteButton", "삭제(F8)");
  QPushButton* send = Button(FInputPanel, "SendButton", "전송");
  for (QPushButton* b : {image, pdf, remove, send}) buttons->addWidget(b);
  inputLayout->addLayout(buttons);
  mainLayout->addWidget(FInputPanel);
  connect(image, &QPushButton::clicked, this, [this] {
    const std::string file = ChooseFile(this, "이미지 (*.png *.jpg *.jpeg *.gif)");
    if (!file.empty()) UploadFileWithPreview(file, TMsgUploadKind::ukImage);
  });
  connect(pdf, &QPushButton::clicked, this, [this] {
    const std::string file = ChooseFile(this, "PDF (*.pdf)");
    if (!file.empty()) UploadFileWithPreview(file, TMsgUploadKind::ukPDF);
  });
  connect(remove, &QPushButton::clicked, this, [this] { DeleteLastMsg(); });

  // A shortcut works once its action belongs to the window, hence addAction at the end. The window
  // context lets it act whichever control of this window has the focus.
  const auto action = [this](const char* name, const QKeySequence& key, auto&& slot) {
    auto* a = new QAction(this);
    a->setObjectName(name);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, slot);
    addAction(a);
  };
  action("RefreshAction", QKeySequence(Qt::Key_F5), [this] { RefreshMsgList(); });
  action("ClearCacheAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11),
         [this] { ClearBrowserCache(); });
  action("DeleteLastAction", QKeySequence(Qt::Key_F8), [this] {
    // The shortcut is there in both modes, while the delete button is hidden with the input area,
    // so the mode has to be tested here.
    if (FIsAdminMode) DeleteLastMsg();
  });

  // Labels and plain widgets have no click signal; eventFilter turns presses on them into moving
  // the window and switching.
  for (QObject* o : std::initializer_list<QObject*>{FTitlePanel, FTitleLabel, FSoundAlarmImage,
                                                    FAutoPopupImage}) {
    o->installEventFilter(this);
  }
  CreateBrowser();
  FPageControl->hide();
  FInputPanel->hide();
}

void TMsgForm::CreateBrowser() {
  FBrowser = new platform::qt::TEdgeBrowser(FPageArea);
  FBrowser->setObjectName("Browser");
  FPageArea->layout()->addWidget(FBrowser);
  // The main frame may show no other page than the messenger's own: any other address is cancelled
  // and handed to the outside. Frames within the page load without this test.
  FBrowser->SetOnNavigationStarting(
      [this](const platform::qt::TNavigationStartingArgs& args, bool& cancel) {
        if (!args.IsMainFrame || platform::SameText(args.Uri, FTargetURL)) return;
        cancel = true;
        messenger_ui::OpenOutsideAddress(args.Uri, "MsgBrowserNavigationStarting");
      });
  FBrowser->SetOnNewWindowRequested([](const std::string& uri, bool& handled) {
    // Set before the address is opened, so that the browser makes no window of its own even when
    // the opening fails.
    handled = true;
    try {
      messenger_ui::OpenOutsideAddress(uri, "MsgBrowserNewWindowRequested");
    } catch (const std::exception& e) {
      FormLog(std::string("MsgBrowserNewWindowRequested|Exception=") + e.what());
    }
  });
  FBrowser->SetOnNavigationCompleted([this](bool isSuccess, const std::string&) {
    // A failed navigation leaves the flag as it was. RunScript and the load timer both depend on
    // it.
    if (isSuccess) FWebPageLoaded = true;
  });
  FBrowser->SetOnWebMessageReceived(
      [this](const std::string& jsonText, bool wasString) { ProcessWebMessages(jsonText, wasString); });
  FBrowser->SetOnProcessFailed([](platform::qt::TWebProcessFailedKind kind) {
    FormLog(platform::Format("MsgBrowserProcessFailed|ProcessFailedKind=%d", static_cast<int>(kind)));
  });
  FBrowser->SetOnCreateWebViewCompleted([](bool success) {
    if (!success) FormLog("MsgBrowserCreateWebViewCompleted|Exception|the page host is missing");
  });
}

// ----- Showing -----

void TMsgForm::ShowForm(bool isAdminMode, TMessengerMsgType msgType, const Items::TCPExpertData& data) {
  // A window that is already up keeps its mode and channel: the arguments of this call are ignored
  // and the window just comes to the front.
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  // The setup steps below read the mode, the type and the channel from these fields, so they have
  // to be set first.
  FIsAdminMode = isAdminMode;
  FMessengerMsgType = msgType;
  FCPExpertData = data;
  const bool isExpert = msgType == TMessengerMsgType::mtExpert;
  // The two stock tabs belong to experts. They are hidden and not removed, so the same window can
  // show them later.
  FPageControl->setTabVisible(FPageControl->indexOf(FStockCompTab), isExpert);
  FPageControl->setTabVisible(FPageControl->indexOf(FTopPicksTab), isExpert);
  FPageControl->setCurrentIndex(0);
  SetupMenu();
  SetupCaption();
  // Puts the browser into its place for this mode before the page is opened in it.
  LayoutByMode();
  FBrowser->Navigate(FTargetURL);
  UpdateSwitchPictures();
  show();
  // The answer may come sooner than the page. The load timer then holds the drawing back until
  // both are there.
  RefreshMsgList();
  const TMessengerMQTTClient* mqtt = platform::Singleton<TMessengerMQTTClient>::TryInstance();
  // INT_MAX milliseconds are more than 24 days, so in practice the notice stays until another
  // toast replaces it or the window closes.
  if (mqtt == nullptr || !mqtt->IsConnected()) ShowToast(kMsgDisconnected, INT_MAX);
}

void TMsgForm::SetupMenu() {
  // The menu is built anew for each channel; without the clearing, the entries of the channel
  // before would stay.
  FMenu->clear();
  const auto add = [this](const std::string& caption, int menuItemId) {
    QAction* item = FMenu->addAction(QString::fromStdString(caption));
    connect(item, &QAction::triggered, this, [this, menuItemId] { SendMenuItem(menuItemId); });
  };
  add("라이브방송", miLiveStream);
  add("TOP공략주", miTopPicks);
  add("종목압축", miStockComp);
  const std::string filterName = Items::KWFilterItems().FilterName(ExpId());
  if (!filterName.empty()) add(filterName, miFilter);
  // An expert without a web address gets neither the menu entry nor the button, so the two cannot
  // contradict each other.
  const bool hasHome = !ExpertChannelUrl(ExpId()).empty();
  if (hasHome) add("전문가 홈", miHome);
  FHomeButton->setVisible(hasHome);
}

void TMsgForm::SetupCaption() {
  std::string caption;
  const std::string& cpName = FCPExpertData.CpName;
  const std::string& expName = FCPExpertData.ExpName;
  switch (FMessengerMsgType) {
    case TMessengerMsgType::mtMarketConditions:
      caption = FIsAdminMode ? platform::Format("[소속회사] %s %s", cpName, "")
                             : platform::Format("[%s] %s %s", cpName, "시황 브리핑", "");
      break;
    case TMessengerMsgType::mtExpert:
      caption = FIsAdminMode ? platform::Format("[%s] %s %s", "전문가", expName, "")
                             : platform::Format("[%s] %s %s", expName, "전문가 브리핑", "");
      break;
    default:
      caption = "시황 브리핑";
      break;
  }
  // The caption is set twice, for the system and for the title bar drawn here. OpenImageViewer
  // reads it back from the window title.
  setWindowTitle(QString::fromStdString(caption));
  FTitleLabel->setText(QString::fromStdString(caption));
}

void TMsgForm::LayoutByMode() {
  QWidget* host = FIsAdminMode ? FMessengerTab : FPageArea;
  // One browser serves both modes and is moved between them. setParent() hides a widget, which is
  // why show() has to follow; with the right parent already there, nothing is done.
  if (FBrowser->parentWidget() != host) {
    FBrowser->setParent(host);
    host->layout()->addWidget(FBrowser);
    FBrowser->show();
  }
  FPageArea->setVisible(!FIsAdminMode);
  FPageControl->setVisible(FIsAdminMode);
  FInputPanel->setVisible(FIsAdminMode);
  // Files can be dropped in administrator mode alone, and dropEvent tests the mode once more.
  setAcceptDrops(FIsAdminMode);
}

void TMsgForm::UpdateSwitchPictures() {
  const std::string& cpId = FCPExpertData.CpId;
  // The numbers are those of SwitchPicture: 0 and 1 for the sound, 2 and 3 for the popup.
  FSoundAlarmImage->setPixmap(
      SwitchPicture(MessengerSettings().IsSoundAlarmEnabled(cpId, ExpId()) ? 1 : 0));
  FAutoPopupImage->setPixmap(
      SwitchPicture(MessengerSettings().IsAutoPopupEnabled(cpId, ExpId()) ? 3 : 2));
}

void TMsgForm::ToggleSoundAlarm() {
  const std::string& cpId = FCPExpertData.CpId;
  // Stores the opposite of the present answer. A channel without an entry counts as on, so its
  // first click switches the sound off.
  MessengerSettings().SetSoundAlarmEnabled(cpId, ExpId(),
                                           !MessengerSettings().IsSoundAlarmEnabled(cpId, ExpId()));
  MessengerSettings().SaveSettings();
  // Reads the settings again instead of passing the new value on, so the pictures show what is
  // really stored.
  UpdateSwitchPictures();
}

void TMsgForm::ToggleAutoPopup() {
  const std::string& cpId = FCPExpertData.CpId;
  MessengerSettings().SetAutoPopupEnabled(cpId, ExpId(),
                                          !MessengerSettings().IsAutoPopupEnabled(cpId, ExpId()));
  MessengerSettings().SaveSettings();
  UpdateSwitchPictures();
}

// ----- Messages of the clients -----

void TMsgForm::Subscribe() {
  FSubscriptions.Add<TMsgMessengerMsgAdded>(
      [this](const TMsgMessengerMsgAdded& added) { DoMsgAdded(added.Value1, added.Value2); });
  FSubscriptions.Add<TMsgMessengerMsgListReceived>(
      [this](const TMsgMessengerMsgListReceived& list) {
        DoMsgListReceived(list.Value1, list.Value2);
      });
  FSubscriptions.Add<TMsgMessengerMsgDelete>(
      [this](const TMsgMessengerMsgDelete& m) { DoMsgDelete(m.Value()); });
  FSubscriptions.Add<TMsgMessengerClearCache>(
      [this](const TMsgMessengerClearCache&) { ClearBrowserCache(); });
  // The list drew the default icon while its address was checked: it is drawn again with the
  // icon, once the page is there (the load timer gathers several answers into one drawing).
  FSubscriptions.Add<TMsgMessengerIconFound>([this](const TMsgMessengerIconFound&) {
    if (isVisible()) FLoadTimer->start();
  });
  FSubscriptions.Add<TMsgMessengerConnected>([this](const TMsgMessengerConnected& m) {
    // Just a successful connection is reported here; the loss of one has a message of its own
    // below.
    if (m.Value()) ShowToast(kMsgConnected, kConnectedToastMs);
  });
  FSubscriptions.Add<TMsgMessengerDisconnected>(
      [this](const TMsgMessengerDisconnected&) { ShowToast(kMsgDisconnected, INT_MAX); });
}

// Only sends the request. The answer comes later as a message and is taken up by
// DoMsgListReceived.
void TMsgForm::RefreshMsgList() { MessengerClient().SendReqMsgList(FCPExpertData.CpId, ExpId()); }

void TMsgForm::DoMsgListReceived(const std::string& cpId, const std::string& chId) {
  // The message is not addressed to one window, so a window has to pick out its own channel by
  // both ids.
  if (cpId != FCPExpertData.CpId || chId != ExpId()) return;
  // Starting a running timer begins its interval again, so several answers close together lead to
  // one drawing.
  FLoadTimer->start();
}

void TMsgForm::OnLoadTimer() {
  // Returns without stopping the timer, so the next tick tries again, and so on until the page has
  // loaded.
  if (!FWebPageLoaded) return;  // the list waits for the page
  FLoadTimer->stop();
  ShowMsgList();
}

void TMsgForm::ShowMsgList() {
  // Clears the page first, so that a second drawing does not show the messages twice.
  RunScript(kMsgClearScript);
  RunScript(kMsgBeginUpdateScript);
  try {
    // Taken once for the whole list: AddMsgScript shortens the date of a message from the same
    // day, and a drawing that runs over midnight should not mix two days.
    const platform::TDateTime now = platform::Now();
    MessengerMsgItemsCore().Iterate(
        FCPExpertData.CpId, ExpId(), false,
        [this, now](const std::string&, const std::string&, const TMessengerMsg& msg, bool&) {
          // The walk goes from the highest id down and passes true here, while a single new
          // message is added with false in DoMsgAdded. The flag and the direction of the walk
          // belong together.
          RunScript(AddMsgScript(msg, IconURL(msg), true, now));
        });
  } catch (const std::exception& e) {
    FormLog(std::string("ShowMsgList|Exception=") + e.what());
  }
  // Stands behind the handler, so the page leaves its update state even when the walk broke off
  // with an exception.
  RunScript(kMsgEndUpdateScript);
  // Scrolls when control is back in the event loop, after the scripts above have been handed over.
  // With this as the context, the call falls away if the window is deleted first.
  QTimer::singleShot(0, this, [this] { RunScript(kMsgScrollDownScript); });
}

bool TMsgForm::BelongsHere(const TMessengerMsg& msg) const {
  // The type decides which id counts: a market message needs the company to match whatever its
  // channel, an expert message needs the expert alone. Messages of any other type are let through.
  switch (msg.InfoData.MsgType) {
    case TMessengerMsgType::mtMarketConditions: return msg.InfoData.CpId == FCPExpertData.CpId;
    case TMessengerMsgType::mtExpert: return msg.InfoData.ChId == ExpId();
    default: return true;
  }
}

std::string TMsgForm::IconURL(const TMessengerMsg& msg) {
  if (msg.InfoData.MsgType == TMessengerMsgType::mtExpert) {
    return MessengerClient().GetExpertIconLinkFinal(msg.InfoData.CpId, msg.InfoData.ChId);
  }
  return MessengerClient().GetCpIconLinkFinal(msg.InfoData.CpId);
}

void TMsgForm::DoMsgAdded(const std::string&, const TMessengerMsg& msg) {
  if (!BelongsHere(msg)) return;
  RunScript(AddMsgScript(msg, IconURL(msg), false, platform::Now()));
  // Asks for attention in the task bar, which is pointless while the user is already in this
  // window.
  if (!isActiveWindow()) QApplication::alert(this);
}

void TMsgForm::DoMsgDelete(const TMessengerMsgDeleteResp& resp) {
  if (resp.CpId != FCPExpertData.CpId || resp.ChId != ExpId()) return;
  RunScript(DelMsgScript(resp.CpId, resp.ChId, resp.MsgId));
  FormLog("DoMsgMessengerMsgDelete|" + resp.ToJson());
}

void TMsgForm::RunScript(const std::string& script) {
  // Before that the page's functions do not exist yet. The script is dropped and not queued; the
  // list is complete all the same, because OnLoadTimer waits for this flag before it draws.
  if (!FWebPageLoaded) return;
  FBrowser->ExecuteScript(script);
}

void TMsgForm::ShowToast(const std::string& text, int autoCloseMs) {
  // One toast at a time: the notice about a lost connection would otherwise stay under the one
  // about the new connection.
  if (FToastForm) FToastForm->close();
  // The leading :: is needed, because inside the class the plain name means this method with its
  // two parameters.
  FToastForm = ::ShowToast(this, text, autoCloseMs, kToastAlpha, false);
}

void TMsgForm::ClearBrowserCache() { FBrowser->ClearBrowserCache(); }

// ----- The page's web messages -----

void TMsgForm::ProcessWebMessages(const std::string& jsonText, bool) {
  try {
    TJsonObject object;
    // Whatever is not the Base64 text of a JSON object is passed over without a log entry.
    if (!DecodeMsgWebMessage(jsonText, object)) return;
    FormLog("ProcessWebMessages|" + object.dump());
    ProcessWebObject(object);
  } catch (const std::exception& e) {
    FormLog(std::string("MsgBrowserWebMessageReceived|Exception=") + e.what());
  }
}

void TMsgForm::ProcessWebObject(const TJsonObject& object) {
  // An object with "cmd" is a command, and its other parts are not looked at. Without "cmd", the
  // image, the document and the stock code are tested one after another, so one object can open
  // several things.
  if (object.contains("cmd")) {
    const int64_t cmd = IntMember(object, "cmd");
    if (cmd == kWebCmdDelete) {
      const int64_t msgId = IntMember(object, "msgId");
      // A missing or unreadable id arrives here as 0 and is refused, as is a request from a window
      // in user mode.
      if (msgId <= 0 || !FIsAdminMode) return;
      if (client_detail::ConfirmYes(kAskDeleteSelected)) {
        // The channel is the window's own; from the page comes nothing but the message id.
        MessengerClient().SendReqMsgDelete(FCPExpertData.CpId, ExpId(), msgId);
      }
    } else if (cmd == kWebCmdStockLink) {
      const std::string stockCode = TextMember(object, "sc");
      if (!stockCode.empty()) SendStockLink(stockCode);
    }
    return;
  }
  if (const TJsonObject* img = ObjectMember(object, "img")) {
    const std::string imageURL = TextMember(*img, "imgURL");
    if (!imageURL.empty()) OpenImageViewer(imageURL);
  }
  if (const TJsonObject* pdf = ObjectMember(object, "pdf")) {
    const std::string pdfURL = TextMember(*pdf, "pdfURL");
    const auto intLink = pdf->find("pdfIsIntLink");
    // The type is tested before get<bool>(), which throws on other types. A missing flag and
    // values such as 1 or "true" count as false.
    const bool isIntLink = intLink != pdf->end() && intLink->is_boolean() && intLink->get<bool>();
    if (!pdfURL.empty()) OpenPdf(pdfURL, isIntLink);
  }
  const std::string stockCode = TextMember(object, "sc");
  if (!stockCode.empty()) SendStockLink(stockCode);
}

void TMsgForm::OpenPdf(const std::string& url, bool isIntLink) {
  // Documents marked as internal or lying on the application server are downloaded and opened as a
  // local file. The others go outside as an address.
  if (!isIntLink && !messenger_ui::IsAppServerAddress(url)) {
    messenger_ui::OpenOutsideAddress(url, "MsgPdf");
    return;
  }
  struct TDownload {
    THttpResult Result;
    std::string Content;
  };
  // The first function does the download and holds just a copy of the address. The second takes
  // the result; neither touches the window, which may be closed in the meantime.
  RunInBackground<TDownload>(
      FWorkers,
      [url] {
        TDownload download;
        std::string fileName;
        download.Result = HttpGetFile(url, &download.Content, fileName, "");
        return download;
      },
      [url](TDownload download) {
        if (!download.Result.IsOk()) {
          FormLog("MsgPdf|Download failed|" + url);
          return;
        }
        // The six X are replaced by a part that makes the name unique. The ending stays, so that
        // the system can find a program for PDF files.
        QTemporaryFile file(QDir::temp().filePath("TavuMsgXXXXXX.pdf"));
        // The file has to outlast this function, because another program opens it after the object
        // here is gone.
        file.setAutoRemove(false);
        // A file written in part, on a full disk for example, counts as a failure and is not
        // opened.
        if (!file.open() ||
            file.write(download.Content.data(), static_cast<qint64>(download.Content.size())) !=
                static_cast<qint64>(download.Content.size())) {
          FormLog("MsgPdf|The temporary file cannot be written");
          return;
        }
        // Closing writes out what is still buffered, so it has to come before another program
        // reads the file.
        file.close();
        messenger_ui::OpenLocalFile(file.fileName().toStdString());
      });
}

void TMsgForm::OpenImageViewer(const std::string& imageURL) {
  auto* viewer = new TMsgImageViewerForm();
  viewer->ShowForm(imageURL, windowTitle().toStdString());
}

void TMsgForm::SendStockLink(const std::string& stockCode) {
  platform::TMessageManager::DefaultManager().SendMessage(this, TMsgStockLink(stockCode));
}

void TMsgForm::SendMenuItem(int menuItemId) {
  platform::TMessageManager::DefaultManager().SendMessage(
      this, TMsgMessengerMenuItem(TMessengerMenuItemData::Create(menuItemId, ExpId())));
}

// ----- Administrator tools -----

void TMsgForm::DeleteLastMsg() {
  int64_t lastId = 0;
  MessengerMsgItemsCore().Iterate(
      FCPExpertData.CpId, ExpId(), false,
      [&lastId](const std::string&, const std::string&, const TMessengerMsg& msg, bool& stop) {
        // The walk starts at the highest id and stops at once: with the messages 3, 7 and 9 this
        // gives 9.
        lastId = msg.InfoData.MsgId;
        stop = true;
      });
  // 0 means that the channel holds no message; the user is then not asked at all.
  if (lastId == 0 || !client_detail::ConfirmYes(kAskDeleteLast)) return;
  MessengerClient().SendReqMsgDelete(FCPExpertData.CpId, ExpId(), lastId);
}

void TMsgForm::UploadFileWithPreview(const std::filesystem::path& file, TMsgUploadKind kind) {
  // With an error code the check answers false for an unreadable path instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || !IsUploadableFile(file, kind)) {
    FormLog("UploadFile|Refused|" + file.string());
    return;
  }
  // The window is dimmed while the preview is up.
  auto* dim = new QWidget(this, Qt::FramelessWindowHint | Qt::Tool);
  dim->setObjectName("DimForm");
  dim->setAttribute(Qt::WA_DeleteOnClose);
  dim->setStyleSheet("background: black;");
  dim->setWindowOpacity(kDimAlpha / 255.0);
  // The dimming sheet is a window of its own and is placed in screen coordinates, so the corner of
  // this window has to be converted.
  dim->setGeometry(QRect(mapToGlobal(QPoint(0, 0)), size()));
  dim->show();
  TPreviewImageForm preview(this);
  const bool isPDF = kind == TMsgUploadKind::ukPDF;
  // Returns when the user has decided, so the sheet stays up for as long as the preview and is
  // closed, and thereby deleted, right after it.
  const int result = preview.ShowForm(file.string(), this, isPDF, FInputPanel->height() - 10);
  dim->close();
  if (result != TPreviewImageForm::kResultSend) return;
  std::string desc = preview.Desc();
  if (isPDF && desc.empty()) desc = file.filename().string();
  UploadFile(file, kind, desc);
}

void TMsgForm::UploadFile(const std::filesystem::path& file, TMsgUploadKind kind,
                          const std::string& desc, bool removeAfterUpload) {
  // Everything the upload needs is read here and copied, so the background work does not depend on
  // the fields of a window that may close or change.
  const std::string cpId = FCPExpertData.CpId;
  const std::string chId = ExpId();
  const double timeStamp = platform::Now();
  const std::string url = ImageUploadURL();
  const TMessengerUploadAccount account = MessengerSettings().UploadAccount();
  // Becomes null when the window is deleted, which the finishing function tests before it calls
  // UploadFinished.
  QPointer<TMsgForm> self(this);
  // An empty path means that the file stays. That is so for files the user picked; a pasted image
  // has a temporary file, which must go after the upload.
  const std::filesystem::path removeFile = removeAfterUpload ? file : std::filesystem::path();
  RunInBackground<TMsgUploadResult>(
      FWorkers,
      [=] { return UploadMsgFile(file, kind, cpId, chId, timeStamp, url, account); },
      [self, desc, removeFile](TMsgUploadResult result) {
        if (self) {
          self->UploadFinished(result, removeFile);
        } else if (!removeFile.empty()) {
          std::error_code ec;
          std::filesystem::remove(removeFile, ec);
        }
      });
}

void TMsgForm::UploadFinished(const TMsgUploadResult& result,
                              const std::filesystem::path& removeFile) {
  // Stands before the test for success, so the temporary file goes after a failed upload too.
  if (!removeFile.empty()) {
    std::error_code ec;
    std::filesystem::remove(removeFile, ec);
  }
  ++FUploadsFinished;
  if (!result.Sent) {
    FormLog("UploadFile|Failed|" + result.Error);
    return;
  }
  FormLog("UploadFile|" + result.ResponseText);
  // The message composer takes the address; it has nothing to do with it in this build.
  if (result.HasResp && !result.Resp.URL.empty()) FLastUploadResp = result.Resp;
}

// The answer tells eventFilter whether the paste is dealt with. It is false just when the
// clipboard gives no image, and the field then pastes by itself; a cancelled preview or a file
// error still counts as dealt with.
bool TMsgForm::PasteClipboardImage() {
  const QImage image = QApplication::clipboard()->image();
  if (image.isNull()) return false;
  // A private file of its own (0600), not a fixed name anyone could have prepared.
  QTemporaryFile file(QDir::temp().filePath("_TempClipboardImageXXXXXX.png"));
  // The upload reads the file by its path after this function has returned, so its removal is left
  // to the steps below and to the upload.
  file.setAutoRemove(false);
  if (!file.open() || !image.save(&file, "PNG")) {
    FormLog("PasteClipboardImage|The temporary file cannot be written");
    file.remove();
    return true;
  }
  file.close();
  const std::filesystem::path path = file.fileName().toStdString();
  TPreviewImageForm preview(this);
  const int result = preview.ShowForm(path.string(), this, false, FInputPanel->height() - 10);
  // Without an upload nobody else would remove the file.
  if (result != TPreviewImageForm::kResultSend) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return true;
  }
  // The true hands the file over: from here on the end of the upload removes it, whether it
  // succeeded or not.
  UploadFile(path, TMsgUploadKind::ukImage, preview.Desc(), true);
  return true;
}

bool TMsgForm::SaveLiveStream() {
  // Names the first field that is missing and puts the cursor there. It returns false, so that
  // each test can end the function in one line.
  const auto refuse = [](const char* text, QWidget* field) {
    client_detail::ShowTimedMessage(text, kValidationMsgMs);
    field->setFocus();
    return false;
  };
  const QString title = FLiveTitleEdit->text().trimmed();
  if (title.isEmpty()) return refuse(kNeedTitle, FLiveTitleEdit);
  if (FLiveLinkEdit->text().trimmed().isEmpty()) return refuse(kNeedLink, FLiveLinkEdit);
  if (FLiveDateEdit->date() == FLiveDateEdit->minimumDate()) {
    return refuse(kNeedDate, FLiveDateEdit);
  }
  // The entry is complete; what becomes of it is not decided in this build.
  return true;
}

// ----- Events -----

void TMsgForm::dragEnterEvent(QDragEnterEvent* event) {
  if (FIsAdminMode && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMsgForm::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Of several dropped files the first one counts. An address from the web is refused, since the
  // upload needs a local file.
  if (!FIsAdminMode || urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  // Copied out of the event, which no longer exists when the timer below fires.
  const std::filesystem::path file = urls.first().toLocalFile().toStdString();
  // After the drop has returned to its source.
  QTimer::singleShot(0, this, [this, file] { UploadFileWithPreview(file, TMsgUploadKind::ukImage); });
}

// True ends an event here; false lets the control handle it as usual.
bool TMsgForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    if (watched == FTitlePanel || watched == FTitleLabel) {
      // There is no native window handle before the window has been created, hence the test. The
      // system then does the moving.
      if (QWindow* window = windowHandle()) window->startSystemMove();
      return true;
    }
    if (watched == FSoundAlarmImage) {
      ToggleSoundAlarm();
      return true;
    }
    if (watched == FAutoPopupImage) {
      ToggleAutoPopup();
      return true;
    }
  }
  if (watched == FEditor->viewport() && event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    // Left to itself, the editor would take a dropped file as text to insert. Drops without
    // addresses go on to it.
    if (drop->mimeData()->hasUrls()) {
      dropEvent(drop);
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress &&
      (watched == FEditor || watched == FTextInput || watched == FLiveTitleEdit)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    if (watched == FLiveTitleEdit) {
      if (ctrl && key->key() == Qt::Key_V) {
        // The filter sees the key before the field does, so there is nothing to trim yet. The
        // timer runs after the paste, and the false below lets the paste take place.
        QTimer::singleShot(0, this, [this] { FLiveTitleEdit->setText(FLiveTitleEdit->text().trimmed()); });
      }
      return false;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !ctrl && !shift) {
      return true;  // the send action, which sends nothing in this build
    }
    // Takes over the paste when the clipboard offers an image; copied text goes on to the field.
    if (ctrl && key->key() == Qt::Key_V && QApplication::clipboard()->mimeData()->hasImage()) {
      return PasteClipboardImage();
    }
  }
  return QWidget::eventFilter(watched, event);
}
