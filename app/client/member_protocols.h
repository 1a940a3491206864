#pragma once
// The frames of the member service and the messenger on the member websocket: one JSON object
// per text message with the members "c", "s", "w", "l", "t", "d", "u", "g", written in that
// order. Records travel as JSON text in "t" (members named as the fields, enumerations as their
// identifiers) or as positional arrays in the "+" member of "d" (the point records). This unit
// holds the codes, the enumerations, the records with their tests, the point records and the
// frame builder TMyProtocols; it keeps no state. Frame redaction for log lines is here too: no
// log line built from a frame may carry a password or the account's personal data.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/broker/open_api_types.h"
#include "app/foundation/data/user_level.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

namespace Protocols {

using OpenApi::Types::TOpenApiType;

// ----- Codes of the member websocket -----
namespace MemberCmd {
// The transport's own codes; the channel id travels in "t".
inline constexpr int kPing = 3;
inline constexpr int kChannelSubscribe = 12;
inline constexpr int kChannelUnsubscribe = 14;
inline constexpr int kChannelPublish = 16;

inline constexpr int kLogin = 101;
inline constexpr int kLoginOtherDevice = 102;
inline constexpr int kLoginInfoSave = 103;
inline constexpr int kSelectUserList = 119;
inline constexpr int kIDCheck = 121;
inline constexpr int kSignup = 122;
inline constexpr int kAlterUser = 123;
inline constexpr int kDeleteUser = 124;
inline constexpr int kSelectUserInfo = 125;
inline constexpr int kSearchID = 126;
inline constexpr int kSearchIDCheck = 127;
inline constexpr int kSearchPW = 128;
inline constexpr int kSearchPWCheck = 129;
inline constexpr int kSelectThemeList = 130;
inline constexpr int kAddTheme = 131;
inline constexpr int kAlterTheme = 132;
inline constexpr int kDeleteTheme = 133;
inline constexpr int kSelectThemeItemList = 135;
inline constexpr int kAddThemeItem = 136;
inline constexpr int kDeleteThemeItem = 137;
inline constexpr int kSelectTraderList = 140;
inline constexpr int kSelectTopStockList = 141;
inline constexpr int kAddTopStock = 142;
inline constexpr int kAlterTopStock = 143;
inline constexpr int kDeleteTopStock = 144;
inline constexpr int kSelectGroupList = 150;
inline constexpr int kAddGroup = 151;
inline constexpr int kAlterGroup = 152;
inline constexpr int kDeleteGroup = 153;
inline constexpr int kSelectGroupUser = 154;
inline constexpr int kAddGroupUser = 155;
inline constexpr int kDeleteGroupUser = 156;
inline constexpr int kSelectAllUser = 157;
inline constexpr int kRecvPushList = 159;
inline constexpr int kSendPush = 160;
inline constexpr int kSelectPushList = 161;
inline constexpr int kDataSet = 193;
inline constexpr int kDataGet = 194;
inline constexpr int kDataDelete = 195;
inline constexpr int kSearchStockReq = 200;
inline constexpr int kSearchStockResp = 202;
inline constexpr int kSelectStockDetails = 206;
inline constexpr int kSelectMgrList = 211;
inline constexpr int kReqExpertList = 212;
inline constexpr int kExpertList = 213;
inline constexpr int kReqCompanyList = 216;
inline constexpr int kCompanyList = 217;
inline constexpr int kPointUpdate = 221;
inline constexpr int kReqPointHistory = 222;
inline constexpr int kPointHistory = 223;
inline constexpr int kReqPointUse = 224;
inline constexpr int kPointUse = 225;

// Watch lists: the request and its answer share the code.
inline constexpr int kWatchStocksItems = 2001;
inline constexpr int kWatchStocksInsert = 2002;
inline constexpr int kWatchStocksReplace = 2003;
inline constexpr int kWatchStocksRemove = 2004;
inline constexpr int kWatchStocksMove = 2005;
inline constexpr int kWatchStocksHighlighted = 2006;
inline constexpr int kWatchStocksAvgPrice = 2007;

// Messenger requests and answers.
inline constexpr int kReqMsgList = 2102;
inline constexpr int kMsgList = 2104;
inline constexpr int kReqMsgDelete = 2110;

// Expert content lists: the answer is one more than the request.
inline constexpr int kReqStockCompExItems = 2140;
inline constexpr int kStockCompExItems = 2141;
inline constexpr int kReqTopPicksExItems = 2145;
inline constexpr int kTopPicksExItems = 2146;
inline constexpr int kReqPushExItems = 2150;
inline constexpr int kPushExItems = 2151;
inline constexpr int kReqLiveStreamItems = 2155;
inline constexpr int kLiveStreamItems = 2156;
}  // namespace MemberCmd

// ----- Codes the messenger's MQTT account publishes (JSON-array channel frames) -----
namespace MessengerMQCmd {
inline constexpr int kMsgAdded = 2101;
inline constexpr int kMsgDeleted = 2112;
inline constexpr int kMsgClearCache = 2114;
// Extended channel publishes: item changes of the collections 220, 222, 224 and 246.
inline constexpr int kStockCompExItemChange = 2142;
inline constexpr int kTopPicksExItemChange = 2147;
inline constexpr int kPushExItemChange = 2152;
inline constexpr int kLiveStreamItemChange = 2157;
}  // namespace MessengerMQCmd

// The three watch lists' DataIds, 5100 to 5102; their group number in "gid" is 5100 - DataId.
inline constexpr int kWatchStockBaseDataId = 5100;
inline int WatchStockGroupId(int dataId) { return kWatchStockBaseDataId - dataId; }

// ----- Enumerations -----

enum class TLoginResult {
  lrNone = 0,
  lrSuccess = 1,
  lrAlreadyExists = 2,
  lrFail = 3,
  lrInvalidUserid = 4,
  lrInvalidUserPw = 5,
  lrNotApprove = 6
};
enum class TPointOpType {
  poNone = 0,
  poPayReq = 1,
  poWithdrawReq = 2,
  poDeposit = 3,
  poPay = 4,
  poWithdraw = 5
};
enum class TPointReqType { prtNone = 0, prtPay = 1, prtWithdraw = 2 };
enum class TIDCheckResult { crSuccess = 0, crAlreadyExists = 1 };
enum class TSignupResult {
  srSuccess = 0,
  srError = 1,
  srEmailExists = 2,
  srUserIdExists = 3,
  srInvalidPwd = 4,
  srInvalidUserId = 5,
  srInvalidMobilePhone = 6
};

// Success, error, already exists.
enum class TAddThemeResult { atSuccess = 0, atError = 1, atAlreadyExists = 2 };
enum class TAddThemeItemResult { atiSuccess = 0, atiError = 1, atiAlreadyExists = 2 };
enum class TAddTopStockResult { tsSuccess = 0, tsError = 1, tsAlreadyExists = 2 };
enum class TAddGroupResult { agSuccess = 0, agError = 1, agAlreadyExists = 2 };
enum class TAddGroupUserResult { aguSuccess = 0, aguError = 1, aguAlreadyExists = 2 };

// Success, error, does not exist.
enum class TAlterThemeResult { altSuccess = 0, altError = 1, altNotExist = 2 };
enum class TDeleteThemeResult { dtSuccess = 0, dtError = 1, dtNotExist = 2 };
enum class TDeleteThemeItemResult { dtiSuccess = 0, dtiError = 1, dtiNotExist = 2 };
enum class TAlterTopStockResult { atsSuccess = 0, atsError = 1, atsNotExist = 2 };
enum class TDeleteTopStockResult { dtsSuccess = 0, dtsError = 1, dtsNotExist = 2 };
enum class TAlterGroupResult { algSuccess = 0, algError = 1, algNotExist = 2 };
enum class TDeleteGroupResult { dglSuccess = 0, dglError = 1, dglNotExist = 2 };
enum class TDeleteGroupUserResult { dguSuccess = 0, dguError = 1, dguNotExist = 2 };

// Success, error.
enum class TAlterUserResult { auSuccess = 0, auError = 1 };
enum class TDeleteUserResult { duSuccess = 0, duError = 1 };
enum class TSelectUserListResult { suSuccess = 0, suError = 1 };
enum class TSelectUserInfoResult { suiSuccess = 0, suiError = 1 };
enum class TDataGetResult { dgSuccess = 0, dgError = 1 };
enum class TDataSetResult { dsSuccess = 0, dsError = 1 };
enum class TDataDeleteResult { ddSuccess = 0, ddError = 1 };
enum class TSelectThemeListResult { stSuccess = 0, stError = 1 };
enum class TSelectThemeItemListResult { stiSuccess = 0, stiError = 1 };
enum class TSelectTopStockListResult { tslSuccess = 0, tslError = 1 };
enum class TSelectTraderListResult { tlSuccess = 0, tlError = 1 };
enum class TSelectGroupListResult { sgSuccess = 0, sgError = 1 };
enum class TSelectAllUserResult { sauSuccess = 0, sauError = 1 };
enum class TSelectGroupUserResult { sguSuccess = 0, sguError = 1 };
enum class TSendPushResult { spSuccess = 0, spError = 1 };
enum class TSelectPushListResult { splSuccess = 0, splError = 1 };
enum class TRecvPushListResult { rplSuccess = 0, rplError = 1 };
enum class TSearchIDCheckResult { sicSuccess = 0, sicError = 1 };
enum class TSearchIDResult { siSuccess = 0, siError = 1 };
enum class TSearchPWCheckResult { spcSuccess = 0, spcError = 1 };
enum class TSearchPWResult { swSuccess = 0, swError = 1 };

// ----- Operations on the enumerations -----

// The operations on TUserLevel are beside it in user_level.h.
// prtPay and prtWithdraw.
bool IsValidPointReqType(TPointReqType reqType);
// Empty for prtNone, "결제", "출금".
std::string PointReqTypeText(TPointReqType reqType);
// Empty for poNone, "결제 요청", "출금 요청", "적립", "결제", "출금".
std::string PointOpTypeText(TPointOpType opType);

// ----- Records carried as JSON text in "t" -----
//
// Members are named as the fields; a member absent on reading leaves the field empty, 0 or false
// (an enumeration its first value). The mapping is nlohmann's to_json/from_json, declared here
// and defined in member_protocols.cpp; JsonToRecord/RecordToJson (json_util.h) read and write the
// text. Every answer has a success test (result 0) and an error test (result 1) named after it,
// and ResultCode(), its result as a number.

#define TAVU_MEMBER_JSON(Type)                              \
  void to_json(::nlohmann::ordered_json& j, const Type& v); \
  void from_json(const ::nlohmann::ordered_json& j, Type& v);

#define TAVU_MEMBER_RESULT(Name, Field)                        \
  int ResultCode() const { return static_cast<int>(Field); }   \
  bool Is##Name##Success() const { return ResultCode() == 0; } \
  bool Is##Name##Error() const { return ResultCode() == 1; }
#define TAVU_MEMBER_RESULT_EXISTS(Name, Field) \
  TAVU_MEMBER_RESULT(Name, Field)              \
  bool Is##Name##AlreadyExists() const { return ResultCode() == 2; }
#define TAVU_MEMBER_RESULT_NOT_EXIST(Name, Field) \
  TAVU_MEMBER_RESULT(Name, Field)                 \
  bool Is##Name##NotExist() const { return ResultCode() == 2; }

struct TLoginReq {
  std::string UserId;
  std::string UserPwd;
  bool ForceLogin = false;
  TOpenApiType OpenApiType = TOpenApiType::oatNone;

