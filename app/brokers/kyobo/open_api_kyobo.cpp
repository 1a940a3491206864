/*
 * Connects the trading core to the Kyobo control. Core requests go into RequestMan's queue, and
 * their callbacks copy the answers into the core's shared lists and summaries before calling done.
 * Real-time data comes the other way, through handlers that LoadLibs sets on the agent and the
 * real-time manager. Orders and positions are taken from the Kyobo master lists, merged by key and
 * swept by time stamp. Positions are requested after the account summary, whose deposit their
 * asset total needs. A login needs a successful LoadLibs, and the order and balance queries need a
 * verified account password.
 */
#include "app/brokers/kyobo/open_api_kyobo.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "app/broker/accounts.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_core_supports.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_libs_types.h"
#include "app/brokers/kyobo/custom_comm_agent.h"
#include "app/brokers/kyobo/data_chekyeol.h"
#include "app/brokers/kyobo/data_lists.h"
#include "app/brokers/kyobo/kyobo_types.h"
#include "app/brokers/kyobo/real_data_man.h"
#include "app/brokers/kyobo/requests.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace OpenApi::Core::Libs::Kyobo {

namespace KB = ::OpenApi::Libs::Kyobo;
using Events::OpenApiEvents;
using Events::TOpenApiEventType;
using KB::CustomCommAgent::TCustomCommAgent;
using KB::Data::Chekyeol::TChekyeol;
using KB::RealData::Man::RealDataMan;
using KB::RealData::Man::TRealDataMan;
using KB::Request::RequestMan;
using KB::Request::TRequestOrder;
using KB::Request::TRequestTRSAAA000Q7;
using KB::Request::Custom::TCustomRequest;
using KB::Request::Custom::TCustomTRRequest;
using KB::Types::JInt;
using KB::Types::JReal;
using KB::Types::JText;
using OpenApi::Data::Accounts::TAccount;
using OpenApi::Data::JangoItems::TJangoItemPtr;
using OpenApi::Data::TradeItems::TTradeItemPtr;
using OpenApi::Libs::Types::HogaMan;

namespace {

constexpr std::string_view kTagKyobo = "교보";
constexpr std::string_view kTagTradeItems = "종목";
constexpr std::string_view kTagJangoSummary = "잔고_요약";

// One row per contract type, in the enumeration's order.
constexpr std::array<TOrderElements, 14> kOrderElements = {{
    {1, "2", 0},  // ctLimit
    {1, "1", 0},  // ctMarket
    {1, "I", 0},  // ctLimit_Cond
    {1, "X", 0},  // ctLimit_Market
    {1, "Y", 0},  // ctLimit_BestOrder
    {1, "2", 1},  // ctIOC_Limit
    {1, "1", 1},  // ctIOC_Market
    {1, "X", 1},  // ctIOC_Limit_Market
    {1, "2", 2},  // ctFOK_Limit
    {1, "1", 2},  // ctFOK_Market
    {1, "X", 2},  // ctFOK_Limit_Market
    {2, "2", 0},  // ctBeforeOpened
    {3, "2", 0},  // ctAfterClosed1
    {4, "2", 0},  // ctAfterClosed2
}};

TCustomCommAgent& Agent() { return TCustomCommAgent::Instance(); }

void Log(const std::string& text, std::string_view tag = kTagKyobo) {
  MyDebug().DebugOutput(text, false, true, tag);
}

// A plain substring search, so an empty value is found in any list. Callers have to rule out empty
// text themselves, as InList and the two status tests further down do.
bool ListHas(std::string_view list, std::string_view value) {
  return list.find(value) != std::string_view::npos;
}

// "1|2|"-style lists hold the value; an empty value is in none of them.
bool InList(std::string_view list, std::string_view value) {
  return !value.empty() && ListHas(list, value);
}

std::string Fid(const nlohmann::ordered_json& fids, const char* fid) { return JText(fids, fid); }
int64_t FidInt(const nlohmann::ordered_json& fids, const char* fid) { return JInt(fids, fid); }
double FidReal(const nlohmann::ordered_json& fids, const char* fid) { return JReal(fids, fid); }

// A query the control gave no data for (an empty reply or a refused send) changes no list.
bool HasData(const TCustomRequest& request) {
  // A request of another class has no FHasData to ask, so it counts as one without data.
  const auto* tr = dynamic_cast<const TCustomTRRequest*>(&request);
  return tr && tr->FHasData;
}

// The prices and volumes that the master and the quote of a stock both give. The master query
// does not ask for FID 16: its trade amount stays 0.
void SetPriceFids(TTradeItem& item, const nlohmann::ordered_json& fids) {
  // JInt and JReal give 0 for a missing FID, so a reply that lacks one of these fields overwrites
  // the stock's value with 0. Callers that may hold an empty reply check for that first.
  item.SetStdPrice(FidInt(fids, "24"));
  item.SetOpenPrice(FidInt(fids, "17"));
  item.SetPrevClosePrice(FidInt(fids, "13"));
  item.SetCurrPrice(FidInt(fids, "4"));
  item.SetChRate(FidReal(fids, "6164"));
  item.SetMedoHoga(FidInt(fids, "66"));
  item.SetMesuHoga(FidInt(fids, "65"));
  item.SetULPrice(FidInt(fids, "26"));
  item.SetDLPrice(FidInt(fids, "27"));
  item.SetChangeRate(FidReal(fids, "7"));
  item.SetChange(FidInt(fids, "5"));
  item.SetTradeVol(FidInt(fids, "14"));
  item.SetTradeAmt(FidInt(fids, "16"));
}

template <class List>
std::string ListJson(const List& list) {
  TJsonBaseObject items = TJsonBaseObject::array();
  for (const auto& item : list.List()) items.push_back(*item);
  return items.dump();
}

}  // namespace

// ----- conversions -----

const TOrderElements& OrderElementsOf(TOrderContractType contractType) {
  // A negative value turns into a huge index in the cast, so the one bound catches both ends and
  // falls back to the limit row. Within range the enum value is the row number: ctIOC_Limit is 5
  // and gives board 1, price code "2", condition 1.
  const auto index = static_cast<size_t>(contractType);
  return index < kOrderElements.size() ? kOrderElements[index] : kOrderElements[0];
}

std::string OrderElementsKey(int jangTimeGb, std::string_view bidPriceCode, int condType) {
  // A plain limit order gives "1|2|0". The constructor and OrderContractTypeOf both build their
  // keys here, so the format can change without the two drifting apart.
  return platform::Format("%d|%s|%d", jangTimeGb, std::string(bidPriceCode), condType);
}

