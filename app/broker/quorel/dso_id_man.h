#pragma once
// The broker's Korean names of the DSO ids (TRs), for log lines and the queue's diagnostics.
// A fixed table filled at construction; read-only afterwards.

#include <string>
#include <string_view>
#include <unordered_map>

namespace OpenApi::Libs::Quorel::DSOIdMan {

class TDSOIdMan {
 public:
  TDSOIdMan();

  // The name of the id; empty (with a debug line) for an id without a row.
  std::string Desc(std::string_view ADSOId) const;
  std::string Desc(int ADSOId) const;

 private:
  std::unordered_map<std::string, std::string> FDic;
};

// The process-wide table, created on first use.
TDSOIdMan& DSOIdMan();

}  // namespace OpenApi::Libs::Quorel::DSOIdMan
