/*
 * Shows one notice in a small window without a system frame, and supplies the body, time and text
 * browser helpers that the push list form uses too. ShowForm refills the same window for a further
 * notice and brings it up without taking the focus. The body becomes escaped HTML whose web
 * addresses are links, and a clicked link is handed to RunProgram. With no title bar from the
 * system, left presses on the window or its title area reach StartDrag, which leaves the move to
 * the window system.
 */
#include "app/forms/push_notice_form.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "app/client/ui/main_dm.h"
#include "app/forms/form_accessor.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/text.h"

namespace {

// In this format style mm is the month and nn the minutes; mm after the hour would be easy to
// misread.
constexpr char kPushTimeFormat[] = "yyyy-mm-dd hh:nn";
constexpr char kOkCaption[] = "확인";
constexpr int kTitleHeight = 36;
const QColor kRuleColor(220, 30, 30);

// The title fits its label with an ellipsis in the middle.
class TElidedTitle final : public QObject {
 public:
  // The label is the parent, so Qt frees this object with it. The text stays with the caller and
  // is read again at each resize, so the string must remain valid as long as the label can be
  // resized.
  TElidedTitle(QLabel* label, QString* text) : QObject(label), label_(label), text_(text) {
    label->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) Update();
    // False lets the label and the other filters on it see the event as well.
    return false;
  }
  void Update() {
    // Cuts from the full text, not from what the label shows, so a label that grows gets its
    // letters back.
    label_->setText(label_->fontMetrics().elidedText(*text_, Qt::ElideMiddle, label_->width()));
  }

 private:
  QLabel* label_;
  QString* text_;
};

}  // namespace

QString NoticeBodyHtml(const std::string& bodyText) {
  // An address runs up to the next white space, angle bracket or quote, in either letter case.
  // Being static, the pattern is built once.
  static const QRegularExpression kAddress(QStringLiteral(R"(https?://[^\s<>"']+)"),
                                           QRegularExpression::CaseInsensitiveOption);
  const QString text = QString::fromStdString(bodyText);
  // HTML would fold line breaks and runs of spaces; pre-wrap keeps them as sent and still wraps
  // long lines.
  QString html = QStringLiteral("<div style=\"white-space: pre-wrap\">");
  qsizetype at = 0;
  auto it = kAddress.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    // Matching runs on the raw text and each piece is escaped afterwards, since escaping first
    // would change the addresses and their positions. With an address at 4 to 13 of a 20-character
    // text, this adds characters 0 to 3, the link follows, at becomes 14, and the line after the
    // loop adds 14 to 19.
    html += text.mid(at, match.capturedStart() - at).toHtmlEscaped();
    const QString address = match.captured().toHtmlEscaped();
    // One arg call fills both places, and text it has inserted is not searched again, so a percent
    // sign in an address does no harm.
    html += QStringLiteral("<a href=\"%1\">%1</a>").arg(address);
    at = match.capturedEnd();
  }
  html += text.mid(at).toHtmlEscaped();
  html += QStringLiteral("</div>");
  return html;
}

QTextBrowser* NewNoticeContentsEditor(QWidget* parent) {
  auto* editor = new QTextBrowser(parent);
  editor->setObjectName("NoticeContentsRichEditor");
  editor->setReadOnly(true);
  // With this off, a click only emits anchorClicked; otherwise the browser would try to load the
  // address in place of the notice.
  editor->setOpenLinks(false);
  editor->setOpenExternalLinks(false);
  editor->setFrameShape(QFrame::NoFrame);
  editor->setTextInteractionFlags(Qt::TextBrowserInteraction);
  QObject::connect(editor, &QTextBrowser::anchorClicked, editor,
                   [](const QUrl& url) { RunProgram(url.toString().toStdString()); });
  return editor;
}

std::string PushTimeText(platform::TDateTime pushTime) {
  // The value counts days, so zero would print as a real day at the end of 1899; an unset time
  // shows as nothing instead.
  if (pushTime <= 0) return {};
  return platform::FormatDateTime(kPushTimeFormat, pushTime);
}

