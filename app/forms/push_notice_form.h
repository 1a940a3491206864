#pragma once
// TPushNoticeForm (PushNoticeForm()): the window that shows one pushed notice of the maker's
// servers: title, sender group, time and the body, whose web addresses open in the user's
// browser and nowhere else. It has its own title bar to drag it by and keeps its bounds in the
// settings' "Forms" section. Closing frees it. UI thread only.

#include <QString>

#include <string>

#include "app/forms/base_form.h"
#include "platform/date_time.h"

class QLabel;
class QPushButton;
class QTextBrowser;

// The body as rich text: the plain text kept as it is, its http and https addresses as links.
QString NoticeBodyHtml(const std::string& bodyText);
// A notice text pane: read-only, links handed to the user's browser (RunProgram) only.
QTextBrowser* NewNoticeContentsEditor(QWidget* parent);

class TPushNoticeForm final : public TBaseForm {
 public:
  static constexpr char kFormName[] = "PushNoticeForm";
  static constexpr char kCaption[] = "알림";
  static constexpr int kClientSize = 500;
  static constexpr unsigned kFormColor = 0xFEFEFE;

  explicit TPushNoticeForm(QWidget* parent = nullptr);
  ~TPushNoticeForm() override;

  // Fills the window and brings it to the front or shows it; a time of 0 shows no date.
  void ShowForm(const std::string& groupName, const std::string& title,
                platform::TDateTime pushTime, const std::string& bodyText);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StartDrag();

  QWidget* FTitlePanel = nullptr;
  QLabel* FTitleLabel = nullptr;
  QString FTitleText;
  QLabel* FSenderLabel = nullptr;
  QLabel* FDTLabel = nullptr;
  QTextBrowser* FNoticeContentsRichEditor = nullptr;
};

TPushNoticeForm* ExistingPushNoticeForm();
TPushNoticeForm& PushNoticeForm();
// "YYYY-MM-DD HH:NN"; empty for a time of 0 or below.
std::string PushTimeText(platform::TDateTime pushTime);
