#pragma once
// A stock's latest execution picture as the real-time feed and the quote requests report it.
// TChekyeols keeps one picture per stock behind its lock; TChekyeol is the picture itself.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/foundation/json_types.h"

namespace Hts::Quorel::Chekyeol {

class TChekyeol {
 public:
  TChekyeol();
  ~TChekyeol();
  TChekyeol(const TChekyeol&) = delete;
  TChekyeol& operator=(const TChekyeol&) = delete;

  // Volume and NowVol are the integer readings of their texts, 0 when they do not read.
  void Update(int32_t ACurJukaSign, int32_t ACurJuka, int32_t ADebi, double ADebiRate,
              const std::string& AVolumeText, int32_t AStartJukaSign, int32_t AStartJuka,
              int32_t AHighJukaSign, int32_t AHighJuka, int32_t ALowJukaSign, int32_t ALowJuka,
              const std::string& ATime2Text, const std::string& ACurJukaText, char ANowVolSign,
              const std::string& ANowVolText, int32_t AUpJuka, int32_t ADownJuka,
              int32_t APrevLastJuka, double AChegyulRate, bool AIsRealtimeData);
  // Every value but the execution strength and the real-time flag; nothing for null.
  void Assign(const TChekyeol* AChekyeol);
  // The prices, signs and texts; the limits, volumes, strength and previous close stay.
  void Clear();
  void DebugOutput() const;

  bool IsRealtimeData() const { return FIsRealtimeData; }
  int32_t Memesu() const { return FMemesu; }

  int32_t CurJukaSign = 0;
  int32_t CurJuka = 0;
  int32_t Debi = 0;
  double DebiRate = 0;
  std::string VolumeText;
  int32_t Volume = 0;
  int32_t StartJukaSign = 0;
  int32_t StartJuka = 0;
  int32_t HighJukaSign = 0;
  int32_t HighJuka = 0;
  int32_t LowJukaSign = 0;
  int32_t LowJuka = 0;
  std::string Time2Text;
  std::string CurJukaText;
  char NowVolSign = 0;
  std::string NowVolText;
  int32_t NowVol = 0;
  int32_t UpJuka = 0;
  int32_t DownJuka = 0;
  double ChegyulRate = 0;
  int32_t PrevLastJuka = 0;
  std::unique_ptr<TJsonObject> FJO;

 private:
  bool FIsRealtimeData = false;
  int32_t FMemesu = 0;
};

class TChekyeols {
 public:
  TChekyeols();
  ~TChekyeols();
  TChekyeols(const TChekyeols&) = delete;
  TChekyeols& operator=(const TChekyeols&) = delete;

  // Under the lock: the kept picture updated with these values.
  TChekyeol* Add(int32_t ACurJukaSign, int32_t ACurJuka, int32_t ADebi, double ADebiRate,
                 const std::string& AVolumeText, int32_t AStartJukaSign, int32_t AStartJuka,
                 int32_t AHighJukaSign, int32_t AHighJuka, int32_t ALowJukaSign, int32_t ALowJuka,
                 const std::string& ATime2Text, const std::string& ACurJukaText, char ANowVolSign,
                 const std::string& ANowVolText, int32_t AUpJuka, int32_t ADownJuka,
                 int32_t APrevLastJuka, double AChegyulRate, bool AIsRealtimeData);
  // Held by the caller across several calls.
  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }
  TChekyeol* GetItems(int AIndex);
  int Count();
  TChekyeol* LastCheckyeol() { return FLastCheckyeol.get(); }

 private:
  std::recursive_mutex FLock;
  std::vector<std::unique_ptr<TChekyeol>> FList;
  std::vector<std::unique_ptr<TChekyeol>> FIdleList;
  std::unique_ptr<TChekyeol> FLastCheckyeol;
};

}  // namespace Hts::Quorel::Chekyeol
