#pragma once
// The code objects of the instrument masters and the parsed table-file records they are filled
// from. Code objects belong to the code-table manager; tables and the host only point at them.
//
// Binary form: exported C++ classes with default visibility, fields in the given order with
// char16_t arrays (the 32-bit layout is not reproduced); texts returned as std::u16string.

#include <cstdint>
#include <string>
#include <string_view>

// Shared text helpers of the code records, on terminated wide texts.
// Removes trailing blanks, line feeds and tabs in place.
void TrimTrailingBlanks(char16_t* text);
// The value of the decimal digits that end the first n characters (0 when the n-th is no digit
// or the text is shorter).
int TrailingNumber(const char16_t* text, int n);
// A fixed-width decimal text read from its end: blanks and commas skipped, '-' anywhere makes it
// negative, '.' makes the digits read so far the fraction; any other character ends the scan.
float ParseFixedFloat(const char16_t* text, int n);
// The same over 10 characters in double precision; '-' ends the scan.
double ParseFixedDouble(const char16_t* text);

// master.tbl
struct TZvkCodeRecord {
  char16_t Gubun[3];
  char16_t Code[13];
  char16_t StdCode[13];
  char16_t Name[31];
  char16_t Attr[25];
  char16_t Ext[40];
};

// series_new.tbl
struct TZvkGlobalCodeRecord {
  char16_t Kind[3];
  char16_t Code[33];
  char16_t Name[51];
  char16_t F4[11];
  char16_t F5[4];
  char16_t F6[16];
  char16_t F7[2];
  char16_t F8[21];
  char16_t F9[21];
  char16_t F10[21];
  char16_t F11[4];
  char16_t F12[4];
  char16_t F13[4];
  char16_t F14[4];
  char16_t F15[33];
  char16_t F16[2];
  char16_t F17[2];
  char16_t F18[9];
  char16_t F19[9];
  char16_t F20[9];
  char16_t F21[21];
  char16_t F22[6];
  char16_t F23[7];
  char16_t F24[7];
  char16_t F25[21];
  char16_t F26[21];
  char16_t F27[21];
  char16_t F28[5];
  char16_t F29[7];
  char16_t F30[2];
  char16_t F31[2];
};

// elwcode.tbl, kind "01"; Info has no terminator when full.
struct TZvkElwcodeRecord {
  char16_t Kind[3];
  char16_t Code[13];
  char16_t StdCode[13];
  char16_t Name[41];
  char16_t Info[124];
};

// elwcode.tbl, kinds "02" and "03".
struct TZvkElwlpRecord {
  char16_t Kind[3];
  char16_t Code[13];
  char16_t Name[21];
  char16_t LpFlag[1];
};

// bondcode.tbl; no terminators between the fields.
struct TZvkBondcodeRecord {
  char16_t Kind[1];
  char16_t Code[12];
  char16_t Name[40];
  char16_t Extra[12];
};

// format.tbl
struct TZvkFormatRecord {
  char16_t Kind[3];
  char16_t Code[13];
  char16_t Name[41];
  char16_t SubName[41];
};

class CZvkCode {
 public:
  CZvkCode();
  CZvkCode(const CZvkCode&) = delete;
  CZvkCode& operator=(const CZvkCode&) = delete;
  virtual ~CZvkCode();

  void Init();
  virtual void SetGlobalRecord(const TZvkGlobalCodeRecord* record, int market);
  virtual void SetMasterRecord(const TZvkCodeRecord* record, int codeKind);
  virtual std::u16string GetName() const;
  virtual std::u16string GetDisplayName() const;
  virtual void SetDisplayName(const std::u16string& name);
  virtual void ResetDisplayName();

  int32_t m_nMarket;
  char16_t m_szCode[33];
  char16_t m_szName[51];
  char16_t m_szDispName[51];
  char16_t m_szSubName[41];
  char16_t m_szStdCode[13];
  uint16_t m_chAttr[8];
};

class CZvkPriceCode : public CZvkCode {
 public:
  CZvkPriceCode();
  ~CZvkPriceCode() override;
  void SetMasterRecord(const TZvkCodeRecord* record, int codeKind) override;

  float m_fBasePrice;
  float m_fUpperLimit;
  float m_fLowerLimit;
  double m_dListedShares;
};

class CZvkStockCode : public CZvkPriceCode {
 public:
  CZvkStockCode();
  ~CZvkStockCode() override;
  void SetMasterRecord(const TZvkCodeRecord* record, int codeKind) override;

  int32_t m_nAttrNum1;
  int32_t m_nAttrNum2;
  int32_t m_nAttrNum3;
  int32_t m_nExtDigit;
  int32_t m_nStockFlags;  // bit 0 prior stock, 1 and 2 managed, 3 suspended
};

class CZvkElwCode : public CZvkPriceCode {
 public:
  CZvkElwCode();
  ~CZvkElwCode() override;

  int32_t m_nElwNumber;
  float m_fElwValue;
  char16_t m_szElwTag[3];
  char16_t m_szElwTail[4];
  char16_t m_szElwRef[13];
};

class CZvkCustomCode : public CZvkCode {
 public:
  CZvkCustomCode();
  ~CZvkCustomCode() override;
  void SetMasterRecord(const TZvkCodeRecord* record, int codeKind) override;

  char16_t m_szExtra[3];
};

class CZvkGlobalCode : public CZvkCode {
 public:
  CZvkGlobalCode();
  ~CZvkGlobalCode() override;
  void SetGlobalRecord(const TZvkGlobalCodeRecord* record, int market) override;

  char16_t Kind[3], Code[33], Name[51], F4[11], F5[4], F6[16], F7[2], F8[21], F9[21], F10[21], F11[4], F12[4],
      F13[4], F14[4], F15[33], F16[2], F17[2];
  int32_t m_nField5Value;
  char16_t F18[9], F19[9], F20[9], F21[21], F22[6], F23[7], F24[7], F25[21], F26[21], F27[21], F28[5], F29[7],
      F30[2], F31[2];

 private:
  void ClearOwn();
};

class CZvkGlobalPummokCode : public CZvkCode {
 public:
  CZvkGlobalPummokCode();
  ~CZvkGlobalPummokCode() override;
  void SetGlobalRecord(const TZvkGlobalCodeRecord* record, int market) override;

  std::u16string m_str1, m_str2, m_str3, m_str4;  // kept for the host, never assigned here
  char16_t Kind[3], Code[33], Name[51], F4[11], F5[4], F6[16], F7[2], F8[21], F9[15];
};

class CZvkGlobalGoodsCode : public CZvkCode {
 public:
  CZvkGlobalGoodsCode();
  ~CZvkGlobalGoodsCode() override;
  void SetGlobalRecord(const TZvkGlobalCodeRecord* record, int market) override;

  char16_t Kind[3], Code[33], Name[51], F4[11];
};

class CZvkGlobalCurrencyCode : public CZvkCode {
 public:
  CZvkGlobalCurrencyCode();
  ~CZvkGlobalCurrencyCode() override;
  void SetGlobalRecord(const TZvkGlobalCodeRecord* record, int market) override;

  char16_t Kind[3], Code[33];
  char16_t m_szUnit[2];
  int32_t m_nUnitValue;
};

// The fills of the ELW, bond and format records (the market of a format code is set first).
void FillElwRecord(CZvkElwCode* code, const TZvkElwcodeRecord* record);
void FillElwLpRecord(CZvkCode* code, const TZvkElwlpRecord* record);
void FillBondRecord(CZvkCode* code, const TZvkBondcodeRecord* record);
void FillFormatRecord(CZvkCode* code, const TZvkFormatRecord* record);
