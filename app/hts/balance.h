#pragma once
// The positions of the default account as the balance reply reports them: kept current by
// real-time executions, summed, and checked for a forced trade (a loss cut flags the position
// in trade time; no order is sent). One process-wide instance; user-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/json_types.h"
#include "app/hts/hts_types.h"
#include "platform/date_time.h"

namespace Hts::Stocks {
class TStock;
}

namespace Hts::Quorel::Chekyeol {
class TChekyeol;
}

namespace Hts::Quorel::Balance {

using Lib::Types::TForceTradeType;
using platform::TDateTime;

inline constexpr const char* kBalanceDSOId = "202021";

class TAccBalance;

class TAccBalanceItem {
 public:
  TAccBalanceItem(TAccBalance* AOwner, const std::string& AStockCode);
  ~TAccBalanceItem();
  TAccBalanceItem(const TAccBalanceItem&) = delete;
  TAccBalanceItem& operator=(const TAccBalanceItem&) = delete;

  // Reads row AIndex of the latest balance reply, checks for a forced trade and stamps the item.
  void UpdateValues(int AIndex, TDateTime AUpdateTime);
  // Ignored without a current price or without a purchase amount.
  void UpdateByRealtimeChekyeol(const Chekyeol::TChekyeol& AChekyeol);
  void CheckForceTrade();
  void CheckClearLossCutTime();

  const std::string& DSOId() const { return FDSOId; }
  const std::string& StockCode() const { return FStockCode; }
  const std::string& StockName() const { return FStockName; }
  Stocks::TStock* Stock() const { return FStock; }
  TDateTime UpdatTime() const { return FUpdatTime; }
  TDateTime LastLossCutTime() const { return FLastLossCutTime; }
  TForceTradeType ForceTradeType() const { return FForceTradeType; }

  double medo_cnt() const { return Fmedo_cnt; }
  double jgo_ratio() const { return Fjgo_ratio; }
  const std::string& stk_name() const { return Fstk_name; }
  const std::string& stk_code() const { return Fstk_code; }
  double cur_qty_cnt() const { return Fcur_qty_cnt; }
  double curju_price() const { return Fcurju_price; }
  double evalprofit_amt() const { return Fevalprofit_amt; }
  double tax_amt() const { return Ftax_amt; }
  double jangbu_price() const { return Fjangbu_price; }
  double profit_rate() const { return Fprofit_rate; }
  double cur_book_amt() const { return Fcur_book_amt; }
  void set_cur_book_amt(double Value) { Fcur_book_amt = Value; }
  double curprice_amt() const { return Fcurprice_amt; }
  double fee_rate() const { return Ffee_rate; }
  double tax_rate1() const { return Ftax_rate1; }
  double tax_rate2() const { return Ftax_rate2; }
  int32_t debi() const { return Fdebi; }
  double debirate() const { return Fdebirate; }

 private:
  bool CheckLossCut(TDateTime ANow);

  TAccBalance* FOwner;
  double Fmedo_cnt = 0;
  double Fjgo_ratio = 0;
  std::string Fstk_name;
  std::string Fstk_code;
  double Fcur_qty_cnt = 0;
  double Fcurju_price = 0;
  double Fevalprofit_amt = 0;
  double Ftax_amt = 0;
  double Fjangbu_price = 0;
  double Fprofit_rate = 0;
  std::string FDSOId = kBalanceDSOId;
  std::string FStockCode;
  double Fcur_book_amt = 0;
  double Fcurprice_amt = 0;
  std::string FStockName;
  TDateTime FLastLossCutTime = 0;
  TDateTime FUpdatTime = 0;
  TForceTradeType FForceTradeType = TForceTradeType::ftNone;
  double Ffee_rate = 0;
  double Ftax_rate2 = 0;
  double Ftax_rate1 = 0;
  Stocks::TStock* FStock = nullptr;
  int32_t Fdebi = 0;
  double Fdebirate = 0;
};

class TAccBalance {
 public:
  TAccBalance();
  ~TAccBalance();
  TAccBalance(const TAccBalance&) = delete;
  TAccBalance& operator=(const TAccBalance&) = delete;

  void AssignJO(const TJsonObject& AJO);
  // Reloads the positions from the latest balance reply; a stock no longer held is removed.
  void UpdateValues();
  TAccBalanceItem* BalanceItem(const std::string& AStockCode) const;
  bool Exists(const std::string& AStockCode) const { return BalanceItem(AStockCode) != nullptr; }
  int Count() const { return static_cast<int>(FList.size()); }
  TAccBalanceItem* GetItems(int AIndex) const;
  int32_t AvailSell(const std::string& AStockCode) const;
  int64_t GetTotalProfitAmt() const;
  double TotalCurpriceAmt() const;
  double TotalAssetAmt() const { return Dpo2 + TotEvalAmt - TotCdtAmt; }
  int GetKosdaqCount() const;
  double GetProfitAmtChangePerct() const;
  void UpdateByRealtimeChekyeol(const std::string& AStockCode,
                                const Chekyeol::TChekyeol& AChekyeol);
  void CheckForceTrade(const std::string& AStockCode);
  // Only while the market is open or in its closing auction.
  void CheckForceTrades();
  void ClearLossCutTimes();
  void Clear();
  // "_debug/잔고.json" under the program folder, replaced whole; false when it was not written.
  bool SaveToFile() const;

  const std::string& DSOId() const { return FDSOId; }
  const TJsonObject& JO() const { return *FJO; }

  double JumunPossHyunAmt = 0;
  double Dpo = 0;
  double Dpo2 = 0;
  double TotEvalAmt = 0;
  double TotCdtAmt = 0;
  double TotBookAmt = 0;
  TDateTime LastUpdateTimeByTR = 0;
  int64_t LastTotalProfitAmtByTR = 0;

 private:
  std::vector<std::unique_ptr<TAccBalanceItem>> FList;
  std::map<std::string, TAccBalanceItem*> FDic;
  std::string FDSOId = kBalanceDSOId;
  std::unique_ptr<TJsonObject> FJO;
  std::unique_ptr<TJsonObject> FSavedJO;
};

// The process-wide balance, created on first use.
TAccBalance& AccBalance();

}  // namespace Hts::Quorel::Balance
