#pragma once
// The engine's quote and market-data requests (its chart requests: chart_requests.h).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/data/shared_lists.h"
#include "app/hts/hts_types.h"
#include "app/hts/requests.h"

namespace Hts::Quorel::Requests::DSO {

using ::Data::Items::Shared::TRealtimeVIData;
using ::Data::Items::TExtChartValue;
using ::Data::Types::TCandle;
using ::Data::Types::TMarketType;
using ::Data::Types::TStockData;
using ::Data::Types::TStockExtra;
using Lib::Types::TStockMarketType;
using TRealtimeVIList = std::vector<TRealtimeVIData>;

// Current price of one stock: its quote record and extras.
class TRequest300001 : public TRequest {
 public:
  TRequest300001(std::string AStockCode, std::string AOutFlag, std::string ATSFlag,
                 TRequestResponseEvent AResponseEvent);
  TRequest300001(std::string AStockCode, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest300001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const TStockData& StockData() const { return FStockData; }
  const TStockExtra& StockExtra() const { return FStockExtra; }
  bool IsCandleValid() const { return FIsCandleValid; }

 private:
  std::string FStockName, FJangGubun, FOutFlag, FTSFlag;
  TStockData FStockData;
  TStockExtra FStockExtra;
  bool FIsCandleValid = false;
};

// Order book and ticks of one stock, into the response document. No callback.
class TRequest300002 : public TRequest {
 public:
  TRequest300002(std::string AStockCode, std::string AOutFlag, std::string ATSFlag);
  std::string ClassName() const override { return "TRequest300002"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  std::string FStockName, FJangGubun, FOutFlag, FTSFlag;
};

// Price table of one stock.
class TRequest300008 : public TRequest {
 public:
  TRequest300008(std::string AStockCode, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest300008"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const TStockData& SiseData() const { return FStockData; }
  bool IsCandleValid() const { return FIsCandleValid; }

 private:
  std::string FStockName, FJangGubun;
  TStockData FStockData;
  bool FIsCandleValid = false;
};

// Foreign holdings of one stock per day, newest first.
class TRequest400029 : public TRequest {
 public:
  TRequest400029(std::string AStockCode, platform::TDateTime AEndDate, int AReadCount,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest400029"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const std::vector<TExtChartValue>& Arrays() const { return FArrays; }

 private:
  int32_t FJangGubun;
  platform::TDateTime FEndDate;
  int FReadCount;
  std::vector<TExtChartValue> FArrays;
};

// Institutional trading of one stock per day, in the reply's order.
class TRequest711005 : public TRequest {
 public:
  TRequest711005(std::string AStockCode, platform::TDateTime AEndDate, int AReadCount,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest711005"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const std::vector<TExtChartValue>& Arrays() const { return FArrays; }

 private:
  int32_t FJangGubun = 0;
  platform::TDateTime FEndDate;
  int FReadCount;
  std::vector<TExtChartValue> FArrays;
};

// Sector codes of a market.
class TRequest000002 : public TRequest {
 public:
  TRequest000002(TMarketType AJisuMarketType, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest000002"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  TMarketType FJisuMarketType;
};

// All sector indices of a market, by sector code.
class TRequest311003 : public TRequest {
 public:
  TRequest311003(TStockMarketType AStockMarketType, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest311003"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  bool IsKospi() const { return FStockMarketType == TStockMarketType::smKospi; }
  bool IsKosdaq() const { return FStockMarketType == TStockMarketType::smKosdaq; }

 private:
  TStockMarketType FStockMarketType;
};

// Major overseas indices, by index code.
class TRequest701001 : public TRequest {
 public:
  explicit TRequest701001(TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest701001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
};

// Supply and demand of a market over the day.
class TRequest324020 : public TRequest {
 public:
  TRequest324020(int32_t AJang, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest324020"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  static int32_t MarketTypeToJang(TIndexChartMarketType AMarketType);

 private:
  int32_t FJang;
};

// Supply and demand of the index and its derivatives.
class TRequest324021 : public TRequest {
 public:
  TRequest324021(int32_t AJang, int32_t AExg, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest324021"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  int32_t FJang, FExg;
};

// Program trading of a market; its last row becomes the engine's program-trading status.
class TRequest325001 : public TRequest {
 public:
  TRequest325001(TStockMarketType AStockMarketType, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest325001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  TStockMarketType FStockMarketType;
};

// The KOSPI futures' 60-minute strength.
class TRequest306107 : public TRequest {
 public:
  explicit TRequest306107(TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest306107"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
};

// Quotes of a list of stocks ("a;b;c;").
class TRequest309002 : public TRequest {
 public:
  TRequest309002(std::string AJongcodelist, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest309002"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  std::string FJongcodelist;
};

// The three-day trading-value average of a stock of the list, kept on the stock.
class TRequest313001 : public TRequest {
 public:
  TRequest313001(std::string AStockCode, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest313001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  uint8_t FJangGubun;
};

// Market indicators per day.
class TRequest312009 : public TRequest {
 public:
  TRequest312009(std::string ABasedate, uint8_t AJanggubun, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest312009"; }
  void PrepareRequest() override;
  void ProcessResponse() override;

 private:
  std::string FBasedate;
  uint8_t FJanggubun;
};

// The stocks under a static (0) or dynamic (1) volatility interruption, appended to the caller's
// list (when one is given).
class TRequest332008 : public TRequest {
 public:
  TRequest332008(TRealtimeVIList* AList, int32_t AVi_gubun, std::string AJongcode,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest332008"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  TRealtimeVIList* List() const { return FList; }
  int32_t Vi_gubun() const { return FVi_gubun; }

 private:
  TRealtimeVIList* FList;
  int32_t FVi_gubun;
  std::string FJongcode;
};

}  // namespace Hts::Quorel::Requests::DSO
