/*
 * Parses, repairs, reads, edits and saves JSON documents, and converts between Unix seconds and
 * day-based date values. Text goes through a nesting check before the library parses it, so an
 * overly deep document ends up like a malformed one. Reads first look a member up and then convert
 * it by its stored kind, with an empty value as the fallback; writes create the object they need
 * if the document is still null. Saving serializes the document and hands the text to an atomic
 * file write. The one state kept between calls is the mutex-guarded set of files already reported
 * as unreadable.
 */
#include "app/foundation/json_util.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <set>

#include "app/foundation/my_log.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

constexpr int kIndent = 2;
// The box of a file that is kept unread; %s is the file's name.
constexpr const char* kKeptFileBoxText =
    "%s 파일을 읽을 수 없어서 저장하지 않았습니다.\r\n파일을 확인한 뒤 프로그램을 다시 실행하십시오.";
constexpr const char* kKeptFileBoxCaption = "알림";
constexpr const char* kParseError = "Error parsing JSON string";
constexpr const char* kTooDeepError = "The JSON document nests too deep";
// TDateTime of 0001-01-01 and of 9999-12-31 24:00.
constexpr double kMinDateTime = -693593.0;
constexpr double kMaxDateTime = 2958466.0;

// Folds bad syntax and excessive nesting into one empty result, so callers cannot tell the two
// apart. Comments are accepted here, but trailing commas, single quotes and bare keys are not.
std::optional<TJsonBaseObject> TryParse(std::string_view text) {
  TJsonBaseObject jb = ParseJsonText(text, /*ignoreComments=*/true);
  if (jb.is_discarded()) return std::nullopt;
  return jb;
}

