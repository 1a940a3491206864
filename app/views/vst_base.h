#pragma once
// TVSTBase: the base of every list view. A plain object, not a control: it wraps one tree that
// a window designed and owns (the tree outlives the wrapper), takes over all of the tree's events
// as virtual operations, and adds what every list needs: number formatting, rise and fall
// colours and cell drawing helpers (class-level, static), a periodic re-sort and repaint timer on
// the UI loop, check-all, key forwarding and a column-layout snapshot as JSON. The periodic
// repaint paints only when something may have changed since its last pass: the list was marked,
// data changed anywhere in the process (platform/data_changes.h), or a timed effect (a
// highlight, a flash) is still running; a quiet list is not painted at all. A pass that finds
// nothing to paint, sort or age rests the timer until the list is marked, its rows change or data
// changes anywhere; a quiet list does not wake the program either.
//
// GUI thread only; the wrapper takes no lock. Ages are read from platform::Now(), timers are
// platform::Timers, so tests drive a list on the virtual clock. No exception leaves it: sorting
// and layout failures are logged. A descendant sets FIsDestroying first in its destructor, ends
// its subscriptions and clears the tree while its own handlers still exist.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/foundation/json_types.h"
#include "platform/colors.h"
#include "platform/date_time.h"
#include "platform/geometry.h"
#include "platform/qt/canvas.h"
#include "platform/qt/virtual_tree_types.h"
#include "platform/weak_ptr.h"

class TStockItem;
namespace Data::Types {
struct TStockData;
}
namespace platform {
class Timer;
}

// One column of the layout snapshot.
struct TVSTColumnInfo {
  int ColIdx = 0;  // the column's index in the designed column list
  int Width = 0;
  int ColPos = 0;  // its display position
};

enum class TVSTRefreshType { vrtInvalidate, vrtRefresh };

class TVSTBase {
 public:
  // The tree's names, for the descendants' handlers.
  using TVirtualStringTree = platform::qt::TVirtualStringTree;
  using TBaseVirtualTree = platform::qt::TBaseVirtualTree;
  using TVTHeader = platform::qt::TVTHeader;
  using TVirtualTreeColumn = platform::qt::TVirtualTreeColumn;
  using TVirtualTreeColumns = platform::qt::TVirtualTreeColumns;
  using PVirtualNode = platform::qt::PVirtualNode;
  using TColumnIndex = platform::qt::TColumnIndex;
  using TSortDirection = platform::qt::TSortDirection;
  using TVSTTextType = platform::qt::TVSTTextType;
  using TVTCellPaintMode = platform::qt::TVTCellPaintMode;
  using TCheckState = platform::qt::TCheckState;
  using TDropMode = platform::qt::TDropMode;
  using TDragState = platform::qt::TDragState;
  using TMouseButton = platform::qt::TMouseButton;
  using TShiftState = platform::qt::TShiftState;
  using TChangeReason = platform::qt::TChangeReason;
  using TVTImageKind = platform::qt::TVTImageKind;
  using TVTTooltipLineBreakStyle = platform::qt::TVTTooltipLineBreakStyle;
  using TVirtualNodeInitStates = platform::qt::TVirtualNodeInitStates;
  using TVTHeaderHitInfo = platform::qt::TVTHeaderHitInfo;
  using THitInfo = platform::qt::THitInfo;
  using THeaderPaintInfo = platform::qt::THeaderPaintInfo;
  using THeaderPaintElements = platform::qt::THeaderPaintElements;
  using TVSTGetCellTextEventArgs = platform::qt::TVSTGetCellTextEventArgs;
  using TVTDropMarkMode = platform::qt::TVTDropMarkMode;
  using TCursor = platform::qt::TCursor;
  using TCanvas = platform::qt::TCanvas;
  using TPenStyle = platform::qt::TPenStyle;
  using TColor = platform::TColor;
  using TRect = platform::TRect;
  using TPoint = platform::TPoint;
  using TDateTime = platform::TDateTime;

