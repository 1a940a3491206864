/*
 * Fills a manager's tables from fixed-width code page 949 files and answers lookups by code and by
 * name. LoadCodeTable drops the previous load, makes the base tables and then calls ReadTable for
 * each file of the mode; the file kind left in m_nFileKind tells Load which loader to run. A
 * loader cuts the bytes into a record, a Parse method turns the record into a code object, Keep
 * takes ownership and indexes it, and the AddTo methods put plain pointers into base tables. The
 * derived tables come last, because MakeCodeTable fills them from what the base tables hold at
 * that moment.
 */
#include "session/codes/code_table_mng.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "session/codes/wide_field.h"
#include "session/net/net_log.h"

#include <fmt/format.h>

namespace {

// Passed to reserve, so it counts the entries the map can take before it rehashes; it is no upper
// limit.
constexpr std::size_t kCodeMapBuckets = 30000;
// The fields take 2 + 12 + 12 + 30 + 24 + 39 = 119 bytes. The last two bytes are not converted,
// and the final one is expected to be a line feed.
constexpr int64_t kMasterRecordBytes = 121;
constexpr int64_t kGlobalRecordBytes = 356;
// One byte more than the longest line passed on, so a line handed to a parser ends in at least one
// zero.
constexpr std::size_t kLineBufferBytes = 256;
constexpr std::size_t kMaxLineBytes = kLineBufferBytes - 1;
constexpr int kMarketRemapRenumber = 2;
constexpr std::size_t kMaxNameChars = 50;

constexpr int kFutureLinkMarket = 34;
constexpr int kTotalCodeMarket = 99;
constexpr int kInterestRateMarket = 58;
constexpr int kInterestRateTable = 59;
constexpr int kElwMarket = 40;
constexpr int kElwTable = 5;
constexpr int kBondMarket = 32;
constexpr int kBondTable = 33;

// The position is the code: MakeInterestRateTable numbers these 15 names "00" to "14", so a name
// inserted in the middle changes the code of each one after it.
constexpr const char16_t* kInterestRateNames[] = {
    u"국고채3년",      u"회사채무보증3년AA-", u"회사채3년BBB-", u"국고채1년",      u"국고채5년",
    u"국고채10년",     u"국민주텍1종(5년)",   u"한전채(3년)",   u"통안증권(364일)", u"통안증권(2년)",
    u"산금채(1년)",    u"CD(91일)",           u"CP(91일)",      u"콜(1일)",         u"종합채권지수"};

// Most fields are ASCII: those skip the code-page converter. A field with bytes that are no
// code page 949 text gives the empty text.
std::u16string FieldFromCp949(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) continue;
    std::u16string text = platform::Cp949ToUtf16(bytes);
    if (text.find(u'\uFFFD') != std::u16string::npos) return {};
    return text;
  }
  // Widening byte by byte is right here because the loop has shown each byte to be below 0x80,
  // where code page 949 and UTF-16 have the same values.
  return std::u16string(bytes.begin(), bytes.end());
}

// A field of the file converted from code page 949; at most N - 1 characters and a terminator.
template <std::size_t N>
void ConvertField(char16_t (&field)[N], const char* bytes, std::size_t from, std::size_t width) {
  // The width counts bytes of the file while N counts characters. A Korean character takes two
  // bytes, so a field of 30 bytes holds at most 15 of them.
  zvk::SetField(field, FieldFromCp949(std::string_view(bytes + from, width)));
}

// The same for fields that have no terminator when full.
template <std::size_t N>
void ConvertFullField(char16_t (&field)[N], const char* bytes, std::size_t from, std::size_t width) {
  const std::u16string text = FieldFromCp949(std::string_view(bytes + from, width));
  // Text beyond N characters is dropped and a shorter one is padded with zeros, so the whole array
  // is written. A reader must stop at N, as a full field has no zero at its end.
  std::size_t n = text.size() < N ? text.size() : N;
  std::size_t i = 0;
  for (; i < n; ++i) field[i] = text[i];
  for (; i < N; ++i) field[i] = 0;
}

// The code kind of a master record's market, which also picks the class.
int CodeKindOf(int market) {
  // Market 1 gives kind 1 and so a CZvkStockCode, while market 34 is not listed and gives 0, a
  // plain CZvkCode. LoadMasterFile counts kinds 1 and 7 as stocks, so moving a market between
  // kinds also changes its report.
  switch (market) {
    case 1: case 11: case 15: case 16: return 1;
    case 25: case 31: case 35: case 36: case 59: case 84: case 85: return 2;
    case 21: case 22: case 27: case 42: case 61: case 62: case 64: case 68: case 69: return 3;
    case 48: return 4;
    case 45: case 46: case 47: return 5;
    case 40: return 6;
    case 70: case 71: case 78: case 87: case 88: case 89: return 7;
    default: return 0;
  }
}

// Kinds 0 and 6 have no class of their own and take the default; the kind number itself still
// reaches SetMasterRecord.
std::unique_ptr<CZvkCode> NewCodeOfKind(int codeKind) {
  switch (codeKind) {
    case 1: case 7: return std::make_unique<CZvkStockCode>();
    case 2: case 3: case 5: return std::make_unique<CZvkPriceCode>();
    case 4: return std::make_unique<CZvkCustomCode>();
    default: return std::make_unique<CZvkCode>();
  }
}

