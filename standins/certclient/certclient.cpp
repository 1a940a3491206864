/*
 * Finds certificates and their password-sealed keys in a folder store, unlocks one and signs data
 * with it, all behind a C interface. SS_SetMatchedContextExt unlocks a key, through a dialog or by
 * subject and password, and files it under a random session value that it writes to the result
 * area. sk_if_cert_preset_context copies that value into a context prepared by
 * sk_if_cert_InitContextApp, and the signing calls find the key through the context. Settings and
 * unlocked keys are shared by the process under one mutex; the last error and the answer text
 * belong to the calling thread.
 */
#include "standins/certclient/certclient.h"

#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <dlfcn.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/modules.h"
#include "platform/text.h"

namespace certclient {
namespace {

namespace fs = std::filesystem;

// A store entry is a folder with both of these files; ListStore passes over a folder that lacks
// either.
constexpr char kCertificateFile[] = "cert.der";
constexpr char kKeyFile[] = "key.p8";
constexpr size_t kRandomSize = 20;

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

// A certificate of the store, as listed.
struct StoredCertificate {
  fs::path folder;
  std::vector<unsigned char> der;
  std::string subject;  // UTF-8
};

// A key unlocked in this process, under its session value.
struct UnlockedKey {
  std::vector<unsigned char> der;
  std::string subject;
  std::shared_ptr<EVP_PKEY> key;
  // Drawn when the key is unlocked and handed out by sk_if_cert_SignDataWithR; a copy made by
  // Restore keeps the same bytes.
  std::array<unsigned char, kRandomSize> random{};
};

struct Settings {
  std::string storeFolder;
  std::string netClassFolder = "/sys/class/net";
  std::string url;
  std::string serviceName;
  std::string serviceKey;  // kept only while set; never logged
  int wrongPasswordLimit = 1;
  int policyFilter = 0;
  std::vector<std::string> policies;
  ICertificateDialog* dialog = nullptr;
  void (*logSink)(const char*) = nullptr;
  // Keyed by session value. A std::map does not move its elements, so a pointer from ContextKey
  // stays good while other keys are added.
  std::map<std::string, UnlockedKey> unlocked;
};

// The mutex is not recursive. The exported functions take it, and helpers such as Restore,
// ContextKey and SignCms rely on the caller holding it, so they must not lock it again.
std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

Settings& State() {
  static Settings settings;
  return settings;
}

// Kept per thread so that one thread's failure does not overwrite another's. The exported
// functions return pointers into the two texts, which later calls on the same thread can
// invalidate.
thread_local int t_errorCode = 0;
thread_local std::string t_errorMessage;  // ANSI
thread_local std::u16string t_answer;

void Log(const std::string& utf8) {
  void (*sink)(const char*) = State().logSink;
  if (sink != nullptr) {
    sink(utf8.c_str());
  } else {
    std::fprintf(stderr, "[certclient] %s\n", utf8.c_str());
  }
}

void ClearError() {
  t_errorCode = 0;
  t_errorMessage.clear();
}

// Gives -1 whatever the code, so a caller can return the result directly; the code itself is read
// through sk_if_GetLastErrorCode. The message is turned into CP949 because that is what
// sk_if_GetLastErrorMsg hands out.
int Fail(int code, const std::string& utf8Message) {
  t_errorCode = code;
  t_errorMessage = platform::Utf8ToCp949(utf8Message);
  return -1;
}

std::string DefaultStoreFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  fs::path base;
  // An empty XDG_DATA_HOME counts as unset. With HOME=/home/u the base is then
  // /home/u/.local/share; without HOME it is relative to the current folder.
  if (data != nullptr && data[0] != '\0') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home != nullptr ? home : ".") / ".local" / "share";
  }
  return (base / "tavu" / "certificates").string();
}

