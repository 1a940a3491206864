#pragma once
// The built-in values of the API manager: the login servers of each server mode, the password
// scrambling constants, the service-mode key and the special user ids. Compiled-in defaults that
// the loading program (or a test) may change in-process before a login; read on the manager's
// thread. None of them is ever logged.

#include <cstdint>
#include <functional>
#include <string>

struct ZvkApiConfig {
  // Login servers: host names resolved at each login, fixed dotted addresses otherwise. The
  // broker's own values are set by the loading program.
  std::string realHost = "openapi.qzs.invalid";
  std::string simulatedHost = "motu.qzs.invalid";
  std::string globalHost = "global.qzs.invalid";
  std::string internalTestServer = "127.0.0.1";
  std::string fixedAddressA = "127.0.0.1";
  std::string fixedAddressB = "127.0.0.1";
  std::string fixedAddressC = "127.0.0.1";
  std::string fixedAddressD = "127.0.0.1";
  // Port of the login server and of the download server.
  int loginPort = 8000;
  // MakeXOR: every character with the first constant, a final blank again with the second.
  uint8_t xorKey = 0x2A;
  uint8_t xorBlankKey = 0x5F;
  // The fixed 18-character head of every service-mode key.
  std::string serviceKeyPrefix = "QZSOPENAPI_SVCKEY_";
  // The key of a new manager; empty: one generated at construction.
  std::string initialServiceKey;
  // A server user id that sees every foreign-stock market.
  std::u16string allMarketsUserId = u"kovit";
  // The user id that selects the certificate login.
  std::u16string certLoginUserId = u"ZEN_BADGE_MODE";
  // Whether Caps Lock is on (for the warning of a refused login); off when unknown.
  std::function<bool()> capsLockOn;
  // Longest file the update agent takes in.
  int64_t maxDownloadFileSize = 64LL * 1024 * 1024;
};

ZvkApiConfig& ApiConfig();
