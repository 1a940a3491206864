/*
 * Fills code objects from fixed-width text records, cutting each value out by its offset. The
 * master path runs from the most derived class down to CZvkCode and branches on m_nMarket, which
 * must be set beforehand; the derived global classes instead store the market they are passed. The
 * Fill functions at the end write the fields of an object directly and bypass those methods. On
 * each path the display name is set to a copy of the name, and a null record leaves the object
 * untouched. Loading does not reset an object first, so fields that a branch skips keep their
 * earlier values.
 */
#include "session/codes/code.h"

#include <algorithm>
#include <cstring>

#include "session/codes/wide_field.h"

namespace {

// Width of the number that ParseFixedDouble reads; its callers must have this many characters at
// the pointer.
constexpr int kFixedDoubleChars = 10;
constexpr std::size_t kNameChars = 50;
constexpr std::size_t kCodeChars = 32;

// At most `count` characters of a field from `from` on, stopping at its terminator and its end.
template <std::size_t N>
std::u16string_view Slice(const char16_t (&field)[N], std::size_t from, std::size_t count) {
  std::u16string_view text = zvk::FieldText(field);
  // substr throws when the start lies past the end, so a field too short for the offset gives an
  // empty view instead.
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

template <std::size_t N>
void SetTrimmed(char16_t (&field)[N], std::u16string_view text) {
  zvk::SetField(field, text);
  TrimTrailingBlanks(field);
}

// Kind, Code, Name and F4 of a series record, each copy trimmed.
template <class GlobalCode>
void CopyTrimmedHead(GlobalCode& code, const TZvkGlobalCodeRecord& g) {
  SetTrimmed(code.Kind, zvk::FieldText(g.Kind));
  SetTrimmed(code.Code, zvk::FieldText(g.Code));
  SetTrimmed(code.Name, zvk::FieldText(g.Name));
  SetTrimmed(code.F4, zvk::FieldText(g.F4));
}

bool Contains(const char16_t* text, std::u16string_view what) {
  return std::u16string_view(text).find(what) != std::u16string_view::npos;
}

// Changes only the first match and leaves the name alone when there is none. Replacing "코스피200 F
// 20" by "코스피200 F " turns "코스피200 F 201012" into "코스피200 F 1012".
void ReplaceFirst(char16_t (&name)[51], std::u16string_view from, std::u16string_view to) {
  std::u16string text(zvk::FieldText(name));
  std::size_t at = text.find(from);
  if (at == std::u16string::npos) return;
  text.replace(at, from.size(), to);
  zvk::SetField(name, text);
}

bool IsOneOf(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Reads n characters from right to left, so the caller must own all n. "12.34" collects 34 with
// scale 100, the point makes that 0.34 and restarts the scale at 1, then 2 and 10 are added.
// Blanks and commas are skipped, so "1,234" gives 1234. Another character, a terminator included,
// ends the scan and keeps what lies to its right.
double ParseFixed(const char16_t* text, int n, bool minusIsSign) {
  if (text == nullptr) return 0;
  double value = 0;
  double scale = 1;
  bool negative = false;
  for (int i = n - 1; i >= 0; --i) {
    const char16_t c = text[i];
    if (c == u' ' || c == u',') continue;
    if (c >= u'0' && c <= u'9') {
      value += (c - u'0') * scale;
      scale *= 10;
      continue;
    }
    // The minus does not end the scan. Without minusIsSign it falls through to the break, so "-5"
    // reads as 5.
    if (c == u'-' && minusIsSign) {
      negative = true;
      continue;
    }
    if (c == u'.') {
      value /= scale;
      scale = 1;
      continue;
    }
    break;
  }
  return negative ? -value : value;
}

}  // namespace

// Works in place and shortens the text by writing terminators; a text of blanks only becomes
// empty.
void TrimTrailingBlanks(char16_t* text) {
  if (text == nullptr) return;
  std::size_t n = std::char_traits<char16_t>::length(text);
  while (n > 0 && (text[n - 1] == u' ' || text[n - 1] == u'\n' || text[n - 1] == u'\t')) text[--n] = 0;
}

// Value of the digits that end the first n characters: "AB12" with n = 4 gives 12, "12AB" gives 0.
// The calls here use 4 or 8 characters, which fit an int.
int TrailingNumber(const char16_t* text, int n) {
  if (text == nullptr || n <= 0) return 0;
  for (int i = 0; i < n; ++i)
    if (text[i] == 0) return 0;  // shorter than n
  int value = 0;
  int scale = 1;
  for (int i = n - 1; i >= 0 && text[i] >= u'0' && text[i] <= u'9'; --i) {
    value += (text[i] - u'0') * scale;
    scale *= 10;
  }
  return value;
}

// A minus counts as a sign here, but not in ParseFixedDouble.
float ParseFixedFloat(const char16_t* text, int n) { return static_cast<float>(ParseFixed(text, n, true)); }

double ParseFixedDouble(const char16_t* text) { return ParseFixed(text, kFixedDoubleChars, false); }

CZvkCode::CZvkCode() { Init(); }

CZvkCode::~CZvkCode() = default;

// Also sets the market back to 0, so the market has to be assigned after this call and before
// SetMasterRecord.
void CZvkCode::Init() {
  m_nMarket = 0;
  zvk::ZeroBytes(m_szCode);
  zvk::ZeroBytes(m_szName);
  zvk::ZeroBytes(m_szDispName);
  zvk::ZeroBytes(m_szSubName);
  zvk::ZeroBytes(m_szStdCode);
  zvk::ZeroBytes(m_chAttr);
  // Cell 6 starts as the letter N, not 0; markets that do not load this cell keep it.
  m_chAttr[6] = u'N';
}

void CZvkCode::SetGlobalRecord(const TZvkGlobalCodeRecord* record, int market) {
  if (record == nullptr) return;
  SetTrimmed(m_szCode, Slice(record->Code, 0, kCodeChars));
  SetTrimmed(m_szName, Slice(record->Name, 0, kNameChars));
  std::copy(std::begin(m_szName), std::end(m_szName), m_szDispName);
}

void CZvkCode::SetMasterRecord(const TZvkCodeRecord* r, int codeKind) {
  if (r == nullptr) return;
  const int market = m_nMarket;
  std::copy(std::begin(r->StdCode), std::end(r->StdCode), m_szStdCode);
  // The copy takes the array as it is, with or without a terminator, so the text is closed after
  // 12 characters.
  m_szStdCode[12] = 0;
  if (market == 1) {
    m_chAttr[6] = r->Attr[20];
    m_chAttr[7] = r->Attr[21];
  } else if (market == 11 || market == 16) {
    m_chAttr[6] = r->Attr[21];
    m_chAttr[7] = r->Attr[22];
  }

  // The market decides which part of the record's code is kept. With offset 6 and length 6,
  // "ABCDEF123456" becomes "123456".
  if (IsOneOf(market, {1, 3, 11, 15, 16, 31, 40, 41})) {
    zvk::SetField(m_szCode, Slice(r->Code, 6, 6));
  } else if (market == 2 || market == 10) {
    zvk::SetField(m_szCode, Slice(r->Code, 2, 2));
  } else if (market == 12 || market == 72) {
    zvk::SetField(m_szCode, Slice(r->Code, 1, 3));
  } else if (market == 28 || market == 65) {
    // Blanks go first, or the point would be placed among them. "10112" then becomes "101.12"; a
    // code shorter than two characters gets no point.
    std::u16string code(zvk::FieldText(r->Code));
    while (!code.empty() && (code.back() == u' ' || code.back() == u'\n' || code.back() == u'\t')) code.pop_back();
    if (code.size() >= 2) code.insert(code.size() - 2, u".");
    zvk::SetField(m_szCode, code);
  } else if (market == 70) {
    zvk::SetField(m_szCode, Slice(r->Code, 0, 5));
  } else if (market == 71 || market == 78) {
    zvk::SetField(m_szCode, Slice(r->Code, 0, 6));
  } else {
    SetTrimmed(m_szCode, zvk::FieldText(r->Code));
  }

  // These two markets take cells 6 and 7 from Ext, where markets 1, 11 and 16 take them from Attr.
  if (market == 36 || market == 59) {
    m_chAttr[6] = r->Ext[24];
    m_chAttr[7] = r->Ext[25];
  }
  SetTrimmed(m_szName, zvk::FieldText(r->Name));
  // Option and future names lose the century of their year.
  if (market == 21 || market == 61) {
    ReplaceFirst(m_szName, u"코스피200 F 20", u"코스피200 F ");
  } else if (market == 22 || market == 64) {
    // Relies on m_szCode being set above: a leading 2 selects the C names, anything else the P
    // names.
    if (m_szCode[0] == u'2')
      ReplaceFirst(m_szName, u"코스피200 C 20", u"코스피200 C ");
    else
      ReplaceFirst(m_szName, u"코스피200 P 20", u"코스피200 P ");
  }
  // Copied after the century is cut, so that both names agree.
  std::copy(std::begin(m_szName), std::end(m_szName), m_szDispName);

  // Markets with a sub name leave cell 0 alone here; the others load it from Ext or Attr.
  if (IsOneOf(market, {70, 71, 78, 87, 88, 89}))
    zvk::SetField(m_szSubName, Slice(r->Ext, 10, 29));
  else if (IsOneOf(market, {25, 42, 43}))
    m_chAttr[0] = r->Ext[24];
  else
    m_chAttr[0] = r->Attr[0];

  // Cell 0 was loaded from Attr[0] just above; '1' becomes 'F' and everything else 'N'.
  if (market == 82) {
    m_chAttr[0] = m_chAttr[0] == u'1' ? u'F' : u'N';
    return;
  }
  if (IsOneOf(market, {19, 22, 25, 64})) {
    // Takes a character of the code as stored in this object, not of the record's longer one.
    m_chAttr[1] = market == 19 ? m_szCode[1] : m_szCode[0];
    // A name with none of the month texts keeps cell 2 as Init left it (0).
    if (Contains(m_szName, u"201012"))
      m_chAttr[2] = 0;
    else if (Contains(m_szName, u"201101"))
      m_chAttr[2] = 1;
    else if (Contains(m_szName, u"201102"))
      m_chAttr[2] = 2;
    if (Contains(m_szName, u"201103")) m_chAttr[2] = 3;
    return;
  }
  if (market == 2 || market == 12) {
    m_chAttr[1] = static_cast<uint16_t>(TrailingNumber(m_szCode, 4));
    return;
  }
  // CZvkPriceCode fills cells for these two kinds itself, for 7 before this call and for 5 after
  // it. Going on would overwrite the cells 1 to 5 it set for kind 7.
  if (codeKind == 5 || codeKind == 7) return;
  if (market == 11 || market == 16) {
    m_chAttr[1] = r->Attr[23];
    m_chAttr[2] = r->Attr[19];
    m_chAttr[3] = r->Attr[13];
    m_chAttr[4] = r->Attr[20];
    return;
  }
  m_chAttr[1] = r->Attr[13];
  m_chAttr[2] = r->Attr[15];
  m_chAttr[3] = r->Attr[15];
  m_chAttr[4] = r->Attr[16];
  m_chAttr[5] = r->Attr[19];
}

std::u16string CZvkCode::GetName() const { return std::u16string(zvk::FieldText(m_szName)); }

std::u16string CZvkCode::GetDisplayName() const { return std::u16string(zvk::FieldText(m_szDispName)); }

// Leaves m_szName alone, which is what lets ResetDisplayName undo the change. Loading a record
// again also replaces the name set here.
void CZvkCode::SetDisplayName(const std::u16string& name) { zvk::SetField(m_szDispName, name); }

void CZvkCode::ResetDisplayName() { std::copy(std::begin(m_szName), std::end(m_szName), m_szDispName); }

CZvkPriceCode::CZvkPriceCode() : m_fBasePrice(0), m_fUpperLimit(0), m_fLowerLimit(0), m_dListedShares(0) {}

CZvkPriceCode::~CZvkPriceCode() {
  m_fBasePrice = m_fUpperLimit = m_fLowerLimit = 0;
  m_dListedShares = 0;
  Init();
}

void CZvkPriceCode::SetMasterRecord(const TZvkCodeRecord* r, int codeKind) {
  if (r == nullptr) return;
  // Kind 7 keeps its prices in Attr: 7 characters, then 5, then single cells from 12 on. It has no
  // lower limit or share count, so those two keep their values.
  if (codeKind == 7) {
    m_fBasePrice = ParseFixedFloat(r->Attr, 7);
    m_fUpperLimit = ParseFixedFloat(r->Attr + 7, 5);
    m_chAttr[0] = r->Attr[12];
    m_chAttr[1] = r->Attr[13];
    m_chAttr[2] = r->Attr[14];
    m_chAttr[3] = r->Attr[15];
    m_chAttr[4] = r->Attr[16];
    m_chAttr[5] = r->Attr[23];
  } else {
    // Three fields of 8 characters and one of 10 fill Ext[0] to Ext[33]. The flags read by
    // CZvkStockCode start right after, at 34.
    m_fBasePrice = ParseFixedFloat(r->Ext, 8);
    m_fUpperLimit = ParseFixedFloat(r->Ext + 8, 8);
    m_fLowerLimit = ParseFixedFloat(r->Ext + 16, 8);
    m_dListedShares = ParseFixedDouble(r->Ext + 24);
  }
  CZvkCode::SetMasterRecord(r, codeKind);
  // Has to follow the base call, so that these cells win over what a market branch there wrote.
  if (codeKind == 5) {
    m_chAttr[1] = r->Attr[1];
    m_chAttr[2] = r->Attr[2];
    m_chAttr[3] = r->Attr[3];
  }
}

CZvkStockCode::CZvkStockCode() : m_nAttrNum1(0), m_nAttrNum2(0), m_nAttrNum3(0), m_nExtDigit(0), m_nStockFlags(0) {}

CZvkStockCode::~CZvkStockCode() { m_nAttrNum1 = m_nAttrNum2 = m_nAttrNum3 = m_nExtDigit = m_nStockFlags = 0; }

void CZvkStockCode::SetMasterRecord(const TZvkCodeRecord* r, int codeKind) {
  if (r == nullptr) return;
  CZvkPriceCode::SetMasterRecord(r, codeKind);
  if (codeKind == 1) {
    // Three numbers of 4 digits lie side by side at Attr 1 to 4, 5 to 8 and 9 to 12.
    m_nAttrNum1 = TrailingNumber(r->Attr + 1, 4);
    m_nAttrNum2 = TrailingNumber(r->Attr + 5, 4);
    m_nAttrNum3 = TrailingNumber(r->Attr + 9, 4);
    m_nExtDigit = static_cast<int32_t>(r->Ext[38]) - u'0';
  } else if (codeKind == 7) {
    m_nAttrNum1 = TrailingNumber(r->Ext, 4);
  }
  // Cleared on each load so that no bit of an earlier record stays; markets other than 1 and 11
  // end with 0.
  m_nStockFlags = 0;
  if (m_nMarket == 1 || m_nMarket == 11) {
    // The first bit needs a '1', the other three are set by anything but 'N', a blank included.
    // With '1' in Attr[18] and only Ext[35] not 'N', the result is 1 + 4 = 5.
    if (r->Attr[18] == u'1') m_nStockFlags |= 1;
    if (r->Ext[34] != u'N') m_nStockFlags |= 2;
    if (r->Ext[35] != u'N') m_nStockFlags |= 4;
    if (r->Ext[36] != u'N') m_nStockFlags |= 8;
  }
}

CZvkElwCode::CZvkElwCode() : m_nElwNumber(0), m_fElwValue(0) {
  zvk::ZeroBytes(m_szElwTag);
  zvk::ZeroBytes(m_szElwTail);
  zvk::ZeroBytes(m_szElwRef);
}

CZvkElwCode::~CZvkElwCode() {
  m_nElwNumber = 0;
  m_fElwValue = 0;
  zvk::ZeroBytes(m_szElwTag);
  zvk::ZeroBytes(m_szElwTail);
  zvk::ZeroBytes(m_szElwRef);
}

CZvkCustomCode::CZvkCustomCode() { zvk::ZeroBytes(m_szExtra); }

CZvkCustomCode::~CZvkCustomCode() {
  zvk::ZeroBytes(m_szExtra);
  Init();
}

void CZvkCustomCode::SetMasterRecord(const TZvkCodeRecord* r, int codeKind) {
  if (r == nullptr) return;
  // The base class does not fill m_szExtra, so it is taken here.
  zvk::SetField(m_szExtra, Slice(r->Ext, 0, 2));
  CZvkCode::SetMasterRecord(r, codeKind);
}

// The own fields of the global classes are plain arrays between the base and the end of the
// object, apart from the string members of the commodity class.
CZvkGlobalCode::CZvkGlobalCode() { ClearOwn(); }

CZvkGlobalCode::~CZvkGlobalCode() {
  ClearOwn();
  Init();
}

// Zeroes the bytes from Kind to the end of F31 in one go, so it depends on the order of
// declaration. A member placed in that span is wiped as raw memory and must be a plain type, not a
// string.
void CZvkGlobalCode::ClearOwn() {
  char* first = reinterpret_cast<char*>(&Kind);
  char* end = reinterpret_cast<char*>(&F31) + sizeof(F31);
  std::memset(first, 0, static_cast<std::size_t>(end - first));
}

void CZvkGlobalCode::SetGlobalRecord(const TZvkGlobalCodeRecord* g, int market) {
  if (g == nullptr) return;
  CZvkCode::SetGlobalRecord(g, market);
  m_nMarket = market;
// Works because record and class use the same field names. Whole arrays are copied with their
// blanks, so each target must be at least as long as its source.
#define ZVK_COPY_FIELD(f) std::copy(std::begin(g->f), std::end(g->f), f)
  ZVK_COPY_FIELD(Kind); ZVK_COPY_FIELD(Code); ZVK_COPY_FIELD(Name); ZVK_COPY_FIELD(F4); ZVK_COPY_FIELD(F5);
  ZVK_COPY_FIELD(F6); ZVK_COPY_FIELD(F7); ZVK_COPY_FIELD(F8); ZVK_COPY_FIELD(F9); ZVK_COPY_FIELD(F10);
  ZVK_COPY_FIELD(F11); ZVK_COPY_FIELD(F12); ZVK_COPY_FIELD(F13); ZVK_COPY_FIELD(F14); ZVK_COPY_FIELD(F15);
  ZVK_COPY_FIELD(F16); ZVK_COPY_FIELD(F17); ZVK_COPY_FIELD(F18); ZVK_COPY_FIELD(F19); ZVK_COPY_FIELD(F20);
  ZVK_COPY_FIELD(F21); ZVK_COPY_FIELD(F22); ZVK_COPY_FIELD(F23); ZVK_COPY_FIELD(F24); ZVK_COPY_FIELD(F25);
  ZVK_COPY_FIELD(F26); ZVK_COPY_FIELD(F27); ZVK_COPY_FIELD(F28); ZVK_COPY_FIELD(F29); ZVK_COPY_FIELD(F30);
  ZVK_COPY_FIELD(F31);
#undef ZVK_COPY_FIELD
  int value = 0;
  // Takes the leading digits of F5 and stops at the first other character: "12A" gives 12, an
  // empty or blank field 0.
  for (char16_t c : zvk::FieldText(F5)) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
  }
  m_nField5Value = value;
}

CZvkGlobalPummokCode::CZvkGlobalPummokCode() {
  zvk::ZeroBytes(Kind); zvk::ZeroBytes(Code); zvk::ZeroBytes(Name); zvk::ZeroBytes(F4); zvk::ZeroBytes(F5);
  zvk::ZeroBytes(F6); zvk::ZeroBytes(F7); zvk::ZeroBytes(F8); zvk::ZeroBytes(F9);
}

CZvkGlobalPummokCode::~CZvkGlobalPummokCode() { Init(); }

void CZvkGlobalPummokCode::SetGlobalRecord(const TZvkGlobalCodeRecord* g, int market) {
  if (g == nullptr) return;
  CZvkCode::SetGlobalRecord(g, market);
  m_nMarket = market;
  CopyTrimmedHead(*this, *g);
  SetTrimmed(F5, zvk::FieldText(g->F5));
  SetTrimmed(F6, zvk::FieldText(g->F6));
  // Unlike the fields above, F7 and F8 keep their trailing blanks.
  std::copy(std::begin(g->F7), std::end(g->F7), F7);
  std::copy(std::begin(g->F8), std::end(g->F8), F8);
  zvk::SetField(F9, Slice(g->F9, 0, 14));
}

CZvkGlobalGoodsCode::CZvkGlobalGoodsCode() {
  zvk::ZeroBytes(Kind); zvk::ZeroBytes(Code); zvk::ZeroBytes(Name); zvk::ZeroBytes(F4);
}

CZvkGlobalGoodsCode::~CZvkGlobalGoodsCode() { Init(); }

void CZvkGlobalGoodsCode::SetGlobalRecord(const TZvkGlobalCodeRecord* g, int market) {
  if (g == nullptr) return;
  CZvkCode::SetGlobalRecord(g, market);
  m_nMarket = market;
  CopyTrimmedHead(*this, *g);
}

CZvkGlobalCurrencyCode::CZvkGlobalCurrencyCode() : m_nUnitValue(0) {
  zvk::ZeroBytes(Kind); zvk::ZeroBytes(Code); zvk::ZeroBytes(m_szUnit);
}

CZvkGlobalCurrencyCode::~CZvkGlobalCurrencyCode() { Init(); }

void CZvkGlobalCurrencyCode::SetGlobalRecord(const TZvkGlobalCodeRecord* g, int market) {
  if (g == nullptr) return;
  CZvkCode::SetGlobalRecord(g, market);
  m_nMarket = market;
  SetTrimmed(Kind, zvk::FieldText(g->Kind));
  SetTrimmed(Code, zvk::FieldText(g->Code));
  // For a currency the first character of the record's name is the unit. A digit gives its value,
  // '3' becoming 3; any other character gives 0.
  m_szUnit[0] = g->Name[0];
  m_szUnit[1] = 0;
  m_nUnitValue = m_szUnit[0] >= u'0' && m_szUnit[0] <= u'9' ? m_szUnit[0] - u'0' : 0;
}

// Info is one long run of fields, so offsets and widths must stay in step: 68 + 11 = 79, then 87,
// 95 and 103 follow in steps of 8.
void FillElwRecord(CZvkElwCode* e, const TZvkElwcodeRecord* r) {
  if (e == nullptr || r == nullptr) return;
  zvk::SetField(e->m_szCode, Slice(r->Code, 6, 6));
  SetTrimmed(e->m_szName, zvk::FieldText(r->Name));
  std::copy(std::begin(e->m_szName), std::end(e->m_szName), e->m_szDispName);
  e->m_fBasePrice = ParseFixedFloat(r->Info + 79, 8);
  e->m_fUpperLimit = ParseFixedFloat(r->Info + 87, 8);
  e->m_fLowerLimit = ParseFixedFloat(r->Info + 95, 8);
  e->m_dListedShares = ParseFixedDouble(r->Info + 103);
  // The last two digits are decimals: "00000012345" gives 123.45.
  e->m_fElwValue = static_cast<float>(ParseFixedFloat(r->Info + 68, 11) / 100.0);
  e->m_nElwNumber = TrailingNumber(r->Info, 8);
  zvk::SetField(e->m_szElwTag, Slice(r->StdCode, 3, 2));
  // A part inside Info has no terminator of its own, so the length is given explicitly.
  zvk::SetField(e->m_szElwTail, std::u16string_view(r->Info + 121, 3));
  e->m_chAttr[6] = r->Info[118];
  e->m_chAttr[7] = r->Info[119];
  e->m_chAttr[1] = r->Info[120];
  zvk::SetField(e->m_szElwRef, std::u16string_view(r->Info + 8, 12));
  TrimTrailingBlanks(e->m_szElwRef);
  const std::u16string_view name = zvk::FieldText(e->m_szName);
  // The trimmed name decides, because a trailing blank would hide the last character. Cell 0 gets
  // the number 1 or 2, not a digit character; an empty name gives 2.
  e->m_chAttr[0] = !name.empty() && name.back() == u'콜' ? 1 : 2;
}

void FillElwLpRecord(CZvkCode* code, const TZvkElwlpRecord* r) {
  if (code == nullptr || r == nullptr) return;
  SetTrimmed(code->m_szCode, zvk::FieldText(r->Code));
  SetTrimmed(code->m_szName, zvk::FieldText(r->Name));
  std::copy(std::begin(code->m_szName), std::end(code->m_szName), code->m_szDispName);
  code->m_chAttr[0] = r->LpFlag[0];
}

void FillBondRecord(CZvkCode* code, const TZvkBondcodeRecord* r) {
  if (code == nullptr || r == nullptr) return;
  // Code and name are taken by width, 12 and 40 characters, without relying on a terminator in the
  // record.
  zvk::SetField(code->m_szCode, std::u16string_view(r->Code, 12));
  TrimTrailingBlanks(code->m_szCode);
  zvk::SetField(code->m_szName, std::u16string_view(r->Name, 40));
  TrimTrailingBlanks(code->m_szName);
  std::copy(std::begin(code->m_szName), std::end(code->m_szName), code->m_szDispName);
  // Zero cells count as blank here, so an Extra that was left empty is treated like one padded
  // with blanks.
  const bool blankExtra =
      std::all_of(std::begin(r->Extra), std::end(r->Extra), [](char16_t c) { return c == u' ' || c == 0; });
  switch (r->Kind[0]) {
    case u'1':
      code->m_chAttr[0] = code->m_chAttr[1] = code->m_chAttr[2] = u'1';
      break;
    case u'2':
      // Only kind 2 looks at Extra: blank turns cell 0 into '4', while cell 1 still tells the
      // kind. An unlisted kind changes no cell.
      code->m_chAttr[0] = blankExtra ? u'4' : u'2';
      code->m_chAttr[1] = u'2';
      break;
    case u'3':
      code->m_chAttr[0] = code->m_chAttr[1] = u'3';
      break;
    default:
      break;
  }
}

void FillFormatRecord(CZvkCode* code, const TZvkFormatRecord* r) {
  if (code == nullptr || r == nullptr) return;
  // Read from the object, so the market has to be set before this call.
  const int market = code->m_nMarket;
  if (market == 99) {
    // Builds a five-character code from the first two of the record: "05" becomes "10599".
    const char16_t linked[] = {u'1', r->Code[0], r->Code[1], u'9', u'9', 0};
    zvk::SetField(code->m_szCode, linked);
    zvk::SetField(code->m_szName, std::u16string(zvk::FieldText(r->Name)) + u"연결지수");
  } else {
    zvk::SetField(code->m_szCode, zvk::FieldText(r->Code));
    zvk::SetField(code->m_szName, zvk::FieldText(r->Name));
    zvk::SetField(code->m_szSubName, zvk::FieldText(r->SubName));
    if (market == 60) {
      code->m_chAttr[0] = r->SubName[0];
      code->m_chAttr[1] = r->SubName[1];
    }
  }
  TrimTrailingBlanks(code->m_szCode);
  TrimTrailingBlanks(code->m_szName);
  std::copy(std::begin(code->m_szName), std::end(code->m_szName), code->m_szDispName);
  // Cell 0 holds a digit character for the group, cell 1 the plain distance from its first market:
  // 70 gives '1' and 5, 90 gives '2' and 9. Market 60 keeps the two cells set above, and the rest,
  // 80 and 99 among them, get '0'.
  if (market >= 65 && market <= 79) {
    code->m_chAttr[0] = u'1';
    code->m_chAttr[1] = static_cast<uint16_t>(market - 65);
  } else if (market >= 81 && market <= 98) {
    code->m_chAttr[0] = u'2';
    code->m_chAttr[1] = static_cast<uint16_t>(market - 81);
  } else if (market != 60) {
    code->m_chAttr[0] = u'0';
  }
}
