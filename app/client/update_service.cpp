/*
 * Builds the addresses and request body for the update service and turns its answers into plain
 * structures. The readers parse without exceptions and check the kind of a value before reading
 * it, so a wrong shape ends as false, Malformed or a default. CheckUpdate2's OutJson is itself
 * JSON inside a string and needs the second reader.
 */
#include "app/client/update_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

#include "platform/text.h"

namespace {

using json = nlohmann::json;

constexpr size_t kResultCount = 4;

// Unreadable text gives a discarded value, which is not an object, so the callers' is_object test
// covers syntax errors too.
json Parse(std::string_view text) {
  return json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace

std::string UpdateServiceUrl(const std::string& host, int port, const std::string& modelRoot,
                             std::string_view path) {
  return "http://" + host + ":" + std::to_string(port) + "/" + modelRoot + "/" + std::string(path);
}

// Bytes that are not valid UTF-8 are replaced in the output; by default dump would throw on them.
std::string CheckUpdate2Request(const std::string& clientName, const std::string& clientVersion) {
  return json::array({clientName, clientVersion}).dump(-1, ' ', false,
                                                       json::error_handler_t::replace);
}

bool ReadServerTimestamp(std::string_view body, int64_t& value) {
  const std::string text = platform::Trim(body);
  // Eighteen digits reach at most 999999999999999999, which fits int64_t, so the loop below cannot
  // overflow. A sign is refused like other non-digits, and value stays untouched on failure.
  if (text.empty() || text.size() > 18) return false;
  int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  value = result;
  return true;
}

TCheckUpdate2Answer ReadCheckUpdate2Answer(std::string_view body) {
  TCheckUpdate2Answer answer;
  const json jo = Parse(body);
  if (!jo.is_object()) return answer;

  const auto error = jo.find("errorCode");
  // An errorCode decides the answer even when a result is present. One that is not an integer
  // leaves it Malformed.
  if (error != jo.end()) {
    if (!error->is_number_integer()) return answer;
    answer.Kind = TCheckUpdate2Answer::TKind::Error;
    answer.ErrorCode = error->get<int64_t>();
    const auto text = jo.find("errorText");
    if (text != jo.end() && text->is_string()) answer.ErrorText = text->get<std::string>();
    return answer;
  }

  const auto result = jo.find("result");
  if (result == jo.end() || !result->is_array() || result->size() < kResultCount) return answer;
  const json& ja = *result;
  // The four kinds are checked before the first field is set, so a Malformed answer is never half
  // filled. Elements after the fourth are ignored.
  if (!ja[0].is_boolean() || !ja[1].is_string() || !ja[2].is_string() || !ja[3].is_string()) {
    return answer;
  }
  answer.Kind = TCheckUpdate2Answer::TKind::Result;
  answer.UpdateNeeded = ja[0].get<bool>();
  answer.DownUrl = ja[1].get<std::string>();
  answer.NoticeUrl = ja[2].get<std::string>();
  answer.OutJson = ja[3].get<std::string>();
  return answer;
}

TUpdateOutJson ReadUpdateOutJson(std::string_view outJson) {
  TUpdateOutJson out;
  const json jo = Parse(outJson);
  if (!jo.is_object()) return out;

  const auto size = jo.find("UpdateFileSize");
  if (size != jo.end()) {
    // The parser keeps non-negative integers as unsigned. A value above the int64_t maximum leaves
    // the size at 0, which the download takes as unknown.
    if (size->is_number_unsigned()) {
      const auto value = size->get<uint64_t>();
      if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        out.UpdateFileSize = static_cast<int64_t>(value);
      }
    } else if (size->is_number_integer()) {
      // Only negative numbers get here, and they become 0.
      out.UpdateFileSize = std::max<int64_t>(size->get<int64_t>(), 0);
    }
  }

  const auto time = jo.find("ServerTime");
  if (time != jo.end() && time->is_string()) {
    // Read as local time, to match the local clock readings that TUpdateClient compares it with.
    out.ServerTime = platform::ISO8601ToDate(time->get_ref<const std::string&>(),
                                             /*returnUTC=*/false);
  }
  return out;
}
