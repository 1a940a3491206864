#pragma once
// The Kyobo back end's value types: the broker's sign, session and execution-side codes and
// TValueEx, a value that remembers its previous value and the sign the broker gave it. Plain
// values, user-interface thread.

#include <cstdint>

namespace OpenApi::Libs::Kyobo::Data::Common {

enum class TValueSignType { vsNone = 0, vsDown = 1, vsUp = 2 };
enum class TJangGb { jgbPredict = 0, jgbReal = 1, jgbExtra = 2 };
enum class TChekyeolGb { cgNone = 0, cgBuy = 1, cgSell = 2 };
enum class TChekyeolType { ctNone = 0, ctReal = 1, ctPredictGeneral = 2, ctPredictVI = 3, ctExtChekyeol = 4 };
// Orders of this back end carry no trigger.
enum class TOrderTriggerType { ottNone = 0 };

struct TValueEx {
  int64_t FValueI = 0;
  double FValueD = 0;
  bool FIsChanged = false;
  TValueSignType FSignType = TValueSignType::vsNone;
  double FOldValueD = 0;
  int64_t FOldValueI = 0;

  void SetValue(int64_t value);
  void SetValue(double value);
  void SetSignType(TValueSignType signType) { FSignType = signType; }
  // The form the real-time records use: the sign field, then the value.
  void SetValue(TValueSignType signType, int64_t value) {
    SetSignType(signType);
    SetValue(value);
  }
  void SetValue(TValueSignType signType, double value) {
    SetSignType(signType);
    SetValue(value);
  }
  void Assign(const TValueEx& source) { *this = source; }
};

}  // namespace OpenApi::Libs::Kyobo::Data::Common
