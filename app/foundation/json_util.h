#pragma once
// The program's layer over its JSON documents (TJsonObject = nlohmann::ordered_json): text tests,
// get-or-create accessors, lenient typed getters, file saving, record mapping and the date
// conversions of the market records. Stateless; no operation throws on a null document.
//
// Record mapping goes through nlohmann's to_json/from_json with the members named exactly as
// declared; TAVU_JSON_RECORD below writes both for an ordered document, reading a missing member
// as the record's default. Enumerations are written as identifier texts with
// NLOHMANN_JSON_SERIALIZE_ENUM. The original's serializer configuration object has no counterpart
// beyond these rules, and nothing is built for it; an object's own "ToJson" is its to_json.
//
// Pointers handed out by GetJO/GetJA/GetJsonObject point into the parent's member storage: they
// stay valid until a member is added to or removed from that parent (an ordered object keeps its
// members in a vector), so take the next child only after the work on the previous one is done.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/foundation/json_types.h"
#include "platform/date_time.h"

// Raised (inside the main program only) by JsonToRecord: "Error parsing JSON string" for text that
// does not parse, the document library's message when the value does not fit the record.
class EJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// to_json/from_json of a record for the program's ordered documents.
#define TAVU_JSON_RECORD(Type, ...)                                                            \
  inline void to_json(::nlohmann::ordered_json& nlohmann_json_j, const Type& nlohmann_json_t) { \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                   \
  }                                                                                             \
  inline void from_json(const ::nlohmann::ordered_json& nlohmann_json_j, Type& nlohmann_json_t) { \
    const Type nlohmann_json_default_obj{};                                                     \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))    \
  }

class TJsonUtil {
 public:
  // The text trimmed (characters <= ' ') is not empty, starts with "[" or "{" and ends with "]"
  // or "}", in any pairing; nothing else is tested.
  static bool IsJson(std::string_view jsonText);
  static bool IsJsonArray(std::string_view jsonText);
  static bool IsJsonObject(std::string_view jsonText);

  // The text parsed leniently and written again compact, non-ASCII as itself (only '"', '\' and
  // control characters stay escaped, as JSON needs); empty when it is not JSON or does not parse.
  // Lenient means: comments ("//", "/* */"), trailing commas before "]" or "}", strings in single
  // quotes and object keys without quotes are accepted.
  static std::string DecodeJsonText(std::string_view jsonText);

  // The child object (or array) under key. A missing key or a null member becomes a new empty
  // object (array), stored under the key. Null for a null parent, a parent that is neither an
  // object nor null, or a member of another kind (which is left as it is).
  static TJsonObject* GetJO(TJsonObject* parent, std::string_view key);
  static TJsonArray* GetJA(TJsonObject* parent, std::string_view key);
  // GetJO, then its content replaced by a copy of value (an empty object for a null value).
  static TJsonObject* SetJO(TJsonObject* parent, std::string_view key, const TJsonObject* value);
  // Stores the value under key (an integer key as its decimal text); nothing for a null object.
  static void SetJO(TJsonObject* jo, std::string_view key, std::string_view value);
  static void SetJO(TJsonObject* jo, std::string_view key, int value);
  static void SetJO(TJsonObject* jo, std::string_view key, int64_t value);
  static void SetJO(TJsonObject* jo, std::string_view key, double value);
  static void SetJO(TJsonObject* jo, int key, std::string_view value);
  static void SetJO(TJsonObject* jo, int key, int value);
  static void SetJO(TJsonObject* jo, int key, int64_t value);
  static void SetJO(TJsonObject* jo, int key, double value);

  // Lenient reads: numbers from their texts and texts from numbers, a missing member or null as
  // the empty value (empty text, 0, false). See the conversions in json_util.cpp.
  static std::string GetJOText(const TJsonObject* jo, std::string_view key);
  // The member under the decimal text of index.
  static std::string GetJO_S(const TJsonObject* jo, int index);
  static int GetJO_I(const TJsonObject* jo, int index);
  static int64_t GetJO_L(const TJsonObject* jo, int index);
  static double GetJO_F(const TJsonObject* jo, int index);
  static platform::TDateTime GetJO_D(const TJsonObject* jo, int index);
  static bool GetJO_B(const TJsonObject* jo, int index);

  // jo for an empty path; otherwise the objects named by the path's parts ("a.b.c"), one member
  // per part. Null when a part is missing or not an object; nothing is created.
  static TJsonObject* GetJsonObject(TJsonObject* jo, std::string_view multiPath);

  // Writes the document as UTF-8 without BOM, compact or indented by two spaces, replacing the
  // file all at once (a failed write leaves the old file). False when the document is null, its
  // folder cannot be created or the write fails.
  static bool SaveToFile(const TJsonBaseObject* jb, const std::filesystem::path& fileName,
                         bool compact);
  // The same for a text that passes IsJson and parses.
  static bool SaveToFile(std::string_view jsonText, const std::filesystem::path& fileName,
                         bool compact);

