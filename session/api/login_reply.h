#pragma once
// The login-phase reply of the login connection read into the user record and the certificate
// data of the login: fixed-width CP949 fields from body offset 2, then the accounts. A reply
// shorter than its layout leaves the missing fields empty; an account count beyond the bytes
// present stops at the last whole account. Pure: no state, any thread. The record carries the
// personal number and passwords: callers never log it.

#include <cstddef>
#include <cstdint>

#include "session/user/user_info.h"

// Certificate data of the login reply.
struct TCertLoginInfo {
  char16_t szCertDN[301];
  char16_t szCertSn[16];
  char16_t chUserKind;  // '0' or '1'
  char16_t szJuminNum[14];
};

namespace zvklogin {

inline constexpr size_t kAccountOffset = 597;
inline constexpr size_t kAccountSize = 236;

// Clears both records and fills them from `body` (the reply after the 16-byte header). The user
// id already in `user.szUserID` is replaced only by a non-blank server user id.
void ReadLoginReply(const uint8_t* body, size_t length, _TUserInfo& user, TCertLoginInfo& cert);

}  // namespace zvklogin
