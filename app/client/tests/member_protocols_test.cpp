/*
 * Checks the member messages from the outside in: the JSON frame with its one-letter members, the
 * records carried as JSON text in "t", the point records kept as positional arrays, the code and
 * level mappings, and the redacted text of a frame. Nearly all checks compare exact JSON text or
 * read fields back, so they also fix member order and default values. Frames and point arrays read
 * leniently, mistyped values becoming empty, while the records in "t" raise an error. Each test
 * builds its own objects; only the frame builder is a shared instance, so the tests need no order
 * among themselves.
 */
#include "app/client/member_protocols.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/foundation/json_util.h"

namespace Protocols {
namespace {

// Raises the library's parse error on malformed text, so a typo in a literal fails the test here
// and not in the code under test.
TJsonObject Parse(const std::string& text) { return TJsonObject::parse(text); }

// ----- The frame -----

TEST(MemberFrame, BuildersWriteTheMembersInOrderAndDataOnlyWhenGiven) {
  // The short overload fills "w" and "l" with 0 and "t" with an empty text, and a null data
  // pointer leaves "d" out altogether instead of writing null. "u" and "g" are not written by the
  // builders at all, unlike ToJO further down.
  const TMyProtocols& protocols = TMyProtocols::Instance();
  EXPECT_EQ(TJsonUtil::ToText(protocols.NewCmdJO(2145, 0, nullptr)),
            R"({"c":2145,"s":0,"w":0,"l":0,"t":""})");
  const TJsonObject data = Parse(R"({"uid":"u1","did":5101})");
  TJsonObject frame = protocols.NewCmdJO(2001, 1, 2, 3, "한글", &data);
  EXPECT_EQ(TJsonUtil::ToText(frame),
            R"({"c":2001,"s":1,"w":2,"l":3,"t":"한글","d":{"uid":"u1","did":5101}})");
  // A channel frame is an ordinary frame with the fixed code 16 and the channel name in "t".
  EXPECT_EQ(TJsonUtil::ToText(protocols.NewCmdChannelJO("CH", 0, 0, 0, nullptr)),
            R"({"c":16,"s":0,"w":0,"l":0,"t":"CH"})");

  // DataJO adds the missing "d" to the frame itself and returns a pointer into it. The last check
  // shows this: the frame gains "d":{} although nothing was assigned, so a caller can fill the
  // data through the pointer.
  TJsonObject bare = protocols.NewCmdJO(3, 0, nullptr);
  TJsonObject* created = protocols.DataJO(bare);
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->empty());
  EXPECT_EQ(TJsonUtil::ToText(bare), R"({"c":3,"s":0,"w":0,"l":0,"t":"","d":{}})");
}

TEST(MemberFrame, ReadingTakesMissingOrMistypedMembersAsEmpty) {
  // One frame and the fields expected from it. The data is compared as JSON text, so "{}" stands
  // for an empty object.
  struct Case {
    const char* frame;
    int mainCmd, subCmd, wParam, lParam;
    const char* text;
    const char* data;
    const char* user;
  };
  // Each member is judged by itself: a bad "c" gives 0 but does not stop "t" or "u" in the same
  // frame from being read. A code may be a JSON number with a zero fraction, so 101.0 reads as
  // 101, while the text "101" reads as 0. JSON inside "t" stays plain text at this stage and is
  // not unpacked.
  const Case kCases[] = {
      {R"({"c":2141})", 2141, 0, 0, 0, "", "{}", ""},
      {R"({"c":101,"s":1,"w":2,"l":3,"t":"x","d":{"+":[1]},"u":"me","g":"G"})", 101, 1, 2, 3, "x",
       R"({"+":[1]})", "me"},
      // A numeric text is no code, a number or a Boolean no text or number of another kind.
      {R"({"c":"125","s":[1],"w":{},"l":true,"t":{"a":1},"d":[1,2],"u":7})", 0, 0, 0, 0, "", "{}",
       ""},
      {R"({"c":"101","t":"{\"LoginResult\":\"lrSuccess\"}"})", 0, 0, 0, 0,
       R"({"LoginResult":"lrSuccess"})", "{}", ""},
      {R"({"c":"abc","t":12.5,"d":"text","u":"me"})", 0, 0, 0, 0, "", "{}", "me"},
      {R"({"c":101.0,"s":-2})", 101, -2, 0, 0, "", "{}", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frame);
    const TJsonObject jo = Parse(c.frame);
    // A fresh object for each row, so that values from the row before cannot pass for defaults.
    TMyWebSocketProtocol protocol;
    protocol.FromJO(&jo);
    EXPECT_EQ(protocol.MainCmd, c.mainCmd);
    EXPECT_EQ(protocol.SubCmd, c.subCmd);
    EXPECT_EQ(protocol.CmdWParam, c.wParam);
    EXPECT_EQ(protocol.CmdLParam, c.lParam);
    EXPECT_EQ(protocol.CmdParamText, c.text);
    // After reading an object, DataJO is set even if "d" was absent or an array. ASSERT ends the
    // test here, because the data text below means nothing without it.
    ASSERT_NE(protocol.DataJO, nullptr);
    EXPECT_EQ(protocol.DataJsonText(), c.data);
    EXPECT_EQ(protocol.SenderUserId, c.user);
  }

