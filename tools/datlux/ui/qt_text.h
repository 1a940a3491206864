#pragma once
// UTF-16 texts of the broker runtime to and from Qt's strings.

#include <QString>
#include <string>

namespace datlux {

inline QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
// A UTF-8 literal of the tool's own texts.
inline QString Utf8(const char* text) { return QString::fromUtf8(text); }

inline std::u16string ToU16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
}

}  // namespace datlux
