/*
 * Turns definition files into JSON documents: the bytes become UTF-8, then non-empty lines, then
 * one definition line and up to three families of numbered blocks. A run gathers and sorts all
 * paths before it parses the first file. Each document is saved before the callback sees it, so a
 * callback that throws leaves the JSON on disk. Bad numbers in field lines are only logged, while
 * faults of structure, name or file access throw and end the run.
 */
#include "tools/tablepeek/core/qry_parser.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/foundation/ui/my_message_dlg.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tools/tablepeek/core/output_files.h"

namespace Tablepeek::Parser {
namespace {

using Types::ETablepeekError;
using Types::TQryType;

constexpr const char* kFamilies[] = {"InBlock", "OutBlock", "NextBlock"};
constexpr int kMaxBlocks = 9;
// Token positions count from zero, so the numeric range is the fifth to the eighth token, both
// ends included.
constexpr size_t kFirstNumericToken = 4;
constexpr size_t kLastNumericToken = 7;

std::string DecodeFile(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) {
    // The two mark bytes are left out and an odd last byte is dropped by the division. FF FE 41 00
    // gives (4 - 2) / 2 = 1 unit, 0x41 | 0x00 << 8, the letter "A". The casts to unsigned char
    // keep bytes from 0x80 up from being sign-extended into the other half.
    std::u16string wide((bytes.size() - 2) / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
      wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                      static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    }
    return platform::Utf16ToUtf8(wide);
  }
  return platform::Cp949ToUtf8(bytes);
}

// Lines end with CR LF, LF or CR; lines that are empty after trimming are dropped.
std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Trimming only decides whether the line stays; it is stored with its blanks, and later steps
    // trim for themselves.
    if (!platform::Trim(line).empty()) lines.push_back(std::move(line));
    if (end == text.size()) break;
    // CR LF must count as one break. A CR at the very end compares against a single character,
    // differs, and advances by one.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// Splits at commas only (";" stays inside its token); a token that starts with a double quote
// runs to its closing quote ("" inside stands for one quote) and loses the quotes. Every token is
// trimmed; a trailing comma gives a last empty token.
std::vector<std::string> SplitCommas(std::string_view line) {
  std::vector<std::string> tokens;
  size_t pos = 0;
  while (true) {
    std::string token;
    size_t lead = pos;
    while (lead < line.size() && static_cast<unsigned char>(line[lead]) <= ' ') ++lead;
    // A quote opens quoted text only as the first non-blank character of a token; further inside
    // it is an ordinary character. Without a closing quote the token takes the rest of the line,
    // commas included.
    if (lead < line.size() && line[lead] == '"') {
      pos = lead + 1;
      while (pos < line.size()) {
        if (line[pos] == '"') {
          if (pos + 1 < line.size() && line[pos + 1] == '"') {
            token += '"';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        token += line[pos++];
      }
    }
    // The search starts behind the closing quote, so commas inside quotes do not split. Text
    // between that quote and the next comma is still added: "a,b" c, d gives the tokens a,b c and
    // d.
    const size_t comma = line.find(',', pos);
    const size_t end = comma == std::string_view::npos ? line.size() : comma;
    token += line.substr(std::min(pos, end), end - std::min(pos, end));
    tokens.push_back(platform::Trim(token));
    // The token is stored before this test, so even an empty line gives one token and the result
    // is never empty.
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return tokens;
}

// The text without its first character (a whole UTF-8 sequence).
std::string WithoutFirstCharacter(const std::string& text) {
  if (text.empty()) return text;
  size_t next = 1;
  while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
  return text.substr(next);
}

// An unknown type text is no fault: it gives qryNone, and the document is still written and handed
// on.
TQryType KindOf(const std::string& typeText) {
  if (platform::SameText(typeText, "DSO")) return TQryType::qryDSO;
  if (platform::SameText(typeText, "Feed")) return TQryType::qryAuto;
  return TQryType::qryNone;
}

bool ParseWholeNumber(const std::string& text, int& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars does not accept a leading plus, so it is skipped here. A minus right behind it must
  // be refused, or "+-5" would be read as -5.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return false;
  }
  const auto [end, error] = std::from_chars(first, last, value);
  // The whole text has to be used up: "12a" stops before the end and fails, as do an empty text
  // and a number outside the range of int.
  return error == std::errc() && end == last && first != last;
}

// Both numbers count from zero: the line within its block's field lines, not within the file, and
// the field by its token position.
void ReportEmptyToken(const std::string& fileName, const std::string& block, int line, int field) {
  MyDebug().DebugOutput("FileName=%s|BlockName=%s|LineNo=%d|FieldNo=%d|빈문자열 오류",
                        {fileName, block, line, field}, false);
}

void ReportBadNumber(const std::string& fileName, const std::string& block, int line, int field,
                     const std::string& token) {
  MyDebug().DebugOutput("FileName=%s|BlockName=%s|LineNo=%d|FieldNo=%d|Exceptioin=%s",
                        {fileName, block, line, field, "'" + token + "' is not a valid integer value"},
                        false);
}

// One field line as its element array: tokens 4 to 7 as numbers (a token with blanks gives one
// number per part), the others as texts.
TJsonArray FieldElement(const std::vector<std::string>& tokens, const std::string& fileName,
                        const std::string& block, int lineNo) {
  TJsonArray element = TJsonArray::array();
  for (size_t j = 0; j < tokens.size(); ++j) {
    const std::string& token = tokens[j];
    const int fieldNo = static_cast<int>(j);
    if (j < kFirstNumericToken || j > kLastNumericToken) {
      element.push_back(token);
      continue;
    }
    if (token.empty()) {
      ReportEmptyToken(fileName, block, lineNo, fieldNo);
      // Nothing is added for an empty numeric token, so later elements move one place forward.
      // Positions in the element match token positions only while each numeric token gives exactly
      // one number.
      continue;
    }
    std::vector<std::string> parts;
    if (token.find(' ') == std::string::npos) {
      parts.push_back(token);
    } else {
      size_t start = 0;
      // Every single blank splits, so two in a row produce an empty part. "1  2" becomes "1", ""
      // and "2"; the empty part fails below, and only 1 is kept.
      for (size_t blank = token.find(' '); blank != std::string::npos; blank = token.find(' ', start)) {
        parts.push_back(token.substr(start, blank - start));
        start = blank + 1;
      }
      parts.push_back(token.substr(start));
    }
    for (const std::string& part : parts) {
      int value = 0;
      if (!ParseWholeNumber(part, value)) {
        // The numbers added before the faulty part stay; the rest of the token is dropped.
        ReportBadNumber(fileName, block, lineNo, fieldNo, part);
        break;
      }
      element.push_back(value);
    }
  }
  return element;
}

void ScanFamily(TJsonObject& document, const std::vector<std::string>& lines, const char* family,
                const std::string& fileName) {
  int found = 0;
  for (int n = 1; n <= kMaxBlocks; ++n) {
    const std::string key = family + std::to_string(n);
    auto header = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      // A prefix test, because the header line goes on after the key, as in "InBlock1, i, input;".
      return platform::StartsText(key, platform::Trim(line));
    });
    // Blocks must be numbered without gaps: with InBlock1 and InBlock3 but no InBlock2, the search
    // stops at 2 and the count is 1.
    if (header == lines.end()) break;
    const bool repeated = header->find("occurs") != std::string::npos;
    std::vector<std::string> fieldLines;
    // Skips the header and the line after it, normally "begin", without looking at that line. The
    // minimum keeps the iterator inside the list when the header is the last line. Fields then run
    // to "end" or to the end of the file.
    for (auto line = header + std::min<std::ptrdiff_t>(2, lines.end() - header); line != lines.end();
         ++line) {
      std::string trimmed = platform::Trim(*line);
      if (platform::SameText(trimmed, "end")) break;
      fieldLines.push_back(std::move(trimmed));
    }
    // Leaving before the document is touched means a block without fields adds no keys and is not
    // counted, and higher numbers are not looked for.
    if (fieldLines.empty()) break;
    TJsonArray* blockArray = TJsonUtil::GetJA(&document, key);
    for (size_t i = 0; i < fieldLines.size(); ++i) {
      const std::vector<std::string> tokens = SplitCommas(fieldLines[i]);
      blockArray->push_back(FieldElement(tokens, fileName, key, static_cast<int>(i)));
    }
    document[key + "_ismulti"] = repeated;
    ++found;
  }
  // Written even when nothing was found, so the document has a count for each of the three
  // families.
  document[family] = found;
}

}  // namespace

