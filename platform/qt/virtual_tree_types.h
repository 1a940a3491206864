/*
 * Defines the data that the tree, its painting code and its event handlers exchange. Option and
 * state enumerations are packed into TSet bit masks. Nodes point up to their parent and down to
 * their children by raw pointers, and code outside their friend classes can neither create nor
 * destroy them. A header holds a column collection, whose columns keep a pointer back to it.
 * Handlers are std::function objects that may be empty, so the caller tests one before the call,
 * and they answer by writing to their reference arguments.
 */
#pragma once
// The names of the project's tree-list control (virtual_tree.h) that code above the widget
// uses: nodes, columns, header, options, hit information and the event signatures. Free of Qt
// headers, so that list views declare their handlers without pulling in the widget. The tree is
// virtual: a node holds only its row record (by value, created on first access); texts, colours
// and comparisons come from the events. GUI thread only.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/colors.h"
#include "platform/geometry.h"
#include "platform/qt/canvas.h"

// Declared only, since the event signatures use them through pointers; a handler that looks inside
// one includes the Qt header itself.
class QMenu;
class QMimeData;
class QObject;

namespace platform::qt {

class TVirtualStringTree;
class TVirtualTreeModel;
class TVTHeader;
using TBaseVirtualTree = TVirtualStringTree;

// A set of the members of an enumeration with at most 32 members.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  // Members may repeat, as setting a bit twice changes nothing. {ssShift, ssCtrl} gives 1 | 4 = 5,
  // from the positions 0 and 2 in the enumeration.
  constexpr TSet(std::initializer_list<E> members) {
    for (E member : members) Include(member);
  }
  constexpr bool Contains(E member) const { return (bits_ & Bit(member)) != 0; }
  // Changes this set and returns it, so calls can be chained. operator| and operator- build a new
  // set and leave both operands alone.
  constexpr TSet& Include(E member) {
    bits_ |= Bit(member);
    return *this;
  }
  constexpr TSet& Exclude(E member) {
    bits_ &= ~Bit(member);
    return *this;
  }
  constexpr TSet& Set(E member, bool on) { return on ? Include(member) : Exclude(member); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TSet operator|(TSet other) const { return FromBits(bits_ | other.bits_); }
  // Members of other that are missing here have no effect. {ssShift, ssCtrl} minus {ssShift,
  // ssAlt} is 5 & ~3 = 4, which is just ssCtrl.
  constexpr TSet operator-(TSet other) const { return FromBits(bits_ & ~other.bits_); }
  constexpr bool operator==(const TSet&) const = default;

 private:
  // The enumerator's value is its bit position, so values must lie in 0 to 31; a shift by 32 or
  // more is undefined. Shifting an unsigned 1 keeps bit 31 from being a sign bit. toShowRoot, the
  // ninth paint option, has value 8 and so the mask 256.
  static constexpr uint32_t Bit(E member) { return uint32_t{1} << static_cast<unsigned>(member); }
  static constexpr TSet FromBits(uint32_t bits) {
    TSet result;
    result.bits_ = bits;
    return result;
  }
  uint32_t bits_ = 0;
};

using TColumnIndex = int;
// Both markers are negative, so IsValidColumn rejects them and a test for column < 0 catches
// either.
inline constexpr TColumnIndex NoColumn = -1;
inline constexpr TColumnIndex InvalidColumn = -2;

enum class TSortDirection { sdAscending, sdDescending };
// Tells an OnPaintText handler which of the two texts of a cell comes next. The font is reset
// before each call, so a font change made for one text does not carry over to the other.
enum class TVSTTextType { ttNormal, ttStatic };
enum class TVTCellPaintMode { cpmPaint, cpmGetContentMargin };
// Each state has a normal and a pressed form. PaintCell draws the two forms alike, so code that
// asks whether a box is checked has to accept both csCheckedNormal and csCheckedPressed.
enum class TCheckState {
  csUncheckedNormal,
  csUncheckedPressed,
  csCheckedNormal,
  csCheckedPressed,
  csMixedNormal,
  csMixedPressed
};
enum class TCheckType { ctNone, ctTriStateCheckBox, ctCheckBox, ctRadioButton, ctButton };
enum class TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum class TDragMode { dmManual, dmAutomatic };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TShiftStateMember { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateMember>;
enum class TVTNodeAttachMode {
  amNoWhere,
  amInsertBefore,
  amInsertAfter,
  amAddChildFirst,
  amAddChildLast
};
enum class TChangeReason {
  crIgnore,
  crAccumulated,
  crChildAdded,
  crChildDeleted,
  crNodeAdded,
  crNodeCopied,
  crNodeMoved
};
enum class TVTImageKind { ikNormal, ikSelected, ikState, ikOverlay };
enum class TVTTooltipLineBreakStyle { hlbDefault, hlbForceSingleLine, hlbForceMultiLine };
enum class TSmartAutoFitType { smaAllColumns, smaNoColumn, smaUseColumnOption };
// With hmTooltip viewportEvent offers the cell's own text, and only when it does not fit; with the
// other modes the hint starts empty and comes from OnGetHint.
enum class TVTHintMode { hmDefault, hmHint, hmHintAndDefault, hmTooltip };
enum class TVTHeaderStyle { hsThickButtons, hsFlatButtons, hsPlates };
enum class TVTDropMarkMode { dmmNone, dmmLeft, dmmRight };
enum class TCursor { crDefault, crArrow, crHandPoint, crDrag, crNoDrop };

// Drop effects of the drag events.
inline constexpr uint32_t DROPEFFECT_NONE = 0;
// One bit each, so effects combine: copy or move is 1 | 2 = 3. The numbers are those of the
// Windows drop effects.
inline constexpr uint32_t DROPEFFECT_COPY = 1;
inline constexpr uint32_t DROPEFFECT_MOVE = 2;
inline constexpr uint32_t DROPEFFECT_LINK = 4;

// Virtual key codes of the key events.
inline constexpr uint16_t VK_BACK = 8;
// The numbers are those of the Windows virtual keys, in the uint16_t that TKeyEvent and
// TVTKeyActionEvent pass by reference. The Windows headers define the same names as macros, so
// those must not be in effect where this header is read.
inline constexpr uint16_t VK_TAB = 9;
inline constexpr uint16_t VK_RETURN = 13;
inline constexpr uint16_t VK_SHIFT = 16;
inline constexpr uint16_t VK_CONTROL = 17;
inline constexpr uint16_t VK_MENU = 18;
inline constexpr uint16_t VK_ESCAPE = 27;
inline constexpr uint16_t VK_SPACE = 32;
inline constexpr uint16_t VK_PRIOR = 33;
inline constexpr uint16_t VK_NEXT = 34;
inline constexpr uint16_t VK_END = 35;
inline constexpr uint16_t VK_HOME = 36;
inline constexpr uint16_t VK_LEFT = 37;
inline constexpr uint16_t VK_UP = 38;
inline constexpr uint16_t VK_RIGHT = 39;
inline constexpr uint16_t VK_DOWN = 40;
inline constexpr uint16_t VK_INSERT = 45;
inline constexpr uint16_t VK_DELETE = 46;
inline constexpr uint16_t VK_F1 = 112;

enum class TVirtualNodeState {
  vsInitialized,
  vsDisabled,
  vsDeleting,
  vsExpanded,
  vsHasChildren,
  vsVisible,
  vsSelected,
  vsFiltered,
};
using TVirtualNodeStates = TSet<TVirtualNodeState>;
// What a TVTInitNodeEvent handler asks for through initialStates. The values differ from those of
// TVirtualNodeState: ivsExpanded is 1 where vsExpanded is 3, so a mask of one kind cannot be
// copied to the other.
enum class TVirtualNodeInitState {
  ivsDisabled,
  ivsExpanded,
  ivsHasChildren,
  ivsMultiline,
  ivsSelected,
  ivsFiltered,
  ivsReInit
};
using TVirtualNodeInitStates = TSet<TVirtualNodeInitState>;

enum class TVirtualTreeState {
  tsLeftButtonDown,
  tsRightButtonDown,
  tsMiddleButtonDown,
  tsUpdating,
  tsDragging
};
using TVirtualTreeStates = TSet<TVirtualTreeState>;

// toShowRoot adds one indentation step to the main cell of a node, which is what gives level 0
// room for a button. toHideSelection removes the highlight only without focus,
// toAlwaysHideSelection in both cases. With 23 members there is room for nine more in a TSet.
enum class TVTPaintOption {
  toHideFocusRect,
  toHideSelection,
  toHotTrack,
  toPopupMode,
  toShowBackground,
  toShowButtons,
  toShowDropmark,
  toShowHorzGridLines,
  toShowRoot,
  toShowTreeLines,
  toShowVertGridLines,
  toThemeAware,
  toUseBlendedImages,
  toGhostedIfUnfocused,
  toFullVertGridLines,
  toAlwaysHideSelection,
  toUseBlendedSelection,
  toStaticBackground,
  toChildrenAbove,
  toFixedIndent,
  toUseExplorerTheme,
  toHideTreeLinesIfThemed,
  toShowFilteredNodes,
};
using TVTPaintOptions = TSet<TVTPaintOption>;
enum class TVTMiscOption {
  toAcceptOLEDrop,
  toCheckSupport,
  toEditable,
  toFullRepaintOnResize,
  toGridExtensions,
  toInitOnSave,
  toReportMode,
  toToggleOnDblClick,
  toWheelPanning,
  toReadOnly,
  toVariableNodeHeight,
  toFullRowDrag,
  toEditOnClick,
  toEditOnDblClick,
};
using TVTMiscOptions = TSet<TVTMiscOption>;
// toFullRowSelect makes PaintCell fill whole cells in each column, indentation included; without
// it the fill begins at the content. toDisableDrawSelection drops both the fill and the
// highlighted text colour.
enum class TVTSelectionOption {
  toDisableDrawSelection,
  toExtendedFocus,
  toFullRowSelect,
  toLevelSelectConstraint,
  toMiddleClickSelect,
  toMultiSelect,
  toRightClickSelect,
  toSiblingSelectConstraint,
  toCenterScrollIntoView,
  toSimpleDrawSelection,
  toAlwaysSelectNode,
};
using TVTSelectionOptions = TSet<TVTSelectionOption>;
// With toAutoSpanColumns drawRow widens a cell that has text over the empty visible cells after
// it.
enum class TVTAutoOption {
  toAutoDropExpand,
  toAutoExpand,
  toAutoScroll,
  toAutoScrollOnExpand,
  toAutoSort,
  toAutoSpanColumns,
  toAutoTristateTracking,
  toAutoHideButtons,
  toAutoDeleteMovedNodeData,
  toDisableAutoscrollOnFocus,
  toAutoChangeScale,
  toAutoFreeOnCollapse,
};
using TVTAutoOptions = TSet<TVTAutoOption>;
enum class TVTStringOption { toSaveCaptions, toShowStaticText, toAutoAcceptEditChange };
using TVTStringOptions = TSet<TVTStringOption>;

enum class TVTColumnOption {
  coAllowClick,
  coDraggable,
  coEnabled,
  coParentBidiMode,
  coParentColor,
  coResizable,
  coShowDropMark,
  coVisible,
  coAutoSpring,
  coFixed,
  coSmartResize,
  coAllowFocus,
  coDisableAnimatedResize,
  coWrapCaption,
  coUseCaptionAlignment,
  coEditable,
};
using TVTColumnOptions = TSet<TVTColumnOption>;
enum class TVTHeaderOption {
  hoAutoResize,
  hoColumnResize,
  hoDblClickResize,
  hoDrag,
  hoHotTrack,
  hoOwnerDraw,
  hoRestrictDrag,
  hoShowHint,
  hoShowImages,
  hoShowSortGlyphs,
  hoVisible,
  hoAutoSpring,
  hoFullRepaintOnResize,
  hoHeightResize,
  hoHeaderClickAutoSort,
};
using TVTHeaderOptions = TSet<TVTHeaderOption>;
// A TVTHeaderPaintQueryElementsEvent handler gets the set by reference and can change it, while
// TVTAdvancedHeaderPaintEvent passes it by value, so changes made there do not reach the sender.
enum class THeaderPaintElement {
  hpeBackground,
  hpeDropMark,
  hpeHeaderGlyph,
  hpeSortGlyph,
  hpeText,
  hpeOverlay
};
using THeaderPaintElements = TSet<THeaderPaintElement>;
enum class TVTHeaderHitPosition { hhiNoWhere, hhiOnColumn, hhiOnIcon, hhiOnCheckbox };
using TVTHeaderHitPositions = TSet<TVTHeaderHitPosition>;
// GetHitTestInfoAt combines hiOnItem with one finer value, so test with Contains rather than
// comparing the whole set. A point without a node gives hiAbove for a negative y and hiNowhere
// otherwise.
enum class THitPosition {
  hiAbove,
  hiBelow,
  hiNowhere,
  hiOnItem,
  hiOnItemButton,
  hiOnItemCheckbox,
  hiOnItemIndent,
  hiOnItemLabel,
  hiOnItemLeft,
  hiOnItemRight,
  hiOnNormalIcon,
  hiToLeft,
  hiToRight,
};
using THitPositions = TSet<THitPosition>;

// ----- Nodes -----

namespace virtual_tree_detail {
// Hides the record's type from the node, which keeps a pointer to this base. The destructor is
// virtual because the record is deleted through that pointer; Type lets Data check the type before
// it casts what Get returns.
class TNodeDataBase {
 public:
  virtual ~TNodeDataBase() = default;
  virtual const std::type_info& Type() const = 0;
  virtual void* Get() = 0;
};
template <class T>
class TNodeDataOf final : public TNodeDataBase {
 public:
  const std::type_info& Type() const override { return typeid(T); }
  void* Get() override { return &value_; }

