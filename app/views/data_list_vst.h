#pragma once
// TDataListVST: what the lists that show one stock's (or one market's) data at a time share: the
// creation settings (re-sort every 10 s, repaint every 500 ms), the optional one-second filter
// timer, a filter that hides nothing, the header click cycle (ascending, descending, no sort
// column), the owner-drawn red header, Enter and space swallowed, texts never shortened. The
// keyed lists (keyed_data_vst.h) and the roster lists (roster_vst.h) build on it.
//
// GUI thread only. A descendant's destructor sets FIsDestroying, ends FSubscriptions and clears
// the tree while its handlers exist (the templates above this do it for theirs).

#include <memory>
#include <string>

#include "platform/message_subscriptions.h"
#include "app/views/vst_base.h"

namespace platform {
class Timer;
}

namespace Client::VST {

class TDataListVST : public TVSTBase {
 public:
  static constexpr int kAutoRefreshSortIntervalMs = 10000;
  static constexpr int kAutoRefreshIntervalMs = 500;
  static constexpr int kFilterDelayMs = 1000;
  static constexpr TColor kHeaderColor = 0x00281EE2;
  static constexpr TColor kHeaderFontColor = 0x00FFFFFF;
  static constexpr TColor kStaticTextColor = 0x00AAAAAA;

  // where names the list in log lines; withFilterTimer creates the (disabled) filter timer.
  TDataListVST(TVirtualStringTree* vst, const char* where, bool withFilterTimer);
  ~TDataListVST() override;

  // These lists hide no row: the counts stay 0.
  virtual void Filter() {}
  void Filter(const std::string& filterText);
  // Enables the filter timer where there is one.
  void FilterDelayed();
  const std::string& FilterText() const { return FFilterText; }
  void SetFilterText(const std::string& value);
  int FilteredCount() const { return FFilteredCount; }
  int NormalVisibleCount() const { return FNormalVisibleCount; }
  bool ShowFilteredNodes() const { return FShowFilteredNodes; }
  void ToggleShowFilteredNodes();
  bool DebugHeaderVisible() const { return FDebugHeaderVisible; }
  // No column depends on it in these lists.
  void ToggleDebugHeaderVisible() { FDebugHeaderVisible = !FDebugHeaderVisible; }
  void DebugLogs(const std::string&) {}
  platform::Timer* FilterTimer() const { return FFilterTimer.get(); }

 protected:
  void VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) override;
  void VSTAdvancedHeaderDraw(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                             THeaderPaintElements elements) override;
  void VSTHeaderDrawQueryElements(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                                  THeaderPaintElements& elements) override;
  void VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) override;
  void VSTShortenString(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                        TColumnIndex column, const std::string& s, int textSpace,
                        std::string& result, bool& done) override;

  // Ends the subscriptions and the filter timer and clears the tree; first thing of the
  // destructor of the class whose free-node handler must still run.
  void BeginDestroy();
  static void PaintStaticText(TCanvas* targetCanvas);

  const char* FWhere;
  std::string FFilterText;
  bool FDebugHeaderVisible = false;
  int FNormalVisibleCount = 0;
  bool FShowFilteredNodes = false;
  int FFilteredCount = 0;
  std::unique_ptr<platform::Timer> FFilterTimer;
  platform::TMessageSubscriptions FSubscriptions;
};

}  // namespace Client::VST
