/*
 * Reads ".qry" definitions, CP949 text made of comma-separated lines, into CQZATRFormat objects
 * and caches them by code. GetTRFormat finds the file and passes its stream to ReadFunctionMap,
 * which looks for the definition line and lets ReadDataMap consume the blocks from the same
 * stream. Both readers go line by line through ReadQryLine and SplitTokens, and small state tables
 * decide which keyword counts next. Text is split as bytes and converted to UTF-16 only when it is
 * stored.
 */
#include "tools/datlux/core/tr_format.h"

#include <cstring>
#include <filesystem>

#include "platform/text.h"

namespace datlux {

namespace {

// Line ends count as blanks, so the newline that ReadQryLine leaves on a line never reaches a
// token.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct TypeEntry {
  const char* token;
  int32_t code;
};
// "long" and "int" share code 3, so a field declared as "int" is shown as "long" by FieldTypeName.
constexpr TypeEntry kFieldTypes[] = {
    {"string", 1}, {"varstring", 2}, {"long", 3},  {"int", 3},  {"int64", 4},
    {"double", 5}, {"float", 6},     {"short", 7}, {"word", 8}, {"byte", 9},
};
// Indexed by type code, so the order must follow the codes in kFieldTypes. Entry 0 is a filler, as
// codes start at 1.
constexpr const char* kTypeNames[] = {"",      "string", "varstring", "long", "int64",
                                      "double", "float",  "short",     "word", "byte"};

// Latin letters only: CP949 trail bytes can look like ASCII letters, so case is changed on the
// converted text.
std::u16string UpperLatin(std::string_view cp949) {
  std::u16string text = platform::Cp949ToUtf16(cp949);
  for (char16_t& c : text) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return text;
}

std::u16string LowerLatin(std::string_view cp949) {
  std::u16string text = platform::Cp949ToUtf16(cp949);
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The state tables of the two maps: in `state`, token `column` equal to `keyword` leads to `next`.
struct StateRow {
  int state;
  size_t column;
  const char* keyword;
  int next;
};
// Lies outside the states of both tables, so no row can match once it is reached, and it ends both
// read loops.
constexpr int kDone = -100;
constexpr StateRow kFunctionMapRows[] = {
    {0, 0, "BEGIN_FUNCTION_MAP", 1},
    {1, 0, "END_FUNCTION_MAP", kDone},
};
// State 1 waits for the first block header, 2 for "begin", 3 takes field lines until "end", and 4
// takes another header or the end of the map. The "-" row skips the header, and only for the first
// block.
constexpr StateRow kDataMapRows[] = {
    {0, 0, "BEGIN_DATA_MAP", 1}, {1, 2, "-", 2}, {2, 0, "begin", 3},
    {3, 0, "end", 4},            {4, 0, "END_DATA_MAP", kDone},
};

template <size_t N>
bool NextState(const StateRow (&rows)[N], int& state, const std::vector<std::string>& tokens) {
  for (const StateRow& row : rows) {
    if (row.state != state) continue;
    if (tokens.size() > row.column && tokens[row.column] == row.keyword) {
      state = row.next;
      return true;
    }
    // The search ends at the first row of the current state, so each state may have only one row
    // in a table; a second one would never be tried.
    return false;
  }
  return false;
}

// Needs at least three tokens. It leaves the size and the field list alone; these must already be
// empty, which ReadDataMap ensures by starting each block afresh.
void ReadBlockHeader(const std::vector<std::string>& tokens, CQZABlockInfo& block) {
  block.m_strName = platform::Cp949ToUtf16(tokens[0]);
  const std::string& kind = tokens[2];
  // "output" is tested first, so a token holding both words makes an output block. Anything that
  // matches neither is an input block.
  block.m_nKind = Contains(kind, "output")     ? kBlockOutput
                  : Contains(kind, "nextflag") ? kBlockNextFlag
                                               : kBlockInput;
  block.m_nRepeat = kRepeatSingle;
  block.m_nCount = 0;
  if (tokens.size() < 4 || !Contains(tokens[3], "occurs")) return;
  const std::string& repeat = tokens[3];
  const size_t equals = repeat.find('=');
  // SplitTokens has trimmed the token, so "occurs =" ends with '=' and counts as having no number:
  // a variable array. "occurs = 5" passes " 5" on and gives a fixed array of 5 rows.
  if (equals == std::string::npos || equals + 1 == repeat.size()) {
    block.m_nRepeat = kRepeatVariable;
    return;
  }
  block.m_nRepeat = kRepeatFixed;
  block.m_nCount = platform::Atoi(std::string_view(repeat).substr(equals + 1));
}

// Needs nine tokens, which the caller checks. Token 9 is optional and is tested separately.
std::unique_ptr<CQZARuleInfo> ReadField(const std::vector<std::string>& tokens) {
  auto field = std::make_unique<CQZARuleInfo>();
  field->m_strName = LowerLatin(tokens[2]);
  field->m_strDesc = platform::Cp949ToUtf16(tokens[0]);
  field->m_nType = FieldTypeCode(tokens[3]);
  field->m_nSize = platform::Atoi(tokens[4]);
  field->m_nCodeValue = platform::Atoi(tokens[6]);
  field->m_nAttr = tokens.size() > 9 && tokens[9] == "attr" ? 1 : 0;
  return field;
}

// The caller closes the stream. Null stands for a path that is too long as well as for a file that
// cannot be opened.
std::FILE* OpenForReading(const std::filesystem::path& file) {
  if (file.native().size() > kMaxPathBytes) return nullptr;
  return std::fopen(file.c_str(), "rb");
}

// The code becomes part of a file name, so separators and ".." are refused to keep the lookup
// inside its two folders. A NUL would cut the path short when it is passed to fopen.
bool IsSafeCode(std::u16string_view code) {
  return code.find_first_of(u"/\\") == std::u16string_view::npos &&
         code.find(u"..") == std::u16string_view::npos &&
         code.find(u'\0') == std::u16string_view::npos;
}

}  // namespace

int32_t FieldTypeCode(std::string_view token) {
  for (const TypeEntry& entry : kFieldTypes) {
    if (token == entry.token) return entry.code;
  }
  return -1;
}

const char* FieldTypeName(int32_t typeCode) {
  if (typeCode < 1 || typeCode >= static_cast<int32_t>(std::size(kTypeNames))) return "";
  return kTypeNames[typeCode];
}

// Splitting the raw bytes works because ',' and ';' are never the trail byte of a CP949 character.
// An unlimited line is not a concern either: tokens after maxTokens are dropped.
std::vector<std::string> SplitTokens(std::string_view line, size_t maxTokens) {
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> tokens;
  size_t pos = 0;
  while (tokens.size() < maxTokens) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size()) break;
    if (line[pos] == ',') {
      // The text before an empty token is what the previous separator left: nothing, or the one
      // blank that stood before this comma.
      if (pos > 0 && IsBlank(line[pos - 1])) {
        tokens.emplace_back(1, line[pos - 1]);
      } else {
        tokens.emplace_back();
      }
      ++pos;
      continue;
    }
    // Starts one byte on, so a ';' at the start of a token belongs to it: ";a" is one token.
    const size_t separator = line.find_first_of(",;", pos + 1);
    size_t end = separator == std::string_view::npos ? line.size() : separator;
    while (end > pos && IsBlank(line[end - 1])) --end;
    tokens.emplace_back(line.substr(pos, end - pos));
    if (separator == std::string_view::npos) break;
    pos = separator + 1;
  }
  return tokens;
}

