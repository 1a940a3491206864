// The core's conversions between the program's values and the control's texts.

#include <gtest/gtest.h>

#include <string>

#include "app/brokers/kiwoom/kh_lib.h"
#include "app/brokers/kiwoom/open_api_kiwoom.h"
#include "app/brokers/kiwoom/requests.h"
#include "platform/date_time.h"
#include "testing/virtual_loop.h"

namespace {

namespace Kw = OpenApi::Core::Libs::Kiwoom;
using Kw::AcctNoForDisp;
using Kw::CheTypeFromSignedVolume;
using Kw::ContractTypeFromText;
using Kw::CreditGbOf;
using Kw::CreditLoanDateOf;
using Kw::HogaGbOf;
using Kw::KiwoomItemCode;
using Kw::KiwoomOrderKind;
using Kw::LoanDateFromText;
using Kw::MarketStatusFromCode;
using Kw::MarketTypeFromCodeList;
using Kw::MicheMoneyType;
using Kw::ModCancelTypeFromText;
using Kw::MoneyTypeFromCreditCode;
using Kw::OrderStatusFromText;
using Kw::OrderTypeFromSellBuyCode;
using Kw::OrderTypeFromText;
using Kw::OrderTypesFromText;
using Kw::TCheType;
using Kw::TimeFromText;
using Kw::TodayOrderMoneyType;
using OpenApi::Libs::KH::Lib::TKHOpenApiLib;
using OpenApi::Libs::KH::Requests::TRequest;
using OpenApi::Types::TMoneyType;
using OpenApi::Types::TOrderContractType;
using OpenApi::Types::TOrderType;

// A new buy or sell is decided by the type alone, so the sell row still gives 2 although its org
// says buy. Cancel and modify need org for the side: cancelling a buy is 3, cancelling a sell is
// 4. With no side to cancel, or no type at all, the kind is 0.
TEST(KiwoomConversions, OrderKindFollowsTypeAndSide) {
  struct Case {
    TOrderType type, org;
    int kind;
  };
  using enum TOrderType;
  const Case kCases[] = {{otBuy, otNone, 1},    {otSell, otBuy, 2},   {otCancel, otBuy, 3},
                         {otCancel, otSell, 4}, {otModify, otBuy, 5}, {otModify, otSell, 6},
                         {otCancel, otNone, 0}, {otNone, otBuy, 0}};
  for (const Case& c : kCases) {
    // Type times ten plus org, so that a failure inside the loop names its row.
    SCOPED_TRACE(static_cast<int>(c.type) * 10 + static_cast<int>(c.org));
    EXPECT_EQ(KiwoomOrderKind(c.type, c.org), c.kind);
  }
}

TEST(KiwoomConversions, PriceCodeOfEveryContractType) {
  // Indexed by the ordinal of TOrderContractType, so the order here must follow the enum's
  // declaration order. An enumerator inserted in the middle shifts every later pair, and one added
  // at the end is not checked until the table and the loop bound grow with it.
  const char* const kCodes[] = {"00", "03", "05", "06", "07", "10", "13",
                                "16", "20", "23", "26", "61", "81", "62"};
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(HogaGbOf(static_cast<TOrderContractType>(i)), kCodes[i]) << i;
  }
}

TEST(KiwoomConversions, CreditKindAndLoanDate) {
  // The side picks the kind; a modify has none and gives an empty text.
  EXPECT_EQ(CreditGbOf(TOrderType::otSell), "99");
  EXPECT_EQ(CreditGbOf(TOrderType::otBuy), "03");
  EXPECT_EQ(CreditGbOf(TOrderType::otModify), "");
  EXPECT_EQ(CreditLoanDateOf(TOrderType::otSell, 0), "99991231");
  EXPECT_EQ(CreditLoanDateOf(TOrderType::otSell, platform::EncodeDate(2026, 1, 5)), "");
  EXPECT_EQ(CreditLoanDateOf(TOrderType::otBuy, 0), "");
}

