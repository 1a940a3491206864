/*
 * Turns the API's group numbers into code-table kinds and asks the library-wide manager for the
 * table. Each lookup fetches the table anew, so one loaded later is found without a refresh here,
 * and a missing one gives null or a count of 0.
 */
#include "session/api/code_lookup.h"

#include "session/codes/code.h"
#include "session/codes/code_table.h"
#include "session/codes/code_table_mng.h"
#include "session/codes/wide_field.h"

namespace zvkapi {
namespace {

struct CodeGroupKind {
  int group;
  int kind;
};
// Several groups may name one kind: 4 and 301 both give 6, 3 and 101 both give 1000.
constexpr CodeGroupKind kCodeGroups[] = {
    {0, 1006},   {1, 1054},   {2, 1055},  {3, 1000},  {4, 6},     {5, 7},     {6, 151},
    {7, 152},    {8, 138},    {9, 13},    {10, 139},  {11, 164},  {12, 173},  {13, 176},
    {14, 36},    {101, 1000}, {102, 1},   {103, 2},   {104, 5},   {105, 23},  {106, 130},
    {107, 122},  {108, 22},   {201, 3},   {202, 4},   {211, 33},  {301, 6},   {302, 7},
    {306, 36},   {307, 173},  {308, 176}, {401, 151}, {402, 152}, {403, 121}, {501, 1054},
    {502, 1066}, {503, 1053}};

}  // namespace

int TableKindOfCodeGroup(int group) {
  for (const auto& entry : kCodeGroups)
    if (entry.group == group) return entry.kind;
  // A group without a row is taken as the kind itself, so 1006 reaches the same table as group 0.
  return group;
}

CZvkCodeTable* CCodeLookup::GetCodeTableByCodeGroup(int group) {
  return CZvkCodeTableMng::GetCodeTableMng()->GetCodeTable(
      static_cast<EnumCodeTable>(TableKindOfCodeGroup(group)));
}

void* CCodeLookup::QZS_GetCodeInfo(const std::u16string& code, int group) {
  CZvkCodeTable* table = GetCodeTableByCodeGroup(group);
  return table != nullptr ? table->FindByCode(code.c_str()) : nullptr;
}

void* CCodeLookup::QZS_GetCodeInfoByName(const std::u16string& name, int group) {
  CZvkCodeTable* table = GetCodeTableByCodeGroup(group);
  // Names over 50 characters are turned away before they go into the probe's fixed field.
  if (table == nullptr || name.size() > 50) return nullptr;
  CZvkCode probe;
  zvk::SetField(probe.m_szName, name);
  return table->FindByName(&probe, nullptr);
}

int CCodeLookup::QZS_GetCodeCount(int group) {
  CZvkCodeTable* table = GetCodeTableByCodeGroup(group);
  return table != nullptr ? table->GetCount() : 0;
}

void* CCodeLookup::QZS_GetCodeInfoByIndex(int group, int index) {
  CZvkCodeTable* table = GetCodeTableByCodeGroup(group);
  if (table == nullptr || index < 0 || index >= table->GetCount()) return nullptr;
  return table->GetAt(index);
}

}  // namespace zvkapi
