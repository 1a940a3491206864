/*
 * Reads fields in layers: Int and Real parse what Text returns, and Text converts and trims what
 * Raw cuts out, so bounds and zero bytes are handled in Raw alone.
 */
#include "app/brokers/kyobo/record_view.h"

#include "platform/text.h"

namespace OpenApi::Libs::Kyobo::Records {

std::string_view TRecordView::Raw(size_t offset, size_t width) const {
  // substr throws for an offset past the end, so that case is answered here; a width that reaches
  // too far it clips itself.
  if (offset >= FBytes.size()) return {};
  std::string_view field = FBytes.substr(offset, width);
  const size_t zero = field.find('\0');
  return zero == std::string_view::npos ? field : field.substr(0, zero);
}

std::string TRecordView::Text(size_t offset, size_t width) const {
  const std::string_view raw = Raw(offset, width);
  bool ascii = true;
  for (const char c : raw) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  // Most fields are digits and codes: skip the conversion for them.
  if (ascii) return platform::Trim(raw);
  return platform::Trim(platform::Cp949ToUtf8(raw));
}

int64_t TRecordView::Int(size_t offset, size_t width) const {
  return platform::StrToInt64Def(Text(offset, width), 0);
}

double TRecordView::Real(size_t offset, size_t width) const {
  return platform::StrToFloatDef(Text(offset, width), 0);
}

}  // namespace OpenApi::Libs::Kyobo::Records
