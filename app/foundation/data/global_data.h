#pragma once
// The market's current status and timetable as the data server last announced them, and the clock
// rules that decide whether requests for daily and investor-flow data may be sent now. One
// process-wide object (GlobalData()), plain fields without a lock: used on the user-interface
// thread. The rules read the local time of the default clock only, never the status held here.

#include "app/foundation/data/data_types.h"
#include "platform/date_time.h"

class TGlobalData {
 public:
  TGlobalData() = default;
  TGlobalData(const TGlobalData&) = delete;
  TGlobalData& operator=(const TGlobalData&) = delete;

  const Data::Types::TMarketStatusData& MarketStatusData() const { return FMarketStatusData; }
  void SetMarketStatusData(const Data::Types::TMarketStatusData& value) {
    FMarketStatusData = value;
  }
  Data::Types::TMarketTimeType MarketTimeType() const { return FMarketTimeType; }
  void SetMarketTimeType(Data::Types::TMarketTimeType value) { FMarketTimeType = value; }
  // The server's time sent with the phase.
  platform::TDateTime MarketTimeServerTime() const { return FMarketTimeServerTime; }
  void SetMarketTimeServerTime(platform::TDateTime value) { FMarketTimeServerTime = value; }
  const Data::Types::TMarketTimeData& MarketTimeData() const { return FMarketTimeData; }
  void SetMarketTimeData(const Data::Types::TMarketTimeData& value) { FMarketTimeData = value; }

  // The local time of day is before 09:00:00.000.
  bool IsBeforeMarketOpen() const;
  // False from 15:19:00.000 to 15:35:00.000 local time, both ends included.
  bool CanRequestSPTR() const;
  // False while the local hour is 5 or 6.
  static bool CanRequestTRByLocalTime();
  bool CanRequestDailyTR() const { return CanRequestTRByLocalTime(); }

 private:
  Data::Types::TMarketStatusData FMarketStatusData;  // cleared at creation
  Data::Types::TMarketTimeType FMarketTimeType = Data::Types::TMarketTimeType::mtUndefined;
  platform::TDateTime FMarketTimeServerTime = 0;
  Data::Types::TMarketTimeData FMarketTimeData;
};

// Created on first use, freed at program end.
TGlobalData& GlobalData();

// How long a changed price, volume or average stays highlighted in the list views, in ms: 1250
// until the member login's answer sets it, never below 1000 after that. User-interface thread.
inline constexpr int kDefaultPriceHighlightIntervalMs = 1250;
inline constexpr int kMinPriceHighlightIntervalMs = 1000;
int PriceHighlightIntervalMs();
// Takes the larger of the value and kMinPriceHighlightIntervalMs.
void SetPriceHighlightIntervalMs(int value);