  // A null pointer or a root that is not an object is ignored as a whole, which differs from an
  // object with missing members. The preset 5 makes an unwanted reset to 0 visible.
  TMyWebSocketProtocol untouched;
  untouched.MainCmd = 5;
  untouched.FromJO(nullptr);
  const TJsonArray array = TJsonArray::parse("[101]");
  untouched.FromJO(&array);
  EXPECT_EQ(untouched.MainCmd, 5);
  // A protocol that has read nothing has no data object and gives an empty text, not "{}".
  EXPECT_EQ(TMyWebSocketProtocol().DataJsonText(), "");
}

TEST(MemberFrame, WritingPutsAnEmptyDataObjectWhenThereIsNone) {
  TMyWebSocketProtocol protocol;
  protocol.MainCmd = 12;
  protocol.CmdParamText = "X";
  TJsonObject jo = TJsonObject::object();
  // ToJO writes all eight members, empty ones included, so its output is longer than that of
  // NewCmdJO, which drops "d" when no data is given.
  protocol.ToJO(jo);
  EXPECT_EQ(TJsonUtil::ToText(jo), R"({"c":12,"s":0,"w":0,"l":0,"t":"X","d":{},"u":"","g":""})");
}

// ----- Records in "t" -----

template <class T>
std::string RoundTrip(const std::string& text) {
  // Reads the text into T and writes it again. The result equals the input only if the input is
  // compact, names every member the writer puts out and keeps the writer's order.
  return RecordToJson(JsonToRecord<T>(text));
}

