/*
 * Takes over the record of a login, clears it again and answers questions about run level, user
 * kind and master key from the fields it keeps. SetUserInfo is the way in: it copies the user
 * fields before it rebuilds the account lists, because the test for a customer reads the new run
 * level. The object is shared by the whole process, and its constructor installs the hook that
 * drops the recent futures account when that account is deleted.
 */
#include "session/user/user_info.h"

#include <cstring>

#include "platform/singletons.h"
#include "session/codes/wide_field.h"

namespace {

// Lengths without the terminator, one less than the arrays they belong to: 14 for
// szServerTime[15], 3 for szSecureCard[4].
constexpr std::size_t kServerTimeChars = 14;
constexpr std::size_t kShortFieldChars = 3;
constexpr std::size_t kMacChars = 12;
constexpr std::size_t kDiskSerialChars = 20;

std::u16string_view RunLevelPrefix(const TZvkUserFields& fields) {
  return zvk::FieldText(fields.szRunLevel).substr(0, 2);
}

}  // namespace

CUserInfo::CUserInfo() { Clear(); }

CUserInfo::~CUserInfo() = default;

void CUserInfo::Clear() {
  // Only the plain base part is zeroed as bytes. The whole object also holds a virtual table
  // pointer, which zeroing would destroy, and the accounts are reset by assignment instead.
  zvk::ZeroBytes(static_cast<TZvkUserFields&>(*this));
  nAccountCount = 0;
  for (CAccountInfo& account : Accounts) account = CAccountInfo();
  zvk::ZeroBytes(szPhysicalMAC);
  zvk::ZeroBytes(szHDSerialNumber);
  chMachineAuth = 0;
  chAdditionalAuth = 0;
  nEngMode = 0;
  nMotuMode = 0;
  nGlobalHTS = 0;
}

CZvkUserInfo* CZvkUserInfo::GetInstance() { return &platform::Singleton<CZvkUserInfo>::Instance(); }

CZvkUserInfo* CZvkUserInfo::TryInstance() { return platform::Singleton<CZvkUserInfo>::TryInstance(); }

extern "C" CZvkUserInfo* ZvkGetUserInfo() { return CZvkUserInfo::GetInstance(); }

CZvkUserInfo::CZvkUserInfo() {
  // Whichever instance is made first; the hook asks the process-wide one.
  SetCFAccountDeleteHook([](const CCommodityFuturesAccountInfo* account) {
    if (CZvkUserInfo* user = CZvkUserInfo::TryInstance()) user->ForgetCFAccount(account);
  });
}

CZvkUserInfo::~CZvkUserInfo() {
  // The groups and direct accounts go with their owners below; nothing of them is recent any more.
  m_pCFRecentAccount = nullptr;
  InitAccountList();
  m_CFGroups.clear();
  m_CFDirectAccounts.clear();
}

void CZvkUserInfo::SetUserInfo(const _TUserInfo* record) {
  if (record == nullptr) return;
  // The cast limits the assignment to the shared base fields; the account count and the records
  // follow separately, after checks.
  static_cast<TZvkUserFields&>(m_UserInfo) = *record;
  zvk::TrimTrailingSpaces(m_UserInfo.szUserName);
  zvk::TrimTrailingSpaces(m_UserInfo.szUserPassword);
  int count = record->nAccountCount;
  // The count is forced into 0 to 400 before the loop, as both account arrays have 400 slots: -1
  // becomes 0 and 450 becomes 400.
  if (count < 0) count = 0;
  if (count > kMaxAccounts) count = kMaxAccounts;
  m_UserInfo.nAccountCount = count;
  for (int i = 0; i < count; ++i) {
    m_UserInfo.Accounts[i].m_Info = record->Accounts[i];
    zvk::TrimTrailingSpaces(m_UserInfo.Accounts[i].m_Info.szAccountPWD);
  }
  // The terminators of both fields stay as they were.
  std::memcpy(m_UserInfo.szPhysicalMAC, record->szPhysicalMAC, kMacChars * sizeof(char16_t));
  std::memcpy(m_UserInfo.szHDSerialNumber, record->szHDSerialNumber, kDiskSerialChars * sizeof(char16_t));
  InitAccountList();
  if (IsCustomer()) SetAccountList();
}

