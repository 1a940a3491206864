// libFuzzer target of the five table-file readers of the code-table manager: the first byte picks
// the reader, the rest is the file. Afterwards the derived tables are built over what was read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "session/codes/code_table_mng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path = "/tmp/code_tables_fuzz_" + std::to_string(::getpid()) + ".tbl";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, out);
  std::fclose(out);

  CZvkCodeTableMng* mng = ZvkGetCodeTableMng();
  mng->Clear();
  mng->InitDefaultCodeTable();
  CZvkFile file;
  if (!file.Open(path, false)) return 0;
  switch (data[0] % 5) {
    case 0: mng->LoadMasterFile(&file); break;
    case 1: mng->LoadGlobalFile(&file); break;
    case 2: mng->LoadElwcodeFile(&file); break;
    case 3: mng->LoadBondcodeFile(&file); break;
    default: mng->LoadFormatFile(&file); break;
  }
  file.Close();
  for (int id = CodeTable_FirstDerived; id <= CodeTable_LastDerived; ++id)
    mng->MakeCodeTable(static_cast<EnumCodeTable>(id), 1 + id % 5);  // every sort mode over any codes
  mng->FindName(static_cast<EnumCodeTable>(1001), u"가");
  return 0;
}
