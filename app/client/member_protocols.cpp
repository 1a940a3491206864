/*
 * Converts the member service's records to and from JSON in three shapes. Login, user, theme,
 * stock, group and push records become objects with named members, their results written as
 * identifier texts. Point records become arrays read by position, with enumerations as ordinals,
 * and their FromJO methods unwrap that array from the member "+". The frame around a command is an
 * object with one-letter keys that carries the payload under "d"; TMyProtocols builds such frames
 * and TMyWebSocketProtocol reads and writes them. The redaction functions at the end turn JSON
 * into text with secret members replaced and some others masked.
 */
#include "app/client/member_protocols.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "app/broker/open_api_json.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/json_util.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/text.h"

namespace Protocols {

// ----- Enumerations as identifier texts -----

NLOHMANN_JSON_SERIALIZE_ENUM(TUserLevel, {{TUserLevel::ulNone, "ulNone"},
                                          {TUserLevel::ulExpert, "ulExpert"},
                                          {TUserLevel::ulAdmin, "ulAdmin"},
                                          {TUserLevel::ulMaster, "ulMaster"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TLoginResult, {{TLoginResult::lrNone, "lrNone"},
                                            {TLoginResult::lrSuccess, "lrSuccess"},
                                            {TLoginResult::lrAlreadyExists, "lrAlreadyExists"},
                                            {TLoginResult::lrFail, "lrFail"},
                                            {TLoginResult::lrInvalidUserid, "lrInvalidUserid"},
                                            {TLoginResult::lrInvalidUserPw, "lrInvalidUserPw"},
                                            {TLoginResult::lrNotApprove, "lrNotApprove"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TIDCheckResult, {{TIDCheckResult::crSuccess, "crSuccess"},
                                              {TIDCheckResult::crAlreadyExists, "crAlreadyExists"}})
NLOHMANN_JSON_SERIALIZE_ENUM(TSignupResult,
                             {{TSignupResult::srSuccess, "srSuccess"},
                              {TSignupResult::srError, "srError"},
                              {TSignupResult::srEmailExists, "srEmailExists"},
                              {TSignupResult::srUserIdExists, "srUserIdExists"},
                              {TSignupResult::srInvalidPwd, "srInvalidPwd"},
                              {TSignupResult::srInvalidUserId, "srInvalidUserId"},
                              {TSignupResult::srInvalidMobilePhone, "srInvalidMobilePhone"}})

// The three- and two-valued results follow one naming rule: prefix + Success, Error and
// AlreadyExists or NotExist.
#define TAVU_RESULT3(Type, p, third)                                    \
  NLOHMANN_JSON_SERIALIZE_ENUM(Type, {{Type::p##Success, #p "Success"}, \
                                      {Type::p##Error, #p "Error"},     \
                                      {Type::p##third, #p #third}})
#define TAVU_RESULT2(Type, p)        \
  NLOHMANN_JSON_SERIALIZE_ENUM(Type, \
                               {{Type::p##Success, #p "Success"}, {Type::p##Error, #p "Error"}})

TAVU_RESULT3(TAddThemeResult, at, AlreadyExists)
TAVU_RESULT3(TAddThemeItemResult, ati, AlreadyExists)
TAVU_RESULT3(TAddTopStockResult, ts, AlreadyExists)
TAVU_RESULT3(TAddGroupResult, ag, AlreadyExists)
TAVU_RESULT3(TAddGroupUserResult, agu, AlreadyExists)
TAVU_RESULT3(TAlterThemeResult, alt, NotExist)
TAVU_RESULT3(TDeleteThemeResult, dt, NotExist)
TAVU_RESULT3(TDeleteThemeItemResult, dti, NotExist)
TAVU_RESULT3(TAlterTopStockResult, ats, NotExist)
TAVU_RESULT3(TDeleteTopStockResult, dts, NotExist)
TAVU_RESULT3(TAlterGroupResult, alg, NotExist)
TAVU_RESULT3(TDeleteGroupResult, dgl, NotExist)
TAVU_RESULT3(TDeleteGroupUserResult, dgu, NotExist)
TAVU_RESULT2(TAlterUserResult, au)
TAVU_RESULT2(TDeleteUserResult, du)
TAVU_RESULT2(TSelectUserListResult, su)
TAVU_RESULT2(TSelectUserInfoResult, sui)
TAVU_RESULT2(TDataGetResult, dg)
TAVU_RESULT2(TDataSetResult, ds)
TAVU_RESULT2(TDataDeleteResult, dd)
TAVU_RESULT2(TSelectThemeListResult, st)
TAVU_RESULT2(TSelectThemeItemListResult, sti)
TAVU_RESULT2(TSelectTopStockListResult, tsl)
TAVU_RESULT2(TSelectTraderListResult, tl)
TAVU_RESULT2(TSelectGroupListResult, sg)
TAVU_RESULT2(TSelectAllUserResult, sau)
TAVU_RESULT2(TSelectGroupUserResult, sgu)
TAVU_RESULT2(TSendPushResult, sp)
TAVU_RESULT2(TSelectPushListResult, spl)
TAVU_RESULT2(TRecvPushListResult, rpl)
TAVU_RESULT2(TSearchIDCheckResult, sic)
TAVU_RESULT2(TSearchIDResult, si)
TAVU_RESULT2(TSearchPWCheckResult, spc)
TAVU_RESULT2(TSearchPWResult, sw)

#undef TAVU_RESULT2
#undef TAVU_RESULT3

// ----- Records -----

OPENAPI_JSON_DEFINE(TLoginReq, UserId, UserPwd, ForceLogin, OpenApiType)
OPENAPI_JSON_DEFINE(TLoginResp, LoginRequest, LoginResult, HtsId, OpenApiType, UserId, UserLevelId,
                    UserLevel, CpId, CpName, LoginResultExt, ExpId, SiseHLIntMs)
OPENAPI_JSON_DEFINE(TLoginInfoSave, UserId, UserStatus, LoginIp, ServerIp, UserSystem, LoginDevice,
                    Version, MobileDeviceid)
OPENAPI_JSON_DEFINE(TIDCheckReq, UserId)
OPENAPI_JSON_DEFINE(TIDCheckResp, IDCheckRequest, IDCheckResult)
OPENAPI_JSON_DEFINE(TSignupReq, UserId, UserPw, UserName, UserLevel, TelPhone, Email, JoinDate,
                    EndDate_PC, Novation_PC, EndDate_MO, Novation_MO, UserMemo, Approve,
                    ExpertsCodes, MgrId, RefCd, CpId, PayDate)
OPENAPI_JSON_DEFINE(TSignupResp, SignupRequest, SignupResult)
OPENAPI_JSON_DEFINE(TAlterUserReq, UserId, UserPw, UserName, UserLevel, TelPhone, Email, JoinDate,
                    EndDate_PC, Novation_PC, EndDate_MO, Novation_MO, UserMemo, Approve,
                    ExpertsCodes, MgrId, ExpId, RefCd, CpId, PayDate)
OPENAPI_JSON_DEFINE(TAlterUserResp, AlterUserRequest, AlterUserResult)
OPENAPI_JSON_DEFINE(TDeleteUserReq, UserId)
OPENAPI_JSON_DEFINE(TDeleteUserResp, DeleteUserRequest, DeleteUserResult)
OPENAPI_JSON_DEFINE(TSelectUserListReq, QryMode, OffSetPageNum, SearchText)
OPENAPI_JSON_DEFINE(TSelectUserListResp, SelectUserListRequest, SelectUserListResult)
OPENAPI_JSON_DEFINE(TSelectUserInfoReq, UserId)
OPENAPI_JSON_DEFINE(TSelectUserInfoResp, SelectUserInfoRequest, SelectUserInfoResult)
OPENAPI_JSON_DEFINE(TDataGetReq, UserId, DataKey)
OPENAPI_JSON_DEFINE(TDataGetResp, DataGetRequest, DataGetResult)
OPENAPI_JSON_DEFINE(TDataSetReq, UserId, DataKey, DataValue)
OPENAPI_JSON_DEFINE(TDataSetResp, DataSetRequest, DataSetResult)
OPENAPI_JSON_DEFINE(TDataDeleteReq, UserId, DataKey)
OPENAPI_JSON_DEFINE(TDataDeleteResp, DataDeleteRequest, DataDeleteResult)
OPENAPI_JSON_DEFINE(TSelectThemeListReq, ThemeBodNum)
OPENAPI_JSON_DEFINE(TSelectThemeListResp, SelectThemeListRequest, SelectThemeListResult)
OPENAPI_JSON_DEFINE(TAddThemeReq, ThemeCode, ThemeBodNum, ThemeName)
OPENAPI_JSON_DEFINE(TAddThemeResp, AddThemeRequest, AddThemeResult)
OPENAPI_JSON_DEFINE(TAlterThemeReq, ThemeCode, ThemeBodNum, ThemeName)
OPENAPI_JSON_DEFINE(TAlterThemeResp, AlterThemeRequest, AlterThemeResult)
OPENAPI_JSON_DEFINE(TDeleteThemeReq, ThemeCode, ThemeBodNum)
OPENAPI_JSON_DEFINE(TDeleteThemeResp, DeleteThemeRequest, DeleteThemeResult)
OPENAPI_JSON_DEFINE(TSelectThemeItemListReq, ThemeCode)
OPENAPI_JSON_DEFINE(TSelectThemeItemListResp, SelectThemeItemListRequest, SelectThemeItemListResult)
OPENAPI_JSON_DEFINE(TAddThemeItemReq, StockCode, ThemeCode, StockName, ThemeBodNum)
OPENAPI_JSON_DEFINE(TAddThemeItemResp, AddThemeItemRequest, AddThemeItemResult)
OPENAPI_JSON_DEFINE(TDeleteThemeItemReq, StockCode, ThemeCode, ThemeBodNum)
OPENAPI_JSON_DEFINE(TDeleteThemeItemResp, DeleteThemeItemRequest, DeleteThemeItemResult)
OPENAPI_JSON_DEFINE(TSelectTraderListReq, UserLevel)
OPENAPI_JSON_DEFINE(TSelectTraderListResp, SelectTraderListRequest, SelectTraderListResult)
OPENAPI_JSON_DEFINE(TSelectTopStockListReq, TraderID)
OPENAPI_JSON_DEFINE(TSelectTopStockListResp, SelectTopStockListRequest, SelectTopStockListResult)
OPENAPI_JSON_DEFINE(TAddTopStockReq, TraderID, StockCode, StockName, LossPrice)
OPENAPI_JSON_DEFINE(TAddTopStockResp, AddTopStockRequest, AddTopStockResult)
OPENAPI_JSON_DEFINE(TAlterTopStockReq, TraderID, StockCode, LossPrice)
OPENAPI_JSON_DEFINE(TAlterTopStockResp, AlterTopStockRequest, AlterTopStockResult)
OPENAPI_JSON_DEFINE(TDeleteTopStockReq, TraderID, StockCode)
OPENAPI_JSON_DEFINE(TDeleteTopStockResp, DeleteTopStockRequest, DeleteTopStockResult)
OPENAPI_JSON_DEFINE(TSelectGroupListReq, TraderID)
OPENAPI_JSON_DEFINE(TSelectGroupListResp, SelectGroupListRequest, SelectGroupListResult)
OPENAPI_JSON_DEFINE(TAddGroupReq, GroupId, GroupName, TraderID)
OPENAPI_JSON_DEFINE(TAddGroupResp, AddGroupRequest, AddGroupResult)
OPENAPI_JSON_DEFINE(TAlterGroupReq, GroupId, GroupName, TraderID)
OPENAPI_JSON_DEFINE(TAlterGroupResp, AlterGroupRequest, AlterGroupResult)
OPENAPI_JSON_DEFINE(TDeleteGroupReq, GroupId)
OPENAPI_JSON_DEFINE(TDeleteGroupResp, DeleteGroupRequest, DeleteGroupResult)
OPENAPI_JSON_DEFINE(TSelectAllUserReq, QryMode, OffSetPageNum, SearchText)
OPENAPI_JSON_DEFINE(TSelectAllUserResp, SelectAllUserRequest, SelectAllUserResult)
OPENAPI_JSON_DEFINE(TSelectGroupUserReq, GroupId, OffSetPageNum, SearchText)
OPENAPI_JSON_DEFINE(TSelectGroupUserResp, SelectGroupUserRequest, SelectGroupUserResult)
OPENAPI_JSON_DEFINE(TAddGroupUserReq, GroupId, MemberID)
OPENAPI_JSON_DEFINE(TAddGroupUserResp, AddGroupUserRequest, AddGroupUserResult)
OPENAPI_JSON_DEFINE(TDeleteGroupUserReq, GroupId, MemberID)
OPENAPI_JSON_DEFINE(TDeleteGroupUserResp, DeleteGroupUserRequest, DeleteGroupUserResult)
OPENAPI_JSON_DEFINE(TSendPushReq, GroupId, GroupName, PushTitle, PushText)
OPENAPI_JSON_DEFINE(TSendPushResp, SendPushRequest, SendPushResult)
OPENAPI_JSON_DEFINE(TSelectPushListReq, OffSetPageNum)
OPENAPI_JSON_DEFINE(TSelectPushListResp, SelectPushListRequest, SelectPushListResult)
OPENAPI_JSON_DEFINE(TRecvPushListReq, UserId)
OPENAPI_JSON_DEFINE(TRecvPushListResp, RecvPushListRequest, RecvPushListResult)
OPENAPI_JSON_DEFINE(TSearchIDCheckReq, Email)
OPENAPI_JSON_DEFINE(TSearchIDCheckResp, SearchIDCheckRequest, SearchIDCheckResult)
OPENAPI_JSON_DEFINE(TSearchIDReq, Email, SearchCode)
OPENAPI_JSON_DEFINE(TSearchIDResp, SearchIDRequest, SearchIDResult, UserId)
OPENAPI_JSON_DEFINE(TSearchPWCheckReq, UserId)
OPENAPI_JSON_DEFINE(TSearchPWCheckResp, SearchPWCheckRequest, SearchPWCheckResult)
OPENAPI_JSON_DEFINE(TSearchPWReq, UserId, SearchCode)
OPENAPI_JSON_DEFINE(TSearchPWResp, SearchPWRequest, SearchPWResult, UserPw)
OPENAPI_JSON_DEFINE(TSearchStockReq, UserId, FormId, SearchText)
OPENAPI_JSON_DEFINE(TSearchStockResp, Req, StockCodes)
OPENAPI_JSON_DEFINE(TSelectStockDetailsReq, UserId, FormId, StockCode)
OPENAPI_JSON_DEFINE(TSelectStockDetailsResp, Req, Html, Text)

TLoginReq TLoginReq::Create(std::string userId, std::string userPwd, bool forceLogin,
                            TOpenApiType openApiType) {
  TLoginReq req;
  req.UserId = std::move(userId);
  req.UserPwd = std::move(userPwd);
  req.ForceLogin = forceLogin;
  req.OpenApiType = openApiType;
  return req;
}

// The ids travel as one comma-separated text, so "a,b" gives the two entries "a" and "b". The list
// is built anew on each call; ExpId stays the stored form.
std::vector<std::string> TLoginResp::ExpIdArray() const {
  return platform::SplitString(ExpId, ",");
}

// ----- Operations on the enumerations -----

bool IsValidPointReqType(TPointReqType reqType) {
  // The value prtNone fails this test, and so does a number cast to the enumeration that names no
  // enumerator.
  return reqType == TPointReqType::prtPay || reqType == TPointReqType::prtWithdraw;
}

std::string PointReqTypeText(TPointReqType reqType) {
  // There is no default label, so a compiler that warns about unhandled enumerators points here
  // when one is added. The value prtNone and a value outside the enumeration both reach the empty
  // text below.
  switch (reqType) {
    case TPointReqType::prtPay:
      return "결제";
    case TPointReqType::prtWithdraw:
      return "출금";
    case TPointReqType::prtNone:
      break;
  }
  return {};
}

// Gives the display text of a point operation. These texts are for showing only: the JSON of the
// point records carries the ordinal instead. The value poNone and unknown values give an empty
// text.
std::string PointOpTypeText(TPointOpType opType) {
  switch (opType) {
    case TPointOpType::poPayReq:
      return "결제 요청";
    case TPointOpType::poWithdrawReq:
      return "출금 요청";
    case TPointOpType::poDeposit:
      return "적립";
    case TPointOpType::poPay:
      return "결제";
    case TPointOpType::poWithdraw:
      return "출금";
    case TPointOpType::poNone:
      break;
  }
  return {};
}

// ----- Point records -----

namespace {

// One shared array that lives until the program ends, so Nested and PlusArray can return a
// reference in their fallback case as well, without copying or dangling.
const TJsonArray& EmptyArray() {
  static const TJsonArray empty = TJsonArray::array();
  return empty;
}

// The frame keeps a pointer to this object when its data is missing, so it must outlive each
// frame; a temporary would not do.
const TJsonObject& EmptyObject() {
  static const TJsonObject empty = TJsonObject::object();
  return empty;
}

// Element readers: a value of another kind reads as the empty value.
template <class Read>
auto Lenient(Read&& read, decltype(read()) fallback) -> decltype(read()) {
  // The lambda delays the conversion until it runs inside this try block. Just EJsonConvertError
  // is turned into the fallback; another exception goes on to the caller.
  try {
    return read();
  } catch (const EJsonConvertError&) {
    return fallback;
  }
}
// The index must be below ja.size(): operator[] on a constant array does not check it, and Lenient
// would not catch the mistake. The FromJA methods meet this by calling HasElements first. The same
// holds for the readers below.
std::string Text(const TJsonArray& ja, size_t i) {
  return Lenient([&] { return JsonToText(ja[i]); }, std::string());
}
int Int(const TJsonArray& ja, size_t i) {
  return Lenient([&] { return JsonToInt(ja[i]); }, 0);
}
int64_t Int64(const TJsonArray& ja, size_t i) {
  return Lenient([&] { return JsonToInt64(ja[i]); }, int64_t{0});
}
bool Bool(const TJsonArray& ja, size_t i) {
  return Lenient([&] { return JsonToBool(ja[i]); }, false);
}
// An unreadable time becomes the TDateTime value 0, which a reader cannot tell from a time that
// really was 0.
platform::TDateTime DateTime(const TJsonArray& ja, size_t i) {
  return Lenient([&] { return JsonToDateTime(ja[i]); }, platform::TDateTime{0});
}
// A nested record; an element that is no array reads as an empty one.
const TJsonArray& Nested(const TJsonArray& ja, size_t i) {
  // Both branches are references to the same type, so no copy is made. The caller's FromJA then
  // sees either the nested array or one too short for its length check, and needs no test of its
  // own.
  return ja[i].is_array() ? ja[i] : EmptyArray();
}
// Ordinals outside the enumeration read as its first value.
template <class E>
E Enum(const TJsonArray& ja, size_t i, E last) {
  // The range test needs `last` to be the highest enumerator, so adding one at the end means
  // changing the callers too. With poWithdraw as `last`, -1 or an ordinal past poWithdraw gives
  // E{}, the enumerator of value 0; an element that does not convert reaches the same value
  // through Int's fallback of 0.
  const int ordinal = Int(ja, i);
  if (ordinal < 0 || ordinal > static_cast<int>(last)) return E{};
  return static_cast<E>(ordinal);
}

// The count is a minimum. Extra elements at the end are ignored, so a sender may append fields to
// a record without breaking this reader, but may not insert them in the middle. The kind is tested
// first, because size() is also 1 for a plain number or text.
bool HasElements(const TJsonArray& ja, size_t count) { return ja.is_array() && ja.size() >= count; }

// Times are held as local time and written in UTC. The flag tells the formatter that the value has
// been converted already.
std::string DateTimeText(platform::TDateTime local) {
  return platform::DateToISO8601(platform::LocalToUniversal(local), /*inputIsUTC=*/true);
}

// Appends an empty array and returns it for filling. The reference points into ja's own storage,
// so the next push_back on ja may invalidate it: fill the nested array before adding its next
// sibling.
TJsonArray& NestedTarget(TJsonArray& ja) {
  ja.push_back(TJsonArray::array());
  return ja.back();
}

// The array members of "+" in an object; an empty array when missing or of another kind.
const TJsonArray& PlusArray(const TJsonObject& jo) {
  // The kind is tested before find, and the result is tested before it is read, so null, a missing
  // "+" and a "+" of another kind all end as the empty array. FromJA then stops at its length
  // check.
  if (!jo.is_object()) return EmptyArray();
  const auto it = jo.find("+");
  return it != jo.end() && it->is_array() ? *it : EmptyArray();
}

// Starts from a fresh array because the records' ToJA(TJsonArray&) appends and does not clear. The
// overload of ToJA without arguments is built on this one, so each record has a single list of its
// fields to keep in order.
template <class R>
TJsonArray NewJA(const R& record) {
  TJsonArray ja = TJsonArray::array();
  record.ToJA(ja);
  return ja;
}

template <class R>
std::string JsonOf(const R& record, bool compact) {
  // ToText's second argument has the opposite sense of `compact`, hence the negation.
  return TJsonUtil::ToText(NewJA(record), !compact);
}

}  // namespace

// Gives a record its two convenience forms, both resting on its own ToJA(TJsonArray&). A record
// that uses this must declare all three members in its class.
#define TAVU_POINT_RECORD_COMMON(Type)                   \
  TJsonArray Type::ToJA() const { return NewJA(*this); } \
  std::string Type::ToJson(bool compact) const { return JsonOf(*this, compact); }

void TPointUpdateReqData::FromJA(const TJsonArray& ja) {
  // A record that is too short is refused as a whole: the fields keep what they held before, and
  // the caller gets no signal. Once the length fits, a single bad element costs its own field
  // only, which takes the empty value.
  if (!HasElements(ja, 8)) return;
  UserId = Text(ja, 0);
  NewPoint = Int64(ja, 1);
  ReqPoint = Int64(ja, 2);
  DeltaPoint = Int64(ja, 3);
  OpId = Text(ja, 4);
  OpType = Enum(ja, 5, TPointOpType::poWithdraw);
  OpDesc = Text(ja, 6);
  ShowMsg = Bool(ja, 7);
}

// The order here is the format. Each push_back must stand at the position that FromJA reads, so a
// change in one needs the same change in the other.
void TPointUpdateReqData::ToJA(TJsonArray& ja) const {
  ja.push_back(UserId);
  ja.push_back(NewPoint);
  ja.push_back(ReqPoint);
  ja.push_back(DeltaPoint);
  ja.push_back(OpId);
  // Written as a number, so reordering the enumerators or inserting one in the middle changes the
  // meaning of data already exchanged.
  ja.push_back(static_cast<int>(OpType));
  ja.push_back(OpDesc);
  ja.push_back(ShowMsg);
}
TAVU_POINT_RECORD_COMMON(TPointUpdateReqData)

void TPointUpdateRespData::FromJA(const TJsonArray& ja) {
  if (!HasElements(ja, 3)) return;
  // If element 0 is no array, Req receives an empty one and stays unchanged, while Result and
  // ErrText are still read.
  Req.FromJA(Nested(ja, 0));
  Result = Bool(ja, 1);
  ErrText = Text(ja, 2);
}

// Without a usable "+" member the record stays as it was, since FromJA gets an empty array and
// three elements are needed.
void TPointUpdateRespData::FromJO(const TJsonObject& jo) { FromJA(PlusArray(jo)); }

void TPointUpdateRespData::ToJA(TJsonArray& ja) const {
  // The request goes in as one nested array at position 0, not spread out, so the whole response
  // has three elements whatever the length of the request.
  Req.ToJA(NestedTarget(ja));
  ja.push_back(Result);
  ja.push_back(ErrText);
}
TAVU_POINT_RECORD_COMMON(TPointUpdateRespData)

void TPointData::FromJA(const TJsonArray& ja) {
  if (!HasElements(ja, 4)) return;
  UserId = Text(ja, 0);
  UserName = Text(ja, 1);
  Point = Int64(ja, 2);
  TimeStamp = DateTime(ja, 3);
}

// Appends the four fields in the order that FromJA reads them; the time is written as ISO 8601
// text in UTC.
void TPointData::ToJA(TJsonArray& ja) const {
  ja.push_back(UserId);
  ja.push_back(UserName);
  ja.push_back(Point);
  ja.push_back(DateTimeText(TimeStamp));
}
TAVU_POINT_RECORD_COMMON(TPointData)

void TPointHistoryItemData::FromJA(const TJsonArray& ja) {
  if (!HasElements(ja, 9)) return;
  // The positions differ from those of the update request: the operation type is at 1 here and at
  // 5 there, so the two readers cannot share code by index.
  No = Int(ja, 0);
  OpType = Enum(ja, 1, TPointOpType::poWithdraw);
  Point = Int64(ja, 2);
  ReqPoint = Int64(ja, 3);
  DeltaPoint = Int64(ja, 4);
  OpId = Text(ja, 5);
  OpName = Text(ja, 6);
  OpDesc = Text(ja, 7);
  OpTime = DateTime(ja, 8);
}

void TPointHistoryItemData::ToJA(TJsonArray& ja) const {
  ja.push_back(No);
  ja.push_back(static_cast<int>(OpType));
  ja.push_back(Point);
  ja.push_back(ReqPoint);
  ja.push_back(DeltaPoint);
  ja.push_back(OpId);
  ja.push_back(OpName);
  ja.push_back(OpDesc);
  ja.push_back(DateTimeText(OpTime));
}
TAVU_POINT_RECORD_COMMON(TPointHistoryItemData)

void TPointHistoryItemsData::FromJA(const TJsonArray& ja) {
  // Items are added one by one below, so a record that is read twice would otherwise keep the
  // items of the first reading. Because this comes before the length check, input that is too
  // short leaves the record cleared, unlike in the other point records.
  Clear();
  if (!HasElements(ja, 2)) return;
  PointData.FromJA(Nested(ja, 0));
  // An element that is no array or is too short still yields an item, with its initial field
  // values. The item is made anew in each round so that nothing carries over from the element
  // before.
  for (const TJsonArray& element : Nested(ja, 1)) {
    TPointHistoryItemData item;
    item.FromJA(element);
    AddItem(item);
  }
}

void TPointHistoryItemsData::ToJA(TJsonArray& ja) const {
  PointData.ToJA(NestedTarget(ja));
  // This reference stays valid through the loop because further arrays are appended to `items`,
  // not to `ja`. PointData had to be written completely before this line, since adding the second
  // element may move the first.
  TJsonArray& items = NestedTarget(ja);
  for (const TPointHistoryItemData& item : Items) item.ToJA(NestedTarget(items));
}
TAVU_POINT_RECORD_COMMON(TPointHistoryItemsData)

void TPointHistoryReqData::FromJA(const TJsonArray& ja) {
  if (!HasElements(ja, 3)) return;
  UserId = Text(ja, 0);
  Offset = Int(ja, 1);
  Count = Int(ja, 2);
}

void TPointHistoryReqData::ToJA(TJsonArray& ja) const {
  ja.push_back(UserId);
  ja.push_back(Offset);
  ja.push_back(Count);
}
TAVU_POINT_RECORD_COMMON(TPointHistoryReqData)

void TPointHistoryRespData::FromJA(const TJsonArray& ja) {
  // With fewer than two elements neither part is touched. With two, a second element of the wrong
  // kind still empties Items, because its FromJA clears before it checks.
  if (!HasElements(ja, 2)) return;
  Req.FromJA(Nested(ja, 0));
  Items.FromJA(Nested(ja, 1));
}

void TPointHistoryRespData::FromJO(const TJsonObject& jo) { FromJA(PlusArray(jo)); }

void TPointHistoryRespData::ToJA(TJsonArray& ja) const {
  Req.ToJA(NestedTarget(ja));
  Items.ToJA(NestedTarget(ja));
}
TAVU_POINT_RECORD_COMMON(TPointHistoryRespData)

void TPointUseReqData::FromJA(const TJsonArray& ja) {
  if (!HasElements(ja, 4)) return;
  UserId = Text(ja, 0);
  // An ordinal beyond prtWithdraw becomes the enumerator of value 0. Callers can use
  // IsValidPointReqType to tell a real request from such a value.
  ReqType = Enum(ja, 1, TPointReqType::prtWithdraw);
  ReqPoint = Int64(ja, 2);
  TotalPoint = Int64(ja, 3);
}

// The request, too, can arrive wrapped in "+"; a missing or unusable member leaves the fields
// unchanged.
void TPointUseReqData::FromJO(const TJsonObject& jo) { FromJA(PlusArray(jo)); }

void TPointUseReqData::ToJA(TJsonArray& ja) const {
  ja.push_back(UserId);
  ja.push_back(static_cast<int>(ReqType));
  ja.push_back(ReqPoint);
  ja.push_back(TotalPoint);
}
TAVU_POINT_RECORD_COMMON(TPointUseReqData)

void TPointUseRespData::FromJA(const TJsonArray& ja) {
  if (!HasElements(ja, 3)) return;
  Req.FromJA(Nested(ja, 0));
  ExecResult = Bool(ja, 1);
  ErrText = Text(ja, 2);
}

void TPointUseRespData::FromJO(const TJsonObject& jo) { FromJA(PlusArray(jo)); }

// Mirrors FromJA: the nested request first, then the result and the error text.
void TPointUseRespData::ToJA(TJsonArray& ja) const {
  Req.ToJA(NestedTarget(ja));
  ja.push_back(ExecResult);
  ja.push_back(ErrText);
}
TAVU_POINT_RECORD_COMMON(TPointUseRespData)

#undef TAVU_POINT_RECORD_COMMON

// ----- The frame -----

namespace {

// A member of another JSON kind reads as missing: "101" is no code and 101 no text.
int FrameInt(const TJsonObject& jo, const char* key) {
  // Gives 0 for a missing member and for one that is no number, so a caller cannot tell either
  // from a 0 that was sent.
  const auto it = jo.find(key);
  if (it == jo.end() || !it->is_number()) return 0;
  return JsonToInt(*it);
}

std::string FrameText(const TJsonObject& jo, const char* key) {
  const auto it = jo.find(key);
  if (it == jo.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace

void TMyWebSocketProtocol::FromJO(const TJsonObject* jo) {
  // Null or a value that is no object leaves the frame as it was. Clear comes after this test, so
  // a refused input does not wipe the frame that was read before.
  if (jo == nullptr || !jo->is_object()) return;
  Clear();
  MainCmd = FrameInt(*jo, "c");
  SubCmd = FrameInt(*jo, "s");
  CmdWParam = FrameInt(*jo, "w");
  CmdLParam = FrameInt(*jo, "l");
  CmdParamText = FrameText(*jo, "t");
  const auto data = jo->find("d");
  // Points into the caller's JSON and copies nothing, so that object must outlive the frame's use
  // of DataJO and must not change meanwhile. When "d" is missing or no object, the shared empty
  // object stands in, so DataJO is not null after a successful read.
  DataJO = data != jo->end() && data->is_object() ? &*data : &EmptyObject();
  SenderUserId = FrameText(*jo, "u");
  SenderGuid = FrameText(*jo, "g");
}

void TMyWebSocketProtocol::ToJO(TJsonObject& jo) const {
  jo["c"] = MainCmd;
  jo["s"] = SubCmd;
  jo["w"] = CmdWParam;
  jo["l"] = CmdLParam;
  jo["t"] = CmdParamText;
  // The member "d" is written even without data, then as an empty object. NewCmdJO differs: it
  // leaves the member out.
  jo["d"] = DataJO != nullptr ? *DataJO : TJsonObject::object();
  jo["u"] = SenderUserId;
  jo["g"] = SenderGuid;
}

std::string TMyWebSocketProtocol::DataJsonText() const {
  // A null DataJO gives an empty text, while a frame read without data gives the text of an empty
  // object.
  return DataJO != nullptr ? TJsonUtil::ToText(*DataJO) : std::string();
}

// ----- Builders -----

TMyProtocols& TMyProtocols::Instance() {
  static TMyProtocols instance;  // stateless: nothing to free in order
  return instance;
}

// Builds a complete frame that owns its contents: the text and the data are copied, so the
// arguments may go once this returns. It sets no sender members "u" and "g", which ToJO does
// write.
TJsonObject TMyProtocols::NewCmdJO(int mainCmd, int subCmd, int cmdWParam, int cmdLParam,
                                   std::string_view cmdParamText, const TJsonObject* dataJO) const {
  TJsonObject jo = TJsonObject::object();
  jo["c"] = mainCmd;
  jo["s"] = subCmd;
  jo["w"] = cmdWParam;
  jo["l"] = cmdLParam;
  jo["t"] = std::string(cmdParamText);
  if (dataJO != nullptr) jo["d"] = *dataJO;
  return jo;
}

// For commands without parameters: both numbers are 0 and the text is empty, yet all three members
// are still present in the frame.
TJsonObject TMyProtocols::NewCmdJO(int mainCmd, int subCmd, const TJsonObject* dataJO) const {
  return NewCmdJO(mainCmd, subCmd, 0, 0, {}, dataJO);
}

// The channel id travels in the text parameter "t", under the fixed main command kChannelPublish;
// subCmd tells what is published.
TJsonObject TMyProtocols::NewCmdChannelJO(std::string_view channelId, int subCmd, int cmdWParam,
                                          int cmdLParam, const TJsonObject* dataJO) const {
  return NewCmdJO(MemberCmd::kChannelPublish, subCmd, cmdWParam, cmdLParam, channelId, dataJO);
}

// Looks up the payload of a frame. A frame built by NewCmdJO with null data has no member "d" to
// be found.
TJsonObject* TMyProtocols::DataJO(TJsonObject& protocolJO) const {
  return TJsonUtil::GetJO(&protocolJO, "d");
}

// ----- Redaction -----

namespace {

// Keys are compared exactly, including case, at each depth of an object. Redaction goes by key
// alone, so a new secret field needs its key added here.
constexpr std::array<std::string_view, 3> kSecretKeys = {"UserPwd", "UserPw", "up"};
constexpr std::array<std::string_view, 2> kMaskedKeys = {"tp", "em"};
constexpr char kRedacted[] = "***";
constexpr int kMaskKeep = 3;
// The size is cast to int where this is used, to match %d.
constexpr char kUnreadable[] = "(unreadable text of %d bytes)";

bool IsOneOf(std::string_view key, const auto& keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string Masked(const std::string& text) {
  // Lengths are in characters, not bytes, so a multi-byte character is not cut in half. With 3
  // kept, "abcdef" becomes "abc***", while "abc" becomes "***": a text of up to three characters
  // would otherwise be shown whole.
  const int length = platform::Utf8Length(text);
  if (length <= kMaskKeep) return std::string(static_cast<size_t>(length), '*');
  return platform::Utf8LeftStr(text, kMaskKeep) + std::string(size_t(length - kMaskKeep), '*');
}

// Declared ahead because the two functions call each other: a record carried as text is parsed and
// redacted inside, and it may hold such a text again.
void RedactInPlace(TJsonBaseObject& jb);

// A text parameter that holds (or was meant to hold) a record or an object; channel and expert
// ids do not start so.
bool LooksLikeRecord(std::string_view text) {
  // Only the first character after trimming counts. A record that was cut short therefore still
  // qualifies and ends as a byte count, not as its raw text.
  const std::string trimmed = platform::Trim(text);
  return !trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '[');
}

// A record carried as text: redacted inside; a text that does not parse is not kept.
std::string RedactedRecordText(const std::string& text) {
  const auto parsed = ParseJsonText(text);
  // Reports the size alone, since the keys that mark secrets cannot be found in text that does not
  // parse.
  if (parsed.is_discarded()) return platform::Format(kUnreadable, static_cast<int>(text.size()));
  TJsonBaseObject copy = parsed;
  RedactInPlace(copy);
  return TJsonUtil::ToText(copy);
}

// Walks the tree and changes values where they stand. Plain values outside the listed keys are
// left alone, and since no member is added or removed, the iterators stay valid during the loop.
void RedactInPlace(TJsonBaseObject& jb) {
  if (jb.is_array()) {
    for (TJsonBaseObject& element : jb) RedactInPlace(element);
    return;
  }
  if (!jb.is_object()) return;
  for (auto it = jb.begin(); it != jb.end(); ++it) {
    const std::string& key = it.key();
    TJsonBaseObject& value = it.value();
    // Tested first, so that a secret is replaced whatever its kind, an object or array included,
    // without looking inside.
    if (IsOneOf(key, kSecretKeys)) {
      value = kRedacted;
    } else if (IsOneOf(key, kMaskedKeys) && value.is_string()) {
      value = Masked(value.get<std::string>());
    } else if (key == "t" && value.is_string() && LooksLikeRecord(value.get<std::string>())) {
      value = RedactedRecordText(value.get<std::string>());
    } else {
      // A masked key whose value is no text also arrives here, as does a "t" that holds a plain
      // id; objects and arrays are then searched further.
      RedactInPlace(value);
    }
  }
}

}  // namespace

std::string RedactedJsonText(const TJsonBaseObject& jb) {
  // Works on a copy, so the caller's JSON keeps its real values and can still be sent or read.
  TJsonBaseObject copy = jb;
  RedactInPlace(copy);
  return TJsonUtil::ToText(copy);
}

std::string RedactedFrameText(std::string_view text) {
  const auto parsed = ParseJsonText(text);
  // An unparsable frame of 12 bytes gives "(unreadable text of 12 bytes)". One that parses goes
  // through the same redaction as a JSON tree.
  if (parsed.is_discarded()) return platform::Format(kUnreadable, static_cast<int>(text.size()));
  return RedactedJsonText(parsed);
}

}  // namespace Protocols
