// The queue's builders of the investor-flow, signal and screening requests, all inside the
// service hours.

#include <nlohmann/json.hpp>

#include "app/hts/dso/dso_support.h"
#include "app/hts/dso/signal_requests.h"
#include "app/hts/quorel_lib.h"
#include "app/hts/requests.h"

namespace Hts::Quorel::Requests {

namespace {

// The builders use this one constant twice, for their own check and as the argument to Request, so
// both always name the same gate.
constexpr TRequestGate kSignalGate = TRequestGate::rgServiceHours;

// What the builder passes for the whole market's ranking.
constexpr uint8_t kRankingJang = 0;
constexpr uint8_t kRankingSumoney = 0;
// Like the two zeros above, this is fixed for the ranking request; the caller chooses only the
// date, ASun_gubun, AMeme_gubun and the two next values.
constexpr uint8_t kRankingDay = 1;
// The order is the argument order: the values go out as ex[0] to ex[5]. Keep six elements, because
// they are read through a plain pointer that knows no length.
constexpr int32_t kRankingExcepts[] = {1, 1, 0, 0, 1, 1};

}  // namespace

// The pattern of all builders here: with the gate closed, return false before a request object is
// made, without calling AResponseEvent. Otherwise the event is moved into the request and the
// caller gets the result of Request unchanged.
bool TRequests::Request308005(int32_t ASignalType, const std::string& AStockCode,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kSignalGate)) return false;
  return Request(
      std::make_shared<DSO::TRequest308005>(ASignalType, AStockCode, std::move(AResponseEvent)),
      kSignalGate);
}

// AReadCount is a uint8_t, so a caller's 300 would arrive as 44. The market code is not a
// parameter; it is looked up from the stock code once the gate is open.
bool TRequests::Request323036(uint8_t AReadCount, const std::string& AStockCode,
                              uint8_t AVolmoney_gubun, uint8_t ADay_gubun, uint8_t AMeme_gubun,
                              platform::TDateTime AEndDate,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kSignalGate)) return false;
  return Request(std::make_shared<DSO::TRequest323036>(
                     AReadCount, Lib::QuorelLib().GetJangCode(AStockCode), AStockCode,
                     AVolmoney_gubun, ADay_gubun, AMeme_gubun, std::string(),
                     DSO::DateText(AEndDate), std::move(AResponseEvent)),
                 kSignalGate);
}

// ATotalDic is passed on as the caller's own pointer, neither copied nor tested for null here.
bool TRequests::Request323037(const DSO::TSPDataDic* ATotalDic, const std::string& AStockCode,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kSignalGate)) return false;
  return Request(
      std::make_shared<DSO::TRequest323037>(ATotalDic, AStockCode, std::move(AResponseEvent)),
      kSignalGate);
}

// Unlike Request323036, this one hands the end date over as a TDateTime, not as text, and looks up
// no market code.
bool TRequests::Request323038(uint8_t AReadCount, const std::string& AStockCode,
                              platform::TDateTime AEndDate, TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kSignalGate)) return false;
  return Request(std::make_shared<DSO::TRequest323038>(AReadCount, AStockCode, AEndDate,
                                                       std::move(AResponseEvent)),
                 kSignalGate);
}

bool TRequests::Request323040General(DSO::TSPDataDic* ADic, platform::TDateTime ADate,
                                     uint8_t ASun_gubun, uint8_t AMeme_gubun, int ANextReqId,
                                     int32_t ANextKey, TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kSignalGate)) return false;
  const int32_t* ex = kRankingExcepts;
  // The arguments are matched by position alone, and most neighbours are integers, so a swapped or
  // dropped zero may still compile in part. Count when editing: seven zeros follow the empty
  // string, then the six excepts, then three more zeros before ANextReqId.
  return Request(std::make_shared<DSO::TRequest323040Genral>(
                     ADic, ADate, kRankingJang, ASun_gubun, AMeme_gubun, kRankingSumoney,
                     kRankingDay, 0, std::string(), 0, 0, 0, 0, 0, 0, 0, ex[0], ex[1], ex[2],
                     ex[3], ex[4], ex[5], 0, 0, 0, ANextReqId, ANextKey,
                     std::move(AResponseEvent)),
                 kSignalGate);
}

// ABasedate is already text, so the caller does the formatting. AReadCount is 32 bits wide here.
bool TRequests::Request324008(uint8_t AJang, const std::string& AUpCode,
                              const std::string& ABasedate, uint8_t AVolmoneygubun,
                              int32_t AReadCount, TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kSignalGate)) return false;
  return Request(std::make_shared<DSO::TRequest324008>(AJang, AUpCode, ABasedate, AVolmoneygubun,
                                                       AReadCount, std::move(AResponseEvent)),
                 kSignalGate);
}

bool TRequests::Request336200(int32_t ATradeLogicIndex, int32_t ASignalVolume,
                              const TJsonObject& AReqJO, TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kSignalGate)) return false;
  return Request(std::make_shared<DSO::TRequest336200>(ATradeLogicIndex, ASignalVolume, AReqJO,
                                                       std::move(AResponseEvent)),
                 kSignalGate);
}

// The parameter list equals that of Request336200, so calling the wrong one of the two compiles
// without complaint.
bool TRequests::Request336203(int32_t ATradeLogicIndex, int32_t ASignalVolume,
                              const TJsonObject& AReqJO, TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kSignalGate)) return false;
  return Request(std::make_shared<DSO::TRequest336203>(ATradeLogicIndex, ASignalVolume, AReqJO,
                                                       std::move(AResponseEvent)),
                 kSignalGate);
}

}  // namespace Hts::Quorel::Requests