bool IsIdentifierStart(char c) {
  // The cast matters: std::isalpha is undefined for negative values, which bytes of non-ASCII text
  // can be where char is signed.
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}
bool IsIdentifierPart(char c) {
  return IsIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c));
}
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips white space and comments from i; the index of the next meaningful character.
size_t SkipFiller(std::string_view s, size_t i) {
  while (i < s.size()) {
    if (IsSpace(s[i])) {
      ++i;
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      const size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else {
      break;
    }
  }
  return i;
}

// Rewrites the lenient forms into strict JSON: comments dropped, trailing commas dropped,
// single-quoted strings and bare keys double-quoted. Everything else is copied.
std::string NormalizeLenient(std::string_view s) {
  // One pass from left to right, in which each branch consumes a whole token and leaves i on the
  // character after it. For example, {a:'x',} becomes {"a":"x"}. Nothing is validated here; text
  // that is still malformed is left for the parser to reject.
  std::string out;
  out.reserve(s.size() + 16);
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      // Copied unchanged, so commas, slashes and quotes inside a string are never taken for
      // syntax. A backslash skips two characters, which keeps \" from ending the string; at the
      // end of the text that can overshoot, hence the clamp below.
      const size_t start = i++;
      while (i < s.size() && s[i] != '"') i += s[i] == '\\' ? 2 : 1;
      i = i < s.size() ? i + 1 : s.size();
      out.append(s.substr(start, i - start));
    } else if (c == '\'') {
      out.push_back('"');
      ++i;
      while (i < s.size() && s[i] != '\'') {
        if (s[i] == '\\' && i + 1 < s.size()) {
          // JSON has no \' escape, so only the quote is kept; other escapes are copied as pairs.
          if (s[i + 1] == '\'') {
            out.push_back('\'');
          } else {
            out.append(s.substr(i, 2));
          }
          i += 2;
          continue;
        }
        // A bare double quote is legal between single quotes but would end the rewritten string
        // early.
        if (s[i] == '"') out.push_back('\\');
        out.push_back(s[i++]);
      }
      out.push_back('"');
      if (i < s.size()) ++i;
    } else if (c == '/' && (s.compare(i, 2, "//") == 0 || s.compare(i, 2, "/*") == 0)) {
      i = SkipFiller(s, i);
      out.push_back(' ');
    } else if (c == ',') {
      const size_t next = SkipFiller(s, i + 1);
      if (next < s.size() && (s[next] == '}' || s[next] == ']')) {
        // Jumps straight to the closing bracket, which also drops any filler between the comma and
        // it.
        i = next;  // trailing comma
      } else {
        out.push_back(c);
        ++i;
      }
    } else if (IsIdentifierStart(c)) {
      const size_t start = i;
      while (i < s.size() && IsIdentifierPart(s[i])) ++i;
      const std::string_view word = s.substr(start, i - start);
      const size_t next = SkipFiller(s, i);
      // Only a following colon makes a word a key, so true, false and null stay bare as values.
      // The exponent of a number such as 1e5 also comes through here and is copied as it is.
      if (next < s.size() && s[next] == ':') {
        out.push_back('"');
        out.append(word);
        out.push_back('"');
      } else {
        out.append(word);
      }
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

// The lenient conversions of the typed getters:
//   text:     a string as it is; numbers in decimal (floats as FloatToStr); true/false;
//             objects and arrays as compact JSON; null ""
//   integers: numbers (floats cut toward zero, clamped); texts that are numbers; true 1; else 0
//   floats:   numbers; texts that are numbers; true 1; else 0
//   dates:    numbers as TDateTime; ISO 8601 texts (in local time); texts that are numbers; else 0
//   Booleans: true/false; numbers other than 0; texts "true"/"false" (any case) or numbers
const TJsonBaseObject* Member(const TJsonObject* jo, std::string_view key) {
  // A null pointer stands for no document, a document that is not an object and a missing key
  // alike; the converters below turn it into their empty value.
  if (jo == nullptr || !jo->is_object()) return nullptr;
  const auto it = jo->find(key);
  return it == jo->end() ? nullptr : &*it;
}

int64_t ClampToInt64(double d) {
  if (std::isnan(d)) return 0;
  // The literal rounds to 2^63 as a double, so >= catches the first value that does not fit. Both
  // limits and NaN must be handled before the cast, which is undefined for values out of range.
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);  // toward zero
}

std::string AsText(const TJsonBaseObject* v) {
  if (v == nullptr) return {};
  switch (v->type()) {
    case nlohmann::json::value_t::string:
      return v->get<std::string>();
    case nlohmann::json::value_t::number_integer:
      return platform::IntToStr(v->get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return platform::IntToStr(v->get<uint64_t>());
    case nlohmann::json::value_t::number_float:
      return platform::FloatToStr(v->get<double>());
    case nlohmann::json::value_t::boolean:
      return v->get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::object:
    case nlohmann::json::value_t::array:
      return TJsonUtil::ToText(*v);
    default:
      return {};
  }
}

int64_t AsInt64(const TJsonBaseObject* v) {
  if (v == nullptr) return 0;
  switch (v->type()) {
    case nlohmann::json::value_t::number_integer:
      return v->get<int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
      const uint64_t u = v->get<uint64_t>();
      // Compared as unsigned, because converting first could turn a large value negative.
      return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                 ? std::numeric_limits<int64_t>::max()
                 : static_cast<int64_t>(u);
    }
    case nlohmann::json::value_t::number_float:
      return ClampToInt64(v->get<double>());
    case nlohmann::json::value_t::boolean:
      return v->get<bool>() ? 1 : 0;
    case nlohmann::json::value_t::string: {
      const std::string text = platform::Trim(v->get_ref<const std::string&>());
      int64_t i = 0;
      // The integer reading comes first because a double cannot hold every integer above 2^53.
      // Only text that fails it is read as a float, so "12.7" gives 12.
      if (platform::TryStrToInt64(text, i)) return i;
      double d = 0;
      if (platform::TryStrToFloat(text, d)) return ClampToInt64(d);
      return 0;
    }
    default:
      return 0;
  }
}

double AsDouble(const TJsonBaseObject* v) {
  if (v == nullptr) return 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_string()) {
    double d = 0;
    return platform::TryStrToFloat(platform::Trim(v->get_ref<const std::string&>()), d) ? d : 0;
  }
  return 0;
}

