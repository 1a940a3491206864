/*
 * Sends HTTP requests through libcurl, blocking the calling thread until the transfer ends. The
 * public functions fill a TRequest and pass it to Perform, which runs it on a new curl handle and
 * returns a TResponse. While it runs, WriteBody and Progress share one TTransferState: the first
 * stores the body or feeds it to a receiver, the second ends the transfer on a stop request or a
 * stall. TRequest points to strings it does not own, so these must live until Perform returns. An
 * answer with an error status is still a completed transfer, and callers look at the result to
 * tell the two apart.
 */
#include "app/net/http_utils.h"

#include "platform/files.h"
#include "platform/text.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

// One redirect more makes curl fail, and Perform then reports an error instead of a status.
constexpr long kMaxRedirects = 5;
// Set for the first address and for redirects alike, so that a server cannot redirect a request to
// a scheme such as file.
constexpr char kAllowedProtocols[] = "http,https";

// curl's global setup has to come before the first handle. call_once makes threads that arrive
// together wait until it is done.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The pointers are borrowed. Perform reads postBody for a Post and password whenever userName is
// set without checking them, so they must be set together.
struct TRequest {
  std::string url;
  enum class Method { Get, Head, Post } method = Method::Get;
  std::vector<std::string> headers;  // "Name: value" lines
  const std::string* postBody = nullptr;
  // Serves both as the connection time-out and as the longest silence allowed, not as a limit on
  // the whole transfer. A negative value means the default.
  int timeoutMs = kHttpDefaultTimeoutMs;
  std::stop_token stop;
  const std::string* userName = nullptr;  // basic authentication, sent preemptively
  const std::string* password = nullptr;
  bool wantDisposition = false;
  const std::string* agent = nullptr;
  // The body goes here block by block instead of into TResponse::body.
  const THttpStreamReceiver* receive = nullptr;
};

struct TResponse {
  THttpResult result;
  std::string body;
  std::string contentDisposition;
  THttpStreamHead head;
};

// What the callbacks of one transfer share.
struct TTransferState {
  std::string* body;
  std::stop_token stop;
  int stallMs;
  Clock::time_point lastActivity;
  CURL* handle = nullptr;
  const THttpStreamReceiver* receive = nullptr;
  THttpStreamHead* head = nullptr;
  // Keeps ReadHead to one reading per transfer.
  bool headRead = false;
  // The byte counts at the last movement; lastActivity holds its time.
  curl_off_t lastDown = 0;
  curl_off_t lastUp = 0;
  // These flags keep the real reason for an abort, because curl itself only reports that a
  // callback or a write failed.
  bool stalled = false;
  bool stopped = false;
  bool refused = false;  // the receiver stopped the transfer
};

// Runs at the first body block when there is a receiver, and again from Perform after success. The
// second call does the work for answers without a body and for those collected in a string;
// otherwise the flag makes it do nothing.
void ReadHead(TTransferState& state) {
  if (state.headRead) return;
  state.headRead = true;
  long status = 0;
  curl_easy_getinfo(state.handle, CURLINFO_RESPONSE_CODE, &status);
  // curl reports -1 when the server gave no length, so a receiver must not take the value as a
  // size unchecked.
  curl_off_t length = -1;
  curl_easy_getinfo(state.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  state.head->StatusCode = static_cast<int>(status);
  state.head->ContentLength = length;
  // The text belongs to the curl handle, so it is copied; null means that the answer had no
  // content type.
  const char* contentType = nullptr;
  curl_easy_getinfo(state.handle, CURLINFO_CONTENT_TYPE, &contentType);
  if (contentType != nullptr) state.head->ContentType = contentType;
}

// curl expects the full byte count back. The data has no terminating zero and may contain zeros,
// so the length is always passed along.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TTransferState*>(user);
  const size_t bytes = size * count;
  if (state->receive == nullptr) {
    state->body->append(data, bytes);
    return bytes;
  }
  ReadHead(*state);
  // The receiver runs inside the transfer, and a slow one holds it up. It also gets the body of an
  // error answer, so it has to look at the status in the head.
  if (!(*state->receive)(*state->head, std::string_view(data, bytes))) {
    state->refused = true;
    return 0;  // any other count ends the transfer with a write error
  }
  return bytes;
}

