#pragma once
// The signed-in user's information: one process-wide CZvkUserInfo, made on first use and freed
// by the platform's singleton registry. It holds the user fields of the last login, the account
// table and its 70 lists, the commodity-futures groups and the flags the host sets. Nothing is
// kept in a file. No lock: the login path and the host use it one call at a time.
//
// Binary form: exported C++ classes with default visibility; the records keep their field order
// and widths with char16_t arrays for the wide fields (the 32-bit layout is not reproduced); the
// framework's wide string is std::u16string by value; the Disp members answer the same values as
// std::u16string, and their Booleans as short -1/0 (there is no automation here).
// ZvkGetUserInfo is extern "C". Password, personal number and account passwords stay readable
// through their getters but never appear in a dump.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "session/codes/file_io.h"
#include "session/user/account_info.h"
#include "session/user/cf_account_group.h"

namespace platform {
template <class T>
class Singleton;
}

inline constexpr int kMaxAccounts = 400;

// The user fields of _TUserInfo from szUserID to szServerUserID, in the same order and widths.
struct TZvkUserFields {
  char16_t szUserID[16];
  char16_t szServerIP[16];
  char16_t szServerIP2[16];
  char16_t szAutoProtocol[4];
  int32_t nAutoMode;
  int32_t nNetPort;
  int32_t nAutoPort;
  char16_t szServerTime[15];
  char16_t szJijumGubun[3];
  char16_t szJuminNum[14];
  char16_t szCustomerID[11];
  char16_t szUserName[41];
  char16_t szUserPassword[101];
  char16_t szRunLevel[3];
  char16_t szJijumCode[6];
  char16_t szBujumCode[4];
  char16_t szChurijumCode[6];
  char16_t chReserved;
  char16_t szAuxNumber[4];
  int16_t nAuxNumber;
  char16_t szAuxText[20];
  char16_t szCertDN[301];
  char16_t szCertSn[16];
  char16_t chCertFlag;
  int32_t nUserCert;
  char16_t szSecureCard[4];
  int32_t nMaxLoginCount;
  int32_t nLoginCount;
  char16_t chExtraFlag;
  char16_t szEmergency[4];
  char16_t szServerUserID[9];
};

// The record the login hands over: the user fields, then the account records.
struct _TUserInfo : TZvkUserFields {
  int32_t nAccountCount;
  _TAccountInfo Accounts[kMaxAccounts];
  char16_t szReserved[101];
  char16_t szPhysicalMAC[13];
  char16_t szHDSerialNumber[21];
  char16_t szReserved2[3];
};

class CUserInfo : public TZvkUserFields {
 public:
  CUserInfo();
  CUserInfo(const CUserInfo&) = default;
  CUserInfo& operator=(const CUserInfo&) = default;
  virtual ~CUserInfo();

  // Clears every field and empties the accounts.
  void Clear();

  int32_t nAccountCount;
  CAccountInfo Accounts[kMaxAccounts];
  char16_t szPhysicalMAC[13];
  char16_t szHDSerialNumber[21];
  char16_t chMachineAuth;
  char16_t chAdditionalAuth;
  int32_t nEngMode;
  int32_t nMotuMode;
  int32_t nGlobalHTS;
};

struct ManagerCertEntry {
  std::u16string account;
  int flag = 0;
};

class CZvkUserInfo : public CZvkFileIO {
 public:
  static CZvkUserInfo* GetInstance();
  // The object if it exists; never makes it.
  static CZvkUserInfo* TryInstance();

  CZvkUserInfo(const CZvkUserInfo&) = delete;
  CZvkUserInfo& operator=(const CZvkUserInfo&) = delete;

  // Record and initialisation.
  CUserInfo* GetUserInfo() { return &m_UserInfo; }
  // Takes the login reply's record; an account count beyond the table stops at 400.
  void SetUserInfo(const _TUserInfo* record);
  void Init();
  // A diagnostic text of the user fields; secrets are shown as "***".
  std::u16string Dump() const;