TMarketType MarketTypeOf(std::string_view fid6776, std::string_view fid7499) {
  // The market name decides first; fid7499 is looked at when fid6776 is neither of the two names.
  // A stock that has one of these names and also an ETF code is therefore reported under its
  // market.
  if (fid6776 == "거래소") return TMarketType::mtKospi;
  if (fid6776 == "코스닥") return TMarketType::mtKosdaq;
  if (InList("1|2|", fid7499)) return TMarketType::mtETF;
  return TMarketType::mtNone;
}

bool IsPreferredStockOf(std::string_view fid7498) { return InList("1|2|", fid7498); }

bool IsIssuesForAdministrationOf(std::string_view fid806) {
  // The list holds the codes that mean no, so any other non-empty code counts as yes: "Y" gives
  // true, while "N", "1" and empty text give false.
  return !fid806.empty() && !ListHas("N|1|", fid806);
}

// Same inverted test as above but with another list: here "0" means no and "1" means yes, the
// reverse of what "1" gives for fid806. The two lists must not be merged.
bool IsSuspendedOf(std::string_view fid804) { return !fid804.empty() && !ListHas("N|0|", fid804); }

TMoneyType JangoMoneyTypeOf(std::string_view creditCode) {
  // Positions and real-time order notices use this short list. Open orders have their own in
  // MicheMoneyTypeOf, and the two differ: "22" is credit here and cash there, "03" the other way
  // round.
  if (platform::SameText(creditCode, "01") || platform::SameText(creditCode, "22")) {
    return TMoneyType::mCredit;
  }
  return TMoneyType::mCash;
}

TMoneyType MicheMoneyTypeOf(std::string_view creditTransferCode) {
  // These are the codes of the open-order record. They include "03" and "33", the credit types
  // InternalRequestOrder sends for a credit buy and a credit sell, so such an order is shown as
  // credit when it is listed with the same code.
  for (const char* code : {"01", "11", "03", "09", "33", "99"}) {
    if (creditTransferCode == code) return TMoneyType::mCredit;
  }
  return TMoneyType::mCash;
}

std::string AcctNoForDisp(const std::string& acctNo) {
  // The grouping needs 11 characters: 12345678901 becomes 1234-56789-01. Shorter numbers are
  // returned as they are, and of a longer one the characters after the eleventh are not shown.
  if (acctNo.size() <= 10) return acctNo;
  return acctNo.substr(0, 4) + "-" + acctNo.substr(4, 5) + "-" + acctNo.substr(9, 2);
}

TCheType CheTypeOf(TChekyeolGb gubun) {
  if (gubun == TChekyeolGb::cgBuy) return TCheType::ctBuy;
  if (gubun == TChekyeolGb::cgSell) return TCheType::ctSell;
  return TCheType::ctNone;
}

TOrderType NoticeOrderTypeOf(std::string_view text) {
  if (platform::SameText(text, "s")) return TOrderType::otSell;
  if (platform::SameText(text, "b")) return TOrderType::otBuy;
  if (platform::SameText(text, "m")) return TOrderType::otModify;
  if (platform::SameText(text, "c")) return TOrderType::otCancel;
  return TOrderType::otNone;
}

// Maps an order notice to a contract type. The notice has its own codes, with boards such as "G1"
// and conditions "0", "3" and "4" where kOrderElements has 1 and 0, 1 and 2, so the dictionary
// behind OrderContractTypeOf cannot be used for it. Board "G1" with price "X" and condition "3"
// gives ctIOC_Limit_Market. A combination that is not listed becomes a limit order.
TOrderContractType NoticeContractTypeOf(std::string_view board, std::string_view priceCode,
                                        std::string_view condCode) {
  using CT = TOrderContractType;
  // These two boards settle the type alone; price and condition codes are not looked at.
  if (platform::SameText(board, "G3")) return CT::ctAfterClosed1;
  if (platform::SameText(board, "G4")) return CT::ctAfterClosed2;
  if (board != "G1") return CT::ctLimit;
  struct Row {
    const char* price;
    CT none, ioc, fok;
  };
  static constexpr Row kRows[] = {
      {"1", CT::ctMarket, CT::ctIOC_Market, CT::ctFOK_Market},
      {"2", CT::ctLimit, CT::ctIOC_Limit, CT::ctFOK_Limit},
      {"X", CT::ctLimit_Market, CT::ctIOC_Limit_Market, CT::ctFOK_Limit_Market},
  };
  for (const Row& row : kRows) {
    if (priceCode != row.price) continue;
    if (condCode == "0") return row.none;
    if (condCode == "3") return row.ioc;
    if (condCode == "4") return row.fok;
    // The price code was found but the condition is unknown, so the answer is a plain limit order
    // even if the price code was the one for market orders.
    return CT::ctLimit;
  }
  // These two price codes have no immediate or fill-or-kill form among the contract types, so any
  // condition other than "0" falls through to limit.
  if (priceCode == "I" && condCode == "0") return CT::ctLimit_Cond;
  if (priceCode == "Y" && condCode == "0") return CT::ctLimit_BestOrder;
  return CT::ctLimit;
}

void RegisterKyoboCore() {
  Factory::RegisterOpenApiCoreCreator(TOpenApiType::oatKyobo, [](TOpenApiServerType serverType) {
    return TOpenApiCorePtr<>(TOpenApiCore::Create<TOpenApiKyobo>(serverType));
  });
}

// ----- creation -----

TOpenApiKyobo::TOpenApiKyobo(TCreateKey key, TOpenApiServerType openApiServerType)
    : TOpenApiCore(key, TOpenApiType::oatKyobo, openApiServerType) {
  // Builds the way back from order codes to contract type out of the same table that orders are
  // sent with, so a type sent and later listed reads back the same. This works as long as no two
  // rows share a key; with a duplicate, the later row would win.
  FOrderContractTypeDic.clear();
  for (size_t i = 0; i < kOrderElements.size(); ++i) {
    const TOrderElements& row = kOrderElements[i];
    FOrderContractTypeDic[OrderElementsKey(row.nJangTimeGb, row.strBidPriceCode, row.nCondType)] =
        static_cast<TOrderContractType>(i);
  }
}

// The agent and the real-time manager are singletons that can outlive this core, and their
// handlers capture this, so the core detaches on its way out.
TOpenApiKyobo::~TOpenApiKyobo() { DetachLibEvents(); }