// Keeps the newline if it fits. A longer line is delivered in pieces, and the callers treat each
// piece as a line of its own. Content behind a NUL byte is lost, since strlen stops there.
bool ReadQryLine(std::FILE* file, std::string& line) {
  char buffer[kMaxLineBytes + 1];
  if (!std::fgets(buffer, sizeof buffer, file)) return false;
  line.assign(buffer, std::strlen(buffer));
  return true;
}

std::unique_ptr<CQZATRFormat> ReadDataMap(std::FILE* file) {
  int state = 0;
  CQZABlockInfo running;
  std::vector<std::unique_ptr<CQZABlockInfo>> blocks;
  std::string line;
  while (state != kDone && ReadQryLine(file, line)) {
    const std::vector<std::string> tokens = SplitTokens(line, kMaxDataMapTokens);
    // Skips blank lines, and lets the code below read tokens[0] without a check.
    if (tokens.empty()) continue;
    // State 4 right after a successful step means that "end" has just closed a block. A later line
    // that leaves the state at 4 makes NextState return false, so a block is stored once.
    if (NextState(kDataMapRows, state, tokens) && state == 4) {
      running.m_nFieldCount = static_cast<int32_t>(running.m_arrFields.size());
      blocks.push_back(std::make_unique<CQZABlockInfo>(std::move(running)));
      // Moving leaves the sizes behind, so a new object is needed for the next block to start at
      // 0.
      running = CQZABlockInfo();
    }
    // The same line is looked at again in the state it led to: an "end" or "BEGIN_DATA_MAP" line
    // with three tokens also opens a block, a "begin" line with nine is also a field.
    if ((state == 1 || state == 4) && tokens.size() >= 3) {
      ReadBlockHeader(tokens, running);
      state = 2;
    } else if (state == 3 && tokens.size() >= 9) {
      auto field = ReadField(tokens);
      running.m_nSize += field->m_nSize;
      running.m_arrFields.push_back(std::move(field));
    }
  }
  // Input that ends before END_DATA_MAP discards the blocks read so far; a partial map is not
  // returned.
  if (state != kDone) return nullptr;
  auto format = std::make_unique<CQZATRFormat>();
  format->m_nBlockCount = static_cast<int32_t>(blocks.size());
  format->m_arrBlocks = std::move(blocks);
  return format;
}

