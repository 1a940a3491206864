// The account members of the user information: filing the accounts into the 70 lists, lookups,
// attributes, recent accounts, certification, foreign, sales and staff accounts.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "session/codes/wide_field.h"
#include "session/user/user_info.h"

namespace {

// Lengths that SetSalesAccount accepts, measured after dashes and trailing spaces are removed:
// 123-45-678901 counts as 11.
constexpr std::size_t kAccountNoMinChars = 11;
constexpr std::size_t kAccountNoMaxChars = 12;
constexpr std::size_t kOwnerNameChars = 40;

// Products of family A03 that also go into the lists 57, 66, 61 and 65.
constexpr std::array<std::u16string_view, 18> kA03WideCodes = {
    u"A03010001", u"A03020001", u"A03020002", u"A03030001", u"A03030009", u"A03040002",
    u"A03040003", u"A03040004", u"A03040005", u"A03040006", u"A03040007", u"A03040008",
    u"A03040009", u"A03040010", u"A03040011", u"A03040012", u"A03030013", u"A03040024"};

bool ValidList(int type) { return type >= 0 && type < kAccountListCount; }

void Add(std::vector<int>& lists, std::initializer_list<int> more) { lists.insert(lists.end(), more); }

// The lists an account belongs to, in filing order.
std::vector<int> SelectLists(const _TAccountInfo& info) {
  const std::u16string_view code = zvk::FieldText(info.szAccountType);
  const std::u16string_view family = code.substr(0, 3);
  const char16_t kind = info.chAccountKind;
  const bool individual = info.chOwnerGubun == u'I';
  std::vector<int> lists;

  // Must be tested before its family, otherwise this product would also land in the general A01
  // lists 58, 59 and 5.
  if (code == u"A01030001") {
    lists = {67};
  } else if (family == u"A01") {
    lists = {58, 59, 5};
    if (code == u"A01010001") Add(lists, {57, 66, 61, 65, 6, 68});
    else if (code == u"A01010002") Add(lists, {57, 66, 61, 65});
    if (individual) lists.push_back(60);
    switch (kind) {
      case u'1': Add(lists, {4}); break;
      case u'2': case u'5': Add(lists, {0, 1}); break;
      case u'6': case u'8': Add(lists, {2, 1}); break;
      case u'7': case u'9': Add(lists, {3, 1, 2, 0}); break;
      default: break;
    }
  } else if (family == u"A02" || family == u"A04") {
    lists = {58, 55, 54};
    if (code == u"A02010002" || code == u"A02010006") lists.push_back(66);
  } else if (family == u"A03") {
    lists = {58, 59, 7};
    if (individual) lists.push_back(60);
    if (std::find(kA03WideCodes.begin(), kA03WideCodes.end(), code) != kA03WideCodes.end())
      Add(lists, {57, 66, 61, 65});
  } else if (family == u"A05") {
    // Products starting with A0502 get list 10 in place of the other A05 lists; the kind is not
    // looked at until the common part.
    if (code.substr(0, 5) == u"A0502") {
      lists = {10};
    } else {
      lists = {9, 65};
      if (kind == u'X') lists.push_back(13);
      else Add(lists, {55, 59, 8, kind == u'4' ? 11 : 12});
    }
  } else if (family == u"A06") {
    lists = {14};
    if (code == u"A06010001") Add(lists, {61, 65, 68});
  } else if (family == u"A07") {
    lists = {15};
  }

  // List 62 takes each account, even one with an unknown product code, so the result is never
  // empty.
  lists.push_back(62);
  if (individual) lists.push_back(51);
  // An A05 account of kind X stops here, having gained just 62 and, for an individual, 51.
  if (!(family == u"A05" && kind == u'X')) {
    if (family != u"A06" && family != u"A07") {
      lists.push_back(50);
      if (individual) Add(lists, {52, 56});
    }
    // The two excluded families differ: A06 still enters 53, while A07 skips it and enters 56 when
    // the owner is an individual.
    if (family == u"A07") {
      if (individual) lists.push_back(56);
    } else {
      lists.push_back(53);
    }
  }
  return lists;
}

// Dashes go first, so a space hidden before a final dash is also trimmed: "12345678901 -" becomes
// "12345678901".
std::u16string WithoutDashesAndTrailingSpaces(std::u16string_view number) {
  return std::u16string(zvk::WithoutTrailingSpaces(zvk::WithoutDashes(number)));
}

}  // namespace

// Returns a pointer into the object's own table, not a copy; the caller must not free it. Indexes
// outside 0 to count - 1 give null.
CAccountInfo* CZvkUserInfo::GetAccountInfoByIndex(int index) {
  if (index < 0 || index >= m_UserInfo.nAccountCount) return nullptr;
  return &m_UserInfo.Accounts[index];
}