  static TLoginReq Create(std::string userId, std::string userPwd, bool forceLogin,
                          TOpenApiType openApiType);
};
TAVU_MEMBER_JSON(TLoginReq)

struct TLoginResp {
  TLoginReq LoginRequest;  // the request answered
  TLoginResult LoginResult = TLoginResult::lrNone;
  std::string HtsId;
  TOpenApiType OpenApiType = TOpenApiType::oatNone;
  std::string UserId;
  int UserLevelId = 0;
  TUserLevel UserLevel = TUserLevel::ulNone;
  std::string CpId;  // the user's company
  std::string CpName;
  int LoginResultExt = 0;
  std::string ExpId;    // the user's expert ids, separated by ","
  int SiseHLIntMs = 0;  // the price highlight interval of the list views

  int ResultCode() const { return static_cast<int>(LoginResult); }
  bool IsLoginSuccess() const { return LoginResult == TLoginResult::lrSuccess; }
  bool IsAlreadyExists() const { return LoginResult == TLoginResult::lrAlreadyExists; }
  bool ExistsExpId() const { return !ExpId.empty(); }
  std::vector<std::string> ExpIdArray() const;
};
TAVU_MEMBER_JSON(TLoginResp)

struct TLoginInfoSave {
  std::string UserId;
  std::string UserStatus;
  std::string LoginIp;
  std::string ServerIp;
  std::string UserSystem;
  std::string LoginDevice;
  std::string Version;
  std::string MobileDeviceid;
};
TAVU_MEMBER_JSON(TLoginInfoSave)

struct TIDCheckReq {
  std::string UserId;
};
TAVU_MEMBER_JSON(TIDCheckReq)
struct TIDCheckResp {
  TIDCheckReq IDCheckRequest;
  TIDCheckResult IDCheckResult = TIDCheckResult::crSuccess;

