/*
 * Declares the object that clients get from ClassFactory and use through Invoke or by calling the
 * typed methods directly. Its state is a reference count, the notification window it owns, a spare
 * binding and the lists of advised sinks. QZA_Initial creates the window and QZA_UnInitial drops
 * it; between the two, calls go down through Dll() to the window's binding and events come up
 * through FireEvent. Outside that span the same calls land on the spare binding, so the forwarding
 * methods need no null test for the window.
 */
#pragma once
// CQuorelAPI: the automation object of the COM servers. Its 54 methods, in dispatch-id order,
// convert their arguments, call the notification window's binding and hand the result back in the
// last parameter; they always return S_OK and report failures as result codes. Its five events
// are fired by the window to the sinks of both connection points. Apartment-threaded: every call
// comes on the thread that created the object; nothing is locked.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "com/automation.h"
#include "com/binding/quorel_api_dll.h"
#include "com/win_main.h"

namespace quorelcom {

// The type table of the build with these traits.
const TypeInfo& QuorelTypes(const ComTraits& traits);

// Live objects and server locks of this module, for DllCanUnloadNow.
int32_t ObjectCount();
// Stays above zero while a client holds the module through LockServer, even with no object alive.
int32_t LockCount();

// CWinMainOwner is a private base so that only the class itself can pass an object to the window
// as its owner; clients see just the IQuorelAPIObject side.
class CQuorelAPI final : public IQuorelAPIObject, private CWinMainOwner {
 public:
  // Creates no window; that waits for QZA_Initial.
  explicit CQuorelAPI(const ComTraits& traits);
  // The window and the owner pointer it holds belong to exactly one object, so copying is ruled
  // out.
  CQuorelAPI(const CQuorelAPI&) = delete;
  CQuorelAPI& operator=(const CQuorelAPI&) = delete;

  uint32_t AddRef() noexcept override;
  // Returns the references left. At 0 the object is already gone and the pointer must not be used
  // again.
  uint32_t Release() noexcept override;
  // The arguments stand in declaration order, first parameter first, without the result pointer;
  // FireEvent uses the opposite order. A null result is allowed when the caller does not want the
  // value.
  HRESULT Invoke(int32_t dispid, const std::vector<Variant>& args,
                 Variant* result) noexcept override;
  // Each point has its own list, so both can hand out the same number, and a cookie is good only
  // with the point it came from.
  HRESULT Advise(EventPoint point, IEventSink* sink, uint32_t* cookie) noexcept override;
  // Answers CONNECT_E_NOCONNECTION for cookie 0, for a number not given out yet and for one
  // already unadvised.
  HRESULT Unadvise(EventPoint point, uint32_t cookie) noexcept override;

  const ComTraits& Traits() const { return traits_; }
  // The notification window, null before QZA_Initial and after QZA_UnInitial.
  CWinMain* WinMain() const { return win_main_.get(); }

