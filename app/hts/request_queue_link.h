#pragma once
// The engine's request queue (requests.h) as its session (quorel_lib.h) sees it: the queue
// registers itself while it lives (TQuorelLib::SetRequestQueue) and takes the library's replies
// and errors. User-interface thread only.

#include <string>

namespace OpenApi::Libs::Quorel::Engine {
class TRequestBase;
}

namespace Hts::Quorel::Requests {

class TRequestQueueLink {
 public:
  // The active request of a library request id; null when none.
  virtual OpenApi::Libs::Quorel::Engine::TRequestBase* ActiveRequest(int AReqId) const = 0;
  virtual void ProcessResponse(int AReqId) = 0;
  virtual void ProcessError(int AReqId, int AErrorType, const std::string& AMsg) = 0;

 protected:
  ~TRequestQueueLink() = default;
};

}  // namespace Hts::Quorel::Requests
