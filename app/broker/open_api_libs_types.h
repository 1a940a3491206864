#pragma once
// What the back ends fill from the broker's feeds: market phases, the order book of each stock
// (THogaMan, HogaMan()) and the account's deposit figures (TOpenApiLibData, OpenApiLibData()),
// and the day-candle records of chart queries. User-interface thread only; nothing is locked.
// Books live in the registry until it is freed at shut-down; a book's lines live in their book.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/date_time.h"

namespace OpenApi::Libs::Types {

using platform::TDateTime;

enum class TMarketStatusEx {
  msNone = 0,
  msBeforeOpen = 1,
  msOpen = 2,
  msDongsiHoga = 3,  // closing call auction
  msClose = 4,
  msClose1 = 5,  // after-hours closing-price session
  msClose2 = 6,  // after-hours single-price session
  msCloseDay = 7,
};
enum class TVIType { vtNone = 0, vtStatic = 1, vtDynamic = 2, vtBoth = 3 };
enum class THogaLineType { htNone = 0, htSell = 1, htBuy = 2 };
enum class TDongsiType { dtNone = 0, dtDonsi = 1, dtDongsiExt = 2 };
enum class TChartDataType { cdtDay = 0 };

// "미정", "장 개장 전", "장중", "장후 동시호가", "장 마감", "시간외 종가매매", "시간외 단일가",
// "장종료"; empty outside the enumeration.
std::string_view MarketStatusExText(TMarketStatusEx value);
// "해제", "정적", "동적", "정적&동적".
std::string_view VITypeText(TVIType value);
bool IsMarketOpen(TMarketStatusEx value);

struct TDepositInfo {
  int64_t CashAmt = 0;     // cash available for orders
  int64_t MaxCashAmt = 0;  // maximum amount available for orders
  TDateTime TimeStamp = 0;

  static TDepositInfo Create(int64_t cashAmt, int64_t maxCashAmt) {
    return {cashAmt, maxCashAmt, 0};
  }
  // At least one whole second lies between the stamp and now (so also for a record never
  // stamped).
  bool WasUpdated() const;
};

struct THogaLineData {
  int64_t Price = 0;
  int64_t PriceChange = 0;
  int64_t Vol = 0;
  int64_t VolChange = 0;
};

struct THogaLinesData {
  std::string ItemCode;
  TDateTime TimeStamp = 0;
  TVIType VIType = TVIType::vtNone;  // volatility interruption in force
  int64_t TotalVolBuy = 0;
  int64_t TotalVolSell = 0;
  int64_t TotalVolChangeBuy = 0;
  int64_t TotalVolChangeSell = 0;
  int64_t OvertimeTotalVolBuy = 0;
  int64_t OvertimeTotalVolSell = 0;
  int64_t DiffBuySell = 0;
  TDateTime Time = 0;  // time of the quote
  TDongsiType DongsiType = TDongsiType::dtNone;
  int64_t ExpectPrice = 0;  // expected execution during an auction
  int64_t ExpectVol = 0;
  double ExpectRate = 0;
  int64_t ExpectChange = 0;
  int64_t MarketStatus = 0;  // a TMarketStatusEx ordinal, set by the broker core
  int64_t ClosePrice = 0;    // set by the broker core from the closing execution
};

class THogaLines;

// One price level of one side.
class THogaLine {
 public:
  THogaLine(THogaLines* hogaLines, std::string itemCode, THogaLineType hogaType, int hogaIndex);

  THogaLines* HogaLines() const { return FHogaLines; }
  const THogaLineData& Data() const { return FData; }
  const std::string& ItemCode() const { return FItemCode; }
  THogaLineType HogaType() const { return FHogaType; }
  int HogaIndex() const { return FHogaIndex; }  // 0: the level next to the market price
  bool IsChanged() const { return FIsChanged; }

  void Clear();
  // IsChanged tells whether any value differs from the stored one; all four are stored.
  void Update(int64_t price, int64_t priceChange, int64_t vol, int64_t volChange);

 private:
  THogaLines* FHogaLines;
  bool FIsChanged = false;
  std::string FItemCode;
  THogaLineType FHogaType;
  int FHogaIndex;
  THogaLineData FData;
};

// One stock's book: N levels per side. The display list holds the asks from the farthest
// (level N-1) to the nearest, then the bids from the nearest (level 0) to the farthest; the side
// lists hold their lines in level order.
class THogaLines {
 public:
  using TOpenApiEventByRef = void;  // posted as the registry's own book

  THogaLines(std::string itemCode, int maxHogaLines);
  THogaLines(const THogaLines&) = delete;
  THogaLines& operator=(const THogaLines&) = delete;

