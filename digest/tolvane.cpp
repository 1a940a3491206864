#include "digest/tolvane.h"

#include <cstdlib>

#include "digest/tolvane_core.h"

// The core catches everything itself, so nothing is thrown through these exports.
extern "C" char* tolvane_new(const char* text) {
  return tolvane::NewDigest(text, tolvane::CurrentLocalTime());
}

extern "C" char* tolvane_confirm(const char* text, const char* stored) {
  return tolvane::ConfirmDigest(text, stored);
}

extern "C" void tolvane_free(char* result) {
  std::free(result);
}
