#pragma once
// Lenient readers of the fields of the queue's request and reply objects: a number or a numeric
// text, 0 (empty) otherwise.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/foundation/json_types.h"

namespace OpenApi::Libs::Quorel::Json {

// The field under `key` of an object; null when there is none (or `jo` is no object).
const TJsonObject* Member(const TJsonObject& jo, std::string_view key);
bool Has(const TJsonObject& jo, std::string_view key);
int64_t Int(const TJsonObject& jo, std::string_view key);
// Int clamped to the 32-bit range of the library's integer fields.
int32_t Int32(const TJsonObject& jo, std::string_view key);
double Float(const TJsonObject& jo, std::string_view key);
std::string Text(const TJsonObject& jo, std::string_view key);

}  // namespace OpenApi::Libs::Quorel::Json