std::unique_ptr<CQZATRFormat> ReadFunctionMap(std::FILE* file, int isAuto) {
  int state = 0;
  std::unique_ptr<CQZATRFormat> result;
  std::string line;
  while (state != kDone && ReadQryLine(file, line)) {
    const std::vector<std::string> tokens = SplitTokens(line, kMaxFunctionMapTokens);
    if (tokens.empty()) continue;
    const bool isFeed = platform::SameText(tokens[0], ".Feed");
    const bool isDso = platform::SameText(tokens[0], ".DSO");
    if (state == 1 && tokens.size() >= 3 && (isFeed || isDso)) {
      // A definition of the wrong kind for the folder ends the read at once, even if an earlier
      // one in the map was accepted.
      if ((isFeed && !isAuto) || (isDso && isAuto)) return nullptr;
      // RECLEN=, SERVERNO=, VERSION= and DEGIGN= are recognised and not used.
      if (auto format = ReadDataMap(file)) {
        format->m_strTitle = UpperLatin(tokens[1]);
        // A later definition replaces an earlier one. If ReadDataMap fails it has read to the end
        // of the input, so the loop ends and the earlier result stands.
        result = std::move(format);
      }
      continue;
    }
    NextState(kFunctionMapRows, state, tokens);
  }
  return result;
}

const CQZATRFormat* CQZAFormatHelper::GetTRFormat(std::u16string code) {
  if (code.empty() || m_strFolder.empty()) return nullptr;
  // A hit returns without touching the disk. Codes reach the map only after the check below, so
  // looking here first lets no refused code through.
  if (auto it = m_mapFormats.find(code); it != m_mapFormats.end()) return it->second.get();
  if (!IsSafeCode(code)) return nullptr;
  const std::filesystem::path folder(platform::Utf16ToUtf8(m_strFolder));
  const std::string name = platform::Utf16ToUtf8(code);
  int isAuto = 0;
  std::FILE* file = OpenForReading(folder / "dso" / ("DSO" + name + ".qry"));
  if (!file) {
    file = OpenForReading(folder / "auto" / ("AUTO" + name + ".qry"));
    isAuto = 1;
  }
  if (!file) return nullptr;
  std::unique_ptr<CQZATRFormat> format = ReadFunctionMap(file, isAuto);
  std::fclose(file);
  // Failures are not stored, so the next request opens the file again.
  if (!format) return nullptr;
  // Taken before the move empties format. The map owns the object, and its address stays the same
  // when other entries are added.
  const CQZATRFormat* stored = format.get();
  m_mapFormats.emplace(std::move(code), std::move(format));
  return stored;
}

}  // namespace datlux
