#pragma once
// The broker accounts of the signed-in user for the HTS-mode engine: refilled by the session after
// every login, read by the request queue's account gate and builders. The list owns its accounts;
// a JSON picture of them is kept for display. User-interface thread only; no locks.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/json_types.h"

namespace Hts::Quorel::Accounts {

class TMyAccounts;

class TMyAccount {
 public:
  TMyAccount(TMyAccounts* AOwner, std::string AAccId, std::string AAccName);
  ~TMyAccount();
  TMyAccount(const TMyAccount&) = delete;
  TMyAccount& operator=(const TMyAccount&) = delete;

  // The number with separators: 3-2-6 digits for 11, 4-4-2 for 10.
  static std::string FormatAccId(const std::string& AAccId);

  const std::string& AccId() const { return FAccId; }
  const std::string& AccName() const { return FAccName; }
  void SetAccName(std::string Value) { FAccName = std::move(Value); }
  const std::string& FormattedAccId() const { return FFormatedAccId; }
  const std::string& AccPwd() const { return FAccPwd; }
  void SetAccPwd(std::string Value) { FAccPwd = std::move(Value); }

 private:
  friend class TMyAccounts;
  TMyAccounts* FOwner;
  std::string FAccId;
  std::string FAccName;
  std::string FFormatedAccId;
  std::string FAccPwd;
};

class TMyAccounts {
 public:
  TMyAccounts();
  ~TMyAccounts();
  TMyAccounts(const TMyAccounts&) = delete;
  TMyAccounts& operator=(const TMyAccounts&) = delete;

  TMyAccount* NewAccount(const std::string& AAccId, const std::string& AAccName);
  void Clear();
  // By position among the dictionary's accounts; null outside 0 to Count() - 1.
  TMyAccount* GetItems(int AIndex) const;
  int Count() const { return static_cast<int>(FDic.size()); }

  TMyAccount* DefaultAccount() const;
  std::string DefaultAccId() const;
  void SetDefaultAccId(const std::string& Value);
  int DefaultAccIndex() const { return FDefaultAccIndex; }
  void SetDefaultAccIndex(int Value);
  // The simulation account's password while the simulation server is selected.
  std::string DefaultAccPwd() const;
  void SetDefaultAccPwd(const std::string& Value);
  bool AccPwdChecked() const { return FAccPwdChecked; }
  void SetAccPwdChecked(bool Value) { FAccPwdChecked = Value; }
  const TJsonObject& JO() const { return *FJO; }

 private:
  friend class TMyAccount;
  void Forget(TMyAccount* AAccount);

  std::map<std::string, TMyAccount*> FDic;
  std::vector<std::unique_ptr<TMyAccount>> FList;
  int FDefaultAccIndex = 0;
  bool FAccPwdChecked = false;
  std::unique_ptr<TJsonObject> FJO;
};

// The process-wide list, created on first use.
TMyAccounts& MyAccounts();

}  // namespace Hts::Quorel::Accounts