 private:
  // The braces value-initialize the record, so a plain struct starts with zeros rather than
  // leftovers. T needs a default constructor.
  T value_{};
};
}  // namespace virtual_tree_detail

// One row. Valid from its creation until it is deleted (DeleteNode, Clear or the tree's end).
class TVirtualNode {
 public:
  // Parents, children and model indexes refer to a node by address, so a copy would be a second
  // row claiming the same children.
  TVirtualNode(const TVirtualNode&) = delete;
  TVirtualNode& operator=(const TVirtualNode&) = delete;

  // The node's position among its siblings; sorting renumbers it.
  uint32_t Index = 0;
  TVirtualNodeStates States;
  TCheckState CheckState = TCheckState::csUncheckedNormal;
  TCheckType CheckType = TCheckType::ctNone;
  // The delegate's sizeHint returns this value as it stands, without falling back to the default
  // height, so 0 gives a size hint of height 0.
  uint32_t NodeHeight = 0;

  // The root's children have the tree's hidden root as their parent; the root has none.
  TVirtualNode* Parent() const { return parent_; }
  uint32_t ChildCount() const { return static_cast<uint32_t>(children_.size()); }

 private:
  // Constructor and destructor are private, so only these friends can create or delete a node. A
  // std::unique_ptr with its default deleter could not destroy one, so children_ works with plain
  // pointers.
  friend class TVirtualStringTree;
  friend class TVirtualTreeModel;
  TVirtualNode() = default;
  ~TVirtualNode() = default;

