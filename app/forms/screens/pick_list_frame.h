#pragma once
// TPickListFrame: what every pick-list screen shares around its lists, built into the screen's
// window: the top bar (search box, stock count, rotation controls), the list trees (on tabs when
// a screen has several), the status bar with the connection text, the count and rotation
// timers, the row handler that opens a stock's chart, the keyboard actions, and the window's
// bounds in the settings. Its behaviour is the screen's row of the member table
// (pick_list_members.h); the screen creates its list views over the frame's trees and hands the
// frame what each list can do (TPickList).
//
// The window owns the frame and calls Finish once its lists exist and Destroy first in its
// destructor, while the lists still exist. UI thread only.

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/screens/chart_rotation.h"
#include "app/forms/screens/pick_list_members.h"
#include "platform/message_subscriptions.h"

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TSpTBXSpinEdit;
class TStockItem;
namespace platform {
class Timer;
}
namespace platform::qt {
class TVirtualStringTree;
}

// What the frame may ask of one list; an empty operation is not offered by that list.
struct TPickList {
  platform::qt::TVirtualStringTree* Tree = nullptr;
  std::function<void(const std::string& text)> Filter;
  std::function<int()> Count;  // what the count label shows while the list is active
  std::function<void()> Sort;
  std::function<void()> ToggleDebugHeader;
  std::function<void()> ToggleFilteredNodes;
};

// The operations of a list view of the stock-list family, with count the member's count.
template <class TList>
TPickList MakePickList(TList& list, std::function<int()> count) {
  TPickList ops;
  ops.Tree = list.VST();
  ops.Filter = [&list](const std::string& text) { list.Filter(text); };
  ops.Count = std::move(count);
  ops.Sort = [&list] { list.SortVST(true); };
  ops.ToggleDebugHeader = [&list] { list.ToggleDebugHeaderVisible(); };
  ops.ToggleFilteredNodes = [&list] { list.ToggleShowFilteredNodes(); };
  return ops;
}

class TPickListFrame : public QObject {
 public:
  static constexpr char kConnectedText[] = "서버 접속 정상";
  static constexpr char kDisconnectedText[] = "서버 접속 끊김";
  static constexpr char kDebugTag[] = "디버그_01";
  static constexpr int kInitialIntervalSec = 3;
  static constexpr int kTopBarHeight = 28;
  static constexpr int kSearchBoxWidth = 158;
  static constexpr int kTabHeight = 24;
  // The test tick's stock and the range of its random volume.
  static constexpr char kTestStockCode[] = "005930";
  static constexpr int kTestMaxVolume = 9999999;

  // The action names, in the order of the action list.
  static constexpr char kAcRefresh[] = "acRefresh";
  static constexpr char kAcTest[] = "acTest";
  static constexpr char kAcToggleVSTHeader[] = "acToggleVSTHeader";
  static constexpr char kAcToggleFilterPanel[] = "acToggleFilterPanel";
  static constexpr char kAcToggleFilteredNodes[] = "acToggleFilteredNodes";
  static constexpr char kAcSaveDebug[] = "acSaveDebug";

  // Builds the frame's controls into the window, names it, sizes it and caps its width.
  TPickListFrame(QWidget& form, const TPickListMember& member);
  ~TPickListFrame() override;

  // A new list tree; with a tab caption it goes on a tab of its own (the first tab stays
  // active).
  platform::qt::TVirtualStringTree* AddTree(const char* treeName, const char* tabCaption = nullptr);
  void SetList(int index, TPickList list);
  // Restores the bounds, writes the connection text and the count, subscribes, starts the count
  // timer. The window name may have changed before.
  void Finish();
  // Stops the rotation and timers, ends the subscriptions, stores the bounds and writes the
  // settings file.
  void Destroy();

  // The list views' OnClick: a focus change opens the stock's chart, a click stops the rotation;
  // rows without a stock do neither. The lists also report a click on a row as a focus change
  // without isManual; for the row whose chart is already open that reopens nothing.
  void RowClick(const std::shared_ptr<TStockItem>& stockItem, bool isManual);