TZvkCodeRecord MasterRecord(std::u16string_view gubun, std::u16string_view code, std::u16string_view name) {
  TZvkCodeRecord r;
  // Zeroed first, so the fields not set here, such as StdCode and Attr, are empty instead of
  // indeterminate.
  zvk::ZeroBytes(r);
  zvk::SetField(r.Gubun, gubun);
  zvk::SetField(r.Code, code);
  zvk::SetField(r.Name, name);
  return r;
}

// A record of master.tbl is a line: two digits of the market first, the line end last.
bool LooksLikeMasterRecord(const char* b) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The caller must have read a full record, since both ends of the 121 bytes are looked at.
  return digit(b[0]) && digit(b[1]) && b[kMasterRecordBytes - 1] == '\n';
}

// What a load of master.tbl met, for its one log line: a file that leaves no stock master, or
// holds damage, is never passed over in silence.
struct MasterFileReport {
  int64_t records = 0;
  int64_t stocks = 0;
  int64_t damaged = 0;
  // Bytes of the last read when it was shorter than a record; 0 when the file ended on a record
  // boundary or the read failed outright.
  int64_t tailBytes = 0;
  int readError = 0;

  std::optional<std::string> Fault() const {
    std::string what;
    // The read error is tested first, because a failed read can also leave no records or a tail,
    // and the later texts would then blame the file's size.
    if (readError != 0) {
      what = fmt::format("could not be read after {} records ({})", records,
                         std::strerror(readError));
    } else if (records == 0 && tailBytes == 0) {
      what = "is empty";
    } else if (records == 0) {
      what = fmt::format("holds {} bytes, less than one record of {}", tailBytes,
                         kMasterRecordBytes);
    } else if (tailBytes > 0) {
      what = fmt::format("ends in a cut record of {} bytes after {} records; the tail is ignored",
                         tailBytes, records);
    }
    // Damage is added to the text found above, not chosen instead of it, so a file can be reported
    // as both cut and damaged.
    if (damaged > 0) {
      what += fmt::format("{}{} of {} records are damaged (no market digits or line end)",
                          what.empty() ? "" : "; ", damaged, records);
    }
    if (stocks == 0 && records > 0) what += what.empty() ? "holds no stock record" : "; no stock record";
    if (what.empty()) return std::nullopt;
    // An empty file gives "is empty: no stock master". Records without stocks, damage or a tail
    // give "holds no stock record: no stock master". No value at all means that there is nothing
    // to log.
    return stocks == 0 ? what + ": no stock master" : what;
  }
};

void ShowReadFailure(const char* text) {
  platform::MessageBoxRequest box;
  box.text = text;
  box.caption = "Error";
  box.icon = platform::DialogIcon::Error;
  platform::Dialogs().ShowMessage(box);
}

std::string ToUtf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

}  // namespace

CZvkCodeTableMng* CZvkCodeTableMng::GetCodeTableMng() { return &platform::Singleton<CZvkCodeTableMng>::Instance(); }

extern "C" CZvkCodeTableMng* ZvkGetCodeTableMng() { return CZvkCodeTableMng::GetCodeTableMng(); }

extern "C" int ZvkGetCodeCheckFlag(int id) { return CZvkCodeTableMng::GetCodeCheckFlag(id); }

namespace {
// The manager exists from the library's load on.
[[maybe_unused]] const bool kCodeTableMngAtLoad = (CZvkCodeTableMng::GetCodeTableMng(), true);
}  // namespace

// Makes no tables, so until LoadCodeTable has run GetCodeTable returns null and the lookups find
// nothing.
CZvkCodeTableMng::CZvkCodeTableMng() { Init(); }

CZvkCodeTableMng::~CZvkCodeTableMng() { Clear(); }

void CZvkCodeTableMng::Init() {
  m_nFileKind = kNoFile;
  m_pTotalCode = nullptr;
  m_CodeMap.reserve(kCodeMapBuckets);
}

// Tables go before the codes they point to. The map and m_pTotalCode hold plain pointers into
// m_AllCodes as well, so they must be emptied in the same call. The folder and the mode are kept.
void CZvkCodeTableMng::Clear() {
  while (!m_Tables.empty()) m_Tables.pop_back();
  while (!m_AllCodes.empty()) m_AllCodes.pop_back();
  m_CodeMap.clear();
  m_pTotalCode = nullptr;
}

// Pushes the base tables in id order onto an empty m_Tables, so that a base table's index equals
// its id. AddToBase and MakeCodeTable rely on this, which is why Clear has to come first.
void CZvkCodeTableMng::InitDefaultCodeTable() {
  for (int id = 0; id < zvk::kBaseKindCount; ++id) m_Tables.push_back(std::make_unique<CZvkCodeTable>(id));
}

std::u16string CZvkCodeTableMng::GetAppPath() {
  // The executable's folder is looked up once and then remembered in m_strFolder. LoadCodeTable
  // with an empty folder therefore means the folder of the program.
  if (m_strFolder.empty()) m_strFolder = platform::Utf8ToUtf16(platform::ExecutablePath().parent_path().string());
  return m_strFolder;
}

