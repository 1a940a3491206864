#pragma once
// The maker's application server for tests: an HTTP server on 127.0.0.1 with a port the system
// chose, started by the constructor and stopped by the destructor. It answers what the test set
// up per path (query strings ignored), 404 for every other path, and records every request.
// Safe to configure from the test thread while requests arrive.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavu_testing {

class LoopbackHttpServer {
 public:
  struct TReply {
    int Status = 200;
    std::string Body;
    std::string ContentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> Headers;
    // The answer never comes; the handler waits until the server stops.
    bool Stall = false;
    // The body goes without a content length, ended by closing the connection.
    bool NoContentLength = false;
    // The whole body's length is announced but only this many bytes of it are sent before the
    // connection drops (a transfer cut off); negative sends it all.
    long long CutAfter = -1;
  };

  struct TRequestRecord {
    std::string Method;
    std::string Path;
    std::string Query;  // the raw text after "?", empty without one
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    // The value of the first header of that name (any letter case); empty when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
  };

  LoopbackHttpServer();
  // On `port` (0: one the system chooses).
  explicit LoopbackHttpServer(int port);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // False when no port could be bound.
  bool IsRunning() const { return port_ > 0; }
  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string Url(std::string_view path) const;

  // What path answers, for GET, HEAD and POST.
  void SetReply(const std::string& path, TReply reply);
  // "/TAVU/DataFiles/<file>": text in UTF-8 with LF or CRLF line ends, served as CP949 with CRLF
  // line ends.
  void ServeDataFile(const std::string& file, std::string_view utf8Text);
  // The data file answers with status (404, 500, ...).
  void FailDataFile(const std::string& file, int status);
  // The HTML page in the file fileName (UTF-8) at path; false, serving nothing, when the file
  // cannot be read or is empty.
  bool ServePageFile(const std::string& path, const std::string& fileName);
  // A one-page PDF with "Content-Disposition: <disposition>".
  void ServePdf(const std::string& path, const std::string& disposition);
  static std::string DataFilePath(const std::string& file);
  static const std::string& SmallPdf();

  std::vector<TRequestRecord> Requests() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  int port_ = 0;
};

}  // namespace tavu_testing
