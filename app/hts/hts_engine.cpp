/*
 * Stores the command line first, then creates the three engine singletons, so their constructors
 * can already read it.
 */
#include "app/hts/hts_engine.h"

#include "app/hts/dso_id_man.h"
#include "app/hts/quorel_lib.h"
#include "app/hts/requests.h"
#include "app/hts/run_params.h"

namespace Hts {

void StartEngine(std::vector<std::string> AParams) {
  RunParams::SetCommandLine(std::move(AParams));
  Quorel::QuorelApi();
  DSOIdMan::DSOIdMan();
  Quorel::Requests::Requests();
}

}  // namespace Hts
