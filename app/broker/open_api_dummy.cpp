/*
 * Completes a login locally by handing DoLoginResult a ready-made success, and answers
 * InternalRequestCloseCheItem with an immediate event.
 */
#include "app/broker/open_api_dummy.h"

namespace OpenApi::Core::Libs::Dummy {

TOpenApiDummy::TOpenApiDummy(TCreateKey key, TOpenApiServerType openApiServerType)
    : TOpenApiCore(key, TOpenApiType::oatNone, openApiServerType) {}

void TOpenApiDummy::ProcessLoginFail(int, const std::string&) {}

void TOpenApiDummy::RegisterRealTimeItemSimple(TRealTimeItemDataType, const std::string&, bool) {}

void TOpenApiDummy::InternalRequestLogin(const TLoginInfo& loginInfo) {
  SetLoginInfo(loginInfo);
  // GetHTSLoginInfo() reads LoginInfo().UserId, so this must follow SetLoginInfo to pick up the
  // new user.
  SetHTSLoginInfo(GetHTSLoginInfo());
  TLoginResult result;
  result.IsSuccess = true;
  DoLoginResult(this, result, HTSLoginInfo());
}

void TOpenApiDummy::InternalRequestCloseCheItem(int) {
  // False reports that this back end does not support the request.
  PostSimpleEvent(Events::kSimpleEventCloseCheItemsDone, false);
}

THTSLoginInfo TOpenApiDummy::GetHTSLoginInfo() { return THTSLoginInfo{LoginInfo().UserId, ""}; }

}  // namespace OpenApi::Core::Libs::Dummy