// Appends to the login table but does not touch the 70 lists; filing is a separate step through
// SetAccountList or SetAccGroup. A null record or a full table returns 0 and changes nothing.
int CZvkUserInfo::AddUserAccForEmp(const _TAccountInfo* record) {
  if (record == nullptr || m_UserInfo.nAccountCount >= kMaxAccounts) return 0;
  CAccountInfo& entry = m_UserInfo.Accounts[m_UserInfo.nAccountCount];
  entry.m_Info = *record;
  zvk::TrimTrailingSpaces(entry.m_Info.szAccountPWD);
  ++m_UserInfo.nAccountCount;
  return 1;
}

// Hands out the live list, so changes made through the pointer change the filing itself. An
// invalid type gives null.
std::vector<CAccountInfo*>* CZvkUserInfo::GetAccountList(int type) {
  return ValidList(type) ? &m_AccountLists[type].m_Accounts : nullptr;
}

void CZvkUserInfo::InitAccountList() {
  // The lists never own what they point to; the heap accounts go here whatever the session was.
  for (CZvkAccountList& list : m_AccountLists) list.Clear();
  // Must come after the lists are cleared, because until then they may still point at these
  // accounts.
  m_OwnedAccounts.clear();
}

// Files the whole login table without a type filter. It does not empty the lists first;
// InitAccountList does that.
void CZvkUserInfo::SetAccountList() {
  for (int i = 0; i < m_UserInfo.nAccountCount && i < kMaxAccounts; ++i) {
    CAccountInfo* entry = &m_UserInfo.Accounts[i];
    if (entry->m_Info.chAccountKind == u'E') SetNewBankAcc(entry);
    int merged = 0;
    SetAccGroup(entry, merged, -1, 0);
  }
}

// Publishes the account under one shared key and two keys that contain the number. Readers must
// build those keys with the dashed form, as here.
void CZvkUserInfo::SetNewBankAcc(CAccountInfo* account) {
  const std::u16string dashed = account->GetAccountNo(1);
  SetFValue(u"Bank_NewAcc", dashed);
  SetFValue(u"E계좌-" + dashed, dashed);
  SetFValue(u"E계좌ID-" + dashed, std::u16string(zvk::FieldText(account->m_Info.szAccountID)));
}

// Returning 1 means the lists now hold this very pointer, so the account must live as long as they
// do. Returning 0 leaves it with the caller, and merged tells the two cases apart: 1 if its data
// went into an account already held, 0 if it was refused.
int CZvkUserInfo::SetAccGroup(CAccountInfo* account, int& merged, int type, int noRefile) {
  merged = 0;
  if (account == nullptr) return 0;
  std::vector<int> lists = SelectLists(account->m_Info);
  // Done before any filing, so a blank nickname shows the owner's name; the merge below relies on
  // this too.
  if (zvk::TrimWide(zvk::FieldText(account->m_Info.szAccountNick)).empty())
    zvk::SetField(account->m_Info.szAccountNick, zvk::FieldText(account->m_Info.szAccountOwnerName));
  const bool customer = IsCustomer() != 0;
  // Adding the requested type here lets a staff account pass the membership check below. Customers
  // get their foreign list from SetForeignAccList.
  if (!customer && type == AccountType_Foreign) lists.push_back(AccountType_Foreign);

  if (customer) {
    if (type != -1) return 0;
    for (int list : lists) m_AccountLists[list].AddAccountInfo(account, 1);
    return 1;
  }

  CZvkAccountList& staff = m_AccountLists[AccountType_StaffAccounts];
  if (type == -1) {
    staff.AddAccountInfo(account, 0);
    for (int list : lists) m_AccountLists[list].AddAccountInfo(account, 0);
    return 1;
  }
  // A given type works as a filter: an A07 account requested for list 5 is refused, as its lists
  // are 15, 62 and, for an individual, 51 and 56.
  if (std::find(lists.begin(), lists.end(), type) == lists.end()) return 0;
  // The staff list decides whether the number is new; a successful add means the account can go
  // into its other lists as well.
  if (staff.AddAccountInfo(account, 0)) {
    for (int list : lists) m_AccountLists[list].AddAccountInfo(account, 0);
    return 1;
  }

  // From here on the number is already held. The held object is updated and refiled, and the new
  // one is not put in any list, because the caller drops it.
  CAccountInfo* existing = staff.FindAccountInfo(std::u16string(account->PlainNumber()));
  // A copy is needed: UpdateAccountInfo may overwrite the name that is compared further down.
  const std::u16string ownerBefore(zvk::FieldText(existing->m_Info.szAccountOwnerName));
  // Fresh data is taken over when the held account has no password yet and the new one brings an
  // ID; the account then also moves to the front.
  if (zvk::FieldText(existing->m_Info.szAccountPWD).empty() && !zvk::FieldText(account->m_Info.szAccountID).empty()) {
    staff.UpdateAccountInfo(account);
    staff.MoveToFirstIndex(existing);
  }
  // A changed owner brings the new nickname along. If the held owner is A and the new record says
  // B with a blank nickname, the nickname was filled with B above, so the held account now shows
  // B.
  if (ownerBefore != zvk::FieldText(account->m_Info.szAccountOwnerName))
    std::copy(std::begin(account->m_Info.szAccountNick), std::end(account->m_Info.szAccountNick),
              existing->m_Info.szAccountNick);
  // Stands outside the noRefile check, so a foreign request reaches the foreign list even when the
  // other lists are to stay as they are.
  if (type == AccountType_Foreign) m_AccountLists[AccountType_Foreign].AddAccountInfo(existing, 0);
  if (noRefile == 0) {
    for (int list : lists) {
      CZvkAccountList& target = m_AccountLists[list];
      // Lists that already hold the account move it to the front; those that lack it gain it,
      // which matters when the product code has changed.
      if (!target.MoveToFirstIndex(existing)) target.AddAccountInfo(existing, 0);
    }
  }
  merged = 1;
  return 0;
}