platform::TDateTime AsDateTime(const TJsonBaseObject* v) {
  if (v == nullptr) return 0;
  if (v->is_string()) {
    const std::string& text = v->get_ref<const std::string&>();
    // ISO text is tried first; other strings fall through to AsDouble, which accepts a number in
    // text form or yields 0.
    if (auto date = platform::ISO8601ToDate(text, /*returnUTC=*/false)) return *date;
  }
  return AsDouble(v);
}

bool AsBool(const TJsonBaseObject* v) {
  if (v == nullptr) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) {
    const std::string text = platform::Trim(v->get_ref<const std::string&>());
    // "false" needs no test of its own: it is not a number, so the conversion below fails and the
    // result is false. "1" gives true and "0" gives false.
    if (platform::SameText(text, "true")) return true;
    double d = 0;
    return platform::TryStrToFloat(text, d) && d != 0;
  }
  return false;
}

// The member under key for the get-or-create accessors; see GetJO.
TJsonBaseObject* GetOrCreate(TJsonObject* parent, std::string_view key, bool array) {
  if (parent == nullptr) return nullptr;
  // A default-constructed document is null, so a caller can start from one and have it become an
  // object on first use.
  if (parent->is_null()) *parent = TJsonObject::object();
  if (!parent->is_object()) return nullptr;
  auto it = parent->find(key);
  if (it == parent->end()) {
    // Indexing appends a null member, which is then given its kind. The append can move the
    // members in memory, so the reference is taken from this call and the earlier iterator is not
    // used again.
    TJsonBaseObject& added = (*parent)[std::string(key)];
    added = array ? TJsonBaseObject::array() : TJsonBaseObject::object();
    return &added;
  }
  // Replaced in place, so the member keeps its position in the document. A member of any other
  // wrong kind is refused below instead of overwritten.
  if (it->is_null()) *it = array ? TJsonBaseObject::array() : TJsonBaseObject::object();
  if (array ? !it->is_array() : !it->is_object()) return nullptr;
  return &*it;
}

template <class Value>
void Store(TJsonObject* jo, std::string_view key, Value value) {
  // Unlike GetOrCreate, this overwrites an existing member whatever its kind. An existing key
  // keeps its position, and a new one goes to the end.
  if (jo == nullptr) return;
  if (jo->is_null()) *jo = TJsonObject::object();
  if (!jo->is_object()) return;
  (*jo)[std::string(key)] = value;
}

}  // namespace

bool TJsonUtil::IsJson(std::string_view jsonText) {
  const std::string text = platform::Trim(jsonText);
  if (text.empty()) return false;
  // Looks only at the two outer characters. Text that opens with a comment therefore fails, even
  // though the parser would accept the comment.
  return (text.front() == '[' || text.front() == '{') && (text.back() == ']' || text.back() == '}');
}

bool TJsonUtil::IsJsonArray(std::string_view jsonText) {
  return IsJson(jsonText) && platform::Trim(jsonText).front() == '[';
}

bool TJsonUtil::IsJsonObject(std::string_view jsonText) {
  return IsJson(jsonText) && platform::Trim(jsonText).front() == '{';
}

std::string TJsonUtil::DecodeJsonText(std::string_view jsonText) {
  if (!IsJson(jsonText)) return {};
  try {
    std::optional<TJsonBaseObject> jb = TryParse(jsonText);
    // The rewrite runs only after the plain parse fails, so text that already parses is never
    // altered by it. The second attempt also repeats the depth check on the rewritten text, where
    // brackets inside former single-quoted strings no longer count.
    if (!jb) jb = TryParse(NormalizeLenient(jsonText));
    return jb ? ToText(*jb) : std::string();
  } catch (...) {
    return {};
  }
}

TJsonObject* TJsonUtil::GetJO(TJsonObject* parent, std::string_view key) {
  return GetOrCreate(parent, key, /*array=*/false);
}

TJsonArray* TJsonUtil::GetJA(TJsonObject* parent, std::string_view key) {
  return GetOrCreate(parent, key, /*array=*/true);
}

