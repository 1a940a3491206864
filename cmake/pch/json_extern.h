#pragma once
// The ordered JSON document's members are compiled once, in json_instantiation.cpp; files that
// see this declaration call them instead of compiling their own copy.
#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<nlohmann::ordered_map>;