  int ResultCode() const { return static_cast<int>(IDCheckResult); }
  bool IsIDCheckSuccess() const { return IDCheckResult == TIDCheckResult::crSuccess; }
  bool IsIDAlreadyExists() const { return IDCheckResult == TIDCheckResult::crAlreadyExists; }
};
TAVU_MEMBER_JSON(TIDCheckResp)

struct TSignupReq {
  std::string UserId;
  std::string UserPw;
  std::string UserName;
  std::string UserLevel;
  std::string TelPhone;
  std::string Email;
  std::string JoinDate;
  std::string EndDate_PC;
  std::string Novation_PC;
  std::string EndDate_MO;
  std::string Novation_MO;
  std::string UserMemo;
  std::string Approve;
  std::string ExpertsCodes;
  std::string MgrId;
  std::string RefCd;
  std::string CpId;
  std::string PayDate;
};
TAVU_MEMBER_JSON(TSignupReq)
struct TSignupResp {
  TSignupReq SignupRequest;
  TSignupResult SignupResult = TSignupResult::srSuccess;

  TAVU_MEMBER_RESULT(Signup, SignupResult)
  bool IsEmailExists() const { return SignupResult == TSignupResult::srEmailExists; }
};
TAVU_MEMBER_JSON(TSignupResp)

struct TAlterUserReq {
  std::string UserId;
  std::string UserPw;
  std::string UserName;
  std::string UserLevel;
  std::string TelPhone;
  std::string Email;
  std::string JoinDate;
  std::string EndDate_PC;
  std::string Novation_PC;
  std::string EndDate_MO;
  std::string Novation_MO;
  std::string UserMemo;
  std::string Approve;
  std::string ExpertsCodes;
  std::string MgrId;
  std::string ExpId;
  std::string RefCd;
  std::string CpId;
  std::string PayDate;
};
TAVU_MEMBER_JSON(TAlterUserReq)
struct TAlterUserResp {
  TAlterUserReq AlterUserRequest;
  TAlterUserResult AlterUserResult = TAlterUserResult::auSuccess;
  TAVU_MEMBER_RESULT(AlterUser, AlterUserResult)
};
TAVU_MEMBER_JSON(TAlterUserResp)

struct TDeleteUserReq {
  std::string UserId;
};
TAVU_MEMBER_JSON(TDeleteUserReq)
struct TDeleteUserResp {
  TDeleteUserReq DeleteUserRequest;
  TDeleteUserResult DeleteUserResult = TDeleteUserResult::duSuccess;
  TAVU_MEMBER_RESULT(DeleteUser, DeleteUserResult)
};
TAVU_MEMBER_JSON(TDeleteUserResp)

struct TSelectUserListReq {
  int QryMode = 0;
  int OffSetPageNum = 0;
  std::string SearchText;
};
TAVU_MEMBER_JSON(TSelectUserListReq)
struct TSelectUserListResp {
  TSelectUserListReq SelectUserListRequest;
  TSelectUserListResult SelectUserListResult = TSelectUserListResult::suSuccess;
  TAVU_MEMBER_RESULT(SelectUserList, SelectUserListResult)
};
TAVU_MEMBER_JSON(TSelectUserListResp)

struct TSelectUserInfoReq {
  std::string UserId;
};
TAVU_MEMBER_JSON(TSelectUserInfoReq)
struct TSelectUserInfoResp {
  TSelectUserInfoReq SelectUserInfoRequest;
  TSelectUserInfoResult SelectUserInfoResult = TSelectUserInfoResult::suiSuccess;
  TAVU_MEMBER_RESULT(SelectUserInfo, SelectUserInfoResult)
};
TAVU_MEMBER_JSON(TSelectUserInfoResp)

struct TDataGetReq {
  std::string UserId;
  std::string DataKey;
};
TAVU_MEMBER_JSON(TDataGetReq)
struct TDataGetResp {
  TDataGetReq DataGetRequest;
  TDataGetResult DataGetResult = TDataGetResult::dgSuccess;
  TAVU_MEMBER_RESULT(DataGet, DataGetResult)
};
TAVU_MEMBER_JSON(TDataGetResp)

struct TDataSetReq {
  std::string UserId;
  std::string DataKey;
  std::string DataValue;
};
TAVU_MEMBER_JSON(TDataSetReq)
struct TDataSetResp {
  TDataSetReq DataSetRequest;
  TDataSetResult DataSetResult = TDataSetResult::dsSuccess;
  TAVU_MEMBER_RESULT(DataSet, DataSetResult)
};
TAVU_MEMBER_JSON(TDataSetResp)

struct TDataDeleteReq {
  std::string UserId;
  std::string DataKey;
};
TAVU_MEMBER_JSON(TDataDeleteReq)
struct TDataDeleteResp {
  TDataDeleteReq DataDeleteRequest;
  TDataDeleteResult DataDeleteResult = TDataDeleteResult::ddSuccess;
  TAVU_MEMBER_RESULT(DataDelete, DataDeleteResult)
};
TAVU_MEMBER_JSON(TDataDeleteResp)

struct TSelectThemeListReq {
  std::string ThemeBodNum;
};
TAVU_MEMBER_JSON(TSelectThemeListReq)
struct TSelectThemeListResp {
  TSelectThemeListReq SelectThemeListRequest;
  TSelectThemeListResult SelectThemeListResult = TSelectThemeListResult::stSuccess;
  TAVU_MEMBER_RESULT(SelectThemeList, SelectThemeListResult)
};
TAVU_MEMBER_JSON(TSelectThemeListResp)

struct TAddThemeReq {
  std::string ThemeCode;
  std::string ThemeBodNum;
  std::string ThemeName;
};
TAVU_MEMBER_JSON(TAddThemeReq)
struct TAddThemeResp {
  TAddThemeReq AddThemeRequest;
  TAddThemeResult AddThemeResult = TAddThemeResult::atSuccess;
  TAVU_MEMBER_RESULT_EXISTS(AddTheme, AddThemeResult)
};
TAVU_MEMBER_JSON(TAddThemeResp)

struct TAlterThemeReq {
  std::string ThemeCode;
  std::string ThemeBodNum;
  std::string ThemeName;
};
TAVU_MEMBER_JSON(TAlterThemeReq)
struct TAlterThemeResp {
  TAlterThemeReq AlterThemeRequest;
  TAlterThemeResult AlterThemeResult = TAlterThemeResult::altSuccess;
  TAVU_MEMBER_RESULT_NOT_EXIST(AlterTheme, AlterThemeResult)
};
TAVU_MEMBER_JSON(TAlterThemeResp)

struct TDeleteThemeReq {
  std::string ThemeCode;
  std::string ThemeBodNum;
};
TAVU_MEMBER_JSON(TDeleteThemeReq)
struct TDeleteThemeResp {
  TDeleteThemeReq DeleteThemeRequest;
  TDeleteThemeResult DeleteThemeResult = TDeleteThemeResult::dtSuccess;
  TAVU_MEMBER_RESULT_NOT_EXIST(DeleteTheme, DeleteThemeResult)
};
TAVU_MEMBER_JSON(TDeleteThemeResp)

struct TSelectThemeItemListReq {
  std::string ThemeCode;
};
TAVU_MEMBER_JSON(TSelectThemeItemListReq)
struct TSelectThemeItemListResp {
  TSelectThemeItemListReq SelectThemeItemListRequest;
  TSelectThemeItemListResult SelectThemeItemListResult = TSelectThemeItemListResult::stiSuccess;
  TAVU_MEMBER_RESULT(SelectThemeItemList, SelectThemeItemListResult)
};
TAVU_MEMBER_JSON(TSelectThemeItemListResp)

struct TAddThemeItemReq {
  std::string StockCode;
  std::string ThemeCode;
  std::string StockName;
  std::string ThemeBodNum;
};
TAVU_MEMBER_JSON(TAddThemeItemReq)
struct TAddThemeItemResp {
  TAddThemeItemReq AddThemeItemRequest;
  TAddThemeItemResult AddThemeItemResult = TAddThemeItemResult::atiSuccess;
  TAVU_MEMBER_RESULT_EXISTS(AddThemeItem, AddThemeItemResult)
};
TAVU_MEMBER_JSON(TAddThemeItemResp)

struct TDeleteThemeItemReq {
  std::string StockCode;
  std::string ThemeCode;
  std::string ThemeBodNum;
};
TAVU_MEMBER_JSON(TDeleteThemeItemReq)
struct TDeleteThemeItemResp {
  TDeleteThemeItemReq DeleteThemeItemRequest;
  TDeleteThemeItemResult DeleteThemeItemResult = TDeleteThemeItemResult::dtiSuccess;
  TAVU_MEMBER_RESULT_NOT_EXIST(DeleteThemeItem, DeleteThemeItemResult)
};
TAVU_MEMBER_JSON(TDeleteThemeItemResp)

struct TSelectTraderListReq {
  std::string UserLevel;
};
TAVU_MEMBER_JSON(TSelectTraderListReq)
struct TSelectTraderListResp {
  TSelectTraderListReq SelectTraderListRequest;
  TSelectTraderListResult SelectTraderListResult = TSelectTraderListResult::tlSuccess;
  TAVU_MEMBER_RESULT(SelectTraderList, SelectTraderListResult)
};
TAVU_MEMBER_JSON(TSelectTraderListResp)

struct TSelectTopStockListReq {
  std::string TraderID;
};
TAVU_MEMBER_JSON(TSelectTopStockListReq)
struct TSelectTopStockListResp {
  TSelectTopStockListReq SelectTopStockListRequest;
  TSelectTopStockListResult SelectTopStockListResult = TSelectTopStockListResult::tslSuccess;
  TAVU_MEMBER_RESULT(SelectTopStockList, SelectTopStockListResult)
};
TAVU_MEMBER_JSON(TSelectTopStockListResp)

struct TAddTopStockReq {
  std::string TraderID;
  std::string StockCode;
  std::string StockName;
  int LossPrice = 0;
};
TAVU_MEMBER_JSON(TAddTopStockReq)
struct TAddTopStockResp {
  TAddTopStockReq AddTopStockRequest;
  TAddTopStockResult AddTopStockResult = TAddTopStockResult::tsSuccess;
  TAVU_MEMBER_RESULT_EXISTS(AddTopStock, AddTopStockResult)
};
TAVU_MEMBER_JSON(TAddTopStockResp)

struct TAlterTopStockReq {
  std::string TraderID;
  std::string StockCode;
  int LossPrice = 0;
};
TAVU_MEMBER_JSON(TAlterTopStockReq)
struct TAlterTopStockResp {
  TAlterTopStockReq AlterTopStockRequest;
  TAlterTopStockResult AlterTopStockResult = TAlterTopStockResult::atsSuccess;
  TAVU_MEMBER_RESULT_NOT_EXIST(AlterTopStock, AlterTopStockResult)
};
TAVU_MEMBER_JSON(TAlterTopStockResp)

struct TDeleteTopStockReq {
  std::string TraderID;
  std::string StockCode;
};
TAVU_MEMBER_JSON(TDeleteTopStockReq)
struct TDeleteTopStockResp {
  TDeleteTopStockReq DeleteTopStockRequest;
  TDeleteTopStockResult DeleteTopStockResult = TDeleteTopStockResult::dtsSuccess;
  TAVU_MEMBER_RESULT_NOT_EXIST(DeleteTopStock, DeleteTopStockResult)
};
TAVU_MEMBER_JSON(TDeleteTopStockResp)

struct TSelectGroupListReq {
  std::string TraderID;
};
TAVU_MEMBER_JSON(TSelectGroupListReq)
struct TSelectGroupListResp {
  TSelectGroupListReq SelectGroupListRequest;
  TSelectGroupListResult SelectGroupListResult = TSelectGroupListResult::sgSuccess;
  TAVU_MEMBER_RESULT(SelectGroupList, SelectGroupListResult)
};
TAVU_MEMBER_JSON(TSelectGroupListResp)

struct TAddGroupReq {
  std::string GroupId;
  std::string GroupName;
  std::string TraderID;
};
TAVU_MEMBER_JSON(TAddGroupReq)
struct TAddGroupResp {
  TAddGroupReq AddGroupRequest;
  TAddGroupResult AddGroupResult = TAddGroupResult::agSuccess;
  TAVU_MEMBER_RESULT_EXISTS(AddGroup, AddGroupResult)
};
TAVU_MEMBER_JSON(TAddGroupResp)

struct TAlterGroupReq {
  std::string GroupId;
  std::string GroupName;
  std::string TraderID;
};
TAVU_MEMBER_JSON(TAlterGroupReq)
struct TAlterGroupResp {
  TAlterGroupReq AlterGroupRequest;
  TAlterGroupResult AlterGroupResult = TAlterGroupResult::algSuccess;
  TAVU_MEMBER_RESULT_NOT_EXIST(AlterGroup, AlterGroupResult)
};
TAVU_MEMBER_JSON(TAlterGroupResp)

struct TDeleteGroupReq {
  std::string GroupId;
};
TAVU_MEMBER_JSON(TDeleteGroupReq)
struct TDeleteGroupResp {
  TDeleteGroupReq DeleteGroupRequest;
  TDeleteGroupResult DeleteGroupResult = TDeleteGroupResult::dglSuccess;
  TAVU_MEMBER_RESULT_NOT_EXIST(DeleteGroup, DeleteGroupResult)
};
TAVU_MEMBER_JSON(TDeleteGroupResp)

struct TSelectAllUserReq {
  int QryMode = 0;
  int OffSetPageNum = 0;
  std::string SearchText;
};
TAVU_MEMBER_JSON(TSelectAllUserReq)
struct TSelectAllUserResp {
  TSelectAllUserReq SelectAllUserRequest;
  TSelectAllUserResult SelectAllUserResult = TSelectAllUserResult::sauSuccess;
  TAVU_MEMBER_RESULT(SelectAllUser, SelectAllUserResult)
};
TAVU_MEMBER_JSON(TSelectAllUserResp)

struct TSelectGroupUserReq {
  std::string GroupId;
  int OffSetPageNum = 0;
  std::string SearchText;
};
TAVU_MEMBER_JSON(TSelectGroupUserReq)
struct TSelectGroupUserResp {
  TSelectGroupUserReq SelectGroupUserRequest;
  TSelectGroupUserResult SelectGroupUserResult = TSelectGroupUserResult::sguSuccess;
  TAVU_MEMBER_RESULT(SelectGroupUser, SelectGroupUserResult)
};
TAVU_MEMBER_JSON(TSelectGroupUserResp)

struct TAddGroupUserReq {
  std::string GroupId;
  std::string MemberID;
};
TAVU_MEMBER_JSON(TAddGroupUserReq)
struct TAddGroupUserResp {
  TAddGroupUserReq AddGroupUserRequest;
  TAddGroupUserResult AddGroupUserResult = TAddGroupUserResult::aguSuccess;
  TAVU_MEMBER_RESULT_EXISTS(AddGroupUser, AddGroupUserResult)
};
TAVU_MEMBER_JSON(TAddGroupUserResp)

struct TDeleteGroupUserReq {
  std::string GroupId;
  std::string MemberID;
};
TAVU_MEMBER_JSON(TDeleteGroupUserReq)
struct TDeleteGroupUserResp {
  TDeleteGroupUserReq DeleteGroupUserRequest;
  TDeleteGroupUserResult DeleteGroupUserResult = TDeleteGroupUserResult::dguSuccess;
  TAVU_MEMBER_RESULT_NOT_EXIST(DeleteGroupUser, DeleteGroupUserResult)
};
TAVU_MEMBER_JSON(TDeleteGroupUserResp)

struct TSendPushReq {
  std::string GroupId;
  std::string GroupName;
  std::string PushTitle;
  std::string PushText;
};
TAVU_MEMBER_JSON(TSendPushReq)
struct TSendPushResp {
  TSendPushReq SendPushRequest;
  TSendPushResult SendPushResult = TSendPushResult::spSuccess;
  TAVU_MEMBER_RESULT(SendPush, SendPushResult)
};
TAVU_MEMBER_JSON(TSendPushResp)

struct TSelectPushListReq {
  int OffSetPageNum = 0;
};
TAVU_MEMBER_JSON(TSelectPushListReq)
struct TSelectPushListResp {
  TSelectPushListReq SelectPushListRequest;
  TSelectPushListResult SelectPushListResult = TSelectPushListResult::splSuccess;
  TAVU_MEMBER_RESULT(SelectPushList, SelectPushListResult)
};
TAVU_MEMBER_JSON(TSelectPushListResp)

struct TRecvPushListReq {
  std::string UserId;
};
TAVU_MEMBER_JSON(TRecvPushListReq)
struct TRecvPushListResp {
  TRecvPushListReq RecvPushListRequest;
  TRecvPushListResult RecvPushListResult = TRecvPushListResult::rplSuccess;
  TAVU_MEMBER_RESULT(RecvPushList, RecvPushListResult)
};
TAVU_MEMBER_JSON(TRecvPushListResp)

struct TSearchIDCheckReq {
  std::string Email;
};
TAVU_MEMBER_JSON(TSearchIDCheckReq)
struct TSearchIDCheckResp {
  TSearchIDCheckReq SearchIDCheckRequest;
  TSearchIDCheckResult SearchIDCheckResult = TSearchIDCheckResult::sicSuccess;
  TAVU_MEMBER_RESULT(SearchIDCheck, SearchIDCheckResult)
};
TAVU_MEMBER_JSON(TSearchIDCheckResp)

struct TSearchIDReq {
  std::string Email;
  std::string SearchCode;
};
TAVU_MEMBER_JSON(TSearchIDReq)
struct TSearchIDResp {
  TSearchIDReq SearchIDRequest;
  TSearchIDResult SearchIDResult = TSearchIDResult::siSuccess;
  std::string UserId;
  TAVU_MEMBER_RESULT(SearchID, SearchIDResult)
};
TAVU_MEMBER_JSON(TSearchIDResp)

struct TSearchPWCheckReq {
  std::string UserId;
};
TAVU_MEMBER_JSON(TSearchPWCheckReq)
struct TSearchPWCheckResp {
  TSearchPWCheckReq SearchPWCheckRequest;
  TSearchPWCheckResult SearchPWCheckResult = TSearchPWCheckResult::spcSuccess;
  TAVU_MEMBER_RESULT(SearchPWCheck, SearchPWCheckResult)
};
TAVU_MEMBER_JSON(TSearchPWCheckResp)

struct TSearchPWReq {
  std::string UserId;
  std::string SearchCode;
};
TAVU_MEMBER_JSON(TSearchPWReq)
// The server would send the clear password in UserPw; the member client clears it on arrival.
struct TSearchPWResp {
  TSearchPWReq SearchPWRequest;
  TSearchPWResult SearchPWResult = TSearchPWResult::swSuccess;
  std::string UserPw;
  TAVU_MEMBER_RESULT(SearchPW, SearchPWResult)
};
TAVU_MEMBER_JSON(TSearchPWResp)

struct TSearchStockReq {
  std::string UserId;
  std::string FormId;
  std::string SearchText;
};
TAVU_MEMBER_JSON(TSearchStockReq)
struct TSearchStockResp {
  TSearchStockReq Req;
  std::vector<std::string> StockCodes;
};
TAVU_MEMBER_JSON(TSearchStockResp)

struct TSelectStockDetailsReq {
  std::string UserId;
  std::string FormId;
  std::string StockCode;
};
TAVU_MEMBER_JSON(TSelectStockDetailsReq)
struct TSelectStockDetailsResp {
  TSelectStockDetailsReq Req;
  std::string Html;
  std::string Text;
};
TAVU_MEMBER_JSON(TSelectStockDetailsResp)

// The manager list (211): the "t" object itself, not a mapped record. It lives only while the
// answer is published.
struct TSelectMgrListResp {
  const TJsonObject* DataJO = nullptr;
};

#undef TAVU_MEMBER_RESULT_NOT_EXIST
#undef TAVU_MEMBER_RESULT_EXISTS
#undef TAVU_MEMBER_RESULT
#undef TAVU_MEMBER_JSON

// ----- Point records, positional arrays in "+" of "d" -----
//
// FromJA reads nothing from a value that is no array or holds fewer elements than the record
// needs (the record stays as it was); elements of another kind read as 0, empty or false. A
// date-time is written as UTC text and read from such text (into local time) or a day number.
// ToJA(ja) appends the elements to ja; ToJA() returns a new array. FromJO reads the record from
// the "+" array of the object given (nothing when it is missing).

#define TAVU_POINT_RECORD_OPS        \
  void FromJA(const TJsonArray& ja); \
  void ToJA(TJsonArray& ja) const;   \
  TJsonArray ToJA() const;           \
  std::string ToJson(bool compact) const;

struct TPointUpdateReqData {
  std::string UserId;
  int64_t NewPoint = 0;
  int64_t ReqPoint = 0;
  int64_t DeltaPoint = 0;
  std::string OpId;
  TPointOpType OpType = TPointOpType::poNone;
  std::string OpDesc;
  bool ShowMsg = false;

