#pragma once
// The signed-in user's account records and the account lists they are filed into. A list holds
// pointers it does not own: into the user information's account table, or to accounts that the
// user information owns (sales and staff accounts). One thread uses them at a time.
//
// Binary form: exported C++ classes with default visibility; wide fields are char16_t arrays in
// the record's field order and widths (the 32-bit layout is not reproduced); the framework's wide
// string is std::u16string by value; the framework's pointer array is a std::vector of pointers.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// The list numbers; the host knows them by number.
enum EnumAccountType : int {
  AccountType_A01Kind0 = 0,
  AccountType_A01Kind1 = 1,
  AccountType_A01Kind2 = 2,
  AccountType_A01Kind3 = 3,
  AccountType_A01Kind4 = 4,
  AccountType_A01 = 5,
  AccountType_A01010001 = 6,
  AccountType_A03 = 7,
  AccountType_A05Plain = 8,
  AccountType_A05 = 9,
  AccountType_A0502 = 10,
  AccountType_A05Kind4 = 11,
  AccountType_A05Other = 12,
  AccountType_A05KindX = 13,
  AccountType_A06 = 14,
  AccountType_A07 = 15,
  AccountType_Unfilled16 = 16,  // 16 to 49 and 63 are never filled by the library
  AccountType_Unfilled49 = 49,
  AccountType_Domestic = 50,
  AccountType_Individual = 51,
  AccountType_DomesticIndividual = 52,
  AccountType_NonA07 = 53,
  AccountType_A02A04 = 54,
  AccountType_A02A04A05 = 55,
  AccountType_IndividualA07 = 56,
  AccountType_Select57 = 57,
  AccountType_Select58 = 58,
  AccountType_Select59 = 59,
  AccountType_IndividualA01A03 = 60,
  AccountType_Select61 = 61,
  AccountType_All = 62,
  AccountType_Unfilled63 = 63,
  AccountType_Foreign = 64,
  AccountType_Select65 = 65,
  AccountType_Select66 = 66,
  AccountType_A01030001 = 67,
  AccountType_Select68 = 68,
  AccountType_StaffAccounts = 69,
};
inline constexpr int kAccountListCount = 70;
inline constexpr std::size_t kMaxAccountPasswordChars = 100;

enum EnumAccountInfo : int {
  AccountInfo_AccountNo = 0,
  AccountInfo_AccountID = 1,
  AccountInfo_AccountType = 2,
  AccountInfo_Kind = 3,
  AccountInfo_Password = 4,
  AccountInfo_OwnerName = 5,
  AccountInfo_OwnerName2 = 6,
  AccountInfo_Nick = 7,
  AccountInfo_OwnerGubun = 8,
  AccountInfo_TypeOldNew = 9,
  AccountInfo_SalesMark = 10,
  AccountInfo_Rate = 11,
  AccountInfo_IdBpType = 12,
};

struct _TAccountInfo {
  char16_t szAccountNo[13];
  char16_t szAccountID[16];
  char16_t szAccountType[10];
  char16_t chAccountKind;
  char16_t szAccountPWD[101];
  char16_t szAccountOwnerName[41];
  char16_t szAccountNick[41];
  char16_t chOwnerGubun;
  char16_t chTypeOldNew;
  char16_t chExtra1;
  char16_t szExtraText[16];
  char16_t chExtra2;
  int32_t nCertified;
  char16_t chSalesMark;
};

// The attributes that account and commodity-futures records share, as GetAccInfo answers them;
// false for a selector they do not share. Trailing blanks are the caller's to drop.
template <class Record>
bool SharedAccountAttribute(const Record& info, int selector, std::u16string& value) {
  auto text = [](const auto& field) {
    std::size_t n = 0;
    while (n < std::size(field) && field[n] != 0) ++n;
    return std::u16string(field, n);
  };
  auto one = [](char16_t c) { return c == 0 ? std::u16string() : std::u16string(1, c); };
  switch (selector) {
    case AccountInfo_AccountID: value = text(info.szAccountID); return true;
    case AccountInfo_AccountType: value = text(info.szAccountType); return true;
    case AccountInfo_Password: value = text(info.szAccountPWD); return true;
    case AccountInfo_OwnerName:
    case AccountInfo_OwnerName2: value = text(info.szAccountOwnerName); return true;
    case AccountInfo_Nick: value = text(info.szAccountNick); return true;
    case AccountInfo_OwnerGubun: value = one(info.chOwnerGubun); return true;
    case AccountInfo_TypeOldNew: value = one(info.chTypeOldNew); return true;
    default: return false;
  }
}