// Ends the transfer on a stop request, and when no byte moved for the response time-out (the
// connection time-out is curl's own).
int Progress(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) {
  auto* state = static_cast<TTransferState*>(user);
  // curl calls this about once a second even when nothing moves, so a stop request takes effect
  // without waiting for data. A non-zero return aborts the transfer.
  if (state->stop.stop_requested()) {
    state->stopped = true;
    return 1;
  }
  const Clock::time_point now = Clock::now();
  // Movement in either direction counts, so a long upload is not taken for a stall.
  if (downNow != state->lastDown || upNow != state->lastUp) {
    state->lastDown = downNow;
    state->lastUp = upNow;
    state->lastActivity = now;
    return 0;
  }
  // With a limit of 5000 ms and the last byte at 12 s, the first call after 17 s ends the
  // transfer. The clock starts in Perform, so waiting for the first byte counts too.
  if (now - state->lastActivity > std::chrono::milliseconds(state->stallMs)) {
    state->stalled = true;
    return 1;
  }
  return 0;
}

// A line break inside a header value would start another header, and a zero byte would cut the
// value short when it is passed on as a C string.
bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos || text.find('\0') != text.npos;
}

TResponse Perform(const TRequest& request) {
  TResponse response;
  GlobalInit();
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) {
    response.result.Error = "The HTTP client could not be created";
    return response;
  }
  CURL* h = curl.get();
  const int timeoutMs = request.timeoutMs < 0 ? kHttpDefaultTimeoutMs : request.timeoutMs;
  // The values follow the order of the first four fields, so reordering those fields means
  // changing this line.
  TTransferState state{&response.body, request.stop, timeoutMs, Clock::now()};
  state.handle = h;
  state.receive = request.receive;
  state.head = &response.head;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  // Keeps curl from using signals for its time-outs, which does not suit a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  // When following a 301, 302 or 303, curl turns a POST into a GET, so the body does not reach the
  // new address.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
  // curl leaves progress calls off by default; without this line neither stop requests nor stalls
  // would be noticed.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
  if (request.agent && !request.agent->empty()) {
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.agent->c_str());
  }

  std::unique_ptr<curl_slist, SListDeleter> headers;
  for (const std::string& line : request.headers) {
    curl_slist* appended = curl_slist_append(headers.get(), line.c_str());
    // On failure the old list is untouched and still owned by headers, which frees it on return.
    if (!appended) {
      response.result.Error = "The request headers could not be built";
      return response;
    }
    // Appending to a list returns the same head, so ownership is given up first. A plain reset
    // would free the list that was just extended.
    headers.release();
    headers.reset(appended);
  }
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  switch (request.method) {
    case TRequest::Method::Get:
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
      break;
    case TRequest::Method::Head:
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
      break;
    case TRequest::Method::Post:
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      // curl does not copy the body; it reads the caller's string while sending. The explicit size
      // lets the body contain zero bytes.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.postBody->data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.postBody->size()));
      break;
  }
  if (request.userName) {
    // With Basic as the only method, curl sends the credentials in the first request instead of
    // waiting for a 401.
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(h, CURLOPT_USERNAME, request.userName->c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, request.password->c_str());
  }

  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    // Part of a body must not pass for a whole one.
    response.body.clear();
    // The flags come before curl's own text, which would only mention an aborted callback or a
    // failed write.
    if (state.stopped) {
      response.result.Error = "The request was stopped";
    } else if (state.refused) {
      response.result.Error = "The receiver stopped the transfer";
    } else if (state.stalled) {
      response.result.Error = "No data arrived within " + std::to_string(timeoutMs) + " ms";
    } else {
      // curl does not fill the buffer for every error, so the general text for the code stands in.
      response.result.Error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
    }
    return response;
  }
  ReadHead(state);
  // A 404 gets here too: Responded says that an answer came, StatusCode what it was.
  response.result.Responded = true;
  response.result.StatusCode = response.head.StatusCode;
  if (request.wantDisposition) {
    curl_header* header = nullptr;
    // Index 0 takes the first such header and -1 the last request, so after redirects the final
    // answer counts.
    if (curl_easy_header(h, "Content-Disposition", 0, CURLH_HEADER, -1, &header) == CURLHE_OK &&
        header && header->value) {
      response.contentDisposition = header->value;
    }
  }
  return response;
}

