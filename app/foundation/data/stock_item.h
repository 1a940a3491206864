#pragma once
// TStockItem: the client's live state of one listed stock (today's price data and candle, the
// server's extras, new-high table, investor flows, finance data, cross days, scores, daily
// candles) and the values derived from it that the views show. The stock master TStockItems
// creates, fills and drops the items; everyone else holds them by std::shared_ptr.
//
// Each item guards its state with its own reentrant lock, taken by every getter and writer (a
// getter that calls another takes it again), so one item can be read while another is written;
// IterLock hands a caller the lock for a sequence of reads. Record getters return copies that the
// item never changes afterwards. An item without a name is a placeholder (see TStockItems).
// Nothing here raises to the caller: readers answer false where an element could not be read.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/day_candles.h"
#include "app/foundation/data/day_ma_items.h"
#include "app/foundation/data/locked_field.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

class TStockItems;

class TStockItem {
 public:
  using TIterLock = std::function<void(TStockItem& item)>;
  using TCandleValueType = Data::Types::TCandleValueType;

  // Links the stock's moving averages (DayMAItems().Item(code)); the owner is the list that
  // holds the item, null for an item of no list. TimeStamp is now, or the time given.
  TStockItem(const std::string& stockCode, TStockItems* owner);
  TStockItem(const std::string& stockCode, TStockItems* owner, platform::TDateTime timeStamp);
  ~TStockItem();
  TStockItem(const TStockItem&) = delete;
  TStockItem& operator=(const TStockItem&) = delete;

