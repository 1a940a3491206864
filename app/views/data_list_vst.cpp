/*
 * Gives a virtual string tree the behaviour its data lists share: timed refresh, delayed
 * filtering, header sorting and painting, key handling and teardown. FilterDelayed arms the timer,
 * whose tick calls the virtual Filter(); setting the text or toggling the filtered nodes reaches
 * the same override at once. Teardown stops the timer and subscriptions before clearing the tree,
 * so neither can call into a half-destroyed list.
 */
#include "app/views/data_list_vst.h"

#include "app/views/header_sort_cycle.h"
#include "platform/exceptions.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace Client::VST {

namespace {

constexpr char16_t kDataListEnterKey = 13;
constexpr char16_t kDataListSpaceKey = 32;

}  // namespace

TDataListVST::TDataListVST(TVirtualStringTree* vst, const char* where, bool withFilterTimer)
    : TVSTBase(vst), FWhere(where), FSubscriptions(where) {
  // Without the flag FFilterTimer stays null, and FilterDelayed then does nothing.
  if (withFilterTimer) {
    FFilterTimer = std::make_unique<platform::Timer>();
    FFilterTimer->SetEnabled(false);
    FFilterTimer->SetInterval(kFilterDelayMs);
    FFilterTimer->SetOnTimer([this] {
      // Disabling before the call makes each arming fire once, and lets a Filter() override arm
      // the timer again.
      FFilterTimer->SetEnabled(false);
      Filter();
    });
  }
  SetAutoRefreshSortInterval(kAutoRefreshSortIntervalMs);
  SetAutoRefreshInterval(kAutoRefreshIntervalMs);
  SetAutoRefreshEnabled(true);
  SetAutoSortEnabled(true);
}

// Derived parts are already gone here, so virtual calls no longer reach their handlers; a
// descendant that needs them calls BeginDestroy earlier, and this second run finds the timer
// already null.
TDataListVST::~TDataListVST() { BeginDestroy(); }

void TDataListVST::BeginDestroy() {
  FIsDestroying = true;
  FFilterTimer.reset();
  FSubscriptions.Clear();
  platform::RunGuarded(FWhere, [this] { Clear(); });
}

void TDataListVST::Filter(const std::string& filterText) {
  TAVU_DCHECK_GUI_THREAD();
  FFilterText = platform::UpperCase(filterText);
  Filter();
}

void TDataListVST::SetFilterText(const std::string& value) {
  TAVU_DCHECK_GUI_THREAD();
  if (value != FFilterText) Filter(value);
}

void TDataListVST::FilterDelayed() {
  TAVU_DCHECK_GUI_THREAD();
  if (FFilterTimer) FFilterTimer->SetEnabled(true);
}

void TDataListVST::ToggleShowFilteredNodes() {
  TAVU_DCHECK_GUI_THREAD();
  FShowFilteredNodes = !FShowFilteredNodes;
  if (FVST != nullptr) {
    // The options are read, changed in one flag and written back, so the others keep their values.
    platform::qt::TVTPaintOptions options = FVST->PaintOptions();
    options.Set(platform::qt::TVTPaintOption::toShowFilteredNodes, FShowFilteredNodes);
    FVST->SetPaintOptions(options);
  }
  Filter();
}

void TDataListVST::VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) {
  TVSTBase::VSTHeaderClick(sender, hitInfo);
  if (FVST == nullptr) return;
  // The cycle only changes the header's sort state; SortVST then applies it to the rows.
  CycleHeaderSort(FVST->Header(), hitInfo.Column, false);
  SortVST(true);
}

void TDataListVST::VSTAdvancedHeaderDraw(TVTHeader* sender, THeaderPaintInfo& paintInfo,
                                         THeaderPaintElements elements) {
  TVSTBase::VSTAdvancedHeaderDraw(sender, paintInfo, elements);
  if (!elements.Contains(platform::qt::THeaderPaintElement::hpeBackground)) return;
  TCanvas* canvas = paintInfo.TargetCanvas;
  if (canvas == nullptr) return;
  TRect rect = paintInfo.PaintRectangle;
  canvas->Brush.Color = kHeaderColor;
  canvas->Brush.Style = platform::qt::TBrushStyle::bsSolid;
  if (paintInfo.Column != nullptr) {
    // A flat one-pixel frame; the fill goes inside it.
    canvas->Pen.Color = platform::clBtnShadow;
    canvas->Pen.Width = 1;
    canvas->Pen.Style = platform::qt::TPenStyle::psSolid;
    canvas->MoveTo(rect.Left, rect.Top);
    canvas->LineTo(rect.Right - 1, rect.Top);
    canvas->LineTo(rect.Right - 1, rect.Bottom - 1);
    canvas->LineTo(rect.Left, rect.Bottom - 1);
    canvas->LineTo(rect.Left, rect.Top);
    // A rectangle 0,0 to 70,24 gets its frame on pixels 0 to 69 and 0 to 23, and the fill then
    // covers 1,1 up to but excluding 69,23.
    rect = InflatedRect(rect, -1, -1);
  }
  canvas->FillRect(rect);
  canvas->Font.Color = kHeaderFontColor;
}

void TDataListVST::VSTHeaderDrawQueryElements(TVTHeader*, THeaderPaintInfo&,
                                              THeaderPaintElements& elements) {
  elements = {platform::qt::THeaderPaintElement::hpeBackground};
}

void TDataListVST::VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) {
  TVSTBase::VSTKeyPress(sender, key);
  if (key != kDataListEnterKey && key != kDataListSpaceKey) return;
  // Zeroing the key stops the tree from handling it further; the press then acts as a click.
  key = 0;
  VSTClick(sender);
}

void TDataListVST::VSTShortenString(TBaseVirtualTree*, TCanvas*, PVirtualNode, TColumnIndex,
                                    const std::string& s, int, std::string& result, bool& done) {
  // Figures are clipped, never shortened.
  result = s;
  done = true;
}

void TDataListVST::PaintStaticText(TCanvas* targetCanvas) {
  if (targetCanvas != nullptr) targetCanvas->Font.Color = kStaticTextColor;
}

}  // namespace Client::VST
