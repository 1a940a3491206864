/*
 * Copies fields of a broker reply into JSON documents and makes masked copies of such documents. A
 * value comes from the engine's reader, reached through ReplyFields, and goes either to a document
 * the caller passes or to the request's own reply document, at its top level or in a per-index
 * object. The readers look at the latest reply for a DSO id, so fields have to be copied before
 * the next reply for that id takes its place.
 */
#include "app/broker/quorel/engine/request_base.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/broker/quorel/engine/field_reader.h"
#include "platform/text.h"

namespace OpenApi::Libs::Quorel::Engine {

namespace {

// Walks the tree depth first and changes it in place, so it is run on a copy. Scalars that are not
// under a secret name end the recursion untouched.
void RedactInPlace(TJsonObject& node) {
  if (node.is_object()) {
    for (auto& [key, value] : node.items()) {
      if (TRequestBase::IsSecretField(key) && !value.is_structured()) {
        // The mask is a string whatever the type was, so a numeric password leaves no trace of its
        // length.
        value = TRequestBase::kRedacted;
      } else {
        RedactInPlace(value);
      }
    }
  } else if (node.is_array()) {
    for (auto& value : node) RedactInPlace(value);
  }
}

}  // namespace

// Both documents start as empty objects, not JSON null. ASeq is the request's key in the waiting
// list, while FReqId stays 0 until set and must be final before the request joins the active or
// done list, which use it as key.
TRequestBase::TRequestBase(int ASeq)
    : FReqJO(std::make_unique<TJsonObject>(TJsonObject::object())),
      FRespJO(std::make_unique<TJsonObject>(TJsonObject::object())),
      FSeq(ASeq) {}

TRequestBase::~TRequestBase() { FIsDestroying = true; }

// Matching ignores case: "AccPwd" becomes "accpwd" and contains "pwd".
bool TRequestBase::IsSecretField(const std::string& AName) {
  const std::string name = platform::LowerCase(AName);
  for (const char* part : {"passwd", "password", "pwd", "pswd", "passw"}) {
    if (name.find(part) != std::string::npos) return true;
  }
  // These two are too short to look for anywhere in a name: "shipping" contains "pin". They count
  // only as the whole name or after an underscore, as in "acc_pin".
  return name == "pw" || name == "pin" || platform::EndsText("_pw", name) ||
         platform::EndsText("_pin", name);
}

// Works on a deep copy, so the caller's document keeps the real values.
TJsonObject TRequestBase::Redacted(const TJsonObject& AJO) {
  TJsonObject copy = AJO;
  RedactInPlace(copy);
  return copy;
}

// Replaces the content but not the object FReqJO owns, so pointers to the document itself stay
// good while references to its old members do not.
void TRequestBase::ClearReqJO() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  *FReqJO = TJsonObject::object();
}
void TRequestBase::UpdateReqJO(const std::string& AName, const std::string& AValue) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  (*FReqJO)[AName] = AValue;
}
void TRequestBase::UpdateReqJO(const std::string& AName, int AValue) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  (*FReqJO)[AName] = AValue;
}

void TRequestBase::UpdateJO(TJsonObject* AJO, const std::string& AName,
                            const std::string& AValue) {
  if (AJO) (*AJO)[AName] = AValue;
}
void TRequestBase::UpdateJO(TJsonObject* AJO, const std::string& AName, int AValue) {
  if (AJO) (*AJO)[AName] = AValue;
}
void TRequestBase::UpdateJO(TJsonObject* AJO, const std::string& AName, double AValue) {
  if (AJO) (*AJO)[AName] = AValue;
}

// Stores under AKeyName, or under AFieldName when AKeyName is empty, and also returns the value so
// the caller need not read it back.
std::string TRequestBase::UpdateJOString(TJsonObject* AJO, const std::string& ADSOId,
                                         const std::string& ABlockName,
                                         const std::string& AFieldName, int AIndex,
                                         const std::string& AKeyName) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Leaves before the reader is asked, so the empty result here does not mean the field was empty.
  if (!AJO) return {};
  std::string value = ReplyFields().GetTRFieldStringEx2(ADSOId, ABlockName, AFieldName, AIndex);
  (*AJO)[AKeyName.empty() ? AFieldName : AKeyName] = value;
  return value;
}

// A null target yields 0, which the caller cannot tell from a field that holds 0.
int32_t TRequestBase::UpdateJOInteger(TJsonObject* AJO, const std::string& ADSOId,
                                      const std::string& ABlockName,
                                      const std::string& AFieldName, int AIndex,
                                      const std::string& AKeyName) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!AJO) return 0;
  const int32_t value = ReplyFields().GetTRFieldLongEx(ADSOId, ABlockName, AFieldName, AIndex);
  (*AJO)[AKeyName.empty() ? AFieldName : AKeyName] = value;
  return value;
}

