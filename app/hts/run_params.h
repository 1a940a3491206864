#pragma once
// Which broker server and trading logic the HTS-mode engine runs for, decided from the program's
// command line, or from the side file "<program>.params" that an instance about to be restarted
// leaves for its successor. The side file is read only beside the executable, bounded in size,
// taken only when it is at most 60 s old, and deleted once read. User-interface thread only.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/hts/hts_types.h"
#include "app/hts/saved_params.h"
#include "platform/date_time.h"

namespace Hts::RunParams {

using Quorel::Common::TLogicType;
using Quorel::Common::TQuorelServerType;

// The program's command-line parameters (without the program itself), set once at start-up.
void SetCommandLine(std::vector<std::string> params);
const std::vector<std::string>& CommandLine();

class TRunParams {
 public:
  // From CommandLine() and the side file beside the executable.
  TRunParams();
  // From `params` and the side file `tempFileName` (tests).
  TRunParams(std::vector<std::string> params, std::filesystem::path tempFileName);

  void CheckLoadSavedParams();
  void CheckParams();
  void DeleteSavedParams();
  void CheckSaveParams();
  std::string GetRealParamText() const;
  void LogHtsServer() const;
  void CheckShowAlertForHtsServer() const {}

  TQuorelServerType HtsServerType() const { return FHtsServerType; }
  void SetHtsServerType(TQuorelServerType Value) { FHtsServerType = Value; }
  TLogicType LogicType() const { return FLogicType; }
  // The address of the server of the current kind (settings).
  std::string HtsServerHost() const;
  bool IsHtsRealServer() const { return FHtsServerType == TQuorelServerType::qstReal; }
  bool IsExptLogic() const { return FLogicType == TLogicType::logicExpt; }
  const std::vector<std::string>& Params() const { return FParams; }
  const std::filesystem::path& TempFileName() const { return FTempFileName; }

 private:
  void Start();

  std::filesystem::path FTempFileName;
  std::vector<std::string> FCommandLine;
  std::vector<std::string> FParams;
  TQuorelServerType FHtsServerType = TQuorelServerType::qstReal;
  TLogicType FLogicType = TLogicType::logicRelease;
};

// The process-wide parameters, created on first use.
TRunParams& RunParams();

}  // namespace Hts::RunParams
