#pragma once
// The program's synchronous HTTP calls (libcurl): GET as text, GET into a buffer or file body,
// HEAD, POST of a file. Each call makes its own connection and blocks the calling thread until
// the answer or a time-out, so the user-interface thread never calls them: a worker does and
// posts the result to the loop. Only http and https addresses are fetched (redirects too).
// Nothing here throws or logs; a call that got no answer says so in its THttpResult.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

// The text encodings a body may be decoded with; ANSI is the system's code page, CP949.
enum class TTextEncoding { UTF8, ANSI };

// -1: the client's default time-outs (kHttpDefaultTimeoutMs for the connection and for the wait
// for data).
inline constexpr int kHttpDefaultTimeout = -1;
inline constexpr int kHttpDefaultTimeoutMs = 60000;

struct THttpResult {
  // An answer arrived (any status). False when the connection or the transfer failed, timed out
  // or was stopped: the case where the caller must report a failure.
  bool Responded = false;
  int StatusCode = 0;  // the final answer's status (after redirects); 0 without an answer
  std::string Error;   // why no answer arrived

  bool Failed() const { return !Responded; }
  bool IsOk() const { return Responded && StatusCode == 200; }
};

// One GET of url with the headers "Content-Type: text/html; charset=utf-8", "Referer" (when
// not empty), "Pragma: no-cache" and "Expires: 0". timeoutMs, unless -1, is the connection time-out
// and the longest wait for data. text is cleared first; on status 200 it is the body decoded
// with encoding, or as CP949 when the body is not valid in that encoding (CP949 decoding replaces
// invalid bytes by U+FFFD and never fails). Any other status leaves it empty. A stop request
// ends the transfer within about a second, as a failure.
THttpResult HttpGetText(const std::string& url, TTextEncoding encoding, const std::string& referer,
                        std::string& text, int timeoutMs, std::stop_token stop = {});

// One GET with the "Referer" header (when not empty): on status 200 content holds the body,
// otherwise (and without an answer) it is empty. Nothing for a null content.
THttpResult HttpGetStream(const std::string& url, std::string* content, const std::string& referer);

// HttpGetStream, and on status 200 fileName is the text after "filename=" of the answer's
// "Content-Disposition" header when that text occurs there exactly once (quotes kept); otherwise
// fileName is empty.
THttpResult HttpGetFile(const std::string& url, std::string* content, std::string& fileName,
                        const std::string& referer);

// One HEAD. A stop request ends it within about a second, as a failure.
THttpResult HttpHead(const std::string& url, std::stop_token stop = {});
// One HEAD: true exactly when an answer with status 200 arrives.
bool HttpUrlExists(const std::string& url);

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

// POSTs the bytes of file with the extra headers under basic authentication sent with the first
// request (the password goes nowhere else). responseText is cleared first; on status 200 it is
// the body as UTF-8 (invalid bytes become U+FFFD). A file that cannot be read, or a header name
// or value with a line break, fails without a request.
THttpResult HttpPostFile(const std::string& url, const THttpHeaders& headers,
                         const std::filesystem::path& file, const std::string& userName,
                         const std::string& password, std::string& responseText);

// One POST of body with "Content-Type: contentType". responseBody is the answer's body whatever
// its status (services answer their errors in the body), empty without an answer. timeoutMs as
// for HttpGetText. A content type with a line break fails without a request.
THttpResult HttpPostText(const std::string& url, const std::string& contentType,
                         const std::string& body, std::string& responseBody, int timeoutMs,
                         std::stop_token stop = {});

// A transfer whose body is handed on block by block as it arrives instead of being kept.
struct THttpStreamRequest {
  std::string Url;
  // Sent as the body of a POST with "Content-Type: application/x-www-form-urlencoded" when not
  // empty; a GET otherwise.
  std::string PostQuery;
  std::string Referer;
  std::string Agent;
  // Basic authentication when UserName is not empty.
  std::string UserName;
  std::string Password;
  // Asks caches on the way for a fresh copy ("Pragma: no-cache", "Cache-Control: no-cache").
  bool NoCache = true;
  int TimeoutMs = kHttpDefaultTimeout;
};

// What the answer announced before its body: its status and its content length (-1 without one).
struct THttpStreamHead {
  int StatusCode = 0;
  int64_t ContentLength = -1;
  std::string ContentType;  // the answer's "Content-Type", empty without one
};

// A block of the body; false stops the transfer, which then fails.
using THttpStreamReceiver = std::function<bool(const THttpStreamHead& head, std::string_view block)>;

struct THttpStreamResult : THttpResult {
  THttpStreamHead Head;
};

// Runs the transfer, handing every block of the body (of any status) to receive on the calling
// thread. A stop request ends it within about a second, as a failure.
THttpStreamResult HttpStream(const THttpStreamRequest& request, const THttpStreamReceiver& receive,
                             std::stop_token stop = {});