  // The row record of type T, created on first access; null when declaredSize is not sizeof(T)
  // or the node already holds another type.
  template <class T>
  T* Data(int declaredSize) {
    // Checked before anything is created: for a 24-byte T a declaredSize of 16 returns null and
    // leaves the node without a record.
    if (declaredSize != static_cast<int>(sizeof(T))) return nullptr;
    if (!data_) data_ = std::make_unique<virtual_tree_detail::TNodeDataOf<T>>();
    // The size test cannot tell two types of equal size apart. The first type to ask decides: if
    // one 24-byte type made the record, another 24-byte type gets null here instead of a wrong
    // cast.
    if (data_->Type() != typeid(T)) return nullptr;
    return static_cast<T*>(data_->Get());
  }

  TVirtualNode* parent_ = nullptr;
  // The default destructor does not delete what these point to, so the code that deletes a node
  // has to delete its children itself. The order is the row order, and each child's Index has to
  // equal its place here.
  std::vector<TVirtualNode*> children_;  // owned
  // Null until Data is first called with a matching size; the record is destroyed with the node at
  // the latest.
  std::unique_ptr<virtual_tree_detail::TNodeDataBase> data_;
};
using PVirtualNode = TVirtualNode*;

struct THitInfo {
  // Null when the point is on no row. HitColumn is worked out on its own and can still name a
  // column then.
  PVirtualNode HitNode = nullptr;
  THitPositions HitPositions;
  TColumnIndex HitColumn = NoColumn;
};

struct TVTHeaderHitInfo {
  int X = 0;
  int Y = 0;
  TMouseButton Button = TMouseButton::mbLeft;
  TShiftState Shift;
  TColumnIndex Column = NoColumn;
  TVTHeaderHitPositions HitPosition;
};

// ----- Columns and header -----

class TVirtualTreeColumns;

// A column has two numbers: Index, its place in the collection and the number the handlers
// receive, and Position, the place where it is displayed. The two can differ, so neither may be
// used for the other.
class TVirtualTreeColumn {
 public:
  static constexpr int kDefaultWidth = 50;
  static constexpr int kDefaultMinWidth = 10;
  static constexpr int kDefaultMaxWidth = 10000;

