/*
 * Holds a stock's current prices, signs and volumes and refreshes them in place. Values come in
 * through TChekyeols::Add, which takes FLock and passes them to Update on the one TChekyeol it
 * keeps; Update stores the fields and derives the integer volumes from their texts. Callers get a
 * raw pointer to that same object, so a later Add changes what they see. TChekyeol takes no lock
 * itself, so threads that share one need the collection's lock around their reads and writes.
 */
#include "app/hts/chekyeol.h"

#include <nlohmann/json.hpp>

#include "app/foundation/my_log.h"
#include "platform/text.h"

namespace Hts::Quorel::Chekyeol {

// FJO starts as an empty JSON object rather than a null pointer, because Assign dereferences it on
// both sides.
TChekyeol::TChekyeol() : FJO(std::make_unique<TJsonObject>(TJsonObject::object())) {}

TChekyeol::~TChekyeol() = default;

void TChekyeol::Update(int32_t ACurJukaSign, int32_t ACurJuka, int32_t ADebi, double ADebiRate,
                       const std::string& AVolumeText, int32_t AStartJukaSign, int32_t AStartJuka,
                       int32_t AHighJukaSign, int32_t AHighJuka, int32_t ALowJukaSign,
                       int32_t ALowJuka, const std::string& ATime2Text,
                       const std::string& ACurJukaText, char ANowVolSign,
                       const std::string& ANowVolText, int32_t AUpJuka, int32_t ADownJuka,
                       int32_t APrevLastJuka, double AChegyulRate, bool AIsRealtimeData) {
  CurJukaSign = ACurJukaSign;
  CurJuka = ACurJuka;
  Debi = ADebi;
  DebiRate = ADebiRate;
  VolumeText = AVolumeText;
  // The text keeps its padding while the number is read from a trimmed copy: " 1200" stays as it
  // is in VolumeText and gives 1200 in Volume.
  Volume = platform::StrToIntDef(platform::Trim(AVolumeText), 0);
  StartJukaSign = AStartJukaSign;
  StartJuka = AStartJuka;
  HighJukaSign = AHighJukaSign;
  HighJuka = AHighJuka;
  LowJukaSign = ALowJukaSign;
  LowJuka = ALowJuka;
  Time2Text = ATime2Text;
  CurJukaText = ACurJukaText;
  NowVolSign = ANowVolSign;
  NowVolText = ANowVolText;
  NowVol = platform::StrToIntDef(platform::Trim(ANowVolText), 0);
  UpJuka = AUpJuka;
  DownJuka = ADownJuka;
  PrevLastJuka = APrevLastJuka;
  ChegyulRate = AChegyulRate;
  FIsRealtimeData = AIsRealtimeData;
}

// The JSON document is copied by value, so the two pictures share nothing afterwards. Both FJO
// pointers must be set; only AChekyeol itself is checked for null.
void TChekyeol::Assign(const TChekyeol* AChekyeol) {
  if (!AChekyeol) return;
  CurJukaSign = AChekyeol->CurJukaSign;
  CurJuka = AChekyeol->CurJuka;
  Debi = AChekyeol->Debi;
  DebiRate = AChekyeol->DebiRate;
  VolumeText = AChekyeol->VolumeText;
  Volume = AChekyeol->Volume;
  StartJukaSign = AChekyeol->StartJukaSign;
  StartJuka = AChekyeol->StartJuka;
  HighJukaSign = AChekyeol->HighJukaSign;
  HighJuka = AChekyeol->HighJuka;
  LowJukaSign = AChekyeol->LowJukaSign;
  LowJuka = AChekyeol->LowJuka;
  Time2Text = AChekyeol->Time2Text;
  CurJukaText = AChekyeol->CurJukaText;
  NowVolSign = AChekyeol->NowVolSign;
  NowVolText = AChekyeol->NowVolText;
  NowVol = AChekyeol->NowVol;
  UpJuka = AChekyeol->UpJuka;
  DownJuka = AChekyeol->DownJuka;
  PrevLastJuka = AChekyeol->PrevLastJuka;
  FMemesu = AChekyeol->FMemesu;
  *FJO = *AChekyeol->FJO;
}

// Volume and NowVol can still hold numbers here while their texts are empty; Update or Assign
// brings each pair back together.
void TChekyeol::Clear() {
  CurJukaSign = CurJuka = Debi = 0;
  DebiRate = 0;
  StartJukaSign = StartJuka = HighJukaSign = HighJuka = LowJukaSign = LowJuka = 0;
  NowVolSign = 0;
  VolumeText.clear();
  Time2Text.clear();
  CurJukaText.clear();
  NowVolText.clear();
}

void TChekyeol::DebugOutput() const {
  // The values must follow the order of the format specifiers. NowVolSign is cast to int for its
  // %d, so a '+' is logged as 43.
  MyDebug().DebugOutput(
      "Chekyeol|CurJukaSign:%d, CurJuka:%d, Debi:%d, DebiRate:%.2f, VolumeText:%s, "
      "StartJukaSign:%d, StartJuka:%d, HighJukaSign:%d, HighJuka:%d, LowJukaSign:%d, LowJuka:%d, "
      "Time2Text:%s, CurJukaText:%s, NowVolSign:%d, NowVolText:%s, Volume:%d, NowVol:%d, "
      "UpJuka:%d, DownJuka:%d, LastPrevJuka:%d",
      {CurJukaSign, CurJuka, Debi, DebiRate, VolumeText, StartJukaSign, StartJuka, HighJukaSign,
       HighJuka, LowJukaSign, LowJuka, Time2Text, CurJukaText, static_cast<int>(NowVolSign),
       NowVolText, Volume, NowVol, UpJuka, DownJuka, PrevLastJuka},
      true);
}

TChekyeols::TChekyeols() : FLastCheckyeol(std::make_unique<TChekyeol>()) {}

TChekyeols::~TChekyeols() = default;

TChekyeol* TChekyeols::Add(int32_t ACurJukaSign, int32_t ACurJuka, int32_t ADebi,
                           double ADebiRate, const std::string& AVolumeText,
                           int32_t AStartJukaSign, int32_t AStartJuka, int32_t AHighJukaSign,
                           int32_t AHighJuka, int32_t ALowJukaSign, int32_t ALowJuka,
                           const std::string& ATime2Text, const std::string& ACurJukaText,
                           char ANowVolSign, const std::string& ANowVolText, int32_t AUpJuka,
                           int32_t ADownJuka, int32_t APrevLastJuka, double AChegyulRate,
                           bool AIsRealtimeData) {
  // The mutex is recursive, so a thread already inside Lock() can call Add without blocking
  // itself.
  std::scoped_lock lock(FLock);
  FLastCheckyeol->Update(ACurJukaSign, ACurJuka, ADebi, ADebiRate, AVolumeText, AStartJukaSign,
                         AStartJuka, AHighJukaSign, AHighJuka, ALowJukaSign, ALowJuka, ATime2Text,
                         ACurJukaText, ANowVolSign, ANowVolText, AUpJuka, ADownJuka,
                         APrevLastJuka, AChegyulRate, AIsRealtimeData);
  // The collection keeps ownership, so callers must not delete the pointer.
  return FLastCheckyeol.get();
}

TChekyeol* TChekyeols::GetItems(int AIndex) {
  std::scoped_lock lock(FLock);
  // The negative test comes before the cast to size_t, which would turn -1 into a huge index. With
  // three entries, 0 to 2 are valid and 3 gives nullptr.
  if (AIndex < 0 || AIndex >= static_cast<int>(FList.size())) return nullptr;
  return FList[static_cast<size_t>(AIndex)].get();
}

int TChekyeols::Count() {
  // The lock ends with the call, so a loop over the items needs Lock() around both Count and
  // GetItems to keep the size steady.
  std::scoped_lock lock(FLock);
  return static_cast<int>(FList.size());
}

}  // namespace Hts::Quorel::Chekyeol