TOrderContractType TOpenApiKyobo::OrderContractTypeOf(int jangTimeGb, std::string_view bidPriceCode,
                                                      int condType) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const auto found = FOrderContractTypeDic.find(OrderElementsKey(jangTimeGb, bidPriceCode, condType));
  // Codes the table does not know show as a limit order, so an unexpected combination from the
  // broker still gives a listable order.
  return found == FOrderContractTypeDic.end() ? TOrderContractType::ctLimit : found->second;
}

void TOpenApiKyobo::InternalInitSupports() {
  auto& supports = Supports::TOpenApiCoreSupports::Instance();
  supports.SetVerifyAcctPwdSupported(true);
  supports.SetDepositCashQuerySupported(true);
}

// Sets the handlers and settles whether the library counts as loaded. The agent's handlers are in
// place before CommAgent is asked for the control. Without a control, or when something here
// throws, the loaded flag ends false, and InternalRequestLogin then reports the missing library
// instead of calling the agent.
void TOpenApiKyobo::LoadLibs() {
  try {
    TCustomCommAgent& agent = Agent();
    agent.SetOnReceiveLogInYN(Guarded([this](int logInYN) { OnLogInYN(logInYN); }));
    // The queue and the real-time manager are fed by the wrapper itself.
    agent.SetOnReceiveFidData([](int, const std::string&, const KB::CustomCommAgent::TFidRows*,
                                 const std::string&, const std::string&, const std::string&,
                                 const std::string&) {});
    agent.SetOnReceiveTrData([](int, const std::string&, const std::string&, int,
                                const std::string&, const std::string&, const std::string&,
                                const std::string&) {});
    agent.SetOnReceiveRealData([](const std::string&, int, std::u16string_view) {});
    agent.SetOnConnect(Guarded([this] { OnConnect(); }));
    agent.SetOnDisconnect(Guarded([this] { OnDisconnect(); }));
    // Returning here leaves the real-time handlers below unset; without a control the core stops
    // at the agent.
    if (!agent.CommAgent()) {
      SetIsLibLoaded(false);
      return;
    }
    TRealDataMan& real = RealDataMan();
    real.SetOnRealDataEvent(Guarded(
        [this](int eventId, const nlohmann::ordered_json& jo) { OnRealDataEvent(eventId, jo); }));
    real.SetOnRealDataChekyeol(Guarded([this](const std::string& code, const TChekyeol& che) {
      OnRealDataChekyeol(code, che);
    }));
    real.SetOnHogaLinesChange(
        Guarded([this](const THogaLinesPtr& lines) { OnHogaLinesChange(lines); }));
    real.SetOnMarketStatusChanged(
        Guarded([this](TMarketStatusEx status) { OnMarketStatusChanged(status); }));
    real.SetOnRealDataOrderRequest(
        Guarded([this](const std::string& acctNo, const std::string& code,
                       const nlohmann::ordered_json& jo) { OnRealDataOrderRequest(acctNo, code, jo); }));
    SetIsLibLoaded(true);
  } catch (const std::exception& e) {
    Log(platform::Format("교보증권|LoadLib|%s", std::string(e.what())), "Exception");
    SetIsLibLoaded(false);
  }
}

void TOpenApiKyobo::DetachLibEvents() {
  platform::RunGuarded("TOpenApiKyobo.DetachLibEvents", [] {
    // TryInstance, unlike Instance, may give null, so detaching also works when the agent or the
    // real-time manager is not there.
    if (auto* agent = platform::Singleton<TCustomCommAgent>::TryInstance()) {
      agent->SetOnReceiveLogInYN(nullptr);
      agent->SetOnReceiveFidData(nullptr);
      agent->SetOnReceiveTrData(nullptr);
      agent->SetOnReceiveRealData(nullptr);
      agent->SetOnConnect(nullptr);
      agent->SetOnDisconnect(nullptr);
    }
    if (auto* real = platform::Singleton<TRealDataMan>::TryInstance()) {
      real->SetOnRealDataEvent(nullptr);
      real->SetOnRealDataChekyeol(nullptr);
      real->SetOnRealDataOrderRequest(nullptr);
    }
  });
  SetIsLibLoaded(false);
}

// ----- log-in and accounts -----

void TOpenApiKyobo::InternalRequestLogin(const TLoginInfo& loginInfo) {
  // Stored before anything can fail, so the login data is kept for both ways out of this method.
  SetLoginInfo(loginInfo);
  if (!IsLibLoaded()) {
    // No control: the login window's own text for a broker whose OpenApi is not installed.
    const TLoginResult result{
        false, kLibNotLoadedErrorCode,
        platform::Format("%s증권의 OpenApi가 설치되어 있지 않습니다.",
                         std::string(OpenApi::Types::OpenApiTypeText(OpenApiType())))};
    DoLoginResult(this, result, GetHTSLoginInfo());
    return;
  }
  Agent().CloseOpenApiNoticeWindow();
  // Filling in the control's login window needs all three values; with one of them empty, Login is
  // called without that help. The call comes before Login, so the order of the two has to stay.
  if (loginInfo.IsAutoLoginByUI && !loginInfo.UserId.empty() && !loginInfo.UserPwd.empty() &&
      !loginInfo.CertPwd.empty()) {
    Agent().AutoLoginByUI(loginInfo.UserId, loginInfo.UserPwd, loginInfo.CertPwd);
  }
  // A positive result says only that the attempt has started. Success or failure then arrives in
  // OnLogInYN, so DoLoginResult must not be called here for it, or the login would be reported
  // twice.
  const int result = Agent().Login();
  // A log-in the control refuses at once brings no log-in event: it ends here.
  if (result <= 0) DoLoginResult(this, TLoginResult{false, result, ""}, GetHTSLoginInfo());
}

void TOpenApiKyobo::OnLogInYN(int logInYN) {
  // Only 1 means success. A refusal that comes through this event carries error code 0, so readers
  // have to look at the success flag and not at the code.
  const TLoginResult result{logInYN == 1, 0, ""};
  // The user id and name are fetched and stored first, because the result on the next line is
  // passed the stored copy.
  SetHTSLoginInfo(GetHTSLoginInfo());
  DoLoginResult(this, result, HTSLoginInfo());
}

THTSLoginInfo TOpenApiKyobo::GetHTSLoginInfo() {
  const auto* agent = platform::Singleton<TCustomCommAgent>::TryInstance();
  // Reached on the failure path too, where the agent may not exist; the login result then carries
  // empty user data.
  if (!agent) return {};
  return THTSLoginInfo{agent->UserId(), agent->UserName()};
}

