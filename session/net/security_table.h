#pragma once
// CZvkCertyEncyptTable: a TR security table ("table\certify.tbl" or "table\security.tbl") that
// says which TRs are certificate-signed and which are encrypted with the session key, and the
// exported wrappers of the security kit. Tables are filled at login on the manager's thread and
// only read afterwards. Table paths are resolved against the library's base folder, never the
// current folder.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CZvkCertyEncyptTable {
 public:
  static constexpr int kMaxLineLength = 127;
  static constexpr char kCertifyFile[] = "table\\certify.tbl";
  static constexpr char kSecurityFile[] = "table\\security.tbl";

  struct Entry {
    int32_t nKey = 0;
    int32_t nValue = 0;
  };

  CZvkCertyEncyptTable() = default;
  virtual ~CZvkCertyEncyptTable();
  CZvkCertyEncyptTable(const CZvkCertyEncyptTable&) = delete;
  CZvkCertyEncyptTable& operator=(const CZvkCertyEncyptTable&) = delete;

  // Reads the table; a relative path is taken under the base folder. 0 when the file cannot be
  // opened (the key text is emptied) or read.
  int LoadTable(const char16_t* path);
  // Copies the next line from `buffer` (`remaining` bytes from `position`) into `line` (room
  // for kMaxLineLength characters and the terminator; longer lines are cut), skipping the line
  // breaks before it. Returns the position after the line; `remaining` shrinks accordingly.
  int ReadLine(const char* buffer, int position, char* line, int& remaining);
  // The signing mode for a request, -1 for none; run levels "01", "02" and "wa" never sign.
  int IsCertify(int trCode, const char* runLevel) const;
  int IsEncrypt(int trCode) const;
  int IsKeyEmpty() const { return m_szKey[0] == 0 ? 1 : 0; }
  int GetCertify() const { return m_nCertify; }
  void SetCertify(int on) { m_nCertify = on; }

  const std::vector<std::unique_ptr<Entry>>& Entries() const { return m_entries; }

  static void SetGlobalForCert(CZvkCertyEncyptTable* table);
  static CZvkCertyEncyptTable* GetGlobalForCert();
  static void SetGlobalForEncrypt(CZvkCertyEncyptTable* table);
  static CZvkCertyEncyptTable* GetGlobalForEncrypt();

 private:
  void ParseLine(const char* line);

  int m_nCertify = 0;
  [[maybe_unused]] int m_nUnused = 1;  // in the exported layout, read by nobody
  std::vector<std::unique_ptr<Entry>> m_entries;  // file order
  std::map<int32_t, Entry*> m_map;                // key -> latest entry of that key
  char m_szKey[16] = {};
};

// Loads a table file of the base folder into a new table; a missing file is reported through
// `warn` once and gives an empty table, so the login goes on.
std::unique_ptr<CZvkCertyEncyptTable> LoadTrSecurityTable(
    const char* windowsRelative, const std::function<void(const std::string&)>& warn);

// The exported wrappers of the security kit: output lengths, or the kit's negative error codes.
extern "C" {
long GenerateKey(char* keyOut);
long EncryptAndKeyGen(char* out, char* in, int length, char* keyOut);
long ISSEncrypt(char* out, char* in, int length, char* key);
long ISSDecrypt(char* out, char* in, int length, char* key);
const char* EncryptErr2Str(long errorCode);
}
