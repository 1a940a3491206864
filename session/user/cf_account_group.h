#pragma once
// Commodity-futures accounts and the named groups the host builds of them. A group owns its
// accounts; its recent account points into the group and is forgotten with the account.
//
// Binary form: exported C++ classes with default visibility; the record keeps its field order and
// widths with char16_t arrays; texts are std::u16string by value; the account array is a
// std::vector of owning pointers.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _TCommodityFuturesAccountInfo {
  char16_t szGroupName[21];
  char16_t szAccountID[16];
  char16_t szAccountNo[13];
  char16_t szAccountOwnerName[101];
  char16_t szRate[21];
  char16_t szAccountPWD[101];
  char16_t chTypeOldNew;
  char16_t szAccountType[10];
  char16_t chOwnerGubun;
  char16_t szAccountNick[101];
  char16_t szIdBpType[6];
  int32_t nCertified;
};

class CCommodityFuturesAccountInfo {
 public:
  CCommodityFuturesAccountInfo();
  CCommodityFuturesAccountInfo(const CCommodityFuturesAccountInfo&) = default;
  CCommodityFuturesAccountInfo& operator=(const CCommodityFuturesAccountInfo&) = default;
  virtual ~CCommodityFuturesAccountInfo();

  void Init();
  void SetData(const _TCommodityFuturesAccountInfo* record);
  _TCommodityFuturesAccountInfo* GetData() { return &m_Info; }
  const char16_t* GetGroupName() const { return m_Info.szGroupName; }
  const char16_t* GetAccountNo(int withDashes);
  const char16_t* GetAccountID() const { return m_Info.szAccountID; }
  const char16_t* GetAccountPWD() const { return m_Info.szAccountPWD; }
  const char16_t* GetAccountType() const { return m_Info.szAccountType; }
  const char16_t* GetAccountNick() const { return m_Info.szAccountNick; }
  const char16_t* GetAccountOwnerName() const { return m_Info.szAccountOwnerName; }
  const char16_t* GetRate() const { return m_Info.szRate; }
  const char16_t* GetIdBpType() const { return m_Info.szIdBpType; }
  char16_t GetTypeOldNew() const { return m_Info.chTypeOldNew; }
  char16_t GetOwnerGubun() const { return m_Info.chOwnerGubun; }
  const char16_t* GetDisplayName(int nick) const;
  int IsCertified() const { return m_Info.nCertified; }
  void SetCertified(int certified) { m_Info.nCertified = certified; }

  // The number without dashes as lookups compare it (refreshes the display buffer).
  std::u16string_view PlainNumber();

  char16_t m_szAccountNoDisp[15];
  _TCommodityFuturesAccountInfo m_Info;
};

// Told of every account a group deletes, before it goes. The user information installs it when
// it is made (its recent account must not point at a deleted one), so that groups need nothing
// of the user information that holds them.
using TCFAccountDeleteHook = void (*)(const CCommodityFuturesAccountInfo* account);
void SetCFAccountDeleteHook(TCFAccountDeleteHook hook);

class CZvkCF_AccountGroup {
 public:
  CZvkCF_AccountGroup() = default;
  CZvkCF_AccountGroup(const CZvkCF_AccountGroup&) = delete;
  CZvkCF_AccountGroup& operator=(const CZvkCF_AccountGroup&) = delete;
  // Deletes every account of the group.
  virtual ~CZvkCF_AccountGroup();

  // Nonzero: deletes every account; in any case the group is emptied and its recent account
  // forgotten.
  void Init(int deleteAccounts);
  std::u16string GetGroupName() const { return m_strGroupName; }
  void SetGroupName(const std::u16string& name) { m_strGroupName = name; }
  std::vector<std::unique_ptr<CCommodityFuturesAccountInfo>>* GetAccountInfoList() { return &m_Accounts; }
  int GetCount() const { return static_cast<int>(m_Accounts.size()); }
  // 0 when the group holds the number already (the caller keeps the account); otherwise the group
  // takes the account, at the end (append) or the front, and answers 1.
  int AddAccountInfo(CCommodityFuturesAccountInfo* account, int append);
  int MoveToFirstIndex(CCommodityFuturesAccountInfo* account);
  CCommodityFuturesAccountInfo* FindAccountInfo(std::u16string_view number);
  std::u16string FindAccountNum(std::u16string_view text, int tailLength);
  CCommodityFuturesAccountInfo* FindAccountID(std::u16string_view id);
  void SetRecentAccount(std::u16string_view number);
  CCommodityFuturesAccountInfo* GetRecentAccount() const { return m_pRecent; }
  void ClearAllCert(std::u16string_view number);

  CCommodityFuturesAccountInfo* m_pRecent = nullptr;
  std::vector<std::unique_ptr<CCommodityFuturesAccountInfo>> m_Accounts;
  std::u16string m_strGroupName;

 private:
  void DeleteAccounts();
};
