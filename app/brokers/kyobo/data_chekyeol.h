#pragma once
// One stock execution of the real-time feed (TChekyeol) and a stock's ten newest executions
// (TChekyeols). User-interface thread; a list owns the executions it holds.

#include <memory>
#include <string>
#include <vector>

#include "app/brokers/kyobo/data_common.h"
#include "platform/date_time.h"

namespace OpenApi::Libs::Kyobo::Data::Chekyeol {

using Common::TChekyeolGb;
using Common::TChekyeolType;
using Common::TJangGb;
using Common::TValueEx;
using platform::TDateTime;

class TChekyeols;

class TChekyeol {
 public:
  explicit TChekyeol(TChekyeols* owner = nullptr) : FOwner(owner) {}

  // Every field except the owner, FCheDateTime and FChekyeolType.
  void Assign(const TChekyeol& source);

  const std::string& CheTime() const { return FCheTime; }
  // A different text is stored; one of more than five characters also sets FCheDateTime to
  // today plus its HH, MM and SS pairs. False (FCheDateTime left as it was) when those are no
  // valid time of day.
  bool SetCheTime(const std::string& value);
  const std::string& Sign() const { return FSign; }
  // A different text is stored with its symbol.
  void SetSign(const std::string& value);

  TChekyeols* FOwner;
  TValueEx FWAvrg;
  TValueEx FLow;
  std::string FTimeGb;
  TValueEx FPrice;
  std::string FSign;
  std::string FCheTime;
  TJangGb FJangGB = TJangGb::jgbPredict;
  TValueEx FOpen;
  TValueEx FHigh;
  TValueEx FChange;
  TValueEx FBidHo1;
  int64_t FValue = 0;   // trade amount
  int64_t FVolume = 0;  // accumulated volume
  TValueEx FDrate;
  TChekyeolGb FCGubun = TChekyeolGb::cgNone;
  TValueEx FCVolume;
  TValueEx FOfferHo1;
  int64_t FOfferVol1 = 0;
  TValueEx FCPower;
  TValueEx FBidPower;
  int64_t FBidVol1 = 0;
  TValueEx FVolDrate;
  std::string FSignSymbol;
  bool FIsProcessed = false;
  TDateTime FCheDateTime = 0;
  TChekyeolType FChekyeolType = TChekyeolType::ctNone;
};

class TChekyeols {
 public:
  static constexpr int kMaxCount = 10;

  explicit TChekyeols(std::string stockCode) : FStockCode(std::move(stockCode)) {}

  const std::string& StockCode() const { return FStockCode; }
  // An execution owned by the list, not inserted.
  std::unique_ptr<TChekyeol> New() { return std::make_unique<TChekyeol>(this); }
  // First in the list; the oldest beyond ten is freed.
  void Insert(std::unique_ptr<TChekyeol> item);
  void Remove(const TChekyeol* item);
  void Clear() { FList.clear(); }
  int Count() const { return static_cast<int>(FList.size()); }
  TChekyeol* Items(int index) const;
  TChekyeol* FirstItem() const { return Items(0); }

 private:
  std::vector<std::unique_ptr<TChekyeol>> FList;  // newest first
  std::string FStockCode;
};

}  // namespace OpenApi::Libs::Kyobo::Data::Chekyeol
