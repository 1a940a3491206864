/*
 * Fills execution records and keeps a stock's list of them, newest at index 0. The text setters
 * store the raw text and derive a second value from it, skipping both when the text is unchanged.
 * Insert and Remove can destroy records, so a pointer from Items may dangle after either.
 */
#include "app/brokers/kyobo/data_chekyeol.h"

#include <algorithm>

#include "app/brokers/kyobo/kyobo_utils.h"

namespace OpenApi::Libs::Kyobo::Data::Chekyeol {

namespace {

// Gives 0 to 99, or -1 unless both characters are digits; the caller ensures at + 1 is inside the
// text.
int PairAt(const std::string& text, size_t at) {
  const char a = text[at];
  const char b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

}  // namespace

void TChekyeol::Assign(const TChekyeol& source) {
  TChekyeols* owner = FOwner;
  const TDateTime cheDateTime = FCheDateTime;
  // This also overwrites the three members saved above, hence the restore.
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
  // "093015" becomes today at 09:30:15.
  FCheDateTime = platform::Date() + time;
  return true;
}

void TChekyeol::SetSign(const std::string& value) {
  if (value == FSign) return;
  FSign = value;
  FSignSymbol = Utils::TUtils::GetChangeGBSymbol(value);
}

void TChekyeols::Insert(std::unique_ptr<TChekyeol> item) {
  if (!item) return;
  item->FOwner = this;
  FList.insert(FList.begin(), std::move(item));
  if (FList.size() > kMaxCount) FList.pop_back();
}

// Matches by address, so null or another list's item removes nothing.
void TChekyeols::Remove(const TChekyeol* item) {
  std::erase_if(FList, [item](const auto& owned) { return owned.get() == item; });
}

TChekyeol* TChekyeols::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FList[static_cast<size_t>(index)].get();
}

}  // namespace OpenApi::Libs::Kyobo::Data::Chekyeol
