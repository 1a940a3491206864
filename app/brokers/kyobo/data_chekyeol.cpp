#include "app/brokers/kyobo/data_chekyeol.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/brokers/kyobo/kyobo_utils.h"

namespace OpenApi::Libs::Kyobo::Data::Chekyeol {

namespace {

int PairAt(const std::string& text, size_t at) {
  const char a = text[at];
  const char b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

nlohmann::ordered_json ValueJson(const TValueEx& v) {
  return {{"valueI", v.FValueI},       {"valueD", v.FValueD},
          {"isChanged", v.FIsChanged}, {"signType", static_cast<int>(v.FSignType)},
          {"oldValueD", v.FOldValueD}, {"oldValueI", v.FOldValueI}};
}

}  // namespace

void TChekyeol::Assign(const TChekyeol& source) {
  TChekyeols* owner = FOwner;
  const TDateTime cheDateTime = FCheDateTime;
  const TChekyeolType chekyeolType = FChekyeolType;
  *this = source;
  FOwner = owner;
  FCheDateTime = cheDateTime;
  FChekyeolType = chekyeolType;
}

bool TChekyeol::SetCheTime(const std::string& value) {
  if (value == FCheTime) return true;
  FCheTime = value;
  if (value.size() <= 5) return true;
  const int hour = PairAt(value, 0);
  const int minute = PairAt(value, 2);
  const int second = PairAt(value, 4);
  TDateTime time = 0;
  if (hour < 0 || minute < 0 || second < 0 ||
      !platform::TryEncodeTime(hour, minute, second, 0, time)) {
    return false;
  }
  FCheDateTime = platform::Date() + time;
  return true;
}

void TChekyeol::SetSign(const std::string& value) {
  if (value == FSign) return;
  FSign = value;
  FSignSymbol = Utils::TUtils::GetChangeGBSymbol(value);
}

std::string TChekyeol::AsJsonText() const {
  nlohmann::ordered_json jo = {
      {"wAvrg", ValueJson(FWAvrg)},
      {"low", ValueJson(FLow)},
      {"timeGb", FTimeGb},
      {"price", ValueJson(FPrice)},
      {"sign", FSign},
      {"cheTime", FCheTime},
      {"jangGB", static_cast<int>(FJangGB)},
      {"open", ValueJson(FOpen)},
      {"high", ValueJson(FHigh)},
      {"change", ValueJson(FChange)},
      {"bidHo1", ValueJson(FBidHo1)},
      {"value", FValue},
      {"volume", FVolume},
      {"drate", ValueJson(FDrate)},
      {"cGubun", static_cast<int>(FCGubun)},
      {"cVolume", ValueJson(FCVolume)},
      {"offerHo1", ValueJson(FOfferHo1)},
      {"offerVol1", FOfferVol1},
      {"cPower", ValueJson(FCPower)},
      {"bidPower", ValueJson(FBidPower)},
      {"bidVol1", FBidVol1},
      {"volDrate", ValueJson(FVolDrate)},
      {"signSymbol", FSignSymbol},
      {"isProcessed", FIsProcessed},
      {"cheDateTime", platform::DateToISO8601(platform::LocalToUniversal(FCheDateTime))},
      {"chekyeolType", static_cast<int>(FChekyeolType)},
  };
  return jo.dump();
}

void TChekyeols::Insert(std::unique_ptr<TChekyeol> item) {
  if (!item) return;
  item->FOwner = this;
  FList.insert(FList.begin(), std::move(item));
  if (FList.size() > kMaxCount) FList.pop_back();
}

void TChekyeols::Remove(const TChekyeol* item) {
  std::erase_if(FList, [item](const auto& owned) { return owned.get() == item; });
}

TChekyeol* TChekyeols::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FList[static_cast<size_t>(index)].get();
}

}  // namespace OpenApi::Libs::Kyobo::Data::Chekyeol