  // User fields.
  const char16_t* GetUserID() const { return m_UserInfo.szUserID; }
  std::u16string DispGetUserID() const { return m_UserInfo.szUserID; }
  const char16_t* GetUserPassword() const { return m_UserInfo.szUserPassword; }
  std::u16string DispGetUserPassword() const { return m_UserInfo.szUserPassword; }
  const char16_t* GetUserName() const { return m_UserInfo.szUserName; }
  std::u16string DispGetUserName() const { return m_UserInfo.szUserName; }
  const char16_t* GetRunLevel() const { return m_UserInfo.szRunLevel; }
  std::u16string DispGetRunLevel() const { return m_UserInfo.szRunLevel; }
  int GetRunLevelAsInt() const;
  std::u16string GetCustomerID() const { return m_UserInfo.szCustomerID; }
  std::u16string DispGetCustomerID() const { return m_UserInfo.szCustomerID; }
  const char16_t* GetJuminNum() const { return m_UserInfo.szJuminNum; }
  std::u16string DispGetJuminNum() const { return m_UserInfo.szJuminNum; }
  const char16_t* GetServerIP() const { return m_UserInfo.szServerIP; }
  std::u16string GetServerTime() const { return m_UserInfo.szServerTime; }
  std::u16string DispGetServerDate() const { return m_UserInfo.szServerTime; }
  void SetServerTime(const std::u16string& time);
  long GetNetPort() const { return m_UserInfo.nNetPort; }
  long GetAutoPort() const { return m_UserInfo.nAutoPort; }
  long GetAutoMode() const { return m_UserInfo.nAutoMode; }
  int GetMaxLoginCount() const { return m_UserInfo.nMaxLoginCount; }
  int DispGetMaxLoginCount() const { return GetMaxLoginCount(); }
  void SetMaxLoginCount(int count) { m_UserInfo.nMaxLoginCount = count; }
  long GetLoginCount() const { return m_UserInfo.nLoginCount; }
  void SetLoginCount(long count) { m_UserInfo.nLoginCount = static_cast<int32_t>(count); }
  const char16_t* GetJijumGubun() const { return m_UserInfo.szJijumGubun; }
  const char16_t* GetJijumCode() const { return m_UserInfo.szJijumCode; }
  std::u16string DispGetJijumCode() const { return m_UserInfo.szJijumCode; }
  const char16_t* GetBujumCode() const { return m_UserInfo.szBujumCode; }
  std::u16string DispGetBujumCode() const { return m_UserInfo.szBujumCode; }
  const char16_t* GetChurijumCode() const { return m_UserInfo.szChurijumCode; }
  std::u16string DispGetChurijumCode() const { return m_UserInfo.szChurijumCode; }
  long GetUserCert() const { return m_UserInfo.nUserCert; }
  void SetUserCert(long code) { m_UserInfo.nUserCert = static_cast<int32_t>(code); }
  std::u16string GetCertDN() const { return m_UserInfo.szCertDN; }
  std::u16string DispGetCertDn() const { return m_UserInfo.szCertDN; }
  std::u16string GetCertSn() const { return m_UserInfo.szCertSn; }
  std::u16string DispGetCertSn() const { return m_UserInfo.szCertSn; }
  std::u16string GetCertFlag() const { return std::u16string(1, m_UserInfo.chCertFlag); }
  std::u16string GetSecureCard() const { return m_UserInfo.szSecureCard; }
  void SetSecureCard(const std::u16string& text);
  std::u16string GetEmergency() const { return m_UserInfo.szEmergency; }
  void SetEmergency(const std::u16string& text);

  // Classification of the user.
  int IsCustomer() const;
  short DispIsCustomer() const { return static_cast<short>(IsCustomer()); }
  int IsExperienceMode() const;
  int GetUserKind() const;
  int DispGetUserKind() const { return GetUserKind(); }
  int GetCustLevel() const { return 0; }
  int DispGetCustLevel() const { return 0; }