std::u16string CZvkUserInfo::GetRecentAccount(int type) {
  if (!ValidList(type) || m_AccountLists[type].m_pRecent == nullptr) return {};
  return m_AccountLists[type].m_pRecent->GetAccountNo(1);
}

// Applies to each list except 63 that contains the number; lists without it keep their earlier
// recent account.
void CZvkUserInfo::SetRecentAccount(int type, const std::u16string& number) {
  const std::u16string wanted = WithoutDashesAndTrailingSpaces(number);
  for (int i = 0; i < kAccountListCount; ++i) {
    if (i == AccountType_Unfilled63) continue;
    if (CAccountInfo* account = m_AccountLists[i].FindAccountInfo(wanted)) m_AccountLists[i].m_pRecent = account;
  }
}

// Has no effect for customers or an invalid list type.
void CZvkUserInfo::ClearAccCert(int type, const std::u16string& number) {
  if (IsCustomer() || !ValidList(type)) return;
  m_AccountLists[type].ClearAllCert(number);
}

// Rebuilds a customer's foreign list from numbers separated by semicolons; for staff it does
// nothing. Numbers not found in the All list are dropped.
void CZvkUserInfo::SetForeignAccList(const std::u16string& text) {
  if (!IsCustomer()) return;
  CZvkAccountList& foreign = m_AccountLists[AccountType_Foreign];
  foreign.m_Accounts.clear();
  const std::u16string plain = zvk::WithoutDashes(text);
  std::size_t start = 0;
  // The bound is inclusive so that text after the last semicolon is still read. "12-3;45;" becomes
  // "123;45;" of size 7: the pieces are "123" and "45", then an empty one at 7 is skipped, and
  // start = 8 ends the loop.
  while (start <= plain.size()) {
    std::size_t end = plain.find(u';', start);
    if (end == std::u16string::npos) end = plain.size();
    const std::u16string piece = plain.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    for (CAccountInfo* account : m_AccountLists[AccountType_All].m_Accounts)
      if (account->PlainNumber() == piece) foreign.AddAccountInfo(account, 1);
  }
}

// Searches the login table, not the lists, so heap accounts filed by SetSalesAccount are not found
// here. The certification and attribute methods below inherit this.
CAccountInfo* CZvkUserInfo::FindAccountInfo(const std::u16string& number) {
  const std::u16string wanted = zvk::WithoutDashes(number);
  for (int i = 0; i < m_UserInfo.nAccountCount && i < kMaxAccounts; ++i)
    if (m_UserInfo.Accounts[i].PlainNumber() == wanted) return &m_UserInfo.Accounts[i];
  return nullptr;
}

// Staff are searched through the staff list, which also covers heap accounts; customers through
// the login table, with an exact match on the ID.
CAccountInfo* CZvkUserInfo::FindAccountID(std::u16string_view id) {
  if (!IsCustomer()) return m_AccountLists[AccountType_StaffAccounts].FindAccountID(id);
  for (int i = 0; i < m_UserInfo.nAccountCount && i < kMaxAccounts; ++i)
    if (zvk::FieldText(m_UserInfo.Accounts[i].m_Info.szAccountID) == id) return &m_UserInfo.Accounts[i];
  return nullptr;
}

// An unknown number gives 0, the same answer as an account that is not certified.
int CZvkUserInfo::GetAccCert(const std::u16string& number) {
  CAccountInfo* account = FindAccountInfo(number);
  return account != nullptr ? account->IsCertified() : 0;
}

int CZvkUserInfo::SetAccCert(const std::u16string& number, int certified) {
  CAccountInfo* account = FindAccountInfo(number);
  if (account == nullptr) return 0;
  account->SetCertified(certified);
  return 1;
}

