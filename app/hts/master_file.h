#pragma once
// The engine's reader of the code master file "table/master.tbl" in the API folder and its
// answers to classification questions (ETF, ETN, preferred stock, warning state). The dictionary
// is guarded by the object's lock; Iterate calls back over a snapshot, outside the lock.

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "app/hts/master_record.h"

namespace Hts::Quorel::MasterFile {

using TMasterIter = std::function<void(const std::string& AStockCode, const TMasterData& AData)>;

class TQuoralMaster {
 public:
  // The master file under an API folder.
  static std::filesystem::path MasterFileOf(const std::filesystem::path& AFilePath);

  // Reads the file of that API folder: the first line of a code wins; a missing file keeps the
  // dictionary as it was.
  void Load(const std::filesystem::path& AFilePath);
  // A copy of the record; an empty record for an unknown code.
  TMasterData MasterData(const std::string& AStockCode) const;
  bool IsETF(const std::string& AStockCode) const;
  bool IsETN(const std::string& AStockCode) const;
  bool IsETP(const std::string& AStockCode) const;
  bool IsPriorStock(const std::string& AStockCode) const;
  int StockState(const std::string& AStockCode) const;
  bool IsWarnStock(const std::string& AStockCode) const { return StockState(AStockCode) != 0; }
  void Iterate(const TMasterIter& AIter) const;
  int Count() const;
  std::filesystem::path MasterFileName() const;

 private:
  mutable std::mutex FLock;  // guards FMasterFileName and FDic
  std::filesystem::path FMasterFileName;
  std::map<std::string, TMasterData> FDic;
};

// The process-wide reader, created on first use.
TQuoralMaster& QuoralMaster();

}  // namespace Hts::Quorel::MasterFile