std::string TOpenApiKyobo::DefaultAcctNo() const { return Accounts()->DefaultAcctNo(); }
std::string TOpenApiKyobo::DefaultAcctPwd() const { return Accounts()->DefaultAcctPwd(); }

// Unlike the queries, this is answered on the spot: the agent gives the account numbers directly,
// and done has run by the time the method returns. The list is rebuilt from nothing, so TAccount
// objects from an earlier load are no longer the listed ones.
void TOpenApiKyobo::InternalLoadAccounts(TOpenApiSimpleEvent done) {
  std::vector<std::string> numbers;
  Agent().GetAccountList(numbers);
  const std::shared_ptr<TAccounts>& accounts = Accounts();
  // Clearing and refilling is bracketed as one update; each BeginUpdate needs its EndUpdate below.
  accounts->BeginUpdate();
  accounts->Clear();
  for (const std::string& number : numbers) {
    auto account = std::make_shared<TAccount>();
    account->AcctNo = number;
    account->AcctName = Agent().GetAcctName(number);
    account->AcctNoForDisp = GetAcctNoForDisp(number);
    accounts->Add(account);
  }
  accounts->EndUpdate();
  if (done) done(this);
}

// The callback keeps its own copy of paramsIn, because it can run after the caller's object is
// gone, and hands it back in the result so the receiver can tell which account and password the
// answer belongs to.
void TOpenApiKyobo::InternalVerifyAcctPwd(const TAcctPwdInParams& paramsIn,
                                          TOpenApiVerifyAcctPWdEvent done) {
  RequestMan().AddTRSAAAA000Q7_VerifyPwd(
      paramsIn.AcctNo, paramsIn.AcctPwd, paramsIn.ShowCorrectPwdDialog,
      paramsIn.ShowIncorrectPwdDialog,
      Guarded([this, paramsIn, done = std::move(done)](TCustomRequest& request) {
        // The cast gives null for any other request class; the answer is then not verified, with
        // an error count of 0.
        const auto* check = dynamic_cast<const TRequestTRSAAA000Q7*>(&request);
        TAcctPwdOutParams out;
        out.InParams = paramsIn;
        // Not sent or answered empty: not verified.
        out.IsVerified = check && check->FIsAcctPwdVerified;
        out.ErrCount = check ? check->FErrorCount : 0;
        out.ErrCode = 0;
        if (done) done(this, out);
      }));
}

// ----- tradable stocks and quotes -----

void TOpenApiKyobo::AddTradeItemFromFids(const nlohmann::ordered_json& fids,
                                         const std::string& code) {
  auto item = std::make_shared<TTradeItem>();
  item->SetCode(code);
  item->SetName(Fid(fids, "2"));
  item->SetMarketType(MarketTypeOf(Fid(fids, "6776"), Fid(fids, "7499")));
  SetPriceFids(*item, fids);
  item->SetIsPreferredStock(IsPreferredStockOf(Fid(fids, "7498")));
  item->SetIsIssuesForAdminstration(IsIssuesForAdministrationOf(Fid(fids, "806")));
  item->SetIsSuspended(IsSuspendedOf(Fid(fids, "804")));
  TradeItems()->Add(item);
}

// Replaces the whole stock list with the reply, an object whose names are stock codes and whose
// values are the FIDs of each stock. Items are created anew, so a TTradeItem pointer kept from
// before the load is no longer the listed one. done runs with or without rows, so the steps that
// wait for it go on.
void TOpenApiKyobo::InternalLoadTradeItems(TOpenApiSimpleEvent done) {
  RequestMan().AddFID1012(Guarded([this, done = std::move(done)](TCustomRequest& request) {
    const nlohmann::ordered_json& stocks = request.RespJO();
    // No rows: the list stays as it was and the log-in goes on.
    if (!stocks.empty()) {
      const std::shared_ptr<TTradeItems>& items = TradeItems();
      items->BeginUpdate();
      items->Clear();
      for (const auto& [code, fids] : stocks.items()) AddTradeItemFromFids(fids, code);
      items->EndUpdate();
      Log(ListJson(*items), kTagTradeItems);
    }
    if (done) done(this);
  }));
}

// Refreshes a listed stock from a quote. On top of the fields the master also gives, a quote has
// the day's high and low and the time of the last trade. A stock that is not listed is ignored;
// InternalRequestSise adds it beforehand.
void TOpenApiKyobo::UpdateTradeItemFromQuote(const std::string& itemCode,
                                             const nlohmann::ordered_json& fids) {
  const TTradeItemPtr item = TradeItems()->Find(itemCode);
  if (!item) return;
  SetPriceFids(*item, fids);
  item->SetHighPrice(FidInt(fids, "18"));
  item->SetLowPrice(FidInt(fids, "19"));
  item->SetCheTime(OpenApi::Types::TimeFromText(Fid(fids, "12")));
  // Marks the values as coming from a query; OnRealDataChekyeol sets the opposite on its ticks.
  // UpdateCheItem and Updated follow when the fields are filled, so what they pass on is the new
  // state.
  item->SetIsCheFromTR(true);
  item->UpdateCheItem();
  TradeItems()->Updated(item);
}

void TOpenApiKyobo::UpdateHogaFromQuote(const std::string& itemCode,
                                        const nlohmann::ordered_json& fids) {
  // Lines are looked up and not created here, so a quote for a stock without an order book changes
  // none.
  const THogaLinesPtr lines = HogaMan().FindHogaLines(itemCode);
  if (!lines) return;
  lines->Data.ItemCode = itemCode;
  lines->Data.TimeStamp = platform::Now();
  lines->Data.TotalVolSell = FidInt(fids, "560");
  lines->Data.TotalVolChangeSell = FidInt(fids, "562");
  lines->Data.TotalVolBuy = FidInt(fids, "561");
  lines->Data.TotalVolChangeBuy = FidInt(fids, "563");
  lines->Data.Time = platform::TimeOf(OpenApi::Types::TimeFromText(Fid(fids, "12")));
  for (int i = 0; i < lines->MaxHogaLines(); ++i) {
    const auto fid = [&fids, i](int base) { return JInt(fids, std::to_string(base + i).c_str()); };
    if (auto* sell = lines->SellHogaLine(i)) sell->Update(fid(500), 0, fid(520), 0);
    if (auto* buy = lines->BuyHogaLine(i)) buy->Update(fid(510), 0, fid(530), 0);
  }
  lines->SetIsFromTR(true);
  ProcessRealtimeHogaLines(lines);
}

