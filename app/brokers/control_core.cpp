/*
 * Answers logins and closing-execution runs immediately, without a broker control behind them.
 */
#include "app/brokers/control_core.h"

#include "platform/format.h"

namespace OpenApi::Brokers {

std::string TOpenApiControlCore::LibNotLoadedMsg() const {
  return platform::Format("%s증권의 OpenApi가 설치되어 있지 않습니다.",
                          OpenApi::Types::OpenApiTypeText(OpenApiType()));
}

void TOpenApiControlCore::InternalRequestLogin(const TLoginInfo& loginInfo) {
  // Stored before the result is reported, so this attempt's login info is already in place when
  // DoLoginResult runs.
  SetLoginInfo(loginInfo);
  const TLoginResult result{false, kLibNotLoadedErrorCode, LibNotLoadedMsg()};
  DoLoginResult(this, result, GetHTSLoginInfo());
}

void TOpenApiControlCore::InternalRequestCloseCheItem(int) {
  PostSimpleEvent(Events::kSimpleEventCloseCheItemsDone, false);
}

}  // namespace OpenApi::Brokers
