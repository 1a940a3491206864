#pragma once
// The code manager's state: the mutable TR records built from the compiled-in tables and the
// application object with its lookup maps, the employee accounts and the limiter switch. The
// shared library holds one Library for its lifetime; tests make their own. No lock: one thread
// at a time, as the exports' contract says.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codemng/qza_code_mng_records.h"

namespace codemng {

// The local time of day a request check reads; each part is -1 when the clock gives none.
struct TimeOfDay {
  int hour;
  int minute;
  int second;
};

using TimeOfDaySource = std::function<TimeOfDay()>;

// The default clock's wall time as local time of day.
TimeOfDay LocalTimeOfDay();

inline constexpr std::u16string_view kUnknownErrorText = u"알수없는 오류가 발생하였습니다.";
inline constexpr int32_t kTRSuccess = 1000;
inline constexpr int32_t kTRUnknown = -1;
inline constexpr int32_t kTRShortLimitReached = 211;
inline constexpr int32_t kTRMinuteLimitReached = 212;
inline constexpr int32_t kTRHourLimitReached = 213;
inline constexpr int32_t kTROverseasFuturesOnDomestic = 214;
inline constexpr int32_t kTRDomesticOnGlobal = 215;

// Server kinds of the global access servers; every other kind is a domestic server.
bool IsGlobalServerKind(int32_t serverKind);

// Copies text into a caller's buffer of `bufChars` characters (terminator included) as the
// exports promise: as much as fits, zero-terminated, never half a surrogate pair. Answers the
// text's full length.
int32_t CopyToBuffer(std::u16string_view text, char16_t* buf, int32_t bufChars) noexcept;

// The three TR tables as records, in table order; counts and window starts begin at 0.
struct TRTables {
  TRTables();
  std::vector<QZACMTRRecord> main;
  std::vector<QZACMTRRecord> overseasFutures;
  std::vector<QZACMTRRecord> global;
};

class CQZACodeMngApp {
 public:
  explicit CQZACodeMngApp(TRTables& tables);
  ~CQZACodeMngApp();
  CQZACodeMngApp(const CQZACodeMngApp&) = delete;
  CQZACodeMngApp& operator=(const CQZACodeMngApp&) = delete;

  int32_t Initial(int32_t flag) noexcept;

  const QZACMTRRecord* GetTRInfo(const char16_t* trCode) const noexcept;
  int32_t GetTREnabledInTarget(const char16_t* trCode, int32_t serverKind) noexcept;
  int32_t GetTREnabled(const char16_t* trCode) noexcept;

  // Views of texts that live as long as the library.
  std::u16string_view GetString(int32_t code) const noexcept;
  std::u16string_view GetCodeValue(int32_t code) const noexcept;

  void InitEMPAccount() noexcept;
  int32_t GetEMPAccountCount() const noexcept;
  const QZACMEMPAccountRecord* GetEMPAccount(int32_t index) const noexcept;

  // A null source restores LocalTimeOfDay.
  void SetTimeOfDaySource(TimeOfDaySource source);

 private:
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const noexcept {
      return std::hash<std::u16string_view>{}(text);
    }
  };
  using TRMap = std::unordered_map<std::u16string, QZACMTRRecord*, TextHash, std::equal_to<>>;
  struct EMPAccount;

  static QZACMTRRecord* Find(const TRMap& map, const char16_t* trCode) noexcept;
  static void FillTRMap(TRMap& map, std::vector<QZACMTRRecord>& records);
  int32_t CountRequest(QZACMTRRecord& record, TimeOfDay now) const noexcept;
  TimeOfDay ReadClock() const noexcept;

  TRTables& tables_;
  std::unordered_map<int32_t, std::u16string_view> m_mapMessage;
  TRMap m_mapTR;
  TRMap m_mapOverseasFuturesTR;
  TRMap m_mapGlobalTR;
  std::unordered_map<int32_t, std::u16string_view> m_mapCodeValue;
  std::vector<std::unique_ptr<EMPAccount>> m_arrEMPAccount;
  int32_t m_nLimiter = 1;
  TimeOfDaySource timeOfDay_;
};

// The library's static state in its load order: the TR records first, then the application
// object over them; destruction runs the other way.
struct Library {
  TRTables tables;
  CQZACodeMngApp app{tables};
};

}  // namespace codemng