bool ReadFile(const fs::path& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

X509Ptr ParseCertificate(const std::vector<unsigned char>& der) {
  const unsigned char* p = der.data();
  X509Ptr certificate(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
  // d2i_X509 moves p past what it read. If p is not at the end, extra bytes follow the certificate
  // and the whole input is refused.
  if (certificate && p != der.data() + der.size()) certificate.reset();
  return certificate;
}

// Yields the subject in RFC 2253 form as UTF-8. Clearing the MSB flag keeps Korean letters as they
// are instead of escaping them byte by byte. Restore compares this text with the caller's DN, so
// another format would stop the matches.
std::string SubjectText(X509* certificate) {
  BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio) return {};
  X509_NAME_print_ex(bio.get(), X509_get_subject_name(certificate), 0,
                     XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

bool HasPolicy(X509* certificate, const std::vector<std::string>& policies) {
  auto* list = static_cast<CERTIFICATEPOLICIES*>(
      X509_get_ext_d2i(certificate, NID_certificate_policies, nullptr, nullptr));
  // A certificate without the policies extension never passes the filter; otherwise one listed
  // policy is enough.
  if (list == nullptr) return false;
  bool found = false;
  for (int i = 0; i < sk_POLICYINFO_num(list) && !found; ++i) {
    char oid[128];
    // The last argument asks for the dotted number even where OpenSSL knows a name, since the
    // configured policies are compared as text such as "1.2.3".
    OBJ_obj2txt(oid, sizeof(oid), sk_POLICYINFO_value(list, i)->policyid, 1);
    found = std::find(policies.begin(), policies.end(), oid) != policies.end();
  }
  CERTIFICATEPOLICIES_free(list);
  return found;
}

// X509_cmp_current_time returns 0 when it can't read a date, and both strict comparisons then
// fail, so a malformed date counts as not usable.
bool Usable(X509* certificate) {
  return X509_cmp_current_time(X509_get0_notBefore(certificate)) < 0 &&
         X509_cmp_current_time(X509_get0_notAfter(certificate)) > 0;
}

// The key file, refused when other users may read it.
bool ReadKeyFile(const fs::path& path, std::vector<unsigned char>& bytes) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    Log("key file missing: " + path.string());
    return false;
  }
  // Any permission bit for group or others is enough to refuse, write and execute included: mode
  // 0600 passes and 0640 does not.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    Log("key file readable by other users, left out: " + path.string());
    return false;
  }
  if (!ReadFile(path, bytes)) {
    Log("key file unreadable: " + path.string());
    return false;
  }
  return true;
}

// Every usable certificate of the store whose key file is sound, in folder-name order.
std::vector<StoredCertificate> ListStore(const Settings& settings) {
  std::vector<StoredCertificate> list;
  const fs::path root = settings.storeFolder.empty() ? DefaultStoreFolder() : settings.storeFolder;
  std::error_code error;
  std::vector<fs::path> folders;
  // With the error argument a missing store folder gives an empty range instead of an exception,
  // and the list simply stays empty. The order of a directory is unspecified, hence the sort
  // below.
  for (const auto& entry : fs::directory_iterator(root, error))
    if (entry.is_directory(error)) folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  // Both a non-zero filter and at least one policy are needed; otherwise certificates are listed
  // whatever their policies.
  const bool filter = settings.policyFilter != 0 && !settings.policies.empty();
  for (const fs::path& folder : folders) {
    StoredCertificate stored;
    stored.folder = folder;
    if (!ReadFile(folder / kCertificateFile, stored.der)) {
      Log("certificate unreadable, left out: " + folder.string());
      continue;
    }
    X509Ptr certificate = ParseCertificate(stored.der);
    if (!certificate) {
      Log("certificate corrupt, left out: " + folder.string());
      continue;
    }
    std::vector<unsigned char> key;
    if (!ReadKeyFile(folder / kKeyFile, key)) continue;
    const unsigned char* p = key.data();
    // An encrypted PKCS#8 file has the same outer structure as X509_SIG, an algorithm and an octet
    // string, so this tells a sealed key from a plain one without needing the password.
    X509_SIG* sealed = d2i_X509_SIG(nullptr, &p, static_cast<long>(key.size()));
    if (sealed == nullptr) {
      Log("key file is not an encrypted key, left out: " + folder.string());
      continue;
    }
    X509_SIG_free(sealed);
    if (filter && !HasPolicy(certificate.get(), settings.policies)) continue;
    stored.subject = SubjectText(certificate.get());
    list.push_back(std::move(stored));
  }
  return list;
}

