#pragma once
// Routines for labels and windows: up/down texts and colours on labels, window transparency,
// rounded window regions, closing the other windows and the events of editable boxes. UI thread
// only.

#include <string>
#include <string_view>

class QColor;
class QComboBox;
class QLabel;
class QObject;
class QWidget;

// With colour, the font colour by code (0 black, 1 blue, 2 red); the text as LabelUpDownText
// makes it, assigned only when it differs from the label's.
void SetLabelUpDownText(QLabel* label, int upDownCode, std::string_view text, bool mark,
                        bool colour, bool emptyIfZero);
// FormatValueText, then SetLabelUpDownText.
void SetLabelValue(QLabel* label, int upDownCode, double value, int decimals, bool plus,
                   bool emptyIfZero, std::string_view suffix, bool mark, bool colour);
// The label shows only the mark of value, in upColour (value >= 1), downColour (below 0) or
// black (0).
void SetLabelSignedInt(QLabel* label, int value, const QColor& upColour, const QColor& downColour);

// Enabling makes the window `percent` transparent (alpha Trunc((100 - percent) * 255 / 100));
// disabling makes it opaque again.
void SetWindowTransparency(QWidget* window, bool enable, int percent);
// Clips the widget to its rectangle with corners curved by an ellipse of cornerWidth x
// cornerHeight; a line edit's text keeps 5 pixels off every edge.
void SetRoundRegion(QWidget* control, int cornerWidth, int cornerHeight);
// Closes and frees every other top-level window of the program, the last first.
void CloseOtherForms(QWidget* keep);

// An editable box keeps the focus itself: its keys and its focus changes reach the box, which
// uses Return, Escape and the arrow and page keys and hands the rest to its line edit directly,
// past the line edit's filters. A filter of the box's keys therefore watches the box and its line
// edit both.
void WatchEditableBox(QComboBox* box, QObject* filter);
// True for an event of the box or of its line edit.
bool IsEditableBoxEvent(const QComboBox* box, const QObject* watched);