TJsonObject* TJsonUtil::SetJO(TJsonObject* parent, std::string_view key, const TJsonObject* value) {
  TJsonObject* child = GetJO(parent, key);
  // A member that is neither an object nor null stops the call here and keeps its content; it is
  // not replaced by value.
  if (child == nullptr) return nullptr;
  *child = value != nullptr && value->is_object() ? *value : TJsonObject::object();
  return child;
}

void TJsonUtil::SetJO(TJsonObject* jo, std::string_view key, std::string_view value) {
  Store(jo, key, std::string(value));
}
void TJsonUtil::SetJO(TJsonObject* jo, std::string_view key, int value) { Store(jo, key, value); }
void TJsonUtil::SetJO(TJsonObject* jo, std::string_view key, int64_t value) {
  Store(jo, key, value);
}
void TJsonUtil::SetJO(TJsonObject* jo, std::string_view key, double value) {
  Store(jo, key, value);
}
void TJsonUtil::SetJO(TJsonObject* jo, int key, std::string_view value) {
  // Uses the same decimal text as the GetJO_ getters look up, so what is stored under 7 is read
  // back with index 7.
  SetJO(jo, platform::IntToStr(key), value);
}
void TJsonUtil::SetJO(TJsonObject* jo, int key, int value) {
  SetJO(jo, platform::IntToStr(key), value);
}
void TJsonUtil::SetJO(TJsonObject* jo, int key, int64_t value) {
  SetJO(jo, platform::IntToStr(key), value);
}
void TJsonUtil::SetJO(TJsonObject* jo, int key, double value) {
  SetJO(jo, platform::IntToStr(key), value);
}

std::string TJsonUtil::GetJOText(const TJsonObject* jo, std::string_view key) {
  return AsText(Member(jo, key));
}

std::string TJsonUtil::GetJO_S(const TJsonObject* jo, int index) {
  return AsText(Member(jo, platform::IntToStr(index)));
}

