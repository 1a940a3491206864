#include "app/hts/dso/market_requests.h"

#include <nlohmann/json.hpp>

#include "app/foundation/sys_utils.h"
#include "app/hts/dso/dso_support.h"
#include "app/hts/quorel_lib.h"

namespace Hts::Quorel::Requests::DSO {

using Lib::QuorelLib;
using OpenApi::Libs::Quorel::Dll::Api::TQuorelApi;

// ---- TRequest332008 -------------------------------------------------------------------------

TRequest332008::TRequest332008(TRealtimeVIList* AList, int32_t AVi_gubun, std::string AJongcode,
                               TRequestResponseEvent AResponseEvent)
    : FList(AList), FVi_gubun(AVi_gubun), FJongcode(std::move(AJongcode)) {
  FDSOId = "332008";
  UpdateReqJO("vi_gubun", FVi_gubun);
  UpdateReqJO("jongcode", FJongcode);
  FOnRequestResponse = std::move(AResponseEvent);
}

void TRequest332008::PrepareRequest() {
  const auto in = InBlock(FDSOId);
  in.L("vi_gubun", FVi_gubun);
  in.S("jongcode", FJongcode);
}

void TRequest332008::ProcessResponse() {
  auto& lib = QuorelLib();
  const int count = RowCount(FDSOId, "OutBlock2");
  for (int i = 0; i < count; ++i) {
    const auto text = [&](const char* field) {
      return lib.GetTRFieldStringEx2(FDSOId, "OutBlock2", field, i);
    };
    const auto integer = [&](const char* field) {
      return lib.GetTRFieldLongEx(FDSOId, "OutBlock2", field, i);
    };
    const auto real = [&](const char* field) {
      return TruncToDigits(lib.GetTRFieldFloatEx(FDSOId, "OutBlock2", field, i), 2);
    };
    TRealtimeVIData vi;
    vi.StockCode = TQuorelApi::MyStkNameToStocCode(text("jongname"));
    vi.VIType = FVi_gubun == 1 ? Data::Items::Shared::TRealtimeVIType::rviDynamic
                               : Data::Items::Shared::TRealtimeVIType::rviStatic;
    vi.VIPrice = integer("vi_price");
    vi.VIDispRate = real("vi_grate");
    vi.Price = integer("curjuka");
    vi.CH = integer("debi");
    vi.CR = real("rate");
    vi.StdPrice = integer("standardjuka");
    vi.SetTimeInText(text("time_in"));
    vi.SetTimeOutText(text("time_out"));
    if (FList) FList->push_back(std::move(vi));
  }
  FIsReqDone = true;
  FNextReqId = -1;
  NotifyResponse();
}

}  // namespace Hts::Quorel::Requests::DSO
