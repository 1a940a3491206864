#pragma once
// TMyPageForm (MyPageForm()): the user's page. It shows the signed-in user's id and assigned
// expert, refreshed whenever the user information changes, switches the main window's
// stay-on-top mode (kept in the settings), opens the all-menus panel and links to the maker's
// notice board, broadcast schedule and withdrawal page. Every show asks the member server for the
// point history. Closing frees it. UI thread only.

#include <QPixmap>
#include <QWidget>

#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/foundation/event_bus_ex.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

class QLabel;
class QPushButton;

class TMyPageForm final : public QWidget {
 public:
  static constexpr char kFormName[] = "MyPageForm";
  static constexpr char kCaption[] = "마이메뉴";
  static constexpr int kClientWidth = 446;
  static constexpr int kClientHeight = 801;
  static constexpr unsigned kFormColor = 0xEEEEEE;
  static constexpr int kPointPanelHeight = 180;
  static constexpr int kRefCodePanelHeight = 90;
  static constexpr int kPanelSpacing = 8;
  // What the window keeps below the remaining panels once the two are hidden.
  static constexpr int kExtraHeight = 70;
  static constexpr int kPointHistoryCount = 100;

  static constexpr char kNoticeBoardPath[] = "/bbs/board.php?bo_table=web_notice&page";
  static constexpr char kBroadcastSchedulePath[] = "/bbs/board.php?bo_table=web_notice&page=";
  static constexpr char kWithdrawalPath[] = "/theme/s007/index/leave.php";

  explicit TMyPageForm(QWidget* parent = nullptr);
  ~TMyPageForm() override;

  void ShowForm();
  void FillUserInfo();
  void RequestUserInfo();
  void ApplyStayOnTopCheck();
  void ToggleStayOnTop();

  bool StayOnTopChecked() const { return FStayOnTopChecked; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* AddButtonPanel(const char* panelName, const char* buttonName, const char* caption);
  void OpenMakerPage(const char* path);

  bool FDisableEvent = true;
  bool FStayOnTopChecked = false;
  QLabel* FMyIdLabel = nullptr;
  QLabel* FStayOnTopCheckImage = nullptr;
  QLabel* FCSPhoneNumberLabel = nullptr;
  QLabel* FExpertLabel = nullptr;
  QLabel* FRefCodeLabel = nullptr;
  QWidget* FPointBasePanel = nullptr;
  QWidget* FRefCodeBasePanel = nullptr;
  QWidget* FMembershipWithDrawalPanel = nullptr;
  QPixmap FCheckImages[2];
  platform::TMessageSubscriptions FSubscriptions;
  TEventBusSubscriptions FBusSubscriptions{this};
};

TMyPageForm* ExistingMyPageForm();
TMyPageForm& MyPageForm();
