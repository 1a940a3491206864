#pragma once
// Test helpers: a decoded object made through the factory from a body, released at scope end.

#include "session/decoders/auto_net_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace decoders::testing
