#pragma once
// The numeric edit box: an up/down edit whose integer values show thousands separators while
// the user types, the caret staying behind the same digit. The up and down keys act as its up
// and down buttons. UI thread only.

#include <QAbstractSpinBox>

#include <functional>

enum class TSpinValueType { Integer, Float };

// The value options of the box; limits apply when MaxValue > MinValue.
struct TSpinValueOptions {
  TSpinValueType ValueType = TSpinValueType::Integer;
  int Decimal = 2;
  double Increment = 1;
  double MinValue = 0;
  double MaxValue = 0;
  double Value = 0;
};

class TSpTBXSpinEdit : public QAbstractSpinBox {
 public:
  using TNotifyEvent = std::function<void(TSpTBXSpinEdit* sender)>;

  explicit TSpTBXSpinEdit(QWidget* parent = nullptr);

  TSpinValueOptions& ValueOptions() { return options_; }
  const TSpinValueOptions& ValueOptions() const { return options_; }

  // The text without "," as an integer; the options' value when the text is not one.
  int ValueAsInteger() const;
  // Stores value, shows it with separators and puts the caret at the end.
  void SetValueAsInteger(int value);
  // The text without "," as a number, 0 when it is not one.
  double ValueAsExtended() const;
  // Stores value, shows it with separators and the options' decimals, caret at the end.
  void SetValueAsExtended(double value);

  // Raised by the up/down buttons and keys before the value steps.
  const TNotifyEvent& OnUpClick() const { return on_up_click_; }
  void SetOnUpClick(TNotifyEvent handler) { on_up_click_ = std::move(handler); }
  const TNotifyEvent& OnDownClick() const { return on_down_click_; }
  void SetOnDownClick(TNotifyEvent handler) { on_down_click_ = std::move(handler); }

  // What pressing the up or down button does.
  void UpClick();
  void DownClick();

  void stepBy(int steps) override;
  // Wide enough for the value shown and for the limits' texts, beside the buttons.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Step(int direction);
  void TextChanged(const QString& text);
  void ShowText(const std::string& text);
  // A value as ShowText shows it.
  std::string ValueText(double value) const;

  TSpinValueOptions options_;
  TNotifyEvent on_up_click_;
  TNotifyEvent on_down_click_;
  bool reformatting_ = false;
};
