#pragma once
// INI files with the Windows profile rules: section and key names compared ASCII
// case-insensitively, names (the file's and the caller's) and values trimmed of spaces and tabs,
// a value in matching quotes loses them, the first section and the first key of a name win,
// lines starting with ';' are comments, lines before the first section and lines without '=' hold
// no key.
//
// Encoding: a file starting with a UTF-8 BOM is UTF-8; any other file is CP949 (the ANSI code page
// of the original system). Texts in and out are UTF-8. A write keeps the file's encoding, its line
// ends (CRLF or LF, by its first line) and every line it does not change byte for byte; a new file
// is CP949 with CRLF. Writes replace the file atomically (WriteFileAtomic). Refused (false, file
// untouched): a section, key or value with a line break or NUL, which would add lines to the file;
// a name that would not read back as itself ("a=b", ";a", ""); a file that exists but cannot be
// read, which would otherwise be replaced by the new entry alone.
//
// Two forms: the free functions read (and write) the file on every call, like the Windows API and
// Delphi's TIniFile; IniFile reads the file once and writes it only on UpdateFile(), like
// TMemIniFile. An IniFile belongs to one thread; the free functions may be called from any thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The value, or `defaultValue` (trailing blanks removed, as Windows does) when the file, section or
// key is missing. An existing key with an empty value gives "".
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::filesystem::path& file);

// `defaultValue` when the key is missing or its value is empty. Otherwise the value parsed as
// Windows does: optional sign, then "0x" and hex digits or decimal digits, up to the first other
// character; a value that starts with no digit gives 0. Out of range values are clamped to int.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file);
// That reading of a non-empty value, for callers that hold the text already (IniFile::ReadString).
int ParseProfileInt(std::string_view value);

// Sets key=value in the section (both created when missing). A std::nullopt value deletes the key;
// a std::nullopt key deletes the whole section. Deleting from a missing file succeeds.
bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value,
                               const std::filesystem::path& file);

class IniFile {
 public:
  // Reads the file now; a missing or unreadable file reads as empty.
  explicit IniFile(std::filesystem::path file);
  ~IniFile();
  IniFile(IniFile&&) noexcept;
  IniFile& operator=(IniFile&&) noexcept;

  const std::filesystem::path& FileName() const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // Delphi's StrToIntDef on the value: the whole value must be an integer (decimal, or hex after
  // "$", "0x" or "x"), else `defaultValue`.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // ReadInteger(...) != 0, with `defaultValue` as 0 or 1 (so "true" reads as the default).
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  // The section header is present (even with no keys).
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in file order, each once.
  std::vector<std::string> ReadSections() const;
  // Key names of the section in file order, each once.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // (key, value) pairs of the section as ReadString answers them, each key once.
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;

  // Changes in memory only; false when refused (see above).
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);
  // Writes the contents to the file (atomically).
  bool UpdateFile();

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

}  // namespace platform