// A body expected as UTF-8 that is not valid UTF-8 is read as CP949, as is any body with another
// encoding asked for. The check needs the complete body, since a block may end inside a character.
std::string DecodeBody(const std::string& body, TTextEncoding encoding) {
  if (encoding == TTextEncoding::UTF8 && platform::IsValidUtf8(body)) return body;
  return platform::Cp949ToUtf8(body);
}

// A referer with a line break is left out without an error; HttpStream checks for one beforehand
// because it reports it instead.
TRequest GetRequest(const std::string& url, const std::string& referer) {
  TRequest request;
  request.url = url;
  if (!referer.empty() && !HasLineBreak(referer)) request.headers.push_back("Referer: " + referer);
  return request;
}

}  // namespace

THttpResult HttpGetText(const std::string& url, TTextEncoding encoding, const std::string& referer,
                        std::string& text, int timeoutMs, std::stop_token stop) {
  // Cleared first, so a failed request leaves no text from an earlier call.
  text.clear();
  TRequest request = GetRequest(url, referer);
  request.headers.insert(request.headers.begin(), "Content-Type: text/html; charset=utf-8");
  request.headers.push_back("Pragma: no-cache");
  request.headers.push_back("Expires: 0");
  request.timeoutMs = timeoutMs;
  request.stop = std::move(stop);
  TResponse response = Perform(request);
  if (response.result.IsOk()) text = DecodeBody(response.body, encoding);
  return response.result;
}

THttpResult HttpGetStream(const std::string& url, std::string* content,
                          const std::string& referer) {
  if (!content) return THttpResult{false, 0, "No content buffer was given"};
  TResponse response = Perform(GetRequest(url, referer));
  // The bytes are handed over undecoded, and after a failure the buffer is empty.
  if (response.result.IsOk()) {
    *content = std::move(response.body);
  } else {
    content->clear();
  }
  return response.result;
}

THttpResult HttpGetFile(const std::string& url, std::string* content, std::string& fileName,
                        const std::string& referer) {
  if (!content) return THttpResult{false, 0, "No content buffer was given"};
  fileName.clear();
  TRequest request = GetRequest(url, referer);
  request.wantDisposition = true;
  TResponse response = Perform(request);
  if (!response.result.IsOk()) {
    content->clear();
    return response.result;
  }
  *content = std::move(response.body);
  constexpr std::string_view kFileNameTag = "filename=";
  const std::string_view disposition = response.contentDisposition;
  const size_t first = disposition.find(kFileNameTag);
  // The name is taken only when the tag occurs exactly once; otherwise fileName stays empty.
  // Everything behind the tag is kept as it stands: filename="a.txt" gives the name with its
  // quotes.
  if (first != std::string_view::npos &&
      disposition.find(kFileNameTag, first + kFileNameTag.size()) == std::string_view::npos) {
    fileName = std::string(disposition.substr(first + kFileNameTag.size()));
  }
  return response.result;
}

THttpResult HttpHead(const std::string& url, std::stop_token stop) {
  TRequest request;
  request.url = url;
  request.method = TRequest::Method::Head;
  request.stop = std::move(stop);
  return Perform(request).result;
}

// False means either an error status or no answer at all; HttpHead tells them apart.
bool HttpUrlExists(const std::string& url) { return HttpHead(url).IsOk(); }

