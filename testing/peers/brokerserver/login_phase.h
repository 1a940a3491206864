#pragma once
// The login-phase, download and fixed-query replies of the broker's server for tests, and a
// scripted broker that answers a whole login by itself: the user information (or an error
// character), the certificate confirmation, the download protocol ('p' list chunks, 'r' header,
// 's' chunks, 'y' end, with scripted mismatches), the fixed queries and TR replies by code. Made
// before the login and read on the server's thread; its setters are safe from any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/peers/brokerserver/broker_server.h"

namespace tavu_testing {

struct LoginReplyFields {
  char kind = 0x20;
  char result = 0;
  std::string serverIP = "127.0.0.1";
  std::string autoProtocol = "TCP";
  int32_t netPort = 0;
  int32_t autoPort = 0;
  std::string serverTime = "20261216090000";
  std::string jijumGubun = "9 ";
  std::string juminNum = "8001011234567";
  std::string customerID = "C000000001";
  std::string userName = "홍길동";  // UTF-8; sent as CP949
  std::string userPassword;
  std::string runLevel = "05";
  std::string jijumCode = "00100";
  std::string bujumCode = "001";
  std::string churijumCode = "00100";
  std::string certDN;
  std::string certSn;
  uint8_t userCert = 0;
  std::string maxLogins = "03";
  std::string loginNumber = "01";
  std::string serverUserID = "user01";
  int accounts = 1;
  // The account count written; -1: `accounts`.
  int listedAccounts = -1;
};

// One file of the download list.
struct DownloadFile {
  uint32_t id = 0;
  char status = 'S';
  std::string name;              // as the list carries it (CP949 bytes)
  std::vector<uint8_t> content;  // what the server sends (gzip or raw)
  uint32_t time = 0;
  // Scripted faults.
  std::optional<uint32_t> listedSize;  // a size other than the content's
  std::string digest;                  // empty: the content's SHA-256
  bool headerMismatch = false;         // 'r' names another file id
  bool endMismatch = false;            // 'y' names another file id
  uint32_t totalSize = 0;              // in 'r'; 0: the content's size
};

namespace login_phase {

using Bytes = LoopbackBrokerServer::Bytes;

Bytes LoginReplyBody(const LoginReplyFields& fields);
// A login-phase reply with only the kind and the result (an error character).
Bytes ErrorReplyBody(char kind, char result, const std::string& text = {});
Bytes ConfirmReplyBody(char kind, char status);
// The body of a fixed-query reply: four bytes, then length-prefixed texts.
Bytes FixedQueryBody(const std::vector<std::string>& texts);
// 'p' chunk with entries, or the end of the list.
Bytes FileListBody(const std::vector<DownloadFile>& files);
Bytes FileListEndBody();
Bytes FileHeaderBody(uint32_t id, uint32_t total, uint32_t chunks);
Bytes FileChunkBody(uint32_t id, uint32_t sequence, const Bytes& data);
Bytes FileEndBody(uint32_t id);
std::string Sha256Hex(const Bytes& data);
Bytes Gzip(const Bytes& data);

}  // namespace login_phase

// Answers a login from start to end; unset parts stay silent.
class ScriptedBroker {
 public:
  using Bytes = LoopbackBrokerServer::Bytes;

  void SetLoginReply(const LoginReplyFields& fields);
  // A login-phase reply body used instead of the user information (error characters, 127).
  void SetLoginAnswer(const Bytes& body);
  void SetConfirmStatus(char status);
  void SetFiles(const std::vector<DownloadFile>& files);
  void SetFixedQuery(int trCode, const std::vector<std::string>& texts);
  void SetTrReply(int trCode, const Bytes& body);
  // Installs the script on the server.
  void Attach(LoopbackBrokerServer& server);
  std::vector<Bytes> Answer(const LoopbackBrokerServer::TClientPacket& packet);

 private:
  std::mutex mutex_;  // guards everything below
  std::optional<LoginReplyFields> login_;
  std::optional<Bytes> login_answer_;
  char confirm_ = '0';
  std::vector<DownloadFile> files_;
  std::map<int, std::vector<std::string>> fixed_;
  std::map<int, Bytes> replies_;
};

}  // namespace tavu_testing
