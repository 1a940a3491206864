#pragma once
// TChartRotation: the automatic walk down a stock list that opens each stock's chart in turn.
// It drives any window's list through its tree: each step selects and focuses the next visible
// row after the focused one (the first visible row when none is focused), and the list view's
// own focus handler opens the chart. At the last row it either stays there while the timer runs
// on, or, when it wraps, clears the focus for one tick and starts again at the first row.
//
// A window hands it the tree to walk (asked at every step, so a window with tabs gives its active
// tab's tree), its interval box and its start and stop buttons; it owns ChartTimer. The window
// calls Stop on a manual click of a row (the list's OnClick with isManual) and before its tree
// goes. The interval box's value is read at each start, clamped to its range. UI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <utility>

class QAbstractButton;
class TSpTBXSpinEdit;
namespace platform {
class Timer;
}
namespace platform::qt {
class TVirtualStringTree;
}

enum class TRotationEnd {
  reStopsAtEnd,  // the focus stays on the last row; the timer keeps running
  reWraps,       // one tick without focus, then the first row again
};

class TChartRotation {
 public:
  using TTreeProvider = std::function<platform::qt::TVirtualStringTree*()>;

  static constexpr int kMinIntervalSec = 1;

  // The buttons may be null; maxIntervalSec is the interval box's upper bound.
  TChartRotation(TTreeProvider tree, TSpTBXSpinEdit* intervalEdit, QAbstractButton* startButton,
                 QAbstractButton* stopButton, TRotationEnd end, int maxIntervalSec);
  ~TChartRotation();
  TChartRotation(const TChartRotation&) = delete;
  TChartRotation& operator=(const TChartRotation&) = delete;

  // Interval from the box, timer on, buttons swapped, and one step at once.
  void Start();
  // Timer off (its interval set again from the box), buttons back.
  void Stop();
  // One step on the tree the provider gives now.
  void Step();
  bool IsRunning() const;
  // The interval box's value within 1 and the box's maximum, in seconds.
  int IntervalSec() const;
  platform::Timer& ChartTimer() { return *FChartTimer; }
  TRotationEnd End() const { return FEnd; }
  // Called when a wrapping rotation clears the focus at the end of the list.
  void SetOnFocusCleared(std::function<void()> handler) { FOnFocusCleared = std::move(handler); }

 private:
  void UpdateButtons();

  TTreeProvider FTree;
  QPointer<TSpTBXSpinEdit> FIntervalEdit;
  QPointer<QAbstractButton> FStartButton;
  QPointer<QAbstractButton> FStopButton;
  TRotationEnd FEnd;
  int FMaxIntervalSec;
  std::unique_ptr<platform::Timer> FChartTimer;
  std::function<void()> FOnFocusCleared;
};
