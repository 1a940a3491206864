#pragma once
// What the control wrapper (custom_comm_agent.h) hands the control's events to before the core's
// hooks: the request queue takes the FID and TR replies, the real-time manager the real-time
// records. Each registers itself while it lives (TCustomCommAgent::SetRequestQueue,
// SetRealDataMan); and the real-time types of the control that both name. User-interface thread
// only.

#include <string>
#include <string_view>
#include <vector>

namespace OpenApi::Libs::Kyobo::CustomCommAgent {

// The rows of a FID reply, one text per requested FID.
using TFidRows = std::vector<std::vector<std::string>>;

class TKyoboRequestQueueLink {
 public:
  // `rows` is null for a reply without data.
  virtual void ProcessFIDResponse(int rqId, const std::string& trCode, const TFidRows* rows,
                                  const std::string& preNext, const std::string& preNextString,
                                  const std::string& errorCode, const std::string& msg) = 0;
  virtual void ProcessTRResponse(int rqId, const std::string& trCode, const std::string& data,
                                 int dataLength, const std::string& preNext,
                                 const std::string& errorCode, const std::string& message,
                                 const std::string& splmMsg) = 0;

 protected:
  ~TKyoboRequestQueueLink() = default;
};

class TKyoboRealDataLink {
 public:
  // One real-time message: the code it was registered for, its type and its record's code page
  // 949 bytes.
  virtual void ProcessResponse(const std::string& stockCode, int realType,
                               std::string_view realData) = 0;

 protected:
  ~TKyoboRealDataLink() = default;
};

}  // namespace OpenApi::Libs::Kyobo::CustomCommAgent

namespace OpenApi::Libs::Kyobo::RealData::Man {

// Real-time types of the control.
enum : int {
  kRealTypeChekyeol = 20,
  kRealTypeHoga = 21,
  kRealTypeVI = 43,
  kRealTypeIndex = 44,
  kRealTypeMarketOperation = 151,
  kRealTypeOrderAccepted = 160,
  kRealTypeOrderExecuted = 162,
  kRealTypeOrderProcessed = 163,
};

}  // namespace OpenApi::Libs::Kyobo::RealData::Man
