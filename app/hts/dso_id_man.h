#pragma once
// The Korean descriptions of the DSO ids (the broker API's request numbers) that the HTS-mode
// engine uses, for its result texts, error texts and log lines. A fixed table filled at
// construction; read-only afterwards, so any thread may read it.

#include <string_view>

#include "app/broker/quorel/engine/dso_id_table.h"

namespace Hts::DSOIdMan {

class TDSOIdMan : public OpenApi::Libs::Quorel::Engine::TDSOIdTable {
 public:
  TDSOIdMan();

 protected:
  void LogMissing(std::string_view ADSOId) const override;
};

// The process-wide table, created by the engine's start-up.
TDSOIdMan& DSOIdMan();

}  // namespace Hts::DSOIdMan
