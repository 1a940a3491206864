#pragma once
// The side file of the run parameters: a UTF-8 JSON object {"t": ISO 8601 UTC time of writing,
// "p": the parameters joined by blanks}. Pure functions over outside bytes; any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace Hts::RunParams {

inline constexpr size_t kMaxSavedParamsBytes = 64 * 1024;
inline constexpr int kSavedParamsMaxAgeSec = 60;

// The parameters when `json` is an object whose "t" is at most 60 s before `nowUtc` (and not
// after it) and whose "p" is a non-empty text; empty for anything else.
std::string ReadSavedParamsText(std::string_view json, platform::TDateTime nowUtc);
// The side file's text for these parameters, written at `nowUtc`.
std::string SavedParamsText(const std::string& params, platform::TDateTime nowUtc);

}  // namespace Hts::RunParams
