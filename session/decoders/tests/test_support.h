#pragma once
// Test helpers: a decoded object made through the factory from a body, released at scope end,
// and the texts the record tests compare with.

#include "session/decoders/auto_net_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace decoders::testing {

using Bytes = std::vector<uint8_t>;

class Decoded {
 public:
  Decoded(int autoId, const Bytes& body) : object_(CreateAUTONetBuffer(autoId)) {
    if (object_ == nullptr) return;
    object_->AddRef();
    object_->SetData(body.data(), static_cast<int32_t>(body.size()));
    object_->Parse();
  }
  ~Decoded() {
    if (object_ != nullptr) object_->Release();
  }
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;

  CZvkAUTONetBuffer* operator->() const { return object_; }
  CZvkAUTONetBuffer* get() const { return object_; }

 private:
  CZvkAUTONetBuffer* object_;
};

// Null stays null, so that "no text" and "empty text" differ in expectations.
inline std::u16string Str(const char16_t* text) { return text ? std::u16string(text) : u"<null>"; }

template <typename T>
void Put(Bytes& body, size_t offset, T value) {
  if (body.size() < offset + sizeof(T)) body.resize(offset + sizeof(T));
  std::memcpy(body.data() + offset, &value, sizeof(T));
}

inline void PutText(Bytes& body, size_t offset, const std::string& text) {
  if (body.size() < offset + text.size()) body.resize(offset + text.size());
  std::memcpy(body.data() + offset, text.data(), text.size());
}

// "0x.." of a record id, for traces.
inline std::string Hex(int id) {
  char text[8];
  std::snprintf(text, sizeof(text), "0x%02X", id);
  return text;
}

// An ASCII text as UTF-16.
inline std::u16string Widen(const std::string& s) { return {s.begin(), s.end()}; }

// A number with "," between groups of three digits.
inline std::string Grouped(int64_t value) {
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
  const std::string digits = std::to_string(magnitude);
  std::string out = value < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace decoders::testing