void CZvkCodeTableMng::ReadTable(FileKind kind, const char* name) {
  // Must be set before ReadFromFile, since Load receives just the file and picks the loader by
  // this member.
  m_nFileKind = kind;
  const std::filesystem::path folder = FindFileIgnoringCase(std::filesystem::path(ToUtf8(GetAppPath())) / "table");
  const std::filesystem::path file = FindFileIgnoringCase(folder / name);
  // With an error code exists does not throw; a path that cannot be examined gives false and is
  // logged as missing.
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    ZvkDebugOutput(std::string("code tables: ") + name + " is missing; its tables stay empty");
    return;
  }
  // An open that fails makes ReadFromFile do nothing: say why here.
  CZvkFile probe;
  if (!probe.Open(file, false)) {
    ZvkDebugOutput(std::string("code tables: ") + name + " cannot be opened (" +
                   std::strerror(probe.Error()) + "); its tables stay empty");
    return;
  }
  // The probe is closed before ReadFromFile gets the same path, so the file is not held open
  // twice.
  probe.Close();
  ReadFromFile(file, 0);
}

void CZvkCodeTableMng::LoadCodeTable(EnumApiMode mode, const std::u16string& folder) {
  // Frees every code of the previous load, so pointers and tables obtained earlier end here, even
  // if the new files turn out to be missing.
  Clear();
  InitDefaultCodeTable();
  m_nApiMode = mode;
  m_strFolder = folder;
  if (mode == ApiMode_Domestic || mode == ApiMode_Domestic2) {
    ReadTable(kFormatFile, "format.tbl");
    ReadTable(kMasterFile, "master.tbl");
    ReadTable(kElwcodeFile, "elwcode.tbl");
    ReadTable(kBondcodeFile, "bondcode.tbl");
    // The built-in codes follow the files. Keep lets the last code of a text win, so in m_CodeMap
    // they replace a file's code of the same text, "000000" for example.
    MakeFutureLinkTable();
    MakeAddAddCode();
    MakeInterestRateTable();
  } else if (mode == ApiMode_Global) {
    ReadTable(kGlobalFile, "series_new.tbl");
    MakeAddAddCode();
  } else {
    ReadTable(kFormatFile, "format.tbl");
    ReadTable(kMasterFile, "master.tbl");
    ReadTable(kElwcodeFile, "elwcode.tbl");
    ReadTable(kBondcodeFile, "bondcode.tbl");
    ReadTable(kGlobalFile, "series_new.tbl");
    MakeFutureLinkTable();
    MakeAddAddCode();
    MakeInterestRateTable();
  }
  // From here a call of Load falls into its default case and reads nothing.
  m_nFileKind = kNoFile;
  const auto& rows = zvk::CodeKindRows();
  // The rows from kBaseKindCount on are the derived kinds. They are built in every mode, and
  // sources whose files were not read simply add no codes.
  for (int row = zvk::kBaseKindCount; row < zvk::kKindRowCount; ++row)
    MakeCodeTable(static_cast<EnumCodeTable>(rows[row].id), rows[row].sortMode);
}

void CZvkCodeTableMng::Load(CZvkFile* file) {
  switch (m_nFileKind) {
    case kMasterFile: LoadMasterFile(file); break;
    case kElwcodeFile: LoadElwcodeFile(file); break;
    case kFormatFile: LoadFormatFile(file); break;
    case kBondcodeFile: LoadBondcodeFile(file); break;
    case kGlobalFile: LoadGlobalFile(file); break;
    default: break;
  }
}

void CZvkCodeTableMng::LoadMasterFile(CZvkFile* file) {
  if (file == nullptr) return;
  char b[kMasterRecordBytes];
  MasterFileReport report;
  // A short tail is not a record.
  for (;;) {
    const int64_t got = file->Read(b, kMasterRecordBytes);
    // A short read, the end of the file and an error all leave the loop here. A negative count is
    // stored as a tail of 0, and the error number tells the cases apart.
    if (got != kMasterRecordBytes) {
      report.tailBytes = got > 0 ? got : 0;
      report.readError = file->Error();
      break;
    }
    ++report.records;
    // A damaged record is counted and still parsed. Reading goes on in steps of 121 bytes without
    // looking for the next line end, so one lost byte shifts all records after it and they count
    // as damaged too.
    if (!LooksLikeMasterRecord(b)) ++report.damaged;
    TZvkCodeRecord r;
    ConvertField(r.Gubun, b, 0, 2);
    ConvertField(r.Code, b, 2, 12);
    ConvertField(r.StdCode, b, 14, 12);
    ConvertField(r.Name, b, 26, 30);
    ConvertField(r.Attr, b, 56, 24);
    ConvertField(r.Ext, b, 80, 39);
    // Counted by the market as it stands in the file; any renumbering in ParseCodeRecord happens
    // later and on its own copy.
    const int codeKind = CodeKindOf(TrailingNumber(r.Gubun, 2));
    if (codeKind == 1 || codeKind == 7) ++report.stocks;
    ParseCodeRecord(&r);
  }
  if (std::optional<std::string> fault = report.Fault()) {
    ZvkDebugOutput("code tables: master.tbl " + *fault);
  }
}

