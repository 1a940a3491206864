// Tolvane: salted SHA-256 digest texts of passwords for the session library's password check.
// Every non-null result is a new 90-byte block owned by the caller: release it with tolvane_free
// (it comes from malloc, so free() works too). No state is kept; every call is thread-safe.
// Binary form: extern "C" functions with the same names, argument order and meaning; Linux has no
// cdecl/stdcall distinction and no export ordinals, so the exports go by name only.
#pragma once

#if defined(__GNUC__)
#define TOLVANE_EXPORT __attribute__((visibility("default")))
#else
#define TOLVANE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A new digest text with a fresh salt: 20 salt characters and the 64 upper-case hexadecimal digits
// of SHA-256(text bytes, salt bytes). Null for a null text or when memory runs out.
TOLVANE_EXPORT char* tolvane_new(const char* text);

// The digest text of `text` under the salt of `stored` (its first 20 characters; the rest is not
// read), for the caller to compare. A null `stored` gives the 64 digits of SHA-256(text) alone.
// Null for a null text, a stored text shorter than 20 characters, or when memory runs out.
TOLVANE_EXPORT char* tolvane_confirm(const char* text, const char* stored);

// Releases a result of tolvane_new or tolvane_confirm; null is accepted.
TOLVANE_EXPORT void tolvane_free(char* result);

#ifdef __cplusplus
}
#endif
