/*
 * Describes the COM interface as constant tables and looks entries up in them. Parameter arrays
 * feed the rows of kMethods and kEvents, and QuorelTypes joins those two tables with the traits of
 * one build into a TypeInfo. Callers then find a method by dispatch id, which is turned directly
 * into a table position, or by name, which is searched for. Both builds share the same rows, so an
 * edit to a table changes both. The GUID comparison and parser at the end are independent of the
 * tables.
 */
#include <cstdio>
#include <cstring>

#include "com/quorel_api.h"

namespace quorelcom {

namespace {

// The methods and events of the interface, in dispatch-id order.
constexpr ParamInfo kInitialParams[] = {{"bstrURL", VarType::Bstr}, {"bstrPath", VarType::Bstr}};
// Array lengths follow from the initializers, so adding a parameter here changes the method's
// argument count with no other number to update.
constexpr ParamInfo kLoginParams[] = {
    {"bstrUserID", VarType::Bstr}, {"bstrUserPW", VarType::Bstr}, {"bstrCertPW", VarType::Bstr}};
constexpr ParamInfo kGetErrorMessageParams[] = {{"nErrCode", VarType::I4}};
constexpr ParamInfo kGetAccountParams[] = {{"nIndex", VarType::I4}};
constexpr ParamInfo kGetAccountInfoParams[] = {{"nInfoType", VarType::I4},
                                               {"bstrAccount", VarType::Bstr}};
// Here the market and info types are integers while the code is text; kGetCodeInfoByIndexParams
// starts with the same two but takes an integer position instead of the code.
constexpr ParamInfo kGetCodeInfoParams[] = {
    {"nMarketType", VarType::I4}, {"nInfoType", VarType::I4}, {"bstrCode", VarType::Bstr}};
// The only list with a Bool parameter.
constexpr ParamInfo kRequestParams[] = {
    {"bstrDSOID", VarType::Bstr}, {"bReleaseData", VarType::Bool}, {"nNextReqID", VarType::I4}};
constexpr ParamInfo kSetTRInfoParams[] = {{"bstrTRID", VarType::Bstr},
                                          {"bstrBlockName", VarType::Bstr}};
// The short setters share one shape: field name, value, occurrence index. Only the name and type
// of the middle entry differ between the string, long, double, float, word and byte forms.
constexpr ParamInfo kSetFieldStringParams[] = {
    {"bstrFieldName", VarType::Bstr}, {"bstrValue", VarType::Bstr}, {"nOccursIndex", VarType::I4}};
// nValue is 32 bits wide here but 64 bits in kSetFieldLong64Params, so take the width from the
// type and not from the parameter name.
constexpr ParamInfo kSetFieldLongParams[] = {
    {"bstrFieldName", VarType::Bstr}, {"nValue", VarType::I4}, {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kSetFieldDoubleParams[] = {
    {"bstrFieldName", VarType::Bstr}, {"dValue", VarType::R8}, {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kSetFieldFloatParams[] = {
    {"bstrFieldName", VarType::Bstr}, {"fValue", VarType::R4}, {"nOccursIndex", VarType::I4}};
// UI2 is unsigned and holds 0 to 65535.
constexpr ParamInfo kSetFieldWordParams[] = {
    {"bstrFieldName", VarType::Bstr}, {"usValue", VarType::UI2}, {"nOccursIndex", VarType::I4}};
// UI1 is unsigned and holds 0 to 255.
constexpr ParamInfo kSetFieldByteParams[] = {
    {"bstrFieldName", VarType::Bstr}, {"dyteValue", VarType::UI1}, {"nOccursIndex", VarType::I4}};
// The TR setters put the TR id and block name before the three entries of the matching short
// setter, which makes five. The value therefore sits at index 3 here and at index 1 in the short
// form.
constexpr ParamInfo kSetTRFieldStringParams[] = {{"bstrTRID", VarType::Bstr},
                                                 {"bstrBlockName", VarType::Bstr},
                                                 {"bstrFieldName", VarType::Bstr},
                                                 {"bstrValue", VarType::Bstr},
                                                 {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kSetTRFieldLongParams[] = {{"bstrTRID", VarType::Bstr},
                                               {"bstrBlockName", VarType::Bstr},
                                               {"bstrFieldName", VarType::Bstr},
                                               {"nValue", VarType::I4},
                                               {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kSetTRFieldDoubleParams[] = {{"bstrTRID", VarType::Bstr},
                                                 {"bstrBlockName", VarType::Bstr},
                                                 {"bstrFieldName", VarType::Bstr},
                                                 {"dValue", VarType::R8},
                                                 {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kSetTRFieldFloatParams[] = {{"bstrTRID", VarType::Bstr},
                                                {"bstrBlockName", VarType::Bstr},
                                                {"bstrFieldName", VarType::Bstr},
                                                {"fValue", VarType::R4},
                                                {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kSetTRFieldWordParams[] = {{"bstrTRID", VarType::Bstr},
                                               {"bstrBlockName", VarType::Bstr},
                                               {"bstrFieldName", VarType::Bstr},
                                               {"usValue", VarType::UI2},
                                               {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kSetTRFieldByteParams[] = {{"bstrTRID", VarType::Bstr},
                                               {"bstrBlockName", VarType::Bstr},
                                               {"bstrFieldName", VarType::Bstr},
                                               {"dyteValue", VarType::UI1},
                                               {"nOccursIndex", VarType::I4}};
// The short getters all take the same two parameters. What tells them apart is the result type in
// their kMethods row, so a getter's type is changed there and not here.
constexpr ParamInfo kGetFieldAttrParams[] = {{"bstrFieldName", VarType::Bstr},
                                             {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetFieldStringParams[] = {{"bstrFieldName", VarType::Bstr},
                                               {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetFieldLongParams[] = {{"bstrFieldName", VarType::Bstr},
                                             {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetFieldDoubleParams[] = {{"bstrFieldName", VarType::Bstr},
                                               {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetFieldFloatParams[] = {{"bstrFieldName", VarType::Bstr},
                                              {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetFieldWordParams[] = {{"bstrFieldName", VarType::Bstr},
                                             {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetFieldByteParams[] = {{"bstrFieldName", VarType::Bstr},
                                             {"nOccursIndex", VarType::I4}};
// The TR getters add the TR id and block name in front, as the TR setters do, and again differ
// only in the result type of their rows.
constexpr ParamInfo kGetTRFieldAttrParams[] = {{"bstrTRID", VarType::Bstr},
                                               {"bstrBlockName", VarType::Bstr},
                                               {"bstrFieldName", VarType::Bstr},
                                               {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetTRFieldStringParams[] = {{"bstrTRID", VarType::Bstr},
                                                 {"bstrBlockName", VarType::Bstr},
                                                 {"bstrFieldName", VarType::Bstr},
                                                 {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetTRFieldLongParams[] = {{"bstrTRID", VarType::Bstr},
                                               {"bstrBlockName", VarType::Bstr},
                                               {"bstrFieldName", VarType::Bstr},
                                               {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetTRFieldDoubleParams[] = {{"bstrTRID", VarType::Bstr},
                                                 {"bstrBlockName", VarType::Bstr},
                                                 {"bstrFieldName", VarType::Bstr},
                                                 {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetTRFieldFloatParams[] = {{"bstrTRID", VarType::Bstr},
                                                {"bstrBlockName", VarType::Bstr},
                                                {"bstrFieldName", VarType::Bstr},
                                                {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetTRFieldWordParams[] = {{"bstrTRID", VarType::Bstr},
                                               {"bstrBlockName", VarType::Bstr},
                                               {"bstrFieldName", VarType::Bstr},
                                               {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetTRFieldByteParams[] = {{"bstrTRID", VarType::Bstr},
                                               {"bstrBlockName", VarType::Bstr},
                                               {"bstrFieldName", VarType::Bstr},
                                               {"nOccursIndex", VarType::I4}};
// Registration and plain removal are keyed by the text id alone; the two removal variants below
// take extra keys or an integer request id instead.
constexpr ParamInfo kRegistAutoParams[] = {{"bstrAutoID", VarType::Bstr}};
constexpr ParamInfo kUnRegistAutoParams[] = {{"bstrAutoID", VarType::Bstr}};
constexpr ParamInfo kUnRegistAutoWithKeyParams[] = {{"bstrAutoID", VarType::Bstr},
                                                    {"bstrKeys", VarType::Bstr}};
// Takes the integer request id, the same type as the nReqID that the events carry, and no text id.
constexpr ParamInfo kUnRegistAutoWithReqIDParams[] = {{"nReqID", VarType::I4}};
constexpr ParamInfo kGetRowCountParams[] = {{"bstrTRID", VarType::Bstr},
                                            {"bstrBlockName", VarType::Bstr}};
constexpr ParamInfo kReleaseDataParams[] = {{"nReqID", VarType::I4}};
// The 64-bit lists stand apart from the other field lists because their methods have ids 44 to 47,
// after the rest of the field methods.
constexpr ParamInfo kSetFieldLong64Params[] = {
    {"bstrFieldName", VarType::Bstr}, {"nValue", VarType::I8}, {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kSetTRFieldLong64Params[] = {{"bstrTRID", VarType::Bstr},
                                                 {"bstrBlockName", VarType::Bstr},
                                                 {"bstrFieldName", VarType::Bstr},
                                                 {"nValue", VarType::I8},
                                                 {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetFieldLong64Params[] = {{"bstrFieldName", VarType::Bstr},
                                               {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetTRFieldLong64Params[] = {{"bstrTRID", VarType::Bstr},
                                                 {"bstrBlockName", VarType::Bstr},
                                                 {"bstrFieldName", VarType::Bstr},
                                                 {"nOccursIndex", VarType::I4}};
constexpr ParamInfo kGetCodeCountParams[] = {{"nMarketType", VarType::I4}};
// nIndex replaces the text code of kGetCodeInfoParams, which allows access by position;
// kGetCodeCountParams describes the method that returns a count for a market type.
constexpr ParamInfo kGetCodeInfoByIndexParams[] = {
    {"nMarketType", VarType::I4}, {"nInfoType", VarType::I4}, {"nIndex", VarType::I4}};
constexpr ParamInfo kSetTimeoutParams[] = {{"nInterval", VarType::I4}};
constexpr ParamInfo kSetConfigParams[] = {{"nKey", VarType::I4}, {"nValue", VarType::I4}};
constexpr ParamInfo kResetParams[] = {{"bstrTRID", VarType::Bstr}};
// From here on the lists belong to kEvents and not to kMethods.
constexpr ParamInfo kLoginEventParams[] = {{"nResult", VarType::I4}, {"bstrMsg", VarType::Bstr}};
// Has an error code and a text besides the request id, while the two data events below carry only
// the request id and a text id.
constexpr ParamInfo kReceiveErrorEventParams[] = {
    {"nReqID", VarType::I4}, {"nErrCode", VarType::I4}, {"bstrErrMsg", VarType::Bstr}};
constexpr ParamInfo kReceiveDataEventParams[] = {{"nReqID", VarType::I4},
                                                 {"bstrDSOID", VarType::Bstr}};
constexpr ParamInfo kReceiveRealDataEventParams[] = {{"nReqID", VarType::I4},
                                                     {"bstrAutoID", VarType::Bstr}};
constexpr ParamInfo kReceiveSystemMessageEventParams[] = {{"nID", VarType::I4},
                                                          {"bstrMsg", VarType::Bstr}};
// Each row holds the dispatch id, name, parameters and result. The ids must run from 1 without
// gaps, in table order, because FindMethod turns an id into a position and never reads the stored
// id. A row inserted in the middle would make every later id resolve to the wrong method, so new
// methods go at the end with the next number. A result of type Empty with an empty name marks a
// method that returns no value, as in rows 52 and 53.
constexpr MemberInfo kMethods[] = {
    {1, "QZA_Initial", kInitialParams, {"pResult", VarType::I4}},
    {2, "QZA_UnInitial", {}, {"pResult", VarType::I4}},
    {3, "QZA_Login", kLoginParams, {"pResult", VarType::I4}},
    {4, "QZA_GetLastError", {}, {"pErrCode", VarType::I4}},
    {5, "QZA_GetErrorMessage", kGetErrorMessageParams, {"pBstrMsg", VarType::Bstr}},
    {6, "QZA_GetAccountCount", {}, {"pCount", VarType::I4}},
    {7, "QZA_GetAccount", kGetAccountParams, {"pBstrAccount", VarType::Bstr}},
    {8, "QZA_GetAccountInfo", kGetAccountInfoParams, {"pBstrAccountInfo", VarType::Bstr}},
    {9, "QZA_GetCodeInfo", kGetCodeInfoParams, {"pBstrCodeInfo", VarType::Bstr}},
    {10, "QZA_Request", kRequestParams, {"pResult", VarType::I4}},
    {11, "QZA_SetTRInfo", kSetTRInfoParams, {"pResult", VarType::I4}},
    {12, "QZA_SetFieldString", kSetFieldStringParams, {"pResult", VarType::I4}},
    {13, "QZA_SetFieldLong", kSetFieldLongParams, {"pResult", VarType::I4}},
    {14, "QZA_SetFieldDouble", kSetFieldDoubleParams, {"pResult", VarType::I4}},
    {15, "QZA_SetFieldFloat", kSetFieldFloatParams, {"pResult", VarType::I4}},
    {16, "QZA_SetFieldWord", kSetFieldWordParams, {"pResult", VarType::I4}},
    {17, "QZA_SetFieldByte", kSetFieldByteParams, {"pResult", VarType::I4}},
    {18, "QZA_SetTRFieldString", kSetTRFieldStringParams, {"pResult", VarType::I4}},
    {19, "QZA_SetTRFieldLong", kSetTRFieldLongParams, {"pResult", VarType::I4}},
    {20, "QZA_SetTRFieldDouble", kSetTRFieldDoubleParams, {"pResult", VarType::I4}},
    {21, "QZA_SetTRFieldFloat", kSetTRFieldFloatParams, {"pResult", VarType::I4}},
    {22, "QZA_SetTRFieldWord", kSetTRFieldWordParams, {"pResult", VarType::I4}},
    {23, "QZA_SetTRFieldByte", kSetTRFieldByteParams, {"pResult", VarType::I4}},
    {24, "QZA_GetFieldAttr", kGetFieldAttrParams, {"pValue", VarType::UI1}},
    {25, "QZA_GetFieldString", kGetFieldStringParams, {"pBstrValue", VarType::Bstr}},
    {26, "QZA_GetFieldLong", kGetFieldLongParams, {"pValue", VarType::I4}},
    {27, "QZA_GetFieldDouble", kGetFieldDoubleParams, {"pValue", VarType::R8}},
    {28, "QZA_GetFieldFloat", kGetFieldFloatParams, {"pValue", VarType::R4}},
    {29, "QZA_GetFieldWord", kGetFieldWordParams, {"pValue", VarType::UI2}},
    {30, "QZA_GetFieldByte", kGetFieldByteParams, {"pValue", VarType::UI1}},
    {31, "QZA_GetTRFieldAttr", kGetTRFieldAttrParams, {"pValue", VarType::UI1}},
    {32, "QZA_GetTRFieldString", kGetTRFieldStringParams, {"pBstrValue", VarType::Bstr}},
    {33, "QZA_GetTRFieldLong", kGetTRFieldLongParams, {"pValue", VarType::I4}},
    {34, "QZA_GetTRFieldDouble", kGetTRFieldDoubleParams, {"pValue", VarType::R8}},
    {35, "QZA_GetTRFieldFloat", kGetTRFieldFloatParams, {"pValue", VarType::R4}},
    {36, "QZA_GetTRFieldWord", kGetTRFieldWordParams, {"pValue", VarType::UI2}},
    {37, "QZA_GetTRFieldByte", kGetTRFieldByteParams, {"pValue", VarType::UI1}},
    {38, "QZA_RegistAuto", kRegistAutoParams, {"pResult", VarType::I4}},
    {39, "QZA_UnRegistAuto", kUnRegistAutoParams, {"pResult", VarType::I4}},
    {40, "QZA_UnRegistAutoWithKey", kUnRegistAutoWithKeyParams, {"pResult", VarType::I4}},
    {41, "QZA_UnRegistAutoWithReqID", kUnRegistAutoWithReqIDParams, {"pResult", VarType::I4}},
    {42, "QZA_GetRowCount", kGetRowCountParams, {"pCount", VarType::I4}},
    {43, "QZA_ReleaseData", kReleaseDataParams, {"pResult", VarType::I4}},
    {44, "QZA_SetFieldLong64", kSetFieldLong64Params, {"pResult", VarType::I4}},
    {45, "QZA_SetTRFieldLong64", kSetTRFieldLong64Params, {"pResult", VarType::I4}},
    {46, "QZA_GetFieldLong64", kGetFieldLong64Params, {"pValue", VarType::I8}},
    {47, "QZA_GetTRFieldLong64", kGetTRFieldLong64Params, {"pValue", VarType::I8}},
    {48, "QZA_GetCodeCount", kGetCodeCountParams, {"pCount", VarType::I4}},
    {49, "QZA_GetCodeInfoByIndex", kGetCodeInfoByIndexParams, {"pBstrInfo", VarType::Bstr}},
    {50, "QZA_UnRegistAllAuto", {}, {"pResult", VarType::I4}},
    {51, "QZA_SetTimeout", kSetTimeoutParams, {"pResult", VarType::I4}},
    {52, "QZA_ReStart", {}, {"", VarType::Empty}},
    {53, "QZA_SetConfig", kSetConfigParams, {"", VarType::Empty}},
    {54, "QZA_Reset", kResetParams, {"pResult", VarType::I4}},
};
// Event ids are numbered separately from method ids: 3 is ReceiveData here but QZA_Login in
// kMethods. FindMethod searches only the methods, so an event id passed to it yields an unrelated
// method. No event has a result, hence the Empty entry in each row.
constexpr MemberInfo kEvents[] = {
    {1, "Login", kLoginEventParams, {"", VarType::Empty}},
    {2, "ReceiveError", kReceiveErrorEventParams, {"", VarType::Empty}},
    {3, "ReceiveData", kReceiveDataEventParams, {"", VarType::Empty}},
    {4, "ReceiveRealData", kReceiveRealDataEventParams, {"", VarType::Empty}},
    {5, "ReceiveSystemMessage", kReceiveSystemMessageEventParams, {"", VarType::Empty}},
};

}  // namespace

// Finds a method by position in constant time. The returned pointer refers to the table's own row,
// so the caller must not free it.
const MemberInfo* TypeInfo::FindMethod(int32_t dispid) const {
  // The test for values below 1 comes first, so zero and negative ids are rejected before the cast
  // to an unsigned type. With 54 methods, id 54 is the last one accepted and 55 gives nullptr.
  if (dispid < 1 || static_cast<size_t>(dispid) > methods.size()) return nullptr;
  // Ids start at 1 and positions at 0: id 10 reads methods[9], which is QZA_Request.
  return &methods[static_cast<size_t>(dispid) - 1];
}

// Scans the rows in order, which is slower than the lookup by id but needs no particular order.
const MemberInfo* TypeInfo::FindMethod(std::string_view name) const {
  for (const MemberInfo& method : methods) {
    // The whole name must match, including case: "qza_login" finds nothing, and neither does
    // "QZA_GetField", although several names begin with it.
    if (name == method.name) return &method;
  }
  return nullptr;
}

// Returns a reference to one of two descriptions that live until the program ends, so callers may
// keep it. Each is built once, on the first call, and initialization of such local statics is
// thread-safe.
const TypeInfo& QuorelTypes(const ComTraits& traits) {
  static const TypeInfo kLocal{&kQuorelCOMTraits, kMethods, kEvents};
  static const TypeInfo kGlobal{&kQuorelGlobalCOMTraits, kMethods, kEvents};
  // Compares addresses and not contents. Only the kQuorelGlobalCOMTraits object itself selects the
  // global description; a copy of it, or any other traits object, gets the local one.
  return &traits == &kQuorelGlobalCOMTraits ? kGlobal : kLocal;
}

// A bytewise comparison is valid only while GUID has no padding. Its fields of 4, 2, 2 and 8 bytes
// fill 16 bytes without gaps; a new field that brought padding would make equal values compare
// unequal.
bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Checks the text against a fixed pattern while collecting its digits into 16 bytes, then splits
// those into the GUID fields. The output is written only after the whole text has passed, so on
// failure the caller's GUID keeps its old value. Upper and lower case digits are both accepted,
// but the braces and dashes are required.
bool ParseGuid(std::string_view text, GUID* guid) {
  // {8-4-4-4-12} hexadecimal digits, nothing else.
  constexpr std::string_view kShape = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  // The pattern has 38 characters: 32 digits, 4 dashes and 2 braces. Demanding the exact length
  // here keeps text[i] in range throughout the loop and rules out trailing characters.
  if (!guid || text.size() != kShape.size()) return false;
  uint8_t bytes[16] = {};
  // Counts the digits seen so far, separately from i, because braces and dashes advance i but fill
  // no byte.
  size_t nibble = 0;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const char c = text[i];
    // Any pattern character other than 'x' must appear literally in the text and adds no digit.
    if (kShape[i] != 'x') {
      if (c != kShape[i]) return false;
      continue;
    }
    // Left without an initial value, since each branch below either sets it or returns.
    int value;
    if (c >= '0' && c <= '9')
      value = c - '0';
    else if (c >= 'a' && c <= 'f')
      value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      value = c - 'A' + 10;
    else
      return false;
    // Two digits share one byte, the first becoming the high half. For "5D" the byte goes from 0
    // to 0x05 and then to 0x5D. This relies on the array starting out zeroed. The 32 digits of the
    // pattern end exactly at bytes[15].
    bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] << 4 | value);
    ++nibble;
  }
  // Puts the first four bytes together with the most significant first, so the result doesn't
  // depend on the machine's byte order: "5D144EB4" becomes 0x5D144EB4. Widening to uint32_t before
  // the shift keeps a first byte of 0x80 or more out of the sign bit of an int.
  guid->Data1 =
      uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  // The bytes are promoted to int for the shift, so the result is cast back to 16 bits: "E14D"
  // becomes 0xE14D.
  guid->Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid->Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  // Data4 is an array of bytes and not an integer, so the last 16 digits are copied in text order:
  // for "B16D-EAEEFAF3487B" it starts with 0xB1, 0x6D, 0xEA.
  std::memcpy(guid->Data4, bytes + 8, 8);
  return true;
}

}  // namespace quorelcom
