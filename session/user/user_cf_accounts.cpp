// The commodity-futures members of the user information: groups, lookups, list texts and the
// direct accounts of run level 18.
#include <algorithm>

#include "session/codes/wide_field.h"
#include "session/user/user_info.h"

namespace {

constexpr int kDirectAccountsRunLevel = 18;
constexpr std::u16string_view kLookupGroupName = u"전체";

// A semicolon follows every number, the last one too: two accounts give "111;222;" and a group
// without accounts gives an empty text.
std::u16string GroupAccountList(CZvkCF_AccountGroup& group) {
  std::u16string out;
  for (const auto& account : group.m_Accounts) out += std::u16string(account->PlainNumber()) + u";";
  return out;
}

}  // namespace

// Only addresses are compared and the account itself is not read, so this can run while the
// account is being deleted. A null account changes nothing.
void CZvkUserInfo::ForgetCFAccount(const CCommodityFuturesAccountInfo* account) {
  if (account != nullptr && m_pCFRecentAccount == account) m_pCFRecentAccount = nullptr;
}

// Replaces the whole set of groups; a count of zero or less leaves none.
void CZvkUserInfo::InitCF_AccountGroup(int count) {
  m_CFGroups.clear();  // each group forgets the recent accounts that point into it
  for (int i = 0; i < count; ++i) m_CFGroups.push_back(std::make_unique<CZvkCF_AccountGroup>());
}

CZvkCF_AccountGroup* CZvkUserInfo::GetCF_AccountGroup(int index) {
  if (index < 0 || index >= GetCF_AccountGroupCount()) return nullptr;
  return m_CFGroups[index].get();
}

CZvkCF_AccountGroup* CZvkUserInfo::GetCF_AccountGroup(const std::u16string& name) {
  for (const auto& group : m_CFGroups)
    if (group->m_strGroupName == name) return group.get();
  return nullptr;
}

// Erasing destroys the group, so a pointer to it from GetCF_AccountGroup is dead afterwards. When
// two groups share the name, only the first goes. Returns 1 for a removal and 0 when no name
// matches.
int CZvkUserInfo::GetCF_DeleteGroup(const std::u16string& name) {
  auto it = std::find_if(m_CFGroups.begin(), m_CFGroups.end(),
                         [&](const auto& group) { return group->m_strGroupName == name; });
  if (it == m_CFGroups.end()) return 0;
  m_CFGroups.erase(it);
  return 1;
}

// The group must come from new, since a unique_ptr will delete it. A pointer already held is
// ignored, because two owners would delete it twice.
void CZvkUserInfo::AddCF_AccountGroup(CZvkCF_AccountGroup* group) {
  if (group == nullptr) return;
  for (const auto& held : m_CFGroups)
    if (held.get() == group) return;  // owned once
  m_CFGroups.emplace_back(group);
}

std::u16string CZvkUserInfo::GetGlobalGroupList() const {
  std::u16string out;
  for (const auto& group : m_CFGroups) out += group->m_strGroupName + u";";
  return out;
}

std::u16string CZvkUserInfo::GetGlobalGroupAccListByIndex(int index) {
  CZvkCF_AccountGroup* group = GetCF_AccountGroup(index);
  return group != nullptr ? GroupAccountList(*group) : std::u16string();
}

std::u16string CZvkUserInfo::GetGlobalGroupAccListByName(const std::u16string& name) {
  CZvkCF_AccountGroup* group = GetCF_AccountGroup(name);
  return group != nullptr ? GroupAccountList(*group) : std::u16string();
}

// The account searches below look in one group, not in all: the one named kLookupGroupName, or the
// first when that name is absent. Null means there are no groups.
CZvkCF_AccountGroup* CZvkUserInfo::LookupGroup() {
  if (CZvkCF_AccountGroup* all = GetCF_AccountGroup(std::u16string(kLookupGroupName))) return all;
  return m_CFGroups.empty() ? nullptr : m_CFGroups.front().get();
}

// Numbers are compared without dashes, so "12-34" is looked up as "1234". The lookup group comes
// first; the direct accounts are tried only when it has no hit and the run level is 18.
CCommodityFuturesAccountInfo* CZvkUserInfo::FindCF_AccountInfo(const std::u16string& number) {
  const std::u16string wanted = zvk::WithoutDashes(number);
  if (CZvkCF_AccountGroup* group = LookupGroup())
    if (CCommodityFuturesAccountInfo* hit = group->FindAccountInfo(wanted)) return hit;
  if (GetRunLevelAsInt() != kDirectAccountsRunLevel) return nullptr;
  for (const auto& account : m_CFDirectAccounts)
    if (account->PlainNumber() == wanted) return account.get();
  return nullptr;
}

CCommodityFuturesAccountInfo* CZvkUserInfo::FindCF_AccountID(std::u16string_view id) {
  if (CZvkCF_AccountGroup* group = LookupGroup())
    if (CCommodityFuturesAccountInfo* hit = group->FindAccountID(id)) return hit;
  if (GetRunLevelAsInt() != kDirectAccountsRunLevel) return nullptr;
  for (const auto& account : m_CFDirectAccounts)
    if (zvk::FieldText(account->m_Info.szAccountID) == id) return account.get();
  return nullptr;
}

int CZvkUserInfo::GetCF_AccCert(const std::u16string& number) {
  CCommodityFuturesAccountInfo* account = FindCF_AccountInfo(number);
  return account != nullptr ? account->IsCertified() : 0;
}

std::u16string CZvkUserInfo::GetCF_AccInfo(int selector, const std::u16string& key) {
  // For this selector the key is an account ID and the answer is a number; for the others the key
  // is the account number.
  if (selector == AccountInfo_AccountNo) {
    CCommodityFuturesAccountInfo* account = FindCF_AccountID(key);
    return account != nullptr ? std::u16string(account->PlainNumber()) : std::u16string();
  }
  CCommodityFuturesAccountInfo* account = FindCF_AccountInfo(key);
  if (account == nullptr) return {};
  const _TCommodityFuturesAccountInfo& info = account->m_Info;
  std::u16string value;
  if (selector == AccountInfo_Rate)
    value = zvk::FieldText(info.szRate);
  else if (selector == AccountInfo_IdBpType)
    value = zvk::FieldText(info.szIdBpType);
  else if (!SharedAccountAttribute(info, selector, value))
    return {};
  return std::u16string(zvk::WithoutTrailingSpaces(value));
}

// Works only at run level 18 and stores a copy, so the caller's object is not kept. For a number
// already held, only the certification flag is updated; the other data stay as they were.
void CZvkUserInfo::SetCF_AccInfoDirect(CCommodityFuturesAccountInfo* account) {
  if (account == nullptr || GetRunLevelAsInt() != kDirectAccountsRunLevel) return;
  const std::u16string number(account->PlainNumber());
  for (const auto& held : m_CFDirectAccounts) {
    if (held->PlainNumber() != number) continue;
    held->SetCertified(account->IsCertified());
    return;
  }
  auto copy = std::make_unique<CCommodityFuturesAccountInfo>();
  copy->SetData(account->GetData());
  m_CFDirectAccounts.push_back(std::move(copy));
}