  // Has to run before the forwarding methods can reach a library. The outcome is in pResult; S_OK
  // alone does not mean that initialising worked.
  HRESULT QZA_Initial(const std::u16string& bstrURL, const std::u16string& bstrPath,
                      int32_t* pResult);
  HRESULT QZA_UnInitial(int32_t* pResult);
  // The dispatcher reads these parameter lists at compile time: inputs by value or const
  // reference, the result pointer last. A second output pointer in front of it would be taken for
  // an input.
  HRESULT QZA_Login(const std::u16string& bstrUserID, const std::u16string& bstrUserPW,
                    const std::u16string& bstrCertPW, int32_t* pResult);
  HRESULT QZA_GetLastError(int32_t* pErrCode);
  HRESULT QZA_GetErrorMessage(int32_t nErrCode, std::u16string* pBstrMsg);
  HRESULT QZA_GetAccountCount(int32_t* pCount);
  HRESULT QZA_GetAccount(int32_t nIndex, std::u16string* pBstrAccount);
  HRESULT QZA_GetAccountInfo(int32_t nInfoType, const std::u16string& bstrAccount,
                             std::u16string* pBstrAccountInfo);
  HRESULT QZA_GetCodeInfo(int32_t nMarketType, int32_t nInfoType, const std::u16string& bstrCode,
                          std::u16string* pBstrCodeInfo);
  HRESULT QZA_Request(const std::u16string& bstrDSOID, VARIANT_BOOL bReleaseData,
                      int32_t nNextReqID, int32_t* pResult);
  HRESULT QZA_SetTRInfo(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                        int32_t* pResult);
  HRESULT QZA_SetFieldString(const std::u16string& bstrFieldName, const std::u16string& bstrValue,
                             int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_SetFieldLong(const std::u16string& bstrFieldName, int32_t nValue,
                           int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_SetFieldDouble(const std::u16string& bstrFieldName, double dValue,
                             int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_SetFieldFloat(const std::u16string& bstrFieldName, float fValue, int32_t nOccursIndex,
                            int32_t* pResult);
  HRESULT QZA_SetFieldWord(const std::u16string& bstrFieldName, uint16_t usValue,
                           int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_SetFieldByte(const std::u16string& bstrFieldName, uint8_t dyteValue,
                           int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_SetTRFieldString(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                               const std::u16string& bstrFieldName, const std::u16string& bstrValue,
                               int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_SetTRFieldLong(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                             const std::u16string& bstrFieldName, int32_t nValue,
                             int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_SetTRFieldDouble(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                               const std::u16string& bstrFieldName, double dValue,
                               int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_SetTRFieldFloat(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                              const std::u16string& bstrFieldName, float fValue,
                              int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_SetTRFieldWord(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                             const std::u16string& bstrFieldName, uint16_t usValue,
                             int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_SetTRFieldByte(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                             const std::u16string& bstrFieldName, uint8_t dyteValue,
                             int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_GetFieldAttr(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                           uint8_t* pValue);
  HRESULT QZA_GetFieldString(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                             std::u16string* pBstrValue);
  HRESULT QZA_GetFieldLong(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                           int32_t* pValue);
  HRESULT QZA_GetFieldDouble(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                             double* pValue);
  HRESULT QZA_GetFieldFloat(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                            float* pValue);
  HRESULT QZA_GetFieldWord(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                           uint16_t* pValue);
  HRESULT QZA_GetFieldByte(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                           uint8_t* pValue);
  HRESULT QZA_GetTRFieldAttr(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                             const std::u16string& bstrFieldName, int32_t nOccursIndex,
                             uint8_t* pValue);
  HRESULT QZA_GetTRFieldString(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                               const std::u16string& bstrFieldName, int32_t nOccursIndex,
                               std::u16string* pBstrValue);
  HRESULT QZA_GetTRFieldLong(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                             const std::u16string& bstrFieldName, int32_t nOccursIndex,
                             int32_t* pValue);
  HRESULT QZA_GetTRFieldDouble(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                               const std::u16string& bstrFieldName, int32_t nOccursIndex,
                               double* pValue);
  HRESULT QZA_GetTRFieldFloat(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                              const std::u16string& bstrFieldName, int32_t nOccursIndex,
                              float* pValue);
  HRESULT QZA_GetTRFieldWord(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                             const std::u16string& bstrFieldName, int32_t nOccursIndex,
                             uint16_t* pValue);
  HRESULT QZA_GetTRFieldByte(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                             const std::u16string& bstrFieldName, int32_t nOccursIndex,
                             uint8_t* pValue);
  HRESULT QZA_RegistAuto(const std::u16string& bstrAutoID, int32_t* pResult);
  HRESULT QZA_UnRegistAuto(const std::u16string& bstrAutoID, int32_t* pResult);
  HRESULT QZA_UnRegistAutoWithKey(const std::u16string& bstrAutoID, const std::u16string& bstrKeys,
                                  int32_t* pResult);
  HRESULT QZA_UnRegistAutoWithReqID(int32_t nReqID, int32_t* pResult);
  HRESULT QZA_GetRowCount(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                          int32_t* pCount);
  HRESULT QZA_ReleaseData(int32_t nReqID, int32_t* pResult);
  // The 64-bit setters and getters stand apart from the narrower ones because the order follows
  // the dispatch ids, here 44 to 47.
  HRESULT QZA_SetFieldLong64(const std::u16string& bstrFieldName, int64_t nValue,
                             int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_SetTRFieldLong64(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                               const std::u16string& bstrFieldName, int64_t nValue,
                               int32_t nOccursIndex, int32_t* pResult);
  HRESULT QZA_GetFieldLong64(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                             int64_t* pValue);
  HRESULT QZA_GetTRFieldLong64(const std::u16string& bstrTRID, const std::u16string& bstrBlockName,
                               const std::u16string& bstrFieldName, int32_t nOccursIndex,
                               int64_t* pValue);
  HRESULT QZA_GetCodeCount(int32_t nMarketType, int32_t* pCount);
  HRESULT QZA_GetCodeInfoByIndex(int32_t nMarketType, int32_t nInfoType, int32_t nIndex,
                                 std::u16string* pBstrInfo);
  HRESULT QZA_UnRegistAllAuto(int32_t* pResult);
  HRESULT QZA_SetTimeout(int32_t nInterval, int32_t* pResult);
  // This method and QZA_SetConfig have no result pointer, so Invoke hands back an empty Variant
  // for them.
  HRESULT QZA_ReStart();
  HRESULT QZA_SetConfig(int32_t nKey, int32_t nValue);
  HRESULT QZA_Reset(const std::u16string& bstrTRID, int32_t* pResult);

 private:
  // Private, so an object cannot live on the stack or be deleted from outside; Release is the one
  // way it ends.
  ~CQuorelAPI();
  // The arguments come in reverse, the last parameter at index 0, as in automation's own argument
  // arrays. They are passed on to the sinks unchanged.
  void FireEvent(int32_t dispid, const std::vector<Variant>& argsLastFirst) override;
  // The window's binding, or one that never loads while there is no window: every method then
  // answers as without a module (13, empty text, 0, 255 for Attr).
  CQuorelAPIDll& Dll() { return win_main_ ? win_main_->Dll() : unloaded_; }
  // Leaves win_main_ null, which switches Dll() back to unloaded_.
  void DropWinMain();

  // Held by reference, so the traits must outlive the object; a temporary must not be passed to
  // the constructor.
  const ComTraits& traits_;
  // Starts at 1 for the creator. Starting at 0 would let the first AddRef and Release pair, such
  // as the one inside Invoke, destroy the object.
  std::atomic<uint32_t> references_{1};
  // Whether this is null decides which binding Dll() returns; no separate flag records the
  // initialised state.
  std::unique_ptr<CWinMain> win_main_;
  // A member and not a temporary because Dll() returns a reference to it. This class does not
  // initialise it, so it goes on giving the answers of a missing module.
  CQuorelAPIDll unloaded_;
  // Advised sinks per connection point; an unadvised slot stays empty so cookies stay valid.
  std::vector<IEventSink*> sinks_[2];
};

// The class factory of the build with these traits: a process-wide object.
IQuorelClassFactory& ClassFactory(const ComTraits& traits);

}  // namespace quorelcom