  TColumnIndex Index() const { return index_; }
  // Display position among all columns, hidden ones included.
  int Position() const;
  void SetPosition(int position);
  int Width() const { return width_; }
  // Kept within MinWidth and MaxWidth.
  void SetWidth(int width);
  int MinWidth() const { return min_width_; }
  void SetMinWidth(int width);
  int MaxWidth() const { return max_width_; }
  void SetMaxWidth(int width);
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TVTColumnOptions Options() const { return options_; }
  void SetOptions(TVTColumnOptions options);
  bool CheckBox() const { return check_box_; }
  void SetCheckBox(bool value);
  TCheckState CheckState() const { return check_state_; }
  void SetCheckState(TCheckState state);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint) { hint_ = std::move(hint); }
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }
  // Left edge in header coordinates, before horizontal scrolling; hidden columns have none.
  int Left() const;
  // Dereferences owner_, so a column must not be used after its collection is gone.
  TVirtualTreeColumns& Owner() const { return *owner_; }

 private:
  friend class TVirtualTreeColumns;
  friend class TVirtualStringTree;
  TVirtualTreeColumn(TVirtualTreeColumns* owner, TColumnIndex index)
      : owner_(owner), index_(index) {}
  void Changed(bool layout);

  TVirtualTreeColumns* owner_;
  TColumnIndex index_;
  int width_ = kDefaultWidth;
  int min_width_ = kDefaultMinWidth;
  int max_width_ = kDefaultMaxWidth;
  std::string text_;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  // Options not named here start off, such as coFixed, coSmartResize and coEditable.
  TVTColumnOptions options_{TVTColumnOption::coAllowClick, TVTColumnOption::coDraggable,
                            TVTColumnOption::coEnabled,    TVTColumnOption::coParentColor,
                            TVTColumnOption::coResizable,  TVTColumnOption::coShowDropMark,
                            TVTColumnOption::coVisible,    TVTColumnOption::coAllowFocus};
  bool check_box_ = false;
  TCheckState check_state_ = TCheckState::csUncheckedNormal;
  std::string hint_;
  int tag_ = 0;
};

