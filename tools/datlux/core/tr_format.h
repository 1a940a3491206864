#pragma once
// The TR-definition model of the developer tool: one ".qry" file per TR (query TRs under "dso",
// real-time TRs under "auto"), read once into a definition that the views share read-only. The
// cache belongs to the user-interface thread and takes no lock; nothing here logs or throws.
//
// Files are CP949 text read in pieces of at most 2047 bytes; every text taken from them is
// converted to UTF-16.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace datlux {

inline constexpr size_t kMaxLineBytes = 2047;
inline constexpr size_t kMaxFunctionMapTokens = 64;
inline constexpr size_t kMaxDataMapTokens = 128;
inline constexpr size_t kMaxPathBytes = 2047;

enum : int32_t { kBlockInput = 0, kBlockOutput = 1, kBlockNextFlag = 2 };
enum : int32_t { kRepeatSingle = 0, kRepeatVariable = 1, kRepeatFixed = 2 };

// One field of a block.
struct CQZARuleInfo {
  std::u16string m_strName;  // lower-cased
  std::u16string m_strDesc;
  int32_t m_nType = -1;  // 1 string .. 9 byte, -1 unknown
  int32_t m_nSize = 0;
  int32_t m_nAttr = 0;       // 1: an attribute byte stands before the value
  int32_t m_nCodeValue = 0;  // 0: no code values
};

// One block: its kind, its repetition and its fields in file order.
struct CQZABlockInfo {
  std::u16string m_strName;
  int32_t m_nKind = kBlockInput;
  int32_t m_nRepeat = kRepeatSingle;
  int32_t m_nCount = 0;
  int32_t m_nSize = 0;  // sum of the fields' sizes
  int32_t m_nFieldCount = 0;
  std::vector<std::unique_ptr<CQZARuleInfo>> m_arrFields;
};

// One TR: its title and its blocks in file order.
struct CQZATRFormat {
  std::u16string m_strTitle;
  int32_t m_nBlockCount = 0;
  std::vector<std::unique_ptr<CQZABlockInfo>> m_arrBlocks;
};

// The type code of a field type token ("int" is a "long"), -1 when unknown.
int32_t FieldTypeCode(std::string_view token);
// The shown name of a type code, empty when unknown.
const char* FieldTypeName(int32_t typeCode);

// Splits one line (up to its first NUL) into at most maxTokens tokens: ',' and ';' separate,
// blanks around a token are cut, a ',' with only blanks before it gives one blank (nothing at the
// start of the line). Tokens past maxTokens are ignored.
std::vector<std::string> SplitTokens(std::string_view line, size_t maxTokens);

// Reads the next piece of the file: a line with its end, or 2047 bytes of a longer one. False at
// the end of the file.
bool ReadQryLine(std::FILE* file, std::string& line);

// The function map of an open file; isAuto 1 for a real-time TR. Null when the file holds no
// complete definition of that kind.
std::unique_ptr<CQZATRFormat> ReadFunctionMap(std::FILE* file, int isAuto);
// The data map from the file's current position; null when the file ends before its end.
std::unique_ptr<CQZATRFormat> ReadDataMap(std::FILE* file);

// The cache of loaded definitions over one TR-definition folder (the one holding "dso" and
// "auto"). A definition stays for the life of the helper; a failed load is tried again.
class CQZAFormatHelper {
 public:
  CQZAFormatHelper() = default;
  explicit CQZAFormatHelper(std::u16string folder) : m_strFolder(std::move(folder)) {}

  const std::u16string& Folder() const { return m_strFolder; }
  void SetFolder(std::u16string folder) { m_strFolder = std::move(folder); }

  // The definition of the TR, from the cache or read now ("dso" before "auto"); null when
  // neither file holds one. A code with a path separator, "..", or a NUL is refused.
  const CQZATRFormat* GetTRFormat(std::u16string code);
  size_t CachedCount() const { return m_mapFormats.size(); }

 private:
  std::u16string m_strFolder;
  std::map<std::u16string, std::unique_ptr<CQZATRFormat>> m_mapFormats;
};

}  // namespace datlux
