// The program's JSON document type, compiled once here instead of in every file that uses it: the
// precompiled headers declare the instantiation extern (json_extern.h), this defines it.
#include <nlohmann/json.hpp>

template class nlohmann::basic_json<nlohmann::ordered_map>;
