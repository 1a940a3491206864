#pragma once
// TMsgForm: the messenger window of one company (market-conditions briefing) or one expert. Its
// page "/TAVU/msg/msg.html" draws the messages; the window feeds it the channel's messages from
// the store through `tavuMsg` calls (none before the page has loaded) and handles the page's web
// messages. In administrator mode it adds the channel tools (deleting, picture and PDF uploads)
// and the content tabs. The window frees itself when closed. User-interface thread only.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/client/messenger/messenger_types.h"
#include "app/client/messenger/ui/msg_upload.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/json_types.h"
#include "app/foundation/ui/toast_form.h"
#include "platform/message_subscriptions.h"
#include "platform/workers.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class QTreeWidget;
namespace platform::qt {
class TEdgeBrowser;
}

class TMsgForm : public QWidget {
 public:
  static constexpr int kLoadTimerMs = 100;
  static constexpr int kConnectedToastMs = 2000;
  static constexpr int kToastAlpha = 200;
  static constexpr int kDimAlpha = 150;
  static constexpr int kAlertCount = 10;
  static constexpr const char* kPagePath = "/TAVU/msg/msg.html";
  static constexpr const char* kFormName = "MsgForm";

  // The menu items sent to the main window.
  enum TMenuItemId { miLiveStream = 0, miTopPicks = 1, miStockComp = 2, miFilter = 3, miHome = 4 };

  // Called from the destructor with the window being destroyed (the registry of windows,
  // msg_form_core.h, takes its entry out).
  using TFormDestroyEvent = std::function<void(TMsgForm* form)>;

  explicit TMsgForm(QWidget* parent = nullptr);
  ~TMsgForm() override;

  void SetOnFormDestroy(TFormDestroyEvent event) { FOnFormDestroy = std::move(event); }

  // Brings a showing window to the front; otherwise sets it up for the channel and shows it.
  void ShowForm(bool isAdminMode, TMessengerMsgType msgType, const Shared::Data::Items::TCPExpertData& data);

  const std::string& ExpId() const { return FCPExpertData.ExpId; }
  const Shared::Data::Items::TCPExpertData& CPExpertData() const { return FCPExpertData; }
  TMessengerMsgType MessengerMsgType() const { return FMessengerMsgType; }
  bool IsAdminMode() const { return FIsAdminMode; }
  const std::string& TargetURL() const { return FTargetURL; }
  bool WebPageLoaded() const { return FWebPageLoaded; }
  platform::qt::TEdgeBrowser* Browser() const { return FBrowser; }
  TToastForm* ToastForm() const { return FToastForm; }
  QMenu* Menu() const { return FMenu; }

  // ----- Actions -----
  void RefreshMsgList();                   // "새로고침" (F5)
  void ClearBrowserCache();                // "브라우저 캐시 삭제" (Ctrl+Shift+F11)
  void DeleteLastMsg();                    // "삭제(F8)", administrator mode
  void ToggleSoundAlarm();
  void ToggleAutoPopup();
  // Dims the window, previews the file and uploads it when the preview says send.
  void UploadFileWithPreview(const std::filesystem::path& file, TMsgUploadKind kind);
  // Uploads the file with the description; the answer arrives on the loop.
  void UploadFile(const std::filesystem::path& file, TMsgUploadKind kind,
                  const std::string& desc, bool removeAfterUpload = false);
  // Ctrl+V with a bitmap on the clipboard: the picture goes through a private temporary file.
  bool PasteClipboardImage();
  // "저장" of the live-stream tab: true when the entry is complete.
  bool SaveLiveStream();

  // The last upload's answer (the message composer's input).
  const TMessengerMsgFileUploadResp& LastUploadResp() const { return FLastUploadResp; }
  int UploadsFinished() const { return FUploadsFinished; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void CreateBrowser();
  void SetupMenu();
  void SetupCaption();
  void LayoutByMode();
  void UpdateSwitchPictures();
  void Subscribe();

  void RunScript(const std::string& script);
  void ShowMsgList();
  void OnLoadTimer();
  bool BelongsHere(const TMessengerMsg& msg) const;
  std::string IconURL(const TMessengerMsg& msg);
  void ShowToast(const std::string& text, int autoCloseMs);

  void ProcessWebMessages(const std::string& jsonText, bool wasString);
  void ProcessWebObject(const TJsonObject& object);
  void OpenPdf(const std::string& url, bool isIntLink);
  void OpenImageViewer(const std::string& imageURL);
  void SendStockLink(const std::string& stockCode);
  void SendMenuItem(int menuItemId);
  void UploadFinished(const TMsgUploadResult& result, const std::filesystem::path& removeFile);

  void DoMsgAdded(const std::string& channelId, const TMessengerMsg& msg);
  void DoMsgListReceived(const std::string& cpId, const std::string& chId);
  void DoMsgDelete(const TMessengerMsgDeleteResp& resp);

  TFormDestroyEvent FOnFormDestroy;
  Shared::Data::Items::TCPExpertData FCPExpertData;
  TMessengerMsgType FMessengerMsgType = TMessengerMsgType::mtNone;
  bool FIsAdminMode = false;
  std::string FTargetURL;
  bool FWebPageLoaded = false;
  QPointer<TToastForm> FToastForm;
  TMessengerMsgFileUploadResp FLastUploadResp;
  int FUploadsFinished = 0;

  // Controls, in the order of the window's design.
  QWidget* FTitlePanel = nullptr;
  QLabel* FTitleLabel = nullptr;
  QLabel* FSoundAlarmImage = nullptr;
  QLabel* FAutoPopupImage = nullptr;
  QToolButton* FLiveStreamButton = nullptr;
  QToolButton* FTopPicksButton = nullptr;
  QToolButton* FStockCompButton = nullptr;
  QToolButton* FHomeButton = nullptr;
  QToolButton* FMenuButton = nullptr;
  QMenu* FMenu = nullptr;
  QWidget* FPageArea = nullptr;  // user mode: the page fills it
  QTabWidget* FPageControl = nullptr;
  QWidget* FMessengerTab = nullptr;
  QWidget* FLiveStreamTab = nullptr;
  QWidget* FStockCompTab = nullptr;
  QWidget* FTopPicksTab = nullptr;
  QWidget* FPushTab = nullptr;
  platform::qt::TEdgeBrowser* FBrowser = nullptr;
  QWidget* FInputPanel = nullptr;
  QComboBox* FColorCombo = nullptr;
  QTextEdit* FEditor = nullptr;
  QLineEdit* FTextInput = nullptr;
  QLineEdit* FLiveTitleEdit = nullptr;
  QLineEdit* FLiveLinkEdit = nullptr;
  QDateEdit* FLiveDateEdit = nullptr;
  QComboBox* FLiveKindCombo = nullptr;
  QComboBox* FStockCombo1 = nullptr;
  QComboBox* FStockCombo2 = nullptr;
  QTimer* FLoadTimer = nullptr;
  // After the state its handlers touch; the controls go later still, with the window's children.
  platform::TMessageSubscriptions FSubscriptions;
  platform::Workers FWorkers;  // downloads and uploads, joined when the window goes
};