  const std::string& ItemCode() const { return FItemCode; }
  int MaxHogaLines() const { return FMaxHogaLines; }
  bool IsFromTR() const { return FIsTR; }
  void SetIsFromTR(bool value) { FIsTR = value; }
  const std::vector<THogaLine*>& DispHogaList() const { return FDispHogaList; }
  const std::vector<THogaLine*>& SellHogaList() const { return FSellHogaList; }
  const std::vector<THogaLine*>& BuyHogaList() const { return FBuyHogaList; }

  TDongsiType DongisiType() const { return Data.DongsiType; }
  TVIType VIType() const { return Data.VIType; }
  bool IsDongsiHoga() const { return DongisiType() != TDongsiType::dtNone; }
  bool IsVI() const { return VIType() != TVIType::vtNone; }
  bool IsPredictedHoga() const { return IsVI() || IsDongsiHoga(); }

  // The asks for htSell, the bids for htBuy, null for htNone.
  const std::vector<THogaLine*>* HogaList(THogaLineType hogaType) const;
  // Null for htNone or an index outside 0 .. N-1.
  THogaLine* HogaLine(THogaLineType hogaType, int hogaIndex) const;
  THogaLine* SellHogaLine(int hogaIndex) const {
    return HogaLine(THogaLineType::htSell, hogaIndex);
  }
  THogaLine* BuyHogaLine(int hogaIndex) const { return HogaLine(THogaLineType::htBuy, hogaIndex); }
  // Null outside 0 .. 2N-1.
  THogaLine* DispHogaLine(int hogaAbsIndex) const;
  // The line updated, or null when it does not exist.
  THogaLine* Update(THogaLineType hogaType, int hogaIndex, int64_t price, int64_t priceChange,
                    int64_t vol, int64_t volChange);
  void Clear();

  std::string ItemName;
  THogaLinesData Data;

 private:
  void Prepare();

  int FMaxHogaLines;
  std::vector<std::unique_ptr<THogaLine>> FLines;  // owns every line
  std::vector<THogaLine*> FDispHogaList;
  std::vector<THogaLine*> FBuyHogaList;
  std::vector<THogaLine*> FSellHogaList;
  std::string FItemCode;
  bool FIsTR = false;
};

using THogaLinesPtr = std::shared_ptr<THogaLines>;
using THogaLinesChangeEvent = std::function<void(const THogaLinesPtr& hogaLines)>;

// The registry of books, one per stock code.
class THogaMan {
 public:
  static constexpr int kDefaultMaxHogaLines = 10;

  explicit THogaMan(int maxHogaLines = kDefaultMaxHogaLines);
  THogaMan(const THogaMan&) = delete;
  THogaMan& operator=(const THogaMan&) = delete;

  int MaxHogaLines() const { return FMaxHogaLines; }
  int Count() const { return static_cast<int>(FDic.size()); }

  // The book of the code, created on first use; null for an empty code. For writers that fill a
  // book from a query answer.
  THogaLinesPtr HogaLines(const std::string& itemCode);
  // The book of the code if one exists; never creates one. For the real-time path, where a code
  // without a book changes nothing.
  THogaLinesPtr FindHogaLines(const std::string& itemCode) const;

  // Through the book (created on first use); null when the code is empty or the line does not
  // exist.
  const std::vector<THogaLine*>* HogaList(const std::string& itemCode, THogaLineType hogaType);
  THogaLine* HogaLine(const std::string& itemCode, THogaLineType hogaType, int hogaIndex);
  THogaLine* Update(const std::string& itemCode, THogaLineType hogaType, int hogaIndex,
                    int64_t price, int64_t priceChange, int64_t vol, int64_t volChange);

 private:
  int FMaxHogaLines;
  std::unordered_map<std::string, THogaLinesPtr> FDic;  // item code -> book
};

// The account's deposit figures as the back ends last queried them.
class TOpenApiLibData {
 public:
  const TDepositInfo& DepositInfo() const { return FDepositInfo; }
  // Stores the record, stamped with the current time.
  void SetDepositInfo(const TDepositInfo& value);

  // TOpenApiEvent<TDepositInfo> of kind etUpdate with the given record, or with the stored one.
  void PostDepositInfoEvent(const TDepositInfo& depositInfo);
  void PostDepositInfoEvent();

 private:
  TDepositInfo FDepositInfo;
};

THogaMan& HogaMan();
TOpenApiLibData& OpenApiLibData();

struct TChartItem {
  TDateTime T = 0;  // the day
  int64_t O = 0;
  int64_t H = 0;
  int64_t L = 0;
  int64_t C = 0;
  int64_t V = 0;

  static TChartItem Create(TDateTime t, int64_t o, int64_t h, int64_t l, int64_t c, int64_t v) {
    return {t, o, h, l, c, v};
  }
};

struct TChartList {
  std::vector<TChartItem> ChartArray;
  TChartDataType ChartDataType = TChartDataType::cdtDay;
  int ChartDuration = 0;

  // `length` zeroed items (none for a length below 1).
  static TChartList Create(TChartDataType chartDataType, int chartDuration, int length);
};

}  // namespace OpenApi::Libs::Types
