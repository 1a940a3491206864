/*
 * Builds a new dictionary aside from the file's lines, then swaps it in, and answers each
 * classification question from a copied record. Reading and parsing run without the lock, so other
 * threads wait only for the short swap and see either the old dictionary or the new one. An
 * unknown code gives an empty record, which the questions turn into false or 0.
 */
#include "app/hts/master_file.h"

#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/singletons.h"

namespace Hts::Quorel::MasterFile {

TQuoralMaster& QuoralMaster() { return platform::Singleton<TQuoralMaster>::Instance(); }

std::filesystem::path TQuoralMaster::MasterFileOf(const std::filesystem::path& AFilePath) {
  return AFilePath / "table" / "master.tbl";
}

void TQuoralMaster::Load(const std::filesystem::path& AFilePath) {
  const std::filesystem::path file = MasterFileOf(AFilePath);
  {
    std::scoped_lock lock(FLock);
    // Set before the file is read, so it names the folder last asked for even when the dictionary
    // still comes from an earlier one.
    FMasterFileName = file;
  }
  std::string bytes;
  if (!platform::FileExists(file) || !platform::ReadFileBytes(file, bytes)) return;
  std::map<std::string, TMasterData> dic;
  ForEachMasterLine(bytes, [&dic](std::string_view line) {
    TMasterData data = ParseMasterRecord(line);
    if (!data.IsPresent()) return;
    // Runs before the insertion, so a repeated code with a warning state is logged again although
    // its record is not kept.
    if (data.StockState != 0) {
      MyDebug().DebugOutput("%s|%s|경고상태=%d", {data.StockName, data.StockCode, data.StockState},
                            false, true, "이상종목_경고");
    }
    // std::pair initialises its key before its value, so the code is copied before the record
    // holding it is moved.
    dic.emplace(data.StockCode, std::move(data));
  });
  std::scoped_lock lock(FLock);
  FDic = std::move(dic);
}

TMasterData TQuoralMaster::MasterData(const std::string& AStockCode) const {
  std::scoped_lock lock(FLock);
  auto it = FDic.find(AStockCode);
  return it == FDic.end() ? TMasterData{} : it->second;
}

bool TQuoralMaster::IsETF(const std::string& AStockCode) const {
  const TMasterData data = MasterData(AStockCode);
  return data.IsPresent() && data.ETPType == 1;
}

bool TQuoralMaster::IsETN(const std::string& AStockCode) const {
  const TMasterData data = MasterData(AStockCode);
  return data.IsPresent() && data.ETPType == 2;
}

bool TQuoralMaster::IsETP(const std::string& AStockCode) const {
  const TMasterData data = MasterData(AStockCode);
  return data.IsPresent() && data.ETPType > 0;
}

bool TQuoralMaster::IsPriorStock(const std::string& AStockCode) const {
  const TMasterData data = MasterData(AStockCode);
  return data.IsPresent() && data.IsPriorStock;
}

int TQuoralMaster::StockState(const std::string& AStockCode) const {
  const TMasterData data = MasterData(AStockCode);
  // 0 stands both for no warning and for an unknown code.
  return data.IsPresent() ? data.StockState : 0;
}

void TQuoralMaster::Iterate(const TMasterIter& AIter) const {
  if (!AIter) return;
  std::map<std::string, TMasterData> snapshot;
  {
    std::scoped_lock lock(FLock);
    // FLock is not recursive; copying first lets the callback call this object's methods without
    // locking up.
    snapshot = FDic;
  }
  for (const auto& [code, data] : snapshot) AIter(code, data);
}

int TQuoralMaster::Count() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FDic.size());
}

std::filesystem::path TQuoralMaster::MasterFileName() const {
  std::scoped_lock lock(FLock);
  return FMasterFileName;
}

}  // namespace Hts::Quorel::MasterFile