  // A further action of the window (shortcut "" for none).
  QAction* AddAction(const char* name, const char* caption, const char* shortcut);
  // The tree's context menu "VSTPopupMenu": "전체 펼치기" (acExpandAll) and "전체 접기"
  // (acCollapseAll).
  QMenu* AddExpandCollapseMenu(platform::qt::TVirtualStringTree* tree,
                               std::function<void()> expandAll, std::function<void()> collapseAll);
  // Gives the tree its designed layout and keeps the window's name for it.
  static platform::qt::TVirtualStringTree* Design(
      platform::qt::TVirtualStringTree* tree,
      const std::function<void(platform::qt::TVirtualStringTree& tree)>& design);

  // The action's handler; a null handler leaves the action without effect.
  void SetActionHandler(const char* actionName, std::function<void()> handler);
  QAction* Action(const char* actionName) const;
  // The group B test tick: only for an administrator, a random volume on stock 005930.
  void TestTick();
  // Ctrl+F2: the list's debug columns, and the width cap is gone for the window's life.
  void ToggleDebugHeader(int listIndex);
  void ToggleDebugHeaderAll();
  void ToggleFilteredNodesAll();
  void LiftWidthCap();

  // The connection text into the first panel (or the simple line).
  void SetStatusText(const std::string& text);
  std::string StatusText() const;
  QLabel* StatusPanel(int index) const;
  QWidget* StatusBar() const { return FStatusBar; }
  // Called with the new tab index after the frame's own handling of a tab change.
  void SetOnTabChanged(std::function<void(int index)> handler) {
    FOnTabChanged = std::move(handler);
  }
  // Called after every resize of the status bar.
  void SetOnStatusBarResized(std::function<void()> handler) {
    FOnStatusBarResized = std::move(handler);
  }
  // Refreshes the count label from the active list.
  void UpdateCount();
  // The search box's text to the lists of the search scope.
  void ApplySearch();

  int ActiveIndex() const;
  const TPickList* ActiveList() const;
  const TPickList* List(int index) const;
  int ListCount() const { return static_cast<int>(FLists.size()); }
  const TPickListMember& Member() const { return FMember; }
  std::string SizeKey() const;
  TChartRotation& Rotation() { return *FRotation; }
  platform::TMessageSubscriptions& Subscriptions() { return FSubscriptions; }
  platform::Timer& CountTimer() { return *FCountTimer; }
  QLineEdit* SearchBox() const { return FSearchBox; }
  QLabel* CountLabel() const { return FCountLabel; }
  QLabel* CountCaptionLabel() const { return FCountCaptionLabel; }
  QWidget* TopBar() const { return FTopBar; }
  TSpTBXSpinEdit* IntervalEdit() const { return FIntervalEdit; }
  QToolButton* StartButton() const { return FStartButton; }
  QToolButton* StopButton() const { return FStopButton; }
  QTabWidget* PageControl() const { return FPageControl; }
  bool WidthCapLifted() const { return FWidthCapLifted; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTopBar();
  void BuildStatusBar();
  void BuildActions();
  void SubscribeConnection();
  void TabChanged(int index);
  void ConnectionChanged(bool value);
  void ApplyConnectionRule(bool messageValue);

  QWidget& FForm;
  const TPickListMember& FMember;
  std::vector<TPickList> FLists;
  QVBoxLayout* FLayout = nullptr;
  QWidget* FTopBar = nullptr;
  QLineEdit* FSearchBox = nullptr;
  QLabel* FCountCaptionLabel = nullptr;
  QLabel* FCountLabel = nullptr;
  QLabel* FVSTCountLabel = nullptr;
  TSpTBXSpinEdit* FIntervalEdit = nullptr;
  QToolButton* FStartButton = nullptr;
  QToolButton* FStopButton = nullptr;
  QTabWidget* FPageControl = nullptr;
  QWidget* FStatusBar = nullptr;
  QHBoxLayout* FStatusLayout = nullptr;
  std::vector<QLabel*> FStatusPanels;
  std::map<std::string, QAction*> FActions;
  std::map<std::string, std::function<void()>> FHandlers;
  std::unique_ptr<TChartRotation> FRotation;
  std::unique_ptr<platform::Timer> FCountTimer;
  platform::TMessageSubscriptions FSubscriptions;
  std::function<void(int index)> FOnTabChanged;
  std::function<void()> FOnStatusBarResized;
  // The row whose chart the frame opened last, and its tree.
  const void* FLastOpenedTree = nullptr;
  const void* FLastOpenedNode = nullptr;
  bool FWidthCapLifted = false;
  bool FFinished = false;
  bool FDestroyed = false;
};