int TJsonUtil::GetJO_I(const TJsonObject* jo, int index) {
  const int64_t v = AsInt64(Member(jo, platform::IntToStr(index)));
  // Clamped rather than cut to the low bits: 3000000000 reads as 2147483647.
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

int64_t TJsonUtil::GetJO_L(const TJsonObject* jo, int index) {
  return AsInt64(Member(jo, platform::IntToStr(index)));
}

double TJsonUtil::GetJO_F(const TJsonObject* jo, int index) {
  return AsDouble(Member(jo, platform::IntToStr(index)));
}

platform::TDateTime TJsonUtil::GetJO_D(const TJsonObject* jo, int index) {
  return AsDateTime(Member(jo, platform::IntToStr(index)));
}

bool TJsonUtil::GetJO_B(const TJsonObject* jo, int index) {
  return AsBool(Member(jo, platform::IntToStr(index)));
}

TJsonObject* TJsonUtil::GetJsonObject(TJsonObject* jo, std::string_view multiPath) {
  if (multiPath.empty()) return jo;
  TJsonObject* current = jo;
  size_t start = 0;
  while (current != nullptr) {
    const size_t dot = multiPath.find('.', start);
    // For the last part dot is npos, and the oversized count makes substr run to the end. With
    // "a.b" the parts are "a" (start 0, dot 1) and "b" (start 2). An empty part, as in "a..b", is
    // looked up as an empty key.
    const std::string_view part = multiPath.substr(start, dot - start);
    // Needed for jo itself, which may be of any kind; later levels were already tested before the
    // step down.
    if (!current->is_object()) return nullptr;
    auto it = current->find(part);
    if (it == current->end() || !it->is_object()) return nullptr;
    current = &*it;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return current;
}

std::string TJsonUtil::ToText(const TJsonBaseObject& jb, bool pretty) {
  // An indent of -1 selects the compact form. The replace handler writes U+FFFD for invalid UTF-8,
  // where the library's default would throw.
  return jb.dump(pretty ? kIndent : -1, ' ', /*ensure_ascii=*/false,
                 nlohmann::json::error_handler_t::replace);
}

bool TJsonUtil::SaveToFile(const TJsonBaseObject* jb, const fs::path& fileName, bool compact) {
  if (jb == nullptr || fileName.empty()) return false;
  try {
    // The folder has to exist before the write. A bare file name has no parent path and skips this
    // step.
    if (fileName.has_parent_path() && !platform::ForceDirectories(fileName.parent_path())) {
      return false;
    }
    return platform::WriteFileAtomic(fileName, ToText(*jb, !compact));
  } catch (...) {
    return false;
  }
}

bool TJsonUtil::SaveToFile(std::string_view jsonText, const fs::path& fileName, bool compact) {
  if (!IsJson(jsonText)) return false;
  // The text is parsed and serialized again, not copied, so comments are accepted but do not reach
  // the file. The lenient rewrite is not applied, so a trailing comma makes the call return false
  // with the file untouched.
  const std::optional<TJsonBaseObject> jb = TryParse(jsonText);
  return jb && SaveToFile(&*jb, fileName, compact);
}

bool IsJsonText(std::string_view text) { return TJsonUtil::IsJson(text); }

bool IsJsonArrayText(std::string_view text) {
  return IsJsonText(text) && !text.empty() && text.front() == '[';
}

bool IsJsonDepthWithin(std::string_view text, int maxDepth) {
  // A flat scan with a counter, so checking a deep text costs no stack itself. With maxDepth 1,
  // "[1]" passes and "[[1]]" fails at its second bracket.
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '"':
        // Brackets inside strings do not count. The loop stops on the closing quote, and the outer
        // loop then steps past it.
        for (++i; i < text.size() && text[i] != '"'; ++i) {
          if (text[i] == '\\') ++i;
        }
        break;
      case '/':
        if (text.compare(i, 2, "//") == 0 || text.compare(i, 2, "/*") == 0) {
          i = text[i + 1] == '/' ? text.find('\n', i) : text.find("*/", i + 2);
          // Must be tested before the outer loop's increment, which would wrap npos to 0 and start
          // the scan over. Nothing after an unclosed comment can add depth, so the answer is
          // already known.
          if (i == std::string_view::npos) return true;
        }
        break;
      case '[':
      case '{':
        if (++depth > maxDepth) return false;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

TJsonBaseObject ParseJsonText(std::string_view text, bool ignoreComments) {
  // The depth check comes before the library builds anything. Returning the same discarded value
  // as a failed parse lets callers test is_discarded() alone.
  if (!IsJsonDepthWithin(text)) return TJsonBaseObject(TJsonBaseObject::value_t::discarded);
  return TJsonBaseObject::parse(text, nullptr, /*allow_exceptions=*/false, ignoreComments);
}

TJsonBaseObject ParseJsonTextOrThrow(std::string_view text) {
  if (!IsJsonDepthWithin(text)) throw EJsonError(kTooDeepError);
  return TJsonBaseObject::parse(text);
}

bool KeepBrokenFile(const fs::path& file, std::string_view owner, std::string_view reason) {
  fs::path broken = file;
  broken.replace_extension(".broken");
  // With an error code the copy reports failure instead of throwing; the code then picks the
  // wording of the log line and the return value. An earlier copy of the same name is overwritten.
  std::error_code ec;
  fs::copy_file(file, broken, fs::copy_options::overwrite_existing, ec);
  MyDebug().DebugOutput(platform::Format("%s.Load|%s|%s %s", std::string(owner),
                                         std::string(reason),
                                         ec ? "cannot keep the file as" : "file kept as",
                                         broken.filename().string()),
                        false, true, "Exception");
  return !ec;
}

TFileRead ReadProgramFile(const fs::path& file, std::string& text, std::string& cause) {
  cause.clear();
  // The kind is settled before any read, so a missing file is not reported as a read error. For a
  // missing file or a non-file, text keeps whatever the caller had in it.
  switch (platform::FileKindOf(file)) {
    case platform::FileKind::Missing: return TFileRead::Missing;
    case platform::FileKind::Folder: cause = "is a folder"; return TFileRead::NotAFile;
    case platform::FileKind::Other: cause = "is not a regular file"; return TFileRead::NotAFile;
    case platform::FileKind::File: break;
  }
  std::error_code error;
  if (!platform::ReadFileBytes(file, text, error)) {
    cause = error.message();
    return TFileRead::Unreadable;
  }
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return TFileRead::Read;
}

void ReportUnreadableFileKept(const fs::path& file, std::string_view owner) {
  static std::mutex mutex;  // guards reported
  static std::set<fs::path> reported;
  {
    std::scoped_lock lock(mutex);
    // insert reports true only for a path not yet in the set, so one thread alone goes on to
    // report it. The block ends the lock before the logging and the message box, so an open box
    // does not hold up other threads that report files.
    if (!reported.insert(file).second) return;
  }
  MyDebug().DebugOutput(platform::Format("%s.Save|%s could not be read at load; kept as it is, "
                                         "nothing saved over it",
                                         std::string(owner), file.string()),
                        false, true, "Exception");
  platform::MessageBoxRequest box;
  box.text = platform::Format(kKeptFileBoxText, file.filename().string());
  box.caption = kKeptFileBoxCaption;
  box.icon = platform::DialogIcon::Warning;
  platform::Dialogs().ShowMessage(box);
}

namespace json_util_detail {

TJsonBaseObject ParseOrThrow(std::string_view text) {
  std::optional<TJsonBaseObject> jb = TryParse(text);
  if (!jb) throw EJsonError(kParseError);
  // Moves the document out of the optional, which avoids a deep copy of the whole tree.
  return std::move(*jb);
}

}  // namespace json_util_detail

platform::TDateTime UnixSecToDateTime(int64_t unixSeconds) {
  // 86400 seconds give 1 + 25569 = 25570, which is 1970-01-02. Seconds within a day become the
  // fraction, and negative seconds give earlier dates.
  return static_cast<double>(unixSeconds) / 86400.0 + platform::kUnixDateDelta;
}

int64_t DateToUnixSec(platform::TDateTime value) {
  // Rejects NaN, infinities and values outside years 1 to 9999 before the calendar functions see
  // them. The upper limit is exclusive. The 0 returned here is also the valid result for
  // 1970-01-01, so callers cannot tell them apart.
  if (!std::isfinite(value) || value < kMinDateTime || value >= kMaxDateTime) return 0;
  return platform::DateTimeToUnix(platform::DateOf(value), /*inputIsUTC=*/true);
}

uint32_t DayUOf(platform::TDateTime value) {
  const int64_t seconds = DateToUnixSec(value);
  // Days before 1970 and days beyond the 32-bit range, which ends in 2106, give 0 instead of
  // wrapping.
  if (seconds <= 0 || seconds > std::numeric_limits<uint32_t>::max()) return 0;
  return static_cast<uint32_t>(seconds);
}

uint32_t TodayDayU() { return DayUOf(platform::Now()); }

int64_t UnixSecDayStart(uint32_t unixSeconds) {
  constexpr uint32_t kSecondsPerDay = 86400;
  // 100000 leaves a rest of 13600 and gives 86400, the start of the second day.
  return static_cast<int64_t>(unixSeconds - unixSeconds % kSecondsPerDay);
}

platform::TDateTime SafeDateOf(platform::TDateTime value) {
  // Values that are not dates come back as they are, so a NaN stays NaN and makes the comparison
  // in IsDateOnOrAfter false.
  if (!std::isfinite(value) || value < kMinDateTime || value >= kMaxDateTime) return value;
  int year = 0, month = 0, day = 0;
  platform::DecodeDate(value, year, month, day);
  platform::TDateTime date = 0;
  return platform::TryEncodeDate(year, month, day, date) ? date : value;
}

bool IsDateOnOrAfter(platform::TDateTime a, platform::TDateTime b) {
  // Both sides lose their time of day first, so two times on one day count as equal whichever is
  // later.
  return SafeDateOf(a) >= SafeDateOf(b);
}

bool IsTodayOrBefore(platform::TDateTime value) {
  // The arguments are turned round: today on or after value means value is today or earlier. A
  // later hour today still counts as today.
  return IsDateOnOrAfter(platform::Date(), value);
}

std::string DateToText(platform::TDateTime value, bool withDash) {
  return platform::FormatDateTime(withDash ? "yyyy-mm-dd" : "yyyymmdd", value);
}