  TAVU_POINT_RECORD_OPS
};

struct TPointUpdateRespData {
  TPointUpdateReqData Req;
  bool Result = false;
  std::string ErrText;

  TAVU_POINT_RECORD_OPS
  void FromJO(const TJsonObject& jo);
};

struct TPointData {
  std::string UserId;
  std::string UserName;
  int64_t Point = 0;
  platform::TDateTime TimeStamp = 0;

  TAVU_POINT_RECORD_OPS
};

struct TPointHistoryItemData {
  int No = 0;
  TPointOpType OpType = TPointOpType::poNone;
  int64_t Point = 0;  // the balance after the operation
  int64_t ReqPoint = 0;
  int64_t DeltaPoint = 0;
  std::string OpId;
  std::string OpName;
  std::string OpDesc;
  platform::TDateTime OpTime = 0;

  TAVU_POINT_RECORD_OPS
};

struct TPointHistoryItemsData {
  TPointData PointData;
  std::vector<TPointHistoryItemData> Items;

  // FromJA empties Items first, also when the array is too short; then it appends one item per
  // element of the second array.
  TAVU_POINT_RECORD_OPS

  void Clear() { Items.clear(); }
  void AddItem(const TPointHistoryItemData& data) { Items.push_back(data); }
  int Count() const { return static_cast<int>(Items.size()); }
  void Update(const TPointData& pointData) { PointData = pointData; }
};

struct TPointHistoryReqData {
  std::string UserId;
  int Offset = 0;
  int Count = 0;

