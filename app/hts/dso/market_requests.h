#pragma once
// The engine's quote, chart and market-data requests.

#include <memory>
#include <string>
#include <vector>

#include "app/foundation/data/shared_lists.h"
#include "app/hts/requests.h"

namespace Hts::Quorel::Requests::DSO {

using Data::Items::Shared::TRealtimeVIData;
using TRealtimeVIList = std::vector<TRealtimeVIData>;

// The stocks under a static (0) or dynamic (1) volatility interruption, appended to the caller's
// list (when one is given).
class TRequest332008 : public TRequest {
 public:
  TRequest332008(TRealtimeVIList* AList, int32_t AVi_gubun, std::string AJongcode,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest332008"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  TRealtimeVIList* List() const { return FList; }
  int32_t Vi_gubun() const { return FVi_gubun; }

 private:
  TRealtimeVIList* FList;
  int32_t FVi_gubun;
  std::string FJongcode;
};

}  // namespace Hts::Quorel::Requests::DSO
