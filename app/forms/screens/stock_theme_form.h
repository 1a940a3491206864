#pragma once
// The theme screens: one window per theme set of the theme model, its themes as rows with their
// stocks under them. TStockThemeFormCore (StockThemeFormCore()) finds or creates the window of a
// set; the window forgets itself there when it is destroyed. Closing frees a window; windows
// still open when the registry goes are freed with it. UI thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/base_form.h"

class QMenu;
class TPickListFrame;
class TStockThemeForm;
namespace Client::VST::StockTheme {
class TStockThemeVST;
}

class TStockThemeFormCore {
 public:
  TStockThemeFormCore() = default;
  ~TStockThemeFormCore();
  TStockThemeFormCore(const TStockThemeFormCore&) = delete;
  TStockThemeFormCore& operator=(const TStockThemeFormCore&) = delete;

  // Creates the set's window when there is none, then its ShowForm with the theme to focus (an
  // empty name focuses nothing).
  TStockThemeForm* ShowForm(const std::string& themesId, const std::string& themeName = {});
  bool IsShowingForm(const std::string& themesId) const;
  // Forgets the window (its destructor calls this).
  void Remove(TStockThemeForm* form);
  // The set's window; null when there is none.
  TStockThemeForm* Form(const std::string& themesId) const;
  const std::vector<TStockThemeForm*>& Forms() const { return FList; }

 private:
  std::map<std::string, TStockThemeForm*> FDic;
  std::vector<TStockThemeForm*> FList;
};

// Created on first use, freed at finalization.
TStockThemeFormCore& StockThemeFormCore();

class TStockThemeForm final : public TBaseForm {
 public:
  static constexpr char kWindowClass[] = "TStockThemeForm";
  static constexpr char kFormNamePrefix[] = "StockThemeForm_";
  static constexpr char kNoThemesCaption[] = "테마";
  static constexpr char kAcToggleShowPercnt[] = "acToggleShowPercnt";
  static constexpr char kAcExpandAll[] = "acExpandAll";
  static constexpr char kAcCollapseAll[] = "acCollapseAll";
  static constexpr char kAcClearStockItems[] = "acClearStockItems";
  static constexpr char kAcReqStockItems[] = "acReqStockItems";

  explicit TStockThemeForm(const std::string& stockThemesId);
  ~TStockThemeForm() override;

  // Refreshes the caption, shows the window or brings it to the front, then focuses the theme.
  void ShowForm(const std::string& focusThemeName);
  const std::string& StockThemesId() const { return FStockThemesId; }
  TPickListFrame& Frame() { return *FFrame; }
  Client::VST::StockTheme::TStockThemeVST& VST() { return *FVST; }
  QMenu* VSTPopupMenu() const { return FVSTPopupMenu; }
  int LoadCount() const { return FLoadCount; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RefreshCaption();

  TStockThemeFormCore* FCore = nullptr;
  std::string FStockThemesId;
  TPickListFrame* FFrame;
  QMenu* FVSTPopupMenu = nullptr;
  int FLoadCount = 0;
  std::unique_ptr<Client::VST::StockTheme::TStockThemeVST> FVST;

  friend class TStockThemeFormCore;
};