  TAVU_POINT_RECORD_OPS
};

struct TPointHistoryRespData {
  TPointHistoryReqData Req;
  TPointHistoryItemsData Items;

  TAVU_POINT_RECORD_OPS
  void FromJO(const TJsonObject& jo);
};

struct TPointUseReqData {
  std::string UserId;
  TPointReqType ReqType = TPointReqType::prtNone;
  int64_t ReqPoint = 0;
  int64_t TotalPoint = 0;

  TAVU_POINT_RECORD_OPS
  void FromJO(const TJsonObject& jo);
};

struct TPointUseRespData {
  TPointUseReqData Req;
  bool ExecResult = false;
  std::string ErrText;

  TAVU_POINT_RECORD_OPS
  void FromJO(const TJsonObject& jo);
};

#undef TAVU_POINT_RECORD_OPS

// ----- The frame -----

struct TMyWebSocketProtocol {
  int MainCmd = 0;           // "c"
  int SubCmd = 0;            // "s"
  int CmdWParam = 0;         // "w"
  int CmdLParam = 0;         // "l"
  std::string CmdParamText;  // "t"
  // "d": the object inside the frame read (an empty object when it has none), valid only while
  // that frame is processed; never owned.
  const TJsonObject* DataJO = nullptr;
  std::string SenderUserId;  // "u"
  std::string SenderGuid;    // "g"

