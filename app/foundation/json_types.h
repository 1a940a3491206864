#pragma once
// The program's JSON document types. Objects keep their members in insertion order, as the files
// and frames of the system are written; an array is the same document type holding an array.

#include <nlohmann/json_fwd.hpp>

using TJsonObject = nlohmann::ordered_json;
using TJsonArray = nlohmann::ordered_json;
using TJsonBaseObject = nlohmann::ordered_json;