enum class UnlockResult { Ok, WrongPassword, Mismatch };

UnlockResult Unlock(const StoredCertificate& stored, const std::string& password, KeyPtr& key) {
  std::vector<unsigned char> bytes;
  // The file is read and checked again, because it may have changed since the store was listed.
  if (!ReadKeyFile(stored.folder / kKeyFile, bytes)) return UnlockResult::Mismatch;
  BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())), BIO_free);
  // With no callback, OpenSSL takes the last argument as the passphrase, a writable C string. The
  // copy provides that and is wiped right after use, together with the file's bytes.
  std::string secret = password;
  key.reset(bio ? d2i_PKCS8PrivateKey_bio(bio.get(), nullptr, nullptr, secret.data()) : nullptr);
  OPENSSL_cleanse(secret.data(), secret.size());
  OPENSSL_cleanse(bytes.data(), bytes.size());
  // Decoding does not say why it failed, so every failure at this point is reported as a wrong
  // password.
  if (!key) return UnlockResult::WrongPassword;
  X509Ptr certificate = ParseCertificate(stored.der);
  // A key that opens may still belong to another certificate; signatures made with it would not
  // verify against the one shown to the user.
  if (!certificate || X509_check_private_key(certificate.get(), key.get()) != 1) {
    Log("key does not belong to its certificate: " + stored.folder.string());
    key.reset();
    return UnlockResult::Mismatch;
  }
  return UnlockResult::Ok;
}

// 16 random bytes become 32 hex digits, high half first: 0x3F gives "3F". An empty text means the
// generator failed, and Match then gives up.
std::string NewSessionValue() {
  unsigned char random[16];
  if (RAND_bytes(random, sizeof(random)) != 1) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char b : random) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 15]);
  }
  return text;
}

// Keeps the key unlocked and fills the result area.
bool Publish(Settings& settings, const std::string& handle, UnlockedKey unlocked,
             SK_RESULT_AREA* area) {
  const std::string dn = platform::Utf8ToCp949(unlocked.subject);
  // Sizes are tested before anything is written, so a refusal leaves the area and the map
  // untouched. The subject needs room for its terminator and must be shorter than its array; the
  // certificate carries a length and may fill its array.
  if (unlocked.der.size() > sizeof(area->certificate) || dn.size() >= sizeof(area->szSubjectDN))
    return false;
  std::snprintf(area->szSessionValue, sizeof(area->szSessionValue), "%s", handle.c_str());
  std::snprintf(area->szSubjectDN, sizeof(area->szSubjectDN), "%s", dn.c_str());
  area->nCertificateLength = static_cast<int>(unlocked.der.size());
  std::memcpy(area->certificate, unlocked.der.data(), unlocked.der.size());
  // The move comes last because the lines above still read the certificate bytes from unlocked.
  settings.unlocked[handle] = std::move(unlocked);
  return true;
}

// Returns 0 or an error code and does not call Fail, so that Choose can ask again after a wrong
// password while Restore reports it at once.
int Match(Settings& settings, const StoredCertificate& stored, const std::string& password,
          SK_RESULT_AREA* area) {
  KeyPtr key(nullptr, EVP_PKEY_free);
  switch (Unlock(stored, password, key)) {
    case UnlockResult::WrongPassword:
      return kSkErrorWrongPassword;
    case UnlockResult::Mismatch:
      return kSkErrorNoCertificate;
    case UnlockResult::Ok:
      break;
  }
  UnlockedKey unlocked;
  unlocked.der = stored.der;
  unlocked.subject = stored.subject;
  // Ownership passes from the unique to a shared pointer, since map entries are copied in Restore
  // and the copies must share one key object.
  unlocked.key = std::shared_ptr<EVP_PKEY>(key.release(), EVP_PKEY_free);
  RAND_bytes(unlocked.random.data(), static_cast<int>(unlocked.random.size()));
  const std::string handle = NewSessionValue();
  if (handle.empty() || !Publish(settings, handle, std::move(unlocked), area))
    return kSkErrorNoCertificate;
  return 0;
}

