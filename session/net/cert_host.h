#pragma once
// What the certificate context and its network controller see of each other: the controller asks
// the context to sign marked TRs (IZvkPacketSigner), the context reaches the controller's
// security tables and net log (IZvkCertHost). Both run on the controller's thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CZvkCertyEncyptTable;

// The certificate signing of marked TRs, filled in by the certificate context.
class IZvkPacketSigner {
 public:
  // The user's run level, which decides whether TRs are signed at all.
  virtual std::string RunLevel() = 0;
  // The signed form of `body` for signing mode 1 or 2; false when signing fails.
  virtual bool SignBody(int mode, const uint8_t* body, int length,
                        std::vector<uint8_t>& signedBody) = 0;

 protected:
  ~IZvkPacketSigner() = default;
};

// The controller's side that the certificate context uses: the certify table (with the security
// tables it installs when none is set) and the net log.
class IZvkCertHost {
 public:
  virtual void SetSecurityTables(CZvkCertyEncyptTable* certify, CZvkCertyEncyptTable* encrypt) = 0;
  virtual CZvkCertyEncyptTable* CertifyTable() const = 0;
  virtual void WriteNetLog(std::string_view utf8) = 0;

 protected:
  ~IZvkCertHost() = default;
};
