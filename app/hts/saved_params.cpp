/*
 * Packs the run parameters into a time-stamped JSON text and unpacks it again, giving an empty
 * string for text that is malformed, too large, too old or dated ahead.
 */
#include "app/hts/saved_params.h"

#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace Hts::RunParams {

std::string ReadSavedParamsText(std::string_view json, platform::TDateTime nowUtc) {
  if (json.size() > kMaxSavedParamsBytes) return {};
  // With false as the last argument broken JSON does not throw; it yields a discarded value, which
  // is_object() refuses.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (!doc.is_object()) return {};
  auto t = doc.find("t");
  auto p = doc.find("p");
  if (t == doc.end() || p == doc.end() || !t->is_string() || !p->is_string()) return {};
  platform::TDateTime written = 0;
  if (!platform::TryISO8601ToDate(t->get<std::string>(), written, true)) return {};
  if (written > nowUtc) return {};
  // Exactly 60000 ms still passes.
  if (platform::MilliSecondsBetween(nowUtc, written) > kSavedParamsMaxAgeSec * 1000) return {};
  return platform::Trim(p->get<std::string>());
}

std::string SavedParamsText(const std::string& params, platform::TDateTime nowUtc) {
  return nlohmann::json{{"t", platform::DateToISO8601(nowUtc, true)}, {"p", params}}.dump();
}

}  // namespace Hts::RunParams