void CZvkCodeTableMng::LoadGlobalFile(CZvkFile* file) {
  if (file == nullptr) return;
  char b[kGlobalRecordBytes];
  // The first short read ends the loop, so a cut record at the end is not parsed.
  while (file->Read(b, kGlobalRecordBytes) == kGlobalRecordBytes) {
    TZvkGlobalCodeRecord g;
    // Each field starts where the one before it ends: 0 + 2 = 2, 2 + 32 = 34, 34 + 50 = 84, and so
    // on up to 352. The last four of the 356 bytes are not converted. A changed width moves every
    // later offset.
    ConvertField(g.Kind, b, 0, 2);
    ConvertField(g.Code, b, 2, 32);
    ConvertField(g.Name, b, 34, 50);
    ConvertField(g.F4, b, 84, 10);
    ConvertField(g.F5, b, 94, 3);
    ConvertField(g.F6, b, 97, 15);
    ConvertField(g.F7, b, 112, 1);
    ConvertField(g.F8, b, 113, 20);
    ConvertField(g.F9, b, 133, 20);
    ConvertField(g.F10, b, 153, 20);
    ConvertField(g.F11, b, 173, 3);
    ConvertField(g.F12, b, 176, 3);
    ConvertField(g.F13, b, 179, 3);
    ConvertField(g.F14, b, 182, 3);
    ConvertField(g.F15, b, 185, 32);
    ConvertField(g.F16, b, 217, 1);
    ConvertField(g.F17, b, 218, 1);
    ConvertField(g.F18, b, 219, 8);
    ConvertField(g.F19, b, 227, 8);
    ConvertField(g.F20, b, 235, 8);
    ConvertField(g.F21, b, 243, 20);
    ConvertField(g.F22, b, 263, 5);
    ConvertField(g.F23, b, 268, 6);
    ConvertField(g.F24, b, 274, 6);
    ConvertField(g.F25, b, 280, 20);
    ConvertField(g.F26, b, 300, 20);
    ConvertField(g.F27, b, 320, 20);
    ConvertField(g.F28, b, 340, 4);
    ConvertField(g.F29, b, 344, 6);
    ConvertField(g.F30, b, 350, 1);
    ConvertField(g.F31, b, 351, 1);
    ParseGlobalCodeRecord(&g);
  }
}

bool CZvkCodeTableMng::ReadWhole(CZvkFile* file, std::string& bytes) {
  const int64_t size = file->Size();
  if (size < 0) {
    CloseFile(file);
    return false;
  }
  // The extra byte keeps the buffer from being empty for a file of size 0; the resize after the
  // read takes it off again.
  bytes.assign(static_cast<std::size_t>(size) + 1, '\0');
  const int64_t got = file->Read(bytes.data(), size);
  // A short read counts as failure, so the loaders parse either the whole file or none of it. On
  // success the file is left open.
  if (got != size) {
    CloseFile(file);
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  return true;
}

// The callback gets a zero-filled buffer of 256 bytes, not the bare line. The loaders can thus
// read their fixed offsets on a short line and find zeros there, as long as no field reaches
// beyond byte 255.
template <class ParseLine>
void CZvkCodeTableMng::ForEachLine(const std::string& bytes, const char* fileName, ParseLine parse) {
  bool reportedLong = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    // The line feed belongs to the line, and a last line without one runs to the end. "ab\ncd"
    // gives the ranges 0 to 3 and 3 to 5.
    end = end == std::string::npos ? bytes.size() : end + 1;
    std::size_t length = end - start;
    if (length > kMaxLineBytes) {
      if (!reportedLong)
        ZvkDebugOutput(std::string("code tables: a line of ") + fileName + " is longer than 255 bytes; it is cut");
      reportedLong = true;
      // Only the copy is cut. For a line of 300 bytes the callback gets 255, and start still moves
      // to the real end, so the other 45 are not taken for a new line.
      length = kMaxLineBytes;
    }
    // Declared inside the loop so that it is zeroed for each line; otherwise the end of a longer
    // line would show up in the fields of the next, shorter one.
    char line[kLineBufferBytes] = {};
    std::memcpy(line, bytes.data() + start, length);
    parse(line, length);
    start = end;
  }
}

void CZvkCodeTableMng::LoadElwcodeFile(CZvkFile* file) {
  if (file == nullptr) return;
  std::string bytes;
  if (!ReadWhole(file, bytes)) {
    ShowReadFailure("Fail to read elwcode.tbl");
    return;
  }
  ForEachLine(bytes, "elwcode.tbl", [this](const char* line, std::size_t) {
    // The first two characters choose the layout: 01 is the long record, 02 and 03 the short one.
    // Lines that begin otherwise, blank ones included, are skipped.
    if (line[0] == '0' && line[1] == '1') {
      TZvkElwcodeRecord r;
      ConvertField(r.Kind, line, 0, 2);
      ConvertField(r.Code, line, 2, 12);
      ConvertField(r.StdCode, line, 14, 12);
      ConvertField(r.Name, line, 26, 40);
      ConvertFullField(r.Info, line, 66, 124);
      ParseElwcodeRecord(&r);
    } else if (line[0] == '0' && (line[1] == '2' || line[1] == '3')) {
      TZvkElwlpRecord r;
      ConvertField(r.Kind, line, 0, 2);
      ConvertField(r.Code, line, 2, 12);
      ConvertField(r.Name, line, 14, 20);
      ConvertFullField(r.LpFlag, line, 34, 1);
      ParseElwlpRecord(&r);
    }
  });
}

