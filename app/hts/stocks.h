#pragma once
// The HTS-mode engine's own list of tradable stocks, refilled after each login from the library's
// code list and the master file: per stock its quotes, order book, day values and master record.
// The list guards its dictionaries and order with its lock and calls back over snapshots outside
// it; stocks are shared so that a snapshot keeps them alive. A stock's own fields are written on
// the user-interface thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/foundation/json_types.h"
#include "app/hts/hoga.h"
#include "app/hts/master_record.h"
#include "platform/date_time.h"

namespace Hts::Stocks {

using Quorel::MasterFile::TMasterData;

struct TDayValue {
  std::string DateText;
  int32_t StartJuka = 0;
  int32_t LastJuka = 0;
  int32_t HighJuka = 0;
  int32_t LowJuka = 0;
};
using PDayValue = const TDayValue*;

enum class TJangGubun { jgKospi, jgKosdaq };

// Queues a stock's daily prices up to today, ADays rows, without callback. The request queue
// installs it while it lives (requests.cpp), so that the stocks need nothing of the queue above
// them.
using TDailyPricesRequestFn = void (*)(const std::string& AStockCode, int ADays);
void SetDailyPricesRequest(TDailyPricesRequestFn AFn);

class TStocks;

class TStock {
 public:
  TStock(TStocks* AOwner, std::string AStockCode, std::string AStockName);
  ~TStock();
  TStock(const TStock&) = delete;
  TStock& operator=(const TStock&) = delete;

  // The tick size of a price on the stock's market.
  int32_t HogaUnit(int32_t APrice) const;
  int32_t MesuHogaByIndex(int AIndex) const;
  void AddDayValue(PDayValue ADayValue);
  int GetDayValueCount() const { return static_cast<int>(FDayValues.size()); }
  const std::vector<TDayValue>& DayValues() const { return FDayValues; }
  void DebugDayValues() const;
  // Queues the stock's daily prices (301004) up to today, 30 rows, without callback.
  void PrepareMA();
  void DebugOutput() const {}
  // A copy of the signal, or none for null.
  void UpdateLastBuySignalJO(const TJsonObject* AJO);
  const TJsonObject& LastBuySignalJO() const { return *FLastBuySignalJO; }

  const std::string& StockCode() const { return FStockCode; }
  const std::string& StockName() const { return FStockName; }
  void SetStockName(std::string Value) { FStockName = std::move(Value); }
  const std::string& StockStdCode() const { return FStockStdCode; }
  void SetStockStdCode(std::string Value) { FStockStdCode = std::move(Value); }
  TJangGubun StockJangGubun() const { return FStockJangGubun; }
  const std::string& StockJangGubunText() const { return FStockJangGubunText; }
  // "1" KOSPI, "11" KOSDAQ; another text keeps the division.
  void SetStockJangGubunText(const std::string& Value);
  Quorel::Hoga::THogas& Hogas() { return *FHogas; }
  const Quorel::Hoga::THogas& Hogas() const { return *FHogas; }

  int32_t Curjuka() const { return FCurjuka; }
  void SetCurjuka(int32_t Value) { FCurjuka = Value; }
  double Chegyulrate() const { return FChegyulrate; }
  void SetChegyulrate(double Value) { FChegyulrate = Value; }
  int32_t MedoHoga() const { return FMedoHoga; }
  void SetMedoHoga(int32_t Value) { FMedoHoga = Value; }
  int32_t MesuHoga() const { return FMesuHoga; }
  void SetMesuHoga(int32_t Value) { FMesuHoga = Value; }
  bool IsSiseRegistered() const { return FIsSiseRegistered; }
  void SetIsSiseRegistered(bool Value) { FIsSiseRegistered = Value; }
  int32_t UPrice() const { return FUPrice; }
  void SetUPrice(int32_t Value) { FUPrice = Value; }
  int32_t StdPrice() const { return FStdPrice; }
  void SetStdPrice(int32_t Value) { FStdPrice = Value; }
  double Avg3dVolHM() const { return FAvg3dVolHM; }
  void SetAvg3dVolHM(double Value) { FAvg3dVolHM = Value; }
  double PreDayRatePercent() const { return FPreDayRatePercent; }
  void SetPreDayRatePercent(double Value) { FPreDayRatePercent = Value; }
  int32_t StartJuka() const { return FStartJuka; }
  void SetStartJuka(int32_t Value) { FStartJuka = Value; }
  platform::TDateTime LastRealtimeHogaTime() const { return FLastRealtimeHogaTime; }
  void SetLastRealtimeHogaTime(platform::TDateTime Value) { FLastRealtimeHogaTime = Value; }
  platform::TDateTime LastRealtimeChekyeolTime() const { return FLastRealtimeChekyeolTime; }
  void SetLastRealtimeChekyeolTime(platform::TDateTime Value) {
    FLastRealtimeChekyeolTime = Value;
  }
  int32_t PrevLastJuka() const { return FPrevLastJuka; }
  void SetPrevLastJuka(int32_t Value) { FPrevLastJuka = Value; }
  double DebiRate() const { return FDebiRate; }
  void SetDebiRate(double Value) { FDebiRate = Value; }
  int32_t Debi() const { return FDebi; }
  void SetDebi(int32_t Value) { FDebi = Value; }
  bool IsStopped() const { return FIsStopped; }
  void SetIsStopped(bool Value) { FIsStopped = Value; }
  bool IsETF() const { return FIsETF; }
  void SetIsETF(bool Value) { FIsETF = Value; }
  bool IsManaged() const { return FIsManaged; }
  void SetIsManaged(bool Value) { FIsManaged = Value; }
  bool IsPriorStock() const { return FIsPriorStock; }
  void SetIsPriorStock(bool Value) { FIsPriorStock = Value; }
  int64_t Volume() const { return FVolume; }
  void SetVolume(int64_t Value) { FVolume = Value; }
  const TMasterData& MasterData() const { return FMasterData; }
  void SetMasterData(const TMasterData& Value) { FMasterData = Value; }
  int32_t DPrice() const { return FDPrice; }
  void SetDPrice(int32_t Value) { FDPrice = Value; }

