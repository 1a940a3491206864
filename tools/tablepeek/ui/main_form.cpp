#include "tools/tablepeek/ui/main_form.h"

#include <exception>

#include <QPushButton>

#include "platform/dialogs.h"
#include "tools/tablepeek/core/tablepeek_main.h"

namespace Tablepeek::Forms::Main {
namespace {

constexpr int kClientWidth = 209;
constexpr int kClientHeight = 119;

void ShowError(const std::string& text) {
  platform::MessageBoxRequest request;
  request.text = text;
  request.caption = "Tablepeek";
  request.icon = platform::DialogIcon::Error;
  platform::Dialogs().ShowMessage(request);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), Button1_(new QPushButton(QStringLiteral("분석"), this)) {
  setWindowTitle(QStringLiteral("Form1"));
  QFont face(QString::fromLatin1(kFontFamily));
  face.setStyleHint(QFont::SansSerif);
  setFont(face);
  setFixedSize(kClientWidth, kClientHeight);
  Button1_->setGeometry(64, 48, 75, 25);
  connect(Button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm1::Button1Click() {
  // The run blocks the window until its box has been shown, so no second click can start one.
  try {
    // The folder "qry" below the current directory.
    Tablepeek::Main::TablepeekMain().Execute("qry");
  } catch (const std::exception& fault) {
    ShowError(fault.what());
  }
}

}  // namespace Tablepeek::Forms::Main