void CZvkCodeTableMng::LoadBondcodeFile(CZvkFile* file) {
  if (file == nullptr) return;
  std::string bytes;
  if (!ReadWhole(file, bytes)) {
    ShowReadFailure("Fail to read bondcode.tbl");
    return;
  }
  // Each line is passed on, even a blank one; ParseBondcodeRecord drops those whose first
  // character is not 1.
  ForEachLine(bytes, "bondcode.tbl", [this](const char* line, std::size_t) {
    TZvkBondcodeRecord r;
    ConvertFullField(r.Kind, line, 0, 1);
    ConvertFullField(r.Code, line, 1, 12);
    ConvertFullField(r.Name, line, 13, 40);
    ConvertFullField(r.Extra, line, 53, 12);
    ParseBondcodeRecord(&r);
  });
}

void CZvkCodeTableMng::LoadFormatFile(CZvkFile* file) {
  if (file == nullptr) return;
  std::string bytes;
  if (!ReadWhole(file, bytes)) return;
  ForEachLine(bytes, "format.tbl", [this](const char* line, std::size_t) {
    TZvkFormatRecord r;
    ConvertField(r.Kind, line, 0, 2);
    ConvertField(r.Code, line, 2, 12);
    std::size_t nameBytes = 40;
    // On a short line the line feed can fall inside the name's 40 bytes, and the name must stop
    // before it. With the line feed at offset 24 the name is 24 - 14 = 10 bytes, and the later
    // SubName reads zeros.
    if (const void* lf = std::memchr(line + 14, '\n', nameBytes))
      nameBytes = static_cast<std::size_t>(static_cast<const char*>(lf) - (line + 14));
    ConvertField(r.Name, line, 14, nameBytes);
    ConvertField(r.SubName, line, 54, 40);
    ParseFormatRecord(&r);
  });
}

// The code text must be set before this call, because it becomes the map key. The objects live on
// the heap, so the plain pointers stay valid when m_AllCodes grows. An older code with the same
// text loses just its map entry; it stays owned and stays in its tables.
void CZvkCodeTableMng::Keep(std::unique_ptr<CZvkCode> code) {
  CZvkCode* raw = code.get();
  m_AllCodes.push_back(std::move(code));
  m_CodeMap[std::u16string(zvk::FieldText(raw->m_szCode))] = raw;  // the one made last wins
}

void CZvkCodeTableMng::AddToBase(int id, CZvkCode* code) {
  // An id outside the base range is ignored. The size test covers calls before the base tables
  // exist, and the last one keeps codes from being put straight into a derived table.
  if (id >= 0 && id < static_cast<int>(m_Tables.size()) && id < zvk::kBaseKindCount) m_Tables[id]->Add(code);
}

int CZvkCodeTableMng::ParseCodeRecord(const TZvkCodeRecord* record) {
  if (record == nullptr) return 0;
  // Works on a copy because the renumbering below rewrites Gubun and the caller's record is const.
  TZvkCodeRecord r = *record;
  int market = TrailingNumber(r.Gubun, 2);
  if (m_nMarketRemap == kMarketRemapRenumber) {
    if (market >= 70 && market <= 72) return 1;
    if (market >= 75 && market <= 77) {
      market -= 5;
      // The text is changed along with the number so that both agree: market 76 becomes 71 and
      // "76" becomes "71". The first digit is 7 in both ranges and can stay.
      r.Gubun[1] = static_cast<char16_t>(u'0' + (market - 70));
    }
  }
  const int codeKind = CodeKindOf(market);
  std::unique_ptr<CZvkCode> code = NewCodeOfKind(codeKind);
  code->m_nMarket = market;
  // The record goes in before Keep and AddCodeToTable, which read the code text and the first
  // attribute from the object.
  code->SetMasterRecord(&r, codeKind);
  CZvkCode* raw = code.get();
  Keep(std::move(code));
  AddCodeToTable(raw);
  return 1;
}

int CZvkCodeTableMng::ParseGlobalCodeRecord(const TZvkGlobalCodeRecord* record) {
  if (record == nullptr) return 0;
  std::unique_ptr<CZvkCode> code;
  int market = 0;
  // The file's kind is turned into a market, and the market later picks the table: kind 7 becomes
  // 118, which AddCodeToTable files in table 160. An unknown kind returns 0 before anything is
  // kept.
  switch (TrailingNumber(record->Kind, 2)) {
    case 1: code = std::make_unique<CZvkGlobalCode>(); market = 111; break;
    case 2: code = std::make_unique<CZvkGlobalCode>(); market = 112; break;
    case 3: code = std::make_unique<CZvkGlobalPummokCode>(); market = 114; break;
    case 7: code = std::make_unique<CZvkGlobalPummokCode>(); market = 118; break;
    case 8: code = std::make_unique<CZvkGlobalPummokCode>(); market = 119; break;
    case 9: code = std::make_unique<CZvkGlobalPummokCode>(); market = 120; break;
    case 4: code = std::make_unique<CZvkGlobalGoodsCode>(); market = 115; break;
    case 5: code = std::make_unique<CZvkGlobalCurrencyCode>(); market = 116; break;
    case 6: code = std::make_unique<CZvkGlobalCurrencyCode>(); market = 117; break;
    default: return 0;
  }
  code->SetGlobalRecord(record, market);
  CZvkCode* raw = code.get();
  Keep(std::move(code));
  AddCodeToTable(raw);
  return 1;
}