  TStockItems* Owner() const { return FOwner; }
  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }
  // Calls iterLock(*this) while holding the item's lock.
  void IterLock(const TIterLock& iterLock);

  // ----- Records -----
  Data::Types::TStockData StockData() const { return LockedGet(FLock, FStockData); }
  void SetStockData(const Data::Types::TStockData& value) { LockedSet(FLock, FStockData, value); }
  // The last store of server data; 0 is the master's mark during a replacement.
  platform::TDateTime TimeStamp() const { return LockedGet(FLock, FTimeStamp); }
  void SetTimeStamp(platform::TDateTime value) { LockedSet(FLock, FTimeStamp, value); }
  std::shared_ptr<TDayMAItem> DayMAItem() const { return LockedGet(FLock, FDayMAItem); }
  void SetDayMAItem(std::shared_ptr<TDayMAItem> value) {
    LockedSet(FLock, FDayMAItem, std::move(value));
  }
  Data::Types::TDayCandle LastDayCandle() const { return LockedGet(FLock, FLastDayCandle); }
  Data::Types::TNewHighPriceData NewHighPriceData() const {
    return LockedGet(FLock, FNewHighPriceData);
  }
  void SetNewHighPriceData(const Data::Types::TNewHighPriceData& value) {
    LockedSet(FLock, FNewHighPriceData, value);
  }
  Data::Types::TDayCandle PrevDayCandle() const { return LockedGet(FLock, FPrevDayCandle); }
  void SetPrevDayCandle(const Data::Types::TDayCandle& value) {
    LockedSet(FLock, FPrevDayCandle, value);
  }
  Data::Types::TStockExtra StockExtra() const { return LockedGet(FLock, FStockExtra); }
  void SetStockExtra(const Data::Types::TStockExtra& value) {
    LockedSet(FLock, FStockExtra, value);
  }
  int MarketCapTopRankIdx() const { return LockedGet(FLock, FMarketCapTopRankIdx); }
  void SetMarketCapTopRankIdx(int value) { LockedSet(FLock, FMarketCapTopRankIdx, value); }
  Data::Types::TFinanceData FinanceDataYear() const;
  Data::Types::TFinanceData FinanceDataQuarter() const;
  Data::Types::TSPData SPData() const { return LockedGet(FLock, FSPData); }
  void SetSPData(const Data::Types::TSPData& value) { LockedSet(FLock, FSPData, value); }
  Data::Types::TGoldenCrossData GoldenCrossData() const {
    return LockedGet(FLock, FGoldenCrossData);
  }
  void SetGoldenCrossData(const Data::Types::TGoldenCrossData& value) {
    LockedSet(FLock, FGoldenCrossData, value);
  }
  Data::Types::TDeadCrossData DeadCrossData() const { return LockedGet(FLock, FDeadCrossData); }
  void SetDeadCrossData(const Data::Types::TDeadCrossData& value) {
    LockedSet(FLock, FDeadCrossData, value);
  }
  Data::Types::TStockFinanceData StockFinanceData() const {
    return LockedGet(FLock, FStockFinanceData);
  }
  void SetStockFinanceData(const Data::Types::TStockFinanceData& value) {
    LockedSet(FLock, FStockFinanceData, value);
  }
  Data::Types::TStockScoreData StockScoreData() const { return LockedGet(FLock, FStockScoreData); }
  void SetStockScoreData(const Data::Types::TStockScoreData& value) {
    LockedSet(FLock, FStockScoreData, value);
  }
  // The stock's daily candles (locked by themselves).
  TStockDayCandles& DayCandles() { return FDayCandles; }
  const TStockDayCandles& DayCandles() const { return FDayCandles; }
  // The code as a decimal number; 0 when it is none.
  int StockCodeValue() const { return FStockCodeValue; }

  // ----- Derived values -----
  std::string StockCode() const { return LockedGet(FLock, FStockData.S); }
  std::string StockName() const { return LockedGet(FLock, FStockData.N); }
  void SetStockName(const std::string& value) { LockedSet(FLock, FStockData.N, value); }
  bool IsPlaceholder() const;
  Data::Types::TCandle Candle() const;
  void SetCandle(const Data::Types::TCandle& value);
  bool IsDataValid() const;  // base price > 0
  bool IsETF() const { return LockedGet(FLock, FStockData.IE); }
  void SetIsETF(bool value) { LockedSet(FLock, FStockData.IE, value); }
  int ETPType() const { return LockedGet(FLock, FStockExtra.ETPType); }
  bool IsETP() const;
  bool IsSPAC() const { return LockedGet(FLock, FStockData.IC); }
  bool IsPrior() const { return LockedGet(FLock, FStockData.IP); }
  bool IsManaged() const { return LockedGet(FLock, FStockData.IM); }
  bool IsSuspended() const { return LockedGet(FLock, FStockData.IH); }
  bool IsKospi() const;
  bool IsKosdaq() const;
  Data::Types::TStockState StockState() const;
  bool IsWarnStockState() const;
  std::string StockStateText() const;
  bool IsNormalStock() const;
  bool IsNormalStockEx() const;
  bool IsNormalStockForRanking() const;
  bool IsNormalStockForStockLink() const;
  // Listed shares (thousands) x 1000 x today's close, or the base price before a trade.
  uint64_t MarketCapFull() const;
  uint64_t MarketCap() const;  // units of 100 million won
  uint64_t MarketCapMillion() const;
  platform::TDateTime LastValidCandleDate() const;

  // ----- Ticks -----
  // Stores the tick's candle as today's, updates today's daily candle and the stock's candles.
  // A tick of another day is logged and applied all the same.
  void UpdateCheData(const Data::Types::TNetCheData& cheData);

  // ----- Positional forms -----
  // Full: the 13 stock-data elements, then new-high, extras, yearly finance (written empty),
  // investor flows, golden cross, stock finance, dead cross, scores.
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // An array of fewer than 13 elements changes nothing (false). Otherwise the stock data are
  // replaced and each later record present is read; false when one of them could not be read
  // (what was read before it stays).
  bool FromJA(const TJsonArray& ja);
  // The same of an element streamed from the master file, or of a stock read from it.
  bool FromJA(const Data::Types::TFlatValue& ja);
  bool FromJA(const Data::Types::TMasterValue& ja);
  // Simple: [stock data, extras, investor flows, stock finance, new-high, scores].
  void ToSimpleJA(TJsonArray& ja) const;
  TJsonArray ToSimpleJA() const;
  std::string ToSimpleJson() const;
  bool FromSimpleJA(const TJsonArray& ja);
  // Compact: [[code]], written only for a normal stock (IsNormalStockEx).
  void ToCompactJA(TJsonArray& ja) const;
  TJsonArray ToCompactJA() const;
  std::string ToCompactJson() const;
  bool FromCompactJA(const TJsonArray& ja);

  // ----- Moving averages and comparisons -----
  double GetMA(int period) const;
  double GetPrevMA(int period) const;
  TMAValue GetLastMA(int period, int lastIndex) const;
  TCandleValueType CompareMA(int period) const;
  TCandleValueType CompareOpenPriceMA(int period) const;
  TCandleValueType GetW26Type() const;
  TCandleValueType GetW52Type() const;
  TCandleValueType GetW260Type() const;
  bool IsW26NewHighPrice() const;
  bool IsW52NewHighPrice() const;
  TCandleValueType ComparePrevHighPrice() const;
  double GetW52Ratio() const;
  bool IsStockAmtTopRank(int topCount) const;
  bool IsIgnoreConsecutiveLossStock() const;
  bool IsBlackListed() const;

  // ----- Writers of the client core -----
  // Quarterly (PeriodType 0) or yearly (1) data; other period types change nothing.
  void UpdateFinanceData(const Data::Types::TFinanceData& financeData);
  bool UpdateFinanceData(const TJsonArray& financeDataJA);
  // Sends TMsgStockFinanceDataChanged when the data differ from the held ones.
  void UpdateStockFinanceData(const Data::Types::TStockFinanceData& data);
  bool UpdateStockFinanceData(const TJsonArray& dataJA);
  bool UpdateGoldenCrossData(const TJsonArray& ja);
  bool UpdateDeadCrossData(const TJsonArray& ja);
  void CheckLogConsecutiveLoss() const;
  void ClearSPData();
  void InitPrices();

  // ----- Candle geometry of today's candle -----
  int CandleTop() const;
  int CandleHeightWithTail() const;
  int CandleBodyTop() const;
  int CandleBodyHeight() const;
  int CandleTopTailHeight() const;
  int CandleBottomTail() const;
  bool IsCandleUp() const;
  bool IsInCandleTail(double value) const;

  // ----- Rates in percent; 0 when the base price is not positive -----
  double ChangeRatePercnt(int value) const;
  // Also logs each call made while the base price is not positive.
  double ChangeRatePercnt() const;
  double CandleBodyTopChnagePercnt() const;
  double CandleTopTailChangeRatePercnt() const;
  double CandleTopTailPercent() const;

 private:
  // Both forms of FromJA. A read that succeeds stamps the item with *stamp when it is given;
  // otherwise a base price stamps it now.
  template <class JA>
  bool ReadJA(const JA& ja, const platform::TDateTime* stamp = nullptr);
  friend class TStockItems;
  // The caller holds FLock.
  uint64_t MarketCapFullLocked() const;
  uint64_t MarketCapLocked() const;

  TCandleValueType WeekHighType(int high, uint32_t highDateU) const;

  TStockItems* const FOwner;
  mutable std::recursive_mutex FLock;  // guards every field below but FDayCandles
  Data::Types::TStockData FStockData;
  platform::TDateTime FTimeStamp = 0;
  std::shared_ptr<TDayMAItem> FDayMAItem;
  Data::Types::TDayCandle FLastDayCandle;
  Data::Types::TNewHighPriceData FNewHighPriceData;
  Data::Types::TDayCandle FPrevDayCandle;
  Data::Types::TStockExtra FStockExtra;
  int FMarketCapTopRankIdx = 0;
  // Most stocks never get finance data: held only once there are some.
  std::unique_ptr<Data::Types::TFinanceData> FFinanceDataYear;
  std::unique_ptr<Data::Types::TFinanceData> FFinanceDataQuarter;
  Data::Types::TSPData FSPData;
  Data::Types::TGoldenCrossData FGoldenCrossData;
  Data::Types::TDeadCrossData FDeadCrossData;
  Data::Types::TStockFinanceData FStockFinanceData;
  Data::Types::TStockScoreData FStockScoreData;
  TStockDayCandles FDayCandles;
  int FStockCodeValue = 0;
  // The list's bookkeeping, under the list's lock: the name key the item is filed under.
  std::string FNameKey;
};
