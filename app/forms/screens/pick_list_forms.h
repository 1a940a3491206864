/*
 * Declares window classes that share one shape: a class name used as lookup key, a pointer to the
 * shared frame, and the list views the window owns. The views work on trees that belong to the
 * frame's layout, so a window's destructor first shuts the frame down, then releases its views,
 * and Qt deletes the frame and trees last. ShowForm goes through one common function for all of
 * them.
 */
#pragma once
// The single-instance pick-list screens over the server's screening collections: chart captures,
// volatility interruptions, combined captures, investor-flow captures, earnings captures, market-
// cap ranks, stock scores and new highs. Each is the shared frame (pick_list_frame.h) with its
// own lists and actions; the accessor named after the class creates the window on first use
// (group B screens show themselves then), closing frees it. UI thread only.

#include <memory>

#include "app/forms/base_form.h"

// Forward declarations suffice for the unique_ptr members because constructors and destructors are
// defined in the source file, where the view types are complete. An inline or defaulted destructor
// here would not compile for users of this header.
class QCheckBox;
class TPickListFrame;
class TVPLogicVST;
class TRealtimeVIVST;
class TTotalPickUpVST;
class TSPLogicVST;
class TTopSPVST;
class TPerfGoldLogicVST;
class TPFTurnAroundLogicVST;
class TTopMarketCapVST;
class TStockScoreVST;
class THPriceVST;

// Brings a showing window to the front, else shows it.
void ShowOrRaiseForm(QWidget& form);

class TVPLogicForm final : public TBaseForm {
 public:
  // Looks up the screen's settings in FindPickListMember, so it must match an entry there.
  static constexpr char kWindowClass[] = "TVPLogicForm";
  TVPLogicForm();
  ~TVPLogicForm() override;
  void ShowForm() { ShowOrRaiseForm(*this); }
  TPickListFrame& Frame() { return *FFrame; }
  TVPLogicVST& VST() { return *FVST; }

 private:
  // Not deleted by this class: the form is the frame's QObject parent, and Qt deletes it with the
  // form's other children.
  TPickListFrame* FFrame;
  std::unique_ptr<TVPLogicVST> FVST;
};

class TRealtimeVIForm final : public TBaseForm {
 public:
  static constexpr char kWindowClass[] = "TRealtimeVIForm";
  TRealtimeVIForm();
  ~TRealtimeVIForm() override;
  void ShowForm() { ShowOrRaiseForm(*this); }
  TPickListFrame& Frame() { return *FFrame; }
  TRealtimeVIVST& VST() { return *FVST; }

 private:
  TPickListFrame* FFrame;
  std::unique_ptr<TRealtimeVIVST> FVST;
};

class TTotalPickupsForm final : public QWidget {
 public:
  static constexpr char kWindowClass[] = "TTotalPickupsForm";
  TTotalPickupsForm();
  ~TTotalPickupsForm() override;
  void ShowForm() { ShowOrRaiseForm(*this); }
  TPickListFrame& Frame() { return *FFrame; }
  TTotalPickUpVST& VST() { return *FVST; }

 private:
  TPickListFrame* FFrame;
  std::unique_ptr<TTotalPickUpVST> FVST;
};

class TSPLogicForm final : public QWidget {
 public:
  static constexpr char kWindowClass[] = "TSPLogicForm";
  TSPLogicForm();
  ~TSPLogicForm() override;
  void ShowForm() { ShowOrRaiseForm(*this); }
  TPickListFrame& Frame() { return *FFrame; }
  TSPLogicVST& SPLogicVST() { return *FSPLogicVST; }

 private:
  TPickListFrame* FFrame;
  std::unique_ptr<TSPLogicVST> FSPLogicVST;
  // These three are declared in tab order, 1 to 3; the first tab is FSPLogicVST.
  std::unique_ptr<TTopSPVST> FTopSPFVST;
  std::unique_ptr<TTopSPVST> FTopSPFKVST;
  std::unique_ptr<TTopSPVST> FTopSPKVST;
};

class TPerfGoldLogicForm final : public QWidget {
 public:
  static constexpr char kWindowClass[] = "TPerfGoldLogicForm";
  TPerfGoldLogicForm();
  ~TPerfGoldLogicForm() override;
  void ShowForm() { ShowOrRaiseForm(*this); }
  TPickListFrame& Frame() { return *FFrame; }

 private:
  TPickListFrame* FFrame;
  std::unique_ptr<TPerfGoldLogicVST> FPFVST;
  std::unique_ptr<TPFTurnAroundLogicVST> FPFTAVST;
};

class TTopMarketCapForm final : public QWidget {
 public:
  static constexpr char kWindowClass[] = "TTopMarketCapForm";
  TTopMarketCapForm();
  ~TTopMarketCapForm() override;
  void ShowForm() { ShowOrRaiseForm(*this); }
  TPickListFrame& Frame() { return *FFrame; }

 private:
  TPickListFrame* FFrame;
  std::unique_ptr<TTopMarketCapVST> FAllVST;
  std::unique_ptr<TTopMarketCapVST> FKospiVST;
  std::unique_ptr<TTopMarketCapVST> FKosdaqVST;
};

class TStockScoreForm final : public TBaseForm {
 public:
  static constexpr char kWindowClass[] = "TStockScoreForm";
  TStockScoreForm();
  ~TStockScoreForm() override;
  void ShowForm() { ShowOrRaiseForm(*this); }
  TPickListFrame& Frame() { return *FFrame; }
  TStockScoreVST& TotalVST() { return *FTotalVST; }

 private:
  TPickListFrame* FFrame;
  std::unique_ptr<TStockScoreVST> FTotalVST;
  std::unique_ptr<TStockScoreVST> FChangeVST;
  std::unique_ptr<TStockScoreVST> FSPVST;
  std::unique_ptr<TStockScoreVST> FChartVST;
};

class THPriceForm final : public TBaseForm {
 public:
  static constexpr char kWindowClass[] = "THPriceForm";
  // Subscribed in the constructor, again after each broker connection, and given up in the
  // destructor.
  static constexpr char kChannel[] = "/hprice/";
  THPriceForm();
  ~THPriceForm() override;
  void ShowForm() { ShowOrRaiseForm(*this); }
  TPickListFrame& Frame() { return *FFrame; }
  // 0 is the 5-year list, 1 the 52-week and 2 the 26-week list; other values give the 5-year list.
  THPriceVST& List(int tab) const;
  QCheckBox* DupAllowedCheckBox() const { return FDupAllowedCheckBox; }

 private:
  void DupAllowedClicked();

  TPickListFrame* FFrame;
  // Owned by the frame's top bar, so it must not be deleted here.
  QCheckBox* FDupAllowedCheckBox = nullptr;
  // True while the constructor runs, which makes DupAllowedClicked return without effect.
  bool FDisableEvent = true;
  std::unique_ptr<THPriceVST> FW260VST;
  std::unique_ptr<THPriceVST> FW52VST;
  std::unique_ptr<THPriceVST> FW26VST;
};

TVPLogicForm& VPLogicForm();
TRealtimeVIForm& RealtimeVIForm();
TTotalPickupsForm& TotalPickupsForm();
TSPLogicForm& SPLogicForm();
TPerfGoldLogicForm& PerfGoldLogicForm();
TTopMarketCapForm& TopMarketCapForm();
TStockScoreForm& StockScoreForm();
THPriceForm& HPriceForm();