TEST(MemberRecords, EveryRecordReadsAndWritesItsMappedForm) {
  // Holds the RoundTrip instance behind std::function, so that records of unrelated types fit in
  // one table and one loop.
  struct Case {
    std::function<std::string(const std::string&)> roundTrip;
    std::string text;
  };
  // Result values are chosen away from the first identifier, because a result that was not read
  // falls back to the first one and would then go unnoticed. The sign-up rows give their members
  // different letters for a like reason: two fields crossed on one side only would show as swapped
  // letters. A new record needs a row here, with its members in written order.
  const Case kCases[] = {
      {RoundTrip<TLoginResp>,
       R"({"LoginRequest":{"UserId":"u1","UserPwd":"None","ForceLogin":true,"OpenApiType":"oatKiwoom"},)"
       R"("LoginResult":"lrInvalidUserPw","HtsId":"h","OpenApiType":"oatKyobo","UserId":"u1",)"
       R"("UserLevelId":7,"UserLevel":"ulMaster","CpId":"CP","CpName":"증권","LoginResultExt":3,)"
       R"("ExpId":"E1,E2","SiseHLIntMs":1500})"},
      {RoundTrip<TLoginInfoSave>,
       R"({"UserId":"u","UserStatus":"1","LoginIp":"","ServerIp":"h","UserSystem":"s",)"
       R"("LoginDevice":"PC","Version":"1.14.11.0","MobileDeviceid":""})"},
      {RoundTrip<TIDCheckResp>,
       R"({"IDCheckRequest":{"UserId":"u"},"IDCheckResult":"crAlreadyExists"})"},
      {RoundTrip<TSignupResp>,
       R"({"SignupRequest":{"UserId":"a","UserPw":"b","UserName":"c","UserLevel":"d",)"
       R"("TelPhone":"e","Email":"f","JoinDate":"g","EndDate_PC":"h","Novation_PC":"i",)"
       R"("EndDate_MO":"j","Novation_MO":"k","UserMemo":"l","Approve":"m","ExpertsCodes":"n",)"
       R"("MgrId":"o","RefCd":"p","CpId":"q","PayDate":"r"},"SignupResult":"srInvalidMobilePhone"})"},
      {RoundTrip<TAlterUserResp>,
       R"({"AlterUserRequest":{"UserId":"a","UserPw":"b","UserName":"c","UserLevel":"d",)"
       R"("TelPhone":"e","Email":"f","JoinDate":"g","EndDate_PC":"h","Novation_PC":"i",)"
       R"("EndDate_MO":"j","Novation_MO":"k","UserMemo":"l","Approve":"m","ExpertsCodes":"n",)"
       R"("MgrId":"o","ExpId":"x","RefCd":"p","CpId":"q","PayDate":"r"},"AlterUserResult":"auError"})"},
      {RoundTrip<TDeleteUserResp>,
       R"({"DeleteUserRequest":{"UserId":"u"},"DeleteUserResult":"duError"})"},
      {RoundTrip<TSelectUserListResp>,
       R"({"SelectUserListRequest":{"QryMode":1,"OffSetPageNum":2,"SearchText":"홍"},)"
       R"("SelectUserListResult":"suError"})"},
      {RoundTrip<TSelectUserInfoResp>,
       R"({"SelectUserInfoRequest":{"UserId":"u"},"SelectUserInfoResult":"suiError"})"},
      {RoundTrip<TDataGetResp>,
       R"({"DataGetRequest":{"UserId":"u","DataKey":"k"},"DataGetResult":"dgError"})"},
      {RoundTrip<TDataSetResp>,
       R"({"DataSetRequest":{"UserId":"u","DataKey":"k","DataValue":"v"},"DataSetResult":"dsError"})"},
      {RoundTrip<TDataDeleteResp>,
       R"({"DataDeleteRequest":{"UserId":"u","DataKey":"k"},"DataDeleteResult":"ddError"})"},
      {RoundTrip<TSelectThemeListResp>,
       R"({"SelectThemeListRequest":{"ThemeBodNum":"1"},"SelectThemeListResult":"stError"})"},
      {RoundTrip<TAddThemeResp>,
       R"({"AddThemeRequest":{"ThemeCode":"T","ThemeBodNum":"1","ThemeName":"반도체"},)"
       R"("AddThemeResult":"atAlreadyExists"})"},
      {RoundTrip<TAlterThemeResp>,
       R"({"AlterThemeRequest":{"ThemeCode":"T","ThemeBodNum":"1","ThemeName":"n"},)"
       R"("AlterThemeResult":"altNotExist"})"},
      {RoundTrip<TDeleteThemeResp>,
       R"({"DeleteThemeRequest":{"ThemeCode":"T","ThemeBodNum":"1"},"DeleteThemeResult":"dtNotExist"})"},
      {RoundTrip<TSelectThemeItemListResp>,
       R"({"SelectThemeItemListRequest":{"ThemeCode":"T"},"SelectThemeItemListResult":"stiError"})"},
      {RoundTrip<TAddThemeItemResp>,
       R"({"AddThemeItemRequest":{"StockCode":"005930","ThemeCode":"T","StockName":"삼성전자",)"
       R"("ThemeBodNum":"1"},"AddThemeItemResult":"atiAlreadyExists"})"},
      {RoundTrip<TDeleteThemeItemResp>,
       R"({"DeleteThemeItemRequest":{"StockCode":"005930","ThemeCode":"T","ThemeBodNum":"1"},)"
       R"("DeleteThemeItemResult":"dtiNotExist"})"},
      {RoundTrip<TSelectTraderListResp>,
       R"({"SelectTraderListRequest":{"UserLevel":""},"SelectTraderListResult":"tlError"})"},
      {RoundTrip<TSelectTopStockListResp>,
       R"({"SelectTopStockListRequest":{"TraderID":"E1"},"SelectTopStockListResult":"tslError"})"},
      {RoundTrip<TAddTopStockResp>,
       R"({"AddTopStockRequest":{"TraderID":"E1","StockCode":"005930","StockName":"삼성전자",)"
       R"("LossPrice":65000},"AddTopStockResult":"tsAlreadyExists"})"},
      {RoundTrip<TAlterTopStockResp>,
       R"({"AlterTopStockRequest":{"TraderID":"E1","StockCode":"005930","LossPrice":1},)"
       R"("AlterTopStockResult":"atsNotExist"})"},
      {RoundTrip<TDeleteTopStockResp>,
       R"({"DeleteTopStockRequest":{"TraderID":"E1","StockCode":"005930"},)"
       R"("DeleteTopStockResult":"dtsNotExist"})"},
      {RoundTrip<TSelectGroupListResp>,
       R"({"SelectGroupListRequest":{"TraderID":"E1"},"SelectGroupListResult":"sgError"})"},
      {RoundTrip<TAddGroupResp>,
       R"({"AddGroupRequest":{"GroupId":"G","GroupName":"n","TraderID":"E1"},)"
       R"("AddGroupResult":"agAlreadyExists"})"},
      {RoundTrip<TAlterGroupResp>,
       R"({"AlterGroupRequest":{"GroupId":"G","GroupName":"n","TraderID":"E1"},)"
       R"("AlterGroupResult":"algNotExist"})"},
      {RoundTrip<TDeleteGroupResp>,
       R"({"DeleteGroupRequest":{"GroupId":"G"},"DeleteGroupResult":"dglNotExist"})"},
      {RoundTrip<TSelectAllUserResp>,
       R"({"SelectAllUserRequest":{"QryMode":1,"OffSetPageNum":2,"SearchText":"s"},)"
       R"("SelectAllUserResult":"sauError"})"},
      {RoundTrip<TSelectGroupUserResp>,
       R"({"SelectGroupUserRequest":{"GroupId":"G","OffSetPageNum":3,"SearchText":"s"},)"
       R"("SelectGroupUserResult":"sguError"})"},
      {RoundTrip<TAddGroupUserResp>,
       R"({"AddGroupUserRequest":{"GroupId":"G","MemberID":"m"},"AddGroupUserResult":"aguAlreadyExists"})"},
      {RoundTrip<TDeleteGroupUserResp>,
       R"({"DeleteGroupUserRequest":{"GroupId":"G","MemberID":"m"},"DeleteGroupUserResult":"dguNotExist"})"},
      {RoundTrip<TSendPushResp>,
       R"({"SendPushRequest":{"GroupId":"G","GroupName":"n","PushTitle":"t","PushText":"x"},)"
       R"("SendPushResult":"spError"})"},
      {RoundTrip<TSelectPushListResp>,
       R"({"SelectPushListRequest":{"OffSetPageNum":4},"SelectPushListResult":"splError"})"},
      {RoundTrip<TRecvPushListResp>,
       R"({"RecvPushListRequest":{"UserId":"u"},"RecvPushListResult":"rplError"})"},
      {RoundTrip<TSearchIDCheckResp>,
       R"({"SearchIDCheckRequest":{"Email":"e"},"SearchIDCheckResult":"sicError"})"},
      {RoundTrip<TSearchIDResp>,
       R"({"SearchIDRequest":{"Email":"e","SearchCode":"c"},"SearchIDResult":"siError","UserId":"u"})"},
      {RoundTrip<TSearchPWCheckResp>,
       R"({"SearchPWCheckRequest":{"UserId":"u"},"SearchPWCheckResult":"spcError"})"},
      {RoundTrip<TSearchPWResp>,
       R"({"SearchPWRequest":{"UserId":"u","SearchCode":"c"},"SearchPWResult":"swError","UserPw":"p"})"},
      {RoundTrip<TSearchStockResp>,
       R"({"Req":{"UserId":"u","FormId":"F","SearchText":"반도체"},"StockCodes":["005930","000660"]})"},
      {RoundTrip<TSelectStockDetailsResp>,
       R"({"Req":{"UserId":"u","FormId":"F","StockCode":"005930"},"Html":"<b>x</b>","Text":"x"})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // The input doubles as the expected output, so a lost, renamed or reordered member shows up as
    // a text difference.
    EXPECT_EQ(c.roundTrip(c.text), c.text);
  }
}

TEST(MemberRecords, AbsentMembersLeaveFieldsClearAndBadTextRaises) {
  // Unknown members are skipped, and an absent nested request still leaves a usable, empty record.
  const TLoginResp resp = JsonToRecord<TLoginResp>(R"({"UserId":"u1","Unknown":1})");
  EXPECT_EQ(resp.UserId, "u1");
  EXPECT_EQ(resp.LoginResult, TLoginResult::lrNone);
  EXPECT_EQ(resp.LoginRequest.UserPwd, "");
  EXPECT_EQ(resp.SiseHLIntMs, 0);
  // An identifier the program does not know reads as the first value.
  EXPECT_EQ(JsonToRecord<TLoginResp>(R"({"LoginResult":"lrLater"})").LoginResult,
            TLoginResult::lrNone);

  // Covers text cut short, text that is no JSON, a member of the wrong kind and a root that is no
  // object. The third differs from the frame, where a mistyped member merely reads as empty;
  // callers of JsonToRecord must be ready for EJsonError.
  for (const char* text : {"{\"UserId\":", "not json", "{\"UserId\":5}", "[1]"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(JsonToRecord<TLoginResp>(text), EJsonError);
  }
  try {
    JsonToRecord<TLoginResp>("{oops");
  } catch (const EJsonError& e) {
    // The message is a fixed text that carries neither the parser's detail nor any part of the
    // input.
    EXPECT_STREQ(e.what(), "Error parsing JSON string");
  }
}

TEST(MemberRecords, ResultTestsFollowTheResultNumber) {
  // The raw literal ends with the opening quote of the value, so "atError" gives
  // {"AddThemeResult":"atError"}. It is wrapped in std::string because two character pointers
  // cannot be added.
  const auto addTheme = [](const char* result) {
    return JsonToRecord<TAddThemeResp>(std::string(R"({"AddThemeResult":")") + result + "\"}");
  };
  EXPECT_TRUE(addTheme("atSuccess").IsAddThemeSuccess());
  EXPECT_TRUE(addTheme("atError").IsAddThemeError());
  EXPECT_TRUE(addTheme("atAlreadyExists").IsAddThemeAlreadyExists());
  EXPECT_FALSE(addTheme("atAlreadyExists").IsAddThemeSuccess());

  TAlterThemeResp alter;
  alter.AlterThemeResult = TAlterThemeResult::altNotExist;
  EXPECT_TRUE(alter.IsAlterThemeNotExist());
  TDeleteGroupUserResp deleteGroupUser;
  deleteGroupUser.DeleteGroupUserResult = TDeleteGroupUserResult::dguError;
  EXPECT_TRUE(deleteGroupUser.IsDeleteGroupUserError());
  TRecvPushListResp recvPushList;
  // A record nobody has filled already answers success here, as does the ID check below, because
  // their results start at the success value. A fresh record must therefore not be taken as proof
  // of an answer.
  EXPECT_TRUE(recvPushList.IsRecvPushListSuccess());
  TSearchPWCheckResp searchPWCheck;
  searchPWCheck.SearchPWCheckResult = TSearchPWCheckResult::spcError;
  EXPECT_TRUE(searchPWCheck.IsSearchPWCheckError());

  TIDCheckResp idCheck;
  EXPECT_TRUE(idCheck.IsIDCheckSuccess());
  idCheck.IDCheckResult = TIDCheckResult::crAlreadyExists;
  EXPECT_TRUE(idCheck.IsIDAlreadyExists());
  TSignupResp signup;
  signup.SignupResult = TSignupResult::srEmailExists;
  EXPECT_TRUE(signup.IsEmailExists());
  // A specific refusal is not also reported as the general error, so callers have to test each
  // outcome they care about.
  EXPECT_FALSE(signup.IsSignupError());

  TLoginResp login;
  login.LoginResult = TLoginResult::lrAlreadyExists;
  EXPECT_TRUE(login.IsAlreadyExists());
  EXPECT_FALSE(login.IsLoginSuccess());
  EXPECT_FALSE(login.ExistsExpId());
  // ExpId is a comma-separated list, and ExpIdArray splits it in the order given without sorting.
  // "E10" and "E1" share a prefix, so they also show that whole ids come back.
  login.ExpId = "E10,E1";
  EXPECT_EQ(login.ExpIdArray(), (std::vector<std::string>{"E10", "E1"}));
}

// ----- Point records -----

TEST(PointRecords, ShortArraysLeaveTheRecordAsItWas) {
  TPointHistoryItemData item;
  item.No = 42;
  // Nine elements are needed and this array has eight, the time being absent. The length is
  // checked before any field is set, so No stays 42 instead of becoming 1.
  item.FromJA(TJsonArray::parse(R"([1,3,1200,0,100,"op1","적립","출석"])"));
  EXPECT_EQ(item.No, 42);
  EXPECT_EQ(item.OpName, "");
  // Fields are found by position alone: index 1 is the operation (3 is poDeposit), 2 the points, 4
  // the change, 6 the name and 8 the time. Inserting an element would shift all that follow.
  item.FromJA(TJsonArray::parse(R"([1,3,1200,0,100,"op1","적립","출석",45293.5])"));
  EXPECT_EQ(item.No, 1);
  EXPECT_EQ(item.OpType, TPointOpType::poDeposit);
  EXPECT_EQ(item.Point, 1200);
  EXPECT_EQ(item.DeltaPoint, 100);
  EXPECT_EQ(item.OpName, "적립");
  EXPECT_DOUBLE_EQ(item.OpTime, 45293.5);

  TPointHistoryItemsData items;
  items.PointData.UserId = "kept";
  items.AddItem(item);
  // The two parts behave differently: the old items are dropped, so Count goes from 1 to 0, while
  // the inner array ["u"] is too short for the point data and leaves it untouched.
  items.FromJA(TJsonArray::parse(R"([["u"]])"));
  EXPECT_EQ(items.Count(), 0);
  EXPECT_EQ(items.PointData.UserId, "kept");

  // Elements of another kind read as empty; an unknown operation as poNone.
  TPointUseReqData use;
  // Here a numeric text does count as a number, so "12" gives 12, whereas the frame reads a code
  // given as text as 0. Request type 9 is unknown and becomes prtNone.
  use.FromJA(TJsonArray::parse(R"([["x"],9,"12",{}])"));
  EXPECT_EQ(use.UserId, "");
  EXPECT_EQ(use.ReqType, TPointReqType::prtNone);
  EXPECT_EQ(use.ReqPoint, 12);
  EXPECT_EQ(use.TotalPoint, 0);
}

TEST(PointRecords, ArraysRoundTripAndAnswersReadFromPlus) {
  TPointHistoryRespData history;
  history.Req = {"u1", 10, 20};
  history.Items.PointData = {"u1", "홍길동", 1200, 45293.0};
  TPointHistoryItemData item;
  item.No = 1;
  item.OpType = TPointOpType::poPay;
  item.OpTime = 45293.25;
  history.Items.AddItem(item);
  // The same item is added twice on purpose of the count below: items are appended without looking
  // for duplicates.
  history.Items.AddItem(item);

  TPointHistoryRespData back;
  // Goes through the array form and compares texts, which covers the nested request, point data
  // and items at once.
  back.FromJA(history.ToJA());
  EXPECT_EQ(back.ToJson(true), history.ToJson(true));
  EXPECT_EQ(back.Items.Count(), 2);
  EXPECT_EQ(back.Items.PointData.UserName, "홍길동");
  // The flag changes only the layout of the text being compared here; with true it is the compact
  // form seen further down.
  EXPECT_NE(history.ToJson(false), history.ToJson(true));

  TPointUseRespData use;
  // An answer arrives as an array under "+", with the echoed request first, then the outcome and
  // the error text. In the request, 2 reads as prtWithdraw and the last element, 1200, as the
  // total.
  use.FromJO(Parse(R"({"+":[["u1",2,500,1200],true,"없음"]})"));
  EXPECT_EQ(use.Req.ReqType, TPointReqType::prtWithdraw);
  EXPECT_EQ(use.Req.TotalPoint, 1200);
  EXPECT_TRUE(use.ExecResult);
  EXPECT_EQ(use.ErrText, "없음");
  EXPECT_EQ(use.ToJson(true), R"([["u1",2,500,1200],true,"없음"])");

  TPointUpdateRespData update;
  update.FromJO(Parse(R"({"+":[["u1",1300,100,100,"op",3,"d",true],false,"e"]})"));
  EXPECT_TRUE(update.Req.ShowMsg);
  EXPECT_EQ(update.Req.NewPoint, 1300);
  EXPECT_FALSE(update.Result);
  // The error text "e" from the answer before must survive this call.
  update.FromJO(Parse("{}"));  // no "+": unchanged
  EXPECT_EQ(update.ErrText, "e");

  TPointData point;
  // The time may also come as ISO date text, which is converted to the numeric scale of the other
  // times. Only a lower bound is checked, not the exact value.
  point.FromJA(TJsonArray::parse(R"(["u","n",5,"2024-01-02T00:00:00.000Z"])"));
  EXPECT_GT(point.TimeStamp, 45000);
}

// ----- Codes and operations -----

TEST(MemberCodes, WatchListGroupIsFiftyOneHundredMinusTheDataId) {
  // The id is subtracted from 5100, so rising data ids give falling group ids: 5100 - 5102 = -2.
  EXPECT_EQ(WatchStockGroupId(5100), 0);
  EXPECT_EQ(WatchStockGroupId(5101), -1);
  EXPECT_EQ(WatchStockGroupId(5102), -2);
}

TEST(MemberCodes, UserLevelsMapBothWays) {
  struct Case {
    int code;
    TUserLevel level;
  };
  // The codes have gaps, so a level cannot be cast from its position in the enum. Code 1 has no
  // level and reads as ulNone, which writes back as 0, so only the codes listed here survive both
  // directions.
  const Case kCases[] = {{0, TUserLevel::ulNone},
                         {2, TUserLevel::ulExpert},
                         {3, TUserLevel::ulAdmin},
                         {7, TUserLevel::ulMaster}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(UserLevelFromCode(c.code), c.level);
    EXPECT_EQ(UserLevelToCode(c.level), c.code);
    EXPECT_EQ(UserLevelFromCode(UserLevelToCode(c.level)), c.level);
  }
  EXPECT_EQ(UserLevelFromCode(1), TUserLevel::ulNone);
  // The group test accepts both admin and master, while IsAdminUserLevel matches the admin level
  // alone and refuses a master. Choosing the wrong one of the two changes who gets through.
  EXPECT_TRUE(IsAdminGroupUserLevel(TUserLevel::ulMaster));
  EXPECT_TRUE(IsAdminGroupUserLevel(TUserLevel::ulAdmin));
  EXPECT_FALSE(IsAdminGroupUserLevel(TUserLevel::ulExpert));
  EXPECT_TRUE(IsMasterUserLevel(TUserLevel::ulMaster));
  EXPECT_FALSE(IsAdminUserLevel(TUserLevel::ulMaster));
}

TEST(MemberCodes, PointTypesHaveTheirTexts) {
  EXPECT_EQ(PointOpTypeText(TPointOpType::poNone), "");
  EXPECT_EQ(PointOpTypeText(TPointOpType::poPayReq), "결제 요청");
  EXPECT_EQ(PointOpTypeText(TPointOpType::poWithdrawReq), "출금 요청");
  EXPECT_EQ(PointOpTypeText(TPointOpType::poDeposit), "적립");
  EXPECT_EQ(PointOpTypeText(TPointOpType::poPay), "결제");
  EXPECT_EQ(PointOpTypeText(TPointOpType::poWithdraw), "출금");
  EXPECT_EQ(PointReqTypeText(TPointReqType::prtNone), "");
  EXPECT_EQ(PointReqTypeText(TPointReqType::prtPay), "결제");
  EXPECT_EQ(PointReqTypeText(TPointReqType::prtWithdraw), "출금");
  // prtNone is also what an unknown request number reads as, so this check rejects unreadable
  // types along with unset ones.
  EXPECT_FALSE(IsValidPointReqType(TPointReqType::prtNone));
  EXPECT_TRUE(IsValidPointReqType(TPointReqType::prtPay));
  EXPECT_TRUE(IsValidPointReqType(TPointReqType::prtWithdraw));
}

// ----- Redaction -----

TEST(MemberRedaction, PasswordsAndPersonalDataNeverReachTheText) {
  // The first password sits in a record that is itself JSON text inside "t", so the redaction has
  // to open that text as well as walk the frame.
  const TLoginResp resp = JsonToRecord<TLoginResp>(
      R"({"LoginRequest":{"UserId":"u1","UserPwd":"pw-in-request"},"UserId":"u1"})");
  TJsonObject frame = TMyProtocols::Instance().NewCmdJO(101, 0, 0, 0, RecordToJson(resp), nullptr);
  // The data mixes short keys in an array under "+" with long password names in a nested object,
  // so masking has to work at depth and for both namings.
  frame["d"] = Parse(
      R"({"+":[{"ui":"u1","up":"acct-pw","tp":"010-1234-5678","em":"hong@example.com","um":"홍길동"}],)"
      R"("x":{"UserPw":"found-pw","UserPwd":""}})");
  const std::string text = RedactedFrameText(TJsonUtil::ToText(frame));
  // The phone number is searched without its first three digits, since those stay readable in the
  // redacted text.
  for (const char* secret : {"pw-in-request", "acct-pw", "1234-5678", "found-pw", "example.com"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  }
  // The quotes carry backslashes because the masked record is put back into "t" as text and
  // escaped again.
  EXPECT_NE(text.find(R"(\"UserPwd\":\"***\")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("up":"***")"), std::string::npos) << text;
  // The number has 13 characters: the first three stay and the other ten, hyphens included, become
  // asterisks. The "um" text checked next passes through unchanged.
  EXPECT_NE(text.find(R"("tp":"010**********")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("um":"홍길동")"), std::string::npos) << text;

  // Text in "t" that looks like JSON but cannot be parsed is replaced whole by its length, here
  // the 11 bytes of {"UserPwd": once unescaped. The x delimiter is needed because the expected
  // text contains a parenthesis followed by a quote, which would end a plain raw literal.
  EXPECT_EQ(RedactedFrameText(R"({"c":101,"t":"{\"UserPwd\":"})"),
            R"x({"c":101,"t":"(unreadable text of 11 bytes)"})x");
  // The same rule applies to the whole frame: the closing brace is missing, so none of the 19
  // bytes are shown.
  EXPECT_EQ(RedactedFrameText(R"({"UserPwd":"s3cret")"), "(unreadable text of 19 bytes)");
}

}  // namespace
}  // namespace Protocols
