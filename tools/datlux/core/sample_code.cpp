/*
 * Turns a TR definition into lines of sample code by filling text templates. SampleCodeOpening
 * makes the lists with their first lines; AppendSampleCode then adds the TR's headings and goes
 * through the blocks in order, calling FieldLines for each field. Input blocks feed the two input
 * lists, other blocks the two output lists, and both feed the header. The values of a FillText
 * call stand in the order of the template's placeholders, so a changed template needs its list
 * changed too.
 */
#include "tools/datlux/core/sample_code.h"

#include "platform/text.h"
#include "tools/datlux/core/tr_summary.h"

namespace datlux {

namespace {

// The rule is made of slashes alone, so it is itself a comment in the generated C++ and C#.
constexpr size_t kRuleWidth = 124;
constexpr int kNameWidth = 25;
// One less than kNameWidth, because the attribute member has an underscore before its name; the
// brackets of both members then line up.
constexpr int kAttrNameWidth = 24;
constexpr int kTypeWidth = 10;
constexpr int kSizeWidth = 4;

std::u16string SampleText(const char* utf8) { return platform::Utf8ToUtf16(utf8); }
std::u16string SampleNumber(int32_t value) { return platform::Utf8ToUtf16(std::to_string(value)); }
// A negative count would become a huge size_t, so it is turned into no blanks first.
std::u16string Blanks(int count) { return std::u16string(count > 0 ? count : 0, u' '); }

std::u16string Rule() { return std::u16string(kRuleWidth, u'/'); }

void FieldLines(SampleCodeLines& lines, const CQZABlockInfo& block, const CQZARuleInfo& field) {
  const std::u16string& name = field.m_strName;
  const std::u16string padding = NamePadding(name, kNameWidth);
  const std::u16string& desc = field.m_strDesc;
  if (block.m_nKind == kBlockInput) {
    lines.cppInput.push_back(FillText(
        "\tg_iQuorelAPI.QZA_SetFieldString( _T(\"{}\"),{}_T(\"입력값\"), 0 );\t\t// {} 값을 설정합니다.",
        {name, padding, desc}));
    lines.csInput.push_back(FillText(
        "\tm_iQuorelAPI.QZA_SetFieldString( \"{}\",{}\"입력값\", 0 );\t\t// {} 값을 설정합니다.",
        {name, padding, desc}));
  } else {
    // The generated reads share one buffer, so each is preceded by a clear and no text of the
    // field before is left in it.
    lines.cppOutput.push_back(SampleText("\tmemset(data, 0x00, sizeof(data));"));
    lines.cppOutput.push_back(FillText(
        "\tg_iQuorelAPI.QZA_GetFieldString( _T(\"{}\"),{}data, sizeof(data), 0 );\t\t// {} 값을 "
        "가져옵니다.",
        {name, padding, desc}));
    lines.csOutput.push_back(FillText(
        "\tstrData = m_iQuorelAPI.QZA_GetFieldString( \"{}\",{}0 );\t\t// {} 값을 가져옵합니다.",
        {name, padding, desc}));
    // The attribute member is written before the field's own line and so lies directly before it
    // in the packed structure. A field abc gets _abc with the size [   1]; input blocks have no
    // such member, even when m_nAttr is set.
    if (field.m_nAttr) {
      const std::u16string byteText = u"byte";
      lines.header.push_back(FillText("\tchar\t_{}{}[{}{}];             // [{}{}, {}{}] {} 속성값",
                                  {name, NamePadding(name, kAttrNameWidth), SizePadding(1),
                                   SampleNumber(1), byteText, NamePadding(byteText, kTypeWidth),
                                   SizePadding(1), SampleNumber(1), desc}));
    }
  }
  // Reached for input and output blocks alike. The size is written twice, in the declaration and
  // in the comment behind it, with the same padding: 8 gives [   8] and 1234 gives [1234].
  const std::u16string type = FieldTypeText(field);
  lines.header.push_back(FillText("\tchar\t{}{}[{}{}];             // [{}{}, {}{}] {}",
                              {name, padding, SizePadding(field.m_nSize), SampleNumber(field.m_nSize),
                               type, NamePadding(type, kTypeWidth), SizePadding(field.m_nSize),
                               SampleNumber(field.m_nSize), desc}));
}

}  // namespace

// Counts UTF-16 units. The length is made an int before the subtraction, so a name of 300 gives 25
// - 300 = -275 and Blanks returns nothing.
std::u16string NamePadding(const std::u16string& name, int width) {
  return Blanks(width - static_cast<int>(name.size()));
}

// Counts the characters of the written number, a minus sign included: 12 gets two blanks, and so
// does -5.
std::u16string SizePadding(int32_t size) {
  return Blanks(kSizeWidth - static_cast<int>(std::to_string(size).size()));
}

SampleCodeLines SampleCodeOpening() {
  SampleCodeLines lines;
  lines.cppInput.push_back(Rule());
  lines.csInput.push_back(Rule());
  lines.csOutput.push_back(Rule());
  lines.header.push_back(Rule());
  lines.cppInput.push_back(SampleText("//\t쿠오렐증권 Open API 입력코드 예제입니다."));
  lines.csInput.push_back(SampleText("//\t쿠오렐증권 Open API 입력코드 예제입니다."));
  lines.header.push_back(SampleText("//\t쿠오렐증권 Open API 입력 struct 입니다."));
  for (auto* list : {&lines.cppOutput, &lines.csOutput}) {
    list->push_back(Rule());
    list->push_back(SampleText("//\t쿠오렐증권 Open API 출력코드 예제입니다."));
  }
  return lines;
}

void AppendSampleCode(SampleCodeLines& lines, const CQZATRFormat& format,
                      const std::u16string& code, int kind) {
  const std::u16string& title = format.m_strTitle;
  const std::u16string kindText = kind == 1 ? u"AUTO" : u"DSO";
  lines.cppInput.push_back(FillText("//\t[{}] {} - 입력블록", {code, title}));
  lines.csInput.push_back(FillText("//\t[{}] {} - 입력블록", {code, title}));
  lines.header.push_back(FillText("//\t[{}] {}", {code, title}));
  // Matched by the pop at the end of this function. A return added between the two would leave the
  // packing switched on for whatever follows the header.
  lines.header.push_back(SampleText("#pragma pack( push, 1 )"));
  lines.header.push_back(u" ");
  lines.cppOutput.push_back(FillText("//\t[{}] {} - 출력블록", {code, title}));
  lines.cppOutput.push_back(u" ");
  // Declared once for the TR, ahead of the blocks, since the reads written by FieldLines use this
  // name.
  lines.cppOutput.push_back(SampleText("\tTCHAR data[1024] = {0,};"));
  lines.csOutput.push_back(FillText("//\t[{}] {} - 출력블록", {code, title}));
  lines.csOutput.push_back(u" ");
  lines.csOutput.push_back(SampleText("\tstring strData;"));

  for (const auto& blockPtr : format.m_arrBlocks) {
    const CQZABlockInfo& block = *blockPtr;
    // A next-flag block gets neither calls nor a structure.
    if (block.m_nKind == kBlockNextFlag) continue;
    // From here on a block that is not input counts as output. FieldLines makes the same test on
    // m_nKind, and the two must agree or a block's fields would land in another list than its
    // QZA_SetTRInfo call.
    const bool input = block.m_nKind == kBlockInput;
    auto& cpp = input ? lines.cppInput : lines.cppOutput;
    auto& cs = input ? lines.csInput : lines.csOutput;
    cpp.push_back(u" ");
    cs.push_back(u" ");
    cpp.push_back(FillText(
        "\tg_iQuorelAPI.QZA_SetTRInfo( _T(\"{}\"), _T(\"{}\") );\t\t\t// TR정보(TR명, Block명)를 "
        "설정합니다.",
        {code, block.m_strName}));
    cs.push_back(FillText(
        "\tm_iQuorelAPI.QZA_SetTRInfo( \"{}\", \"{}\" );\t\t\t// TR정보(TR명, Block명)를 설정합니다.",
        {code, block.m_strName}));
    lines.header.push_back(FillText(input ? "// 입력 {}" : "// 출력 {}", {BlockArrayText(block)}));
    lines.header.push_back(FillText("typedef struct _{}{}_{}", {kindText, code, block.m_strName}));
    lines.header.push_back(u"{");
    for (const auto& field : block.m_arrFields) FieldLines(lines, block, *field);
    // Code 700001 with a block OutBlock and kind 0 gives DSO700001_OutBlock and the pointer type
    // LP_DSO700001_OutBlock. The kind text in front keeps the type name from starting with a
    // digit.
    lines.header.push_back(FillText("} {}{}_{}, *LP_{}{}_{};", {kindText, code, block.m_strName, kindText,
                                                         code, block.m_strName}));
    lines.header.push_back(FillText("#define NAME_{}{}_{}\t\"{}\"",
                                {kindText, code, block.m_strName, block.m_strName}));
    lines.header.push_back(u" ");
  }
  lines.header.push_back(u" ");
  lines.header.push_back(SampleText("#pragma pack( pop )"));
  lines.header.push_back(Rule());
}

}  // namespace datlux
