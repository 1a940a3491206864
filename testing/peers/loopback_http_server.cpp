/*
 * Runs an httplib server on a background thread and answers each request from a table of replies
 * keyed by path. The test thread fills the table through SetReply, where the other helpers for
 * files, pages and PDFs also end, so a later call for a path replaces the earlier one. Handlers
 * and the test thread share the table, the request log and the stop flag in State under one mutex.
 * The constructor returns once the accept loop runs or the bind has failed, and the destructor
 * wakes stalled handlers before it stops the server.
 */
#include "testing/peers/loopback_http_server.h"

#include "platform/text.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace tavu_testing {

namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kDataFilesPath[] = "/TAVU/DataFiles/";

// Adds a CR only where a LF has none before it, so mixed input comes out uniform: "a\nb\r\n"
// becomes "a\r\nb\r\n".
std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// A valid one-page PDF, its cross-reference offsets computed.
std::string BuildSmallPdf() {
  // An object's number is its index plus one, so references such as "2 0 R" depend on this order.
  const char* const objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << >> >>",
      "<< /Length 0 >>\nstream\n\nendstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < std::size(objects); ++i) {
    // Taken before the object is appended, so it points at the object's first byte. The first
    // offset is 9, the length of the header line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The count is 5: the four objects and the free entry 0 that a cross-reference table begins
  // with.
  pdf += "xref\n0 " + std::to_string(std::size(objects) + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // Each entry must be exactly 20 bytes, which is why a space stands before the line feed.
    // Offset 9 is written as "0000000009 00000 n ".
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(std::size(objects) + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

struct LoopbackHttpServer::State {
  httplib::Server server;
  std::thread listener;

  std::mutex mutex;  // guards replies, requests and releasing
  std::condition_variable released;
  std::map<std::string, TReply> replies;
  std::vector<TRequestRecord> requests;
  bool releasing = false;

  // Runs on httplib's worker threads. The request is logged before its reply is looked up, so
  // Requests() also shows those that got a 404 or are still stalled.
  void Handle(const httplib::Request& request, httplib::Response& response) {
    TRequestRecord record;
    record.Method = request.method;
    record.Path = request.path;
    // The query is cut from the raw target and stays undecoded: "/a?x=1" gives "x=1".
    if (const size_t q = request.target.find('?'); q != std::string::npos) {
      record.Query = request.target.substr(q + 1);
    }
    for (const auto& [name, value] : request.headers) record.Headers.emplace_back(name, value);
    record.Body = request.body;

    std::unique_lock lock(mutex);
    requests.push_back(std::move(record));
    const auto it = replies.find(request.path);
    if (it == replies.end()) {
      response.status = 404;
      response.set_content("Not Found", "text/plain");
      return;
    }
    // Copied because the wait below gives up the mutex, and SetReply may then replace the table
    // entry.
    const TReply reply = it->second;
    if (reply.Stall) {
      // The flag is never reset, so a stalling request that arrives after the release gets its 503
      // at once.
      released.wait(lock, [this] { return releasing; });
      response.status = 503;
      return;
    }
    response.status = reply.Status;
    for (const auto& [name, value] : reply.Headers) response.set_header(name, value);
    if (reply.NoContentLength) {
      // httplib calls the provider after this method has returned, so the lambda owns a copy of
      // the body. This branch comes first, so NoContentLength wins over CutAfter.
      response.set_content_provider(
          reply.ContentType, [body = reply.Body](size_t offset, httplib::DataSink& sink) {
            if (offset < body.size()) return sink.write(body.data() + offset, body.size() - offset);
            sink.done();
            return true;
          });
      return;
    }
    if (reply.CutAfter >= 0) {
      // With a 10-byte body and CutAfter 4, the header announces 10, the first call writes 4, and
      // the next call, at offset 4, ends the connection. A CutAfter beyond the body sends it
      // whole.
      const size_t sent = std::min(reply.Body.size(), static_cast<size_t>(reply.CutAfter));
      response.set_content_provider(
          reply.Body.size(), reply.ContentType,
          [body = reply.Body, sent](size_t offset, size_t, httplib::DataSink& sink) {
            // Returning false drops the connection with the rest of the body unsent.
            if (offset >= sent) return false;
            return sink.write(body.data() + offset, sent - offset);
          });
      return;
    }
    response.set_content(reply.Body, reply.ContentType);
  }
};

std::string LoopbackHttpServer::TRequestRecord::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (platform::SameText(key, name)) return value;
  }
  return {};
}

bool LoopbackHttpServer::TRequestRecord::HasHeader(std::string_view name) const {
  for (const auto& header : Headers) {
    if (platform::SameText(header.first, name)) return true;
  }
  return false;
}

LoopbackHttpServer::LoopbackHttpServer() : LoopbackHttpServer(0) {}

LoopbackHttpServer::LoopbackHttpServer(int port) : state_(std::make_shared<State>()) {
  State& state = *state_;
  // One request per connection: a stopped server has no idle connection to wait for.
  state.server.set_keep_alive_max_count(1);
  auto handler = [&state](const httplib::Request& request, httplib::Response& response) {
    state.Handle(request, response);
  };
  // httplib also routes HEAD requests to the Get handlers, so these two lines cover all three
  // methods.
  state.server.Get(".*", handler);
  state.server.Post(".*", handler);
  // A failed bind leaves a value of zero or less, which is normalized to 0 below. IsRunning() is
  // then false and no listener thread starts.
  port_ = port == 0 ? state.server.bind_to_any_port(kLoopback)
                    : (state.server.bind_to_port(kLoopback, port) ? port : 0);
  if (port_ <= 0) {
    port_ = 0;
    return;
  }
  state.listener = std::thread([&state] { state.server.listen_after_bind(); });
  // The socket accepts from the bind on; stop() only works once the accept loop runs.
  while (!state.server.is_running()) std::this_thread::yield();
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    // The flag is set under the mutex so that a handler between its check and its sleep cannot
    // miss the wake-up. This must come before the join, which would otherwise wait for a stalled
    // handler forever.
    std::scoped_lock lock(state_->mutex);
    state_->releasing = true;
  }
  state_->released.notify_all();
  if (state_->listener.joinable()) {
    state_->server.stop();
    state_->listener.join();
  }
}