// The designed columns, by index; a collection of a header or a detached copy of one.
class TVirtualTreeColumns {
 public:
  // Detached when header is null.
  explicit TVirtualTreeColumns(TVTHeader* header = nullptr) : header_(header) {}
  ~TVirtualTreeColumns();
  // Copying is ruled out because each column points back to its owner; Assign is the way to
  // duplicate a collection.
  TVirtualTreeColumns(const TVirtualTreeColumns&) = delete;
  TVirtualTreeColumns& operator=(const TVirtualTreeColumns&) = delete;

  int Count() const { return static_cast<int>(columns_.size()); }
  // Null outside 0..Count-1.
  TVirtualTreeColumn* Items(TColumnIndex index) const;
  TVirtualTreeColumn& operator[](TColumnIndex index) const {
    // at throws std::out_of_range for a bad index. A negative one becomes a huge size_t and throws
    // as well, so a column that may be NoColumn must go to Items, which returns null.
    return *columns_.at(static_cast<size_t>(index));
  }
  // Appends a column at the last position.
  TVirtualTreeColumn& Add();
  void Clear();
  // Replaces the columns by copies of source's (texts, widths, positions, options, ...).
  void Assign(const TVirtualTreeColumns& source);

  // The column shown at a display position, NoColumn outside.
  TColumnIndex ColumnAtPosition(int position) const;
  // The visible column under x in header coordinates (after horizontal scrolling when attached),
  // NoColumn when none.
  TColumnIndex ColumnFromPosition(TPoint p) const;
  TColumnIndex GetFirstVisibleColumn() const;
  TColumnIndex GetNextVisibleColumn(TColumnIndex column) const;
  // A negative result means that no column is visible; NodeAtY relies on this.
  TColumnIndex GetLastVisibleColumn() const;
  std::vector<TColumnIndex> GetVisibleColumns() const;
  bool IsValidColumn(TColumnIndex column) const { return column >= 0 && column < Count(); }
  int TotalWidth() const;
  // Null for a detached collection, so test it before use.
  TVTHeader* Header() const { return header_; }

