/*
 * Turns fixed-column text tables into lookups that decide, per TR code, whether a request is
 * signed and whether it is encrypted, and forwards key and cipher calls to the security kit.
 * LoadTable reads the whole file, then alternates ReadLine and ParseLine until no bytes remain.
 * IsCertify and IsEncrypt then only search the resulting map. Two process-wide pointers let other
 * code reach the tables in use.
 */
#include "session/net/security_table.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "session/net/config.h"
#include "standins/issacweb/issacweb.h"

namespace {

// Not owned: a table must outlive its registration here. Only the pointer is atomic, not the
// contents, so fill a table before publishing it.
std::atomic<CZvkCertyEncyptTable*> g_certTable = nullptr;
std::atomic<CZvkCertyEncyptTable*> g_encryptTable = nullptr;

// atoi's rule on a fixed field: leading blanks, then digits up to the first other character.
int32_t ReadDecimalField(const char* field, int width) {
  int i = 0;
  while (i < width && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < width && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  int64_t value = 0;
  for (; i < width && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    // Clamping at each digit keeps the next multiplication by ten within 64 bits, whatever the
    // field width.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::filesystem::path ResolveTablePath(const char16_t* path) {
  const std::string utf8 = platform::Utf16ToUtf8(path);
  if (!utf8.empty() && (utf8[0] == '/' || utf8[0] == '\\')) return platform::ToNativePath(utf8);
  return ZvkBaseFile(utf8);
}

}  // namespace

CZvkCertyEncyptTable::~CZvkCertyEncyptTable() = default;

int CZvkCertyEncyptTable::ReadLine(const char* buffer, int position, char* line, int& remaining) {
  while (remaining > 0 && (buffer[position] == '\r' || buffer[position] == '\n')) {
    ++position;
    --remaining;
  }
  int length = 0;
  while (remaining > 0 && buffer[position] != '\r' && buffer[position] != '\n') {
    // Characters past the limit are dropped but still consumed, so the rest of a long line isn't
    // parsed as a new entry.
    if (length < kMaxLineLength) line[length++] = buffer[position];
    ++position;
    --remaining;
  }
  line[length] = 0;
  return position;
}

void CZvkCertyEncyptTable::ParseLine(const char* line) {
  const size_t length = std::strlen(line);
  if (length == 0 || line[0] == '#') return;
  // Columns 0-6 hold the key and 7-8 the value: "760024 1" gives 760024 and 1. Blank padding makes
  // a line without a value read as 0.
  char padded[9];
  std::memset(padded, ' ', sizeof(padded));
  std::memcpy(padded, line, std::min<size_t>(length, sizeof(padded)));
  auto entry = std::make_unique<Entry>();
  entry->nKey = ReadDecimalField(padded, 7);
  entry->nValue = ReadDecimalField(padded + 7, 2);
  // The raw pointer stays valid because moving the unique_ptr leaves the Entry where it is.
  // Nothing is cleared first, so a second load adds to the table.
  m_map[entry->nKey] = entry.get();
  m_entries.push_back(std::move(entry));
}

int CZvkCertyEncyptTable::LoadTable(const char16_t* path) {
  if (path == nullptr) return 0;
  const std::filesystem::path file = ResolveTablePath(path);
  if (file.empty() || !platform::FileExists(file)) {
    std::memset(m_szKey, 0, sizeof(m_szKey));
    return 0;
  }
  std::string bytes;
  if (!platform::ReadFileBytes(file, bytes)) return 0;
  int remaining = static_cast<int>(bytes.size());
  int position = 0;
  char line[kMaxLineLength + 1];
  while (remaining > 0) {
    position = ReadLine(bytes.data(), position, line, remaining);
    ParseLine(line);
  }
  return 1;
}

int CZvkCertyEncyptTable::IsCertify(int trCode, const char* runLevel) const {
  if (runLevel != nullptr) {
    const std::string_view level(runLevel);
    if (level == "01" || level == "02" || platform::SameText(level, "wa")) return -1;
  }
  // A stored 0 is a real result; only -1 means no signing.
  const auto it = m_map.find(trCode);
  return it == m_map.end() ? -1 : it->second->nValue;
}

int CZvkCertyEncyptTable::IsEncrypt(int trCode) const {
  // Codes from 1000 up are looked up by their thousands part, so 760024 matches key 760. Presence
  // alone decides; the entry's value is ignored.
  const int key = trCode >= 1000 ? trCode / 1000 : trCode;
  return m_map.count(key) != 0 ? 1 : 0;
}

void CZvkCertyEncyptTable::SetGlobalForCert(CZvkCertyEncyptTable* table) { g_certTable = table; }
CZvkCertyEncyptTable* CZvkCertyEncyptTable::GetGlobalForCert() { return g_certTable; }
void CZvkCertyEncyptTable::SetGlobalForEncrypt(CZvkCertyEncyptTable* table) {
  g_encryptTable = table;
}
CZvkCertyEncyptTable* CZvkCertyEncyptTable::GetGlobalForEncrypt() { return g_encryptTable; }

std::unique_ptr<CZvkCertyEncyptTable> LoadTrSecurityTable(
    const char* windowsRelative, const std::function<void(const std::string&)>& warn) {
  auto table = std::make_unique<CZvkCertyEncyptTable>();
  const std::u16string path = platform::Utf8ToUtf16(windowsRelative);
  // The table is returned even after a failed load; with no entries it signs and encrypts nothing.
  if (table->LoadTable(path.c_str()) == 0 && warn)
    warn(std::string("[LoadTable] table missing: ") + windowsRelative);
  return table;
}

extern "C" {

long GenerateKey(char* keyOut) {
  if (keyOut == nullptr) return ISSACWEB_ERR_ARGUMENT;
  const std::string& text = NetConfig().generateKeyText;
  std::vector<char> scratch(256 + text.size());
  char key[16] = {};
  const long result =
      issacweb_hybrid_encrypt(scratch.data(), text.data(), static_cast<int>(text.size()),
                              NetConfig().rsaPublicKey.c_str(), key);
  // The ciphertext in scratch is discarded, as only the key is wanted. On failure the caller's 16
  // bytes stay untouched.
  if (result >= 0) std::memcpy(keyOut, key, sizeof(key));
  return result;
}

long EncryptAndKeyGen(char* out, char* in, int length, char* keyOut) {
  return issacweb_hybrid_encrypt(out, in, length, NetConfig().rsaPublicKey.c_str(), keyOut);
}

long ISSEncrypt(char* out, char* in, int length, char* key) {
  return issacweb_encrypt(out, in, length, key);
}

long ISSDecrypt(char* out, char* in, int length, char* key) {
  return issacweb_decrypt(out, in, length, key);
}

const char* EncryptErr2Str(long errorCode) { return errorcode_to_string(errorCode); }

}  // extern "C"
