/*
 * Holds commodity-futures account records and the group that owns them. A group takes over an
 * account when AddAccountInfo answers 1, and gives it up either by deleting it, after telling the
 * delete hook, or by releasing it in Init(0). Lookups run through PlainNumber, which rewrites the
 * account's display buffer and so replaces a dashed text from GetAccountNo. The recent account is
 * a plain pointer into the group, so both ways of emptying the group reset it.
 */
#include "session/user/cf_account_group.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "session/codes/wide_field.h"
#include "session/user/account_info.h"

CCommodityFuturesAccountInfo::CCommodityFuturesAccountInfo() { Init(); }

CCommodityFuturesAccountInfo::~CCommodityFuturesAccountInfo() = default;

void CCommodityFuturesAccountInfo::Init() {
  zvk::ZeroBytes(m_szAccountNoDisp);
  zvk::ZeroBytes(m_Info);
}

// Replaces the whole record, password and certified flag included; null leaves it unchanged. The
// display buffer keeps the former number until GetAccountNo or PlainNumber runs.
void CCommodityFuturesAccountInfo::SetData(const _TCommodityFuturesAccountInfo* record) {
  if (record != nullptr) m_Info = *record;
}

const char16_t* CCommodityFuturesAccountInfo::GetAccountNo(int withDashes) {
  zvk::SetField(m_szAccountNoDisp, FormatAccountNo(zvk::FieldText(m_Info.szAccountNo), withDashes != 0));
  return m_szAccountNoDisp;
}

std::u16string_view CCommodityFuturesAccountInfo::PlainNumber() {
  return RefreshPlainNumber(m_szAccountNoDisp, m_Info.szAccountNo);
}

const char16_t* CCommodityFuturesAccountInfo::GetDisplayName(int nick) const {
  return nick == 1 ? m_Info.szAccountNick : m_Info.szAccountOwnerName;
}

namespace {
// One hook serves all groups: setting another replaces it, and null turns the calls off.
std::atomic<TCFAccountDeleteHook> gAccountDeleteHook{nullptr};
}  // namespace

void SetCFAccountDeleteHook(TCFAccountDeleteHook hook) { gAccountDeleteHook.store(hook); }

CZvkCF_AccountGroup::~CZvkCF_AccountGroup() { DeleteAccounts(); }

// The hook is loaded once, so the null test and the calls use the same pointer. It must run before
// the clear, while the accounts it is given still exist.
void CZvkCF_AccountGroup::DeleteAccounts() {
  // The user information's recent account may point into this group.
  if (const TCFAccountDeleteHook hook = gAccountDeleteHook.load())
    for (const auto& account : m_Accounts) hook(account.get());
  m_Accounts.clear();
  m_pRecent = nullptr;
}

void CZvkCF_AccountGroup::Init(int deleteAccounts) {
  if (deleteAccounts) {
    DeleteAccounts();
    return;
  }
  // Not deleting: the accounts go back to whoever holds them now.
  for (auto& account : m_Accounts) (void)account.release();
  // The pointers are null by now, so this destroys no account, and the delete hook is not told of
  // any.
  m_Accounts.clear();
  m_pRecent = nullptr;
}

int CZvkCF_AccountGroup::AddAccountInfo(CCommodityFuturesAccountInfo* account, int append) {
  if (account == nullptr) return 0;
  if (FindAccountInfo(std::u16string(account->PlainNumber())) != nullptr) return 0;
  // Ownership passes only here, after both refusals, so a caller that gets 0 must still free the
  // account.
  std::unique_ptr<CCommodityFuturesAccountInfo> owned(account);
  if (append)
    m_Accounts.push_back(std::move(owned));
  else
    m_Accounts.insert(m_Accounts.begin(), std::move(owned));
  return 1;
}

// Only the owning pointers are reordered; the accounts keep their addresses, so m_pRecent stays
// valid.
int CZvkCF_AccountGroup::MoveToFirstIndex(CCommodityFuturesAccountInfo* account) {
  return MoveAccountToFront(m_Accounts, account);
}

CCommodityFuturesAccountInfo* CZvkCF_AccountGroup::FindAccountInfo(std::u16string_view number) {
  const std::u16string wanted = zvk::WithoutDashes(number);
  for (const auto& account : m_Accounts)
    if (account->PlainNumber() == wanted) return account.get();
  return nullptr;
}

// A tail length of 0 compares whole numbers, and a negative one matches nothing. With 4, the text
// "8901" finds "12345678901" and answers the full number; the first match in group order wins.
std::u16string CZvkCF_AccountGroup::FindAccountNum(std::u16string_view text, int tailLength) {
  const std::u16string wanted = zvk::WithoutDashes(text);
  for (const auto& account : m_Accounts) {
    std::u16string_view number = account->PlainNumber();
    if (tailLength == 0) {
      if (number == wanted) return std::u16string(number);
      continue;
    }
    // Numbers shorter than the tail are skipped, as the unsigned subtraction below would wrap
    // around for them.
    if (tailLength < 0 || number.size() < static_cast<std::size_t>(tailLength)) continue;
    if (number.substr(number.size() - tailLength) == wanted) return std::u16string(number);
  }
  return {};
}

CCommodityFuturesAccountInfo* CZvkCF_AccountGroup::FindAccountID(std::u16string_view id) {
  for (const auto& account : m_Accounts)
    if (zvk::FieldText(account->m_Info.szAccountID) == id) return account.get();
  return nullptr;
}

// Trailing blanks are dropped because the stored numbers are compared without them. An unknown
// number leaves the former recent account in place.
void CZvkCF_AccountGroup::SetRecentAccount(std::u16string_view number) {
  const std::u16string wanted(zvk::WithoutTrailingSpaces(zvk::WithoutDashes(number)));
  if (CCommodityFuturesAccountInfo* account = FindAccountInfo(wanted)) m_pRecent = account;
}

// Only the flag is cleared and the passwords stay, unlike in CZvkAccountList::ClearAllCert.
void CZvkCF_AccountGroup::ClearAllCert(std::u16string_view number) {
  const std::u16string kept = zvk::WithoutDashes(number);
  for (const auto& account : m_Accounts)
    if (account->PlainNumber() != kept) account->SetCertified(0);
}
