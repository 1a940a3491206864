#pragma once
// CSessionRegistry: the start of a session after the update run: the session connection, the
// user registration on it (once per connection, again after each reconnection), the fixed
// queries that the registration waits for, and the host's login result. Its waits pump the
// manager's thread loop; a registration that arrives while one waits runs after it.

#include <cstdint>

#include "session/api/api_context.h"

namespace zvkapi {

class CMarketQueries;

// The registration packet's channel character of a company code ('P' for unknown codes).
char ChannelOfComCode(int code);

class CSessionRegistry {
 public:
  CSessionRegistry(CApiContext& context, CMarketQueries& queries)
      : c_(context), queries_(queries) {}
  CSessionRegistry(const CSessionRegistry&) = delete;
  CSessionRegistry& operator=(const CSessionRegistry&) = delete;

  int OnFinishDownload();
  // The session connection is up: the registration is posted to the manager's window.
  void OnApiConnect();
  int OnSendLoginData();
  int SendLoginData();
  // A connection notice: a session connection given up before its first registration ends
  // the login.
  void OnSpecialInfo(int code);

  int RegistCount() const { return m_nRegistCount; }

 private:
  // Pumps the thread's loop until `flag` is set or the wait has run its time.
  void WaitForFlag(const int32_t& flag);

  CApiContext& c_;
  CMarketQueries& queries_;
  int32_t m_nRegistCount = 0;
  // A registration that arrives while one waits runs after it, not inside it.
  bool m_bRegistering = false;
  bool m_bRegistrationDeferred = false;
};

}  // namespace zvkapi
