#pragma once
// The wire of the update service of the maker's application server, an interface-based JSON
// service under a model root ("_TAVU"): GET "/<root>/timestamp" answers the server's time as a
// number in text; POST "/<root>/UpdateHttpService.CheckUpdate2" takes the inputs as a JSON array
// (["TAVU","1.14.11.0"]) and answers {"result":[UpdateNeeded,DownUrl,NoticeUrl,OutJson]} or
// {"errorCode":N,"errorText":"..."}. The readers take outside input: they never throw and refuse
// every answer of another shape. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"

// "http://<host>:<port>/<root>/<path>".
std::string UpdateServiceUrl(const std::string& host, int port, const std::string& modelRoot,
                             std::string_view path);
inline constexpr std::string_view kUpdateTimestampPath = "timestamp";
inline constexpr std::string_view kCheckUpdate2Path = "UpdateHttpService.CheckUpdate2";

// The body of the CheckUpdate2 call.
std::string CheckUpdate2Request(const std::string& clientName, const std::string& clientVersion);

// The time stamp answer: digits, blanks around them allowed.
bool ReadServerTimestamp(std::string_view body, int64_t& value);

struct TCheckUpdate2Answer {
  enum class TKind { Result, Error, Malformed };

  TKind Kind = TKind::Malformed;
  // Kind Result: the four outputs.
  bool UpdateNeeded = false;
  std::string DownUrl;
  std::string NoticeUrl;
  std::string OutJson;
  // Kind Error: what the service said.
  int64_t ErrorCode = 0;
  std::string ErrorText;
};

// A "result" of fewer than four elements, or elements of other kinds (a Boolean and three texts),
// is Malformed, as is anything that is not a JSON object.
TCheckUpdate2Answer ReadCheckUpdate2Answer(std::string_view body);

// What OutJson carries. A text that is not a JSON object reads as an empty object.
struct TUpdateOutJson {
  // "UpdateFileSize": 0 when absent, negative or not an integer.
  int64_t UpdateFileSize = 0;
  // "ServerTime" (ISO 8601, local unless a zone is given); none when absent or unreadable.
  std::optional<platform::TDateTime> ServerTime;
};

TUpdateOutJson ReadUpdateOutJson(std::string_view outJson);