// Lets subjects match when they differ only in spacing: "CN=a, O=b" and "CN=a,O=b" become the same
// text.
std::string WithoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// The folder of this library.
fs::path OwnFolder() {
  // dladdr names the file that contains the given function, which is this library and not the host
  // program. Failure gives an empty path.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::error_code error;
  const fs::path file = fs::canonical(info.dli_fname, error);
  return error ? fs::path() : file.parent_path();
}

// The window of a Qt host: the module is loaded only into a process that runs Qt's widgets
// already (asked without loading anything) and stays loaded.
ICertificateDialog* HostDialog() {
  void* widgets = ::dlopen("libQt6Widgets.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (widgets == nullptr) return nullptr;
  ::dlclose(widgets);
  struct Loaded {
    std::unique_ptr<platform::Module> module;
    HostDialogEntry entry = nullptr;
  };
  // The load is tried once per process and a failure is remembered too. The static is reached only
  // when Qt's widgets are present, so a call made before Qt is loaded does not use up the attempt.
  static const Loaded loaded = [] {
    Loaded result;
    std::string error;
    result.module = platform::Module::Load(OwnFolder() / kHostDialogModule, &error);
    if (!result.module) {
      Log("the certificate window is not available: " + error);
      return result;
    }
    result.entry = result.module->Bind<ICertificateDialog*()>(kHostDialogEntry);
    return result;
  }();
  const HostDialogEntry entry = loaded.entry;
  return entry != nullptr ? entry() : nullptr;
}

int Choose(Settings& settings, SK_RESULT_AREA* area) {
  const std::vector<StoredCertificate> list = ListStore(settings);
  if (list.empty()) return Fail(kSkErrorNoCertificate, "사용할 수 있는 인증서가 없습니다.");
  std::vector<std::string> subjects;
  for (const StoredCertificate& stored : list) subjects.push_back(stored.subject);
  std::string error;
  // A dialog set by the host has precedence; the Qt window is only the fallback. If neither
  // exists, the loop below reports a cancelled choice.
  if (settings.dialog == nullptr) settings.dialog = HostDialog();
  // A limit of zero or less still allows one attempt. With a limit of 3 the dialog appears up to
  // three times, and the third wrong password ends in the error after the loop; other failures end
  // it at once.
  const int limit = std::max(settings.wrongPasswordLimit, 1);
  for (int attempt = 0; attempt < limit; ++attempt) {
    int index = -1;
    std::string password;
    if (settings.dialog == nullptr || !settings.dialog->Choose(subjects, error, index, password))
      return Fail(kSkErrorCancelled, "인증서 선택을 취소하였습니다.");
    if (index < 0 || index >= static_cast<int>(list.size()))
      return Fail(kSkErrorCancelled, "인증서 선택을 취소하였습니다.");
    // The dialog's index refers to the subjects list, which was built in the order of list, so it
    // selects the same entry here.
    const int code = Match(settings, list[static_cast<size_t>(index)], password, area);
    OPENSSL_cleanse(password.data(), password.size());
    if (code == 0) return 0;
    if (code != kSkErrorWrongPassword) return Fail(code, "인증서를 사용할 수 없습니다.");
    error = "인증서 비밀번호가 올바르지 않습니다.";
  }
  return Fail(kSkErrorWrongPassword, "인증서 비밀번호 입력 허용 횟수를 초과하였습니다.");
}

int Restore(Settings& settings, SK_RESULT_AREA* area, const std::string& dnAnsi,
            const std::string& secret) {
  // The session value of a key unlocked before names it, whatever the DN says.
  const auto known = settings.unlocked.find(secret);
  if (known != settings.unlocked.end()) {
    // Publish takes its key by move and stores it under the same session value, so it gets a copy,
    // which shares the key object with the entry.
    UnlockedKey copy = known->second;
    if (!Publish(settings, known->first, std::move(copy), area))
      return Fail(kSkErrorNoCertificate, "인증서를 사용할 수 없습니다.");
    return 0;
  }
  const std::string wanted = WithoutBlanks(platform::Cp949ToUtf8(dnAnsi));
  for (const StoredCertificate& stored : ListStore(settings)) {
    if (WithoutBlanks(stored.subject) != wanted) continue;
    // The period is tested before the secret is tried, so a certificate outside it gives
    // kSkErrorUnusable and not a password error.
    X509Ptr certificate = ParseCertificate(stored.der);
    if (!certificate || !Usable(certificate.get()))
      return Fail(kSkErrorUnusable, "인증서의 유효기간이 지났습니다.");
    const int code = Match(settings, stored, secret, area);
    if (code == kSkErrorWrongPassword) return Fail(code, "인증서 비밀번호가 올바르지 않습니다.");
    if (code != 0) return Fail(code, "인증서를 사용할 수 없습니다.");
    return 0;
  }
  return Fail(kSkErrorNoCertificate, "일치하는 인증서가 없습니다.");
}

// The result points into the shared map, so use it only while the settings lock is held. Null
// covers a missing context, one not yet preset and a session value that is not in the map.
const UnlockedKey* ContextKey(const SK_CERT_CONTEXT* context) {
  if (context == nullptr || context->nReady == 0) return nullptr;
  const auto it = State().unlocked.find(std::string(context->szHandle));
  return it == State().unlocked.end() ? nullptr : &it->second;
}

// The length field works both ways: capacity on entry, bytes written on return. A 4096-byte buffer
// that receives 256 bytes comes back with 256, so the caller must set the capacity again before
// reusing it. If space is short, nothing is copied and the length stays.
bool WriteOut(const unsigned char* data, size_t n, _UString* out) {
  if (out == nullptr || out->value == nullptr || out->length < 0 ||
      static_cast<size_t>(out->length) < n) {
    Fail(kSkErrorNoCertificate, "서명 결과를 담을 공간이 부족합니다.");
    return false;
  }
  std::memcpy(out->value, data, n);
  out->length = static_cast<int>(n);
  return true;
}

int SignCms(const SK_CERT_CONTEXT* context, const _UString* input, _UString* output) {
  const UnlockedKey* key = ContextKey(context);
  if (key == nullptr) return Fail(kSkErrorNoCertificate, "서명할 인증서가 설정되지 않았습니다.");
  if (input == nullptr || input->length < 0 || (input->length > 0 && input->value == nullptr))
    return Fail(kSkErrorNoCertificate, "서명할 자료가 없습니다.");
  X509Ptr certificate = ParseCertificate(key->der);
  BioPtr data(BIO_new_mem_buf(input->value, input->length), BIO_free);
  if (!certificate || !data) return Fail(kSkErrorNoCertificate, "서명에 실패하였습니다.");
  // Without the detached flag the data become part of the CMS message, and CMS_BINARY keeps
  // OpenSSL from converting line ends, so the signature covers the exact input bytes.
  CMS_ContentInfo* cms =
      CMS_sign(certificate.get(), key->key.get(), nullptr, data.get(), CMS_BINARY);
  if (cms == nullptr) return Fail(kSkErrorNoCertificate, "서명에 실패하였습니다.");
  unsigned char* der = nullptr;
  // With a null pointer passed in, OpenSSL allocates the buffer itself; it must go back through
  // OPENSSL_free, whether or not WriteOut had room.
  const int n = i2d_CMS_ContentInfo(cms, &der);
  CMS_ContentInfo_free(cms);
  if (n <= 0) return Fail(kSkErrorNoCertificate, "서명에 실패하였습니다.");
  const bool written = WriteOut(der, static_cast<size_t>(n), output);
  OPENSSL_free(der);
  return written ? 0 : -1;
}

}  // namespace