// Refreshes a display buffer with the number without its trailing blanks (no dashes) and
// returns it; no allocation, as every lookup does it.
template <std::size_t D, std::size_t N>
std::u16string_view RefreshPlainNumber(char16_t (&display)[D], const char16_t (&number)[N]) {
  static_assert(D > N);
  std::size_t n = 0;
  while (n < N && number[n] != 0) ++n;
  while (n > 0 && number[n - 1] == u' ') --n;
  std::size_t i = 0;
  for (; i < n; ++i) display[i] = number[i];
  for (; i < D; ++i) display[i] = 0;
  return {display, n};
}

// Moves the holder's account with the number of `account` to the front: 1, or 0 when none.
template <class Accounts, class Account>
int MoveAccountToFront(Accounts& accounts, Account* account) {
  if (account == nullptr) return 0;
  const std::u16string number(account->PlainNumber());
  for (auto it = accounts.begin(); it != accounts.end(); ++it) {
    if ((*it)->PlainNumber() != number) continue;
    std::rotate(accounts.begin(), it, it + 1);
    return 1;
  }
  return 0;
}

// The account number for display: 11 characters as 3-2-6 and 12 as 4-4-4 with dashes; any other
// length as it is. Trailing blanks of the number are dropped first.
std::u16string FormatAccountNo(std::u16string_view number, bool withDashes);

class CAccountInfo {
 public:
  CAccountInfo();
  CAccountInfo(const CAccountInfo&) = default;
  CAccountInfo& operator=(const CAccountInfo&) = default;
  virtual ~CAccountInfo();

  // Formats the number into m_szAccountNoDisp and returns it.
  const char16_t* GetAccountNo(int withDashes);
  const char16_t* GetAccountID() const { return m_Info.szAccountID; }
  int SetAccountID(const std::u16string& id);
  const char16_t* GetAccountType() const { return m_Info.szAccountType; }
  int SetAccountType(const std::u16string& code);
  const char16_t* GetAccountPWD() const { return m_Info.szAccountPWD; }
  int SetAccountPWD(const std::u16string& password);
  void ClearAccountPWD();
  const char16_t* GetDisplayName(int nick) const;
  int SetAccountNick(const std::u16string& nick);
  int SetAccountOldNew(char16_t c);
  int IsCertified() const { return m_Info.nCertified; }
  void SetCertified(int certified) { m_Info.nCertified = certified; }

  // The number without dashes as the lookups compare it (refreshes the display buffer).
  std::u16string_view PlainNumber();

  char16_t m_szAccountNoDisp[15];
  _TAccountInfo m_Info;
};

class CZvkAccountList {
 public:
  CZvkAccountList() = default;
  CZvkAccountList(const CZvkAccountList&) = delete;
  CZvkAccountList& operator=(const CZvkAccountList&) = delete;
  virtual ~CZvkAccountList();

  // 0 when the list holds the number already; otherwise adds at the end (append) or the front.
  int AddAccountInfo(CAccountInfo* account, int append);
  CAccountInfo* FindAccountInfo(std::u16string_view number);
  CAccountInfo* FindAccountID(std::u16string_view id);
  int UpdateAccountInfo(CAccountInfo* account);
  int MoveToFirstIndex(CAccountInfo* account);
  // Clears the password and the certified flag of every other account than `number`.
  void ClearAllCert(std::u16string_view number);
  // Empties the list and forgets its recent account; the accounts stay.
  void Clear();

  CAccountInfo* m_pRecent = nullptr;
  std::vector<CAccountInfo*> m_Accounts;
};
