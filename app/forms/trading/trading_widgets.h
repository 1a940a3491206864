#pragma once
// The small widget helpers that the order window and its panels share: named widgets, the order
// boxes' values and the coloured number labels. Folder-private; UI thread only.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QAbstractSpinBox;
class QLabel;
class QPushButton;
class QWidget;
class TSpTBXSpinEdit;
namespace platform::qt {
class TVirtualStringTree;
}

namespace TavuTradingUi {

// The order boxes hold up to this value.
constexpr int kMaxBoxValue = 1000000000;
constexpr unsigned kRiseColor = 0xFF4A4A;
constexpr unsigned kFallColor = 0x187CFF;
constexpr unsigned kTabSelectedColor = 0xC84A31;
constexpr unsigned kTabBorderColor = 0xEFEFEF;
constexpr unsigned kTabTextColor = 0x666666;
constexpr char kInfoCaption[] = "알림";
constexpr char kDisconnectedText[] = "OpenApi 연결이 끊어졌습니다.";
constexpr char kConnectedText[] = "연결되었습니다.";

inline QString ToQ(const std::string& text) { return QString::fromStdString(text); }
QString RgbName(unsigned rgb);

QLabel* NewLabel(QWidget* parent, const char* name, const char* text = "");
QPushButton* NewButton(QWidget* parent, const char* name, const char* caption);
TSpTBXSpinEdit* NewSpinEdit(QWidget* parent, const char* name);
QWidget* NewPanel(QWidget* parent, const char* name);
// The small buttons ("-", "+", "10%") take their caption's width.
void FitButtonToCaption(QPushButton* button);
// Wide enough for `longest` with the box's frame and step buttons.
void FitBoxTo(QAbstractSpinBox* box, const char* longest);

// The box's value as a 64-bit amount; 0 without a box.
int64_t BoxValue(const TSpTBXSpinEdit* box);
// Clamped to the box's range; an unchanged value is not set again.
void SetBoxValue(TSpTBXSpinEdit* box, int64_t value);

void SetWidgetColour(QWidget* widget, unsigned rgb);
void SetFontRgb(QLabel* label, unsigned rgb);
// Sets the text only when it changed.
void SetText(QLabel* label, const std::string& text);
// A number label with separators, coloured by comparing value with reference.
void SetCompared(QLabel* label, double value, double reference, int decimals = 0,
                 std::string_view suffix = {}, bool plus = false);
void SetSigned(QLabel* label, double value, int decimals = 0, std::string_view suffix = {},
               bool plus = false);
void SetPlain(QLabel* label, double value, int decimals = 0, std::string_view suffix = {});
// The change mark in the order column's own colours.
void SetChangeMark(QLabel* label, double change);

// A visible column of a list: (column index, caption, width).
struct TListColumn {
  int Index;
  const char* Caption;
  int Width;
};
// columnCount hidden columns, then the visible ones in their order.
void DesignList(platform::qt::TVirtualStringTree& tree, int columnCount, const TListColumn* visible,
                size_t visibleCount);
template <size_t N>
void DesignList(platform::qt::TVirtualStringTree& tree, int columnCount,
                const TListColumn (&visible)[N]) {
  DesignList(tree, columnCount, visible, N);
}

// A tab label's style sheet: bold, underlined thick in selectedColor when selected.
QString TabStyle(bool selected, unsigned selectedColor = kTabSelectedColor);

// Posted to the current loop; run at once without one.
void PostToLoop(std::function<void()> task);

}  // namespace TavuTradingUi
