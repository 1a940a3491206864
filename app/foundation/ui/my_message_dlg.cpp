/*
 * Shows the standard message dialog with Korean texts and gives Qt's own standard buttons the same
 * texts. MessageDlg has the layout worked out first, builds the widgets from it, lowers the
 * windows that stay on top, and runs the dialog until a button, Escape or closing the window ends
 * it. The answer travels through a result field of the dialog, not through the return value of
 * exec(). The translator is separate and works only once it is installed on the application.
 */
#include "app/foundation/ui/my_message_dlg.h"

#include "platform/qt/qt_text.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTranslator>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

using platform::qt::ToQString;

namespace {

constexpr int kIconPixels = 32;

QStyle::StandardPixmap PixmapOf(platform::DialogIcon icon) {
  switch (icon) {
    case platform::DialogIcon::Warning: return QStyle::SP_MessageBoxWarning;
    case platform::DialogIcon::Error: return QStyle::SP_MessageBoxCritical;
    case platform::DialogIcon::Question: return QStyle::SP_MessageBoxQuestion;
    // None would land here too, but the dialog asks for a pixmap only when there is an icon.
    default: return QStyle::SP_MessageBoxInformation;
  }
}

// Changing the flag re-creates the native window, which hides it; show it again without
// taking the focus from the dialog.
void SetStaysOnTop(QWidget* window, bool onTop) {
  // The window's own setting is kept and put back at the end, as the attribute is only borrowed
  // for this one show().
  const bool withoutActivating = window->testAttribute(Qt::WA_ShowWithoutActivating);
  window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  window->setAttribute(Qt::WA_ShowWithoutActivating, true);
  window->show();
  window->setAttribute(Qt::WA_ShowWithoutActivating, withoutActivating);
}

// Lowers the visible windows that stay on top while it lives, so that they cannot hide the
// dialog, and puts them back on top afterwards.
class TopMostLowered {
 public:
  TopMostLowered() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      // Hidden windows must be skipped: SetStaysOnTop ends with show() and would make them appear.
      if (!window->isVisible() || !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) continue;
      // A guarded pointer, because the window may be deleted while the dialog runs; the destructor
      // then finds null and passes over it.
      lowered_.emplace_back(window);
      SetStaysOnTop(window, false);
    }
  }
  ~TopMostLowered() {
    for (const QPointer<QWidget>& window : lowered_) {
      if (window) SetStaysOnTop(window, true);
    }
  }
  // A copy would put the windows back on top a second time, possibly while the dialog is still
  // open.
  TopMostLowered(const TopMostLowered&) = delete;
  TopMostLowered& operator=(const TopMostLowered&) = delete;

 private:
  std::vector<QPointer<QWidget>> lowered_;
};

// Builds its widgets from the layout in the constructor. The layout is needed only during
// construction, since the results are copied into the handlers and into cancel_result_.
class StandardMessageDialog final : public QDialog {
 public:
  explicit StandardMessageDialog(const TMsgDlgLayout& layout) {
    setWindowTitle(layout.caption.empty() ? QGuiApplication::applicationDisplayName() : ToQString(layout.caption));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    if (layout.icon != platform::DialogIcon::None) {
      auto* icon = new QLabel(this);
      icon->setPixmap(style()->standardIcon(PixmapOf(layout.icon)).pixmap(kIconPixels, kIconPixels));
      icon->setAlignment(Qt::AlignTop);
      row->addWidget(icon);
    }
    auto* text = new QLabel(ToQString(layout.text), this);
    text->setWordWrap(true);
    // Plain text keeps markup characters in a message visible instead of having them interpreted.
    text->setTextFormat(Qt::PlainText);
    row->addWidget(text, 1);
    column->addLayout(row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (size_t i = 0; i < layout.buttons.size(); ++i) {
      const TMsgDlgButtonLayout& entry = layout.buttons[i];
      auto* button = new QPushButton(ToQString(entry.text), this);
      buttons->addWidget(button);
      // An index that matches no position, such as -1, leaves the dialog without a default button
      // set here.
      if (static_cast<int>(i) == layout.defaultIndex) {
        button->setDefault(true);
        button->setFocus();
      }
      if (static_cast<int>(i) == layout.cancelIndex) cancel_result_ = entry.result;
      // Help gets its own handler and skips the connection below, which would close the dialog.
      // The test comes after the default and cancel checks, so those apply to it as well.
      if (entry.button == TMsgDlgBtn::mbHelp) {
        connect(button, &QPushButton::clicked, this, [] {
          platform::MessageBoxRequest request;
          request.text = std::string(MsgDlgNoHelpText());
          request.caption = std::string(MsgDlgHelpCaption());
          request.icon = platform::DialogIcon::Information;
          platform::Dialogs().ShowMessage(request);
        });
        continue;
      }
      // The result is captured by value, because entry refers to the layout, which may be gone
      // when the button is clicked.
      connect(button, &QPushButton::clicked, this, [this, result = entry.result] { Finish(result); });
    }
    buttons->addStretch();
    column->addLayout(buttons);
  }

  TModalResult Result() const { return result_; }

 protected:
  // Escape is handled here because QDialog would reject the dialog without setting the cancel
  // button's result. Other keys go on to QDialog, which keeps Enter working for the default
  // button.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() != Qt::Key_Escape) {
      QDialog::keyPressEvent(event);
      return;
    }
    // With no cancel button the value is still mrNone: Escape is swallowed and the dialog stays
    // open.
    if (cancel_result_ != mrNone) Finish(cancel_result_);
    event->accept();
  }

 private:
  // accept() serves only to end exec(), whichever button was pressed; the caller reads the answer
  // from Result().
  void Finish(TModalResult result) {
    result_ = result;
    accept();
  }

  TModalResult result_ = mrCancel;  // also the answer when the window is closed
  TModalResult cancel_result_ = mrNone;
};