// Fetches one quote and, for a stock the core does not know yet, lists it first. The core uses
// this both for explicit quotes and to learn the name of a stock that turned up in an order or a
// position.
void TOpenApiKyobo::InternalRequestSise(const std::string& itemCode, TOpenApiSimpleEvent done) {
  RequestMan().AddFID1000(
      itemCode, Guarded([this, itemCode, done = std::move(done)](TCustomRequest& request) {
        const nlohmann::ordered_json& fids = request.RespJO();
        const bool known = TradeItems()->Find(itemCode) != nullptr;
        // For an unknown stock without an answer nothing is listed and done is not called, so work
        // placed in done, such as the registration in InternalRegisterRealTimeItem, does not take
        // place.
        if (!known && fids.empty()) return;
        if (!known) {
          AddTradeItemFromFids(fids, Fid(fids, "1"));
          const std::string name = TradeItemName(itemCode);
          // Orders and positions may have been listed before the name was known; those of this
          // stock with an empty name get it now, and names already there stay.
          KB::Data::Jango::MasterJangos().CheckStockName(itemCode, name);
          KB::Data::Miche::MasterMiches().CheckStockName(itemCode, name);
        }
        // A known stock without an answer keeps its values.
        if (!fids.empty()) UpdateTradeItemFromQuote(itemCode, fids);
        // done runs before the order book is filled, so a callback must not count on the book
        // already showing this quote.
        if (done) done(this);
        if (!fids.empty()) UpdateHogaFromQuote(itemCode, fids);
      }));
}

// ----- open orders -----

void TOpenApiKyobo::InternalRequestMiche(TOpenApiSimpleEvent done) {
  // Without a verified password no query is sent and done is not called; a caller waiting for done
  // has to check this beforehand.
  if (!IsDefaultAcctPwdVerified()) return;
  RequestMan().AddTRSACA073Q2Miche(
      DefaultAcctNo(), DefaultAcctPwd(), "0", "",
      Guarded([this, done = std::move(done)](TCustomRequest& request) {
        // Without data the list stays as it was, which keeps a failed query from looking like an
        // account with no open orders. done and the event follow in both cases.
        if (HasData(request)) ProcessMiches();
        if (done) done(this);
        OpenApiEvents().Post<TMicheItems>(this, TOpenApiEventType::etNone, MicheItems());
      }));
}

// Merges the master orders into the core's list by mark and sweep. Orders found or created in this
// pass get the same time stamp, and at the end those with an older stamp are removed as filled or
// cancelled orders that the broker no longer lists. Known orders are updated in place, so their
// objects stay valid for the readers holding them.
void TOpenApiKyobo::ProcessMiches() {
  const platform::TDateTime stamp = platform::Now();
  const std::shared_ptr<TMicheItems>& list = MicheItems();
  const auto& master = KB::Data::Miche::MasterMiches();
  for (int i = 0; i < master.Count(); ++i) {
    const auto miche = master.Items(i);
    // The key is the number written without padding, so "0000123" and "123" mean the same order.
    // Text that is no number becomes 0 and is skipped along with negative numbers.
    const int orderNo = platform::StrToIntDef(miche->FOrderNo, 0);
    if (orderNo <= 0) continue;
    TMicheItemPtr item = list->Find(std::to_string(orderNo));
    const bool isNew = !item;
    if (isNew) item = std::make_shared<TMicheItem>();
    item->FullUserId = FullUserId();
    item->AcctNo = DefaultAcctNo();
    item->SetItemCode(miche->FStockCode);
    item->SetItemName(TradeItemName(miche->FStockCode));
    item->SetOrderType(miche->FOrderType);
    item->SetOrderNo(orderNo);
    item->SetOrderQty(miche->FOrdQty);
    item->SetOrderPrice(miche->FOrdUPrice);
    item->SetCheQty(miche->FCheQty);
    item->SetChePrice(miche->FCheUPrice);
    // Has to come before SetMicheQty, because it compares the old open quantity with the new one;
    // the other way round it would report no change.
    item->SetIsMicheQtyChanged(item->MicheQty() != miche->FMicheQty);
    item->SetMicheQty(miche->FMicheQty);
    item->SetOrgOrderNo(miche->FOrgOrderNo);
    item->SetOrderTime(OrderTimeOf(miche->FOrdTimeText));
    item->SetOrderContractType(
        OrderContractTypeOf(miche->FJangTimeGB, miche->FBidPriceCode, miche->FCondType));
    item->SetMoneyType(MicheMoneyTypeOf(miche->FMoneyTypeText));
    item->SetLocalTimeStamp(stamp);
    // The position in the master list, so the broker's order can be restored. Skipped rows leave
    // gaps in the sequence.
    item->SetSeqNo(i);
    if (isNew) {
      list->Add(item);
      // An order can be in a stock missing from the loaded list. The quote request adds the stock
      // and its name; it is made once, when the order is new, and not on each refresh.
      if (TradeItemName(miche->FStockCode).empty()) RequestSise(miche->FStockCode, nullptr);
    } else {
      list->Updated(item);
    }
  }
  // Loops over a copy, because Remove changes the list and would invalidate the iteration over it.
  for (const TMicheItemPtr& item : std::vector<TMicheItemPtr>(list->List())) {
    if (item->LocalTimeStamp() < stamp) list->Remove(item->Key());
  }
  Log(platform::Format("미체결|%s", ListJson(*list)));
}

// ----- balance -----

void TOpenApiKyobo::InternalRequestJango(TOpenApiSimpleEvent done) {
  // As with open orders, an unverified password ends the request here without a call to done.
  if (!IsDefaultAcctPwdVerified()) return;
  RequestMan().AddTRSACA314Q1AccInfo(
      DefaultAcctNo(), DefaultAcctPwd(),
      Guarded([this, done = std::move(done)](TCustomRequest& request) {
        // If the summary brings no data, the previous deposit values stay and the positions are
        // requested all the same; done is passed on to that second request, which calls it.
        if (HasData(request)) {
          const nlohmann::ordered_json& jo = request.RespJO();
          auto& summary = JangoItems()->Summary;
          summary.Dpo = JInt(jo, "dprv");
          summary.Dpo_D2 = JInt(jo, "n2dy_dprv");
          const int64_t cash = JInt(jo, "oder_able_cash_amt");
          LibData().SetDepositInfo(TDepositInfo::Create(cash, 2 * cash));
          LibData().PostDepositInfoEvent();
        }
        // The positions follow the summary, whose deposit their asset total needs.
        RequestJangoList(done);
      }));
}