  // Keys, authentication flags and modes.
  void SetMasterKey(const std::u16string& key);
  void DispSetMasterKey(const char16_t* key) { SetMasterKey(key != nullptr ? key : u""); }
  // False while no master key has been set.
  int IsMasterKey(const std::u16string& key) const;
  short DispIsMasterKey(const char16_t* key) const { return IsMasterKey(key != nullptr ? key : u"") ? -1 : 0; }
  std::u16string GetSmKey() const { return {}; }
  std::u16string DispGetSmKey() const { return {}; }
  long IsValidCertPassword(const std::u16string& password) const { return 0; }
  long DispIsValidCertPassword(const char16_t* password) const { return 0; }
  // 1 when the typed password matches the stored text (plain or one of the hashed forms).
  int QueryValidPwd(const std::u16string& typed, const std::u16string& stored) const;
  std::u16string GetPhysicalMAC() const { return m_UserInfo.szPhysicalMAC; }
  std::u16string GetHDSerialNumber() const { return m_UserInfo.szHDSerialNumber; }
  std::u16string DispGetHDSerialNumber() const { return m_UserInfo.szHDSerialNumber; }
  void SetMachineAuth(const std::u16string& text) { m_UserInfo.chMachineAuth = text.empty() ? 0 : text[0]; }
  void DispSetMachineAuth(const char16_t* text) { SetMachineAuth(text != nullptr ? text : u""); }
  std::u16string GetMachineAuth() const { return std::u16string(1, m_UserInfo.chMachineAuth); }
  std::u16string DispGetMachineAuth() const { return GetMachineAuth(); }
  void SetAdditionalAuth(const std::u16string& text) { m_UserInfo.chAdditionalAuth = text.empty() ? 0 : text[0]; }
  void DispSetAdditionalAuth(const char16_t* text) { SetAdditionalAuth(text != nullptr ? text : u""); }
  std::u16string GetAdditionalAuth() const { return std::u16string(1, m_UserInfo.chAdditionalAuth); }
  std::u16string DispGetAdditionalAuth() const { return GetAdditionalAuth(); }
  void SetEngMode(int mode) { m_UserInfo.nEngMode = mode; }
  int IsEngMode() const { return m_UserInfo.nEngMode; }
  void SetMotuMode(int mode) { m_UserInfo.nMotuMode = mode; }
  int IsMotu() const { return m_UserInfo.nMotuMode; }
  void SetGlobalHTS(int mode) { m_UserInfo.nGlobalHTS = mode; }
  int IsGlobalHTS() const { return m_UserInfo.nGlobalHTS; }
  short DispIsGlobalHts() const { return static_cast<short>(m_UserInfo.nGlobalHTS & 0xFFFF); }

  // Foreign-stock agreements.
  void SetForeignStockCfg(const std::u16string& agree, const std::u16string& siseAgree,
                          const std::u16string& siseSubscription);
  std::u16string GetForeignStock_Agree() const { return m_strForeignStockAgree; }
  std::u16string GetForeignStock_SiseAgree() const { return m_strForeignStockSiseAgree; }
  std::u16string GetForeignStock_SiseSubscription() const { return m_strForeignStockSiseSubscription; }

  // Accounts and their lists.
  long GetAccountCount() const { return m_UserInfo.nAccountCount; }
  CAccountInfo* GetAccountInfoByIndex(int index);
  int AddUserAccForEmp(const _TAccountInfo* record);
  std::vector<CAccountInfo*>* GetAccountList(int type);
  void InitAccountList();
  std::u16string GetRecentAccount(int type);
  void SetRecentAccount(int type, const std::u16string& number);
  void ClearAccCert(int type, const std::u16string& number);
  void SetForeignAccList(const std::u16string& text);
  CAccountInfo* FindAccountInfo(const std::u16string& number);
  int GetAccCert(const std::u16string& number);
  int SetAccCert(const std::u16string& number, int certified);
  std::u16string GetAccInfo(int selector, const std::u16string& key);
  int SetAccInfo(int selector, const std::u16string& number, const std::u16string& value);
  std::u16string GetAccList(int type);
  int SetSalesAccount(const std::u16string& number, const std::u16string& id, const std::u16string& productCode,
                      const std::u16string& kind, const std::u16string& password, const std::u16string& ownerName,
                      int type, const std::u16string& mark, int& merged, int noRefile);
  int GetManagerCert(const std::u16string& account) const;
  short DispGetManagerCert(const char16_t* account) const {
    return GetManagerCert(account != nullptr ? account : u"") ? -1 : 0;
  }
  void SetManagerCert(const std::u16string& account, int flag);
  void DispSetManagerCert(const char16_t* account, short flag) {
    SetManagerCert(account != nullptr ? account : u"", flag != 0 ? 1 : 0);
  }