int CZvkCodeTableMng::ParseElwcodeRecord(const TZvkElwcodeRecord* record) {
  if (record == nullptr) return 0;
  auto code = std::make_unique<CZvkElwCode>();
  code->m_nMarket = kElwMarket;
  FillElwRecord(code.get(), record);
  CZvkCode* raw = code.get();
  Keep(std::move(code));
  // Filed directly because AddCodeToTable has no case for market 40.
  AddToBase(kElwTable, raw);
  return 1;
}

int CZvkCodeTableMng::ParseElwlpRecord(const TZvkElwlpRecord* record) {
  if (record == nullptr) return 0;
  const int kind = TrailingNumber(record->Kind, 2);
  if (kind != 2 && kind != 3) return 0;
  auto code = std::make_unique<CZvkCode>();
  code->m_nMarket = kind == 2 ? 41 : 49;
  FillElwLpRecord(code.get(), record);
  CZvkCode* raw = code.get();
  Keep(std::move(code));
  AddToBase(kind == 2 ? 24 : 25, raw);
  // Kind 3 is finished with table 25. Kind 2 goes on to a second table by its flag; the 0 returned
  // for another flag does not mean the code was dropped, since it is already kept and in table 24.
  if (kind == 3) return 1;
  switch (record->LpFlag[0]) {
    case u'1': AddToBase(61, raw); return 1;
    case u'2': AddToBase(62, raw); return 1;
    case u'3': AddToBase(63, raw); return 1;
    default: return 0;
  }
}

int CZvkCodeTableMng::ParseBondcodeRecord(const TZvkBondcodeRecord* record) {
  if (record == nullptr) return 0;
  auto code = std::make_unique<CZvkCode>();
  FillBondRecord(code.get(), record);
  code->m_nMarket = kBondMarket;
  // Leaving here destroys the new object, as it has not been handed to Keep; no table or map entry
  // refers to it.
  if (record->Kind[0] != u'1') return 0;
  CZvkCode* raw = code.get();
  Keep(std::move(code));
  AddToBase(kBondTable, raw);
  return 1;
}

int CZvkCodeTableMng::ParseFormatRecord(const TZvkFormatRecord* record) {
  if (record == nullptr) return 0;
  auto code = std::make_unique<CZvkCode>();
  code->m_nMarket = TrailingNumber(record->Kind, 2);
  FillFormatRecord(code.get(), record);
  CZvkCode* raw = code.get();
  Keep(std::move(code));
  // Needs its own filing method because the same number means another table here: market 1 goes to
  // table 87, while AddCodeToTable puts it in table 1.
  AddCodeToTableFormat(raw);
  return 1;
}