void TOpenApiKyobo::RequestJangoList(TOpenApiSimpleEvent done) {
  RequestMan().AddTRSACA609Q1Jango(
      DefaultAcctNo(), DefaultAcctPwd(), "0", "", "", "", "", "",
      Guarded([this, done = std::move(done)](TCustomRequest& request) {
        // Merging comes first, since the totals below are summed over the merged list. Without
        // data the totals are computed again from the list as it stands.
        if (HasData(request)) ProcessJangos();
        const std::shared_ptr<TJangoItems>& list = JangoItems();
        auto& summary = list->Summary;
        summary.AcctNo = DefaultAcctNo();
        summary.TotalMesuAmt = list->TotalBuyAmtCalc();
        summary.TotalEvalAmt = list->TotalEvalAmtCalc();
        summary.TotalCreditAmt = list->TotalCreditBuyAmtCalc();
        // Settled deposit plus holdings less borrowed money: 1,000,000 + 5,000,000 - 2,000,000
        // gives 4,000,000. Dpo_D2 was set by the summary request that ran before this one.
        summary.TotalAssetAmt = summary.Dpo_D2 + summary.TotalEvalAmt - summary.TotalCreditAmt;
        const nlohmann::ordered_json summaryJO = {{"AcctNo", summary.AcctNo},
                                                  {"Dpo", summary.Dpo},
                                                  {"Dpo_D2", summary.Dpo_D2},
                                                  {"TotalEvalAmt", summary.TotalEvalAmt},
                                                  {"TotalMesuAmt", summary.TotalMesuAmt},
                                                  {"TotalAssetAmt", summary.TotalAssetAmt},
                                                  {"PLChange", summary.PLChange},
                                                  {"PLRate", summary.PLRate},
                                                  {"TotalCreditAmt", summary.TotalCreditAmt}};
        Log(platform::Format("잔고|요약|%s", summaryJO.dump()), kTagJangoSummary);
        if (done) done(this);
        OpenApiEvents().Post<TJangoItems>(this, TOpenApiEventType::etNone, list);
      }));
}

// The same mark and sweep as ProcessMiches, applied to positions. One stock can have several rows,
// since cash and credit holdings and different loan dates are separate positions, so the key joins
// code, money type and loan date. It is computed from the converted values, not from the master's
// own text key.
void TOpenApiKyobo::ProcessJangos() {
  const platform::TDateTime stamp = platform::Now();
  const std::shared_ptr<TJangoItems>& list = JangoItems();
  // The weights use the asset total of the previous summary.
  const int64_t totalAssetAmt = list->Summary.TotalAssetAmt;
  const auto& master = KB::Data::Jango::MasterJangos();
  for (int i = 0; i < master.Count(); ++i) {
    const auto jango = master.Items(i);
    if (jango->FStockCode.empty()) continue;
    const TMoneyType moneyType = JangoMoneyTypeOf(jango->FMoneyTypeText);
    const platform::TDateTime loanDate = LoanDateFromText(jango->FLoanDateText);
    const std::string key = TJangoItems::KeyForJango(jango->FStockCode, moneyType, loanDate);
    TJangoItemPtr item = list->Find(key);
    const bool isNew = !item;
    if (isNew) item = std::make_shared<TJangoItem>();
    item->FullUserId = FullUserId();
    item->AcctNo = DefaultAcctNo();
    item->ItemCode = jango->FStockCode;
    item->ItemName = TradeItemName(jango->FStockCode);
    item->StdPrice = TradeItemStdPrice(jango->FStockCode);
    item->MesuPrice = jango->FBuyUPrice;
    item->CurrPrice = jango->FCurrPrice;
    item->SetTotalQty(jango->FTotalQty);
    item->SetMedoQty(jango->FAvailQty);
    item->MesuAmt = jango->FTotalBuyPriceByChekyeol;
    item->EvalAmt = jango->FEvalAmt;
    item->PLChange = jango->FPLChange;
    item->PLRate = jango->FPLRate;
    // The position's share of the assets in percent: 250,000 of 1,000,000 gives 25. The cast comes
    // before the division, as integer division would give 0, and a total of zero or less gives 0
    // instead of a division by zero.
    item->WTRate = totalAssetAmt > 0 ? static_cast<double>(item->EvalAmt) /
                                           static_cast<double>(totalAssetAmt) * 100
                                     : 0;
    item->FeeAmt = jango->FFeeAmt;
    item->TaxAmt = jango->FTaxAmt;
    item->TaxAndFeeAmt = jango->FTaxtAndFeeAmt;
    item->MoneyType = moneyType;
    item->LoanDate = loanDate;
    // Day change comes from the stock list, not from the position's record. If the stock is not
    // listed, a known position keeps its earlier change values.
    if (const TTradeItemPtr trade = TradeItems()->Find(jango->FStockCode)) {
      item->Change = trade->Change();
      item->ChangeRate = trade->ChangeRate();
    }
    item->LocalTimeStamp = stamp;
    item->SeqNo = i;
    // A position sold out during the day can still be in the broker's answer with quantity 0. It
    // is taken off the list here, and a new one is not added.
    if (item->TotalQty() == 0) {
      list->Remove(key);
      continue;
    }
    if (isNew) {
      list->Add(item);
      if (TradeItemName(jango->FStockCode).empty()) RequestSise(jango->FStockCode, nullptr);
      continue;
    }
    // Known positions only: a new one left the loop above after Add, so it gets no separate
    // update.
    UpdateCheItemOfJangoItem(*item);
    list->Updated(item);
  }
  for (const TJangoItemPtr& item : std::vector<TJangoItemPtr>(list->List())) {
    if (item->LocalTimeStamp < stamp) list->Remove(item->Key());
  }
  Log(platform::Format("잔고|%s", ListJson(*list)));
}

// ----- summaries and today's orders -----

