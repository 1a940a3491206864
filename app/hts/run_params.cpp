/*
 * Works out the server kind and the trading logic from parameter words and keeps them in one
 * process-wide object. SetCommandLine must run before the first RunParams() call, because the
 * default constructor copies the list and later changes do not reach it. Both constructors then
 * run Start, where an accepted saved text replaces the command line before the final keyword scan.
 * CheckSaveParams goes the other way and leaves this process's own command line for the next one.
 * HtsServerHost turns the chosen kind into an address from the settings.
 */
#include "app/hts/run_params.h"

#include "app/foundation/my_log.h"
#include "app/hts/hts_settings.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace Hts::Quorel::Common {

std::string ServerTypeText(TQuorelServerType AType) {
  switch (AType) {
    case TQuorelServerType::qstReal: return "운영 서버";
    case TQuorelServerType::qstSimul: return "모의투자 서버";
    case TQuorelServerType::qstDev: return "개발 서버";
    case TQuorelServerType::qstStaging: return "스테이징 서버";
  }
  return {};
}

std::string LogicTypeText(TLogicType AType) {
  return AType == TLogicType::logicExpt ? "실험 로직" : "릴리스 로직";
}

}  // namespace Hts::Quorel::Common

namespace Hts {

THtsSettings& HtsSettings() { return platform::Singleton<THtsSettings>::Instance(); }

}  // namespace Hts

namespace Hts::RunParams {

namespace {

std::vector<std::string>& CommandLineStore() {
  static std::vector<std::string> params;
  return params;
}

std::string JoinParams(const std::vector<std::string>& params) {
  std::string text;
  for (const std::string& param : params) {
    if (!text.empty()) text += ' ';
    text += param;
  }
  return platform::Trim(text);
}

// Only blanks separate; empty pieces are kept out.
std::vector<std::string> SplitAtBlanks(const std::string& text) {
  std::vector<std::string> parts;
  for (std::string& part : platform::SplitString(text, " ")) {
    if (!part.empty()) parts.push_back(std::move(part));
  }
  return parts;
}

// Takes the bare word or the word after one slash. In the slash form the length test comes first,
// so front() is not reached for an empty parameter. "/SIMUL" has 6 characters against 5 for
// "SIMUL" and matches; "-SIMUL" has the length but not the slash.
bool MatchesKeyword(const std::string& param, std::string_view keyword) {
  return platform::SameText(param, keyword) ||
         (param.size() == keyword.size() + 1 && param.front() == '/' &&
          platform::SameText(std::string_view(param).substr(1), keyword));
}

}  // namespace

void SetCommandLine(std::vector<std::string> params) { CommandLineStore() = std::move(params); }
const std::vector<std::string>& CommandLine() { return CommandLineStore(); }

TRunParams& RunParams() { return platform::Singleton<TRunParams>::Instance(); }

// The suffix goes after the full file name, so "app.exe" gives "app.exe.params".
TRunParams::TRunParams()
    : FTempFileName(platform::ExecutablePath().string() + ".params"),
      FCommandLine(CommandLine()) {
  Start();
}

TRunParams::TRunParams(std::vector<std::string> params, std::filesystem::path tempFileName)
    : FTempFileName(std::move(tempFileName)), FCommandLine(std::move(params)) {
  Start();
}

void TRunParams::Start() {
  FParams = FCommandLine;
  CheckLoadSavedParams();
  CheckParams();
  // Deleting comes after loading and does not depend on its outcome, so a refused file is removed
  // as well.
  DeleteSavedParams();
}

void TRunParams::CheckLoadSavedParams() {
  std::error_code ec;
  if (!platform::FileExists(FTempFileName)) return;
  const auto size = std::filesystem::file_size(FTempFileName, ec);
  // The size is bounded before the text is read into memory, and a failed size query arrives in ec
  // instead of being thrown.
  if (ec || size > kMaxSavedParamsBytes) return;
  std::string text;
  if (!platform::ReadTextFile(FTempFileName, text)) return;
  const std::string params = ReadSavedParamsText(text, platform::NowUTC());
  if (params.empty()) return;
  // The saved words replace the command line as a whole; nothing is merged. The early returns
  // above leave FParams as Start set it.
  FParams = SplitAtBlanks(params);
  CheckParams();
}

void TRunParams::CheckParams() {
  if (FParams.empty()) return;
  for (const std::string& param : FParams) {
    // Later words win within a group: "SIMUL DEV" ends as qstDev. EXPT sets the logic only, so it
    // combines with a server word. Unknown words are skipped, and nothing here resets a field to
    // its default.
    if (MatchesKeyword(param, "SIMUL")) FHtsServerType = TQuorelServerType::qstSimul;
    else if (MatchesKeyword(param, "DEV")) FHtsServerType = TQuorelServerType::qstDev;
    else if (MatchesKeyword(param, "STAGING")) FHtsServerType = TQuorelServerType::qstStaging;
    else if (MatchesKeyword(param, "EXPT")) FLogicType = TLogicType::logicExpt;
  }
  MyDebug().DebugOutput("=============> 실행파라미터|HTS서버=%s|로직=%s",
                        {Quorel::Common::ServerTypeText(FHtsServerType),
                         Quorel::Common::LogicTypeText(FLogicType)},
                        true);
}

void TRunParams::DeleteSavedParams() {
  if (platform::FileExists(FTempFileName)) platform::DeleteFile(FTempFileName);
}

void TRunParams::CheckSaveParams() {
  if (FCommandLine.empty()) return;
  if (!platform::ForceDirectories(FTempFileName.parent_path())) return;
  platform::WriteFileAtomic(FTempFileName, SavedParamsText(GetRealParamText(), platform::NowUTC()));
}

std::string TRunParams::GetRealParamText() const { return JoinParams(FCommandLine); }

void TRunParams::LogHtsServer() const {
  MyDebug().DebugOutput("=============> 접속서버: %s",
                        {Quorel::Common::ServerTypeText(FHtsServerType)}, true);
}

std::string TRunParams::HtsServerHost() const {
  const THtsSettings& settings = HtsSettings();
  switch (FHtsServerType) {
    case TQuorelServerType::qstReal: return settings.RealServerUrl;
    case TQuorelServerType::qstSimul: return settings.SimulServerUrl;
    case TQuorelServerType::qstDev: return settings.DevServerUrl;
    case TQuorelServerType::qstStaging: return settings.StagingServerUrl;
  }
  return {};
}

}  // namespace Hts::RunParams
