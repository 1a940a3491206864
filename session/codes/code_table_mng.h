#pragma once
// CZvkCodeTableMng: the session library's one code (master) table manager. It reads the five
// table files of the base folder's "table" folder (code page 949), owns every code object and
// every table, files codes into the 178 base tables by market and builds the 67 derived tables.
// Made when the library loads, freed by the platform's singleton registry. One thread: the API
// manager's window thread; lookups never run during a load. Code pointers handed out before a
// reload must not be used after it.
//
// Binary form: an exported C++ class with default visibility; texts as std::u16string or
// const char16_t*; ZvkGetCodeTableMng and ZvkGetCodeCheckFlag are extern "C".

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "session/codes/code.h"
#include "session/codes/code_kinds.h"
#include "session/codes/code_table.h"
#include "session/codes/file_io.h"

namespace platform {
template <class T>
class Singleton;
}

// 0 and 2: domestic files, 1: overseas series only, any other value: all files.
enum EnumApiMode : int32_t { ApiMode_Domestic = 0, ApiMode_Global = 1, ApiMode_Domestic2 = 2, ApiMode_All = 3 };

class CZvkCodeTableMng : public CZvkFileIO {
 public:
  enum FileKind : int32_t { kNoFile = 0, kMasterFile = 1, kElwcodeFile = 2, kFormatFile = 3, kBondcodeFile = 4,
                            kGlobalFile = 5 };

  static CZvkCodeTableMng* GetCodeTableMng();

  CZvkCodeTableMng(const CZvkCodeTableMng&) = delete;
  CZvkCodeTableMng& operator=(const CZvkCodeTableMng&) = delete;

  void Init();
  void Clear();
  void LoadCodeTable(EnumApiMode mode, const std::u16string& folder);
  void InitDefaultCodeTable();
  void Load(CZvkFile* file) override;
  void LoadMasterFile(CZvkFile* file);
  void LoadGlobalFile(CZvkFile* file);
  void LoadElwcodeFile(CZvkFile* file);
  void LoadBondcodeFile(CZvkFile* file);
  void LoadFormatFile(CZvkFile* file);
  int ParseCodeRecord(const TZvkCodeRecord* record);
  int ParseGlobalCodeRecord(const TZvkGlobalCodeRecord* record);
  int ParseElwcodeRecord(const TZvkElwcodeRecord* record);
  int ParseElwlpRecord(const TZvkElwlpRecord* record);
  int ParseBondcodeRecord(const TZvkBondcodeRecord* record);
  int ParseFormatRecord(const TZvkFormatRecord* record);
  void AddCodeToTable(CZvkCode* code);
  void AddCodeToTableFormat(CZvkCode* code);
  int MakeFutureLinkTable();
  int MakeAddAddCode();
  int MakeInterestRateTable();
  CZvkCodeTable* MakeCodeTable(EnumCodeTable id, int sortMode);
  int IsSourceTable(EnumCodeTable a, int row);
  CZvkCodeTable* GetCodeTable(EnumCodeTable kind);
  CZvkCode* GetTotalCode() const { return m_pTotalCode; }
  CZvkCode* FindCode(EnumCodeTable kind, const char16_t* code);
  CZvkCode* FindName(EnumCodeTable kind, const char16_t* name);
  CZvkCode* FindCode(const char16_t* code);
  std::u16string GetAppPath();

  static int GetCodeCheckFlag(int id);
  static EnumCodeTableType GetSubTableType(EnumCodeTable kind);
  static EnumCommodityTableType GetSubCommTableType(EnumCodeTable kind);
  static EnumForeignCodeTableType GetSubForeignTableType(EnumCodeTable kind);
  static EnumEtcCodeTableType GetSubEtcTableType(EnumCodeTable kind);
  static EnumGlobalCodeTableType GetSubGlobalTableType(EnumCodeTable kind);
  static int HaveAlphaCode(EnumCodeTable kind);
  static int IsSubTableCode(EnumCodeTable kind, int market, char16_t attr);

  int GetTableCount() const { return static_cast<int>(m_Tables.size()); }
  int GetCodeCount() const { return static_cast<int>(m_AllCodes.size()); }

 private:
  friend class platform::Singleton<CZvkCodeTableMng>;
  CZvkCodeTableMng();
  ~CZvkCodeTableMng() override;

  void ReadTable(FileKind kind, const char* name);
  void Keep(std::unique_ptr<CZvkCode> code);
  void AddToBase(int id, CZvkCode* code);
  // Reads a line file whole; false (after closing it) when the read fails.
  bool ReadWhole(CZvkFile* file, std::string& bytes);
  template <class ParseLine>
  void ForEachLine(const std::string& bytes, const char* fileName, ParseLine parse);

  std::vector<std::unique_ptr<CZvkCodeTable>> m_Tables;
  std::vector<std::unique_ptr<CZvkCode>> m_AllCodes;
  std::unordered_map<std::u16string, CZvkCode*> m_CodeMap;
  CZvkCode* m_pTotalCode = nullptr;
  int32_t m_nFileKind = kNoFile;
  int32_t m_nMarketRemap = 0;  // 2 drops markets 70-72 and renumbers 75-77; nothing sets it
  int32_t m_nApiMode = 0;
  std::u16string m_strFolder;
};

extern "C" CZvkCodeTableMng* ZvkGetCodeTableMng();
extern "C" int ZvkGetCodeCheckFlag(int id);
