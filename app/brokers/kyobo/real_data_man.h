#pragma once
// Turns the Kyobo control's real-time records into program objects and events (TRealDataMan,
// RealDataMan()): stock executions (type 20) into TChekyeol, order books (21) into the shared
// book registry, market-operation notices (151) into a market status, and the account's order
// notices (160, 162, 163) into JSON event objects. Records are code page 949 bytes read by offset
// inside their bounds. User-interface thread only; the objects handed to a handler live for the
// call.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "app/broker/open_api_libs_types.h"
#include "app/brokers/kyobo/comm_agent_links.h"

namespace OpenApi::Libs::Kyobo::Data::Chekyeol {
class TChekyeol;
}

namespace OpenApi::Libs::Kyobo::RealData::Man {

using Data::Chekyeol::TChekyeol;
using OpenApi::Libs::Types::THogaLinesChangeEvent;
using OpenApi::Libs::Types::TMarketStatusEx;

using TRealDataEvent = std::function<void(int eventId, const nlohmann::ordered_json& dataJO)>;
using TRealDataChekyeolEvent =
    std::function<void(const std::string& itemCode, const TChekyeol& chekyeol)>;
using TRealDataMarketStatusEvent = std::function<void(TMarketStatusEx marketStatus)>;
using TRealDataOrderRequest = std::function<void(
    const std::string& acctNo, const std::string& itemCode, const nlohmann::ordered_json& jo)>;

// Registered with the control wrapper while it lives, which hands it every real-time record.
class TRealDataMan final : public CustomCommAgent::TKyoboRealDataLink {
 public:
  TRealDataMan();
  ~TRealDataMan();
  TRealDataMan(const TRealDataMan&) = delete;
  TRealDataMan& operator=(const TRealDataMan&) = delete;

  // One real-time message: the code it was registered for, its type and its record's bytes.
  void ProcessResponse(const std::string& stockCode, int realType,
                       std::string_view realData) override;

  TMarketStatusEx MarketStatus() const { return FMarketStatus; }

  void SetOnRealDataEvent(TRealDataEvent handler) { FOnRealDataEvent = std::move(handler); }
  void SetOnRealDataChekyeol(TRealDataChekyeolEvent handler) {
    FOnRealDataChekyeol = std::move(handler);
  }
  void SetOnHogaLinesChange(THogaLinesChangeEvent handler) {
    FOnHogaLinesChange = std::move(handler);
  }
  void SetOnMarketStatusChanged(TRealDataMarketStatusEvent handler) {
    FOnMarketStatusChanged = std::move(handler);
  }
  void SetOnRealDataOrderRequest(TRealDataOrderRequest handler) {
    FOnRealDataOrderRequest = std::move(handler);
  }

 private:
  void ProcessChekyeol(const std::string& stockCode, std::string_view data);
  void ProcessHoga(const std::string& stockCode, std::string_view data);
  void ProcessMarketOperation(const std::string& stockCode, int realType, std::string_view data);
  void ProcessOrderAccepted(const std::string& stockCode, int realType, std::string_view data);
  void ProcessOrderExecuted(const std::string& stockCode, int realType, std::string_view data);
  void ProcessRealS28(std::string_view data);
  void ProcessOrderProcessed(std::string_view data);

  bool FIsDestroying = false;
  TMarketStatusEx FMarketStatus = TMarketStatusEx::msNone;
  TRealDataEvent FOnRealDataEvent;
  TRealDataChekyeolEvent FOnRealDataChekyeol;
  THogaLinesChangeEvent FOnHogaLinesChange;
  TRealDataMarketStatusEvent FOnMarketStatusChanged;
  TRealDataOrderRequest FOnRealDataOrderRequest;
};

TRealDataMan& RealDataMan();

}  // namespace OpenApi::Libs::Kyobo::RealData::Man