TPushNoticeForm::TPushNoticeForm(QWidget* parent) : TBaseForm(parent) {
  setObjectName(kFormName);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose);
  // A notice arrives while the user types an order: it comes to the front, the focus stays.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(QString::fromUtf8(kCaption));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(QRgb(kFormColor)));
  setPalette(palette);
  resize(kClientSize, kClientSize);
  // The limit equals the starting size, so the window can become smaller but not larger.
  setMaximumSize(kClientSize, kClientSize);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 0, 12, 12);
  layout->setSpacing(6);
  FTitlePanel = new QWidget(this);
  FTitlePanel->setObjectName("TitlePanel");
  FTitlePanel->setFixedHeight(kTitleHeight);
  FTitlePanel->installEventFilter(this);
  auto* title = new QHBoxLayout(FTitlePanel);
  title->setContentsMargins(0, 0, 0, 0);
  FTitleLabel = new QLabel(FTitlePanel);
  FTitleLabel->setObjectName("TitleLabel");
  FTitleLabel->setTextFormat(Qt::PlainText);
  // A label's own minimum width follows its text. Without this the layout could not shrink it
  // below the title shown, and the ellipsis would not follow the window.
  FTitleLabel->setMinimumWidth(1);
  FTitleLabel->installEventFilter(this);
  // The label now has two filters: the form's for dragging and this one for resizing. It passes
  // events on, so the form's filter still gets the mouse presses.
  new TElidedTitle(FTitleLabel, &FTitleText);
  QFont titleFont = FTitleLabel->font();
  titleFont.setBold(true);
  FTitleLabel->setFont(titleFont);
  title->addWidget(FTitleLabel, 1);
  auto* closeButton = new QPushButton(FTitlePanel);
  closeButton->setObjectName("PngSpeedButton1");
  closeButton->setFlat(true);
  closeButton->setFixedSize(24, 24);
  closeButton->setIcon(MainDM().MainImageList().Icon(0));
  title->addWidget(closeButton);
  layout->addWidget(FTitlePanel);
  auto* rule = new QFrame(this);
  rule->setObjectName("TitleRule");
  rule->setFixedHeight(2);
  rule->setAutoFillBackground(true);
  QPalette rulePalette = rule->palette();
  rulePalette.setColor(QPalette::Window, kRuleColor);
  rule->setPalette(rulePalette);
  layout->addWidget(rule);

  auto* header = new QHBoxLayout;
  FSenderLabel = new QLabel(this);
  FSenderLabel->setObjectName("SenderLabel");
  FSenderLabel->setTextFormat(Qt::PlainText);
  header->addWidget(FSenderLabel, 1);
  FDTLabel = new QLabel(this);
  FDTLabel->setObjectName("DTLabel");
  header->addWidget(FDTLabel);
  layout->addLayout(header);

  FNoticeContentsRichEditor = NewNoticeContentsEditor(this);
  layout->addWidget(FNoticeContentsRichEditor, 1);

  auto* okButton = new QPushButton(QString::fromUtf8(kOkCaption), this);
  okButton->setObjectName("scGPButton1");
  okButton->setDefault(true);
  layout->addWidget(okButton, 0, Qt::AlignHCenter);
  connect(okButton, &QPushButton::clicked, this, &QWidget::close);
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

  foundation_ui::LoadFormSizePos(this, kFormName, MySettings().FormsJO());
}

TPushNoticeForm::~TPushNoticeForm() {
  // The two buttons and Escape end in close(), which deletes the window, so the bounds are stored
  // here for all of them.
  foundation_ui::SaveFormSizePos(this, kFormName, MySettings().FormsJO());
  MySettings().SaveToFile();
}

void TPushNoticeForm::ShowForm(const std::string& groupName, const std::string& title,
                               platform::TDateTime pushTime, const std::string& bodyText) {
  TAVU_DCHECK_GUI_THREAD();
  // The full title is set before the label changes, because the resize filter reads it from this
  // field.
  FTitleText = QString::fromStdString(platform::Trim(title));
  FTitleLabel->setToolTip(FTitleText);
  // A new title need not change the label's width, and then no resize event would come to shorten
  // it.
  FTitleLabel->setText(
      FTitleLabel->fontMetrics().elidedText(FTitleText, Qt::ElideMiddle, FTitleLabel->width()));
  FNoticeContentsRichEditor->clear();
  FNoticeContentsRichEditor->setHtml(NoticeBodyHtml(platform::Trim(bodyText)));
  FSenderLabel->setText(QString::fromStdString(groupName));
  FDTLabel->setText(QString::fromStdString(PushTimeText(pushTime)));
  // A window already showing is only raised; asking for activation would take the keyboard from
  // the user.
  if (isVisible()) {
    raise();
    return;
  }
  // Window systems that activate every window shown get the user's window back.
  QPointer<QWidget> active = QApplication::activeWindow();
  // The active window was read before this call, since afterwards it might be this one. QPointer
  // becomes null if that window is deleted meanwhile, and it is null from the start when no window
  // of this program was active.
  show();
  if (active && active != this) active->activateWindow();
}

void TPushNoticeForm::keyPressEvent(QKeyEvent* event) {
  // Escape is the cancel button.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  TBaseForm::keyPressEvent(event);
}

void TPushNoticeForm::StartDrag() {
  // The handle is null until the native window exists. Once the system move has begun, no mouse
  // moves need tracking here.
  if (windowHandle() != nullptr) windowHandle()->startSystemMove();
}

void TPushNoticeForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    StartDrag();
    event->accept();
    return;
  }
  TBaseForm::mousePressEvent(event);
}

bool TPushNoticeForm::eventFilter(QObject* watched, QEvent* event) {
  // Only the title panel and its label are watched, so the close button keeps its own clicks.
  // Returning true ends the press here, and it does not travel on to mousePressEvent to start a
  // second move.
  if ((watched == FTitlePanel || watched == FTitleLabel) &&
      event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    StartDrag();
    return true;
  }
  return TBaseForm::eventFilter(watched, event);
}

TPushNoticeForm* ExistingPushNoticeForm() { return ExistingForm<TPushNoticeForm>(); }

TPushNoticeForm& PushNoticeForm() { return SingleForm<TPushNoticeForm>(); }
