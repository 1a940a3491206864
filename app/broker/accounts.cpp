/*
 * Holds the account lookups and the JSON form. The default account is kept as a number, not a
 * pointer: the methods for the default account resolve it through DefaultAcctNo and Find on each
 * call, so passwords and flags live only in the TAccount objects. A number that matches no account
 * gives null, which the getters turn into an empty text or false and the setters into no change.
 */
#include "app/broker/accounts.h"

#include "app/broker/open_api_json.h"

namespace OpenApi::Data::Accounts {

const std::string& TAccounts::DefaultAcctNo() const {
  // With accounts A and B and nothing stored, the first read stores A's number, so a later change
  // of the list's order does not move the default. An empty list stores nothing, and the next read
  // tries again.
  if (FDefaultAcctNo.empty() && Count() > 0) FDefaultAcctNo = Items(0)->AcctNo;
  return FDefaultAcctNo;
}

void TAccounts::SetDefaultAcctNo(const std::string& value) {
  if (value != FDefaultAcctNo) FDefaultAcctNo = value;
}

TAccountPtr TAccounts::DefaultAccount() const { return Find(DefaultAcctNo()); }

std::string TAccounts::DefaultAcctPwd() const {
  TAccountPtr account = DefaultAccount();
  return account ? account->AcctPwd : std::string();
}

void TAccounts::SetDefaultAcctPwd(const std::string& value) {
  if (TAccountPtr account = DefaultAccount()) account->AcctPwd = value;
}

bool TAccounts::IsDefaultAcctPwdVerified() const {
  TAccountPtr account = DefaultAccount();
  return account && account->IsVerified;
}

void TAccounts::SetIsDefaultAcctPwdVerified(bool value) {
  TAccountPtr account = DefaultAccount();
  if (!account) return;
  if (value) {
    account->IsVerified = true;
    return;
  }
  // Password and flag go together, so DefaultAcctPwd cannot return the old password after its
  // verification was withdrawn.
  account->AcctPwd.clear();
  account->IsVerified = false;
}

std::string TAccounts::GetAcctPwd(const std::string& acctNo) const {
  TAccountPtr account = Find(acctNo);
  return account ? account->AcctPwd : std::string();
}

bool TAccounts::IsAcctPwdVerified(const std::string& acctNo) const {
  TAccountPtr account = Find(acctNo);
  return account && account->IsVerified;
}

void TAccounts::UpdateAcctPwd(const std::string& acctNo, const std::string& acctPwd,
                              bool isVerified) {
  TAccountPtr account = Find(acctNo);
  if (!account) return;
  account->AcctPwd = acctPwd;
  // The flag must belong to the password passed with it: it replaces the one that described the
  // previous password.
  account->IsVerified = isVerified;
}

void to_json(TJsonBaseObject& j, const TAccount& v) {
  j = TJsonBaseObject{{"AcctNo", v.AcctNo},
                      {"AcctName", v.AcctName},
                      {"AcctNickName", v.AcctNickName},
                      {"AcctNoForDisp", v.AcctNoForDisp},
                      {"AcctPwd", Json::RedactedSecret(v.AcctPwd)},
                      {"IsVerified", v.IsVerified},
                      {"LocalTimeStamp", v.LocalTimeStamp}};
}

// The password is not read: a dump never holds it, and a verified flag without it means nothing.
void from_json(const TJsonBaseObject& j, TAccount& v) {
  // A missing key gives the empty text or 0 named here. AcctPwd and IsVerified of v stay as they
  // were.
  v.AcctNo = j.value("AcctNo", std::string());
  v.AcctName = j.value("AcctName", std::string());
  v.AcctNickName = j.value("AcctNickName", std::string());
  v.AcctNoForDisp = j.value("AcctNoForDisp", std::string());
  v.LocalTimeStamp = j.value("LocalTimeStamp", 0.0);
}

}  // namespace OpenApi::Data::Accounts
