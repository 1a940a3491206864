/*
 * Calls a dynamically loaded control library through a table of function pointers and turns its
 * callbacks into calls on a sink object. Load builds everything in a fixed order: module, export
 * entries, event table, control handle. After that each method converts its texts to UTF-16,
 * passes the handle first and either returns the library's number unchanged or collects a text
 * through TextResult. Events travel the other way, from the library through kEventTable to the
 * sink carried as context. The methods use the entries and the handle without checking them, which
 * holds because Load hands out an object only when all of them are set.
 */
#include "app/brokers/kiwoom/kh_openapi.h"

#include <functional>
#include <string_view>
#include <utility>

#include "platform/modules.h"
#include "platform/text.h"

namespace OpenApi::Libs::KH::Lib {

// The library's binary form, shared by the event table and the export entries.
namespace abi {

using Text = const char16_t*;
using Handle = void*;

// The library's event table: the context, then the nine events in the control's order.
struct TEventTable {
  // Handed back as the first argument of each function below; Load stores the sink here.
  void* context;
  void (*OnReceiveTrData)(void*, Text, Text, Text, Text, Text, int32_t, Text, Text, Text);
  void (*OnReceiveRealData)(void*, Text, Text, Text);
  void (*OnReceiveMsg)(void*, Text, Text, Text, Text);
  void (*OnReceiveChejanData)(void*, Text, int32_t, Text);
  void (*OnEventConnect)(void*, int32_t);
  void (*OnReceiveInvestRealData)(void*, Text);
  void (*OnReceiveRealCondition)(void*, Text, Text, Text, Text);
  void (*OnReceiveTrCondition)(void*, Text, Text, Text, int32_t, int32_t);
  void (*OnReceiveConditionVer)(void*, int32_t, Text);
};

}  // namespace abi

using abi::Handle;
using abi::TEventTable;
using abi::Text;

namespace {

// A null text from the library becomes an empty string, so the sink cannot tell the two apart.
std::string U8(Text text) { return text ? platform::Utf16ToUtf8(text) : std::string(); }
std::u16string U16(std::string_view text) { return platform::Utf8ToUtf16(text); }
// Load stores a TKHOpenAPIEventSink pointer as the context, so the cast must name exactly that
// type; a derived class pointer stored there instead could come back wrong.
TKHOpenAPIEventSink* SinkOf(void* context) { return static_cast<TKHOpenAPIEventSink*>(context); }

// The entries are matched to the fields by position. OnReceiveMsg and OnReceiveRealCondition have
// the same signature, so swapping those two would still compile and send events to the wrong
// method. The lambdas capture nothing, which is what lets them convert to plain function pointers;
// the sink is reached only through the context, null here and set in Load's copy.
const TEventTable kEventTable = {
    nullptr,
    [](void* c, Text scr, Text rq, Text tr, Text record, Text prevNext, int32_t length,
       Text errorCode, Text message, Text splm) {
      SinkOf(c)->DoReceiveTrData(U8(scr), U8(rq), U8(tr), U8(record), U8(prevNext), length,
                                 U8(errorCode), U8(message), U8(splm));
    },
    [](void* c, Text key, Text type, Text data) {
      SinkOf(c)->DoReceiveRealData(U8(key), U8(type), U8(data));
    },
    [](void* c, Text scr, Text rq, Text tr, Text msg) {
      SinkOf(c)->DoReceiveMsg(U8(scr), U8(rq), U8(tr), U8(msg));
    },
    [](void* c, Text gubun, int32_t count, Text fids) {
      SinkOf(c)->DoReceiveChejanData(U8(gubun), count, U8(fids));
    },
    [](void* c, int32_t code) { SinkOf(c)->DoEventConnect(code); },
    [](void* c, Text key) { SinkOf(c)->DoReceiveInvestRealData(U8(key)); },
    [](void* c, Text tr, Text type, Text name, Text index) {
      SinkOf(c)->DoReceiveRealCondition(U8(tr), U8(type), U8(name), U8(index));
    },
    [](void* c, Text scr, Text codes, Text name, int32_t index, int32_t next) {
      SinkOf(c)->DoReceiveTrCondition(U8(scr), U8(codes), U8(name), index, next);
    },
    [](void* c, int32_t ret, Text msg) { SinkOf(c)->DoReceiveConditionVer(ret, U8(msg)); },
};

// A text result: asked again with a buffer of the answered length when the first is too short.
std::string TextResult(const std::function<int32_t(char16_t*, int32_t)>& call) {
  // The size passed on includes the terminator, so a text of up to 255 units is done in one call.
  std::u16string buffer(256, u'\0');
  int32_t length = call(buffer.data(), static_cast<int32_t>(buffer.size()));
  // A negative answer gives an empty string, so callers cannot tell it from an empty text.
  if (length < 0) return {};
  // Equality counts as too short, because the terminator needs a place as well: an answer of 256
  // does not fit in 256 units. For an answer of 300 the buffer becomes 301 and the call is made a
  // second time, so `call` must be repeatable.
  if (static_cast<size_t>(length) >= buffer.size()) {
    buffer.assign(static_cast<size_t>(length) + 1, u'\0');
    length = call(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (length < 0) return {};
  }
  // The second answer may differ from the first. If it grew from 300 to 310, the 301-unit buffer
  // holds only 300 units of text, and the minimum keeps those instead of padding with zeros.
  buffer.resize(std::min(static_cast<size_t>(length), buffer.size() - 1));
  return platform::Utf16ToUtf8(buffer);
}

}  // namespace

// These signatures are the only description of the exports the compiler sees; Load looks the
// entries up by name alone, so a wrong parameter here goes unnoticed until the call. Entries used
// with TextResult end in a buffer and its size and return a length.
struct TKHOpenAPI::TExports {
  Handle (*Create)(const TEventTable*);
  void (*Destroy)(Handle);
  int32_t (*CommConnect)(Handle);
  int32_t (*CommRqData)(Handle, Text, Text, int32_t, Text);
  void (*SetInputValue)(Handle, Text, Text);
  int32_t (*GetCommData)(Handle, Text, Text, int32_t, Text, char16_t*, int32_t);
  int32_t (*GetRepeatCnt)(Handle, Text, Text);
  int32_t (*GetCommRealData)(Handle, Text, int32_t, char16_t*, int32_t);
  int32_t (*GetChejanData)(Handle, int32_t, char16_t*, int32_t);
  int32_t (*SendOrder)(Handle, Text, Text, Text, int32_t, Text, int32_t, int32_t, Text, Text);
  int32_t (*SendOrderCredit)(Handle, Text, Text, Text, int32_t, Text, int32_t, int32_t, Text, Text,
                             Text, Text);
  int32_t (*SetRealReg)(Handle, Text, Text, Text, Text);
  int32_t (*KOA_Functions)(Handle, Text, Text, char16_t*, int32_t);
  int32_t (*GetLoginInfo)(Handle, Text, char16_t*, int32_t);
  int32_t (*GetCodeListByMarket)(Handle, Text, char16_t*, int32_t);
  int32_t (*GetMasterCodeName)(Handle, Text, char16_t*, int32_t);
  int32_t (*GetMasterLastPrice)(Handle, Text, char16_t*, int32_t);
  int32_t (*GetMarketType)(Handle, Text);
  int32_t (*GetConnectState)(Handle);
  int32_t (*GetSFutureList)(Handle, Text, char16_t*, int32_t);
};

// The sink is borrowed and not deleted here. It must be non-null and outlive the control's events,
// since the callbacks use it unchecked. On an early return the half-built object is destroyed, and
// its null handle keeps the destructor from calling Destroy.
std::unique_ptr<TKHOpenAPI> TKHOpenAPI::Load(const std::filesystem::path& folder,
                                             TKHOpenAPIEventSink* sink, std::string* error) {
  std::unique_ptr<TKHOpenAPI> api(new TKHOpenAPI());
  api->FModule = platform::Module::Load(folder / kLibraryFile, error);
  if (!api->FModule) return nullptr;
  api->FExports = std::make_unique<TExports>();
  TExports& e = *api->FExports;
  bool complete = true;
  // Binding goes on after a missing export, but only the first missing name is reported.
  auto bind = [&](auto& entry, const char* name) {
    // The function type is derived from the field itself: for Destroy, the reference and then the
    // pointer are stripped, leaving void(Handle).
    entry =
        api->FModule->Bind<std::remove_pointer_t<std::remove_reference_t<decltype(entry)>>>(name);
    if (!entry && complete) {
      complete = false;
      if (error) *error = std::string("missing export ") + name;
    }
  };
  bind(e.Create, "KHOpenAPI_Create");
  bind(e.Destroy, "KHOpenAPI_Destroy");
  bind(e.CommConnect, "KHOpenAPI_CommConnect");
  bind(e.CommRqData, "KHOpenAPI_CommRqData");
  bind(e.SetInputValue, "KHOpenAPI_SetInputValue");
  bind(e.GetCommData, "KHOpenAPI_GetCommData");
  bind(e.GetRepeatCnt, "KHOpenAPI_GetRepeatCnt");
  bind(e.GetCommRealData, "KHOpenAPI_GetCommRealData");
  bind(e.GetChejanData, "KHOpenAPI_GetChejanData");
  bind(e.SendOrder, "KHOpenAPI_SendOrder");
  bind(e.SendOrderCredit, "KHOpenAPI_SendOrderCredit");
  bind(e.SetRealReg, "KHOpenAPI_SetRealReg");
  bind(e.KOA_Functions, "KHOpenAPI_KOA_Functions");
  bind(e.GetLoginInfo, "KHOpenAPI_GetLoginInfo");
  bind(e.GetCodeListByMarket, "KHOpenAPI_GetCodeListByMarket");
  bind(e.GetMasterCodeName, "KHOpenAPI_GetMasterCodeName");
  bind(e.GetMasterLastPrice, "KHOpenAPI_GetMasterLastPrice");
  bind(e.GetMarketType, "KHOpenAPI_GetMarketType");
  bind(e.GetConnectState, "KHOpenAPI_GetConnectState");
  bind(e.GetSFutureList, "KHOpenAPI_GetSFutureList");
  // Checked before Create, since the Create entry itself may be null.
  if (!complete) return nullptr;
  // A copy, so each control gets its own context while the shared table stays constant. It lives
  // on the stack, so its address is good only until Load returns.
  TEventTable table = kEventTable;
  table.context = sink;
  api->FHandle = e.Create(&table);
  if (!api->FHandle) {
    if (error) *error = "the control could not be created";
    return nullptr;
  }
  return api;
}

TKHOpenAPI::~TKHOpenAPI() {
  // The body runs before the members are released, so Destroy is called while FModule is still
  // held.
  if (FHandle && FExports) FExports->Destroy(FHandle);
}

int TKHOpenAPI::CommConnect() { return FExports->CommConnect(FHandle); }

int TKHOpenAPI::CommRqData(const std::string& sRQName, const std::string& sTrCode, int nPrevNext,
                           const std::string& sScreenNo) {
  // The converted strings are temporaries that last until the end of the full expression, so the
  // pointers are valid during the call and no longer. The same holds for the other methods that
  // convert inside the argument list.
  return FExports->CommRqData(FHandle, U16(sRQName).c_str(), U16(sTrCode).c_str(), nPrevNext,
                              U16(sScreenNo).c_str());
}

void TKHOpenAPI::SetInputValue(const std::string& sID, const std::string& sValue) {
  FExports->SetInputValue(FHandle, U16(sID).c_str(), U16(sValue).c_str());
}

std::string TKHOpenAPI::GetCommData(const std::string& sTrCode, const std::string& sRecordName,
                                    int nIndex, const std::string& sItemName) {
  // Named strings rather than temporaries, because the lambda may run twice and needs the pointers
  // valid both times.
  const std::u16string tr = U16(sTrCode), record = U16(sRecordName), item = U16(sItemName);
  return TextResult([&](char16_t* buffer, int32_t size) {
    return FExports->GetCommData(FHandle, tr.c_str(), record.c_str(), nIndex, item.c_str(), buffer,
                                 size);
  });
}

int TKHOpenAPI::GetRepeatCnt(const std::string& sTrCode, const std::string& sRecordName) {
  return FExports->GetRepeatCnt(FHandle, U16(sTrCode).c_str(), U16(sRecordName).c_str());
}

std::string TKHOpenAPI::GetCommRealData(const std::string& sCode, int nFid) {
  const std::u16string code = U16(sCode);
  return TextResult([&](char16_t* buffer, int32_t size) {
    return FExports->GetCommRealData(FHandle, code.c_str(), nFid, buffer, size);
  });
}

std::string TKHOpenAPI::GetChejanData(int nFid) {
  return TextResult([&](char16_t* buffer, int32_t size) {
    return FExports->GetChejanData(FHandle, nFid, buffer, size);
  });
}

int TKHOpenAPI::SendOrder(const std::string& sRQName, const std::string& sScreenNo,
                          const std::string& sAccNo, int nOrderType, const std::string& sCode,
                          int nQty, int nPrice, const std::string& sHogaGb,
                          const std::string& sOrgOrderNo) {
  // Quantity, price and order type go through without checks, and the library's number comes back
  // as it is.
  return FExports->SendOrder(FHandle, U16(sRQName).c_str(), U16(sScreenNo).c_str(),
                             U16(sAccNo).c_str(), nOrderType, U16(sCode).c_str(), nQty, nPrice,
                             U16(sHogaGb).c_str(), U16(sOrgOrderNo).c_str());
}

int TKHOpenAPI::SendOrderCredit(const std::string& sRQName, const std::string& sScreenNo,
                                const std::string& sAccNo, int nOrderType, const std::string& sCode,
                                int nQty, int nPrice, const std::string& sHogaGb,
                                const std::string& sCreditGb, const std::string& sLoanDate,
                                const std::string& sOrgOrderNo) {
  // The credit kind and loan date sit before the original order number, not after it. All four
  // trailing arguments are texts, so the compiler would not catch a wrong order.
  return FExports->SendOrderCredit(FHandle, U16(sRQName).c_str(), U16(sScreenNo).c_str(),
                                   U16(sAccNo).c_str(), nOrderType, U16(sCode).c_str(), nQty,
                                   nPrice, U16(sHogaGb).c_str(), U16(sCreditGb).c_str(),
                                   U16(sLoanDate).c_str(), U16(sOrgOrderNo).c_str());
}

int TKHOpenAPI::SetRealReg(const std::string& sScreenNo, const std::string& sCodeList,
                           const std::string& sFidList, const std::string& sOptType) {
  return FExports->SetRealReg(FHandle, U16(sScreenNo).c_str(), U16(sCodeList).c_str(),
                              U16(sFidList).c_str(), U16(sOptType).c_str());
}

std::string TKHOpenAPI::KOA_Functions(const std::string& sFunctionName, const std::string& sParam) {
  const std::u16string name = U16(sFunctionName), param = U16(sParam);
  return TextResult([&](char16_t* buffer, int32_t size) {
    return FExports->KOA_Functions(FHandle, name.c_str(), param.c_str(), buffer, size);
  });
}

// Name serves as both the method and the TExports entry, so the two must be spelled alike, and the
// entry must take one text, a buffer and a size.
#define KH_TEXT_GETTER(Name, Arg)                                \
  std::string TKHOpenAPI::Name(const std::string& Arg) {         \
    const std::u16string arg = U16(Arg);                         \
    return TextResult([&](char16_t* buffer, int32_t size) {      \
      return FExports->Name(FHandle, arg.c_str(), buffer, size); \
    });                                                          \
  }
KH_TEXT_GETTER(GetLoginInfo, sTag)
KH_TEXT_GETTER(GetCodeListByMarket, sMarket)
KH_TEXT_GETTER(GetMasterCodeName, sCode)
KH_TEXT_GETTER(GetMasterLastPrice, sCode)
KH_TEXT_GETTER(GetSFutureList, sBaseAssetCode)
#undef KH_TEXT_GETTER

int TKHOpenAPI::GetMarketType(const std::string& sCode) {
  // Kept out of the macro because the export answers a number, not a text.
  return FExports->GetMarketType(FHandle, U16(sCode).c_str());
}

int TKHOpenAPI::GetConnectState() { return FExports->GetConnectState(FHandle); }

}  // namespace OpenApi::Libs::KH::Lib
