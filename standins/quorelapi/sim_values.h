#pragma once
// The field values, rows and blocks of the simulated broker (sim_broker.h) and of its sources'
// helpers (sim_internal.h); their functions are in sim_fields.cpp. No state.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorel_sim {

// One field value as the library holds it: inputs from the setters, reply and feed values from
// the scenario. Numbers are kept as their decimal text.
struct Field {
  std::string text;  // UTF-8
  bool is_text = true;
  uint8_t attr = 0;
};
using Row = std::map<std::string, Field, std::less<>>;
using Block = std::vector<Row>;
// Block names are matched without regard to ASCII case: the broker's callers pass "InBlock1" or,
// as the TR test tools do, "inblock1".
struct BlockNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
using TrData = std::map<std::string, Block, BlockNameLess>;

// {"OutBlock1": [{"f": 1, "g": "x", "_attr": {"f": 2}}], ...}; an object in place of the row
// array is one row.
TrData ParseBlocks(const nlohmann::json& blocks);
nlohmann::json BlocksToJson(const TrData& data);

int64_t FieldInt64(const Field& field);
double FieldDouble(const Field& field);
// A one-character text is that character's code (kind codes such as '4'); otherwise the number.
uint8_t FieldByte(const Field& field);

}  // namespace quorel_sim
