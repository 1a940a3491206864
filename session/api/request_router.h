#pragma once
// CRequestRouter: the host's TR requests and real-time registrations on the session connection,
// and the routing of what comes back: server messages and TR replies to the host (the fixed
// queries' replies to their parser), real-time records to the host, connection notices as
// texts. Runs on the manager's thread; the real-time records arrive on it too.

#include <string>
#include <vector>

#include "session/api/api_context.h"

class CZvkNetBufferEx;
class CZvkAUTONetBuffer;

namespace zvkapi {

class CMarketQueries;
class CSessionRegistry;

class CRequestRouter {
 public:
  CRequestRouter(CApiContext& context, CMarketQueries& queries, CSessionRegistry& registry)
      : c_(context), queries_(queries), registry_(registry) {}
  CRequestRouter(const CRequestRouter&) = delete;
  CRequestRouter& operator=(const CRequestRouter&) = delete;

  int QZS_Request(int windowId, int trCode, CZvkNetBufferEx* request);
  void AttachWindowID(int windowId);
  int QZS_RealRegist(int autoId, const std::u16string& codes);
  int QZS_RealUnRegist(int autoId, const std::u16string& codes);

  // A TR frame that is not a login-phase reply (its header already passed).
  void RouteReply(CZvkNetBufferEx& buffer);
  void ReceiveAUTONotify(CZvkAUTONetBuffer* object);
  void ReceiveSpecialInfo(int code);
  void ReceiveSpecialInfo2(int code, int loginNumber, int maximum);

  const std::vector<std::u16string>& RealCodes() const { return m_arrRealCodes; }

 private:
  CApiContext& c_;
  CMarketQueries& queries_;
  CSessionRegistry& registry_;
  std::vector<std::u16string> m_arrRealCodes;
};

}  // namespace zvkapi
