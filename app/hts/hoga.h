#pragma once
// The order book of one stock of the HTS-mode engine: ten ask and ten bid levels with price,
// quantity and their changes, and per-side totals. The best ask is ask level 9, the best bid
// bid level 0. Each side guards its levels and totals with its own lock; a reader of several
// levels on another thread holds Lock() while it reads. Levels are owned by their side.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Hts::Quorel::Hoga {

enum class THogaType { htMedo, htMesu };

class THogaList;

class THoga {
 public:
  THoga(THogaList* AOwner, int AIdx) : FOwner(AOwner), FIdx(AIdx) {}

  void Update(int32_t AValue, int32_t AValueDebi, int32_t AVol, int32_t AVolChange);
  int32_t Vol() const { return FVol; }
  int32_t Value() const { return FValue; }
  int Idx() const { return FIdx; }
  int32_t ValueDebi() const { return FValueDebi; }
  int32_t VolChange() const { return FVolChange; }
  // The owner side's total; both sides' total.
  int32_t TotalVol() const;
  int32_t GrandVol() const;
  void DebugOutput() const {}

 private:
  int32_t FVol = 0;
  int32_t FValue = 0;
  THogaList* FOwner;
  int FIdx;
  int32_t FValueDebi = 0;
  int32_t FVolChange = 0;
};

class THogas;

class THogaList {
 public:
  static constexpr int kLevels = 10;

  THogaList(THogas* AOwner, THogaType AHogaType);
  THogaList(const THogaList&) = delete;
  THogaList& operator=(const THogaList&) = delete;

  // Nothing for an index outside 0-9.
  void Update(int AIndex, int32_t AValue, int32_t AValueDebi, int32_t AVol, int32_t AVolChange);
  void CalcValues();
  // Null outside 0 to Count() - 1.
  THoga* GetItems(int AIndex) const;
  int Count() const;
  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }
  int32_t TotalVol() const;
  void SetTotalVol(int32_t Value);
  int32_t TotalVolChange() const;
  void SetTotalVolChange(int32_t Value);
  THogaType HogaType() const { return FHogaType; }
  int32_t GrandVol() const;
  void DebugOutput() const;

 private:
  mutable std::recursive_mutex FLock;  // guards FList's levels and the two totals
  THogas* FOwner;
  std::array<std::unique_ptr<THoga>, kLevels> FList;
  int32_t FTotalVol = 0;
  int32_t FTotalVolChange = 0;
  THogaType FHogaType;
};

class THogas {
 public:
  THogas();
  THogas(const THogas&) = delete;
  THogas& operator=(const THogas&) = delete;

  void UpdateMedoHoga(int AIndex, int32_t AValue, int32_t AValueDebi, int32_t AVol,
                      int32_t AVolChange) {
    FMedoList.Update(AIndex, AValue, AValueDebi, AVol, AVolChange);
  }
  void UpdateMesuHoga(int AIndex, int32_t AValue, int32_t AValueDebi, int32_t AVol,
                      int32_t AVolChange) {
    FMesuList.Update(AIndex, AValue, AValueDebi, AVol, AVolChange);
  }
  void CalcValues();
  THogaList& MedoList() { return FMedoList; }
  THogaList& MesuList() { return FMesuList; }
  const THogaList& MedoList() const { return FMedoList; }
  const THogaList& MesuList() const { return FMesuList; }
  int32_t GrandVol() const { return FMesuList.TotalVol() + FMedoList.TotalVol(); }
  THoga* MedoHoga() const;
  THoga* MesuHoga() const;
  int32_t MedoHogaPrice() const;
  int32_t MesuHogaPrice() const;
  int32_t PrevDayPrice() const { return FPrevDayPrice; }
  void SetPrevDayPrice(int32_t Value) { FPrevDayPrice = Value; }
  void DebugOutput() const;

 private:
  THogaList FMedoList;
  THogaList FMesuList;
  int32_t FPrevDayPrice = 0;
};

}  // namespace Hts::Quorel::Hoga
