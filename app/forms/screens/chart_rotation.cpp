/*
 * Moves a list's focus by one visible row per timer tick. It stores no position: the tree's
 * focused node is the position, so the walk goes on from wherever the user or another tab has put
 * the focus. The timer's enabled flag is likewise the only running state, and the buttons are set
 * from it after each change.
 */
#include "app/forms/screens/chart_rotation.h"

#include <QAbstractButton>
#include <algorithm>
#include <utility>

#include "app/foundation/ui/spin_edit.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/timer.h"

TChartRotation::TChartRotation(TTreeProvider tree, TSpTBXSpinEdit* intervalEdit,
                               QAbstractButton* startButton, QAbstractButton* stopButton,
                               TRotationEnd end, int maxIntervalSec)
    : FTree(std::move(tree)),
      FIntervalEdit(intervalEdit),
      FStartButton(startButton),
      FStopButton(stopButton),
      FEnd(end),
      FMaxIntervalSec(std::max(kMinIntervalSec, maxIntervalSec)),
      FChartTimer(std::make_unique<platform::Timer>()) {
  FChartTimer->SetEnabled(false);
  FChartTimer->SetInterval(IntervalSec() * 1000);
  FChartTimer->SetOnTimer([this] { Step(); });
  UpdateButtons();
}

// The timer's callback captures this, so ticks must end before the members go.
TChartRotation::~TChartRotation() { FChartTimer->SetEnabled(false); }

int TChartRotation::IntervalSec() const {
  TAVU_DCHECK_GUI_THREAD();
  const int value = FIntervalEdit ? FIntervalEdit->ValueAsInteger() : kMinIntervalSec;
  // std::clamp needs its lower bound not above the upper; the constructor ensures that by raising
  // the maximum to at least 1. With a maximum of 60, 0 gives 1 and 90 gives 60.
  return std::clamp(value, kMinIntervalSec, FMaxIntervalSec);
}

void TChartRotation::Start() {
  TAVU_DCHECK_GUI_THREAD();
  FChartTimer->SetInterval(IntervalSec() * 1000);
  FChartTimer->SetEnabled(true);
  UpdateButtons();
  // Without this the first chart would wait a whole interval.
  Step();
}

void TChartRotation::Stop() {
  TAVU_DCHECK_GUI_THREAD();
  FChartTimer->SetEnabled(false);
  FChartTimer->SetInterval(IntervalSec() * 1000);
  UpdateButtons();
}

bool TChartRotation::IsRunning() const { return FChartTimer->Enabled(); }

void TChartRotation::Step() {
  TAVU_DCHECK_GUI_THREAD();
  platform::qt::TVirtualStringTree* tree = FTree ? FTree() : nullptr;
  if (tree == nullptr) return;
  const platform::qt::PVirtualNode focused = tree->FocusedNode();
  const platform::qt::PVirtualNode next =
      focused != nullptr ? tree->GetNextVisible(focused) : tree->GetFirstVisible();
  if (next == nullptr) {
    // At the end: the wrapping lists start over after one tick without a focused row.
    if (focused != nullptr && FEnd == TRotationEnd::reWraps) {
      // With no focused node left, the next tick takes GetFirstVisible, which restarts the list.
      tree->ClearSelection();
      tree->SetFocusedNode(nullptr);
      if (FOnFocusCleared) FOnFocusCleared();
    }
    return;
  }
  tree->ClearSelection();
  tree->SetSelected(next, true);
  tree->SetFocusedNode(next);
  tree->ScrollIntoView(next, false);
}

void TChartRotation::UpdateButtons() {
  const bool running = IsRunning();
  if (FStartButton) FStartButton->setEnabled(!running);
  if (FStopButton) FStopButton->setEnabled(running);
}
