#pragma once
// TMainForm (MainForm()): the program's main window, a borderless tool bar that opens every
// screen through MainActionList()'s actions (bar buttons, drop-down menus, hotkeys of every
// window), builds the partner-expert menu once both of its lists have loaded, reacts to the
// in-process messages of pushes, stock links, messenger messages and live broadcasts, reopens the
// last run's windows and, when it closes, saves them and ends the session. It owns none of the
// screens: each is opened through FormRegistry(). UI thread only.

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/forms/chart_page/stock_code_mru.h"
#include "app/forms/main_window.h"
#include "app/foundation/event_bus_ex.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TMsgCustomItemChange;
class TMsgDayCandles;
class TMsgPush;
class TStockBoxList;
class TStockListForm;
struct TMessengerMsg;
struct TPushMsgInfo;

// The partner-expert menu's item types, in the order of their captions.
enum class TKivoHTSMenItemType {
  kmtPartner,
  kmtTopTargetStocks,
  kmtStockComp,
  kmtMessenger,
  kmtKWFilter,
  kmtPartnerHome,
  kmtLiveStream
};

// "파트너", "TOP공략주", "종목압축", "파트너 브리핑", "종목검색", "파트너 홈", "라이브방송".
std::string KivoHTSMenItemTypeText(TKivoHTSMenItemType type);

// One item of the partner-expert menu: an action that carries what its click needs. It does
// nothing until the menu's builder connects its click.
class TKivoHTSMenuItem final : public QAction {
 public:
  TKivoHTSMenuItem(TKivoHTSMenItemType menuType, const QString& caption, QObject* parent);

  TKivoHTSMenItemType FMenuType;
  std::string FExpId;
  std::string FCpId;
  std::string FCpName;
  int FKWFilterId = 0;
  std::string FKWFilterName;
  std::string FExpHomeUrl;
};

class TMainForm final : public QWidget, public IMainWindow {
 public:
  static constexpr char kFormName[] = "MainForm";
  static constexpr char kCaption[] = "TAVU ";
  static constexpr int kClientWidth = 1272;
  static constexpr int kClientHeight = 37;
  static constexpr unsigned kFormColor = 0xF5F6FA;
  static constexpr unsigned kButtonColor = 0xFF4A4A;
  static constexpr unsigned kMyMenuButtonColor = 0x187CFF;
  static constexpr int kButtonHeight = 27;
  // Left and right of every bar button.
  static constexpr int kButtonMargin = 3;
  static constexpr char kMessengerSoundFile[] = "messenger_new_msg.wav";
  static constexpr int kStockComboWidth = 72;
  static constexpr int kStockListHeight = 320;
  // The list opens below the box by its height and these pixels.
  static constexpr int kStockListDrop = 4;

  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  void UpdateExpertsButton();
  void ApplyProductUI();
  void ApplyStayOnTop() override;
  QScreen* MainScreen() const override;
  void CheckKivoHTSPartnerMenuUI();
  // False, with the notice shown, for an empty expert id.
  bool CheckExpId(const std::string& expId);

  bool IsKivoHTSPartnetMenusProcessed() const { return FIsKivoHTSPartnetMenusProcessed; }
  QMenu* TopPicksPopupMenu() const { return FTopPicksPopupMenu; }
  QMenu* StockThemesPopupMenu() const { return FStockThemesPopupMenu; }
  QWidget* ExpertsButton() const;
  QWidget* MainPanel() const { return FMainPanel; }
  int NewFormWidth() const { return FNewFormWidth; }

  // ----- The stock box and its history -----
  // Puts a known code on top of the box's history, stores it as the setting and saves the file.
  void AddStockCodeMRU(const std::string& stockCode);
  void SaveStockCodeMRU();
  // Refills the box from the history file, dropping codes the master no longer knows.
  void LoadStockCodeMRU();
  // Makes a code current: its chart, the history and the notice to the other windows.
  void SetStockCode(const std::string& stockCode);
  void ShowStockList(bool clearText);
  TStockListForm& GetStockListForm();
  bool IsStockListFormShowing() const;
  void FreeStockListForm();
  void MoveStockComboCaretToEnd();
  const std::string& StockCode() const { return FStockCode; }
  QComboBox* StockComboBox() const { return FStockComboBox; }
  const std::vector<std::string>& StockCodeMRU() const { return FStockCodeMRU.Codes(); }
  TStockListForm* StockListForm() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUI();
  QPushButton* AddBarButton(const char* name, const char* caption, unsigned color, int width);
  QToolButton* AddMenuButton(const char* name, const char* caption, int width, QMenu* menu,
                             const char* actionName, bool splitButton);
  void BindToAction(QAbstractButton* button, const char* actionName);
  QMenu* NewMenu(const char* name, const std::vector<const char*>& actionNames);
  void LayoutBar();
  void InitUI();
  void BindOwnActions();
  void StartMessenger();
  void SubscribeMessages();
  void UnsubscribeMessages();
  void Destroy();

  void ShowExpert();
  void ShowLiveStream();
  void ShowMCBriefing();
  void ShowXPBriefing(const std::string& expId);
  void PlayMessengerSound();
  void DoKivoHTSExpertMenuClick(TKivoHTSMenuItem* item);
  void DoMsgPush(const TMsgPush& msg);
  void DoMsgMessengerMsgAdded(const TMessengerMsg& msg);
  void DoMsgCustomItemsLoaded(int dataId);
  void DoMsgStockLink(const std::string& text);
  // The stock box's history, and the stocks the messenger links in its messages.
  void DoMsgStockItemsReceived();
  void DoMsgNotiPushClick(const TPushMsgInfo& info);
  void DoMsgCustomItemChange(const TMsgCustomItemChange& msg);
  void DoMsgMessengerMenuItem(int menuItemId, const std::string& expId);
  void DoMsgDayCandles(const TMsgDayCandles& msg);
  void DoMsgCheDataRemote(const std::string& stockCode);
  void StockComboBoxChange();
  bool StockComboBoxKeyDown(int key);
  void SearchStockButtonClick();

  QWidget* FMainPanel = nullptr;
  QLabel* FLogoImage = nullptr;
  std::vector<QWidget*> FBarButtons;  // left to right
  std::vector<QWidget*> FRightButtons;
  QToolButton* FExpertsButton = nullptr;
  QMenu* FStockThemesPopupMenu = nullptr;
  QMenu* FIndexChartPopupMenu = nullptr;
  QMenu* FTopPicksPopupMenu = nullptr;
  QMenu* FTradingPopupMenu = nullptr;
  QMenu* FTreeMapChartPopupMenu = nullptr;
  QAction* FSearchStockSeparator = nullptr;

  QComboBox* FStockComboBox = nullptr;
  std::string FStockCode;
  std::string FStockCodeMRUFileName;
  ChartPage::TStockCodeMRU FStockCodeMRU;
  std::unique_ptr<TStockBoxList> FStockListForm;
  bool FDisableEvent = false;
  int FLeftPressHookId = 0;
  int FNewFormWidth = kClientWidth;
  bool FIsKivoHTSPartnetMenusProcessed = false;
  bool FShown = false;
  bool FDestroyed = false;
  platform::TMessageSubscriptions FSubscriptions;
  TEventBusSubscriptions FBusSubscriptions{this};
};

// The main window if it exists; never creates it.
TMainForm* ExistingMainForm();
// The main window, created on first call; closing it frees it.
TMainForm& MainForm();