THttpResult HttpPostFile(const std::string& url, const THttpHeaders& headers,
                         const std::filesystem::path& file, const std::string& userName,
                         const std::string& password, std::string& responseText) {
  responseText.clear();
  // The whole file is held in memory, and the request points to this string until Perform returns.
  std::string body;
  if (!platform::ReadFileBytes(file, body)) {
    return THttpResult{false, 0, "The file cannot be read: " + file.string()};
  }
  TRequest request;
  request.url = url;
  request.method = TRequest::Method::Post;
  request.postBody = &body;
  request.userName = &userName;
  request.password = &password;
  bool hasContentType = false;
  for (const auto& [name, value] : headers) {
    // A colon in the name would move the border between name and value. One bad header stops the
    // call before anything is sent.
    if (name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
        name.find(':') != std::string::npos) {
      return THttpResult{false, 0, "A request header is not valid: " + name};
    }
    hasContentType = hasContentType || platform::SameText(name, "Content-Type");
    // "Name;" sends a header with an empty value; "Name: " would remove it.
    request.headers.push_back(value.empty() ? name + ";" : name + ": " + value);
  }
  // The body is sent as it is: no form encoding announced, no 100-continue round trip.
  if (!hasContentType) request.headers.push_back("Content-Type:");
  // A name with nothing after the colon removes the header that curl would add by itself.
  request.headers.push_back("Expect:");
  TResponse response = Perform(request);
  if (response.result.IsOk()) {
    responseText = platform::Utf16ToUtf8(platform::Utf8ToUtf16(response.body));
  }
  return response.result;
}

THttpResult HttpPostText(const std::string& url, const std::string& contentType,
                         const std::string& body, std::string& responseBody, int timeoutMs,
                         std::stop_token stop) {
  responseBody.clear();
  if (HasLineBreak(contentType)) return THttpResult{false, 0, "The content type is not valid"};
  TRequest request;
  request.url = url;
  request.method = TRequest::Method::Post;
  request.postBody = &body;
  request.headers.push_back("Content-Type: " + contentType);
  request.headers.push_back("Expect:");
  request.timeoutMs = timeoutMs;
  request.stop = std::move(stop);
  TResponse response = Perform(request);
  // Unlike HttpGetText, this hands over the body of an error answer too; after a failed transfer
  // it is empty, because Perform cleared it.
  responseBody = std::move(response.body);
  return response.result;
}

THttpStreamResult HttpStream(const THttpStreamRequest& request, const THttpStreamReceiver& receive,
                             std::stop_token stop) {
  THttpStreamResult result;
  // Checked before GetRequest, which would drop a bad referer and send the request without it.
  if (HasLineBreak(request.Referer) || HasLineBreak(request.Agent)) {
    result.Error = "A request header is not valid";
    return result;
  }
  TRequest transfer = GetRequest(request.Url, request.Referer);
  if (request.NoCache) {
    transfer.headers.push_back("Pragma: no-cache");
    transfer.headers.push_back("Cache-Control: no-cache");
  }
  // The query decides the method: empty means GET, anything else is posted as a form.
  if (!request.PostQuery.empty()) {
    transfer.method = TRequest::Method::Post;
    transfer.postBody = &request.PostQuery;
    transfer.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    transfer.headers.push_back("Expect:");
  }
  // Without a user name no credentials are set.
  if (!request.UserName.empty()) {
    transfer.userName = &request.UserName;
    transfer.password = &request.Password;
  }
  transfer.agent = &request.Agent;
  transfer.timeoutMs = request.TimeoutMs;
  transfer.stop = std::move(stop);
  // The receiver is borrowed as well, which works because Perform returns only after the last
  // block.
  transfer.receive = &receive;
  TResponse response = Perform(transfer);
  // Assigns only the THttpResult part; the head is copied separately. After a refusal by the
  // receiver the head is still filled, since it was read before the first block was handed over.
  static_cast<THttpResult&>(result) = response.result;
  result.Head = response.head;
  return result;
}