// For figures that may pass 2,147,483,647, the limit of the 32-bit variant; the document keeps
// them as integers.
int64_t TRequestBase::UpdateJOInt64(TJsonObject* AJO, const std::string& ADSOId,
                                    const std::string& ABlockName, const std::string& AFieldName,
                                    int AIndex, const std::string& AKeyName) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!AJO) return 0;
  const int64_t value = ReplyFields().GetTRFieldLong64Ex(ADSOId, ABlockName, AFieldName, AIndex);
  (*AJO)[AKeyName.empty() ? AFieldName : AKeyName] = value;
  return value;
}

// Differs from UpdateJODouble only in the reader it calls; both store and return a double.
double TRequestBase::UpdateJOFloat(TJsonObject* AJO, const std::string& ADSOId,
                                   const std::string& ABlockName, const std::string& AFieldName,
                                   int AIndex, const std::string& AKeyName) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!AJO) return 0;
  const double value = ReplyFields().GetTRFieldFloatEx(ADSOId, ABlockName, AFieldName, AIndex);
  (*AJO)[AKeyName.empty() ? AFieldName : AKeyName] = value;
  return value;
}

double TRequestBase::UpdateJODouble(TJsonObject* AJO, const std::string& ADSOId,
                                    const std::string& ABlockName, const std::string& AFieldName,
                                    int AIndex, const std::string& AKeyName) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!AJO) return 0;
  const double value = ReplyFields().GetTRFieldDoubleEx(ADSOId, ABlockName, AFieldName, AIndex);
  (*AJO)[AKeyName.empty() ? AFieldName : AKeyName] = value;
  return value;
}

TJsonObject& TRequestBase::GetRespIndexJO(int AIndex) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // The index operator inserts a JSON null for a missing key, and the next line turns that into an
  // object. A scalar or array already under the key is discarded the same way.
  TJsonObject& node = (*FRespJO)[std::to_string(AIndex)];
  if (!node.is_object()) node = TJsonObject::object();
  return node;
}

// With AIndex 2 the value lands in the object under "2"; with -1 it lands beside those objects at
// the top level.
void TRequestBase::UpdateRespJO(const std::string& AName, const std::string& AValue,
                                int AIndex) {
  (AIndex < 0 ? *FRespJO : GetRespIndexJO(AIndex))[AName] = AValue;
}
void TRequestBase::UpdateRespJO(const std::string& AName, int AValue, int AIndex) {
  (AIndex < 0 ? *FRespJO : GetRespIndexJO(AIndex))[AName] = AValue;
}
void TRequestBase::UpdateRespJO(const std::string& AName, double AValue, int AIndex) {
  (AIndex < 0 ? *FRespJO : GetRespIndexJO(AIndex))[AName] = AValue;
}

void TRequestBase::UpdateRespJOString(const std::string& AName, const std::string& ABlockName,
                                      int AIndex) {
  // The row read and the place written differ for a negative index: -1 reads row 0 and writes to
  // the top level, while 0 reads the same row but writes into the object under "0".
  UpdateRespJO(AName,
               ReplyFields().GetTRFieldStringEx2(FDSOId, ABlockName, AName, std::max(AIndex, 0)),
               AIndex);
}
void TRequestBase::UpdateRespJOInteger(const std::string& AName, const std::string& ABlockName,
                                       int AIndex) {
  // The cast settles on the int overload of UpdateRespJO.
  UpdateRespJO(AName,
               static_cast<int>(
                   ReplyFields().GetTRFieldLongEx(FDSOId, ABlockName, AName, std::max(AIndex, 0))),
               AIndex);
}
void TRequestBase::UpdateRespJODouble(const std::string& AName, const std::string& ABlockName,
                                      int AIndex) {
  UpdateRespJO(AName,
               ReplyFields().GetTRFieldDoubleEx(FDSOId, ABlockName, AName, std::max(AIndex, 0)),
               AIndex);
}
void TRequestBase::UpdateRespJOByte(const std::string& AName, const std::string& ABlockName,
                                    int AIndex) {
  // Through the int overload the byte is stored as a number, not as text.
  UpdateRespJO(AName,
               static_cast<int>(
                   ReplyFields().GetTRFieldByteEx(FDSOId, ABlockName, AName, std::max(AIndex, 0))),
               AIndex);
}

}  // namespace OpenApi::Libs::Quorel::Engine
