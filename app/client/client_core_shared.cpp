/*
 * Splits a received data array by position and passes its parts to the typed overload of the same
 * name, chosen by the leading int. The typed bodies are empty, so beyond the conversions the list
 * form alone has a further step, its log line. Array forms check the element count before they
 * index, and both channel ids pass through unchanged.
 */
#include "app/client/client_core_shared.h"

#include <nlohmann/json.hpp>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/my_log.h"
#include "platform/singletons.h"

namespace {

constexpr char kLogDataItems[] =
    "======> 데이터 수신|DataName=%s|DataId=%d|Data.Count=%d|Count=%d";
constexpr char kTagDataItems[] = "범용데이터";

// This object keeps no lists, so no DataId has a name here.
constexpr char kNoDataName[] = "";

// Anything but an array counts as 0, so the length checks below also turn away null and objects.
int ArraySize(const TJsonArray& ja) { return ja.is_array() ? static_cast<int>(ja.size()) : 0; }

}  // namespace

void TClientCoreShared::ProcessDataItems(int, const TJsonArray&, const std::string&,
                                         const std::string&) {}

void TClientCoreShared::ProcessDataItem(int, const std::string&, const TJsonArray&, int,
                                        const std::string&, const std::string&) {}

void TClientCoreShared::ProcessDataItemChange(int, const std::string&, TItemChangeType,
                                              const TJsonArray&, const std::string&,
                                              const std::string&) {}

void TClientCoreShared::ProcessDataItems(const TJsonArray& dataJA, const std::string& toChannelId,
                                         const std::string& fromChannelId) {
  // With [7] the size is 1 and the call ends here, before dataJA[1] would read past the end.
  if (ArraySize(dataJA) < 2) return;
  const int dataId = JsonToInt(dataJA[0]);
  const TJsonArray& itemsJA = dataJA[1];
  ProcessDataItems(dataId, itemsJA, toChannelId, fromChannelId);
  // Data.Count is the outer size and Count the inner one: [7, [a, b, c]] logs 2 and 3.
  MyDebug().DebugOutput(kLogDataItems, {kNoDataName, dataId, ArraySize(dataJA), ArraySize(itemsJA)}, false,
                        true, {"", kTagDataItems});
}

void TClientCoreShared::ProcessDataItem(const TJsonArray& dataJA, const std::string& toChannelId,
                                        const std::string& fromChannelId) {
  if (ArraySize(dataJA) < 4) return;
  ProcessDataItem(JsonToInt(dataJA[0]), JsonToText(dataJA[1]), dataJA[2], JsonToInt(dataJA[3]),
                  toChannelId, fromChannelId);
}

void TClientCoreShared::ProcessDataItemChange(const TJsonArray& dataJA,
                                              const std::string& toChannelId,
                                              const std::string& fromChannelId) {
  if (ArraySize(dataJA) < 4) return;
  // The item sits last here, at index 3 after the change type, while ProcessDataItem takes it from
  // index 2.
  ProcessDataItemChange(JsonToInt(dataJA[0]), JsonToText(dataJA[1]),
                        static_cast<TItemChangeType>(JsonToInt(dataJA[2])), dataJA[3],
                        toChannelId, fromChannelId);
}

TClientCoreShared& ClientCoreShared() { return platform::Singleton<TClientCoreShared>::Instance(); }
