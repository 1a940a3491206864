/*
 * Keeps one account's record behind length-checked setters, and an ordered list of such accounts
 * that it does not own. The ID, type, password and nick setters check the length before they
 * write, so a refused value leaves the record as it was. Lookups compare plain numbers through
 * PlainNumber, which rewrites the same display buffer that GetAccountNo fills. A dashed text from
 * GetAccountNo therefore lasts only until a lookup next reaches that account.
 */
#include "session/user/account_info.h"

#include <algorithm>
#include <cstring>

#include "session/codes/wide_field.h"

namespace {

constexpr std::size_t kAccountIdChars = 15;
constexpr std::size_t kProductCodeChars = 9;
constexpr std::size_t kMaxNickChars = 40;

}  // namespace

std::u16string FormatAccountNo(std::u16string_view number, bool withDashes) {
  std::u16string text(zvk::WithoutTrailingSpaces(number));
  if (!withDashes) return text;
  if (text.size() == 11) return text.substr(0, 3) + u"-" + text.substr(3, 2) + u"-" + text.substr(5);
  // Twelve characters and two dashes make 14, which with the terminator just fill the display
  // buffer of 15.
  if (text.size() == 12) return text.substr(0, 4) + u"-" + text.substr(4, 4) + u"-" + text.substr(8);
  return text;
}

CAccountInfo::CAccountInfo() {
  zvk::ZeroBytes(m_szAccountNoDisp);
  zvk::ZeroBytes(m_Info);
}

CAccountInfo::~CAccountInfo() = default;

const char16_t* CAccountInfo::GetAccountNo(int withDashes) {
  zvk::SetField(m_szAccountNoDisp, FormatAccountNo(zvk::FieldText(m_Info.szAccountNo), withDashes != 0));
  return m_szAccountNoDisp;
}

std::u16string_view CAccountInfo::PlainNumber() { return RefreshPlainNumber(m_szAccountNoDisp, m_Info.szAccountNo); }

// The ID must have exactly 15 characters, so an empty text cannot be used to clear it.
int CAccountInfo::SetAccountID(const std::u16string& id) {
  if (id.size() != kAccountIdChars) return 0;
  zvk::SetField(m_Info.szAccountID, id);
  return 1;
}

int CAccountInfo::SetAccountType(const std::u16string& code) {
  if (code.size() != kProductCodeChars) return 0;
  zvk::SetField(m_Info.szAccountType, code);
  return 1;
}

int CAccountInfo::SetAccountPWD(const std::u16string& password) {
  if (password.size() > kMaxAccountPasswordChars) return 0;
  zvk::SetField(m_Info.szAccountPWD, password);
  return 1;
}

void CAccountInfo::ClearAccountPWD() { zvk::ClearField(m_Info.szAccountPWD); }

// Only 1 selects the nick; every other value, not just 0, gives the owner name.
const char16_t* CAccountInfo::GetDisplayName(int nick) const {
  return nick == 1 ? m_Info.szAccountNick : m_Info.szAccountOwnerName;
}

// The limit counts the text as given, before trimming: 40 characters and one trailing blank make
// 41 and are refused.
int CAccountInfo::SetAccountNick(const std::u16string& nick) {
  if (nick.size() > kMaxNickChars) return 0;
  zvk::SetField(m_Info.szAccountNick, zvk::TrimWide(nick));
  return 1;
}

int CAccountInfo::SetAccountOldNew(char16_t c) {
  m_Info.chTypeOldNew = c;
  return 1;
}

CZvkAccountList::~CZvkAccountList() = default;

// The list stores the bare pointer, so the account must outlive its entry.
int CZvkAccountList::AddAccountInfo(CAccountInfo* account, int append) {
  if (account == nullptr) return 0;
  std::u16string number(account->PlainNumber());
  if (FindAccountInfo(number) != nullptr) return 0;
  if (append)
    m_Accounts.push_back(account);
  else
    m_Accounts.insert(m_Accounts.begin(), account);
  return 1;
}

CAccountInfo* CZvkAccountList::FindAccountInfo(std::u16string_view number) {
  const std::u16string wanted = zvk::WithoutDashes(number);
  for (CAccountInfo* account : m_Accounts)
    if (account->PlainNumber() == wanted) return account;
  return nullptr;
}

// AddAccountInfo keeps numbers unique but not IDs, so the first account in list order answers for
// a repeated ID.
CAccountInfo* CZvkAccountList::FindAccountID(std::u16string_view id) {
  for (CAccountInfo* account : m_Accounts)
    if (zvk::FieldText(account->m_Info.szAccountID) == id) return account;
  return nullptr;
}

// Copies selected fields into the held account with the same number; its nick, product code and
// certified flag stay as they were.
int CZvkAccountList::UpdateAccountInfo(CAccountInfo* account) {
  if (account == nullptr) return 0;
  CAccountInfo* held = FindAccountInfo(std::u16string(account->PlainNumber()));
  if (held == nullptr) return 0;
  if (held == account) return 1;
  // An ID of another length is not copied, so an update without an ID keeps the held one.
  if (zvk::FieldText(account->m_Info.szAccountID).size() == kAccountIdChars)
    std::copy(std::begin(account->m_Info.szAccountID), std::end(account->m_Info.szAccountID),
              held->m_Info.szAccountID);
  held->m_Info.chAccountKind = account->m_Info.chAccountKind;
  // The password is copied even when it is empty, which clears the held one.
  std::copy(std::begin(account->m_Info.szAccountPWD), std::end(account->m_Info.szAccountPWD),
            held->m_Info.szAccountPWD);
  std::copy(std::begin(account->m_Info.szAccountOwnerName), std::end(account->m_Info.szAccountOwnerName),
            held->m_Info.szAccountOwnerName);
  held->m_Info.chSalesMark = account->m_Info.chSalesMark;
  return 1;
}

// The match is by number, not by pointer, and the others keep their order: [A, B, C] with C moved
// becomes [C, A, B].
int CZvkAccountList::MoveToFirstIndex(CAccountInfo* account) { return MoveAccountToFront(m_Accounts, account); }

void CZvkAccountList::ClearAllCert(std::u16string_view number) {
  const std::u16string kept = zvk::WithoutDashes(number);
  for (CAccountInfo* account : m_Accounts) {
    if (account->PlainNumber() == kept) continue;
    account->ClearAccountPWD();
    account->SetCertified(0);
  }
}

void CZvkAccountList::Clear() {
  m_Accounts.clear();
  m_pRecent = nullptr;
}
