/*
 * Maps the server's level numbers to TUserLevel and back, with both switches sharing the same
 * constants. A plain cast cannot replace them, because codes and enumerator values differ: code 3
 * is ulAdmin, whereas ulMaster has the value 3.
 */
#include "app/foundation/data/user_level.h"

namespace Protocols {

namespace {

constexpr int kExpertCode = 2;
constexpr int kAdminCode = 3;
constexpr int kMasterCode = 7;

}  // namespace

TUserLevel UserLevelFromCode(int code) {
  switch (code) {
    case kExpertCode:
      return TUserLevel::ulExpert;
    case kAdminCode:
      return TUserLevel::ulAdmin;
    case kMasterCode:
      return TUserLevel::ulMaster;
    default:
      return TUserLevel::ulNone;
  }
}

int UserLevelToCode(TUserLevel userLevel) {
  switch (userLevel) {
    case TUserLevel::ulExpert:
      return kExpertCode;
    case TUserLevel::ulAdmin:
      return kAdminCode;
    case TUserLevel::ulMaster:
      return kMasterCode;
    // Listed without a default, so compilers can warn when a new level has no code.
    case TUserLevel::ulNone:
      break;
  }
  return 0;
}

bool IsAdminUserLevel(TUserLevel userLevel) { return userLevel == TUserLevel::ulAdmin; }

bool IsMasterUserLevel(TUserLevel userLevel) { return userLevel == TUserLevel::ulMaster; }

bool IsAdminGroupUserLevel(TUserLevel userLevel) {
  return IsMasterUserLevel(userLevel) || IsAdminUserLevel(userLevel);
}

}  // namespace Protocols
