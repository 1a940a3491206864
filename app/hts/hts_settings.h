#pragma once
// Configuration values of the HTS-mode engine: the broker servers it may connect to, the
// certificate-login sentinel, the simulation account's password and the library configuration
// pairs set before a login. Defaults are the values the engine was built with; none of them is
// ever logged. Read and written on the user-interface thread.

#include <string>
#include <utility>
#include <vector>

namespace Hts {

struct THtsSettings {
  std::string RealServerUrl = "hts.quorel.co.kr";
  std::string SimulServerUrl = "simul.quorel.co.kr";
  std::string DevServerUrl = "dev.quorel.co.kr";
  std::string StagingServerUrl = "staging.quorel.co.kr";
  std::string CertLoginUserId = "ZEN_BADGE_MODE";
  std::string CertLoginUserPwd = "    ";
  std::string CertLoginCertPwd = "        ";
  std::string SimulAccountPwd = "8461";
  // QZA_SetConfig (key, value) pairs, in order.
  std::vector<std::pair<int, int>> LoginConfig = {{510, 221}, {419, 1}};
};

// The process-wide values, created with the defaults on first use.
THtsSettings& HtsSettings();

}  // namespace Hts