  using TVSTBaseKeyAction = std::function<void(TBaseVirtualTree* sender, uint16_t& charCode,
                                               TShiftState& shift, bool& doDefault)>;
  using TVSTBaseKeyPress = std::function<void(TBaseVirtualTree* sender, char16_t& key)>;
  using TVSTBaseFocusChanged =
      std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column)>;
  using TVSTBaseIterate =
      std::function<void(TBaseVirtualTree* sender, PVirtualNode node, bool& stop)>;
  using TNotifyEvent = platform::qt::TNotifyEvent;

  // Rise and fall colours of every list.
  static constexpr TColor kRiseColor = 0x004A4AFF;
  static constexpr TColor kFallColor = 0x00FF7C18;
  static constexpr int kDefaultAutoRefreshIntervalMs = 1000;
  static constexpr int kDefaultAutoRefreshSortIntervalMs = 1000;
  // A node registered for timed repaint leaves the registry after this.
  static constexpr int kRefreshNodeLifeMs = 2000;
  // How long the periodic repaint goes on after a change: a changed price or volume flashes for
  // the price highlight interval (1250 ms by default), an index cell for a second.
  static constexpr int kMinChangeEffectMs = 1250;
  // The longest highlight of a row that arrived while the list is open (the stock lists' minute).
  static constexpr int kHighlightEffectMs = 60000;

  // A tree must be given; it stays bound until the wrapper goes.
  explicit TVSTBase(TVirtualStringTree* vst);
  virtual ~TVSTBase();
  TVSTBase(const TVSTBase&) = delete;
  TVSTBase& operator=(const TVSTBase&) = delete;

  // ----- Binding and properties -----
  TVirtualStringTree* VST() const { return FVST; }
  // Binds every tree event to this wrapper; null detaches them and forgets the tree.
  void SetVST(TVirtualStringTree* value);
  int LastPopupColumnIndex() const { return FLastPopupColumnIndex; }
  void SetLastPopupColumnIndex(int value) { FLastPopupColumnIndex = value; }
  TColumnIndex LastHotColumnIndex() const { return FLastHotColumnIndex; }
  TColumnIndex LastSortColumnIndex() const { return FLastSortColumnIndex; }
  void SetLastSortColumnIndex(TColumnIndex value) { FLastSortColumnIndex = value; }
  TSortDirection LastSortDirection() const { return FLastSortDirection; }
  void SetLastSortDirection(TSortDirection value) { FLastSortDirection = value; }
  TVSTRefreshType RefreshType() const { return FRefreshType; }
  // Repaints at once in the new mode.
  void SetRefreshType(TVSTRefreshType value);
  bool AutoSortEnabled() const { return FAutoSortEnabled; }
  // Switching it on re-sorts at once.
  void SetAutoSortEnabled(bool value);
  bool DisableEvents() const { return FDisableEvents; }
  void SetDisableEvents(bool value) { FDisableEvents = value; }
  bool AutoRefreshEnabled() const { return FAutoRefreshEnabled; }
  void SetAutoRefreshEnabled(bool value);
  int AutoRefreshInterval() const { return FAutoRefreshInterval; }
  void SetAutoRefreshInterval(int value);
  int AutoRefreshSortInterval() const { return FAutoRefreshSortInterval; }
  void SetAutoRefreshSortInterval(int value) { FAutoRefreshSortInterval = value; }
  bool AutoRefreshNodes() const { return FAutoRefreshNodes; }
  // Also empties the registry of nodes.
  void SetAutoRefreshNodes(bool value);
  bool IsCheckingAll() const { return FIsCheckingAll; }
  PVirtualNode FocusedNode() const;
  uint32_t NodeCount() const;
  bool IsLeftMouseDowned() const { return FIsLeftMouseDowned; }
  const TVSTBaseKeyAction& OnVSTKeyAction() const { return FOnVSTKeyAction; }
  void SetOnVSTKeyAction(TVSTBaseKeyAction value) { FOnVSTKeyAction = std::move(value); }
  const TVSTBaseKeyPress& OnVSTKeyPress() const { return FOnKeyVSTKeyPress; }
  void SetOnVSTKeyPress(TVSTBaseKeyPress value) { FOnKeyVSTKeyPress = std::move(value); }
  const TNotifyEvent& OnHeaderChanged() const { return FOnHeaderChanged; }
  void SetOnHeaderChanged(TNotifyEvent value) { FOnHeaderChanged = std::move(value); }
  const TVSTBaseFocusChanged& OnFocusChanged() const { return FOnFocusChanged; }
  void SetOnFocusChanged(TVSTBaseFocusChanged value) { FOnFocusChanged = std::move(value); }
  // The periodic timer, created on first use.
  platform::Timer& AutoRefreshTimer();

  // ----- The tree -----
  void BeginUpdate();
  void EndUpdate();
  void Clear();
  // Invalidates, or repaints at once, by RefreshType.
  void RefreshTreeview();
  void RefreshNode(PVirtualNode node);
  bool IsFiltered(PVirtualNode node) const;
  // Children of parent (the root for null) that are visible and not filtered.
  uint32_t GetVisibleChildCount(PVirtualNode parent) const;
  // The header column under a screen point, NoColumn when none.
  TColumnIndex GetHitHeaderColumnIndex(TPoint screenPoint) const;
  void UpdateLastPopupHeaderColumnIndexByMousePos();
  void ChangeColumnVisible(TColumnIndex colIdx, bool visible);
  void ClearColumnsChecked();
  void ExpandAll();
  void CollapseAll();

  // ----- Check boxes -----
  void SetNodeChecked(PVirtualNode node, bool isChecked);
  void ClearNodeChecked(PVirtualNode node);
  // True only for checked-normal.
  bool IsNodeChecked(PVirtualNode node) const;
  // -1, 0 or 1 by the ordinals of the check states.
  int CompareNodeCheckState(PVirtualNode node1, PVirtualNode node2) const;
  // Every node, inside one update, with IsCheckingAll set meanwhile.
  void CheckAllNodes(bool isAllChecked);

  // ----- Iteration over every level; a callback sets stop to end the walk -----
  void IterateBase(bool isDescending, bool beginEndUpdate, const TVSTBaseIterate& iter);
  void IterateCheckedBase(bool beginEndUpdate, const TVSTBaseIterate& iter);

  // ----- Keys: page up/down and up/down become key strokes posted to the tree -----
  void ProcessKeyboardDown(TBaseVirtualTree* sender, uint16_t& key, TShiftState shift);
  void ProcessKeyboardUp(TBaseVirtualTree* sender, uint16_t& key, TShiftState shift);
  void MovePageUp();
  void MovePageDown();
  void MoveUp();
  void MoveDown();

  // ----- Timed repaint, fonts, sorting, layout -----
  // Registers the node with the current time, only while AutoRefreshNodes is on.
  void AddToRefreshNodeList(PVirtualNode node);
  void ClearRefreshNodes();
  // The next periodic repaint paints: a row's data changed where the tree cannot see it.
  void MarkChanged();
  // Marks the list changed and answers the time now, for a row's change stamp.
  TDateTime ChangeStamp();
  // The same for a stamp whose age is drawn (a highlight, a fade): the periodic repaint goes on
  // painting until durationMs have passed.
  TDateTime EffectStamp(int durationMs);
  // Whether a periodic repaint would paint now, without taking the marks.
  bool IsRefreshDue() const;
  // Scales node heights and column widths with the font size.
  void ChangeFont(const std::string& fontName, int fontSize);
  // Re-sorts by the header's sort column and direction; failures are logged and leave the rows.
  // Inside an update the sort runs once, as the outermost update ends (a batch of new rows is
  // sorted once, with the same result).
  void SortVST(bool force);
  // Writes "<index>": {"ColIdx", "Width", "ColPos"} per column into jo.
  virtual void SaveColumns(TJsonObject& jo);
  // Applies a snapshot, positions in descending ColPos order, widths of resizable columns unless
  // ignoreColWidth; entries with an index outside the columns, a width outside 0..10000 or a
  // missing member are skipped. False, with the update lock and DisableEvents restored, when jo
  // is not a layout object.
  virtual bool LoadColumns(const TJsonObject& jo, bool ignoreColWidth);
  // The same from text; false for text that is not JSON.
  bool LoadColumns(std::string_view jsonText, bool ignoreColWidth);

  // ----- Formatting -----
  static std::string GetCommaValueText(double value, int decimalNumber, bool hideZero,
                                       std::string_view postfixText, bool dispPlusSign,
                                       bool dispPlusSignSimbol);
  // decimalNumber2 decimals when value is below 10^-decimalNumber (signed: every negative value).
  static std::string GetCommaValueText(double value, int decimalNumber, int decimalNumber2,
                                       bool hideZero, std::string_view postfixText,
                                       bool dispPlusSign);
  // No decimals for a whole number, else two.
  static std::string GetCommaValueText(double value, bool hideZero, std::string_view postfixText,
                                       bool dispPlusSign);

  // ----- Colours and painting (class-level; the canvas may be null where stated) -----
  // a is a percentage; Blend(X, Y, 100) is nearly X, Blend(X, Y, 0) is Y.
  static TColor Blend(TColor color1, TColor color2, uint8_t a);
  static void MyPaintText(TCanvas* targetCanvas, bool isUp, bool isDown);
  static void MyPaintText(TCanvas* targetCanvas, double value);
  static void MyPaintText(TCanvas* targetCanvas, int value);
  static void MyPaintText(TCanvas* targetCanvas, int value, int stdValue);
  static void MyPaintText(TCanvas* targetCanvas, TColor color);
  static void MyPaintText(TCanvas* targetCanvas, double value, TColor upColor, TColor downColor);
  static void MyPaintTextAlpha(TCanvas* targetCanvas, double value, uint8_t alpha);
  static void MyPaintTextAlpha(TCanvas* targetCanvas, bool isUp, bool isDown, uint8_t alpha);
  static void MyPaintBlendBG(TCanvas* targetCanvas, TColor bgColor, const TRect& rect, int alpha);
  static void MyPaintBG(TCanvas* targetCanvas, TColor bgColor, const TRect& rect, int alpha,
                        bool isRouned, TColor penColor, int penWidth);
  static void MyPaintBG(TCanvas* targetCanvas, TColor bgColor, const TRect& rect);
  static void MyPaintFontColor(TCanvas* targetCanvas, TColor color);
  static void MyPaintFontColor(TCanvas* targetCanvas, TColor fontColor, int fontSize);
  static void MyPaintFontBold(TCanvas* targetCanvas);
  static void DrawCellGraph(TCanvas* targetCanvas, const TRect& cellRect, double value, double max,
                            TColor color);
  static void DrawCellGraph(TCanvas* targetCanvas, const TRect& cellRect, double value, double max,
                            TColor color, bool isLeftToRight, int marginWidth, int marginHeight,
                            int alphaLevel);
  static void DrawCellGraph(TCanvas* targetCanvas, const TRect& cellRect, double value, double max,
                            TColor color, bool isLeftToRight, int marginWidthBegin,
                            int marginWidthEnd, int marginHeight, int alphaLevel);
  static void DrawCellLine(TCanvas* targetCanvas, TPoint beginPt, TPoint endPt, TColor color,
                           TPenStyle penStyle, int penWidth);
  // Nothing unless the high value and the limit are above 0.
  static void DrawCellHighMark(TCanvas* targetCanvas, const TRect& cellRect, double value,
                               double highValue, double ulValue, TColor fontColor,
                               TColor brushColor, int width, bool isLeftToRight, int alpha);
  static void DrawCellHighMark(TCanvas* targetCanvas, const TRect& cellRect, int value,
                               int highValue, int maxPercnt, double changeRate, TColor fontColor,
                               TColor brushColor, int width, bool isLeftToRight, int alpha);
  // Today's candle between the day's lower and upper limit price; swallows drawing failures.
  static void DrawCandle(TCanvas* targetCanvas, const TRect& rect, const TStockItem* stockItem);
  static void DrawW52Range(TCanvas* targetCanvas, const TRect& rect, TColor fillColor,
                           TColor frameColor, const Data::Types::TStockData& stockData, int w52High,
                           int w52Low);
  // The stock lists' cell highlight: 2 pixels inside the cell.
  static void PaintCellBG(TCanvas* targetCanvas, const TRect& rect, uint8_t alpha, TColor color);

  // ----- Timing -----
  // The share of total still ahead of elapsed, scaled, between 0 and 100 (100 for no total).
  static int CalcRemainPercent(int elapsed, int total, uint8_t scale);
  static TColor GetFadeFontColor(int elapsed, int total, TColor strongColor, TColor normalColor);
  static double CalcChangePercent(int base, int value);
  // Between intervalMs and intervalMs + maxIntervalMs ms ago, not 0 ms ago; a time of 1 or less
  // is no time.
  static bool IsTimeWithin(TDateTime time, uint32_t maxIntervalMs, uint32_t intervalMs);
  static bool IsTimeWithinOneSecond(TDateTime time);
  static TRect InflatedRect(const TRect& rect, int dx, int dy);
  // Milliseconds from time to now, never negative.
  static int ElapsedMs(TDateTime time);

 protected:
  // ----- The tree's events, in the order SetVST binds them -----
  virtual void VSTGetNodeDataSize(TBaseVirtualTree* sender, int& nodeDataSize) {}
  virtual void VSTInitNode(TBaseVirtualTree* sender, PVirtualNode parentNode, PVirtualNode node,
                           TVirtualNodeInitStates& initialStates) {}
  virtual void VSTFreeNode(TBaseVirtualTree* sender, PVirtualNode node) {}
  virtual void VSTGetText(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                          TVSTTextType textType, std::string& cellText) {}
  virtual void VSTDrawText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                           TColumnIndex column, const std::string& text, const TRect& cellRect,
                           bool& defaultDraw) {}
  virtual void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo);
  virtual void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                               TColumnIndex column, int& result) {
    result = 0;
  }
  virtual void VSTGetHint(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                          TVTTooltipLineBreakStyle& lineBreakStyle, std::string& hintText) {}
  virtual void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                            TColumnIndex column, TVSTTextType textType) {}
  virtual void VSTHeaderDblClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) {}
  virtual void VSTBeforeCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas,
                                  PVirtualNode node, TColumnIndex column,
                                  TVTCellPaintMode cellPaintMode, const TRect& cellRect,
                                  TRect& contentRect) {}
  virtual void VSTBeforeItemPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas,
                                  PVirtualNode node, const TRect& itemRect, bool& customDraw) {}
  virtual void VSTAfterItemPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                                 const TRect& itemRect) {}
  virtual void VSTAfterCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                                 TColumnIndex column, const TRect& cellRect) {}
  virtual void VSTClick(TBaseVirtualTree* sender) {}
  virtual void VSTDblClick(TBaseVirtualTree* sender) {}
  virtual void VSTNodeClick(TBaseVirtualTree* sender, const THitInfo& hitInfo) {}
  virtual void VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) { DoVSTKeyPress(sender, key); }
  virtual void VSTHeaderDraw(TVTHeader* sender, TCanvas* headerCanvas, TVirtualTreeColumn* column,
                             const TRect& rect, bool hover, bool pressed,
                             TVTDropMarkMode dropMark) {}
  virtual void VSTAdvancedHeaderDraw(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                                     THeaderPaintElements elements) {}
  virtual void VSTHeaderDrawQueryElements(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                                          THeaderPaintElements& elements) {}
  virtual void VSTGetPopupMenu(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                               const TPoint& p, bool& askParent, QMenu*& popupMenu) {}
  virtual void VSTChecked(TBaseVirtualTree* sender, PVirtualNode node) {}
  virtual void VSTChecking(TBaseVirtualTree* sender, PVirtualNode node, TCheckState& newState,
                           bool& allowed) {}
  virtual void VSTDragDrop(TBaseVirtualTree* sender, QObject* source, const QMimeData* dataObject,
                           const std::vector<std::string>& formats, TShiftState shift,
                           const TPoint& pt, uint32_t& effect, TDropMode mode) {}
  virtual void VSTDragAllowed(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                              bool& allowed) {}
  virtual void VSTDragOver(TBaseVirtualTree* sender, QObject* source, TShiftState shift,
                           TDragState state, const TPoint& pt, TDropMode mode, uint32_t& effect,
                           bool& accept) {}
  virtual void VSTHeaderDragged(TVTHeader* sender, TColumnIndex column, int oldPosition) {
    DoVSTHeaderChanged();
  }
  virtual void VSTHeaderDraggedOut(TVTHeader* sender, TColumnIndex column,
                                   const TPoint& dropPosition) {}
  virtual void VSTFocusChanging(TBaseVirtualTree* sender, PVirtualNode oldNode,
                                PVirtualNode newNode, TColumnIndex oldColumn,
                                TColumnIndex newColumn, bool& allowed) {}
  virtual void VSTFocusChanged(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column) {}
  virtual void VSTGetCursor(TBaseVirtualTree* sender, TCursor& cursor) {}
  virtual void VSTMouseDown(TBaseVirtualTree* sender, TMouseButton button, TShiftState shift, int x,
                            int y);
  virtual void VSTGetImageIndex(TBaseVirtualTree* sender, PVirtualNode node, TVTImageKind kind,
                                TColumnIndex column, bool& ghosted, int& imageIndex) {}
  virtual void VSTHotChange(TBaseVirtualTree* sender, PVirtualNode oldNode, PVirtualNode newNode);
  virtual void VSTNodeDblClick(TBaseVirtualTree* sender, const THitInfo& hitInfo) {}
  virtual void VSTStructureChange(TBaseVirtualTree* sender, PVirtualNode node,
                                  TChangeReason reason) {}
  virtual void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) {}
  virtual void VSTEditCancelled(TBaseVirtualTree* sender, TColumnIndex column) {}
  virtual void VSTEdited(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column) {}
  virtual void VSTEditing(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                          bool& allowed) {}
  virtual void VSTNewText(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                          const std::string& newText) {}
  virtual void VSTKeyDown(TBaseVirtualTree* sender, uint16_t& key, TShiftState shift) {}
  virtual void VSTKeyUp(TBaseVirtualTree* sender, uint16_t& key, TShiftState shift) {}
  virtual void VSTChange(TBaseVirtualTree* sender, PVirtualNode node) {}
  virtual void VSTKeyAction(TBaseVirtualTree* sender, uint16_t& charCode, TShiftState& shift,
                            bool& doDefault);
  virtual void VSTColumnResize(TVTHeader* sender, TColumnIndex column) { DoVSTHeaderChanged(); }
  virtual void VSTResize(TBaseVirtualTree* sender) {}
  virtual void VSTShortenString(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                                TColumnIndex column, const std::string& s, int textSpace,
                                std::string& result, bool& done) {}

  virtual void DoCheckAllNodes(bool checked);
  virtual void DoVSTKeyPress(TBaseVirtualTree* sender, char16_t& key);
  virtual void AutoRefreshTimerTimer();
  // IsRefreshDue, and takes the marks and the changes seen; after a change the repaint
  // keeps painting for kChangeEffectMs, while a changed figure flashes.
  bool TakeRefreshDue();
  void DoVSTHeaderChanged();
  void DoSortVST();
  // The periodic timer runs again after a rest; the next tick comes an interval later.
  void WakeRefresh();
  // Stops the periodic timer until WakeRefresh: the list's own marks, its rows, any data change
  // or, when a sort is owed, its time.
  void RestRefresh();
  // Logs a failure of the list's own work (the class and operation, then the message).
  static void LogException(std::string_view where, std::string_view what);

  TVirtualStringTree* FVST = nullptr;
  bool FIsDestroying = false;
  int FLastPopupColumnIndex = 0;
  std::unordered_map<PVirtualNode, TDateTime> FRefreshNodeDic;
  bool FIsLeftMouseDowned = false;
  TColumnIndex FLastHotColumnIndex = platform::qt::NoColumn;
  TVSTRefreshType FRefreshType = TVSTRefreshType::vrtInvalidate;
  bool FAutoSortEnabled = true;
  TColumnIndex FLastSortColumnIndex = platform::qt::NoColumn;
  TSortDirection FLastSortDirection = TSortDirection::sdAscending;
  bool FDisableEvents = false;
  bool FAutoRefreshEnabled = false;
  int FAutoRefreshInterval = kDefaultAutoRefreshIntervalMs;
  int FAutoRefreshSortInterval = kDefaultAutoRefreshSortIntervalMs;
  bool FAutoRefreshNodes = false;
  TVSTBaseKeyAction FOnVSTKeyAction;
  TVSTBaseKeyPress FOnKeyVSTKeyPress;
  std::string FDefaultFontName;
  int FDefaultFontSize = 0;
  uint32_t FDefaultNodeHeight = 0;
  std::unique_ptr<TVirtualTreeColumns> FDefaultColumns;
  TVTHeader* FDefaultHeader = nullptr;                                // reserved; never set
  std::unordered_map<std::string, TVSTColumnInfo> FDefaultColumnDic;  // reserved; never filled
  int FInitalWidth = 0;
  bool FIsCheckingAll = false;
  TMouseButton FLastMouseButton = TMouseButton::mbLeft;
  TNotifyEvent FOnHeaderChanged;
  TDateTime FLastAutoSortTime = 0;
  std::unique_ptr<platform::Timer> FAutoRefreshTimer;
  TVSTBaseFocusChanged FOnFocusChanged;
  bool FSortPending = false;
  bool FRefreshMarked = false;
  uint64_t FRefreshSeenChanges = 0;  // platform::DataChangeCount() at the last pass
  TDateTime FRefreshUntil = 0;       // timed effects run until then; 0 for none
  bool FSortOwed = true;             // rows came or data changed since the last periodic sort
  bool FWaitingForChange = false;    // the rest's wait for a data change has not come yet
  platform::WeakFactory<TVSTBase> FWeak{this};  // last: the rest's wait may outlive the list
};
