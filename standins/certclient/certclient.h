#pragma once
// The certificate client stand-in: one shared library with the context, signing and session
// operations that the session library imports. Certificates come from a local store: a folder
// with one subfolder per certificate holding "cert.der" (X.509, DER) and "key.p8" (PKCS#8,
// encrypted with the certificate password). A chosen or restored certificate's private key stays
// unlocked inside the process under its 32-character session value. Texts are ANSI (code page
// 949) unless named wide. No operation throws; failures set the last error code and message of
// the calling thread.

#include <cstdint>
#include <string>
#include <vector>

#if defined(__GNUC__)
#define SK_EXPORT __attribute__((visibility("default")))
#else
#define SK_EXPORT
#endif

// A byte string: {length; bytes}. Outputs are caller buffers: length is the room on the way in
// and the bytes written on the way out.
struct _UString {
  int length;
  unsigned char* value;
};

// The caller's context block.
struct SK_CERT_CONTEXT {
  int nInitialised;
  int nReady;         // preset: ready for signing
  char szHandle[33];  // session value of the unlocked key it signs with
};

inline constexpr int kSkSessionValueSize = 33;
inline constexpr int kSkMaxCertificate = 8192;

// The result area of a match.
struct SK_RESULT_AREA {
  char szSessionValue[kSkSessionValueSize];  // filled by a match; given back when restoring
  char szSubjectDN[1024];                    // of the matched certificate
  uint16_t wMarker;                          // 0x0101 before a match
  char szMatchDN[513];                       // DN to match when restoring
  int nCertificateLength;
  unsigned char certificate[kSkMaxCertificate];  // DER of the matched certificate
};

// Last error codes.
inline constexpr int kSkErrorWrongPassword = 2417;
inline constexpr int kSkErrorNoCertificate = 2500;
inline constexpr int kSkErrorCancelled = 2501;
inline constexpr int kSkErrorUnusable = 2508;  // expired, or outside the policy filter

// Flags of SS_SetMatchedContextExt.
inline constexpr int kSkMatchChoose = 0x1100;
inline constexpr int kSkMatchRestore = 0x100;

// The certificate identity value (the certificate's serial number, upper-case hexadecimal).
inline constexpr int kSkItemIdentity = 0x11EF;

extern "C" {
SK_EXPORT int sk_if_cert_InitContextApp(SK_CERT_CONTEXT* context, int, int);
SK_EXPORT void sk_if_SetCertNewUrlInfo(const char* url);
SK_EXPORT void sk_if_SetKeySaferMode(int mode);
SK_EXPORT void sk_if_SetPasswordEncMode(int mode);
SK_EXPORT void sk_if_SetWrongPasswordLimit(int limit);
SK_EXPORT void sk_if_SetPolicyFilter(int filter, const char* policies);
SK_EXPORT int sk_if_cert_preset_context(SK_CERT_CONTEXT* context, SK_RESULT_AREA* area);
// Writes the item's text (terminated) into `out`; its length, or -1.
SK_EXPORT int sk_if_CertExtract(const unsigned char* certificate, int length, int item, char* out,
                                int outSize);
// 0: `output` holds a CMS SignedData (DER) with `input` attached.
SK_EXPORT int sk_if_cert_SignData(SK_CERT_CONTEXT* context, const char* option, _UString* input,
                                  _UString* output);
// 0: `output` holds the bare PKCS#1 v1.5 SHA-256 signature of `input`.
SK_EXPORT int sk_if_cert_SignData_notEncode(SK_CERT_CONTEXT* context, int, _UString* input,
                                            _UString* output, int);
// 0: `signature` as sk_if_cert_SignData gives it; `r` the key's random value.
SK_EXPORT int sk_if_cert_SignDataWithR(SK_CERT_CONTEXT* context, const char* option,
                                       _UString* input, _UString* signature, _UString* r);
// Not 0: `buffer` holds the MAC address (12 hexadecimal digits).
SK_EXPORT int sk_if_GetMacAddress(char* buffer, int size, int);
SK_EXPORT int sk_if_GetLastErrorCode();
SK_EXPORT const char* sk_if_GetLastErrorMsg();  // null when there is none

SK_EXPORT int SS_UnsetMatchedContext();
SK_EXPORT int SS_SetServiceMode(const char* serviceName, const char* serviceKey);
// "result=ok", "result=nok" (choice) or null (restore failure); valid until the thread's next call.
SK_EXPORT const char16_t* SS_SetMatchedContextExt(SK_RESULT_AREA* area, const char* first,
                                                  const char* second, const char* third, int flags);

// Setters of the stand-in itself: the store folder (null or empty: the default under the user's
// data folder) and the network-interface folder read for the MAC address.
SK_EXPORT void sk_standin_SetStoreFolder(const char* folder);
SK_EXPORT void sk_standin_SetNetClassFolder(const char* folder);
}

namespace certclient {

// Asks the user for a certificate and its password. Implementations never throw.
class ICertificateDialog {
 public:
  virtual ~ICertificateDialog() = default;
  // `subjects`: the DNs (UTF-8) to choose from; `error`: why the last password failed, empty the
  // first time. False when the user cancels; otherwise the chosen index and the password.
  virtual bool Choose(const std::vector<std::string>& subjects, const std::string& error,
                      int& index, std::string& password) = 0;
};

// Not owned. Null: the stand-in brings its own window, as the client library does, when its host
// runs a Qt application on the choosing thread; a headless host's choice fails as cancelled.
SK_EXPORT void SetCertificateDialog(ICertificateDialog* dialog);

// The stand-in's own window module beside the library, loaded only by a Qt host. Its entry
// answers the dialog that shows in the calling thread's Qt application, or null when there is
// none.
inline constexpr char kHostDialogModule[] = "libSKCertClientUi.so";
inline constexpr char kHostDialogEntry[] = "sk_standin_HostDialog";
using HostDialogEntry = ICertificateDialog* (*)();
// Where the stand-in's diagnostics go (stderr by default; null restores it). Never secrets.
SK_EXPORT void SetLogSink(void (*sink)(const char* utf8));
// The store folder in use.
SK_EXPORT std::string StoreFolder();

// Scripted answers for tests and headless runs: each Choose takes the next answer.
class HeadlessCertificateDialog : public ICertificateDialog {
 public:
  struct Answer {
    bool cancel = false;
    int index = 0;
    std::string password;
  };
  bool Choose(const std::vector<std::string>& subjects, const std::string& error, int& index,
              std::string& password) override {
    shown.push_back(subjects);
    errors.push_back(error);
    if (next >= answers.size() || answers[next].cancel) {
      ++next;
      return false;
    }
    index = answers[next].index;
    password = answers[next].password;
    ++next;
    return true;
  }

  std::vector<Answer> answers;
  size_t next = 0;
  std::vector<std::vector<std::string>> shown;  // the subjects of each call
  std::vector<std::string> errors;              // the error text of each call
};

}  // namespace certclient