 private:
  friend class TVirtualTreeColumn;
  friend class TVirtualStringTree;
  void MoveToPosition(TColumnIndex column, int position);
  void ColumnChanged(TColumnIndex column, bool layout);

  TVTHeader* header_;
  // Held by pointer, so a column keeps its address when the vector grows and a reference returned
  // by Add stays valid until the column is removed.
  std::vector<std::unique_ptr<TVirtualTreeColumn>> columns_;
  // Each entry is the index of the column displayed at that position. With three columns and the
  // last one shown first it holds 2, 0, 1. It has to list each index once, in step with columns_.
  std::vector<TColumnIndex> position_to_index_;
};

class TVTHeader {
 public:
  explicit TVTHeader(TVirtualStringTree* tree);
  // The columns refer to the header by address, so it must stay where it was built.
  TVTHeader(const TVTHeader&) = delete;
  TVTHeader& operator=(const TVTHeader&) = delete;

  TVirtualTreeColumns& Columns() { return columns_; }
  const TVirtualTreeColumns& Columns() const { return columns_; }
  TVirtualStringTree* Treeview() const { return tree_; }

  // NoColumn: no sort column and no glyph.
  TColumnIndex SortColumn() const { return sort_column_; }
  void SetSortColumn(TColumnIndex column);
  TSortDirection SortDirection() const { return sort_direction_; }
  void SetSortDirection(TSortDirection direction);
  int Height() const { return height_; }
  void SetHeight(int height);
  TVTHeaderOptions Options() const { return options_; }
  void SetOptions(TVTHeaderOptions options);
  TVTHeaderStyle Style() const { return style_; }
  void SetStyle(TVTHeaderStyle style);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  TColumnIndex MainColumn() const { return main_column_; }
  // Stored without a check or a repaint. With no columns MainColumnIndex ignores it and returns
  // NoColumn.
  void SetMainColumn(TColumnIndex column) { main_column_ = column; }
  // The column whose width follows the tree's width with hoAutoResize; NoColumn for none.
  TColumnIndex AutoSizeIndex() const { return auto_size_index_; }
  void SetAutoSizeIndex(TColumnIndex column);

