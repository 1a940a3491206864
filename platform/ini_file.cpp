/*
 * Reads and edits INI text held as a list of lines, and writes it back with untouched lines as
 * they were read. Load splits the file's bytes into lines, the lookups and edits run Parse on
 * those lines on demand, and Serialize joins them again for an atomic save. No index of sections
 * or keys is kept, so a change to the line list is visible to the next lookup. The free functions
 * build a fresh IniFile per call under one mutex, while an IniFile used directly holds its changes
 * in memory until UpdateFile.
 */
#include "platform/ini_file.h"

#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <system_error>
#include <unordered_set>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Returned by the searches for "not found". It is the largest size_t, so it cannot be mistaken for
// a real line index.
constexpr size_t kNone = static_cast<size_t>(-1);

// Serialises the free functions, so that two writers of one file never lose each other's change.
std::mutex profile_mutex;

// Other covers blank lines, comments and text that is neither a header nor a key. Such lines stay
// in the list and are written back, but no lookup answers them.
enum class LineKind { Other, Section, Key };

// Name and value are views into the text given to Parse, so that text must outlive them and stay
// unmodified. Callers that keep a result copy it into a std::string.
struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;
  std::string_view value;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Windows trims names and values of spaces and tabs only.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Classifies one line without its line end. For example, ` Size = "10" ` becomes a Key with name
// Size and value 10, while `;Size=10` stays Other.
ParsedLine Parse(std::string_view text) {
  ParsedLine parsed;
  const std::string_view line = TrimBlanks(text);
  if (line.empty() || line.front() == ';') return parsed;
  if (line.front() == '[') {
    // The last bracket closes the header, so "[a]b]" has the name "a]b", and text after that
    // bracket is ignored. A line that opens with '[' but has no ']' is Other, even if it contains
    // '='.
    const size_t close = line.rfind(']');
    if (close == std::string_view::npos) return parsed;
    parsed.kind = LineKind::Section;
    parsed.name = TrimBlanks(line.substr(1, close - 1));
    return parsed;
  }
  // The first '=' separates name and value, so "a=b=c" is the key "a" with the value "b=c".
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return parsed;
  parsed.name = TrimBlanks(line.substr(0, equals));
  if (parsed.name.empty()) return parsed;
  parsed.kind = LineKind::Key;
  std::string_view value = TrimBlanks(line.substr(equals + 1));
  // The size check keeps a value that is one lone quote from being taken as both ends of a pair.
  // One pair is removed at most, and blanks inside the quotes survive because trimming came first.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  parsed.value = value;
  return parsed;
}

// A name or value that would break the line structure of the file.
bool BreaksLines(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

}  // namespace

// Windows' reading of an integer value: sign, "0x" hex or decimal, up to the first other character.
int ParseProfileInt(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The prefix is looked for after the sign, so "-0x10" is read as hex and gives -16.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  constexpr int64_t kCap = int64_t{1} << 40;  // far beyond int; keeps the sum from overflowing
  int64_t value = 0;
  for (char c : s) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    // Each digit shifts the earlier ones up by one place: "0x1F" goes 0, 1, then 1 * 16 + 15 = 31.
    // Once the cap is reached the value stays far outside int, so the checks below still clamp it.
    value = std::min(value * base + digit, kCap);
  }
  if (negative) value = -value;
  // The sign is applied before clamping, which lets the smallest int through unchanged although
  // its magnitude does not fit an int. "99999999999" ends as 2147483647.
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// The parsed file behind an IniFile. The order of `lines` is the order in the file, and indexes
// from the searches hold only until a line is inserted or erased.
struct IniFile::Data {
  struct Line {
    std::string raw;   // bytes as read, without the line end; used while the line is unchanged
    std::string text;  // UTF-8
    bool changed = false;
  };

  fs::path file;
  bool utf8 = false;           // the file starts with a BOM
  std::string eol = "\r\n";    // line end of the file's first line
  bool final_eol = true;       // the last line ends with a line end
  bool unreadable = false;     // the file exists but could not be read: never overwrite it
  std::vector<Line> lines;