  // Commodity-futures groups.
  void InitCF_AccountGroup(int count);
  int GetCF_AccountGroupCount() const { return static_cast<int>(m_CFGroups.size()); }
  CZvkCF_AccountGroup* GetCF_AccountGroup(int index);
  CZvkCF_AccountGroup* GetCF_AccountGroup(const std::u16string& name);
  int GetCF_DeleteGroup(const std::u16string& name);
  // The object takes the group.
  void AddCF_AccountGroup(CZvkCF_AccountGroup* group);
  std::u16string GetGlobalGroupList() const;
  std::u16string DispGetGlobalGroupList() const { return GetGlobalGroupList(); }
  std::u16string GetGlobalGroupAccListByIndex(int index);
  std::u16string DispGetGlobalAccListByIndex(int index) { return GetGlobalGroupAccListByIndex(index); }
  std::u16string GetGlobalGroupAccListByName(const std::u16string& name);
  std::u16string DispGetGlobalAccListByName(const char16_t* name) {
    return GetGlobalGroupAccListByName(name != nullptr ? name : u"");
  }
  CCommodityFuturesAccountInfo* FindCF_AccountInfo(const std::u16string& number);
  int GetCF_AccCert(const std::u16string& number);
  std::u16string GetCF_AccInfo(int selector, const std::u16string& key);
  CCommodityFuturesAccountInfo* GetCF_RecentAccount() const { return m_pCFRecentAccount; }
  void SetCF_RecentAccount(CCommodityFuturesAccountInfo* account) { m_pCFRecentAccount = account; }
  void SetCF_AccInfoDirect(CCommodityFuturesAccountInfo* account);

  // A commodity-futures account is being deleted: the recent account must not point at it.
  void ForgetCFAccount(const CCommodityFuturesAccountInfo* account);

 private:
  friend class platform::Singleton<CZvkUserInfo>;
  CZvkUserInfo();
  ~CZvkUserInfo() override;

  void SetAccountList();
  int SetAccGroup(CAccountInfo* account, int& merged, int type, int noRefile);
  void SetNewBankAcc(CAccountInfo* account);
  void SetFValue(const std::u16string& key, const std::u16string& value) {}
  CAccountInfo* FindAccountID(std::u16string_view id);
  CCommodityFuturesAccountInfo* FindCF_AccountID(std::u16string_view id);
  CZvkCF_AccountGroup* LookupGroup();

  CUserInfo m_UserInfo;
  CZvkAccountList m_AccountLists[kAccountListCount];
  std::u16string m_strMasterKey;
  bool m_bMasterKeySet = false;
  std::u16string m_strForeignStockAgree;
  std::u16string m_strForeignStockSiseAgree;
  std::u16string m_strForeignStockSiseSubscription;
  std::vector<ManagerCertEntry> m_ManagerCerts;
  std::vector<std::unique_ptr<CZvkCF_AccountGroup>> m_CFGroups;
  CCommodityFuturesAccountInfo* m_pCFRecentAccount = nullptr;  // not owned
  std::vector<std::unique_ptr<CCommodityFuturesAccountInfo>> m_CFDirectAccounts;
  // The sales and staff accounts the lists point to, whatever the run level.
  std::vector<std::unique_ptr<CAccountInfo>> m_OwnedAccounts;
};

extern "C" CZvkUserInfo* ZvkGetUserInfo();
