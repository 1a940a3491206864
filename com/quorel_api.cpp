/*
 * Lets COM clients drive the API library by dispatch id, and supplies the factory that creates the
 * object they call. A call enters through Invoke, which picks a handler from kHandlers; the
 * handler checks and unpacks the Variants, calls the typed QZA_ method and packs its last pointer
 * parameter into the result Variant. Nearly all of those methods forward to the binding that Dll()
 * selects, so QZA_Initial has to create a window before they can reach a library. Events travel
 * the other way, from the window through FireEvent to the advised sinks. Two module-wide counters
 * track live objects and server locks.
 */
#include "com/quorel_api.h"

#include <tuple>
#include <type_traits>
#include <utility>

namespace quorelcom {

namespace {

// Atomic because objects of separate apartments can be created and released on different threads,
// even though each object stays on its own.
std::atomic<int32_t> g_objects{0};
// Kept apart from g_objects so that a client can hold the module loaded without owning an object.
std::atomic<int32_t> g_locks{0};

// What an [in] parameter of a method holds in a Variant.
template <class P>
using Stored = std::remove_cvref_t<P>;

// The argument as the method takes it; a missing text (a null string) is an empty one.
template <class P>
const Stored<P>* ArgOf(const Variant& value) {
  // Only text parameters accept an absent value; an empty Variant given for a number goes on to
  // get_if, yields null and ends as a type mismatch. The empty string is static because the caller
  // keeps the returned pointer after this function ends.
  if constexpr (std::is_same_v<Stored<P>, std::u16string>) {
    static const std::u16string kEmpty;
    if (std::holds_alternative<std::monostate>(value)) return &kEmpty;
  }
  // get_if matches the exact alternative and converts nothing: an int32_t passed for the int64_t
  // value of QZA_SetFieldLong64 yields null, not a widened number. A non-null result points into
  // the Variant itself, so the argument vector must outlive the call.
  return std::get_if<Stored<P>>(&value);
}

// The bool parameter keeps the empty tuple away from the specialisation below, where size minus
// one would wrap round and tuple_element would not compile. QZA_ReStart, which has no parameters,
// lands here and counts as having no result.
template <class Tuple, bool = (std::tuple_size_v<Tuple> > 0)>
struct LastIsPointer : std::false_type {};
// Looking at the last parameter is enough because the QZA_ methods take their inputs by value or
// const reference, so a trailing pointer can only be a result.
template <class Tuple>
struct LastIsPointer<Tuple, true>
    : std::is_pointer<std::tuple_element_t<std::tuple_size_v<Tuple> - 1, Tuple>> {};

// A method's [in] parameters and, when its last parameter is a pointer, its [out, retval] result.
template <class Method>
struct MethodShape;
// Matches only non-const members that return HRESULT and are not noexcept. A QZA_ method declared
// otherwise finds just the undefined primary template and stops the build.
template <class... P>
struct MethodShape<HRESULT (CQuorelAPI::*)(P...)> {
  using All = std::tuple<P...>;
  static constexpr size_t kCount = sizeof...(P);
  static constexpr bool kHasOut = LastIsPointer<All>::value;
  // For QZA_Login, three texts and an int32_t pointer give kCount 4, kHasOut true and kIn 3. For
  // QZA_SetConfig, two numbers give 2, false and 2.
  static constexpr size_t kIn = kHasOut ? kCount - 1 : kCount;
};

template <auto Method, size_t... I>
HRESULT CallWith(CQuorelAPI& object, [[maybe_unused]] const std::vector<Variant>& args,
                 Variant* result, std::index_sequence<I...>) {
  using Shape = MethodShape<decltype(Method)>;
  using All = typename Shape::All;
  // All arguments are converted before the method runs, so a single bad one means the method is
  // not called at all. The tuple holds pointers, not copies of the texts.
  [[maybe_unused]] const auto converted =
      std::make_tuple(ArgOf<std::tuple_element_t<I, All>>(args[I])...);
  // Without input parameters this fold over || is empty and yields false, so such a method goes
  // straight on. On a mismatch the result Variant is left untouched.
  if (((std::get<I>(converted) == nullptr) || ...)) return DISP_E_TYPEMISMATCH;
  if constexpr (Shape::kHasOut) {
    using Out = std::remove_pointer_t<std::tuple_element_t<Shape::kCount - 1, All>>;
    // The local output gives the method a valid pointer even when the caller wants no result, so
    // the E_POINTER checks in the QZA_ methods can trip only on direct C++ calls.
    Out out{};
    const HRESULT hr = (object.*Method)(*std::get<I>(converted)..., &out);
    // The type of Out picks the Variant alternative, so a uint8_t stays a byte and does not become
    // an int32_t. The value is stored whatever hr says.
    if (result) *result = std::move(out);
    return hr;
  } else {
    // QZA_ReStart and QZA_SetConfig are the two methods that come this way; emptying the result
    // keeps the caller from reading an old value as an answer.
    if (result) *result = std::monostate{};
    return (object.*Method)(*std::get<I>(converted)...);
  }
}

// One instance per method gives every handler the same signature, which is what lets them share
// one table.
template <auto Method>
HRESULT Dispatch(CQuorelAPI& object, const std::vector<Variant>& args, Variant* result) {
  using Shape = MethodShape<decltype(Method)>;
  // The count must match exactly, with the result pointer left out: QZA_Login wants 3 arguments,
  // and 2 or 4 are refused. An argument cannot be omitted; a text can only be left blank by
  // passing an empty Variant in its place.
  if (args.size() != Shape::kIn) return DISP_E_BADPARAMCOUNT;
  return CallWith<Method>(object, args, result, std::make_index_sequence<Shape::kIn>());
}

using Handler = HRESULT (*)(CQuorelAPI&, const std::vector<Variant>&, Variant*);

// Position decides the dispatch id: entry 0 answers id 1, QZA_Initial, and entry 53 answers id 54,
// QZA_Reset. Inserting or moving a line renumbers what follows for existing clients, so a new
// method belongs at the end.
constexpr Handler kHandlers[] = {
    &Dispatch<&CQuorelAPI::QZA_Initial>,
    &Dispatch<&CQuorelAPI::QZA_UnInitial>,
    &Dispatch<&CQuorelAPI::QZA_Login>,
    &Dispatch<&CQuorelAPI::QZA_GetLastError>,
    &Dispatch<&CQuorelAPI::QZA_GetErrorMessage>,
    &Dispatch<&CQuorelAPI::QZA_GetAccountCount>,
    &Dispatch<&CQuorelAPI::QZA_GetAccount>,
    &Dispatch<&CQuorelAPI::QZA_GetAccountInfo>,
    &Dispatch<&CQuorelAPI::QZA_GetCodeInfo>,
    &Dispatch<&CQuorelAPI::QZA_Request>,
    &Dispatch<&CQuorelAPI::QZA_SetTRInfo>,
    &Dispatch<&CQuorelAPI::QZA_SetFieldString>,
    &Dispatch<&CQuorelAPI::QZA_SetFieldLong>,
    &Dispatch<&CQuorelAPI::QZA_SetFieldDouble>,
    &Dispatch<&CQuorelAPI::QZA_SetFieldFloat>,
    &Dispatch<&CQuorelAPI::QZA_SetFieldWord>,
    &Dispatch<&CQuorelAPI::QZA_SetFieldByte>,
    &Dispatch<&CQuorelAPI::QZA_SetTRFieldString>,
    &Dispatch<&CQuorelAPI::QZA_SetTRFieldLong>,
    &Dispatch<&CQuorelAPI::QZA_SetTRFieldDouble>,
    &Dispatch<&CQuorelAPI::QZA_SetTRFieldFloat>,
    &Dispatch<&CQuorelAPI::QZA_SetTRFieldWord>,
    &Dispatch<&CQuorelAPI::QZA_SetTRFieldByte>,
    &Dispatch<&CQuorelAPI::QZA_GetFieldAttr>,
    &Dispatch<&CQuorelAPI::QZA_GetFieldString>,
    &Dispatch<&CQuorelAPI::QZA_GetFieldLong>,
    &Dispatch<&CQuorelAPI::QZA_GetFieldDouble>,
    &Dispatch<&CQuorelAPI::QZA_GetFieldFloat>,
    &Dispatch<&CQuorelAPI::QZA_GetFieldWord>,
    &Dispatch<&CQuorelAPI::QZA_GetFieldByte>,
    &Dispatch<&CQuorelAPI::QZA_GetTRFieldAttr>,
    &Dispatch<&CQuorelAPI::QZA_GetTRFieldString>,
    &Dispatch<&CQuorelAPI::QZA_GetTRFieldLong>,
    &Dispatch<&CQuorelAPI::QZA_GetTRFieldDouble>,
    &Dispatch<&CQuorelAPI::QZA_GetTRFieldFloat>,
    &Dispatch<&CQuorelAPI::QZA_GetTRFieldWord>,
    &Dispatch<&CQuorelAPI::QZA_GetTRFieldByte>,
    &Dispatch<&CQuorelAPI::QZA_RegistAuto>,
    &Dispatch<&CQuorelAPI::QZA_UnRegistAuto>,
    &Dispatch<&CQuorelAPI::QZA_UnRegistAutoWithKey>,
    &Dispatch<&CQuorelAPI::QZA_UnRegistAutoWithReqID>,
    &Dispatch<&CQuorelAPI::QZA_GetRowCount>,
    &Dispatch<&CQuorelAPI::QZA_ReleaseData>,
    &Dispatch<&CQuorelAPI::QZA_SetFieldLong64>,
    &Dispatch<&CQuorelAPI::QZA_SetTRFieldLong64>,
    &Dispatch<&CQuorelAPI::QZA_GetFieldLong64>,
    &Dispatch<&CQuorelAPI::QZA_GetTRFieldLong64>,
    &Dispatch<&CQuorelAPI::QZA_GetCodeCount>,
    &Dispatch<&CQuorelAPI::QZA_GetCodeInfoByIndex>,
    &Dispatch<&CQuorelAPI::QZA_UnRegistAllAuto>,
    &Dispatch<&CQuorelAPI::QZA_SetTimeout>,
    &Dispatch<&CQuorelAPI::QZA_ReStart>,
    &Dispatch<&CQuorelAPI::QZA_SetConfig>,
    &Dispatch<&CQuorelAPI::QZA_Reset>,
};
// Catches an entry added or dropped by accident, but not two entries swapped, which would still
// compile.
static_assert(std::size(kHandlers) == 54);

}  // namespace

// By COM convention DllCanUnloadNow agrees to unloading only when this and LockCount are both
// zero.
int32_t ObjectCount() { return g_objects.load(); }
int32_t LockCount() { return g_locks.load(); }

// The count goes up in the body, after the members are built. If building one of them throws,
// neither the increment nor the destructor runs, and the count stays right.
CQuorelAPI::CQuorelAPI(const ComTraits& traits) : traits_(traits), unloaded_(traits) {
  ++g_objects;
}

// Release has already dropped the window by now, so only the count is left to undo.
CQuorelAPI::~CQuorelAPI() { --g_objects; }

uint32_t CQuorelAPI::AddRef() noexcept { return ++references_; }

// An object that is created, gets one AddRef and then two Releases goes through the counts 1, 2, 1
// and 0, and ends at the second Release.
uint32_t CQuorelAPI::Release() noexcept {
  const uint32_t left = --references_;
  if (left != 0) return left;
  // The final release: QuorelCOM leaves the API library loaded and initialised; the global build
  // uninitialises it first.
  if (win_main_) {
    if (traits_.uninitialisesOnDestroy) win_main_->UnInitial();
    // Done here and not left to the unique_ptr in the destructor, so that DestroyWindow runs
    // before the window object is deleted.
    DropWinMain();
  }
  // Nothing after this line may touch a member, which is why a literal 0 is returned.
  delete this;
  return 0;
}

// Destroys the window first and its C++ object second, because DestroyWindow is a call on that
// object. Without a window it does nothing. It does not uninitialise the library; a caller that
// wants that must call UnInitial beforehand.
void CQuorelAPI::DropWinMain() {
  if (!win_main_) return;
  win_main_->DestroyWindow();
  win_main_.reset();
}

HRESULT CQuorelAPI::Invoke(int32_t dispid, const std::vector<Variant>& args,
                           Variant* result) noexcept {
  // Zero and negative ids are refused first, so the cast to size_t sees only positive numbers. Id
  // 54 passes and 55 does not.
  if (dispid < 1 || static_cast<size_t>(dispid) > std::size(kHandlers)) {
    return DISP_E_MEMBERNOTFOUND;
  }
  try {
    // The object may be released by an event fired inside the call.
    AddRef();
    // The code is kept in a local because the Release below may destroy the object.
    const HRESULT hr = kHandlers[dispid - 1](*this, args, result);
    Release();
    return hr;
  } catch (...) {
    // AddRef and Release are noexcept, so an exception can only come from the handler, when the
    // reference has been taken and must be given back. It ends as E_FAIL because an exception
    // leaving a noexcept function would terminate the process.
    Release();
    return E_FAIL;
  }
}

// The cookie is the sink's slot index plus one, so 0 stays free to mean no connection. A sink
// advised twice gets two slots and receives each event twice. The raw pointer is stored without an
// AddRef here, so the caller must keep the sink alive until Unadvise.
HRESULT CQuorelAPI::Advise(EventPoint point, IEventSink* sink, uint32_t* cookie) noexcept {
  if (!sink || !cookie) return E_POINTER;
  auto& sinks = sinks_[static_cast<size_t>(point)];
  try {
    sinks.push_back(sink);
  } catch (...) {
    // A failed push_back leaves the list as it was, and the cookie is not written.
    return E_FAIL;
  }
  *cookie = static_cast<uint32_t>(sinks.size());
  return S_OK;
}

// Clears the slot and does not erase it. With cookies 1 and 2 handed out, unadvising 1 leaves 2
// valid, and the next Advise gives 3, since freed slots are not used again.
HRESULT CQuorelAPI::Unadvise(EventPoint point, uint32_t cookie) noexcept {
  auto& sinks = sinks_[static_cast<size_t>(point)];
  // The last test refuses a second Unadvise with the same cookie.
  if (cookie == 0 || cookie > sinks.size() || !sinks[cookie - 1]) return CONNECT_E_NOCONNECTION;
  sinks[cookie - 1] = nullptr;
  return S_OK;
}

// Sends the same event to the sinks of both points, those of sinks_[0] first, each list in the
// order of advising.
void CQuorelAPI::FireEvent(int32_t dispid, const std::vector<Variant>& argsLastFirst) {
  // A sink may drop the client's last reference while it runs; this extra one keeps sinks_ alive
  // until both loops have ended.
  AddRef();
  for (auto& sinks : sinks_) {
    // By index: a sink may advise or unadvise while it is called.
    for (size_t i = 0; i < sinks.size(); ++i) {
      // The size is read again on each pass, so a sink added to this list during the event still
      // receives that event, and an emptied slot is skipped. The pointer is copied out first
      // because a push_back during the call may move the slots.
      if (IEventSink* sink = sinks[i]) sink->Invoke(dispid, argsLastFirst);
    }
  }
  Release();
}

// ---- methods ------------------------------------------------------------------------------------

HRESULT CQuorelAPI::QZA_Initial(const std::u16string& bstrURL, const std::u16string& bstrPath,
                                int32_t* pResult) {
  // Checked before anything is torn down, so a null pointer leaves the current window and its
  // library as they are.
  if (!pResult) return E_POINTER;
  // A second initialising replaces the window: the old one stops firing and lets its library go.
  if (win_main_) {
    // The old library's code is discarded: pResult speaks only for the new window.
    win_main_->UnInitial();
    DropWinMain();
  }
  auto winMain = std::make_unique<CWinMain>(traits_);
  // On failure the local pointer deletes the new window object and win_main_ stays null. A failed
  // second initialising thus leaves the object without a window, not back on the old one.
  if (!winMain->Create()) {
    *pResult = kApiNotLoaded;  // no message loop on this thread
    return S_OK;
  }
  // The owner is set before Initial runs, so an event fired during it already has somewhere to go.
  // No reference is taken here: this object owns the window, and a counted one would keep both
  // alive forever.
  winMain->SetOwner(this);
  // Also stored before Initial, because a client called back in the meantime goes through Dll(),
  // which must already find the new window.
  win_main_ = std::move(winMain);
  *pResult = win_main_->Initial(bstrURL, bstrPath);
  // The window is kept whatever code Initial gave, so a failure there still leaves WinMain()
  // non-null until QZA_UnInitial or another QZA_Initial.
  return S_OK;
}

HRESULT CQuorelAPI::QZA_UnInitial(int32_t* pResult) {
  if (!pResult) return E_POINTER;
  // Also the path of a second QZA_UnInitial in a row: it is reported as a result code, not as a
  // failed HRESULT.
  if (!win_main_) {
    *pResult = kApiNotLoaded;
    return S_OK;
  }
  *pResult = win_main_->UnInitial();
  // The result code is fetched before this, since there is no window to ask afterwards. From here
  // on Dll() returns unloaded_ again.
  DropWinMain();
  return S_OK;
}

// Without a window this does nothing and still returns S_OK; as it has no result parameter, the
// caller cannot tell the difference.
HRESULT CQuorelAPI::QZA_ReStart() {
  if (win_main_) win_main_->Dll().ReStart();
  return S_OK;
}

// Goes to the window itself, not to its binding. A setting made before QZA_Initial is dropped, not
// kept for the window created later.
HRESULT CQuorelAPI::QZA_SetConfig(int32_t nKey, int32_t nValue) {
  if (win_main_) win_main_->SetConfig(nKey, nValue);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_Request(const std::u16string& bstrDSOID, VARIANT_BOOL bReleaseData,
                                int32_t nNextReqID, int32_t* pResult) {
  // Automation's true is -1, so the flag is normalised before it goes to the binding: -1 or any
  // other non-zero value becomes 1, and 0 stays 0.
  if (!pResult) return E_POINTER;
  *pResult = Dll().Request(bstrDSOID, bReleaseData != 0 ? 1 : 0, nNextReqID);
  return S_OK;
}

// The three texts go straight to the binding; this object stores none of them.
HRESULT CQuorelAPI::QZA_Login(const std::u16string& bstrUserID, const std::u16string& bstrUserPW,
                              const std::u16string& bstrCertPW, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().Login(bstrUserID, bstrUserPW, bstrCertPW);
  return S_OK;
}

// The question goes to the current binding, so an error of a window that was already dropped can
// no longer be read. A client should ask before QZA_UnInitial.
HRESULT CQuorelAPI::QZA_GetLastError(int32_t* pErrCode) {
  if (!pErrCode) return E_POINTER;
  *pErrCode = Dll().GetLastError();
  return S_OK;
}

// The binding writes the text through the pointer, unlike QZA_GetFieldString, which assigns a
// returned string. S_OK does not tell whether a message was found.
HRESULT CQuorelAPI::QZA_GetErrorMessage(int32_t nErrCode, std::u16string* pBstrMsg) {
  if (!pBstrMsg) return E_POINTER;
  Dll().GetErrorMessage(nErrCode, pBstrMsg);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetAccountCount(int32_t* pCount) {
  if (!pCount) return E_POINTER;
  *pCount = Dll().GetAccountCount();
  return S_OK;
}

// The index is passed on as given; judging its range is left to the binding, and S_OK comes back
// either way.
HRESULT CQuorelAPI::QZA_GetAccount(int32_t nIndex, std::u16string* pBstrAccount) {
  if (!pBstrAccount) return E_POINTER;
  Dll().GetAccount(nIndex, pBstrAccount);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetAccountInfo(int32_t nInfoType, const std::u16string& bstrAccount,
                                       std::u16string* pBstrAccountInfo) {
  if (!pBstrAccountInfo) return E_POINTER;
  Dll().GetAccountInfo(nInfoType, bstrAccount, pBstrAccountInfo);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetCodeInfo(int32_t nMarketType, int32_t nInfoType,
                                    const std::u16string& bstrCode, std::u16string* pBstrCodeInfo) {
  if (!pBstrCodeInfo) return E_POINTER;
  Dll().GetCodeInfo(nMarketType, nInfoType, bstrCode, pBstrCodeInfo);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetTRInfo(const std::u16string& bstrTRID,
                                  const std::u16string& bstrBlockName, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetTRInfo(bstrTRID, bstrBlockName);
  return S_OK;
}

// The SetField methods differ only in the type of the value, and a client using Invoke must pick
// the one that matches: a double given to QZA_SetFieldFloat is refused as a type mismatch, not
// rounded.
HRESULT CQuorelAPI::QZA_SetFieldString(const std::u16string& bstrFieldName,
                                       const std::u16string& bstrValue, int32_t nOccursIndex,
                                       int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetFieldString(bstrFieldName, bstrValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetFieldLong(const std::u16string& bstrFieldName, int32_t nValue,
                                     int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetFieldLong(bstrFieldName, nValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetFieldDouble(const std::u16string& bstrFieldName, double dValue,
                                       int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetFieldDouble(bstrFieldName, dValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetFieldFloat(const std::u16string& bstrFieldName, float fValue,
                                      int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetFieldFloat(bstrFieldName, fValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetFieldWord(const std::u16string& bstrFieldName, uint16_t usValue,
                                     int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetFieldWord(bstrFieldName, usValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetFieldByte(const std::u16string& bstrFieldName, uint8_t dyteValue,
                                     int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetFieldByte(bstrFieldName, dyteValue, nOccursIndex);
  return S_OK;
}

// The TR variants carry the TR id and block name with each call, which makes 5 arguments through
// Invoke against the 3 of QZA_SetFieldString.
HRESULT CQuorelAPI::QZA_SetTRFieldString(const std::u16string& bstrTRID,
                                         const std::u16string& bstrBlockName,
                                         const std::u16string& bstrFieldName,
                                         const std::u16string& bstrValue, int32_t nOccursIndex,
                                         int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult =
      Dll().SetTRFieldString(bstrTRID, bstrBlockName, bstrFieldName, bstrValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetTRFieldLong(const std::u16string& bstrTRID,
                                       const std::u16string& bstrBlockName,
                                       const std::u16string& bstrFieldName, int32_t nValue,
                                       int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetTRFieldLong(bstrTRID, bstrBlockName, bstrFieldName, nValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetTRFieldDouble(const std::u16string& bstrTRID,
                                         const std::u16string& bstrBlockName,
                                         const std::u16string& bstrFieldName, double dValue,
                                         int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetTRFieldDouble(bstrTRID, bstrBlockName, bstrFieldName, dValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetTRFieldFloat(const std::u16string& bstrTRID,
                                        const std::u16string& bstrBlockName,
                                        const std::u16string& bstrFieldName, float fValue,
                                        int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetTRFieldFloat(bstrTRID, bstrBlockName, bstrFieldName, fValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetTRFieldWord(const std::u16string& bstrTRID,
                                       const std::u16string& bstrBlockName,
                                       const std::u16string& bstrFieldName, uint16_t usValue,
                                       int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetTRFieldWord(bstrTRID, bstrBlockName, bstrFieldName, usValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetTRFieldByte(const std::u16string& bstrTRID,
                                       const std::u16string& bstrBlockName,
                                       const std::u16string& bstrFieldName, uint8_t dyteValue,
                                       int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetTRFieldByte(bstrTRID, bstrBlockName, bstrFieldName, dyteValue, nOccursIndex);
  return S_OK;
}

// Without a window the answer is 255, not the 0 of the numeric getters, so a caller must not take
// a non-zero attribute as proof that data exists.
HRESULT CQuorelAPI::QZA_GetFieldAttr(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                     uint8_t* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetFieldAttr(bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetFieldString(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                       std::u16string* pBstrValue) {
  if (!pBstrValue) return E_POINTER;
  *pBstrValue = Dll().GetFieldString(bstrFieldName, nOccursIndex);
  return S_OK;
}

// The numeric getters have no room for an error code: S_OK with 0 can mean a stored zero or simply
// that there is no window.
HRESULT CQuorelAPI::QZA_GetFieldLong(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                     int32_t* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetFieldLong(bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetFieldDouble(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                       double* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetFieldDouble(bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetFieldFloat(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                      float* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetFieldFloat(bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetFieldWord(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                     uint16_t* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetFieldWord(bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetFieldByte(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                     uint8_t* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetFieldByte(bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetTRFieldAttr(const std::u16string& bstrTRID,
                                       const std::u16string& bstrBlockName,
                                       const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                       uint8_t* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetTRFieldAttr(bstrTRID, bstrBlockName, bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetTRFieldString(const std::u16string& bstrTRID,
                                         const std::u16string& bstrBlockName,
                                         const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                         std::u16string* pBstrValue) {
  if (!pBstrValue) return E_POINTER;
  *pBstrValue = Dll().GetTRFieldString(bstrTRID, bstrBlockName, bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetTRFieldLong(const std::u16string& bstrTRID,
                                       const std::u16string& bstrBlockName,
                                       const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                       int32_t* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetTRFieldLong(bstrTRID, bstrBlockName, bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetTRFieldDouble(const std::u16string& bstrTRID,
                                         const std::u16string& bstrBlockName,
                                         const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                         double* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetTRFieldDouble(bstrTRID, bstrBlockName, bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetTRFieldFloat(const std::u16string& bstrTRID,
                                        const std::u16string& bstrBlockName,
                                        const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                        float* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetTRFieldFloat(bstrTRID, bstrBlockName, bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetTRFieldWord(const std::u16string& bstrTRID,
                                       const std::u16string& bstrBlockName,
                                       const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                       uint16_t* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetTRFieldWord(bstrTRID, bstrBlockName, bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetTRFieldByte(const std::u16string& bstrTRID,
                                       const std::u16string& bstrBlockName,
                                       const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                       uint8_t* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetTRFieldByte(bstrTRID, bstrBlockName, bstrFieldName, nOccursIndex);
  return S_OK;
}

// This object keeps no list of registered ids, and QZA_Initial does not repeat earlier
// registrations when it replaces the window.
HRESULT CQuorelAPI::QZA_RegistAuto(const std::u16string& bstrAutoID, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().RegistAuto(bstrAutoID);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_UnRegistAuto(const std::u16string& bstrAutoID, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().UnregistAuto(bstrAutoID);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_UnRegistAutoWithKey(const std::u16string& bstrAutoID,
                                            const std::u16string& bstrKeys, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().UnregistAutoWithKey(bstrAutoID, bstrKeys);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_UnRegistAutoWithReqID(int32_t nReqID, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().UnregistAutoWithReqID(nReqID);
  return S_OK;
}

// A count leaves through the same int32_t type as the result codes of other methods, so a caller
// must go by the method, not the type, to know which one it holds.
HRESULT CQuorelAPI::QZA_GetRowCount(const std::u16string& bstrTRID,
                                    const std::u16string& bstrBlockName, int32_t* pCount) {
  if (!pCount) return E_POINTER;
  *pCount = Dll().GetRowCount(bstrTRID, bstrBlockName);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_ReleaseData(int32_t nReqID, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().ReleaseData(nReqID);
  return S_OK;
}

// Needed for values beyond the int32_t range, such as 5000000000. Through Invoke the value must be
// held as an int64_t while nOccursIndex stays an int32_t.
HRESULT CQuorelAPI::QZA_SetFieldLong64(const std::u16string& bstrFieldName, int64_t nValue,
                                       int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetFieldLong64(bstrFieldName, nValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_SetTRFieldLong64(const std::u16string& bstrTRID,
                                         const std::u16string& bstrBlockName,
                                         const std::u16string& bstrFieldName, int64_t nValue,
                                         int32_t nOccursIndex, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetTRFieldLong64(bstrTRID, bstrBlockName, bstrFieldName, nValue, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetFieldLong64(const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                       int64_t* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetFieldLong64(bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetTRFieldLong64(const std::u16string& bstrTRID,
                                         const std::u16string& bstrBlockName,
                                         const std::u16string& bstrFieldName, int32_t nOccursIndex,
                                         int64_t* pValue) {
  if (!pValue) return E_POINTER;
  *pValue = Dll().GetTRFieldLong64(bstrTRID, bstrBlockName, bstrFieldName, nOccursIndex);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_GetCodeCount(int32_t nMarketType, int32_t* pCount) {
  if (!pCount) return E_POINTER;
  *pCount = Dll().GetCodeCount(nMarketType);
  return S_OK;
}

// Takes a position where QZA_GetCodeInfo takes the code text; nIndex is not compared with
// QZA_GetCodeCount here.
HRESULT CQuorelAPI::QZA_GetCodeInfoByIndex(int32_t nMarketType, int32_t nInfoType, int32_t nIndex,
                                           std::u16string* pBstrInfo) {
  if (!pBstrInfo) return E_POINTER;
  Dll().GetCodeInfoByIndex(nMarketType, nInfoType, nIndex, pBstrInfo);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_UnRegistAllAuto(int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().UnregistAllAuto();
  return S_OK;
}

// Before QZA_Initial this reaches only unloaded_, and nothing here carries the interval over to
// the window created later.
HRESULT CQuorelAPI::QZA_SetTimeout(int32_t nInterval, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().SetTimeout(nInterval);
  return S_OK;
}

HRESULT CQuorelAPI::QZA_Reset(const std::u16string& bstrTRID, int32_t* pResult) {
  if (!pResult) return E_POINTER;
  *pResult = Dll().Reset(bstrTRID);
  return S_OK;
}

// ---- class factory ------------------------------------------------------------------------------

namespace {

// Creates CQuorelAPI objects for one set of traits. Its instances are the two statics in
// ClassFactory, which is why it keeps no reference count.
class CQuorelAPIFactory final : public IQuorelClassFactory {
 public:
  explicit CQuorelAPIFactory(const ComTraits& traits) : traits_(traits) {}
  // A cached, process-wide factory: references do not end it.
  uint32_t AddRef() noexcept override { return 2; }
  // The fixed answers of AddRef and Release never reach 0, so a client that watches the counts
  // does not take the factory for destroyed.
  uint32_t Release() noexcept override { return 1; }

  HRESULT CreateInstance(void* outer, IQuorelAPIObject** object) noexcept override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The output was set to null before this test, so a refused or failed creation leaves the
    // caller with a null pointer and not an old one.
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      *object = new CQuorelAPI(traits_);
    } catch (...) {
      return E_FAIL;
    }
    // The new object already counts one reference, which now belongs to the caller; an AddRef here
    // would keep it from ever being destroyed.
    return S_OK;
  }

  // An unlock at zero is ignored: lock, unlock, unlock ends at 0, not at -1. With -1, the next
  // lock would only bring the count back to 0 and fail to hold the module.
  HRESULT LockServer(bool lock) noexcept override {
    if (lock) {
      ++g_locks;
    } else if (g_locks.load() > 0) {
      --g_locks;
    }
    return S_OK;
  }

  const TypeInfo& Types() const noexcept override { return QuorelTypes(traits_); }

 private:
  const ComTraits& traits_;
};

}  // namespace

// Both factories are built on the first call, whichever one is asked for. The choice compares
// addresses, not contents, so a copy of kQuorelGlobalCOMTraits would get the local factory.
IQuorelClassFactory& ClassFactory(const ComTraits& traits) {
  static CQuorelAPIFactory local(kQuorelCOMTraits);
  static CQuorelAPIFactory global(kQuorelGlobalCOMTraits);
  return &traits == &kQuorelGlobalCOMTraits ? static_cast<IQuorelClassFactory&>(global) : local;
}

}  // namespace quorelcom
