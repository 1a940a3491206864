#pragma once
// The texts of a TR's summary: the tree rows and drop-down entries of its TR, blocks and fields,
// the values of the property groups, and the code-value meanings of a field. Pure functions of
// the definition, shared by the summary tree, the property pane and the sample code.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tools/datlux/core/tr_format.h"

namespace datlux {

// The UTF-8 template with each "{}" replaced in order by the next argument.
std::u16string FillText(const char* utf8Template, std::initializer_list<std::u16string> args);
// Latin capitals made small; other characters stay.
std::u16string LowerAscii(std::u16string text);

enum SummaryEntryKind : int { kEntryTR = 1, kEntryBlock = 2, kEntryField = 3 };

// The shown type of a field; empty when its type is unknown.
std::u16string FieldTypeText(const CQZARuleInfo& field);
// "[array:가변]" for a variable array, else empty.
std::u16string BlockArrayText(const CQZABlockInfo& block);
// "입력블록", "출력블록" or "NextFlag".
std::u16string BlockKindText(const CQZABlockInfo& block);

// Tab-separated column texts of the summary tree's rows.
std::u16string TRRowText(const std::u16string& code, const CQZATRFormat& format);
std::u16string BlockRowText(const CQZABlockInfo& block);
std::u16string FieldRowText(const CQZARuleInfo& field);

// The drop-down entries: no blank before a TR, one before a block, three before a field.
std::u16string TREntryText(const std::u16string& code, int kind, const CQZATRFormat& format);
std::u16string BlockEntryText(const CQZABlockInfo& block);
std::u16string FieldEntryText(const CQZARuleInfo& field);

// One display-only property: its name, its value and the text shown under the grid.
struct PropertyText {
  std::u16string name;
  std::u16string value;
  std::u16string description;
};
// The group captions, in order.
std::u16string TRGroupCaption();
std::u16string BlockGroupCaption();
std::u16string FieldGroupCaption();
std::u16string FieldValueGroupCaption();
// The default property of "Field 값" before an entry is shown.
PropertyText DefaultValueProperty();

// The groups' properties; a null object gives the names with empty values.
std::vector<PropertyText> TRProperties(const std::u16string& code, int kind,
                                       const CQZATRFormat* format);
std::vector<PropertyText> BlockProperties(const CQZABlockInfo* block);
std::vector<PropertyText> FieldProperties(const CQZARuleInfo* field);

// The (key, meaning) pairs of a code-value text "k=v;k=v;": entries split at ';', each at '=';
// pairs with an empty key or meaning are dropped, "^0" in a meaning stands for "=".
std::vector<std::pair<std::u16string, std::u16string>> CodeValueMeanings(
    const std::u16string& text);

// Whether a field's value is a secret that the log must not show: its name holds "passwd", "pwd"
// or "password" (ASCII, any case) or its description "비밀번호".
bool IsSecretField(const std::u16string& name, const std::u16string& description);
inline constexpr const char16_t* kMaskedValue = u"********";

}  // namespace datlux