// The dialog is not owned. It must outlive any selection in progress, which uses the pointer
// without the lock. Null brings back the Qt window as fallback.
void SetCertificateDialog(ICertificateDialog* dialog) {
  std::scoped_lock lock(SettingsLock());
  State().dialog = dialog;
}

void SetLogSink(void (*sink)(const char*)) {
  std::scoped_lock lock(SettingsLock());
  State().logSink = sink;
}

std::string StoreFolder() {
  std::scoped_lock lock(SettingsLock());
  return State().storeFolder.empty() ? DefaultStoreFolder() : State().storeFolder;
}

}  // namespace certclient

using certclient::SettingsLock;
using certclient::State;

extern "C" {

int sk_if_cert_InitContextApp(SK_CERT_CONTEXT* context, int, int) {
  certclient::ClearError();
  if (context == nullptr) return certclient::Fail(kSkErrorNoCertificate, "no context");
  // Clears the ready flag and the session value as well, so a context initialised again needs
  // another preset before it can sign.
  std::memset(context, 0, sizeof(*context));
  context->nInitialised = 1;
  return 0;
}

void sk_if_SetCertNewUrlInfo(const char* url) {
  std::scoped_lock lock(SettingsLock());
  State().url = url != nullptr ? url : "";
}

void sk_if_SetKeySaferMode(int) {}
void sk_if_SetPasswordEncMode(int) {}

void sk_if_SetWrongPasswordLimit(int limit) {
  std::scoped_lock lock(SettingsLock());
  // Stored as given; Choose raises values below 1.
  State().wrongPasswordLimit = limit;
}

void sk_if_SetPolicyFilter(int filter, const char* policies) {
  std::scoped_lock lock(SettingsLock());
  State().policyFilter = filter;
  State().policies.clear();
  // The list is separated by semicolons and empty pieces are dropped: "1.2.3;;1.2.4" gives two
  // policies. Null leaves none, which turns the filter off whatever its number.
  std::stringstream list(policies != nullptr ? policies : "");
  std::string policy;
  while (std::getline(list, policy, ';'))
    if (!policy.empty()) State().policies.push_back(policy);
}

int sk_if_cert_preset_context(SK_CERT_CONTEXT* context, SK_RESULT_AREA* area) {
  certclient::ClearError();
  std::scoped_lock lock(SettingsLock());
  if (context == nullptr || area == nullptr || context->nInitialised == 0)
    return certclient::Fail(kSkErrorNoCertificate, "인증서 환경이 준비되지 않았습니다.");
  // The area belongs to the caller and its text may lack a terminator, so the read is bounded by
  // the array size.
  const std::string handle(area->szSessionValue,
                           strnlen(area->szSessionValue, sizeof(area->szSessionValue)));
  // The value must name a key that is unlocked in this process; one from an earlier run is
  // refused.
  if (State().unlocked.count(handle) == 0)
    return certclient::Fail(kSkErrorNoCertificate, "선택된 인증서가 없습니다.");
  std::snprintf(context->szHandle, sizeof(context->szHandle), "%s", handle.c_str());
  context->nReady = 1;
  return 0;
}

int sk_if_CertExtract(const unsigned char* certificate, int length, int item, char* out,
                      int outSize) {
  certclient::ClearError();
  if (certificate == nullptr || length <= 0 || out == nullptr || outSize <= 0 ||
      item != kSkItemIdentity)
    return certclient::Fail(kSkErrorNoCertificate, "추출할 항목이 없습니다.");
  const std::vector<unsigned char> der(certificate, certificate + length);
  certclient::X509Ptr parsed = certclient::ParseCertificate(der);
  if (!parsed) return certclient::Fail(kSkErrorNoCertificate, "인증서가 손상되었습니다.");
  // The item delivered is the serial number in upper-case hex, with whole bytes: serial 10 gives
  // "0A" and a return value of 2. It needs an outSize of at least 3, because the terminator is
  // copied too.
  BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(parsed.get()), nullptr);
  char* hex = serial != nullptr ? BN_bn2hex(serial) : nullptr;
  BN_free(serial);
  if (hex == nullptr) return certclient::Fail(kSkErrorNoCertificate, "추출 실패");
  const int n = static_cast<int>(std::strlen(hex));
  const bool fits = n < outSize;
  if (fits) std::memcpy(out, hex, static_cast<size_t>(n) + 1);
  OPENSSL_free(hex);
  return fits ? n : certclient::Fail(kSkErrorNoCertificate, "추출 공간 부족");
}

