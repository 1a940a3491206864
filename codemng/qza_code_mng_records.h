#pragma once
// The records of QZACodeMng's exports (qza_code_mng.h), apart so that the library's own tables
// hold them without the exports' header. Plain C layouts; the library owns every text.

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// One TR of a TR table: its texts, then its limits (0 = no limit), the counts of its current
// windows and the seconds of the day at which those windows began.
typedef struct QZACMTRRecord {
  const char16_t* m_strTRCode;
  const char16_t* m_strGroup;
  const char16_t* m_strName;
  const char16_t* m_strRemark;
  int32_t m_nShortLimit;
  int32_t m_nMinuteLimit;
  int32_t m_nHourLimit;
  int32_t m_nShortCount;
  int32_t m_nMinuteCount;
  int32_t m_nHourCount;
  int32_t m_nShortStart;
  int32_t m_nMinuteStart;
  int32_t m_nHourStart;
} QZACMTRRecord;

// One employee account: the five fields of its line in "emp_account.dat", as written.
typedef struct QZACMEMPAccountRecord {
  const char16_t* m_strField1;
  const char16_t* m_strField2;
  const char16_t* m_strField3;
  const char16_t* m_strField4;
  const char16_t* m_strField5;
} QZACMEMPAccountRecord;

#ifdef __cplusplus
}
#endif