  void Clear() { *this = TMyWebSocketProtocol(); }
  // A missing or mistyped number reads as 0, a text as empty, "d" as an empty object. Nothing
  // for a null pointer or a value that is no object.
  void FromJO(const TJsonObject* jo);
  // "c", "s", "w", "l", "t", a copy of DataJO as "d" (an empty one without), "u", "g".
  void ToJO(TJsonObject& jo) const;
  // "d" as compact text; empty without a data object.
  std::string DataJsonText() const;
};

// The frame builders. Each frame is a new object that the caller owns; a data object handed in
// is copied.
class TMyProtocols {
 public:
  static TMyProtocols& Instance();

  // "c", "s", "w", "l", "t" (also when empty), then "d" only with data.
  TJsonObject NewCmdJO(int mainCmd, int subCmd, int cmdWParam, int cmdLParam,
                       std::string_view cmdParamText, const TJsonObject* dataJO) const;
  TJsonObject NewCmdJO(int mainCmd, int subCmd, const TJsonObject* dataJO) const;
  // Code 16 with the channel id in "t".
  TJsonObject NewCmdChannelJO(std::string_view channelId, int subCmd, int cmdWParam, int cmdLParam,
                              const TJsonObject* dataJO) const;
  // The frame's "d", created empty when missing; null for a frame that is no object.
  TJsonObject* DataJO(TJsonObject& protocolJO) const;
};

// ----- Log lines built from frames -----
//
// The members "UserPwd", "UserPw" and "up" become "***" wherever they stand (also inside the
// record text of "t"); "tp" and "em" keep their first three characters, the rest masked with "*".
// A text that does not parse is not quoted at all.
std::string RedactedJsonText(const TJsonBaseObject& jb);
std::string RedactedFrameText(std::string_view text);

}  // namespace Protocols
