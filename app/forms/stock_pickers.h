#pragma once
// The stock and sector pickers: the drop-down lists that open under the stock and sector boxes
// (TStockListForm, TUpjongListForm), the modal stock chooser of the watch-list editor
// (TStockSelectForm) and the sector search windows, one per market (TSearchUpjongForm, kept by
// TSearchUpjongFormCore).
//
// The drop-down lists are frameless top-most windows shown without taking the focus, or child
// widgets when their owner parents them; they free themselves when closed, and the message
// 32769 posted to their message window closes them. UI thread only.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/stock_items.h"
#include "platform/message_windows.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
namespace platform::qt {
class TVirtualStringTree;
}
namespace Client::VST {
class TStockListVST;
class TUpjongListVST;
}  // namespace Client::VST

// The rule of every stock box: the trimmed text is exactly six characters and a code of the master.
bool IsTypedStockCode(const std::string& trimmedText);

// What the two drop-down lists share: the tree, the filter row, the place, the close message and
// the closing when the mouse is pressed outside.
class TDropDownListForm : public QWidget {
 public:
  // WM_APP + 1: a close request.
  static constexpr platform::UINT kCloseRequestMsg = 32769;
  static constexpr int kDefaultWidth = 320;
  static constexpr int kDefaultHeight = 320;

  ~TDropDownListForm() override;

  bool IsShowing() const { return isVisible(); }
  platform::HWND Handle() const { return FHandle; }
  platform::qt::TVirtualStringTree* VST() const { return FVST; }
  QWidget* FilterPanel() const { return FFilterPanel; }
  // Closes the list when the point (screen coordinates; the mouse cursor without one) lies
  // outside its screen rectangle.
  void CheckFormClose();
  void CheckFormClose(const QPoint& globalPos);

  std::function<void(TDropDownListForm* sender)> OnMyFormDestroy;

 protected:
  explicit TDropDownListForm(QWidget* parent);
  // Places the list at pos (owner's client coordinates when it is a child) and shows it without
  // activating it.
  void PlaceAndShow(const QPoint& pos, bool showFilterUI);
  virtual void FilterBy(const std::string& text) = 0;

  platform::qt::TVirtualStringTree* FVST = nullptr;
  QWidget* FFilterPanel = nullptr;

 private:
  platform::HWND FHandle = nullptr;
};

class TStockListForm final : public TDropDownListForm {
 public:
  using TStockSelectEvent = std::function<void(const TStockItemPtr& stockItem)>;

  explicit TStockListForm(QWidget* parent = nullptr);
  ~TStockListForm() override;

  // Nothing while showing; otherwise filters, places and shows without taking the focus.
  void ShowForm(const std::string& filterText, const QPoint& pos, bool showFilterUI);
  void Filter(const std::string& filterText);
  void MoveUp();
  void MoveDown();
  void MovePageUp();
  void MovePageDown();
  void MoveHome();
  void MoveEnd();
  // OnStockSelect with the focused stock (null when none), then closes.
  void SelectAndClose();

  Client::VST::TStockListVST& StockListVST() const { return *FStockListVST; }

  TStockSelectEvent OnStockSelect;

 protected:
  void FilterBy(const std::string& text) override { Filter(text); }

 private:
  std::unique_ptr<Client::VST::TStockListVST> FStockListVST;
};

// The drop-down list of a stock box: created on first use, forgotten when it closes, freed with
// its owner. A chosen stock goes to the owner's handler.
class TStockBoxList {
 public:
  explicit TStockBoxList(TStockListForm::TStockSelectEvent onStockSelect);
  ~TStockBoxList() { Free(); }
  TStockBoxList(const TStockBoxList&) = delete;
  TStockBoxList& operator=(const TStockBoxList&) = delete;

  TStockListForm& Get();
  // Null while there is none.
  TStockListForm* Form() const { return FForm.data(); }
  bool IsShowing() const { return FForm && FForm->IsShowing(); }
  void Free();
  // A key of the stock box: Enter takes the list's stock, or without a list the stock that the
  // box's text names (onCode, when there is one); the moving keys and Escape work the list. The
  // handled keys are the box's own (true) whether a list shows or not.
  bool KeyDown(int key, const std::string& boxText,
               const std::function<void(const std::string& code)>& onCode);

 private:
  TStockListForm::TStockSelectEvent FOnStockSelect;
  QPointer<TStockListForm> FForm;
};

class TUpjongListForm final : public TDropDownListForm {
 public:
  using TUpjongItemPtr = TCustomItemPtr<Data::Items::TUpjongData>;
  using TUpjongSelectEvent = std::function<void(const TUpjongItemPtr& upjongItem)>;

