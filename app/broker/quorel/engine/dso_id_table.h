#pragma once
// The Korean names of the DSO ids (the broker API's request numbers) as an engine knows them, for
// its result texts, error texts and log lines. Each engine fills its own table at construction
// and says in its own words that an id is missing; read-only afterwards.

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace OpenApi::Libs::Quorel::Engine {

class TDSOIdTable {
 public:
  using TEntry = std::pair<const std::string, std::string>;

  virtual ~TDSOIdTable() = default;
  TDSOIdTable(const TDSOIdTable&) = delete;
  TDSOIdTable& operator=(const TDSOIdTable&) = delete;

  // The name of the id; empty (with the engine's line) for an id without a row.
  std::string Desc(std::string_view ADSOId) const;
  // By the decimal text of the number (so ids with leading zeros are not reached).
  std::string Desc(int ADSOId) const;
  int Count() const { return static_cast<int>(FDic.size()); }

 protected:
  // The rows both engines share, and AOwnEntries.
  explicit TDSOIdTable(std::initializer_list<TEntry> AOwnEntries);
  virtual void LogMissing(std::string_view ADSOId) const = 0;

 private:
  std::unordered_map<std::string, std::string> FDic;
};

}  // namespace OpenApi::Libs::Quorel::Engine
