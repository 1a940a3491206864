#pragma once
// CCodeLookup: the code tables as the API's code groups name them, and the lookups of the host
// in them (by code, by name, by index, the count). Reads the library-wide code-table manager;
// no state of its own. Runs on the API manager's thread, like the tables' loading.

#include <string>

class CZvkCodeTable;

namespace zvkapi {

// The code-table kind that a code group of the API names.
int TableKindOfCodeGroup(int group);

class CCodeLookup {
 public:
  // The code table of a code group of the API; null when it is not loaded.
  static CZvkCodeTable* GetCodeTableByCodeGroup(int group);
  static void* QZS_GetCodeInfo(const std::u16string& code, int group);
  static void* QZS_GetCodeInfoByName(const std::u16string& name, int group);
  static int QZS_GetCodeCount(int group);
  static void* QZS_GetCodeInfoByIndex(int group, int index);
};

}  // namespace zvkapi
