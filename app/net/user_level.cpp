/*
 * Maps a numeric code to a user level; codes other than 2, 3 and 7 give ulNone.
 */
#include "app/net/user_level.h"

namespace Protocols {

TUserLevel UserLevelFromCode(int code) {
  switch (code) {
    case 2:
      return TUserLevel::ulExpert;
    case 3:
      return TUserLevel::ulAdmin;
    case 7:
      return TUserLevel::ulMaster;
    default:
      return TUserLevel::ulNone;
  }
}

}  // namespace Protocols
