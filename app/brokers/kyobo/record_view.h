#pragma once
// Reading the control's fixed-width byte records: a field is the bytes at its offset for its
// width, up to the first zero byte, turned from code page 949 into UTF-8 and trimmed. Reads stay
// inside the record: a field that reaches past its end yields the bytes that lie within it, a
// field beyond it is empty.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace OpenApi::Libs::Kyobo::Records {

class TRecordView {
 public:
  explicit TRecordView(std::string_view bytes) : FBytes(bytes) {}

  std::string_view Bytes() const { return FBytes; }
  size_t Size() const { return FBytes.size(); }

  // The field's raw bytes, cut at the first zero byte and at the end of the record.
  std::string_view Raw(size_t offset, size_t width) const;
  // The field as trimmed UTF-8 text.
  std::string Text(size_t offset, size_t width) const;
  // The text as a 64-bit integer; 0 when it is not a number.
  int64_t Int(size_t offset, size_t width) const;
  // The text as a real with fixed "." separators; 0 when it cannot be read.
  double Real(size_t offset, size_t width) const;

 private:
  std::string_view FBytes;
};

}  // namespace OpenApi::Libs::Kyobo::Records