TQryParser::TQryParser() : FJO(std::make_unique<TJsonObject>(TJsonObject::object())) {}

TQryParser::~TQryParser() = default;

TJsonObject TQryParser::ParseText(std::string_view bytes, const std::string& fileName,
                                  TQryType& kind) {
  // Set first so that a caller sees qryNone, not an old value, when one of the checks below
  // throws.
  kind = TQryType::qryNone;
  const std::vector<std::string> lines = NonEmptyLines(DecodeFile(bytes));
  if (lines.size() < 2) {
    throw ETablepeekError(fileName + ": the file has fewer than two lines");
  }
  // The first non-empty line is passed over unread; the definition must be the second.
  const std::vector<std::string> definition = SplitCommas(lines[1]);
  if (definition.size() < 3) {
    throw ETablepeekError(fileName + ": the definition line has fewer than three items");
  }
  TJsonObject document = TJsonObject::object();
  // The type carries a leading mark that is removed unchecked: ".DSO" becomes "DSO".
  const std::string typeText = WithoutFirstCharacter(definition[0]);
  kind = KindOf(typeText);
  document["type_s"] = typeText;
  document["type"] = static_cast<int>(kind);
  document["desc"] = definition[1];
  document["name"] = definition[2];
  // Each scan starts again at the top, so the families may stand in any order in the file while
  // the document keeps the order of kFamilies.
  for (const char* family : kFamilies) ScanFamily(document, lines, family, fileName);
  return document;
}