  bool IsKospi() const { return FStockJangGubun == TJangGubun::jgKospi; }
  bool IsKosdaq() const { return FStockJangGubun == TJangGubun::jgKosdaq; }
  bool IsExRights() const;
  int32_t ETPType() const;
  bool IsETP() const { return ETPType() > 0; }
  int32_t StockState() const;
  double GapUpRatePercent() const;

 private:
  friend class TStocks;
  TStocks* FOwner;
  std::string FStockCode;
  std::string FStockName;
  std::string FStockStdCode;
  TJangGubun FStockJangGubun = TJangGubun::jgKospi;
  std::string FStockJangGubunText;
  std::unique_ptr<Quorel::Hoga::THogas> FHogas;
  std::vector<TDayValue> FDayValues;
  int32_t FCurjuka = 0;
  double FChegyulrate = 0;
  int32_t FMedoHoga = 0;
  int32_t FMesuHoga = 0;
  bool FIsSiseRegistered = false;
  int32_t FUPrice = 0;
  int32_t FStdPrice = 0;
  double FAvg3dVolHM = 0;
  double FPreDayRatePercent = 0;
  int32_t FStartJuka = 0;
  platform::TDateTime FLastRealtimeHogaTime = 0;
  platform::TDateTime FLastRealtimeChekyeolTime = 0;
  int32_t FPrevLastJuka = 0;
  double FDebiRate = 0;
  int32_t FDebi = 0;
  std::unique_ptr<TJsonObject> FLastBuySignalJO;
  bool FIsStopped = false;
  bool FIsETF = false;
  bool FIsManaged = false;
  bool FIsPriorStock = false;
  int64_t FVolume = 0;
  TMasterData FMasterData;
  int32_t FDPrice = 0;
};

using TStockPtr = std::shared_ptr<TStock>;
using TStockIter = std::function<void(TStock& AStock)>;

class TStocks {
 public:
  TStocks() = default;
  ~TStocks();
  TStocks(const TStocks&) = delete;
  TStocks& operator=(const TStocks&) = delete;

  // The stock of that code, created (with that name) when there is none.
  TStock& Stock(const std::string& AStockCode, const std::string& AStockName = {});
  TStockPtr Find(const std::string& AStockCode) const;
  TStockPtr GetItemsById(const std::string& AStockCode) const { return Find(AStockCode); }
  bool Exists(const std::string& AStockCode) const { return Find(AStockCode) != nullptr; }
  TStockPtr GetItems(int AIndex) const;
  int Count() const;

  std::string StockName(const std::string& AStockCode) const;
  std::string StockCode(const std::string& AStockName) const;
  // The part before the first "/" of a "code/name" text; empty without "/".
  static std::string JongNameToStockName(const std::string& AText);
  int32_t StockState(const std::string& AStockCode) const;
  int32_t ETPType(const std::string& AStockCode) const;
  bool IsETF(const std::string& AStockCode) const;
  // These go through Stock(): an unknown code gets an empty stock.
  bool IsKospi(const std::string& AStockCode) { return Stock(AStockCode).IsKospi(); }
  int32_t Price(const std::string& AStockCode) { return Stock(AStockCode).Curjuka(); }
  int32_t MesuHoga(const std::string& AStockCode) { return Stock(AStockCode).MesuHoga(); }
  double Chegyulrate(const std::string& AStockCode) { return Stock(AStockCode).Chegyulrate(); }
  int32_t HogaUnit(const std::string& AStockCode, int32_t APrice) {
    return Stock(AStockCode).HogaUnit(APrice);
  }

  void Iterate(const TStockIter& AIter) const;
  // By stock name, compared without case.
  void IterateSorted(const TStockIter& AIter) const;
  void DebugStocks() const;
  // Frees every stock; the name-to-code dictionary keeps its entries.
  void Clear();

 private:
  friend class TStock;
  std::vector<TStockPtr> Snapshot() const;

  mutable std::recursive_mutex FLock;  // guards FDic, FNameToIdDic and FList
  std::map<std::string, TStockPtr> FDic;
  std::map<std::string, std::string> FNameToIdDic;
  std::vector<TStockPtr> FList;
};

// The process-wide list, created on first use.
TStocks& Stocks();

}  // namespace Hts::Stocks