  // Fills the line list from `file`, which must be set before. On a failed read the list stays
  // empty and the defaults describe a new file: CP949, CRLF, final line end.
  void Load() {
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) {
      std::error_code ec;
      // Tells a missing file, which may be created, from one that exists but failed to read.
      // symlink_status does not follow links, so a dangling link counts as existing, and a status
      // that cannot be determined counts as unreadable too.
      unreadable = fs::symlink_status(file, ec).type() != fs::file_type::not_found;
      return;
    }
    std::string_view rest = bytes;
    if (rest.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
      utf8 = true;
      rest.remove_prefix(kUtf8Bom.size());
    }
    // LF is chosen only when the first line end has no CR before it. Text without a line end keeps
    // the CRLF default.
    const size_t firstEnd = rest.find('\n');
    if (firstEnd != std::string_view::npos && (firstEnd == 0 || rest[firstEnd - 1] != '\r')) eol = "\n";
    // Empty contents count as ending with a line end, so the first entry written to an empty file
    // gets one.
    final_eol = rest.empty() || rest.back() == '\n';
    // CP949 trail bytes are never CR or LF, so the bytes split into lines before decoding.
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      std::string_view raw = rest.substr(0, end);
      // Without a further '\n' the rest becomes empty and ends the loop. Text that ends with '\n'
      // therefore yields no extra empty line: "a\nb\n" gives two lines.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      Line line;
      line.raw = std::string(raw);
      line.text = utf8 ? line.raw : Cp949ToUtf8(raw);
      lines.push_back(std::move(line));
    }
  }

  // Rebuilds the file's bytes, with the BOM put back when Load removed one.
  std::string Serialize() const {
    std::string out;
    if (utf8) out += kUtf8Bom;
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& line = lines[i];
      // Unchanged lines go out from their raw bytes, because decoding and encoding again might not
      // reproduce bytes that are not valid CP949.
      if (!line.changed) {
        out += line.raw;
      } else {
        out += utf8 ? line.text : Utf8ToCp949(line.text);
      }
      // The last line gets a line end only if the file had one there. Lines added to a file
      // without it still get separated, since the former last line is no longer last.
      if (i + 1 < lines.size() || final_eol) out += eol;
    }
    return out;
  }

  // Index of the header of the first section of that name, or kNone.
  size_t FindSection(std::string_view section) const {
    section = TrimBlanks(section);
    for (size_t i = 0; i < lines.size(); ++i) {
      const ParsedLine parsed = Parse(lines[i].text);
      if (parsed.kind == LineKind::Section && SameText(parsed.name, section)) return i;
    }
    return kNone;
  }

  // One past the last line of the section whose header is at `header`.
  size_t SectionEnd(size_t header) const {
    // The search starts after the header itself, which would otherwise end its own section at
    // once.
    for (size_t i = header + 1; i < lines.size(); ++i) {
      if (Parse(lines[i].text).kind == LineKind::Section) return i;
    }
    return lines.size();
  }

  // `header` must be an index from FindSection. The search stops at the next header, so an equal
  // key in a later section is not found, and of duplicates the first is returned.
  size_t FindKey(size_t header, std::string_view key) const {
    key = TrimBlanks(key);
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
      const ParsedLine parsed = Parse(lines[i].text);
      if (parsed.kind == LineKind::Key && SameText(parsed.name, key)) return i;
    }
    return kNone;
  }

  // An empty optional means that the section or the key is missing, while a key with nothing after
  // '=' gives an empty string. The value is copied because Parse returns a view into the line.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const {
    const size_t header = FindSection(section);
    if (header == kNone) return std::nullopt;
    const size_t at = FindKey(header, key);
    if (at == kNone) return std::nullopt;
    return std::string(Parse(lines[at].text).value);
  }

  // Marks the line as changed so that Serialize encodes `text`. `raw` stays empty and must not be
  // written for such a line.
  static Line NewLine(std::string text) {
    Line line;
    line.text = std::move(text);
    line.changed = true;
    return line;
  }

  // Refuses names that would not read back as themselves ("a=b", ";a", "") and texts with line
  // breaks, which would add lines (sections, keys) to the file.
  bool Write(std::string_view section, std::string_view key, std::string_view value) {
    if (BreaksLines(section) || BreaksLines(key) || BreaksLines(value)) return false;
    const std::string heading = "[" + std::string(TrimBlanks(section)) + "]";
    const std::string entry = std::string(TrimBlanks(key)) + "=" + std::string(value);
    // The lines about to be written are parsed first and must give back the same names. Key "a=b"
    // with value "c" makes "a=b=c", which reads as key "a" and is refused. The checks come before
    // the first edit, so a refusal leaves the list as it was.
    const ParsedLine parsedHeading = Parse(heading);
    const ParsedLine parsedEntry = Parse(entry);
    if (parsedHeading.kind != LineKind::Section || parsedHeading.name != TrimBlanks(section)) return false;
    if (parsedEntry.kind != LineKind::Key || parsedEntry.name != TrimBlanks(key)) return false;

    const size_t header = FindSection(section);
    // A missing section is appended at the end of the file, followed by its first entry.
    if (header == kNone) {
      lines.push_back(NewLine(heading));
      lines.push_back(NewLine(entry));
      return true;
    }
    if (const size_t at = FindKey(header, key); at != kNone) {
      // The key keeps the spelling it has in the file.
      lines[at] = NewLine(std::string(Parse(lines[at].text).name) + "=" + std::string(value));
      return true;
    }
    // After the section's last non-blank line, so that blank lines before the next section stay.
    size_t insertAt = header + 1;
    // With the header at 0, "a=1" at 1, a blank line at 2 and the next header at 3, insertAt
    // becomes 2 and the entry lands before the blank line. Comment lines count as non-blank, and a
    // section with nothing but blanks gets the entry right under its header.
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
      if (!TrimBlanks(lines[i].text).empty()) insertAt = i + 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), NewLine(entry));
    return true;
  }

  // Removes the first matching key line; a missing section or key changes nothing. If the section
  // repeats the key further down, that later line is the one found from then on.
  void DeleteKey(std::string_view section, std::string_view key) {
    const size_t header = FindSection(section);
    if (header == kNone) return;
    const size_t at = FindKey(header, key);
    if (at != kNone) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  }

  // Removes the header and what follows up to the next header, comments and blank lines included.
  // A later section of the same name stays and becomes the first one.
  void EraseSection(std::string_view section) {
    const size_t header = FindSection(section);
    if (header == kNone) return;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
  }

  // The unreadable flag is tested first, so the write is not attempted for a file whose contents
  // were never seen.
  bool Save() const { return !unreadable && WriteFileAtomic(file, Serialize()); }
};