  // Compact (no white space) or indented by two spaces; non-ASCII as itself.
  static std::string ToText(const TJsonBaseObject& jb, bool pretty = false);
};

// Files and frames nest a handful of levels. A document nested deeper counts as one that does
// not parse: every later copy, dump or destruction of it would recurse once per level.
inline constexpr int kMaxJsonDepth = 100;
// No array or object of the text lies more than maxDepth levels deep (texts and comments are
// skipped; nothing else is checked).
bool IsJsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);
// The parse of every document read from disk or received: discarded when the text does not parse
// or nests deeper than kMaxJsonDepth; comments are accepted when said. Never throws.
TJsonBaseObject ParseJsonText(std::string_view text, bool ignoreComments = false);
// The same, strict; raises the document library's parse error for a text that does not parse
// and EJsonError for one nested too deep.
TJsonBaseObject ParseJsonTextOrThrow(std::string_view text);

// A file of the program's that exists but could not be read whole is copied to "<name>.broken"
// beside it, a name saves never write, and one line naming `owner` and `reason` is logged: the
// saves after it (the file, then its one backup) cannot take what it held with them. False when
// the copy fails.
bool KeepBrokenFile(const std::filesystem::path& file, std::string_view owner,
                    std::string_view reason);

// What reading one of the program's files met.
enum class TFileRead { Read, Missing, NotAFile, Unreadable };
// Reads `file` whole (a UTF-8 byte-order mark dropped). Anything but Read and Missing comes with
// `cause` naming what happened ("is a folder", "Permission denied"), for the caller's one line.
TFileRead ReadProgramFile(const std::filesystem::path& file, std::string& text, std::string& cause);

// A file that exists but could not be read at its load is kept as it is: the saves of this run
// write nothing over it, since what it holds never reached memory. The first refused save of
// each file logs one line naming `owner` (tag "Exception") and shows one box; later ones are
// silent. Safe on any thread; the box is shown from the caller's thread.
void ReportUnreadableFileKept(const std::filesystem::path& file, std::string_view owner);

bool IsJsonText(std::string_view text);
// IsJsonText and the text itself (untrimmed) starts with "[".
bool IsJsonArrayText(std::string_view text);

namespace json_util_detail {
// Strict parse (comments allowed); throws EJsonError("Error parsing JSON string").
TJsonBaseObject ParseOrThrow(std::string_view text);
}  // namespace json_util_detail

// The record as JSON text: compact and unescaped unless pretty.
template <class T>
std::string RecordToJson(const T& value, bool pretty = false) {
  const TJsonBaseObject jb = value;
  return TJsonUtil::ToText(jb, pretty);
}

// The same, also loading the record into `jb`.
template <class T>
std::string RecordToJson(const T& value, TJsonBaseObject& jb, bool pretty = false) {
  jb = value;
  return TJsonUtil::ToText(jb, pretty);
}

template <class T>
std::string ObjectToJsonText(const T& object, bool pretty = false) {
  return RecordToJson(object, pretty);
}

// A new record filled from the text. Throws EJsonError: "Error parsing JSON string" when the text
// does not parse, the library's message when the value cannot be taken as T.
template <class T>
T JsonToRecord(std::string_view jsonText) {
  const TJsonBaseObject jb = json_util_detail::ParseOrThrow(jsonText);
  try {
    return jb.template get<T>();
  } catch (const nlohmann::ordered_json::exception& e) {
    throw EJsonError(e.what());
  }
}

// Dates of the market records: Unix seconds and TDateTime values convert without any time-zone
// shift (second s is the value s / 86400 + 25569), and a day is the Unix second of its 00:00.
platform::TDateTime UnixSecToDateTime(int64_t unixSeconds);
// The Unix second of the value's date at 00:00; 0 for a value that is no date.
int64_t DateToUnixSec(platform::TDateTime value);
// DateToUnixSec as the unsigned day field of the records; 0 outside its range.
uint32_t DayUOf(platform::TDateTime value);
// DayUOf of the default clock's today.
uint32_t TodayDayU();
// The Unix second of 00:00 of the day that holds unixSeconds.
int64_t UnixSecDayStart(uint32_t unixSeconds);
// 00:00 of the value's day, rebuilt from its year, month and day; the value unchanged when that
// fails.
platform::TDateTime SafeDateOf(platform::TDateTime value);
// The day of a is the day of b or later.
bool IsDateOnOrAfter(platform::TDateTime a, platform::TDateTime b);
// The value's day is today or earlier (today from the default clock).
bool IsTodayOrBefore(platform::TDateTime value);
// "YYYY-MM-DD" with dashes, otherwise "YYYYMMDD".
std::string DateToText(platform::TDateTime value, bool withDash);
