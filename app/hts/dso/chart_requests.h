#pragma once
// The engine's chart requests: daily and minute candles of stocks, sector indices and the
// composite indices.

#include <memory>
#include <string>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/hts/hts_types.h"
#include "app/hts/requests.h"

namespace Hts::Quorel::Requests::DSO {

using ::Data::Types::TCandle;
using ::Data::Types::TDayCandle;
using ::Data::Types::TMarketType;

using TRequetResponseCandleEvent = TRequestCandleEvent;
using TRequestResponseItemEvent = TRequestItemEvent;

// Adjusted daily prices of one stock; the rows are read and kept nowhere.
class TRequest301004 : public TRequest {
 public:
  TRequest301004(std::string AStockCode, platform::TDateTime ADestDate, int AReadCount,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest301004"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  platform::TDateTime DestDate() const { return FDestDate; }
  int ReadCount() const { return FReadCount; }

 private:
  uint8_t FJangGubun;
  platform::TDateTime FDestDate;
  int FReadCount;
};

// Adjusted daily candles of one stock, oldest first; valid inside the callback only.
class TRequest401001 : public TRequest {
 public:
  TRequest401001(std::string AStockCode, platform::TDateTime AEndDate, int AReadCount,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest401001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const std::vector<std::unique_ptr<TDayCandle>>& DayCandleList() const { return FDayCandleList; }

 private:
  int32_t FLinkGB = 0;
  platform::TDateTime FEndDate;
  int FReadCount;
  std::vector<std::unique_ptr<TDayCandle>> FDayCandleList;
};

// Daily candles of a sector index: valid rows up to today.
class TRequest401004Up : public TRequest {
 public:
  TRequest401004Up(TMarketType AMarketType, std::string AUpCode, platform::TDateTime AEndDate,
                   int AReadCount, TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest401004Up"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const std::vector<TCandle>& CandleList() const { return FCandleList; }

 private:
  TMarketType FMarketType;
  std::string FUpCode;
  int32_t FLinkGB = 0;
  platform::TDateTime FEndDate;
  int FReadCount;
  std::vector<TCandle> FCandleList;
};

// The inputs of the minute-chart requests, mirrored into the request document.
struct TMinuteChartInputs {
  int32_t JangGubun = 0;
  std::string JongCode;
  int32_t LinkGB = 0;
  std::string Timeuint;
  int32_t StartDate = 0, Starttime = 0, EndDate = 0, Endtime = 235959, ReadCount = 0;

  void Mirror(TRequest& ARequest) const;
  void Write(const std::string& ADSOId) const;
};

// Minute candles of a stock or index, handed to the candle callback row by row; completion is
// notified even when a row cannot be read.
class TRequest402001 : public TRequest {
 public:
  TRequest402001(int32_t AJanggubun, const std::string& AJongcode, int ATimeunintInt,
                 platform::TDateTime AEndDateTime, int AReadCount,
                 TRequetResponseCandleEvent ACandleEvent,
                 TRequstResponseBeginEvent AResponseBeginEvent,
                 TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest402001"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  // The code as given (the request's own stock code stays empty).
  const std::string& MinuteStockCode() const { return FMinuteStockCode; }
  const std::string& JongCode() const { return FInputs.JongCode; }
  int32_t JangGubun() const { return FInputs.JangGubun; }

 protected:
  std::string FMinuteStockCode;
  int32_t FTimeUnitInt;
  TMinuteChartInputs FInputs;
  TRequetResponseCandleEvent FOnCandle;
};

// Minute candles of a sector index: the rows of the reply's first day.
class TRequest402001Up : public TRequest {
 public:
  TRequest402001Up(TMarketType AMarketType, std::string AUpCode, int ATimeunintInt,
                   platform::TDateTime AEndDateTime, int AReadCount,
                   TRequetResponseCandleEvent ACandleEvent,
                   TRequstResponseBeginEvent AResponseBeginEvent,
                   TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest402001Up"; }
  void PrepareRequest() override;
  void ProcessResponse() override;
  const std::vector<TCandle>& CandleList() const { return FCandleList; }

 private:
  std::string FUpCode;
  TMinuteChartInputs FInputs;
  TRequetResponseCandleEvent FOnCandle;
  std::vector<TCandle> FCandleList;
};

// Minute candles of the composite index of a market: the newest day's rows, oldest first.
class TRequest402001Jisu : public TRequest402001 {
 public:
  TRequest402001Jisu(TMarketType AMarketType, int ATimeunintInt, int AReadCount,
                     TRequestResponseItemEvent AReponseItemEvent,
                     TRequestResponseEvent AResponseEvent);
  std::string ClassName() const override { return "TRequest402001Jisu"; }
  void ProcessResponse() override;
  const TJsonObject& ResultJA() const { return *FResultJA; }

 private:
  TRequestResponseItemEvent FOnItem;
  std::unique_ptr<TJsonObject> FResultJA;
};

}  // namespace Hts::Quorel::Requests::DSO
