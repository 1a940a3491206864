#pragma once
// The automation interface of the COM servers as the server process and in-process hosts see it:
// HRESULTs, automation values, the type table that describes the methods and events, event sinks,
// the object and its class factory. Objects and factories are reference-counted; nothing here
// throws, and every call belongs to the thread that created the object.

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "com/com_traits.h"

namespace quorelcom {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201);

using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The automation types the interface uses; the order is that of Variant's alternatives.
enum class VarType : uint8_t { Empty, I4, I8, R8, R4, UI2, UI1, Bool, Bstr };
using Variant = std::variant<std::monostate, int32_t, int64_t, double, float, uint16_t, uint8_t,
                             VARIANT_BOOL, std::u16string>;
inline VarType TypeOf(const Variant& value) { return static_cast<VarType>(value.index()); }

struct ParamInfo {
  const char* name;
  VarType type;
};

// One method or event: its dispatch id, name, [in] parameters in declared order and the
// [out, retval] result (type Empty when it has none).
struct MemberInfo {
  int32_t dispid;
  const char* name;
  std::span<const ParamInfo> params;
  ParamInfo result;
};

struct TypeInfo {
  const ComTraits* traits;
  std::span<const MemberInfo> methods;  // dispatch ids 1 to 54, in order
  std::span<const MemberInfo> events;   // dispatch ids 1 to 5, in order
  const MemberInfo* FindMethod(int32_t dispid) const;
  const MemberInfo* FindMethod(std::string_view name) const;
};

// The two connection points, served in this order.
enum class EventPoint : uint8_t { Events, DualEvents };

// A sink advised on a connection point. Arguments come last first, as the dispatch interface
// passes them. The sink must stay alive until it is unadvised or the object goes.
class IEventSink {
 public:
  virtual void Invoke(int32_t dispid, const std::vector<Variant>& argsLastFirst) noexcept = 0;

 protected:
  ~IEventSink() = default;
};

class IQuorelAPIObject {
 public:
  virtual uint32_t AddRef() noexcept = 0;
  virtual uint32_t Release() noexcept = 0;
  // Calls the method `dispid` with its [in] arguments in declared order; its result, if any, goes
  // to `result`. DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT or DISP_E_TYPEMISMATCH change nothing.
  virtual HRESULT Invoke(int32_t dispid, const std::vector<Variant>& args,
                         Variant* result) noexcept = 0;
  virtual HRESULT Advise(EventPoint point, IEventSink* sink, uint32_t* cookie) noexcept = 0;
  virtual HRESULT Unadvise(EventPoint point, uint32_t cookie) noexcept = 0;

 protected:
  ~IQuorelAPIObject() = default;
};

class IQuorelClassFactory {
 public:
  virtual uint32_t AddRef() noexcept = 0;
  virtual uint32_t Release() noexcept = 0;
  // An object with one reference for the caller; aggregation (an outer object) is refused.
  virtual HRESULT CreateInstance(void* outer, IQuorelAPIObject** object) noexcept = 0;
  virtual HRESULT LockServer(bool lock) noexcept = 0;
  virtual const TypeInfo& Types() const noexcept = 0;

 protected:
  ~IQuorelClassFactory() = default;
};

// A GUID as the 16 bytes of its structure.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
bool operator==(const GUID& a, const GUID& b);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; false for any other text.
bool ParseGuid(std::string_view text, GUID* guid);

inline constexpr const char* kIID_IUnknown = "{00000000-0000-0000-C000-000000000046}";
inline constexpr const char* kIID_IClassFactory = "{00000001-0000-0000-C000-000000000046}";

}  // namespace quorelcom