// Loads the file anew under the lock, so the answer reflects the file as it is at this call.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const fs::path& file) {
  std::scoped_lock lock(profile_mutex);
  IniFile ini(file);
  while (!defaultValue.empty() && IsBlank(defaultValue.back())) defaultValue.remove_suffix(1);
  return ini.ReadString(section, key, defaultValue);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const fs::path& file) {
  std::scoped_lock lock(profile_mutex);
  IniFile ini(file);
  // The empty default folds a missing key and an empty value into one case. A value of two quotes
  // is empty after Parse and gives `defaultValue` as well.
  const std::string value = ini.ReadString(section, key, "");
  if (value.empty()) return defaultValue;
  return ParseProfileInt(value);
}

// The lock spans load, change and save; releasing it in between would let another call's change be
// overwritten by this older copy. Without a key, `value` is not looked at.
bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const fs::path& file) {
  std::scoped_lock lock(profile_mutex);
  IniFile ini(file);
  if (!key) {
    // With nothing to delete, the call succeeds without writing, so a missing file is not created
    // by a deletion.
    if (!ini.SectionExists(section)) return true;
    ini.EraseSection(section);
    return ini.UpdateFile();
  }
  if (!value) {
    if (!ini.ValueExists(section, *key)) return true;
    ini.DeleteKey(section, *key);
    return ini.UpdateFile();
  }
  // A refused entry stops before UpdateFile, so the file is not rewritten.
  return ini.WriteString(section, *key, *value) && ini.UpdateFile();
}

// The path has to be stored before Load, which reads it from the Data object.
IniFile::IniFile(fs::path file) : data_(std::make_unique<Data>()) {
  data_->file = std::move(file);
  data_->Load();
}

// The destructor and moves are defined here because unique_ptr needs the complete Data type to
// delete it. A moved-from IniFile holds no Data, so it may only be destroyed or assigned to.
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

const fs::path& IniFile::FileName() const { return data_->file; }

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  std::optional<std::string> value = data_->Find(section, key);
  return value ? std::move(*value) : std::string(defaultValue);
}

// Stricter than GetPrivateProfileInt: "12abc" gives `defaultValue` here and 12 there. An empty
// value also gives the default.
int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  const std::optional<std::string> value = data_->Find(section, key);
  if (!value) return defaultValue;
  return StrToIntDef(*value, defaultValue);
}

// The default passes through as 1 or 0, so a missing or non-numeric value returns it unchanged.
// Other nonzero numbers, such as 2 or -1, read as true.
bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::SectionExists(std::string_view section) const { return data_->FindSection(section) != kNone; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return data_->Find(section, key).has_value();
}

std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;  // the names listed, ASCII lower-cased
  for (const Data::Line& line : data_->lines) {
    const ParsedLine parsed = Parse(line.text);
    if (parsed.kind != LineKind::Section) continue;
    // insert reports whether the lower-cased name was new, so "[Main]" followed by "[MAIN]" lists
    // "Main" once, in the spelling that came first.
    if (seen.insert(LowerCase(parsed.name)).second) names.emplace_back(parsed.name);
  }
  return names;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  // The pairs belong to the temporary vector, which lives until the loop ends, so the key strings
  // can be moved out instead of copied.
  for (auto& [key, value] : ReadSectionValues(section)) keys.push_back(std::move(key));
  return keys;
}

// Walks the first section of that name; a missing section gives an empty list. Keys that repeat
// are skipped after their first line, which matches what Find would answer for them.
std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> values;
  const size_t header = data_->FindSection(section);
  if (header == kNone) return values;
  std::unordered_set<std::string> seen;  // the keys listed, ASCII lower-cased
  for (size_t i = header + 1, end = data_->SectionEnd(header); i < end; ++i) {
    const ParsedLine parsed = Parse(data_->lines[i].text);
    if (parsed.kind != LineKind::Key) continue;
    if (seen.insert(LowerCase(parsed.name)).second) values.emplace_back(parsed.name, parsed.value);
  }
  return values;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  return data_->Write(section, key, value);
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  return data_->Write(section, key, std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return data_->Write(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(std::string_view section) { data_->EraseSection(section); }

void IniFile::DeleteKey(std::string_view section, std::string_view key) { data_->DeleteKey(section, key); }

// Rewrites the file from memory without reading it again, so changes made to it by others since
// the constructor ran are replaced.
bool IniFile::UpdateFile() { return data_->Save(); }

}  // namespace platform