class KoreanDialogTranslator final : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // No translation file is loaded, so the base class would report this translator as empty.
  bool isEmpty() const override { return false; }

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    if (context == nullptr || sourceText == nullptr) return {};
    // Limited to the contexts of standard buttons, so that an equal word elsewhere in the program
    // is not replaced. The null string returned lets Qt go on to other translators or the source
    // text.
    if (std::strcmp(context, "QPlatformTheme") != 0 && std::strcmp(context, "QGnomeTheme") != 0 &&
        std::strcmp(context, "QDialogButtonBox") != 0) {
      return {};
    }
    struct Entry {
      const char* source;
      TMsgDlgBtn button;
    };
    // Sources are compared exactly, including the "&" of the shortcut, so both spellings need an
    // entry of their own.
    static constexpr Entry kEntries[] = {
        {"OK", TMsgDlgBtn::mbOK},         {"&OK", TMsgDlgBtn::mbOK},
        {"Cancel", TMsgDlgBtn::mbCancel}, {"&Cancel", TMsgDlgBtn::mbCancel},
        {"&Yes", TMsgDlgBtn::mbYes},      {"Yes", TMsgDlgBtn::mbYes},
        {"&No", TMsgDlgBtn::mbNo},        {"No", TMsgDlgBtn::mbNo},
        {"Yes to &All", TMsgDlgBtn::mbYesToAll}, {"N&o to All", TMsgDlgBtn::mbNoToAll},
        {"Abort", TMsgDlgBtn::mbAbort},   {"Retry", TMsgDlgBtn::mbRetry},
        {"Ignore", TMsgDlgBtn::mbIgnore}, {"Help", TMsgDlgBtn::mbHelp},
    };
    for (const Entry& entry : kEntries) {
      if (std::strcmp(sourceText, entry.source) == 0) return ToQString(MsgDlgButtonText(entry.button));
    }
    return {};
  }
};

}  // namespace

TModalResult TMyMessageDlg::MessageDlg(const std::string& msg, TMsgDlgType dlgType,
                                       TMsgDlgButtons buttons, int /*helpCtx*/,
                                       TMsgDlgBtn defaultButton) {
  // The dialog is not yet visible when the windows are lowered, so it is not among them. On
  // return, lowered is destroyed first and restores the windows before the dialog object goes.
  StandardMessageDialog dialog(BuildMessageDlg(msg, dlgType, buttons, defaultButton));
  TopMostLowered lowered;
  dialog.exec();
  return dialog.Result();
}

void InstallKoreanDialogTexts() {
  // The application owns the translator. If it is destroyed, the pointer becomes null and a later
  // call can install a new one; until then repeated calls do nothing.
  static QPointer<KoreanDialogTranslator> installed;
  if (installed || QCoreApplication::instance() == nullptr) return;
  installed = new KoreanDialogTranslator(QCoreApplication::instance());
  QCoreApplication::installTranslator(installed);
}