void CZvkCodeTableMng::AddCodeToTable(CZvkCode* code) {
  if (code == nullptr) return;
  const char16_t cell0 = code->m_chAttr[0];
  const char16_t first = code->m_szCode[0];
  auto add = [&](int id) { AddToBase(id, code); };
  // Adds the base table and, by the first character of the code, one more. In market 22 a code
  // starting with 2 goes to tables 7 and 27, one starting with 3 to 7 and 28, and another to 7
  // alone.
  auto byFirst = [&](int base, int ifTwo, int ifThree) {
    add(base);
    if (first == u'2') add(ifTwo);
    else if (first == u'3') add(ifThree);
  };
  // A code can enter several tables: market 1 with attribute 8 is in 1 and 23, and market 11 with
  // attribute 8 is in 2 and 23. A market without a case is in no table but is still owned and
  // found through m_CodeMap.
  switch (code->m_nMarket) {
    case 1:
      add(1);
      if (cell0 == u'3') add(18);
      else if (cell0 == u'8') add(23);
      else if (cell0 == u'F') add(130);
      break;
    case 2: add(3); break;
    case 11: add(2); if (cell0 == u'8') add(23); break;
    case 12: add(4); break;
    case 13: add(106); break;
    case 14: add(107); break;
    case 15: add(21); break;
    case 16: add(122); break;
    case 18: add(162); break;
    case 19: add(11); break;
    case 20: add(12); break;
    case 21: add(6); break;
    case 22: byFirst(7, 27, 28); break;
    case 23: add(131); break;
    case 24: add(132); break;
    case 25: byFirst(16, 29, 30); break;
    case 26: add(9); break;
    case 27: add(8); break;
    case 28: add(85); break;
    case 29: add(32); break;
    case 31: add(22); break;
    case 33: add(31); break;
    case 34: add(10); break;
    case 35: add(19); break;
    case 36: add(20); break;
    case 38: add(133); break;
    case 39: add(134); break;
    case 42: add(15); if (cell0 != u'3') add(163); break;
    case 43: add(17); break;
    case 44: add(26); break;
    case 45: add(36); break;
    case 46: add(37); break;
    case 47: byFirst(38, 40, 41); break;
    case 48: add(39); break;
    case 49: add(123); break;
    case 51: add(64); break;
    case 52: add(65); break;
    case 59: add(124); break;
    case 61: add(138); break;
    case 62: add(140); break;
    case 63: add(143); break;
    case 64: byFirst(139, 141, 142); break;
    case 65: add(145); break;
    case 66: add(144); break;
    case 68: add(147); break;
    case 69: add(148); break;
    case 72: add(128); break;
    case 73: add(136); break;
    case 74: add(137); break;
    case 80: add(55); break;
    case 81: add(56); break;
    case 82: add(57); break;
    case 83: add(58); break;
    case 84: add(13); break;
    case 85: add(14); break;
    case 86: add(146); break;
    case 87: add(108); break;
    case 88: add(109); break;
    case 89: add(150); break;
    case 94: add(173); break;
    case 97: add(176); break;
    case 111: add(151); break;
    case 112: {
      add(152);
      // F30 belongs to CZvkGlobalCode, so the type is checked first. An object of another class
      // gives null and goes to table 159.
      const auto* global = dynamic_cast<const CZvkGlobalCode*>(code);
      add(global != nullptr && global->F30[0] == u'C' ? 158 : 159);
      break;
    }
    case 113: add(153); break;
    case 114: add(154); break;
    case 115: add(155); break;
    case 116: add(156); break;
    case 117: add(157); break;
    case 118: add(160); break;
    case 119: add(161); break;
    case 120: add(121); break;
    default: break;
  }
}

void CZvkCodeTableMng::AddCodeToTableFormat(CZvkCode* code) {
  if (code == nullptr) return;
  // Copied before filing, because fileAs99 overwrites the code's market with 99.
  const int market = code->m_nMarket;
  auto fileAs99 = [&](int id) {
    code->m_nMarket = kTotalCodeMarket;
    AddToBase(id, code);
  };
  // Market 1 gives table 87 and market 17 gives table 103.
  if (market >= 1 && market <= 17) return fileAs99(market + 86);
  switch (market) {
    case 24: return fileAs99(110);
    case 25: return fileAs99(111);
    case 26: return fileAs99(86);
    case 27: return fileAs99(112);
    case 28: return fileAs99(120);
    case 29: return fileAs99(125);
    case 30: case 31: return fileAs99(114);
    case 32: return fileAs99(116);
    case 33: case 34: return fileAs99(117);
    case 58: return AddToBase(59, code);
    case 60: return AddToBase(135, code);
    case 65: return AddToBase(51, code);
    case 80: return AddToBase(52, code);
    case 81: return AddToBase(53, code);
    case 99: return fileAs99(119);
    default: break;
  }
  // The two ranges are shifted by a constant: 49 to 57 give tables 42 to 50, and 82 to 98 give 68
  // to 84. A market that matches nothing, such as 20, leaves the code unfiled and its market
  // unchanged.
  if (market >= 49 && market <= 57) return AddToBase(market - 7, code);
  if (market >= 82 && market <= 98) return AddToBase(market - 14, code);
}

int CZvkCodeTableMng::MakeFutureLinkTable() {
  const TZvkCodeRecord r = MasterRecord(u"34", u"10199", u"선물 최근월물");
  // Takes the same path as a line of master.tbl: market 34 gives a plain CZvkCode that
  // AddCodeToTable files in table 10.
  ParseCodeRecord(&r);
  return 1;
}

int CZvkCodeTableMng::MakeAddAddCode() {
  const TZvkCodeRecord r = MasterRecord(u"99", u"000000", u"전체");
  auto code = std::make_unique<CZvkCode>();
  code->m_nMarket = kTotalCodeMarket;
  code->SetMasterRecord(&r, 0);
  // A plain pointer to the object that Keep stores next; it is valid until Clear. The code enters
  // no base table, so it is reached through GetTotalCode or the search over all codes.
  m_pTotalCode = code.get();
  Keep(std::move(code));
  return 1;
}

int CZvkCodeTableMng::MakeInterestRateTable() {
  int index = 0;
  for (const char16_t* name : kInterestRateNames) {
    auto code = std::make_unique<CZvkCode>();
    code->m_nMarket = kInterestRateMarket;
    // Two digits with a leading zero: index 7 gives "07" and index 14 gives "14".
    const char16_t digits[] = {static_cast<char16_t>(u'0' + index / 10), static_cast<char16_t>(u'0' + index % 10), 0};
    zvk::SetField(code->m_szCode, digits);
    zvk::SetField(code->m_szName, name);
    code->ResetDisplayName();
    CZvkCode* raw = code.get();
    Keep(std::move(code));
    AddToBase(kInterestRateTable, raw);
    ++index;
  }
  return 1;
}

