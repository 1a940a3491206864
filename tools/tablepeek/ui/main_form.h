#pragma once
// The tool's window: one button that runs the reader over "qry" below the current directory.

#include <QWidget>

class QPushButton;

namespace Tablepeek::Forms::Main {

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // The window's font; fontconfig stands in a like face where this one is not installed.
  static constexpr const char* kFontFamily = "Tahoma";

  explicit TForm1(QWidget* parent = nullptr);

  QPushButton* Button1() const { return Button1_; }

  // Runs the reader; a fault of the run shows its text in an error box.
  void Button1Click();

 private:
  QPushButton* Button1_;
};

}  // namespace Tablepeek::Forms::Main
