#pragma once
// Login records for the user information tests: a customer or staff record with accounts, built
// on the heap (a record with its 400 account slots is large).

#include <cstring>
#include <memory>
#include <string>

#include "platform/singletons.h"
#include "session/codes/wide_field.h"
#include "session/user/user_info.h"

namespace user_fixture {

inline std::unique_ptr<_TUserInfo> Record(std::u16string_view runLevel) {
  auto record = std::make_unique<_TUserInfo>();
  std::memset(static_cast<void*>(record.get()), 0, sizeof(_TUserInfo));
  zvk::SetField(record->szRunLevel, runLevel);
  return record;
}

struct Account {
  std::u16string_view number, type;
  char16_t kind = u'1';
  char16_t owner = 0;
  std::u16string_view id = u"";
  std::u16string_view name = u"홍길동";
};

inline _TAccountInfo MakeAccount(const Account& a) {
  _TAccountInfo info;
  std::memset(static_cast<void*>(&info), 0, sizeof(info));
  zvk::SetField(info.szAccountNo, a.number);
  zvk::SetField(info.szAccountType, a.type);
  zvk::SetField(info.szAccountID, a.id);
  zvk::SetField(info.szAccountOwnerName, a.name);
  info.chAccountKind = a.kind;
  info.chOwnerGubun = a.owner;
  return info;
}

inline void AddAccount(_TUserInfo& record, const Account& a) {
  record.Accounts[record.nAccountCount++] = MakeAccount(a);
}

// A fresh user information object for each test.
class UserInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetForTesting(); }
  void TearDown() override { platform::ResetForTesting(); }
  CZvkUserInfo& User() { return *CZvkUserInfo::GetInstance(); }
};

}  // namespace user_fixture