std::string LoopbackHttpServer::Url(std::string_view path) const {
  return "http://" + std::string(kLoopback) + ":" + std::to_string(port_) + std::string(path);
}

// May be called while the server runs: requests already answered keep their old reply, later ones
// see the new one.
void LoopbackHttpServer::SetReply(const std::string& path, TReply reply) {
  std::scoped_lock lock(state_->mutex);
  state_->replies[path] = std::move(reply);
}

std::string LoopbackHttpServer::DataFilePath(const std::string& file) {
  return kDataFilesPath + file;
}

void LoopbackHttpServer::ServeDataFile(const std::string& file, std::string_view utf8Text) {
  TReply reply;
  reply.Body = platform::Utf8ToCp949(ToCrLf(utf8Text));
  reply.ContentType = "text/plain";
  SetReply(DataFilePath(file), std::move(reply));
}

void LoopbackHttpServer::FailDataFile(const std::string& file, int status) {
  TReply reply;
  reply.Status = status;
  reply.Body = "error";
  SetReply(DataFilePath(file), std::move(reply));
}

bool LoopbackHttpServer::ServePageFile(const std::string& path, const std::string& fileName) {
  std::ifstream page(fileName, std::ios::binary);
  std::stringstream text;
  text << page.rdbuf();
  TReply reply;
  reply.Body = text.str();
  // A file that cannot be opened also ends up as an empty body, so one test covers both cases. Any
  // earlier reply for the path stays in place.
  if (reply.Body.empty()) return false;
  reply.ContentType = "text/html; charset=utf-8";
  SetReply(path, std::move(reply));
  return true;
}

void LoopbackHttpServer::ServePdf(const std::string& path, const std::string& disposition) {
  TReply reply;
  reply.Body = SmallPdf();
  reply.ContentType = "application/pdf";
  reply.Headers.emplace_back("Content-Disposition", disposition);
  SetReply(path, std::move(reply));
}

const std::string& LoopbackHttpServer::SmallPdf() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::string pdf = BuildSmallPdf();
  return pdf;
}

// Returns a copy made under the lock, which does not grow with later requests. Call again to see
// new ones.
std::vector<LoopbackHttpServer::TRequestRecord> LoopbackHttpServer::Requests() const {
  std::scoped_lock lock(state_->mutex);
  return state_->requests;
}

}  // namespace tavu_testing