// Resets the user fields and the account table; the master key, the foreign-stock texts and the
// futures groups stay.
void CZvkUserInfo::Init() { m_UserInfo.Clear(); }

std::u16string CZvkUserInfo::Dump() const {
  const CUserInfo& u = m_UserInfo;
  std::u16string out = u"UserID=" + std::u16string(zvk::FieldText(u.szUserID)) +
                       u" UserName=" + std::u16string(zvk::FieldText(u.szUserName)) +
                       u" UserPassword=*** JuminNum=*** RunLevel=" + std::u16string(zvk::FieldText(u.szRunLevel)) +
                       u" Server=" + std::u16string(zvk::FieldText(u.szServerIP)) + u" Accounts=";
  for (int i = 0; i < u.nAccountCount; ++i) {
    const _TAccountInfo& a = u.Accounts[i].m_Info;
    out += u"[" + std::u16string(zvk::FieldText(a.szAccountNo)) + u" " +
           std::u16string(zvk::FieldText(a.szAccountType)) + u" PWD=***]";
  }
  return out;
}

int CZvkUserInfo::GetRunLevelAsInt() const {
  std::u16string_view level = zvk::FieldText(m_UserInfo.szRunLevel);
  // "0b" in either case stands for 21; the digit loop would stop at the letter and give 0.
  // Otherwise the leading digits count: "12" gives 12, "1x" gives 1 and an empty field gives 0.
  if (level.size() == 2 && level[0] == u'0' && (level[1] == u'b' || level[1] == u'B')) return 21;
  int value = 0;
  for (char16_t c : level) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
  }
  return value;
}

void CZvkUserInfo::SetServerTime(const std::u16string& time) {
  zvk::SetField(m_UserInfo.szServerTime, std::u16string_view(time).substr(0, kServerTimeChars));
}

void CZvkUserInfo::SetSecureCard(const std::u16string& text) {
  zvk::SetField(m_UserInfo.szSecureCard, std::u16string_view(text).substr(0, kShortFieldChars));
}

void CZvkUserInfo::SetEmergency(const std::u16string& text) {
  zvk::SetField(m_UserInfo.szEmergency, std::u16string_view(text).substr(0, kShortFieldChars));
}

int CZvkUserInfo::IsCustomer() const {
  std::u16string_view level = RunLevelPrefix(m_UserInfo);
  for (std::u16string_view customer : {u"12", u"13", u"14", u"15", u"20"})
    if (level == customer) return 1;
  return 0;
}

// Level 15 is also in the list of IsCustomer, so such a user counts as both.
int CZvkUserInfo::IsExperienceMode() const { return RunLevelPrefix(m_UserInfo) == u"15" ? 1 : 0; }

int CZvkUserInfo::GetUserKind() const {
  // The comparison includes the trailing blank, which SetUserInfo does not trim from this field. A
  // bare "0" would fall through to 8.
  std::u16string_view kind = zvk::FieldText(m_UserInfo.szJijumGubun);
  if (kind == u"0 ") return 1;
  if (kind == u"9 ") return 2;
  return 8;
}

void CZvkUserInfo::SetMasterKey(const std::u16string& key) {
  m_strMasterKey = key;
  m_bMasterKeySet = true;
}

int CZvkUserInfo::IsMasterKey(const std::u16string& key) const {
  // Until SetMasterKey has run no key matches, not even an empty one.
  return m_bMasterKeySet && key == m_strMasterKey ? 1 : 0;
}

void CZvkUserInfo::SetForeignStockCfg(const std::u16string& agree, const std::u16string& siseAgree,
                                      const std::u16string& siseSubscription) {
  m_strForeignStockAgree = agree;
  m_strForeignStockSiseAgree = siseAgree;
  m_strForeignStockSiseSubscription = siseSubscription;
}