TEST(KiwoomConversions, TextsOfTheControl) {
  using enum TOrderType;
  struct TypeCase {
    const char* text;
    TOrderType fromText, modCancel;
  };
  // Each text goes through two readers that rank its words differently. OrderTypeFromText lets the
  // side win, so "매수정정" is a buy, while ModCancelTypeFromText looks only for the modify or cancel
  // word and gives otModify. Without a side word both agree, and an empty text is otNone for both.
  const TypeCase kTypes[] = {{"+매수", otBuy, otNone},      {"-매도", otSell, otNone},
                             {"매수정정", otBuy, otModify}, {"매도취소", otSell, otCancel},
                             {"정정", otModify, otModify},  {"취소", otCancel, otCancel},
                             {"", otNone, otNone}};
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OrderTypeFromText(c.text), c.fromText);
    EXPECT_EQ(ModCancelTypeFromText(c.text), c.modCancel);
  }
  struct ContractCase {
    const char* text;
    TOrderContractType type;
  };
  using enum TOrderContractType;
  // The lower-case "(ioc)" row pins that the case of the suffix does not matter. Two different
  // wordings share ctLimit_Market, and the last row shows that an unknown text falls back to
  // ctLimit, not to an error value.
  const ContractCase kContracts[] = {{"보통", ctLimit},
                                     {"시장가", ctMarket},
                                     {"조건부지정가", ctLimit_Cond},
                                     {"최유리지정가", ctLimit_Market},
                                     {"최우선지정가", ctLimit_Market},
                                     {"보통(ioc)", ctIOC_Limit},
                                     {"시장가(IOC)", ctIOC_Market},
                                     {"최유리(IOC)", ctIOC_Limit_Market},
                                     {"보통(FOK)", ctFOK_Limit},
                                     {"시장가(FOK)", ctFOK_Market},
                                     {"최유리(FOK)", ctFOK_Limit_Market},
                                     {"장후시간외", ctAfterClosed1},
                                     {"장전시간외", ctBeforeOpened},
                                     {"시간외단일가", ctAfterClosed2},
                                     {"모름", ctLimit}};
  for (const ContractCase& c : kContracts) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ContractTypeFromText(c.text), c.type);
  }
  using OpenApi::Types::TRTOrderStatus;
  EXPECT_EQ(OrderStatusFromText("접수"), TRTOrderStatus::rosRequest);
  EXPECT_EQ(OrderStatusFromText("확인"), TRTOrderStatus::rosConfirm);
  EXPECT_EQ(OrderStatusFromText("체결"), TRTOrderStatus::rosChekeyol);
  // An unknown status reads as a request, the same result as "접수".
  EXPECT_EQ(OrderStatusFromText("?"), TRTOrderStatus::rosRequest);
  EXPECT_EQ(OrderTypeFromSellBuyCode("1"), otSell);
  EXPECT_EQ(OrderTypeFromSellBuyCode("2"), otBuy);
  EXPECT_EQ(OrderTypeFromSellBuyCode("3"), otNone);

  // Both start without a value and are reused by the three calls, so OrderTypesFromText must write
  // both outputs every time, including otNone for org on a plain order.
  TOrderType type, org;
  OrderTypesFromText("현금매수", "일반", type, org);
  EXPECT_EQ(type, otBuy);
  EXPECT_EQ(org, otNone);
  // When the second text holds a modify or cancel, that becomes the type and the side moves to
  // org; with "일반" above, the side itself was the type.
  OrderTypesFromText("현금매도", "매도정정", type, org);
  EXPECT_EQ(type, otModify);
  EXPECT_EQ(org, otSell);
  OrderTypesFromText("현금매수", "매수취소", type, org);
  EXPECT_EQ(type, otCancel);
  EXPECT_EQ(org, otBuy);

  EXPECT_EQ(MoneyTypeFromCreditCode("00"), TMoneyType::mCash);
  EXPECT_EQ(MoneyTypeFromCreditCode("03"), TMoneyType::mCredit);
  EXPECT_EQ(MicheMoneyType("신용매수"), TMoneyType::mCredit);
  EXPECT_EQ(MicheMoneyType("+매수"), TMoneyType::mCash);
  EXPECT_EQ(TodayOrderMoneyType("보통매매"), TMoneyType::mCash);
  EXPECT_EQ(TodayOrderMoneyType("유통융자"), TMoneyType::mCredit);
  EXPECT_EQ(MarketTypeFromCodeList("0"), OpenApi::Types::TMarketType::mtKospi);
  EXPECT_EQ(MarketTypeFromCodeList("10"), OpenApi::Types::TMarketType::mtKosdaq);
  // A list code other than those mapped gives mtNone.
  EXPECT_EQ(MarketTypeFromCodeList("8"), OpenApi::Types::TMarketType::mtNone);
}

