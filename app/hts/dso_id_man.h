#pragma once
// The Korean descriptions of the DSO ids (the broker API's request numbers) that the HTS-mode
// engine uses, for its result texts, error texts and log lines. A fixed table filled at
// construction; read-only afterwards, so any thread may read it.

#include <string>
#include <string_view>
#include <unordered_map>

namespace Hts::DSOIdMan {

class TDSOIdMan {
 public:
  TDSOIdMan();

  // The description; empty (with a warning line) for an id that is not in the table.
  std::string Desc(std::string_view ADSOId) const;
  // By the decimal text of the number (so ids with leading zeros are not reached).
  std::string Desc(int ADSOId) const;
  int Count() const { return static_cast<int>(FDic.size()); }

 private:
  std::unordered_map<std::string, std::string> FDic;
};

// The process-wide table, created by the engine's start-up.
TDSOIdMan& DSOIdMan();

}  // namespace Hts::DSOIdMan