void TQryParser::Execute(const std::string& targetPath, const Types::TQryParserCallback& callback) {
  *FJO = TJsonObject::object();
  FTargetPath = targetPath;

  std::error_code error;
  if (!std::filesystem::is_directory(targetPath, error)) {
    throw ETablepeekError("The specified path was not found");
  }
  // Directory links are not followed, so a link loop below the folder cannot trap the walk.
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(targetPath, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::filesystem::path& path = it->path();
    if (platform::SameText(path.extension().string(), ".qry") && it->is_regular_file(error)) {
      files.push_back(path);
    }
  }
  // A failed step ends the walk, so the error is tested here, before any file is parsed from an
  // incomplete list.
  if (error) throw ETablepeekError(targetPath + ": " + error.message());
  // Sorting makes the order independent of the directory listing. It also settles duplicates: of
  // two definitions with the same name, the later path overwrites the output of the earlier.
  std::sort(files.begin(), files.end());

  // A throw leaves the loop at once, so the completion message and box below appear only when
  // every file went through.
  for (const auto& file : files) ParseFile(file, callback);

  MyDebug().DebugOutput("-------------> 분석 완료 <-------------", false);
  TMyMessageDlg::MessageDlg("분석 완료", "알림", 3000);
}

void TQryParser::ParseFile(const std::filesystem::path& file,
                           const Types::TQryParserCallback& callback) {
  // A file that vanished after the walk is skipped silently; one that exists but cannot be read
  // ends the run.
  if (!platform::FileExists(file)) return;
  const std::string fileName = file.string();
  std::string bytes;
  if (!platform::ReadFileBytes(file, bytes)) throw ETablepeekError(fileName + ": cannot be read");

  TQryType kind = TQryType::qryNone;
  const TJsonObject document = ParseText(bytes, fileName, kind);
  const std::string name = document["name"].get<std::string>();
  // The name comes from the file's text and becomes a path below, so something like "../x" has to
  // be stopped before OutputPath.
  if (!IsSafeOutputName(name)) {
    throw ETablepeekError(fileName + ": the name \"" + name +
                          "\" is not made of letters, digits and \"_\" only");
  }
  // The replace handler turns invalid UTF-8 into U+FFFD where dump would otherwise throw. Such
  // bytes can arrive here because text behind a UTF-8 mark is taken over unchecked.
  WriteOutputFile(OutputPath(name, ".json"),
                  document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  if (callback) callback(kind, fileName, document);
}

}  // namespace Tablepeek::Parser
