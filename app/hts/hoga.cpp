/*
 * Copies incoming quotes into fixed level slots and sums them per side. Calls run down from THogas
 * through a side to a level, while questions about totals climb back up through the owner pointers
 * and give 0 without an owner. Updating a level leaves the totals alone: they change only when
 * CalcValues or a setter runs, so a caller updates the levels first and then recalculates.
 */
#include "app/hts/hoga.h"

namespace Hts::Quorel::Hoga {

void THoga::Update(int32_t AValue, int32_t AValueDebi, int32_t AVol, int32_t AVolChange) {
  FValue = AValue;
  FValueDebi = AValueDebi;
  FVol = AVol;
  FVolChange = AVolChange;
}

int32_t THoga::TotalVol() const { return FOwner ? FOwner->TotalVol() : 0; }

int32_t THoga::GrandVol() const { return FOwner ? FOwner->GrandVol() : 0; }

THogaList::THogaList(THogas* AOwner, THogaType AHogaType)
    : FOwner(AOwner), FHogaType(AHogaType) {
  for (int i = 0; i < kLevels; ++i) FList[i] = std::make_unique<THoga>(this, i);
}

void THogaList::Update(int AIndex, int32_t AValue, int32_t AValueDebi, int32_t AVol,
                       int32_t AVolChange) {
  std::scoped_lock lock(FLock);
  // An index such as 10 or -1 is dropped silently, and the caller gets no sign of it.
  if (AIndex < 0 || AIndex >= kLevels) return;
  FList[AIndex]->Update(AValue, AValueDebi, AVol, AVolChange);
}

void THogaList::CalcValues() {
  std::scoped_lock lock(FLock);
  int32_t total = 0, change = 0;
  for (const auto& hoga : FList) {
    total += hoga->Vol();
    change += hoga->VolChange();
  }
  FTotalVol = total;
  FTotalVolChange = change;
}

THoga* THogaList::GetItems(int AIndex) const {
  // FLock is recursive, so a thread that already holds Lock() can still call this getter and the
  // others.
  std::scoped_lock lock(FLock);
  if (AIndex < 0 || AIndex >= kLevels) return nullptr;
  return FList[AIndex].get();
}

int THogaList::Count() const {
  std::scoped_lock lock(FLock);
  return kLevels;
}

int32_t THogaList::TotalVol() const {
  std::scoped_lock lock(FLock);
  return FTotalVol;
}

void THogaList::SetTotalVol(int32_t Value) {
  std::scoped_lock lock(FLock);
  FTotalVol = Value;
}

int32_t THogaList::TotalVolChange() const {
  std::scoped_lock lock(FLock);
  return FTotalVolChange;
}

void THogaList::SetTotalVolChange(int32_t Value) {
  std::scoped_lock lock(FLock);
  FTotalVolChange = Value;
}

int32_t THogaList::GrandVol() const { return FOwner ? FOwner->GrandVol() : 0; }

void THogaList::DebugOutput() const {
  std::scoped_lock lock(FLock);
  for (const auto& hoga : FList) hoga->DebugOutput();
}

THogas::THogas() : FMedoList(this, THogaType::htMedo), FMesuList(this, THogaType::htMesu) {}

void THogas::CalcValues() {
  // The sides are locked one after the other, so another thread can see the new ask total beside
  // the old bid total.
  FMedoList.CalcValues();
  FMesuList.CalcValues();
}

THoga* THogas::MedoHoga() const {
  const int count = FMedoList.Count();
  // With 10 levels this reads index 9.
  return count > 0 ? FMedoList.GetItems(count - 1) : nullptr;
}

THoga* THogas::MesuHoga() const { return FMesuList.GetItems(0); }

int32_t THogas::MedoHogaPrice() const {
  const THoga* hoga = MedoHoga();
  // A level that was never updated also has the price 0, so 0 means no quote either way.
  return hoga ? hoga->Value() : 0;
}

int32_t THogas::MesuHogaPrice() const {
  const THoga* hoga = MesuHoga();
  return hoga ? hoga->Value() : 0;
}

void THogas::DebugOutput() const {
  FMedoList.DebugOutput();
  FMesuList.DebugOutput();
}

}  // namespace Hts::Quorel::Hoga
