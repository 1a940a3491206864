#pragma once
// What the simulated broker's source files share: the notice offsets, limits and feed fields,
// the conversions of field values, and the error and notice texts. Only the stand-in's own
// sources include it; nothing here keeps state.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/message_windows.h"
#include "standins/quorelapi/sim_values.h"

namespace quorel_sim {

// The scenario built into the library (default_scenario.json).
const char* DefaultScenarioJson();

// Posted to the library's own window: deliver the pending notice whose id is wParam.
inline constexpr platform::UINT kDeliverMessage = platform::WM_USER + 1;
// Notice offsets from the message base given at QZA_Initial.
inline constexpr uint32_t kSystemMessage = 2;
inline constexpr uint32_t kLoginMessage = 3;
inline constexpr uint32_t kLogoutMessage = 4;
inline constexpr uint32_t kErrorMessage = 5;
inline constexpr uint32_t kDataMessage = 6;
inline constexpr uint32_t kRealDataMessage = 7;
inline constexpr int32_t kLoginSuccess = 2;
inline constexpr int32_t kAllMarkets = 3;  // the code lists of every market at once
inline constexpr int32_t kLoginFailure = 1;
// Replies and error texts kept per request id until released; the oldest go first beyond this.
inline constexpr size_t kMaxKeptPerRequest = 512;
inline constexpr int32_t kMaxRow = 100000;
// The certificate password of the developer tools' simulation entries (a setting of theirs with
// this default), taken as a simulation server takes it.
inline constexpr std::string_view kDummyCertPassword = "90817263";
// The real-time feed clock of registered AUTO ids, on the library's own window. Its timer id lies
// above every notice id.
inline constexpr uintptr_t kFeedTimerId = uintptr_t{1} << 40;
inline constexpr int32_t kFeedIntervalMs = 1000;
// Fields that carry a price level of the stock (the base and limit prices and the closes of a
// chart too): moved with the code list's price when a feed or reply is made over to another stock.
// Differences (debi) and rates stay as written.
inline constexpr std::string_view kPriceFields[] = {
    "curjuka", "startjuka", "highjuka", "lowjuka",      "medohoka",     "mesuhoka", "expectjuka",
    "price",   "upjuka",    "downjuka", "standardjuka", "prevlastjuka", "lastjuka", "close"};
inline constexpr std::string_view kTimeFields[] = {"time", "time2"};

// The error texts by error code, as QZA_GetErrorMessage gives them.
const std::map<int32_t, const char*>& ErrorTexts();

bool IsIntegerText(std::string_view text);
Field NumberField(int64_t value);
Field NumberField(double value);
Field TextField(std::string text);
Field FromJson(const nlohmann::json& value);
nlohmann::json ToJson(const Field& field);
Row ParseRow(const nlohmann::json& object);
// The first current price ("curjuka") of the blocks, a number or a text of digits; 0 for none.
int64_t FirstCurrentPrice(const TrData& data);
// Makes blocks written for another stock over to the stock `code`: its code fields ("jongcode")
// name it, and every positive price level (kPriceFields, numbers and texts of digits alike) moves
// by `shift`.
void MakeOverToStock(TrData& data, std::string_view code, int64_t shift);

// "HH:MM:SS" and HHMMSS of the simulated broker's clock (the process's local time).
std::string TimeText();
int64_t TimeNumber();

std::string SideText(bool buy);
// The keys of a ";"-separated list, trimmed; one empty key for a list without any.
std::vector<std::string> SplitKeys(const std::string& keys);

}  // namespace quorel_sim