TEST(KiwoomConversions, AccountDisplayAndItemCodes) {
  // Ten digits are split 4-4-2; the nine-digit number below comes back unchanged.
  EXPECT_EQ(AcctNoForDisp("1234567890"), "1234-5678-90");
  EXPECT_EQ(AcctNoForDisp("123456789"), "123456789");
  EXPECT_EQ(KiwoomItemCode("005930"), "A005930");
  // The prefix is removed in either case, and a code without one passes through unchanged.
  for (const char* code : {"a005930", "A005930", "005930"}) {
    EXPECT_EQ(TKHOpenApiLib::GetSimpleItemCode(code), "005930") << code;
  }
}

TEST(KiwoomConversions, TimesAndLoanDates) {
  // Must exist before the first call to Date, since the expected times are built from it.
  tavu_testing::VirtualLoop loop;  // today comes from the virtual clock
  const platform::TDateTime today = platform::Date();
  const platform::TDateTime at093015 = today + platform::EncodeTime(9, 30, 15, 0);
  // Five digits are read as if a zero stood in front: 93015 becomes 09:30:15.
  EXPECT_DOUBLE_EQ(TimeFromText("93015"), at093015);
  EXPECT_DOUBLE_EQ(TimeFromText("093015"), at093015);
  // Digits after the sixth are ignored, so the trailing 99 adds nothing to the time.
  EXPECT_DOUBLE_EQ(TimeFromText("09301599"), at093015);
  // The expected value is a second reading of the clock, so this holds only while the virtual
  // clock stands still between the two calls.
  EXPECT_DOUBLE_EQ(TimeFromText("ab"), platform::Now());  // the current time when unreadable
  EXPECT_DOUBLE_EQ(OpenApi::Libs::KH::Requests::KHTimeToDateTime("93015"), at093015);
  // The fallback differs from TimeFromText: an unreadable text gives midnight today, not the
  // current time.
  EXPECT_DOUBLE_EQ(OpenApi::Libs::KH::Requests::KHTimeToDateTime("zz"), today);
  EXPECT_DOUBLE_EQ(LoanDateFromText("20260105"), platform::EncodeDate(2026, 1, 5));
  // Seven digits are too few for a date, and letters in the month are refused too; both give 0.
  EXPECT_EQ(LoanDateFromText("2026015"), 0);
  EXPECT_EQ(LoanDateFromText("2026AB05"), 0);
}

TEST(KiwoomConversions, MarketStatusAndExecutionSide) {
  using enum OpenApi::Libs::Types::TMarketStatusEx;
  struct Case {
    const char* code;
    OpenApi::Libs::Types::TMarketStatusEx status;
  };
  // Codes 4 and 8 share one status, and the unlisted 9 gives msNone.
  const Case kCases[] = {{"0", msBeforeOpen}, {"3", msOpen},     {"2", msDongsiHoga},
                         {"4", msClose},      {"8", msClose},    {"a", msClose1},
                         {"C", msClose2},     {"d", msCloseDay}, {"9", msNone}};
  for (const Case& c : kCases) EXPECT_EQ(MarketStatusFromCode(c.code), c.status) << c.code;
  // Only the sign counts; the amount does not change the side.
  EXPECT_EQ(CheTypeFromSignedVolume(10), TCheType::ctBuy);
  EXPECT_EQ(CheTypeFromSignedVolume(-3), TCheType::ctSell);
  EXPECT_EQ(CheTypeFromSignedVolume(0), TCheType::ctNone);
}

TEST(KiwoomConversions, PercentagesAndErrorTexts) {
  EXPECT_DOUBLE_EQ(TRequest::PercentFromText("1234"), 12.34);
  EXPECT_DOUBLE_EQ(TRequest::PercentFromText("12.34"), 12.34);
  EXPECT_DOUBLE_EQ(TRequest::PercentFromText("-250"), -2.5);
  // Unreadable text gives 0, so the result alone does not tell it from a real zero percentage.
  EXPECT_DOUBLE_EQ(TRequest::PercentFromText("x"), 0);
  struct Case {
    int code;
    const char* text;
  };
  // The last row is a code without a text of its own, for which the lookup returns an empty
  // string.
  const Case kCases[] = {{0, "정상처리"},
                         {-101, "서버접속실패"},
                         {-106, "통신연결종료"},
                         {-200, "시세조회과부하"},
                         {-308, "주문전송과부하"},
                         {-500, "종목코드없음"},
                         {-999, ""}};
  for (const Case& c : kCases) EXPECT_EQ(TKHOpenApiLib::GetErrorText(c.code), c.text) << c.code;
}

}  // namespace
