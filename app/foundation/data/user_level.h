#pragma once
// The member service's user level, as the member server's level number maps to it. Kept in the
// member protocol's namespace: the broker layer has a user level of its own.

namespace Protocols {

enum class TUserLevel { ulNone = 0, ulExpert = 1, ulAdmin = 2, ulMaster = 3 };

// 2 ulExpert, 3 ulAdmin, 7 ulMaster, every other number ulNone.
TUserLevel UserLevelFromCode(int code);
// The inverse: ulExpert 2, ulAdmin 3, ulMaster 7, ulNone 0.
int UserLevelToCode(TUserLevel userLevel);

bool IsAdminUserLevel(TUserLevel userLevel);
bool IsMasterUserLevel(TUserLevel userLevel);
// ulMaster or ulAdmin.
bool IsAdminGroupUserLevel(TUserLevel userLevel);

}  // namespace Protocols
