#pragma once
// What the current broker back end can do (OpenApi.Core.Supports). Each core sets the flags when
// it is created, so the last core created wins. User-interface thread only.

namespace OpenApi::Core::Supports {

class TOpenApiCoreSupports {
 public:
  // Created on first use; freed with the singletons.
  static TOpenApiCoreSupports& Instance();

  // The back end can check an account password.
  bool VerifyAcctPwdSupported() const { return FVerifyAcctPwdSupported; }
  void SetVerifyAcctPwdSupported(bool value) { FVerifyAcctPwdSupported = value; }
  // The back end can query the cash available for orders.
  bool DepositCashQuerySupported() const { return FDepositCashQuerySupported; }
  void SetDepositCashQuerySupported(bool value) { FDepositCashQuerySupported = value; }

 private:
  bool FVerifyAcctPwdSupported = false;
  bool FDepositCashQuerySupported = false;
};

}  // namespace OpenApi::Core::Supports
