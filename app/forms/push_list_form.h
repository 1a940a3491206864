#pragma once
// TPushListForm (PushListForm()): the notices received so far, listed by the member service's
// push-list answer; the chosen notice shows below the list, a double click opens it in the notice
// window. Every show and every arriving push asks for the list again, as the signed-in user. It
// keeps its bounds and the list's height in the settings. Closing frees it. UI thread only.

#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/forms/base_form.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

class QLabel;
class QSplitter;
class QStatusBar;
class QTextBrowser;
class TPushListVST;
struct TPushListRec;
namespace platform::qt {
class TVirtualStringTree;
}

class TPushListForm final : public TBaseForm {
 public:
  static constexpr char kFormName[] = "PushListForm";
  static constexpr char kCaption[] = "알림내역";
  static constexpr int kClientWidth = 642;
  static constexpr int kClientHeight = 661;
  static constexpr int kListMinHeight = 200;
  static constexpr int kSplitterWidth = 4;

  explicit TPushListForm(QWidget* parent = nullptr);
  ~TPushListForm() override;

  // Brings the list to the front or shows it, then asks for the list.
  void ShowForm();
  void RequestPushList();
  void UpdateServerStatus();
  void ShowPushItem(const TPushListRec& row);
  void OpenPushItem(const TPushListRec& row);

  TPushListVST* PushList() const { return FPushList.get(); }
  QWidget* VSTPanel() const { return FVSTPanel; }
  QWidget* ContentsPanel() const { return FContentsPanel; }

 private:
  platform::qt::TVirtualStringTree* FPushListVST = nullptr;
  std::unique_ptr<TPushListVST> FPushList;
  QSplitter* FContentsSplitter = nullptr;
  QWidget* FVSTPanel = nullptr;
  QWidget* FContentsPanel = nullptr;
  QLabel* FTitleLabel = nullptr;
  QLabel* FSenderLabel = nullptr;
  QLabel* FDTLabel = nullptr;
  QTextBrowser* FNoticeContentsRichEditor = nullptr;
  QStatusBar* FStatusBar = nullptr;
  int FListHeight = 0;  // the list panel's height as stored
  platform::TMessageSubscriptions FSubscriptions;
};

TPushListForm* ExistingPushListForm();
TPushListForm& PushListForm();
// The sender text of a row: its group name, or "전체" when the name contains it.
std::string PushGroupText(const std::string& groupName);