void TOpenApiKyobo::InternalRequestTodaySummary(TOpenApiSimpleEvent done) {
  const platform::TDateTime today = platform::Date();
  // Begin and end are the same day, which limits the period query to today;
  // InternalRequestUserPLRate sends the same TR with the caller's dates.
  RequestMan().AddTRSACZ118Q1(
      DefaultAcctNo(), DefaultAcctPwd(), today, today,
      Guarded([this, done = std::move(done)](TCustomRequest& request) {
        if (HasData(request)) {
          const nlohmann::ordered_json& jo = request.RespJO();
          auto& summary = JangoItems()->Summary;
          // The layout reads these amounts as reals, so JInt drops any fraction. The account
          // summary takes slby_earn, while the trade summary below takes rlzt_prls_tamt; both use
          // slby_bnrt as the rate.
          summary.PLChange = JInt(jo, "slby_earn");
          summary.PLRate = JReal(jo, "slby_bnrt");
          TodaySummaryItem()->TradeDate = platform::Date();
          auto& trade = TodaySummaryItem()->TradeSummary;
          trade.PLChange = JInt(jo, "rlzt_prls_tamt");
          trade.PLRate = JReal(jo, "slby_bnrt");
          // The layout names one combined cost field, xpen_tamt, so fee and tax are set to 0 and
          // the total carries the amount.
          trade.FeeAmt = 0;
          trade.TaxAmt = 0;
          trade.TotalFeeTaxAmt = JInt(jo, "xpen_tamt");
        }
        if (done) done(this);
      }));
}

void TOpenApiKyobo::InternalRequestUserPLRate(const TUserPLRateReq& req,
                                              TOpenApiSimpleEvent done) {
  RequestMan().AddTRSACZ118Q1(
      DefaultAcctNo(), DefaultAcctPwd(), req.BeginDate, req.EndDate,
      Guarded([this, req, done = std::move(done)](TCustomRequest& request) {
        if (HasData(request)) {
          const nlohmann::ordered_json& jo = request.RespJO();
          TPLRateSummaryItem& summary = *PLRateSummaryItem();
          // The request is stored with its result, so a reader can tell which period the figures
          // cover. Without data the whole summary, this included, still describes the previous
          // request.
          summary.ReqParams = req;
          summary.FullUserId = FullUserId();
          summary.AcctNo = DefaultAcctNo();
          summary.PLChange = JInt(jo, "rlzt_prls_tamt");
          summary.PLRate = JReal(jo, "slby_bnrt");
          summary.FeeAmt = 0;
          summary.TaxAmt = 0;
          summary.TotalFeeTaxAmt = JInt(jo, "xpen_tamt");
        }
        if (done) done(this);
      }));
}

void TOpenApiKyobo::InternalRequestTodayOrderItems(TOpenApiSimpleEvent done) {
  RequestMan().AddTRSACA073Q2TodayTrade(DefaultAcctNo(), DefaultAcctPwd(), "", "",
                                        Guarded([this, done = std::move(done)](TCustomRequest&) {
                                          if (done) done(this);
                                        }));
}

// ----- orders -----

void TOpenApiKyobo::InternalRequestOrder(const TOrderParams& orderParams,
                                         TOpenApiRequestOrderEvent done) {
  const TOrderElements& elements = OrderElementsOf(orderParams.OrderContractType);
  const bool isCredit = orderParams.MoneyType == TMoneyType::mCredit;
  // A cash order carries no credit type.
  std::string creditType;
  int creditOrderCode = 0;
  // Sell and buy have different credit types, and only the sell carries order code 2. A credit
  // order of another type, such as a cancel, keeps the empty type and code 0 but is still sent
  // with the credit flag set.
  if (isCredit && orderParams.OrderType == TOrderType::otSell) {
    creditType = "33";
    creditOrderCode = 2;
  } else if (isCredit && orderParams.OrderType == TOrderType::otBuy) {
    creditType = "03";
  }
  // A loan date of 0 means none and is sent as empty text, not as a formatted zero date.
  const std::string loanDateText = orderParams.LoanDate > 0 ? DateText(orderParams.LoanDate) : "";
  RequestMan().AddOrder(
      DefaultAcctNo(), DefaultAcctPwd(), orderParams.ItemCode,
      static_cast<int>(orderParams.OrderType), elements.nJangTimeGb, elements.strBidPriceCode,
      elements.nCondType, static_cast<int>(orderParams.OrderQty),
      static_cast<int>(orderParams.OrderPrice), std::to_string(orderParams.ModCancelOrderNo), "",
      isCredit, creditType, creditOrderCode, loanDateText,
      Guarded([this, done = std::move(done)](TCustomRequest& request) {
        const nlohmann::ordered_json& jo = request.RespJO();
        TRequestOrderRespParams resp;
        // A refused send has no reply object: its own error code tells.
        const std::string errorCode =
            jo.contains("ErrorCode") ? JText(jo, "ErrorCode") : request.FRespErrorCode;
        // Success is the absence of an error code. The reply's own ErrorCode is preferred when it
        // is there, even when empty; otherwise the code stored on the request decides.
        resp.IsSuccess = errorCode.empty();
        resp.Msg = jo.contains("Msg") ? JText(jo, "Msg") : request.FRespMessage;
        // A code that is not a number becomes 0 here, so ErrorCodeText keeps the text and
        // IsSuccess remains the value to test.
        resp.ErrorCode = platform::StrToIntDef(request.FRespErrorCode, 0);
        resp.ErrorCodeText = request.FRespErrorCode;
        resp.ErrorMsg = request.FRespMessage;
        resp.ErrorMsg2 = request.FRespSplMsg;
        resp.OrderNo = static_cast<int>(JInt(jo, "on"));
        if (done) done(this, resp);
      }));
}

// ----- real-time data -----

void TOpenApiKyobo::InternalRegisterRealTimeData(TRealTimeDataType type) {
  // Registers each data type once. Types other than market status and orders need no call to the
  // agent and are just marked as registered. The mark is set last, so an exception from the agent
  // leaves the type open for another try.
  if (IsRegisteredRealTiemData(type)) return;
  if (type == TRealTimeDataType::rtMarketStatus) {
    Agent().RegisterS31(true);
  } else if (type == TRealTimeDataType::rtOrder) {
    Agent().RegisterS40(true);
    Agent().RegisterS42(true);
    Agent().RegisterS43(true);
  }
  SetRealTimeDataRegistered(type, true);
}

// For executions the quote is fetched first and the registration waits in its callback, because
// OnRealDataChekyeol drops ticks of stocks that are not in the list and the quote is what adds an
// unknown one. The order book is registered directly.
void TOpenApiKyobo::InternalRegisterRealTimeItem(TRealTimeItemDataType type,
                                                 const std::string& itemCode, bool) {
  if (type == TRealTimeItemDataType::rtiChekyeol) {
    RequestSise(itemCode, Guarded([itemCode](TOpenApiCore*) {
                  Agent().RegisterStockS00_Chekyeol(itemCode);
                }));
    return;
  }
  if (type == TRealTimeItemDataType::rtiHoga) Agent().RegisterStockS01_Hoga(itemCode);
}

