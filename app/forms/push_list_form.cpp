/*
 * Builds a window with a list of pushes, a details panel below it and a status bar, and keeps it
 * current through bus messages. A connection message refreshes the status text, and an arriving
 * push posts a new list request. A click on a row fills the details panel and, the first time,
 * reveals it by dividing the splitter; a double click hands the row to the notice window. The
 * subscriptions and list callbacks hold a pointer to the form, so they must not outlive it.
 */
#include "app/forms/push_list_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/member_protocols.h"
#include "app/client/proto_client.h"
#include "app/forms/form_accessor.h"
#include "app/forms/push_notice_form.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/views/designs/member_list_designs.h"
#include "app/views/push_list_vst.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"

namespace {

constexpr char kAllGroups[] = "전체";
constexpr char kConnectedText[] = "서버 접속 정상";
constexpr char kDisconnectedText[] = "서버 접속 끊김";
constexpr char kListPanelName[] = "VSTPanel";

}  // namespace

std::string PushGroupText(const std::string& groupName) {
  return groupName.find(kAllGroups) != std::string::npos ? std::string(kAllGroups) : groupName;
}

TPushListForm::TPushListForm(QWidget* parent) : TBaseForm(parent) {
  setObjectName(kFormName);
  // Closing deletes the object, so the destructor is where the subscriptions end and the bounds
  // are stored.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8(kCaption));
  resize(kClientWidth, kClientHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FContentsSplitter = new QSplitter(Qt::Vertical, this);
  FContentsSplitter->setObjectName("ContentsSplitter");
  FContentsSplitter->setHandleWidth(kSplitterWidth);
  // Dragging the handle stops at a pane's minimum size instead of folding the pane away.
  FContentsSplitter->setChildrenCollapsible(false);
  layout->addWidget(FContentsSplitter, 1);

  FVSTPanel = new QWidget(FContentsSplitter);
  FVSTPanel->setObjectName(kListPanelName);
  FVSTPanel->setMinimumHeight(kListMinHeight);
  auto* listLayout = new QVBoxLayout(FVSTPanel);
  listLayout->setContentsMargins(0, 0, 0, 0);
  FPushListVST = new platform::qt::TVirtualStringTree(FVSTPanel);
  FPushListVST->setObjectName("PushListVST");
  listLayout->addWidget(FPushListVST);
  FContentsSplitter->addWidget(FVSTPanel);

  FContentsPanel = new QWidget(FContentsSplitter);
  FContentsPanel->setObjectName("ContentsPanel");
  auto* contents = new QVBoxLayout(FContentsPanel);
  contents->setContentsMargins(10, 8, 10, 8);
  FTitleLabel = new QLabel(FContentsPanel);
  FTitleLabel->setObjectName("TitleLabel");
  // The title is text from a push. Left to itself, QLabel would guess the format and could render
  // tags in it as markup.
  FTitleLabel->setTextFormat(Qt::PlainText);
  contents->addWidget(FTitleLabel);
  auto* header = new QHBoxLayout;
  FSenderLabel = new QLabel(FContentsPanel);
  FSenderLabel->setObjectName("SenderLabel");
  FSenderLabel->setTextFormat(Qt::PlainText);
  header->addWidget(FSenderLabel, 1);
  FDTLabel = new QLabel(FContentsPanel);
  FDTLabel->setObjectName("DTLabel");
  header->addWidget(FDTLabel);
  contents->addLayout(header);
  FNoticeContentsRichEditor = NewNoticeContentsEditor(FContentsPanel);
  contents->addWidget(FNoticeContentsRichEditor, 1);
  FContentsSplitter->addWidget(FContentsPanel);

  FStatusBar = new QStatusBar(this);
  FStatusBar->setObjectName("StatusBar");
  FStatusBar->setSizeGripEnabled(false);
  layout->addWidget(FStatusBar);

  // FormCreate
  foundation_ui::LoadFormSizePos(this, kFormName, MySettings().FormsJO());
  // While the details panel is hidden the list fills the splitter, so its wanted height is kept
  // apart in this field until ShowPushItem needs it. The load works on the panel itself;
  // afterwards the field equals the panel's height, whether or not the load changed it.
  FListHeight = FVSTPanel->height();
  foundation_ui::LoadControlHeight(this, FVSTPanel, MySettings().ControlsJO());
  if (FVSTPanel->height() != FListHeight) FListHeight = FVSTPanel->height();
  DesignPushListVST(*FPushListVST);
  FPushList = std::make_unique<TPushListVST>(FPushListVST);
  FPushList->SetOnItemClick([this](const TPushListRec& row) { ShowPushItem(row); });
  FPushList->SetOnItemDblClick([this](const TPushListRec& row) { OpenPushItem(row); });
  UpdateServerStatus();
  FTitleLabel->clear();
  FSenderLabel->clear();
  FDTLabel->clear();
  FContentsPanel->setVisible(false);
  FSubscriptions.Add<TMsgWebSocketConnected>(
      [this](const void*, const TMsgWebSocketConnected&) { UpdateServerStatus(); });
  FSubscriptions.Add<TMsgPush>([this](const void*, const TMsgPush&) { RequestPushList(); });
}

TPushListForm::~TPushListForm() {
  // The handlers use the form's widgets, so they go before anything else is taken down.
  FSubscriptions.Clear();
  foundation_ui::SaveFormSizePos(this, kFormName, MySettings().FormsJO());
  if (FContentsPanel->isVisible()) {
    foundation_ui::SaveControlHeight(this, FVSTPanel, MySettings().ControlsJO());
  }
  MySettings().SaveToFile();
  // The wrapper goes before the tree it was given; Qt deletes that tree with the other child
  // widgets in the base class's destructor.
  FPushList.reset();
}

void TPushListForm::ShowForm() {
  TAVU_DCHECK_GUI_THREAD();
  if (isVisible()) {
    raise();
    activateWindow();
  } else {
    show();
  }
  RequestPushList();
}

void TPushListForm::RequestPushList() {
  TAVU_DCHECK_GUI_THREAD();
  // The signed-in user; the saved broker id only when the data server has none.
  std::string userId = platform::Trim(ClientCore().UserId());
  // Both ids are trimmed, so one made of blanks counts as empty. If neither is set, the request
  // still goes out, with an empty id.
  if (userId.empty()) userId = platform::Trim(MySettings().QuorelUserId());
  TEventBusEx<void>::Post(Protocols::TRecvPushListReq{userId});
}

// Reads the client's present state rather than the message's content, so the constructor can call
// it before any message has come.
void TPushListForm::UpdateServerStatus() {
  TAVU_DCHECK_GUI_THREAD();
  FStatusBar->showMessage(
      QString::fromUtf8(ProtoClient().IsConnected() ? kConnectedText : kDisconnectedText));
}

void TPushListForm::ShowPushItem(const TPushListRec& row) {
  TAVU_DCHECK_GUI_THREAD();
  FTitleLabel->setText(QString::fromStdString(row.Title));
  FSenderLabel->setText(QString::fromStdString(PushGroupText(row.GroupName)));
  FDTLabel->setText(QString::fromStdString(PushTimeText(row.DT)));
  FNoticeContentsRichEditor->setHtml(NoticeBodyHtml(platform::Trim(row.BodyText)));
  // On later clicks only the texts change, so a height the user has dragged stays.
  if (FContentsPanel->isVisible()) return;
  FContentsPanel->setVisible(true);
  const int total = FContentsSplitter->height();
  // The upper limit is applied first and the list's minimum last, so the minimum wins in a low
  // window. With a wanted height of 450, a total of 600 gives 400 for the list and 200 for the
  // details; a total of 350 gives 200 and 150. Below 200 the details get 0, not a negative size.
  const int list = std::max(kListMinHeight, std::min(FListHeight, total - kListMinHeight));
  FContentsSplitter->setSizes({list, std::max(0, total - list)});
}

void TPushListForm::OpenPushItem(const TPushListRec& row) {
  TAVU_DCHECK_GUI_THREAD();
  // The group name goes over as received, without PushGroupText; the notice window trims the title
  // and the body itself.
  PushNoticeForm().ShowForm(row.GroupName, row.Title, row.DT, row.BodyText);
}

TPushListForm* ExistingPushListForm() { return ExistingForm<TPushListForm>(); }

TPushListForm& PushListForm() { return SingleForm<TPushListForm>(); }