int sk_if_cert_SignData(SK_CERT_CONTEXT* context, const char*, _UString* input, _UString* output) {
  certclient::ClearError();
  std::scoped_lock lock(SettingsLock());
  return certclient::SignCms(context, input, output);
}

// Signs the input with SHA-256 and returns the bare signature, without the CMS wrapping,
// certificate or content that sk_if_cert_SignData delivers.
int sk_if_cert_SignData_notEncode(SK_CERT_CONTEXT* context, int, _UString* input, _UString* output,
                                  int) {
  certclient::ClearError();
  std::scoped_lock lock(SettingsLock());
  const certclient::UnlockedKey* key = certclient::ContextKey(context);
  if (key == nullptr)
    return certclient::Fail(kSkErrorNoCertificate, "서명할 인증서가 설정되지 않았습니다.");
  if (input == nullptr || input->length < 0 || (input->length > 0 && input->value == nullptr))
    return certclient::Fail(kSkErrorNoCertificate, "서명할 자료가 없습니다.");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The first EVP_DigestSign, with no buffer, asks for the largest possible size. The second sets
  // size to the real length, which can be smaller for some key types, so WriteOut gets size and
  // not the vector's length.
  size_t size = 0;
  if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key->key.get()) != 1 ||
      EVP_DigestSign(md.get(), nullptr, &size, input->value, static_cast<size_t>(input->length)) !=
          1)
    return certclient::Fail(kSkErrorNoCertificate, "서명에 실패하였습니다.");
  std::vector<unsigned char> signature(size);
  if (EVP_DigestSign(md.get(), signature.data(), &size, input->value,
                     static_cast<size_t>(input->length)) != 1)
    return certclient::Fail(kSkErrorNoCertificate, "서명에 실패하였습니다.");
  return certclient::WriteOut(signature.data(), size, output) ? 0 : -1;
}

