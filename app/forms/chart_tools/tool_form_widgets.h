#pragma once
// The pieces the stock tool windows share (folder-internal): the count and chart-rotation
// controls of a list's header, the status bar with the server state, and the "확인"/"취소" row
// of a dialog that answers 1 or 2. UI thread only.

#include <memory>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStatusBar;
class QVBoxLayout;
class QWidget;
class TChartRotation;
class TSpTBXSpinEdit;
namespace platform::qt {
class TVirtualStringTree;
}

namespace chart_tools_detail {

struct TListHeaderControls {
  QLabel* CountLabel = nullptr;  // "VisibleNodeCountLabel" after "종목수:"
  QPushButton* StartButton = nullptr;
  QPushButton* StopButton = nullptr;      // disabled until the rotation runs
  TSpTBXSpinEdit* IntervalBox = nullptr;  // seconds, 1 to 1800, 3 at first, typing allowed
};
TListHeaderControls AddListHeaderControls(QWidget* parent, QHBoxLayout* layout);
// The rotation over a window's one list, bound to the header's buttons and interval box; it
// stays on the last row at the end. The window destroys it before the tree.
std::unique_ptr<TChartRotation> MakeListRotation(const TListHeaderControls& controls,
                                                 platform::qt::TVirtualStringTree* tree);

QStatusBar* AddStatusBar(QWidget* parent, QVBoxLayout* layout);
// "서버 접속 정상" while the data websocket is connected, else "서버 접속 끊김".
void ShowServerStatus(QStatusBar* statusBar);

struct TDialogButtons {
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;
};
TDialogButtons AddDialogButtons(QDialog* dialog, QVBoxLayout* layout);

}  // namespace chart_tools_detail
