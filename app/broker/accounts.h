#pragma once
// The broker accounts of the signed-in user and the default account, whose verified password
// opens the gated requests. The account password is kept in memory only: the JSON form writes it
// redacted and never reads it back. User-interface thread only.

#include <memory>
#include <string>

#include "app/broker/open_api_hashed_list.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

namespace OpenApi::Data::Accounts {

class TAccount {
 public:
  using TOpenApiEventByRef = void;

  std::string AcctNo;  // the key
  std::string AcctName;
  std::string AcctNickName;
  std::string AcctNoForDisp;  // as the broker shows it
  std::string AcctPwd;        // once entered
  bool IsVerified = false;    // the broker accepted AcctPwd
  platform::TDateTime LocalTimeStamp = 0;
};

using TAccountPtr = std::shared_ptr<TAccount>;

class TAccounts : public Module::HashedList::TOpenApiHashedList<TAccount> {
 public:
  explicit TAccounts(bool eventEnabled) : TOpenApiHashedList(eventEnabled) {}

  // The stored default; when none is stored, the first account's number becomes it (and stays,
  // also when that account leaves). Empty for an empty list without a stored default.
  const std::string& DefaultAcctNo() const;
  void SetDefaultAcctNo(const std::string& value);
  // The account of DefaultAcctNo, or null.
  TAccountPtr DefaultAccount() const;

  // Empty (false) without a default account; the setters change nothing then.
  std::string DefaultAcctPwd() const;
  void SetDefaultAcctPwd(const std::string& value);
  bool IsDefaultAcctPwdVerified() const;
  // false forgets the default account's password and its verification; true marks it verified.
  void SetIsDefaultAcctPwdVerified(bool value);

  std::string GetAcctPwd(const std::string& acctNo) const;
  bool IsAcctPwdVerified(const std::string& acctNo) const;
  // Stores both when the account exists; posts nothing.
  void UpdateAcctPwd(const std::string& acctNo, const std::string& acctPwd, bool isVerified);

 protected:
  std::string Key(const TAccount& item) const override { return item.AcctNo; }

 private:
  mutable std::string FDefaultAcctNo;  // the fallback is stored on first read
};

void to_json(TJsonBaseObject& j, const TAccount& v);
void from_json(const TJsonBaseObject& j, TAccount& v);

}  // namespace OpenApi::Data::Accounts
