#pragma once
// The security kit IssacWebSECS as the session library calls it: SEED-128-CBC with an all-zero IV
// and PKCS#7 padding, and the hybrid form that creates a session key and wraps it for the server
// with its RSA public key. C functions; results are output lengths, or negative error codes.
// Thread-safe; nothing is kept between calls.

#define ISSACWEB_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

#define ISSACWEB_ERR_ARGUMENT (-1001)
#define ISSACWEB_ERR_UNAVAILABLE (-1002)
#define ISSACWEB_ERR_CIPHER (-1003)
#define ISSACWEB_ERR_PUBLIC_KEY (-1004)
#define ISSACWEB_ERR_RSA (-1005)
#define ISSACWEB_ERR_RANDOM (-1006)

// out needs room for length + 16 bytes (encrypt) or length bytes (decrypt); key is 16 bytes.
ISSACWEB_API long issacweb_encrypt(char* out, const char* in, int length, const char* key);
ISSACWEB_API long issacweb_decrypt(char* out, const char* in, int length, const char* key);
// Creates a random 16-byte session key (to keyOut), SEED-encrypts the input with it and writes
// DER SEQUENCE { INTEGER wrapped key, OCTET STRING ciphertext }; out needs length + 300 bytes.
// publicKey is the Base64 text of a DER RSAPublicKey.
ISSACWEB_API long issacweb_hybrid_encrypt(char* out, const char* in, int length,
                                          const char* publicKey, char* keyOut);
// A text for an error code (static storage).
ISSACWEB_API const char* errorcode_to_string(long code);

#ifdef __cplusplus
}
#endif
