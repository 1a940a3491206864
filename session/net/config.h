#pragma once
// The built-in values of the session network layer. The library has no settings file: these are
// compiled-in defaults that the loading program (or a test) may change in-process before it
// connects. Read on the controller's window thread. None of them is ever logged.

#include <array>
#include <filesystem>
#include <string>

struct ZvkNetConfig {
  // The login server's 1024-bit RSA public key: Base64 of the DER RSAPublicKey (188 characters).
  std::string rsaPublicKey;
  // The 12 printable characters that GenerateKey hybrid-encrypts to make a session key.
  std::string generateKeyText;
  // Server addresses (dotted IPv4) to which requests are never encrypted; empty entries unused.
  std::array<std::string, 8> plainAddresses;
  // Whether a new controller starts with its network log on.
  bool netLogEnabled = false;
  // Longest wait for a TCP connection (or the first datagram) to come up.
  int connectTimeoutMs = 8000;
  // The certificate session library's service name, the broker's certificate information page
  // and the certificate policies offered for choice.
  std::string certServiceName;
  std::string certInfoUrl;
  std::string certPolicies;
  // Folder of the table files ("table\\...") and of the network log ("log\\..."); empty: the
  // program folder.
  std::filesystem::path baseFolder;
};

// The process's values, with the built-in defaults.
ZvkNetConfig& NetConfig();
ZvkNetConfig DefaultNetConfig();
// NetConfig().baseFolder, or the program folder when it is empty.
std::filesystem::path ZvkBaseFolder();
// The file under the base folder for a Windows relative path ("table\\certify.tbl").
std::filesystem::path ZvkBaseFile(std::string_view windowsRelative);