int CZvkCodeTableMng::IsSourceTable(EnumCodeTable a, int row) { return zvk::KindFeeds(a, row) ? 1 : 0; }

CZvkCodeTable* CZvkCodeTableMng::MakeCodeTable(EnumCodeTable id, int sortMode) {
  const int row = zvk::KindRowIndex(id);
  // Refuses base kinds, and also an unknown id, for which the row index is negative.
  if (row < zvk::kBaseKindCount) return nullptr;
  auto table = std::make_unique<CZvkCodeTable>(id);
  const auto& rows = zvk::CodeKindRows();
  for (int p = 0; p < zvk::kBaseKindCount; ++p) {
    if (!IsSourceTable(static_cast<EnumCodeTable>(p), row)) continue;
    // The flags of the derived row are widened for each source kind, even if its base table has
    // not been made.
    zvk::WidenKindFlags(row, zvk::CurrentCheckFlag(p), rows[p].alphaFlag);
    if (p < static_cast<int>(m_Tables.size())) table->Append(m_Tables[p].get());
  }
  // Sort mode 0 keeps the order of the source tables, one source after the other.
  if (sortMode != 0) table->Sort(sortMode);
  m_Tables.push_back(std::move(table));
  return m_Tables.back().get();
}

CZvkCodeTable* CZvkCodeTableMng::GetCodeTable(EnumCodeTable kind) {
  // A linear search that serves base and derived tables alike. If a derived table is made twice,
  // the first one is returned.
  for (const auto& table : m_Tables)
    if (table->m_nKind == kind) return table.get();
  return nullptr;
}

CZvkCode* CZvkCodeTableMng::FindCode(EnumCodeTable kind, const char16_t* code) {
  CZvkCodeTable* table = GetCodeTable(kind);
  if (table == nullptr || code == nullptr) return nullptr;
  return table->FindByCode(code);
}

CZvkCode* CZvkCodeTableMng::FindName(EnumCodeTable kind, const char16_t* name) {
  CZvkCodeTable* table = GetCodeTable(kind);
  if (table == nullptr || name == nullptr) return nullptr;
  CZvkCode key;
  // The search compares code objects, so a temporary one that carries just the name serves as the
  // key. Text beyond 50 characters is cut off before the comparison.
  zvk::SetField(key.m_szName, std::u16string_view(name).substr(0, kMaxNameChars));
  return table->FindByName(&key, nullptr);
}

CZvkCode* CZvkCodeTableMng::FindCode(const char16_t* code) {
  if (code == nullptr) return nullptr;
  // Matches the whole text exactly, letter case included, whereas the search within one table
  // ignores ASCII case and uses the first 32 characters. Of several codes with the same text it
  // returns the one kept last.
  auto it = m_CodeMap.find(std::u16string(code));
  return it != m_CodeMap.end() ? it->second : nullptr;
}

int CZvkCodeTableMng::GetCodeCheckFlag(int id) { return static_cast<int>(zvk::CurrentCheckFlag(zvk::KindRowIndex(id))); }

EnumCodeTableType CZvkCodeTableMng::GetSubTableType(EnumCodeTable kind) {
  const int row = zvk::KindRowIndex(kind);
  // An unknown kind has a negative row and gives 0, which keeps the row array from being indexed
  // with it. The four getters that follow do the same with their own mask.
  return static_cast<EnumCodeTableType>(row < 0 ? 0 : zvk::CodeKindRows()[row].masks[zvk::kTableType]);
}

EnumCommodityTableType CZvkCodeTableMng::GetSubCommTableType(EnumCodeTable kind) {
  const int row = zvk::KindRowIndex(kind);
  return static_cast<EnumCommodityTableType>(row < 0 ? 0 : zvk::CodeKindRows()[row].masks[zvk::kCommodity]);
}

EnumForeignCodeTableType CZvkCodeTableMng::GetSubForeignTableType(EnumCodeTable kind) {
  const int row = zvk::KindRowIndex(kind);
  return static_cast<EnumForeignCodeTableType>(row < 0 ? 0 : zvk::CodeKindRows()[row].masks[zvk::kForeign]);
}

EnumEtcCodeTableType CZvkCodeTableMng::GetSubEtcTableType(EnumCodeTable kind) {
  const int row = zvk::KindRowIndex(kind);
  return static_cast<EnumEtcCodeTableType>(row < 0 ? 0 : zvk::CodeKindRows()[row].masks[zvk::kEtc]);
}

EnumGlobalCodeTableType CZvkCodeTableMng::GetSubGlobalTableType(EnumCodeTable kind) {
  const int row = zvk::KindRowIndex(kind);
  return static_cast<EnumGlobalCodeTableType>(row < 0 ? 0 : zvk::CodeKindRows()[row].masks[zvk::kGlobal]);
}

int CZvkCodeTableMng::HaveAlphaCode(EnumCodeTable kind) { return zvk::CurrentAlphaFlag(zvk::KindRowIndex(kind)); }

int CZvkCodeTableMng::IsSubTableCode(EnumCodeTable kind, int market, char16_t attr) {
  // The bool is turned into 1 or 0 to fit the int interface, as in IsSourceTable.
  return zvk::IsSubTableCode(kind, market, attr) ? 1 : 0;
}