  // Sets each visible column of the range (all columns for a negative start, up to the last for
  // a negative end) to the width of its widest text: the caption and the cells of the nodes,
  // only of the shown ones where the fit is smart (smaAllColumns: every column; smaNoColumn: no
  // column; smaUseColumnOption: the columns with coSmartResize).
  void AutoFitColumns(bool animated = false,
                      TSmartAutoFitType smartAutoFitType = TSmartAutoFitType::smaUseColumnOption,
                      TColumnIndex rangeStart = NoColumn, TColumnIndex rangeEnd = NoColumn);
  void Invalidate();

 private:
  friend class TVirtualTreeColumns;
  friend class TVirtualStringTree;
  TVirtualStringTree* tree_;
  TVirtualTreeColumns columns_;
  TColumnIndex sort_column_ = NoColumn;
  TSortDirection sort_direction_ = TSortDirection::sdAscending;
  int height_ = 19;
  TVTHeaderOptions options_{TVTHeaderOption::hoColumnResize, TVTHeaderOption::hoDrag,
                            TVTHeaderOption::hoShowSortGlyphs};
  TVTHeaderStyle style_ = TVTHeaderStyle::hsThickButtons;
  TFont font_;
  // Index, not position, of the column that carries the indentation, buttons and check boxes.
  TColumnIndex main_column_ = 0;
  TColumnIndex auto_size_index_ = NoColumn;
};

// What the owner-drawn header paints; Column is null for the space right of the last column.
struct THeaderPaintInfo {
  TCanvas* TargetCanvas = nullptr;
  TVirtualTreeColumn* Column = nullptr;
  TRect PaintRectangle;
  TRect TextRectangle;
  bool IsHoverIndex = false;
  bool IsDownIndex = false;
  bool IsEnabled = true;
  bool ShowHeaderGlyph = false;
  bool ShowSortGlyph = false;
  bool ShowRightBorder = true;
  TVTDropMarkMode DropMark = TVTDropMarkMode::dmmNone;
};

// The texts of one cell for OnGetCellText.
struct TVSTGetCellTextEventArgs {
  // Carries both texts of a cell, so one call can answer what TVSTGetTextEvent is asked separately
  // for each TVSTTextType. The handler gets the structure by reference and fills in the texts;
  // PaintCell draws nothing for a text that is empty.
  PVirtualNode Node = nullptr;
  TColumnIndex Column = NoColumn;
  std::string CellText;
  std::string StaticText;
  TAlignment StaticTextAlignment = TAlignment::taLeftJustify;
};

// ----- Events (the sender first, "var" arguments as references) -----

using TVTGetNodeDataSizeEvent = std::function<void(TBaseVirtualTree* sender, int& nodeDataSize)>;
using TVTInitNodeEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode parentNode, PVirtualNode node,
                       TVirtualNodeInitStates& initialStates)>;
using TVTFreeNodeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node)>;
using TVSTGetTextEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                       TVSTTextType textType, std::string& cellText)>;
using TVTDrawTextEvent = std::function<void(
    TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node, TColumnIndex column,
    const std::string& text, const TRect& cellRect, bool& defaultDraw)>;
using TVTHeaderClickEvent = std::function<void(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo)>;
using TVTCompareEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node1,
                                           PVirtualNode node2, TColumnIndex column, int& result)>;
using TVSTGetHintEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                       TVTTooltipLineBreakStyle& lineBreakStyle, std::string& hintText)>;
using TVTPaintText =
    std::function<void(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                       TColumnIndex column, TVSTTextType textType)>;
using TVTBeforeCellPaintEvent = std::function<void(
    TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node, TColumnIndex column,
    TVTCellPaintMode cellPaintMode, const TRect& cellRect, TRect& contentRect)>;
using TVTBeforeItemPaintEvent =
    std::function<void(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                       const TRect& itemRect, bool& customDraw)>;
using TVTAfterItemPaintEvent = std::function<void(TBaseVirtualTree* sender, TCanvas* targetCanvas,
                                                  PVirtualNode node, const TRect& itemRect)>;
