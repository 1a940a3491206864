/*
 * Pins the value types of the broker layer: enumeration texts and their way back, small records
 * with derived prices, quantities and messages, the time and price rules of executions, and the
 * JSON form of records. Cases sit mostly in tables walked by a loop, with SCOPED_TRACE naming the
 * failing row. Texts are compared exactly, so a changed label, blank or JSON field name fails
 * here. The two tests that depend on the current time create a VirtualLoop first and read the
 * clock only afterwards.
 */
#include "app/broker/open_api_types.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/broker/accounts.h"
#include "app/broker/che_items.h"
#include "app/broker/open_api_core_records.h"
#include "app/broker/open_api_core_types.h"
#include "app/broker/open_api_events_types.h"
#include "app/broker/open_api_libs_types.h"
#include "app/foundation/json_util.h"
#include "platform/date_time.h"
#include "testing/virtual_loop.h"

namespace {

using namespace OpenApi::Types;
using OpenApi::Core::TLoginInfo;
using OpenApi::Core::TRequestOrderRespParams;
using OpenApi::Core::Types::TAcctPwdInParams;
using OpenApi::Core::Types::TAcctPwdOutParams;
using OpenApi::Core::Types::TDisplayLog;
using OpenApi::Core::Types::TOrderParams;
using OpenApi::Core::Types::TRTOrderData;
using OpenApi::Data::CheItems::TCheItem;
using OpenApi::Data::CheItems::TCheType;
using OpenApi::Libs::Types::TChartDataType;
using OpenApi::Libs::Types::TChartList;
using OpenApi::Libs::Types::TDepositInfo;
using OpenApi::Libs::Types::TMarketStatusEx;
using OpenApi::Libs::Types::TVIType;
using platform::EncodeDate;
using platform::EncodeTime;

TEST(BrokerTexts, BrokersHaveNamesAndKeysAndNoneHasNoName) {
  struct Case {
    TOpenApiType type;
    const char* text;
    const char* key;
  };
  // oatNone is the uneven row: it has no display text but does have a key, so an empty text must
  // not be taken to mean an empty key.
  const Case kCases[] = {{TOpenApiType::oatNone, "", "system"},
                         {TOpenApiType::oatQuorel, "쿠오렐", "quorel"},
                         {TOpenApiType::oatKiwoom, "키움", "kiwoom"},
                         {TOpenApiType::oatKyobo, "교보", "kyobo"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(OpenApiTypeText(c.type), c.text);
    EXPECT_EQ(OpenApiTypeKey(c.type), c.key);
  }
  // 4 and -1 lie on either side of the brokers listed above; both lookups must answer with an
  // empty string instead of indexing past their data.
  EXPECT_EQ(OpenApiTypeText(static_cast<TOpenApiType>(4)), "");
  EXPECT_EQ(OpenApiTypeKey(static_cast<TOpenApiType>(-1)), "");
}

TEST(BrokerTexts, ServerMoneyAndConnectionTexts) {
  EXPECT_EQ(OpenApiServerTypeText(TOpenApiServerType::stNone), "");
  EXPECT_EQ(OpenApiServerTypeText(TOpenApiServerType::stProd), "운영서버");
  EXPECT_EQ(OpenApiServerTypeText(TOpenApiServerType::stMock), "모의투자");
  EXPECT_EQ(OpenApiServerTypeText(TOpenApiServerType::stDev), "개발서버");
  EXPECT_EQ(MoneyTypeText(TMoneyType::mCash), "현금");
  EXPECT_EQ(MoneyTypeText(TMoneyType::mCredit), "신용");
  EXPECT_EQ(ConnOpenApiStatusText(TConnOpenApiStatus::oasDisconnected), "끊김");
  EXPECT_EQ(ConnOpenApiStatusText(TConnOpenApiStatus::oasConnected), "연결");
  EXPECT_EQ(MoneyTypeText(static_cast<TMoneyType>(2)), "");
}

TEST(BrokerTexts, OrderTypesReadBackFromTheirTexts) {
  struct Case {
    TOrderType type;
    const char* text;
  };
  // The empty text is a valid row here: it parses successfully to otNone. Contract types differ,
  // since an empty text is refused there.
  const Case kCases[] = {{TOrderType::otNone, ""},
                         {TOrderType::otSell, "매도"},
                         {TOrderType::otBuy, "매수"},
                         {TOrderType::otModify, "정정"},
                         {TOrderType::otCancel, "취소"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OrderTypeText(c.type), c.text);
    // Start from a value other than the expected one, so a parser that returns true without
    // writing its result fails. otCancel is the usual start, and its own row starts from otNone.
    TOrderType back = TOrderType::otCancel == c.type ? TOrderType::otNone : TOrderType::otCancel;
    ASSERT_TRUE(TryTextToOrderType(c.text, back));
    EXPECT_EQ(back, c.type);
  }
  TOrderType untouched = TOrderType::otBuy;
  // The trailing blank makes the text unknown: matching is exact, without trimming. A failed parse
  // must leave the caller's value as it was.
  EXPECT_FALSE(TryTextToOrderType("매수 ", untouched));
  EXPECT_EQ(untouched, TOrderType::otBuy);
}

TEST(BrokerTexts, ContractTypesTheirTextsPricesAndReverse) {
  struct Case {
    TOrderContractType type;
    const char* text;
    bool hasPrice;
  };
  // The enumerator names do not tell whether a price applies: ctLimit_BestOrder has one, while
  // ctLimit_Market, ctIOC_Limit_Market and ctFOK_Limit_Market have none. The three sessions
  // outside regular hours have none either.
  const Case kCases[] = {
      {TOrderContractType::ctLimit, "지정가", true},
      {TOrderContractType::ctMarket, "시장가", false},
      {TOrderContractType::ctLimit_Cond, "조건부지정가", true},
      {TOrderContractType::ctLimit_Market, "최유리지정가", false},
      {TOrderContractType::ctLimit_BestOrder, "최우선지정가", true},
      {TOrderContractType::ctIOC_Limit, "지정가(IOC)", true},
      {TOrderContractType::ctIOC_Market, "시장가(IOC)", false},
      {TOrderContractType::ctIOC_Limit_Market, "최유리(IOC)", false},
      {TOrderContractType::ctFOK_Limit, "지정가(FOK)", true},
      {TOrderContractType::ctFOK_Market, "시장가(FOK)", false},
      {TOrderContractType::ctFOK_Limit_Market, "최유리(FOK)", false},
      {TOrderContractType::ctBeforeOpened, "장전시간외", false},
      {TOrderContractType::ctAfterClosed1, "장후시간외", false},
      {TOrderContractType::ctAfterClosed2, "시간외단일가", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OrderContractTypeText(c.type), c.text);
    EXPECT_EQ(ContractTypeHasPrice(c.type), c.hasPrice);
    // As with order types, the starting value differs from the expected one, so an unwritten
    // result cannot pass.
    TOrderContractType back = c.type == TOrderContractType::ctLimit ? TOrderContractType::ctMarket
                                                                    : TOrderContractType::ctLimit;
    ASSERT_TRUE(TryTextToOrderContractType(c.text, back));
    EXPECT_EQ(back, c.type);
  }
  TOrderContractType out = TOrderContractType::ctMarket;
  EXPECT_FALSE(TryTextToOrderContractType("", out));
  // Matching is case sensitive: "지정가(IOC)" is known, the same text with small letters is not.
  EXPECT_FALSE(TryTextToOrderContractType("지정가(ioc)", out));
  // Fourteen types are listed above, and the value 14 has no text of its own.
  EXPECT_EQ(OrderContractTypeText(static_cast<TOrderContractType>(14)), "");
}

TEST(BrokerTexts, MarketPhasesAndVolatilityInterruptions) {
  // The position in this array is the numeric value of the phase, so inserting or reordering
  // enumerators breaks the match even when the texts stay the same.
  const char* kPhases[] = {"미정",    "장 개장 전",      "장중",          "장후 동시호가",
                           "장 마감", "시간외 종가매매", "시간외 단일가", "장종료"};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const auto status = static_cast<TMarketStatusEx>(i);
    EXPECT_EQ(OpenApi::Libs::Types::MarketStatusExText(status), kPhases[i]);
    // Just msOpen counts as open. The closing auction and the after-hours sessions answer false,
    // although orders of some kind may belong to them.
    EXPECT_EQ(OpenApi::Libs::Types::IsMarketOpen(status), status == TMarketStatusEx::msOpen);
  }
  EXPECT_EQ(OpenApi::Libs::Types::VITypeText(TVIType::vtNone), "해제");
  EXPECT_EQ(OpenApi::Libs::Types::VITypeText(TVIType::vtStatic), "정적");
  EXPECT_EQ(OpenApi::Libs::Types::VITypeText(TVIType::vtDynamic), "동적");
  EXPECT_EQ(OpenApi::Libs::Types::VITypeText(TVIType::vtBoth), "정적&동적");
}

TEST(BrokerRecords, ReqTRTypesAllHoldsEveryKind) {
  const TReqTRTypes all = TReqTRTypes::All();
  // A set with a single member is checked beside the full one, so a Contains that always answers
  // true would fail on the other three kinds.
  TReqTRTypes some{TReqTRType::trMiche};
  for (TReqTRType t :
       {TReqTRType::trJango, TReqTRType::trMiche, TReqTRType::trDeposit, TReqTRType::trHistory}) {
    EXPECT_TRUE(all.Contains(t));
    EXPECT_EQ(some.Contains(t), t == TReqTRType::trMiche);
  }
  // Taking out the only member must leave a set that reports itself as empty.
  some.Exclude(TReqTRType::trMiche);
  EXPECT_TRUE(some.Empty());
}

TEST(BrokerRecords, OrderParamsCreateFillsEachFieldFromItsArgument) {
  const platform::TDateTime loan = EncodeDate(2026, 3, 9);
  // Arguments of the same type get different values, such as otModify and otSell, or 71000, 12 and
  // 4711, so two swapped arguments show up in the checks below.
  const TOrderParams p = TOrderParams::Create(
      "005930", "삼성전자", TOrderType::otModify, TOrderContractType::ctIOC_Limit, 71000, 12,
      TOrderType::otSell, 4711, TMoneyType::mCredit, loan, R"({"a":1})", true);
  EXPECT_EQ(p.ItemCode, "005930");
  EXPECT_EQ(p.ItemName, "삼성전자");
  EXPECT_EQ(p.OrderType, TOrderType::otModify);
  EXPECT_EQ(p.OrderContractType, TOrderContractType::ctIOC_Limit);
  EXPECT_EQ(p.OrderPrice, 71000);
  EXPECT_EQ(p.OrderQty, 12);
  EXPECT_EQ(p.OrgOrderType, TOrderType::otSell);
  EXPECT_EQ(p.ModCancelOrderNo, 4711);
  EXPECT_EQ(p.MoneyType, TMoneyType::mCredit);
  EXPECT_EQ(p.LoanDate, loan);
  EXPECT_EQ(p.ExtraJsonText, R"({"a":1})");
  EXPECT_TRUE(p.ModCancelIsPartQty);
  // The loan date is written as eight digits, year first, with month and day padded: 9 March 2026
  // gives 20260309.
  EXPECT_EQ(p.LoanDateText(), "20260309");
}

TEST(BrokerRecords, LoanDateTextIsEmptyWithoutALoanDate) {
  TOrderParams p;
  EXPECT_EQ(p.LoanDateText(), "");
  // A negative date counts as no loan date, just like the default one; formatting it would yield a
  // day in 1899.
  p.LoanDate = -1;
  EXPECT_EQ(p.LoanDateText(), "");
}

TEST(BrokerRecords, FillSidesOfRealTimeOrderNotices) {
  struct Case {
    const char* name;
    TOrderType orderType;
    TOrderType orgOrderType;
    int64_t buyQty;
    int64_t sellQty;
  };
  // A modify notice takes its side from the original order, so a modified buy fills on the buy
  // side. A cancel fills neither side, even though its record carries a quantity.
  const Case kCases[] = {
      {"buy", TOrderType::otBuy, TOrderType::otNone, 7, 0},
      {"sell", TOrderType::otSell, TOrderType::otNone, 0, 7},
      {"modify of a buy", TOrderType::otModify, TOrderType::otBuy, 7, 0},
      {"modify of a sell", TOrderType::otModify, TOrderType::otSell, 0, 7},
      {"cancel of a sell", TOrderType::otCancel, TOrderType::otSell, 0, 0},
      {"cancel of a buy", TOrderType::otCancel, TOrderType::otBuy, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TRTOrderData d;
    d.OrderType = c.orderType;
    d.OrgOrderType = c.orgOrderType;
    // Every row gets the same fill, 7 at 5000, so the differing results come from the two order
    // types alone.
    d.ChePrice = 5000;
    d.CheQty = 7;
    EXPECT_EQ(d.BuyCheQty(), c.buyQty);
    EXPECT_EQ(d.SellCheQty(), c.sellQty);
    // The price follows the quantity: the side without a fill reports 0 and not 5000, so it adds
    // nothing to a sum of price times quantity.
    EXPECT_EQ(d.BuyChePrice(), c.buyQty ? 5000 : 0);
    EXPECT_EQ(d.SellChePrice(), c.sellQty ? 5000 : 0);
  }
}

TEST(BrokerRecords, FinalMessagesAreTrimmed) {
  struct Case {
    bool success;
    const char* msg;
    const char* errorMsg;
    const char* errorMsg2;
    const char* expected;
  };
  // On success the result is Msg alone, trimmed, and both error texts are ignored. On failure the
  // three texts are joined with single blanks, and an empty last one leaves no trailing blank:
  // "주문거부", "잔고부족" and "" give "주문거부 잔고부족".
  const Case kCases[] = {
      {true, " 주문완료 ", "무시", "무시", "주문완료"},
      {false, "주문거부", "잔고부족", "", "주문거부 잔고부족"},
      {false, "주문거부", "잔고부족", "재시도", "주문거부 잔고부족 재시도"},
      {false, "", "", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    TRequestOrderRespParams resp;
    resp.IsSuccess = c.success;
    resp.Msg = c.msg;
    resp.ErrorMsg = c.errorMsg;
    resp.ErrorMsg2 = c.errorMsg2;
    EXPECT_EQ(resp.FinalMsg(), c.expected);
  }
  // The display log joins its message and detail in the same way, and an empty detail leaves no
  // blank behind.
  EXPECT_EQ(TDisplayLog::Create("로그인 성공", false, "").FinalMsg(), "로그인 성공");
  EXPECT_EQ(TDisplayLog::Create("로그인 실패", true, "비밀번호 오류").FinalMsg(),
            "로그인 실패 비밀번호 오류");
}

TEST(BrokerRecords, ChartListCreateGivesZeroedItemsAndNoneForANegativeLength) {
  const TChartList list = TChartList::Create(TChartDataType::cdtDay, 20, 3);
  EXPECT_EQ(list.ChartDuration, 20);
  ASSERT_EQ(list.ChartArray.size(), 3u);
  // The last item is read to show that the whole requested length is there and zeroed.
  EXPECT_EQ(list.ChartArray[2].C, 0);
  // A negative length must be caught before it becomes an unsigned size, where -1 would turn into
  // a huge allocation.
  EXPECT_TRUE(TChartList::Create(TChartDataType::cdtDay, 20, -1).ChartArray.empty());
}

TEST(BrokerRecords, DepositInfoCountsAsUpdatedOnlyAfterAWholeSecond) {
  tavu_testing::VirtualLoop loop;
  loop.Advance(std::chrono::hours(10));
  TDepositInfo info = TDepositInfo::Create(1000, 2000);
  EXPECT_EQ(info.TimeStamp, 0);
  EXPECT_TRUE(info.WasUpdated());  // never stamped

  // WasUpdated answers by the age of the stamp, so right after stamping it is false.
  info.TimeStamp = platform::Now();
  EXPECT_FALSE(info.WasUpdated());
  // These two steps pin the limit: false at 999 ms, true at exactly 1000 ms. Times are fractions
  // of a day, so a change to the comparison must not lose the last millisecond to rounding.
  loop.Advance(std::chrono::milliseconds(999));
  EXPECT_FALSE(info.WasUpdated());
  loop.Advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(info.WasUpdated());
}

// ----- executions -----

TEST(CheItem, StrToCheTimeReadsTheBrokersTimeForms) {
  // The virtual clock does not advance between building the table and the calls below, so rows
  // expecting the current time compare against the same instant.
  tavu_testing::VirtualLoop loop;
  loop.Advance(std::chrono::hours(11) + std::chrono::minutes(7));
  const platform::TDateTime today = platform::Date();
  const platform::TDateTime at93015 = today + EncodeTime(9, 30, 15, 0);
  struct Case {
    const char* text;
    platform::TDateTime expected;
  };
  // Colons are optional and the hour may have one digit: "93015" is read as 09:30:15. The time is
  // placed on today's date. Text that is not a time, or names an impossible one, gives the current
  // time and no error.
  const Case kCases[] = {
      {"93015", at93015},
      {"093015", at93015},
      {"09:30:15", at93015},
      {"9:30:15", at93015},
      {"153000", today + EncodeTime(15, 30, 0, 0)},
      {"abc", platform::Now()},
      {"", platform::Now()},
      {"256000", platform::Now()},  // 25:60:00 does not exist
      {"09-30-15", platform::Now()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // The tolerance is in days: 1e-9 of a day is about 0.09 ms, enough for rounding of the sum of
    // date and time but far below one second.
    EXPECT_NEAR(TCheItem::StrToCheTime(c.text), c.expected, 1e-9);
  }
}

TEST(CheItem, DayClosePriceFollowsThePriceFromBeforeOpenToTheClosingPriceSession) {
  for (int status = 0; status < 8; ++status) {
    SCOPED_TRACE(status);
    TCheItem che;
    che.CurrPrice = 5100;
    che.DayClosePrice = 5000;
    // The phase has to be set before the check, which decides by it whether the closing price may
    // move.
    che.SetMarketStatus(static_cast<TMarketStatusEx>(status));
    che.CheckUpdateDayClosePrice();
    // Values 1 to 5 run from before the open to the closing-price session, and there 5000 becomes
    // 5100. In the undefined phase, the single-price session and after the end, 5000 stays.
    const bool follows = status >= 1 && status <= 5;
    EXPECT_EQ(che.DayClosePrice, follows ? 5100 : 5000);
  }
}

TEST(CheItem, TimeTextSideNameAndDistanceFromTheHigh) {
  TCheItem che;
  che.CheTime = EncodeDate(2026, 1, 5) + EncodeTime(9, 5, 7, 0);
  EXPECT_EQ(che.CheTimeText(), "09:05:07");
  // A new execution has no side yet, so its name is empty and not one of the two sides.
  EXPECT_EQ(che.CheTypeName(), "");
  che.CheType = TCheType::ctSell;
  EXPECT_EQ(che.CheTypeName(), "매도");
  che.CheType = TCheType::ctBuy;
  EXPECT_EQ(che.CheTypeName(), "매수");

  // With no high price the distance is 0, which also avoids dividing by zero.
  EXPECT_EQ(che.GetPercntRelativeHighPrice(), 0);
  che.HighPrice = 10000;
  che.CurrPrice = 9500;
  // The distance is positive below the high: (10000 - 9500) / 10000 * 100 = 5.
  EXPECT_DOUBLE_EQ(che.GetPercntRelativeHighPrice(), 5.0);
}

// ----- JSON of records -----

TEST(BrokerRecordsJson, DumpsNeverShowPasswords) {
  // Each password planted below contains the word "secret", so one search per dump finds a leak in
  // whichever field it happens, nested records included.
  TLoginInfo login = TLoginInfo::Create("kim", "login-secret", "cert-secret",
                                        TOpenApiServerType::stProd, false, true, false);
  OpenApi::Events::Types::TLoginRespHTS respHts;
  respHts.LoginReq = {"kim", "hts-secret", "hts-cert-secret", TOpenApiType::oatQuorel};
  OpenApi::Events::Types::TLoginRespRemote respRemote;
  respRemote.LoginReq.UserPwd = "remote-secret";
  TAcctPwdOutParams pwdOut;
  pwdOut.InParams = TAcctPwdInParams{"1234-56", "acct-secret", true, false};
  OpenApi::Data::Accounts::TAccount account;
  account.AcctNo = "1234-56";
  account.AcctPwd = "account-secret";

  const std::string dumps[] = {RecordToJson(login), RecordToJson(respHts), RecordToJson(respRemote),
                               RecordToJson(pwdOut), RecordToJson(account)};
  for (const std::string& dump : dumps) {
    SCOPED_TRACE(dump);
    EXPECT_EQ(dump.find("secret"), std::string::npos);
    // The mask must be present as well; otherwise a dump that simply dropped the password field
    // would pass the check above.
    EXPECT_NE(dump.find("\"***\""), std::string::npos);
  }
  EXPECT_NE(dumps[0].find(R"("UserPwd":"***","CertPwd":"***")"), std::string::npos);

  // Read back, the passwords are gone rather than "***".
  const TLoginInfo back = JsonToRecord<TLoginInfo>(dumps[0]);
  EXPECT_EQ(back.UserId, "kim");
  EXPECT_EQ(back.UserPwd, "");
  EXPECT_EQ(back.CertPwd, "");
  EXPECT_TRUE(back.CertLoginEnabled);
  // The same holds for a password inside a nested record. A dump therefore cannot restore a login
  // or an account password; these have to be supplied again.
  EXPECT_EQ(JsonToRecord<TAcctPwdOutParams>(dumps[3]).InParams.AcctPwd, "");
}

TEST(BrokerRecordsJson, AnEmptyPasswordStaysEmpty) {
  TLoginInfo login;
  login.UserId = "kim";
  // An empty password is written as empty and not masked, so a dump still shows whether one was
  // set.
  EXPECT_NE(RecordToJson(login).find(R"("UserPwd":"","CertPwd":"")"), std::string::npos);
}

TEST(BrokerRecordsJson, OrderRecordsRoundTripWithEnumerationNames) {
  // A market order carries price 0, in line with ContractTypeHasPrice answering false for
  // ctMarket.
  const TOrderParams p =
      TOrderParams::Create("005930", "삼성전자", TOrderType::otBuy, TOrderContractType::ctMarket, 0,
                           3, TOrderType::otNone, 0, TMoneyType::mCash, 0, "", false);
  const std::string text = RecordToJson(p);
  // Enumerations are stored by name. Renaming an enumerator therefore changes the JSON text, and
  // data saved under the old name no longer matches.
  EXPECT_NE(text.find(R"("OrderType":"otBuy","OrderContractType":"ctMarket")"), std::string::npos);
  const TOrderParams back = JsonToRecord<TOrderParams>(text);
  EXPECT_EQ(back.ItemName, "삼성전자");
  EXPECT_EQ(back.OrderContractType, TOrderContractType::ctMarket);
  EXPECT_EQ(back.OrderQty, 3);
}

}  // namespace