  explicit TUpjongListForm(QWidget* parent = nullptr);
  ~TUpjongListForm() override;

  void ShowForm(Data::Types::TMarketType marketType, const std::string& filterText,
                const QPoint& pos, bool showFilterUI);
  void Filter(const std::string& filterText);
  void MoveUp();
  void MoveDown();
  void SelectAndClose();

  Client::VST::TUpjongListVST& UpjongListVST() const { return *FUpjongListVST; }

  TUpjongSelectEvent OnUpjongSelect;

 protected:
  void FilterBy(const std::string& text) override { Filter(text); }

 private:
  std::unique_ptr<Client::VST::TUpjongListVST> FUpjongListVST;
};

// ----- The modal stock chooser -----

enum class TStockSelectEditsMode { smNone, smInsert, smUpdate };
using TStockSelectCallback =
    std::function<void(TStockSelectEditsMode editMode, const TStockItemPtr& stockItem)>;

class TStockSelectForm final : public QDialog {
 public:
  static constexpr int kCornerSize = 5;
  static constexpr int kListHeight = 320;

  TStockSelectForm();
  ~TStockSelectForm() override;

  // Places the window at pt; brings it to the front when showing, else shows it modally.
  void ShowForm(TStockSelectEditsMode editMode, const QPoint& pt, const std::string& stockCode,
                TStockSelectCallback callback);
  // The drop-down list's height plus the window's own.
  int FormHeight() const;

  QComboBox* StockComboBox() const { return FStockComboBox; }
  TStockListForm* StockListForm() const { return FStockListForm.data(); }
  const std::string& StockCodeOrg() const { return FStockCodeOrg; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TStockListForm& GetStockListForm();
  bool IsStockListShowing() const;
  void ShowOrFilterList(const std::string& text);
  void DoTextChanged();
  void ChooseStock(const TStockItemPtr& stockItem);

  TStockSelectEditsMode FEditMode = TStockSelectEditsMode::smNone;
  QPoint FPtOrg;
  std::string FStockCodeOrg;
  TStockSelectCallback FCallback;
  QPointer<TStockListForm> FStockListForm;
  bool FDisableEvent = false;
  QComboBox* FStockComboBox = nullptr;
  QPushButton* FSelectButton = nullptr;
};

TStockSelectForm* ExistingStockSelectForm();
TStockSelectForm& StockSelectForm();

// ----- The sector search windows -----

class TSearchUpjongForm final : public QDialog {
 public:
  using TUpjongItemPtr = TUpjongListForm::TUpjongItemPtr;
  using TUpjongListFormUpjongSelect = std::function<void(const TUpjongItemPtr& upjongItem)>;

  TSearchUpjongForm();
  ~TSearchUpjongForm() override;

  void ShowForm(Data::Types::TMarketType marketType, TUpjongListFormUpjongSelect selectEvent,
                QWidget* parentForm);

  Data::Types::TMarketType MarketType() const { return FMarketType; }
  Client::VST::TUpjongListVST& UpjongListVST() const { return *FUpjongListVST; }
  QCheckBox* KeepFormCheckBox() const { return FKeepFormCheckBox; }
  // "확인": the focused sector to the event, then closes unless "화면유지" is ticked.
  void Apply();

 private:
  void SelectAndMaybeClose(const TUpjongItemPtr& item);

  Data::Types::TMarketType FMarketType = Data::Types::TMarketType::mtNone;
  TUpjongListFormUpjongSelect FOnUpjongSelect;
  platform::qt::TVirtualStringTree* FVST = nullptr;
  std::unique_ptr<Client::VST::TUpjongListVST> FUpjongListVST;
  QCheckBox* FKeepFormCheckBox = nullptr;
};

class TSearchUpjongFormCore {
 public:
  TSearchUpjongFormCore() = default;
  ~TSearchUpjongFormCore();
  TSearchUpjongFormCore(const TSearchUpjongFormCore&) = delete;
  TSearchUpjongFormCore& operator=(const TSearchUpjongFormCore&) = delete;

  TSearchUpjongForm* ShowForm(Data::Types::TMarketType marketType,
                              TSearchUpjongForm::TUpjongListFormUpjongSelect selectEvent,
                              QWidget* parentForm);

 private:
  std::map<Data::Types::TMarketType, QPointer<TSearchUpjongForm>> FDic;
};

TSearchUpjongFormCore& SearchUpjongFormCore();
