/*
 * Reads members of a JSON object leniently: a missing key or unsuitable type gives zero or empty
 * text. Member does the lookup for all the readers, which then convert by the type found.
 */
#include "app/broker/quorel/json_fields.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/format.h"
#include "platform/text.h"

namespace OpenApi::Libs::Quorel::Json {

// The pointer refers into jo and lasts only as long as that member does.
const TJsonObject* Member(const TJsonObject& jo, std::string_view key) {
  if (!jo.is_object()) return nullptr;
  auto it = jo.find(key);
  return it == jo.end() ? nullptr : &*it;
}

// A member holding JSON null counts as present, though Text returns it as empty.
bool Has(const TJsonObject& jo, std::string_view key) { return Member(jo, key) != nullptr; }

int64_t Int(const TJsonObject& jo, std::string_view key) {
  const TJsonObject* value = Member(jo, key);
  if (!value) return 0;
  // Integers skip the double path, which would round 9007199254740993 to 9007199254740992.
  if (value->is_number_integer()) return value->get<int64_t>();
  // A fraction is cut toward zero; a figure beyond the 64-bit range stops at its edge.
  if (value->is_number()) return static_cast<int64_t>(std::clamp(value->get<double>(), -9.2e18, 9.2e18));
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_string()) {
    return platform::StrToInt64Def(platform::Trim(value->get<std::string>()), 0);
  }
  return 0;
}

int32_t Int32(const TJsonObject& jo, std::string_view key) {
  // Clamps before narrowing: 3000000000 gives 2147483647, where a bare cast would turn negative.
  return static_cast<int32_t>(std::clamp<int64_t>(Int(jo, key), INT32_MIN, INT32_MAX));
}

double Float(const TJsonObject& jo, std::string_view key) {
  const TJsonObject* value = Member(jo, key);
  if (!value) return 0;
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) {
    return platform::StrToFloatDef(platform::Trim(value->get<std::string>()), 0);
  }
  // Booleans end here as 0, unlike in Int.
  return 0;
}

std::string Text(const TJsonObject& jo, std::string_view key) {
  const TJsonObject* value = Member(jo, key);
  if (!value || value->is_null()) return {};
  // Taken directly because dump would add quotes and escapes.
  if (value->is_string()) return value->get<std::string>();
  if (value->is_structured()) return {};
  return value->dump();
}

}  // namespace OpenApi::Libs::Quorel::Json
