/*
 * Holds one item per stock held and keeps its valuation current from two sources. The balance
 * reply creates, refreshes and removes items and records the profit total as a base; executions in
 * between only reprice an item already there. Both paths end in the item's forced-trade check,
 * which can also be started from outside for one stock or for all. The list owns the items and the
 * dictionary only points into it, so the two must change together. The periodic rate compares the
 * live profit sum with the base of the last reply.
 */
#include "app/hts/balance.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/broker/quorel/engine/quorel_api.h"
#include "app/foundation/my_log.h"
#include "app/hts/chekyeol.h"
#include "app/hts/quorel_lib.h"
#include "app/hts/stocks.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/singletons.h"

namespace Hts::Quorel::Balance {

using Lib::QuorelLib;
using Lib::Types::TMarketStatus;

namespace {

// The object's address is part of the line, so an item's add and delete entries can be paired in
// the log even when the same stock comes back later.
std::string ItemLine(std::string_view action, const TAccBalanceItem* item) {
  return platform::Format("잔고|%s|%x|종목코드=%s|종목명=%s", action,
                          static_cast<int64_t>(reinterpret_cast<uintptr_t>(item)),
                          item->StockCode(), item->StockName());
}

}  // namespace

// ---- TAccBalanceItem ------------------------------------------------------------------------

TAccBalanceItem::TAccBalanceItem(TAccBalance* AOwner, const std::string& AStockCode)
    : FOwner(AOwner), FStockCode(AStockCode) {
  // The name comes first because both the stock lookup and the log line below use it.
  FStockName = Stocks::Stocks().StockName(AStockCode);
  FStock = &Stocks::Stocks().Stock(AStockCode, FStockName);
  MyDebug().DebugOutput(ItemLine("추가", this), true, false, "");
}

TAccBalanceItem::~TAccBalanceItem() {
  if (FStock) MyDebug().DebugOutput(ItemLine("삭제", this), true, false, "");
}

void TAccBalanceItem::UpdateValues(int AIndex, TDateTime AUpdateTime) {
  auto& lib = QuorelLib();
  const auto text = [&](const char* block, const char* field) {
    return lib.GetTRFieldStringEx2(FDSOId, block, field, AIndex);
  };
  const auto real = [&](const char* block, const char* field) {
    return lib.GetTRFieldDoubleEx(FDSOId, block, field, AIndex);
  };
  Fstk_code = text("OutBlock4", "stk_code");
  Fstk_name = text("OutBlock4", "stk_name");
  using OpenApi::Libs::Quorel::Dll::Api::TQuorelApi;
  const std::string code = TQuorelApi::MyStkNameToStocCode(Fstk_name);
  // The code derived from the name field replaces the one given at construction, unless it comes
  // out empty. The owner's dictionary key is not touched by this.
  if (!code.empty()) FStockCode = code;
  FStockName = TQuorelApi::MyStkNameToStockName(Fstk_name);
  Fjangbu_price = real("OutBlock2", "jangbu_price");
  Fcurju_price = real("OutBlock2", "curju_price");
  Fdebi = lib.GetTRFieldLongEx(FDSOId, "OutBlock2", "debi", AIndex);
  Fdebirate = real("OutBlock2", "debirate");
  Fcur_qty_cnt = real("OutBlock2", "cur_qty_cnt");
  Fmedo_cnt = real("OutBlock2", "medo_cnt");
  Fevalprofit_amt = real("OutBlock2", "evalprofit_amt");
  Fprofit_rate = real("OutBlock2", "profit_rate");
  Ftax_amt = real("OutBlock2", "tax_amt");
  Fjgo_ratio = real("OutBlock2", "jgo_ratio");
  Fcur_book_amt = real("OutBlock3", "cur_book_amt");
  Fcurprice_amt = real("OutBlock3", "curprice_amt");
  Ffee_rate = real("OutBlock3", "fee_rate");
  Ftax_rate1 = real("OutBlock3", "tax_rate1");
  Ftax_rate2 = real("OutBlock3", "tax_rate2");
  // Runs after the fields are read, since the check uses the new code and prices.
  CheckForceTrade();
  // The stamp is the caller's time, not a fresh clock reading: the owner compares it with that
  // same value to find the items the reply left out.
  FUpdatTime = AUpdateTime;
}

void TAccBalanceItem::UpdateByRealtimeChekyeol(const Chekyeol::TChekyeol& AChekyeol) {
  // The purchase amount is the divisor of the profit rate below, so an item without one is left as
  // it was.
  if (AChekyeol.CurJuka <= 0 || Fcur_book_amt <= 0) return;
  Fcurju_price = AChekyeol.CurJuka;
  Fdebi = AChekyeol.Debi;
  Fdebirate = AChekyeol.DebiRate;
  // With 10 shares bought for 100,000 and a new price of 11,000, the value becomes 110,000, the
  // profit 10,000 and the rate 10 percent. The quantity and the purchase amount stay as the last
  // reply gave them, and no fee or tax is deducted.
  Fcurprice_amt = Fcurju_price * Fcur_qty_cnt;
  Fevalprofit_amt = Fcurprice_amt - Fcur_book_amt;
  Fprofit_rate = Fevalprofit_amt / Fcur_book_amt * 100;
  CheckForceTrade();
}

void TAccBalanceItem::CheckForceTrade() {
  if (!QuorelLib().IsTradeTime()) return;
  CheckLossCut(platform::Now());
  // The profit-take and closing steps have nothing to do yet.
}

bool TAccBalanceItem::CheckLossCut(TDateTime ANow) {
  auto& lib = QuorelLib();
  if (!lib.IsTradeTime()) return false;
  if (Stocks::Stocks().Stock(FStockCode).IsExRights()) return false;
  const TMarketStatus status = lib.MarketStatus();
  if (status == TMarketStatus::msNone || status == TMarketStatus::msClosed) return false;
  // Prices are compared as whole numbers, so 0.9 counts as no price.
  if (std::trunc(Fcurju_price) <= 0 || std::trunc(Fjangbu_price) <= 0) return false;
  // An item already flagged stops here, so the start is logged once and its time is not
  // overwritten.
  if (FForceTradeType == TForceTradeType::ftLoss) return false;
  if (FLastLossCutTime == 0) FLastLossCutTime = ANow;
  FForceTradeType = TForceTradeType::ftLoss;
  MyDebug().DebugOutput(
      "============> 손절매시작|종목코드=%s|종목명=%s|손절가=%.0n|평균매입가=%.0n|유지시간(초)=%d|"
      "수익률=%.2f(%%)",
      {FStockCode, FStockName, Fcurju_price, Fjangbu_price, 0, Fprofit_rate}, false, true,
      "DSO_TRADE");
  return true;
}

void TAccBalanceItem::CheckClearLossCutTime() {
  if (FForceTradeType == TForceTradeType::ftNone) FLastLossCutTime = 0;
}

// ---- TAccBalance ----------------------------------------------------------------------------

TAccBalance& AccBalance() { return platform::Singleton<TAccBalance>::Instance(); }

TAccBalance::TAccBalance()
    : FJO(std::make_unique<TJsonObject>(TJsonObject::object())),
      FSavedJO(std::make_unique<TJsonObject>(TJsonObject::object())) {}

TAccBalance::~TAccBalance() { Clear(); }

void TAccBalance::AssignJO(const TJsonObject& AJO) { *FJO = AJO; }

// One time is taken for the whole pass and stamped on every item the reply mentions; the sweep
// after the loop relies on it. Items are reused by code, so their loss-cut state survives a
// refresh. If a code appears in two rows, the later row overwrites the earlier.
void TAccBalance::UpdateValues() {
  const TDateTime now = platform::Now();
  auto& lib = QuorelLib();
  const int rows = std::max(Quorel::QuorelApi().GetRowCount(FDSOId, "OutBlock2"), 0);
  for (int i = 0; i < rows; ++i) {
    const std::string code = lib.GetTRFieldStringEx2(FDSOId, "OutBlock4", "stk_code", i);
    TAccBalanceItem* item = BalanceItem(code);
    if (!item) {
      FList.push_back(std::make_unique<TAccBalanceItem>(this, code));
      item = FList.back().get();
      FDic[code] = item;
    }
    item->UpdateValues(i, now);
  }
  // Whatever still carries an older stamp was not in the reply. Walking backwards keeps the
  // indexes still to be visited valid after an erase; a reply without rows removes every older
  // item.
  for (size_t i = FList.size(); i-- > 0;) {
    if (FList[i]->UpdatTime() >= now) continue;
    // The entry is found by pointer, because the item's own code may differ from the key it was
    // filed under. It must go before the list erase frees the item.
    std::erase_if(FDic, [&](const auto& entry) { return entry.second == FList[i].get(); });
    FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // The old base has to be read before the next line replaces it. A rise from 200,000 to 210,000
  // logs 5 percent; an old total of zero or below logs 0.
  const int64_t previous = LastTotalProfitAmtByTR;
  LastTotalProfitAmtByTR = GetTotalProfitAmt();
  // Against the previous total, as the periodic rate is.
  const double rate = previous > 0 ? static_cast<double>(LastTotalProfitAmtByTR - previous) /
                                         static_cast<double>(previous) * 100
                                   : 0.0;
  MyDebug().DebugOutput("평가손익합|잔고업데이트|현재=%.0n|이전=%.0n|변화율(%%)=%.3n",
                        {static_cast<double>(LastTotalProfitAmtByTR),
                         static_cast<double>(previous), rate},
                        false, true, "DSO_ACCOUNT");
  LastUpdateTimeByTR = now;
}

TAccBalanceItem* TAccBalance::BalanceItem(const std::string& AStockCode) const {
  auto it = FDic.find(AStockCode);
  return it == FDic.end() ? nullptr : it->second;
}

TAccBalanceItem* TAccBalance::GetItems(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return nullptr;
  return FList[static_cast<size_t>(AIndex)].get();
}

int32_t TAccBalance::AvailSell(const std::string& AStockCode) const {
  const TAccBalanceItem* item = BalanceItem(AStockCode);
  // A fraction of a share is cut off, so 12.7 gives 12; a stock not held gives 0.
  return item ? static_cast<int32_t>(std::trunc(item->medo_cnt())) : 0;
}

int64_t TAccBalance::GetTotalProfitAmt() const {
  int64_t total = 0;
  // Each profit is cut toward zero before it is added, so two items of 10.6 sum to 20, not 21. The
  // base and the live sum are both made this way and stay comparable.
  for (const auto& item : FList) total += static_cast<int64_t>(std::trunc(item->evalprofit_amt()));
  return total;
}

double TAccBalance::TotalCurpriceAmt() const {
  double total = 0;
  for (const auto& item : FList) total += item->curprice_amt();
  return total;
}

int TAccBalance::GetKosdaqCount() const {
  int count = 0;
  for (const auto& item : FList) {
    // Counts everything not marked as KOSPI, including an item without a stock object.
    if (!item->Stock() || !item->Stock()->IsKospi()) ++count;
  }
  return count;
}

double TAccBalance::GetProfitAmtChangePerct() const {
  // Without a positive base there is no rate, and nothing is logged. The base itself is left
  // alone, so repeated calls measure from the same reply.
  if (LastTotalProfitAmtByTR <= 0) return 0;
  const int64_t current = GetTotalProfitAmt();
  const double rate = static_cast<double>(current - LastTotalProfitAmtByTR) /
                      static_cast<double>(LastTotalProfitAmtByTR) * 100;
  MyDebug().DebugOutput("평가손익합|주기적|현재=%.0n|이전=%.0n|변화율(%%)=%.1n",
                        {static_cast<double>(current),
                         static_cast<double>(LastTotalProfitAmtByTR), rate},
                        false, true, "DSO_ACCOUNT");
  return rate;
}

void TAccBalance::UpdateByRealtimeChekyeol(const std::string& AStockCode,
                                           const Chekyeol::TChekyeol& AChekyeol) {
  if (TAccBalanceItem* item = BalanceItem(AStockCode)) item->UpdateByRealtimeChekyeol(AChekyeol);
}

void TAccBalance::CheckForceTrade(const std::string& AStockCode) {
  if (TAccBalanceItem* item = BalanceItem(AStockCode)) item->CheckForceTrade();
}

void TAccBalance::CheckForceTrades() {
  const TMarketStatus status = QuorelLib().MarketStatus();
  if (status != TMarketStatus::msOpened && status != TMarketStatus::msSHogaTime) return;
  for (size_t i = FList.size(); i-- > 0;) FList[i]->CheckForceTrade();
}

void TAccBalance::ClearLossCutTimes() {
  for (const auto& item : FList) item->CheckClearLossCutTime();
}

void TAccBalance::Clear() {
  // The dictionary goes first, so it never holds pointers to items the list has already freed.
  FDic.clear();
  FList.clear();
  *FJO = TJsonObject::object();
  *FSavedJO = TJsonObject::object();
}

// Writes the JSON last given to AssignJO, or an empty object after Clear; the items themselves are
// not written.
bool TAccBalance::SaveToFile() const {
  const std::filesystem::path folder = platform::ProgramFolder() / "_debug";
  if (!platform::ForceDirectories(folder)) return false;
  return platform::WriteFileAtomic(folder / "잔고.json", FJO->dump());
}

}  // namespace Hts::Quorel::Balance
