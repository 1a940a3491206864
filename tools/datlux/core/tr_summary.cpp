/*
 * Turns a parsed TR definition into the strings the views show, and splits code-value texts into
 * pairs. Named lays out each property list with empty values; TRProperties, BlockProperties and
 * FieldProperties return that skeleton for a null object and otherwise fill it by index, so the
 * order of the rows and the numbered assignments must change together. The row and entry builders
 * put their strings together from the small text functions for type, kind and array. No state is
 * kept between calls.
 */
#include "tools/datlux/core/tr_summary.h"

#include "platform/text.h"

namespace datlux {

namespace {

std::u16string U(const char* utf8) { return platform::Utf8ToUtf16(utf8); }
std::u16string Number(int32_t value) { return platform::Utf8ToUtf16(std::to_string(value)); }
std::u16string YesNo(bool yes) { return yes ? u"Yes" : u"No"; }

// The separator stands only between parts, so an empty last part still leaves a separator at the
// end of the text.
std::u16string Join(std::initializer_list<std::u16string> parts, std::u16string_view between) {
  std::u16string out;
  for (auto it = parts.begin(); it != parts.end(); ++it) {
    if (it != parts.begin()) out += between;
    out += *it;
  }
  return out;
}

// A repeat code other than variable or fixed is shown as single.
std::u16string RepeatText(const CQZABlockInfo& block) {
  switch (block.m_nRepeat) {
    case kRepeatVariable: return U("가변배열");
    case kRepeatFixed: return U("고정배열");
    default: return U("싱글");
  }
}

std::vector<PropertyText> Named(std::initializer_list<std::pair<const char*, const char*>> rows) {
  std::vector<PropertyText> properties;
  for (const auto& [name, description] : rows) properties.push_back({U(name), {}, U(description)});
  return properties;
}

}  // namespace

// One pass over the pattern: inserted text is not scanned again, so a "{}" inside an argument
// stays as it is. When the arguments run out, further "{}" are copied literally: "a{}b{}" with the
// one argument "x" gives "axb{}". Surplus arguments are ignored.
std::u16string FillText(const char* utf8Template, std::initializer_list<std::u16string> args) {
  const std::u16string pattern = U(utf8Template);
  std::u16string out;
  auto arg = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'{' && i + 1 < pattern.size() && pattern[i + 1] == u'}' &&
        arg != args.end()) {
      out += *arg++;
      // Steps onto the '}'; the loop's own increment then moves past it.
      ++i;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

std::u16string FieldTypeText(const CQZARuleInfo& field) {
  return platform::Utf8ToUtf16(FieldTypeName(field.m_nType));
}

std::u16string BlockArrayText(const CQZABlockInfo& block) {
  return block.m_nRepeat == kRepeatVariable ? U("[array:가변]") : std::u16string();
}

std::u16string BlockKindText(const CQZABlockInfo& block) {
  switch (block.m_nKind) {
    case kBlockOutput: return U("출력블록");
    case kBlockNextFlag: return u"NextFlag";
    default: return U("입력블록");
  }
}

std::u16string TRRowText(const std::u16string& code, const CQZATRFormat& format) {
  // The three tabs leave two columns empty, so the title lands in the fourth column, where
  // FieldRowText puts a field's description.
  return code + u"\t\t\t" + format.m_strTitle;
}

std::u16string BlockRowText(const CQZABlockInfo& block) {
  // The empty last part adds a closing tab, which keeps a block row at four columns like a field
  // row.
  return Join({block.m_strName, BlockArrayText(block), Number(block.m_nSize) + u" ", u""}, u"\t");
}

std::u16string FieldRowText(const CQZARuleInfo& field) {
  return Join({field.m_strName, FieldTypeText(field), Number(field.m_nSize) + u" ", field.m_strDesc},
              u"\t");
}

std::u16string TREntryText(const std::u16string& code, int kind, const CQZATRFormat& format) {
  // Only kind 1 is real-time; any other value is shown as a query TR, and TRProperties picks the
  // file prefix by the same test.
  return code + u" (" + (kind == 1 ? U("실시간TR") : U("조회TR")) + u") " + format.m_strTitle;
}

std::u16string BlockEntryText(const CQZABlockInfo& block) {
  return u" " + block.m_strName + u" (Block) " + BlockKindText(block);
}

std::u16string FieldEntryText(const CQZARuleInfo& field) {
  return u"   " + field.m_strName + u" (Field) " + field.m_strDesc;
}

std::u16string TRGroupCaption() { return U("TR 정보"); }
std::u16string BlockGroupCaption() { return U("Block 정보"); }
std::u16string FieldGroupCaption() { return U("Field 정보"); }
std::u16string FieldValueGroupCaption() { return U("Field 값"); }

PropertyText DefaultValueProperty() {
  return {U("기본값"), {}, U("필드의 기본값을 표시합니다.")};
}

std::vector<PropertyText> TRProperties(const std::u16string& code, int kind,
                                       const CQZATRFormat* format) {
  auto properties = Named({
      {"TR 번호", "TR를 구분하는 번호입니다."},
      {"TR 명", "TR의 기능을 대표하는 간략한 이름입니다."},
      {"TR 파일명", "TR의 파일 이름입니다."},
      {"입력블럭 수", "TR이 가지는 입력블럭의 개수입니다."},
      {"출력블럭 수", "TR이 가지는 출력블럭의 개수입니다."},
      {"연속조회 여부", "TR의 연속조회 가능 여부입니다."},
  });
  if (!format) return properties;
  int inputs = 0, outputs = 0;
  bool next = false;
  for (const auto& block : format->m_arrBlocks) {
    // A next-flag block raises neither count; one such block is enough to answer the continuation
    // property with "Yes".
    if (block->m_nKind == kBlockInput) ++inputs;
    if (block->m_nKind == kBlockOutput) ++outputs;
    if (block->m_nKind == kBlockNextFlag) next = true;
  }
  properties[0].value = code;
  properties[1].value = format->m_strTitle;
  // Kind 0 with code "100001" gives "DSO100001.qry"; kind 1 with code "70" gives "AUTO70.qry".
  properties[2].value = (kind == 1 ? u"AUTO" : u"DSO") + code + u".qry";
  properties[3].value = Number(inputs);
  properties[4].value = Number(outputs);
  properties[5].value = YesNo(next);
  return properties;
}

std::vector<PropertyText> BlockProperties(const CQZABlockInfo* block) {
  auto properties = Named({
      {"Block 명", "TR이 가지는 블록을 구분하는 이름입니다."},
      {"Block 타입", "블록의 타입(입력/출력/NextFlag) 입니다."},
      {"Block 크기", "블록의 크기입니다."},
      {"반복 타입",
       "블록 사용시 반복 타입(싱글/가변배열/고정배열) 입니다.\n싱글: 반복안함\n가변배열: 반복 수 "
       "가변\n고정배열: 고정된 수만큼 반복"},
      {"반복 수", "블록이 고정배열인 경우 반복되는 수 입니다."},
  });
  if (!block) return properties;
  properties[0].value = block->m_strName;
  properties[1].value = BlockKindText(*block);
  properties[2].value = Number(block->m_nSize);
  properties[3].value = RepeatText(*block);
  // The stored count is shown for a fixed array only; single and variable blocks show 0 whatever
  // m_nCount holds.
  properties[4].value = Number(block->m_nRepeat == kRepeatFixed ? block->m_nCount : 0);
  return properties;
}

std::vector<PropertyText> FieldProperties(const CQZARuleInfo* field) {
  auto properties = Named({
      {"Field 명", "블록이 가지는 필드를 구분하는 이름입니다."},
      {"Field 설명", "필드 값의 설명입니다."},
      {"Field 타입", "필드의 데이터 타입입니다."},
      {"Field 크기", "필드의 크기입니다."},
      {"Attribute 여부", "필드가 Attribure를 가지는지 여부입니다.\n필드 앞에 1btye의 속성이 있습니다."},
  });
  if (!field) return properties;
  properties[0].value = field->m_strName;
  properties[1].value = field->m_strDesc;
  properties[2].value = FieldTypeText(*field);
  properties[3].value = Number(field->m_nSize);
  properties[4].value = YesNo(field->m_nAttr != 0);
  return properties;
}

// Pairs keep the order of the text and repeated keys are kept. "1=Buy;2=Sell;" gives (1, Buy) and
// (2, Sell); the empty entry after the last ';' is skipped.
std::vector<std::pair<std::u16string, std::u16string>> CodeValueMeanings(
    const std::u16string& text) {
  std::vector<std::pair<std::u16string, std::u16string>> meanings;
  size_t start = 0;
  // With "<=" a text ending in ';' gets one more round with an empty entry. The loop ends because
  // start becomes size + 1 once no further ';' is found.
  while (start <= text.size()) {
    size_t end = text.find(u';', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string entry = text.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    const size_t first = entry.find(u'=');
    if (first == std::u16string::npos) continue;
    const std::u16string key = entry.substr(0, first);
    const size_t second = entry.find(u'=', first + 1);
    // The meaning ends at a second '=', so "1=a=b" yields "a". A meaning that needs the sign
    // itself writes it as "^0".
    std::u16string meaning = entry.substr(
        first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1);
    // Decoded only after the split, so a restored '=' is not taken for a separator: "1=a^0b" gives
    // "a=b". The search goes on behind the replaced character.
    for (size_t at = meaning.find(u"^0"); at != std::u16string::npos; at = meaning.find(u"^0", at + 1)) {
      meaning.replace(at, 2, u"=");
    }
    if (key.empty() || meaning.empty()) continue;
    meanings.emplace_back(key, std::move(meaning));
  }
  return meanings;
}

// The name parts match anywhere in the lowered name, so "AcctPwd2" counts as secret through "pwd".
// The description is tested even when the name gives no hint.
bool IsSecretField(const std::u16string& name, const std::u16string& description) {
  const std::u16string lower = LowerAscii(name);
  for (const char16_t* part : {u"passwd", u"pwd", u"password"}) {
    if (lower.find(part) != std::u16string::npos) return true;
  }
  return description.find(U("비밀번호")) != std::u16string::npos;
}

}  // namespace datlux