int sk_if_cert_SignDataWithR(SK_CERT_CONTEXT* context, const char*, _UString* input,
                             _UString* signature, _UString* r) {
  certclient::ClearError();
  std::scoped_lock lock(SettingsLock());
  if (certclient::SignCms(context, input, signature) != 0) return -1;
  // Needs no null test: SignCms has just found the same key and the lock has been held since.
  const certclient::UnlockedKey* key = certclient::ContextKey(context);
  // The random value is optional, and a null r or buffer skips it. When given, r needs room for 20
  // bytes; if it is too small the call returns -1 although the signature has already been written.
  if (r != nullptr && r->value != nullptr &&
      !certclient::WriteOut(key->random.data(), key->random.size(), r))
    return -1;
  return 0;
}

int sk_if_GetMacAddress(char* buffer, int size, int) {
  certclient::ClearError();
  std::string folder;
  {
    // Only the folder name is copied under the lock, so the file reads below do not hold up other
    // calls.
    std::scoped_lock lock(SettingsLock());
    folder = State().netClassFolder;
  }
  // 13 is 12 hex digits and the terminator. Here 1 means success and 0 failure, unlike the signing
  // calls.
  if (buffer == nullptr || size < 13) return 0;
  std::error_code error;
  std::vector<std::filesystem::path> interfaces;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    interfaces.push_back(entry.path());
  // Sorting by name makes the choice repeatable: the first interface with an acceptable address
  // wins.
  std::sort(interfaces.begin(), interfaces.end());
  for (const auto& path : interfaces) {
    if (path.filename() == "lo") continue;
    std::ifstream in(path / "address");
    std::string line;
    if (!std::getline(in, line)) continue;
    std::string hex;
    for (char c : line)
      if (std::isxdigit(static_cast<unsigned char>(c)))
        hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    // Separators were dropped and letters raised above, so "1a:2b" became "1A2B". Addresses that
    // are not six bytes long or are all zero are passed over, as virtual interfaces may have them.
    if (hex.size() != 12 || hex == "000000000000") continue;
    std::memcpy(buffer, hex.c_str(), 13);
    return 1;
  }
  certclient::Fail(kSkErrorNoCertificate, "MAC 주소를 읽을 수 없습니다.");
  return 0;
}

