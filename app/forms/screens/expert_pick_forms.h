#pragma once
// The expert pick screens: one expert's top target stocks (TTopPicksForm, each with its stop-loss
// price) and one expert's condensed lists under title rows (TStockCompForm). A registry per
// screen (TopPicksFormCore(), StockCompFormCore()) keeps one window per asked expert id; besides,
// each screen has a single-instance window (TopPicksForm(), StockCompForm()) that the reopening
// of saved windows uses and that no registry holds. A further window of a screen is named after
// the first with "_1", "_2", ..., its own bounds key. Closing frees a window; windows still open
// when their registry goes are freed with it. UI thread only.

#include <map>
#include <memory>
#include <string>

#include "app/forms/base_form.h"

class QMenu;
class TPickListFrame;
class TStockCompForm;
class TExpertPickForm;
class TTopPicksForm;
namespace Client::VST::StockComp {
class TStockCompVST;
}
namespace Client::VST::TopPicks {
class TTopPicksVST;
}

// What the two registries share: the window of an asked expert id.
template <class Form>
class TExpertFormCore {
 public:
  TExpertFormCore() = default;
  ~TExpertFormCore();
  TExpertFormCore(const TExpertFormCore&) = delete;
  TExpertFormCore& operator=(const TExpertFormCore&) = delete;

  // Creates the expert's window when the registry has none under expId, then its ShowForm.
  Form* ShowForm(const std::string& expId);
  // Forgets every entry that holds the window (it may be kept under an id other than its own
  // expert's, when it was asked for with an empty id).
  void RemoveForm(const TExpertPickForm* form);
  Form* Find(const std::string& expId) const;
  size_t Count() const { return FDic.size(); }

 private:
  std::map<std::string, Form*> FDic;
};

using TTopPicksFormCore = TExpertFormCore<TTopPicksForm>;
using TStockCompFormCore = TExpertFormCore<TStockCompForm>;

TTopPicksFormCore& TopPicksFormCore();
TStockCompFormCore& StockCompFormCore();

// The expert screen's common window: the frame, the expert and its name in the caption.
class TExpertPickForm : public TBaseForm {
 public:
  static constexpr char kExpertWord[] = "전문가";

  ~TExpertPickForm() override;
  // Showing: only to the front, the expert stays. Otherwise the expert (the user's own for an
  // empty id), its name, the caption, the list loaded, shown.
  void ShowForm(const std::string& expId);
  const std::string& ExpId() const { return FExpId; }
  const std::string& ExpName() const { return FExpName; }
  TPickListFrame& Frame() { return *FFrame; }

 protected:
  TExpertPickForm(const char* windowClass);
  // The first free window name of the screen's name among the open windows.
  void AssignFreeName();
  virtual std::string CaptionOf(const std::string& expName) const = 0;
  virtual void LoadList(const std::string& expId) = 0;

  TPickListFrame* FFrame;
  std::string FExpId;
  std::string FExpName;

 private:
  template <class Form>
  friend class TExpertFormCore;
  // The registry that holds the window, null for the single-instance one.
  void* FCore = nullptr;
  void (*FRemove)(void* core, const TExpertPickForm* form) = nullptr;
};

class TTopPicksForm final : public TExpertPickForm {
 public:
  static constexpr char kWindowClass[] = "TTopPicksForm";
  TTopPicksForm();
  ~TTopPicksForm() override;
  Client::VST::TopPicks::TTopPicksVST& VST() { return *FTopPickVST; }

 protected:
  std::string CaptionOf(const std::string& expName) const override;
  void LoadList(const std::string& expId) override;

 private:
  std::unique_ptr<Client::VST::TopPicks::TTopPicksVST> FTopPickVST;
};

class TStockCompForm final : public TExpertPickForm {
 public:
  static constexpr char kWindowClass[] = "TStockCompForm";
  static constexpr char kCaptionWord[] = "종목압축";
  TStockCompForm();
  ~TStockCompForm() override;
  Client::VST::StockComp::TStockCompVST& VST() { return *FStockCompVST; }
  QMenu* VSTPopupMenu() const { return FVSTPopupMenu; }

 protected:
  std::string CaptionOf(const std::string& expName) const override;
  void LoadList(const std::string& expId) override;

 private:
  QMenu* FVSTPopupMenu = nullptr;
  std::unique_ptr<Client::VST::StockComp::TStockCompVST> FStockCompVST;
};

// The single-instance windows of the reopening, created on first use.
TTopPicksForm& TopPicksForm();
TStockCompForm& StockCompForm();
