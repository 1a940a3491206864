/*
 * Decides whether one more request of a TR may go out, and looks up message texts, code values and
 * employee accounts. Table rows become mutable records in TRTables; Initial then fills maps whose
 * entries point at those records, so a check finds its record by code and CountRequest changes the
 * counts in place. Until Initial has run the maps are empty, and a TR check answers unknown. The
 * accounts take a separate path: InitEMPAccount reads them from an ini file and appends them to a
 * list.
 */
#include "codemng/code_mng_app.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <new>
#include <span>
#include <utility>

#include "codemng/text_tables.h"
#include "codemng/tr_tables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace codemng {

// Callers read the records by field, in this order.
static_assert(offsetof(QZACMTRRecord, m_strTRCode) < offsetof(QZACMTRRecord, m_strGroup) &&
              offsetof(QZACMTRRecord, m_strGroup) < offsetof(QZACMTRRecord, m_strName) &&
              offsetof(QZACMTRRecord, m_strName) < offsetof(QZACMTRRecord, m_strRemark) &&
              offsetof(QZACMTRRecord, m_strRemark) < offsetof(QZACMTRRecord, m_nShortLimit) &&
              offsetof(QZACMTRRecord, m_nShortLimit) < offsetof(QZACMTRRecord, m_nMinuteLimit) &&
              offsetof(QZACMTRRecord, m_nMinuteLimit) < offsetof(QZACMTRRecord, m_nHourLimit) &&
              offsetof(QZACMTRRecord, m_nHourLimit) < offsetof(QZACMTRRecord, m_nShortCount) &&
              offsetof(QZACMTRRecord, m_nShortCount) < offsetof(QZACMTRRecord, m_nMinuteCount) &&
              offsetof(QZACMTRRecord, m_nMinuteCount) < offsetof(QZACMTRRecord, m_nHourCount) &&
              offsetof(QZACMTRRecord, m_nHourCount) < offsetof(QZACMTRRecord, m_nShortStart) &&
              offsetof(QZACMTRRecord, m_nShortStart) < offsetof(QZACMTRRecord, m_nMinuteStart) &&
              offsetof(QZACMTRRecord, m_nMinuteStart) < offsetof(QZACMTRRecord, m_nHourStart));
// Pins the account record to five pointers without padding: field 3, for example, sits at byte 16
// where a pointer has 8 bytes. Reordering or adding a field stops the build here.
static_assert(offsetof(QZACMEMPAccountRecord, m_strField1) == 0 &&
              offsetof(QZACMEMPAccountRecord, m_strField2) == sizeof(const char16_t*) &&
              offsetof(QZACMEMPAccountRecord, m_strField3) == 2 * sizeof(const char16_t*) &&
              offsetof(QZACMEMPAccountRecord, m_strField4) == 3 * sizeof(const char16_t*) &&
              offsetof(QZACMEMPAccountRecord, m_strField5) == 4 * sizeof(const char16_t*) &&
              sizeof(QZACMEMPAccountRecord) == 5 * sizeof(const char16_t*));