int sk_if_GetLastErrorCode() { return certclient::t_errorCode; }

const char* sk_if_GetLastErrorMsg() {
  // Null means that the last call on this thread left no message. Copy the text before the next
  // call, which may clear it.
  return certclient::t_errorMessage.empty() ? nullptr : certclient::t_errorMessage.c_str();
}

int SS_UnsetMatchedContext() {
  certclient::ClearError();
  return 1;
}

int SS_SetServiceMode(const char* serviceName, const char* serviceKey) {
  certclient::ClearError();
  if (serviceName == nullptr || serviceName[0] == '\0') return 0;
  std::scoped_lock lock(SettingsLock());
  State().serviceName = serviceName;
  // The old key is wiped in place first, since assigning a new text need not overwrite all of its
  // bytes.
  OPENSSL_cleanse(State().serviceKey.data(), State().serviceKey.size());
  State().serviceKey = serviceKey != nullptr ? serviceKey : "";
  return 1;
}

const char16_t* SS_SetMatchedContextExt(SK_RESULT_AREA* area, const char* first, const char*,
                                        const char* third, int flags) {
  certclient::ClearError();
  certclient::t_answer.clear();
  if (area == nullptr) {
    certclient::Fail(kSkErrorNoCertificate, "결과 영역이 없습니다.");
    return nullptr;
  }
  // This flag bit selects the dialog; otherwise first is the subject and third a password or an
  // earlier session value. The two ways also fail differently: the dialog answers "result=nok",
  // the other returns null.
  if ((flags & 0x1000) != 0) {
    // The dialog runs without the settings lock: it may take as long as the user does.
    certclient::Settings snapshot;
    {
      std::scoped_lock lock(SettingsLock());
      // Only what Choose needs is copied. The snapshot's map of unlocked keys starts empty, so
      // afterwards it holds just the newly unlocked key.
      snapshot.storeFolder = State().storeFolder;
      snapshot.wrongPasswordLimit = State().wrongPasswordLimit;
      snapshot.policyFilter = State().policyFilter;
      snapshot.policies = State().policies;
      snapshot.dialog = State().dialog;
    }
    const int result = certclient::Choose(snapshot, area);
    {
      std::scoped_lock lock(SettingsLock());
      // The key is merged under the lock into the shared map, where sk_if_cert_preset_context will
      // look for the session value already written to the area.
      for (auto& [handle, key] : snapshot.unlocked) State().unlocked[handle] = std::move(key);
    }
    certclient::t_answer = result == 0 ? u"result=ok" : u"result=nok";
    return certclient::t_answer.c_str();
  }
  std::scoped_lock lock(SettingsLock());
  const std::string dn = first != nullptr ? first : "";
  std::string secret = third != nullptr ? third : "";
  // Restore works directly on the shared state, so the lock is held throughout; no dialog is
  // involved that could keep it for long.
  const int result = certclient::Restore(State(), area, dn, secret);
  OPENSSL_cleanse(secret.data(), secret.size());
  if (result != 0) return nullptr;
  certclient::t_answer = u"result=ok";
  return certclient::t_answer.c_str();
}

void sk_standin_SetStoreFolder(const char* folder) {
  std::scoped_lock lock(SettingsLock());
  // An empty text is what makes ListStore and StoreFolder use the default folder, so null brings
  // that back.
  State().storeFolder = folder != nullptr ? folder : "";
}

void sk_standin_SetNetClassFolder(const char* folder) {
  std::scoped_lock lock(SettingsLock());
  State().netClassFolder = folder != nullptr && folder[0] != '\0' ? folder : "/sys/class/net";
}

}  // extern "C"