using TVTAfterCellPaintEvent =
    std::function<void(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                       TColumnIndex column, const TRect& cellRect)>;
using TNotifyEvent = std::function<void(TBaseVirtualTree* sender)>;
using TVTNodeClickEvent = std::function<void(TBaseVirtualTree* sender, const THitInfo& hitInfo)>;
using TKeyPressEvent = std::function<void(TBaseVirtualTree* sender, char16_t& key)>;
using TVTHeaderPaintEvent =
    std::function<void(TVTHeader* sender, TCanvas* headerCanvas, TVirtualTreeColumn* column,
                       const TRect& rect, bool hover, bool pressed, TVTDropMarkMode dropMark)>;
using TVTAdvancedHeaderPaintEvent = std::function<void(
    TVTHeader* sender, THeaderPaintInfo& paintInfo, THeaderPaintElements elements)>;
using TVTHeaderPaintQueryElementsEvent = std::function<void(
    TVTHeader* sender, THeaderPaintInfo& paintInfo, THeaderPaintElements& elements)>;
using TVTPopupEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                       const TPoint& p, bool& askParent, QMenu*& popupMenu)>;
using TVTChangeEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node)>;
using TVTCheckChangingEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node,
                                                 TCheckState& newState, bool& allowed)>;
// Source is the tree itself for a drag that started in it, else null.
using TVTDragDropEvent =
    std::function<void(TBaseVirtualTree* sender, QObject* source, const QMimeData* dataObject,
                       const std::vector<std::string>& formats, TShiftState shift, const TPoint& pt,
                       uint32_t& effect, TDropMode mode)>;
using TVTDragAllowedEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node,
                                               TColumnIndex column, bool& allowed)>;
using TVTDragOverEvent = std::function<void(TBaseVirtualTree* sender, QObject* source,
                                            TShiftState shift, TDragState state, const TPoint& pt,
                                            TDropMode mode, uint32_t& effect, bool& accept)>;
using TVTHeaderDraggedEvent =
    std::function<void(TVTHeader* sender, TColumnIndex column, int oldPosition)>;
using TVTHeaderDraggedOutEvent =
    std::function<void(TVTHeader* sender, TColumnIndex column, const TPoint& dropPosition)>;
using TVTFocusChangingEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode oldNode, PVirtualNode newNode,
                       TColumnIndex oldColumn, TColumnIndex newColumn, bool& allowed)>;
using TVTFocusChangeEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column)>;
using TVTGetCursorEvent = std::function<void(TBaseVirtualTree* sender, TCursor& cursor)>;
using TMouseEvent = std::function<void(TBaseVirtualTree* sender, TMouseButton button,
                                       TShiftState shift, int x, int y)>;
using TVTGetImageEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TVTImageKind kind,
                       TColumnIndex column, bool& ghosted, int& imageIndex)>;
using TVTHotNodeChangeEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode oldNode, PVirtualNode newNode)>;
using TVTStructureChangeEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TChangeReason reason)>;
using TVSTGetCellTextEvent =
    std::function<void(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e)>;
using TVTEditCancelEvent = std::function<void(TBaseVirtualTree* sender, TColumnIndex column)>;
using TVTEditChangeEvent =
    std::function<void(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column)>;
using TVTEditChangingEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node,
                                                TColumnIndex column, bool& allowed)>;
using TVSTNewTextEvent = std::function<void(TBaseVirtualTree* sender, PVirtualNode node,
                                            TColumnIndex column, const std::string& newText)>;
using TKeyEvent = std::function<void(TBaseVirtualTree* sender, uint16_t& key, TShiftState shift)>;
using TVTKeyActionEvent = std::function<void(TBaseVirtualTree* sender, uint16_t& charCode,
                                             TShiftState& shift, bool& doDefault)>;
using TVTHeaderNotifyEvent = std::function<void(TVTHeader* sender, TColumnIndex column)>;
using TVSTShortenStringEvent = std::function<void(
    TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node, TColumnIndex column,
    const std::string& s, int textSpace, std::string& result, bool& done)>;

}  // namespace platform::qt
