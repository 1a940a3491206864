#pragma once
// The request queue (requests.h) as the session (quorel_lib.h) sees it: the queue registers
// itself while it lives (TQuorelLib::SetRequestQueue) and takes the library's replies, errors and
// the end of the connection; and the local errors of requests that end without the library's
// reply, which both raise. User-interface thread only.

#include <string>

namespace OpenApi::Libs::Quorel::Engine {
class TRequestBase;
}

namespace OpenApi::Libs::Quorel::Requests {

// Local errors of requests that end without the library's reply (codes below zero, apart from
// the library's own 104 and 201).
inline constexpr int kErrSendFailed = -1;  // refused by the library (not for its count limit)
inline constexpr const char* kErrSendFailedText = "전송 실패";
inline constexpr int kErrNoResponse = -2;  // dropped as stale
inline constexpr const char* kErrNoResponseText = "응답 없음";
inline constexpr int kErrSuperseded = -3;  // replaced by an equal newer query while waiting
inline constexpr const char* kErrSupersededText = "새 요청으로 대체됨";
inline constexpr int kErrDisconnected = -4;  // the connection to the broker was lost
inline constexpr const char* kErrDisconnectedText = "연결 끊김";
inline constexpr int kErrRequestError = -5;  // an error notice of another kind than 104 or 201
inline constexpr const char* kErrRequestErrorText = "요청 오류";

class TRequestQueueLink {
 public:
  // The active request of a library request id; null when none.
  virtual Engine::TRequestBase* ActiveRequest(int AReqId) const = 0;
  virtual void ProcessResponse(int AReqId) = 0;
  virtual void ProcessError(int AReqId, int AErrorType, const std::string& AMsg) = 0;
  virtual void UpdateStaledState() = 0;
  // Every waiting and active request ends with the error.
  virtual void ClearWithError(int AErrorCode, const std::string& AMsg) = 0;

 protected:
  ~TRequestQueueLink() = default;
};

}  // namespace OpenApi::Libs::Quorel::Requests