namespace {

constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerMinute = 60;
// A short window spans its first second and the three after it.
constexpr int32_t kShortWindowLastOffset = 3;
// The hour start of a record last counted between 23:00 and midnight.
constexpr int32_t kLastHourOfDayStart = 23 * kSecondsPerHour;

constexpr char kEMPAccountFile[] = "emp_account.dat";
constexpr char kEMPAccountSection[] = "EMP_ACCOUNT";
constexpr char kEMPAccountCountKey[] = "COUNT";
// The profile read's buffer of 1024 characters holds 1023 and the terminator.
constexpr size_t kEMPAccountValueChars = 1023;
constexpr size_t kEMPAccountFields = 5;

// Each record takes over the row's text pointers rather than copies, so the row texts must outlive
// the records.
std::vector<QZACMTRRecord> BuildRecords(std::span<const TRRow> rows) {
  std::vector<QZACMTRRecord> records;
  records.reserve(rows.size());
  for (const TRRow& row : rows) {
    // The empty braces set the counts and window starts to 0; the lines below leave them alone.
    QZACMTRRecord record{};
    record.m_strTRCode = row.code;
    record.m_strGroup = row.group;
    record.m_strName = row.name;
    // An empty text instead of null, so that a reader can treat the remark as a zero-terminated
    // string like the others.
    record.m_strRemark = u"";
    record.m_nShortLimit = row.shortLimit;
    record.m_nMinuteLimit = row.minuteLimit;
    record.m_nHourLimit = row.hourLimit;
    records.push_back(record);
  }
  return records;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The first `count` characters, one fewer where the cut would split a surrogate pair.
std::u16string_view CutBeforePair(std::u16string_view text, size_t count) {
  // Returning here for short texts also guarantees that text[count] exists in the next line.
  if (text.size() <= count) return text;
  // With count 3 and two letters followed by a pair, text[2] is the high half and text[3] the low
  // half, so only the two letters are kept.
  if (count > 0 && IsHighSurrogate(text[count - 1]) && IsLowSurrogate(text[count])) --count;
  return text.substr(0, count);
}

// A key written as "%d" of a number 1 .. count: decimal digits without a leading zero.
bool ParseAccountKey(std::string_view key, int count, int& number) {
  // Ten digits are enough for the largest int and keep the sum below far from the int64_t limit.
  // The test for a leading zero refuses "0" as well as "01".
  if (key.empty() || key.size() > 10 || key.front() == '0') return false;
  int64_t value = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // The comparison is made in 64 bits before the cast, so a key such as 9999999999 is refused
  // rather than wrapped into range.
  if (value > count) return false;
  number = static_cast<int>(value);
  return true;
}

}  // namespace

// Uses localtime_r, which fills the local tm passed to it instead of a static one shared with
// other callers.
TimeOfDay LocalTimeOfDay() {
  const std::time_t now = std::chrono::system_clock::to_time_t(platform::DefaultClock().SystemNow());
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {-1, -1, -1};
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

bool IsGlobalServerKind(int32_t serverKind) {
  switch (serverKind) {
    case 11:
    case 12:
    case 13:
    case 32:
    case 34:
      return true;
    default:
      return false;
  }
}

int32_t CopyToBuffer(std::u16string_view text, char16_t* buf, int32_t bufChars) noexcept {
  const auto length = static_cast<int32_t>(text.size());
  if (buf == nullptr || bufChars <= 0) return length;
  // One place is kept for the terminator: a text of 5 characters in a buffer of 4 is written as 3
  // characters and a zero, and 5 is answered. A buffer of 1 gets the terminator alone.
  const std::u16string_view part = CutBeforePair(text, static_cast<size_t>(bufChars - 1));
  std::copy(part.begin(), part.end(), buf);
  buf[part.size()] = u'\0';
  return length;
}

TRTables::TRTables()
    : main(BuildRecords(MainTRRows())),
      overseasFutures(BuildRecords(OverseasFuturesTRRows())),
      global(BuildRecords(GlobalTRRows())) {}

// An account's texts together with the record that points into them. A short string may keep its
// characters inside the string object itself, so copying or moving an EMPAccount would leave the
// record pointing at the old object; the list therefore holds each one by unique_ptr.
struct CQZACodeMngApp::EMPAccount {
  std::array<std::u16string, kEMPAccountFields> fields;
  QZACMEMPAccountRecord record{};

  // The pointers are taken after the texts have moved into fields, their final place.
  explicit EMPAccount(std::array<std::u16string, kEMPAccountFields> texts)
      : fields(std::move(texts)) {
    record.m_strField1 = fields[0].c_str();
    record.m_strField2 = fields[1].c_str();
    record.m_strField3 = fields[2].c_str();
    record.m_strField4 = fields[3].c_str();
    record.m_strField5 = fields[4].c_str();
  }
};

// Keeps a reference to the tables, which must outlive this object, and leaves the maps empty for
// Initial.
CQZACodeMngApp::CQZACodeMngApp(TRTables& tables) : tables_(tables), timeOfDay_(LocalTimeOfDay) {}

// Frees the accounts from last to first. The TR records belong to the tables and are not touched.
CQZACodeMngApp::~CQZACodeMngApp() {
  while (!m_arrEMPAccount.empty()) m_arrEMPAccount.pop_back();
}

// The map copies the code as its key but stores the address of the vector's element, so the record
// vectors must not grow or be reassigned once a map is filled.
void CQZACodeMngApp::FillTRMap(TRMap& map, std::vector<QZACMTRRecord>& records) {
  // A later row of the same code takes the entry.
  for (QZACMTRRecord& record : records) map.insert_or_assign(record.m_strTRCode, &record);
}

// Running it again assigns the same texts and record addresses to the same keys; the counts live
// in the records, so they survive.
int32_t CQZACodeMngApp::Initial(int32_t flag) noexcept {
  try {
    for (const CodeText& row : MessageRows()) m_mapMessage.insert_or_assign(row.code, row.text);
    FillTRMap(m_mapTR, tables_.main);
    FillTRMap(m_mapOverseasFuturesTR, tables_.overseasFutures);
    FillTRMap(m_mapGlobalTR, tables_.global);
    if (flag == 1) {
      for (const CodeText& row : CodeValueRows()) m_mapCodeValue.insert_or_assign(row.code, row.text);
    }
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// The null test comes first because a string_view cannot be built from a null pointer. The map's
// transparent hash and equality take the view directly, so a lookup allocates no string.
QZACMTRRecord* CQZACodeMngApp::Find(const TRMap& map, const char16_t* trCode) noexcept {
  if (trCode == nullptr) return nullptr;
  const auto it = map.find(std::u16string_view(trCode));
  return it == map.end() ? nullptr : it->second;
}

const QZACMTRRecord* CQZACodeMngApp::GetTRInfo(const char16_t* trCode) const noexcept {
  return Find(m_mapTR, trCode);
}

// The time source can be replaced and may throw, while the checks that call this are noexcept; a
// throw becomes the same -1 parts as a failed clock.
TimeOfDay CQZACodeMngApp::ReadClock() const noexcept {
  try {
    return timeOfDay_();
  } catch (...) {
    return {-1, -1, -1};
  }
}

// A limiter value other than 1 lets every code through, unknown ones included, and counts nothing.
// Otherwise the overseas futures table is asked first, so a code it holds is settled there even if
// another table lists it too.
int32_t CQZACodeMngApp::GetTREnabledInTarget(const char16_t* trCode, int32_t serverKind) noexcept {
  if (m_nLimiter != 1) return kTRSuccess;
  const TimeOfDay now = ReadClock();
  const bool global = IsGlobalServerKind(serverKind);
  QZACMTRRecord* record = nullptr;
  if (QZACMTRRecord* overseas = Find(m_mapOverseasFuturesTR, trCode)) {
    if (!global) return kTROverseasFuturesOnDomestic;
    record = overseas;
  } else if (global) {
    record = Find(m_mapGlobalTR, trCode);
    // The main table is consulted only to choose the answer: 215 for a code it holds, -1 for one
    // that none of the three tables has. Nothing is counted in either case.
    if (record == nullptr) return Find(m_mapTR, trCode) ? kTRDomesticOnGlobal : kTRUnknown;
  } else {
    record = Find(m_mapTR, trCode);
    if (record == nullptr) return kTRUnknown;
  }
  return CountRequest(*record, now);
}

// Counts on the same main-table record that GetTREnabledInTarget uses for a domestic server, so
// requests checked through either method share one set of limits.
int32_t CQZACodeMngApp::GetTREnabled(const char16_t* trCode) noexcept {
  if (m_nLimiter != 1) return kTRSuccess;
  const TimeOfDay now = ReadClock();
  QZACMTRRecord* record = Find(m_mapTR, trCode);
  if (record == nullptr) return kTRUnknown;
  return CountRequest(*record, now);
}

// Checks the short, minute and hour windows in that order, and the first one that is full decides
// the answer. The method is const because it changes only the record passed in, not the
// application object.
int32_t CQZACodeMngApp::CountRequest(QZACMTRRecord& record, TimeOfDay now) const noexcept {
  // A record without limits returns before any counting, so its counts stay as they are.
  if (record.m_nShortLimit == 0 && record.m_nMinuteLimit == 0 && record.m_nHourLimit == 0) {
    return kTRSuccess;
  }
  // The starts are seconds since midnight: 09:15:42 gives hourStart 32400, minuteStart 33300 and
  // second 33342.
  const int32_t hourStart = now.hour * kSecondsPerHour;
  const int32_t minuteStart = hourStart + now.minute * kSecondsPerMinute;
  const int32_t second = minuteStart + now.second;

  // The first check after midnight of a record counted in the day's last hour starts afresh.
  if (now.hour == 0 && record.m_nHourStart == kLastHourOfDayStart) {
    record.m_nShortStart = second;
    record.m_nMinuteStart = minuteStart;
    record.m_nHourStart = 0;
    record.m_nShortCount = 1;
    record.m_nMinuteCount = 1;
    record.m_nHourCount = 1;
    return kTRSuccess;
  }

  // A second before the window's start (the clock set back) opens a new window too, so that no
  // request goes uncounted.
  const int64_t sinceShortStart = int64_t{second} - record.m_nShortStart;
  // The short window starts at a request, not at a clock mark. With a limit of 2, requests at
  // seconds 100 and 101 pass, one at 103 gets 211, and one at 104 opens a new window with count 1.
  if (sinceShortStart >= 0 && sinceShortStart <= kShortWindowLastOffset) {
    // The count is compared before it is raised, so a limit of n admits n requests per window; a
    // limit of 0 skips the test but still counts.
    if (record.m_nShortLimit != 0 && record.m_nShortCount >= record.m_nShortLimit) {
      return kTRShortLimitReached;
    }
    ++record.m_nShortCount;
  } else {
    record.m_nShortStart = second;
    record.m_nShortCount = 1;
  }

  // Minute windows follow the clock: a request at 09:15:59 and one at 09:16:00 fall into different
  // windows. A fresh record's start of 0 matches the first minute of the day, which works because
  // its count is 0 too.
  if (record.m_nMinuteStart == minuteStart) {
    if (record.m_nMinuteLimit != 0 && record.m_nMinuteCount >= record.m_nMinuteLimit) {
      return kTRMinuteLimitReached;
    }
    ++record.m_nMinuteCount;
  } else {
    record.m_nMinuteStart = minuteStart;
    record.m_nMinuteCount = 1;
  }

  if (record.m_nHourStart == hourStart) {
    if (record.m_nHourLimit != 0 && record.m_nHourCount >= record.m_nHourLimit) {
      return kTRHourLimitReached;
    }
    ++record.m_nHourCount;
  } else {
    record.m_nHourStart = hourStart;
    record.m_nHourCount = 1;
  }
  return kTRSuccess;
}

std::u16string_view CQZACodeMngApp::GetString(int32_t code) const noexcept {
  const auto it = m_mapMessage.find(code);
  return it == m_mapMessage.end() ? kUnknownErrorText : it->second;
}

// A missing code gives an empty view, as does every code as long as Initial has not been called
// with flag 1.
std::u16string_view CQZACodeMngApp::GetCodeValue(int32_t code) const noexcept {
  const auto it = m_mapCodeValue.find(code);
  return it == m_mapCodeValue.end() ? std::u16string_view() : it->second;
}

// Reads COUNT, gathers the numbered lines, sorts them and splits each into five fields. It appends
// without clearing, so a second call adds the file's accounts again.
void CQZACodeMngApp::InitEMPAccount() noexcept {
  try {
    const std::filesystem::path folder = platform::ProgramFolder();
    if (folder.empty()) return;
    const platform::IniFile ini(folder / kEMPAccountFile);
    const std::string countText = ini.ReadString(kEMPAccountSection, kEMPAccountCountKey, "");
    const int count = countText.empty() ? 0 : platform::ParseProfileInt(countText);
    if (count <= 0) return;

    // The keys 1 .. count that the section holds, in ascending order: the same accounts as
    // asking every number up to count, whatever count says.
    std::vector<std::pair<int, std::string>> lines;
    for (auto& [key, value] : ini.ReadSectionValues(kEMPAccountSection)) {
      int number = 0;
      // An empty value is treated like a missing key and leaves no gap in the list, so an
      // account's index need not be its key number minus one.
      if (!value.empty() && ParseAccountKey(key, count, number)) {
        lines.emplace_back(number, std::move(value));
      }
    }
    // ParseAccountKey accepts one spelling per number, so two different keys cannot tie here.
    std::sort(lines.begin(), lines.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& line : lines) {
      const std::u16string wide = platform::Utf8ToUtf16(line.second);
      // The cut applies to the whole line, before it is split, and counts UTF-16 units rather than
      // bytes of the file.
      std::u16string_view rest = CutBeforePair(wide, kEMPAccountValueChars);
      std::array<std::u16string, kEMPAccountFields> fields;
      for (size_t k = 0; k < kEMPAccountFields; ++k) {
        // For "f1;;f3;f4;f5;f6" the fields become f1, empty, f3, f4 and f5, and the rest is
        // dropped. "a;b;c" leaves the last two fields empty.
        const size_t separator = rest.find(u';');
        fields[k] = rest.substr(0, separator);
        // Without this break, npos + 1 would wrap to 0, nothing would be removed, and the last
        // text would be repeated in the remaining fields.
        if (separator == std::u16string_view::npos) break;
        rest.remove_prefix(separator + 1);
      }
      // Each account has its own allocation, so record pointers already handed out stay valid when
      // the vector grows.
      m_arrEMPAccount.push_back(std::make_unique<EMPAccount>(std::move(fields)));
    }
  } catch (...) {
    // Out of memory or an unreadable folder: the accounts appended so far stay.
  }
}

int32_t CQZACodeMngApp::GetEMPAccountCount() const noexcept {
  return static_cast<int32_t>(m_arrEMPAccount.size());
}

const QZACMEMPAccountRecord* CQZACodeMngApp::GetEMPAccount(int32_t index) const noexcept {
  // The range is tested on the signed value; cast first, a negative index would become a huge one.
  if (index < 0 || index >= GetEMPAccountCount()) return nullptr;
  return &m_arrEMPAccount[static_cast<size_t>(index)]->record;
}

// Keeps timeOfDay_ callable: an empty function would throw at each check, and ReadClock would then
// answer -1 parts.
void CQZACodeMngApp::SetTimeOfDaySource(TimeOfDaySource source) {
  timeOfDay_ = source ? std::move(source) : TimeOfDaySource(LocalTimeOfDay);
}

}  // namespace codemng