// The key is an account ID when the number is asked for, and an account number for the other
// selectors. An unknown key or selector gives an empty text.
std::u16string CZvkUserInfo::GetAccInfo(int selector, const std::u16string& key) {
  if (selector == AccountInfo_AccountNo) {
    CAccountInfo* account = FindAccountID(key);
    return account != nullptr ? std::u16string(account->PlainNumber()) : std::u16string();
  }
  CAccountInfo* account = FindAccountInfo(key);
  if (account == nullptr) return {};
  const _TAccountInfo& info = account->m_Info;
  std::u16string value;
  if (selector == AccountInfo_Kind)
    value = zvk::CharText(info.chAccountKind);
  else if (selector == AccountInfo_SalesMark)
    value = zvk::CharText(info.chSalesMark);
  else if (!SharedAccountAttribute(info, selector, value))
    return {};
  return std::u16string(zvk::WithoutTrailingSpaces(value));
}

// Edits the account in place and does not file it again, so a new product code leaves the account
// in its present lists. Unknown accounts and selectors return 0.
int CZvkUserInfo::SetAccInfo(int selector, const std::u16string& number, const std::u16string& value) {
  CAccountInfo* account = FindAccountInfo(number);
  if (account == nullptr) return 0;
  switch (selector) {
    case AccountInfo_AccountID: return account->SetAccountID(value);
    case AccountInfo_AccountType: return account->SetAccountType(value);
    case AccountInfo_Password: return account->SetAccountPWD(value);
    case AccountInfo_Nick: return account->SetAccountNick(value);
    case AccountInfo_TypeOldNew:
      // Needs exactly one character; this also keeps value[0] from reading an empty text.
      if (value.size() != 1) return 0;
      return account->SetAccountOldNew(value[0]);
    default: return 0;
  }
}

// Each number is followed by a semicolon, the last one included, so code splitting the text must
// expect an empty tail.
std::u16string CZvkUserInfo::GetAccList(int type) {
  if (!ValidList(type)) return {};
  std::u16string out;
  for (CAccountInfo* account : m_AccountLists[type].m_Accounts) out += std::u16string(account->GetAccountNo(1)) + u";";
  return out;
}

int CZvkUserInfo::SetSalesAccount(const std::u16string& number, const std::u16string& id,
                                  const std::u16string& productCode, const std::u16string& kind,
                                  const std::u16string& password, const std::u16string& ownerName, int type,
                                  const std::u16string& mark, int& merged, int noRefile) {
  merged = 0;
  const std::u16string plain = WithoutDashesAndTrailingSpaces(number);
  // Checked before the account is built, so a bad number or an overlong password returns 0 with
  // nothing changed.
  if (plain.size() != kAccountNoMinChars && plain.size() != kAccountNoMaxChars) return 0;
  if (password.size() > kMaxAccountPasswordChars) return 0;
  auto account = std::make_unique<CAccountInfo>();
  _TAccountInfo& info = account->m_Info;
  zvk::SetField(info.szAccountNo, plain);
  // An ID that is not 15 characters long, or a product code that is not 9, is left out without
  // failing the call. Without a product code SelectLists yields just the common lists, so a
  // request for a product list is then refused.
  if (id.size() == 15) zvk::SetField(info.szAccountID, id);
  if (productCode.size() == 9) zvk::SetField(info.szAccountType, productCode);
  info.chAccountKind = kind.empty() ? 0 : kind[0];
  zvk::SetField(info.szAccountPWD, password);
  zvk::SetField(info.szAccountOwnerName, std::u16string_view(ownerName).substr(0, kOwnerNameChars));
  info.chSalesMark = mark.empty() ? 0 : mark[0];
  const int filed = SetAccGroup(account.get(), merged, type, noRefile);
  // The lists hold raw pointers, so a filed account must be kept here until InitAccountList.
  // Moving the smart pointer leaves the address unchanged. After a refusal or a merge the account
  // is freed on return.
  if (filed) m_OwnedAccounts.push_back(std::move(account));
  return filed;
}

// Compares the text exactly, so the same number with and without dashes counts as two accounts.
// Without an entry the result is 0.
int CZvkUserInfo::GetManagerCert(const std::u16string& account) const {
  for (const ManagerCertEntry& entry : m_ManagerCerts)
    if (entry.account == account) return entry.flag;
  return 0;
}

// Updates an existing entry in place, which keeps one entry per account; GetManagerCert stops at
// the first match and would miss a later duplicate.
void CZvkUserInfo::SetManagerCert(const std::u16string& account, int flag) {
  for (ManagerCertEntry& entry : m_ManagerCerts) {
    if (entry.account != account) continue;
    entry.flag = flag;
    return;
  }
  m_ManagerCerts.push_back({account, flag});
}