// Registers without the quote request, so for executions the stock should already be listed;
// otherwise its ticks are dropped.
void TOpenApiKyobo::RegisterRealTimeItemSimple(TRealTimeItemDataType type,
                                               const std::string& itemCode, bool) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (type == TRealTimeItemDataType::rtiChekyeol) Agent().RegisterStockS00_Chekyeol(itemCode);
  if (type == TRealTimeItemDataType::rtiHoga) Agent().RegisterStockS01_Hoga(itemCode);
}

void TOpenApiKyobo::OnRealDataEvent(int eventId, const nlohmann::ordered_json& dataJO) {
  MyDebug().DebugOutput("DoRealData|EventId=%d|%s", {eventId, dataJO.dump()}, true);
  // These five events start the timer and send no query themselves, so this handler returns
  // quickly; other events end with the log line.
  switch (eventId) {
    case 10:
    case 12:
    case 14:
    case 16:
    case 18:
      StartJangoMicheTimer();
      break;
    default:
      break;
  }
}

// Builds the core's tick from the broker's. Price, volume and day range come from the tick; base
// price, price limits and the closing price come from the listed stock, which is why a tick for an
// unlisted stock has to be dropped.
void TOpenApiKyobo::OnRealDataChekyeol(const std::string& itemCode, const TChekyeol& chekyeol) {
  const TTradeItemPtr trade = TradeItems()->Find(itemCode);
  if (!trade) return;
  TCheItem che;
  che.ItemCode = itemCode;
  che.ItemName = TradeItemName(itemCode);
  che.CurrPrice = chekyeol.FPrice.FValueI;
  che.StdPrice = trade->StdPrice();
  che.CheTime = chekyeol.FCheDateTime;
  che.Change = chekyeol.FChange.FValueI;
  che.ChangeRate = chekyeol.FDrate.FValueD;
  che.OpenPrice = chekyeol.FOpen.FValueI;
  che.HighPrice = chekyeol.FHigh.FValueI;
  che.LowPrice = chekyeol.FLow.FValueI;
  che.ULPrice = trade->ULPrice();
  che.DLPrice = trade->DLPrice();
  che.CVolume = chekyeol.FCVolume.FValueI;
  che.CVolAmt = chekyeol.FValue;
  che.CPRate = chekyeol.FCPower.FValueD;
  che.CheType = CheTypeOf(chekyeol.FCGubun);
  che.Volume = chekyeol.FVolume;
  che.TradeAmt = chekyeol.FValue;
  che.MarketStatus = 0;
  che.DayClosePrice = static_cast<int>(trade->CloseCheItem().CurrPrice);
  che.LocalTimeStamp = platform::Now();
  che.IsFromTR = false;
  ProcessRealtimeCheItem(che);
}

void TOpenApiKyobo::OnHogaLinesChange(const THogaLinesPtr& hogaLines) {
  OpenApiEvents().Post<OpenApi::Libs::Types::THogaLines>(this, TOpenApiEventType::etUpdate, hogaLines);
}

void TOpenApiKyobo::OnMarketStatusChanged(TMarketStatusEx marketStatus) {
  ProcessServerMarketStatus(marketStatus);
}

void TOpenApiKyobo::OnConnect() {
  OpenApiEvents().Post<TConnOpenApiStatus>(this, TOpenApiEventType::etNone,
                                           TConnOpenApiStatus::oasConnected);
}

void TOpenApiKyobo::OnDisconnect() {
  OpenApiEvents().Post<TConnOpenApiStatus>(this, TOpenApiEventType::etNone,
                                           TConnOpenApiStatus::oasDisconnected);
}

// Reports an order the broker has accepted for processing, from a notice whose short field names
// are read with JText and JInt, so a missing field becomes empty or 0. Notices for other accounts,
// or while the core is not active, are ignored.
void TOpenApiKyobo::OnRealDataOrderRequest(const std::string& acctNo, const std::string& itemCode,
                                           const nlohmann::ordered_json& jo) {
  const std::string defaultAcctNo = DefaultAcctNo();
  // The notice may carry the account number with something in front: 00012345678901 matches the
  // default 12345678901. The test for an empty default is needed because any text ends with an
  // empty one, and every account would then match.
  if (!Active() || !jo.is_object() || defaultAcctNo.empty() ||
      !acctNo.ends_with(defaultAcctNo)) {
    return;
  }
  TRTOrderData data;
  data.AcctNo = defaultAcctNo;
  data.ItemCode = itemCode;
  data.ItemName = TradeItemName(itemCode);
  // The notice stands for the request itself, so the execution number, price and quantity below
  // are 0.
  data.OrderStatus = OpenApi::Types::TRTOrderStatus::rosRequest;
  data.OrderNo = static_cast<int>(JInt(jo, "on"));
  data.OrgOrderNo = static_cast<int>(JInt(jo, "oon"));
  data.OrderType = NoticeOrderTypeOf(JText(jo, "ot"));
  data.OrgOrderType = NoticeOrderTypeOf(JText(jo, "oot"));
  data.OrderContractType =
      NoticeContractTypeOf(JText(jo, "bid"), JText(jo, "atc"), JText(jo, "ocd"));
  data.OrderPrice = JInt(jo, "op");
  data.OrderQty = JInt(jo, "oq");
  data.Time = OrderTimeOf(JText(jo, "st"));
  data.CheNo = 0;
  data.ChePrice = 0;
  data.CheQty = 0;
  data.TimeLocal = platform::Now();
  // Uses the position codes, not the longer open-order list in MicheMoneyTypeOf. No loan date is
  // read from the notice, so a credit order is reported with a loan date of 0.
  data.MoneyType = JangoMoneyTypeOf(JText(jo, "cd"));
  data.LoanDate = 0;
  ProcessRTOrderData(data);
}

// ----- the rest of the contract -----

void TOpenApiKyobo::InternalClearRequests() { RequestMan().Clear(); }

// No query is made for closing prices: the done event is posted straight away, so whoever waits
// for it goes on. The argument is ignored.
void TOpenApiKyobo::InternalRequestCloseCheItem(int) {
  PostSimpleEvent(Events::kSimpleEventCloseCheItemsDone, false);
}

}  // namespace OpenApi::Core::Libs::Kyobo
