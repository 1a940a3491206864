/*
 * Keeps the accounts in three parallel pictures: an owning list in order of arrival, a dictionary
 * by account number and a JSON object for display. Adding an account writes all three, and
 * clearing empties them together. The default account is a position in the owning list, so
 * choosing one by number first resolves to an index, and the password calls then act on the
 * account that index reaches.
 */
#include "app/hts/accounts.h"

#include <nlohmann/json.hpp>

#include "app/hts/hts_settings.h"
#include "app/hts/run_params.h"
#include "platform/singletons.h"

namespace Hts::Quorel::Accounts {

namespace {

// A separator goes only inside the number: a short number keeps its digits as they are.
void InsertDash(std::string& text, size_t position) {
  if (position < text.size()) text.insert(position, 1, '-');
}

}  // namespace

TMyAccount::TMyAccount(TMyAccounts* AOwner, std::string AAccId, std::string AAccName)
    : FOwner(AOwner),
      FAccId(std::move(AAccId)),
      FAccName(std::move(AAccName)),
      FFormatedAccId(FormatAccId(FAccId)) {}

TMyAccount::~TMyAccount() {
  if (FOwner) FOwner->Forget(this);
}

// The right dash goes in first, so the left position still counts from the plain number:
// 12345678901 becomes 12345-678901, then 123-45-678901. An even length cuts at 8 and 4, so eight
// digits give 1234-5678 with no trailing dash.
std::string TMyAccount::FormatAccId(const std::string& AAccId) {
  std::string text = AAccId;
  if (text.empty()) return text;
  if (text.size() % 2 == 1) {
    InsertDash(text, 5);
    InsertDash(text, 3);
  } else {
    InsertDash(text, 8);
    InsertDash(text, 4);
  }
  return text;
}

TMyAccounts& MyAccounts() { return platform::Singleton<TMyAccounts>::Instance(); }

TMyAccounts::TMyAccounts() : FJO(std::make_unique<TJsonObject>(TJsonObject::object())) {}

TMyAccounts::~TMyAccounts() { Clear(); }

void TMyAccounts::Forget(TMyAccount* AAccount) {
  // Searches by pointer, not by number: after a duplicate number the key belongs to the newer
  // account, and the end of the older one must not remove it.
  for (auto it = FDic.begin(); it != FDic.end(); ++it) {
    if (it->second == AAccount) {
      FDic.erase(it);
      break;
    }
  }
}

TMyAccount* TMyAccounts::NewAccount(const std::string& AAccId, const std::string& AAccName) {
  FList.push_back(std::make_unique<TMyAccount>(this, AAccId, AAccName));
  TMyAccount* account = FList.back().get();
  FDic[AAccId] = account;
  TJsonObject& list = (*FJO)["+"];
  if (!list.is_array()) list = TJsonObject::array();
  list.push_back(
      {{"accid", AAccId}, {"accname", AAccName}, {"accidfmt", account->FormattedAccId()}});
  return account;
}

// FDefaultAccIndex is kept, so a refilled list has the same position selected until a setter
// changes it.
void TMyAccounts::Clear() {
  while (!FList.empty()) {
    std::unique_ptr<TMyAccount> account = std::move(FList.back());
    FList.pop_back();
    account.reset();
  }
  FDic.clear();
  *FJO = TJsonObject::object();
}

// Positions follow the map's sorted account numbers, not the list order that the default index
// uses.
TMyAccount* TMyAccounts::GetItems(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  auto it = FDic.begin();
  std::advance(it, AIndex);
  return it->second;
}

TMyAccount* TMyAccounts::DefaultAccount() const {
  if (FDefaultAccIndex < 0 || FDefaultAccIndex >= static_cast<int>(FList.size())) return nullptr;
  return FList[FDefaultAccIndex].get();
}

std::string TMyAccounts::DefaultAccId() const {
  const TMyAccount* account = DefaultAccount();
  return account ? account->AccId() : std::string();
}

void TMyAccounts::SetDefaultAccId(const std::string& Value) {
  int index = -1;
  for (int i = 0; i < static_cast<int>(FList.size()); ++i) {
    if (FList[i]->AccId() == Value) index = i;
  }
  // An unknown number falls back to the first account; with an empty list the index stays and the
  // JSON gets an empty selection.
  if (index < 0 && !FList.empty()) index = 0;
  if (index >= 0) SetDefaultAccIndex(index);
  (*FJO)["accid_selected"] = DefaultAccId();
}

void TMyAccounts::SetDefaultAccIndex(int Value) {
  if (Value < static_cast<int>(FList.size())) FDefaultAccIndex = Value;
}

std::string TMyAccounts::DefaultAccPwd() const {
  const TMyAccount* account = DefaultAccount();
  if (!account) return {};
  if (RunParams::RunParams().HtsServerType() == Common::TQuorelServerType::qstSimul) {
    return HtsSettings().SimulAccountPwd;
  }
  return account->AccPwd();
}

void TMyAccounts::SetDefaultAccPwd(const std::string& Value) {
  if (TMyAccount* account = DefaultAccount()) account->SetAccPwd(Value);
}

}  // namespace Hts::Quorel::Accounts
