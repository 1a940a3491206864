#pragma once
// The broker's Korean names of the DSO ids (TRs), for log lines and the queue's diagnostics.
// A fixed table filled at construction; read-only afterwards.

#include <string_view>

#include "app/broker/quorel/engine/dso_id_table.h"

namespace OpenApi::Libs::Quorel::DSOIdMan {

class TDSOIdMan : public OpenApi::Libs::Quorel::Engine::TDSOIdTable {
 public:
  TDSOIdMan();

 protected:
  void LogMissing(std::string_view ADSOId) const override;
};

// The process-wide table, created on first use.
TDSOIdMan& DSOIdMan();

}  // namespace OpenApi::Libs::Quorel::DSOIdMan
