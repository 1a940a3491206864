#include "app/foundation/data/black_white_list.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kBlackListFile = "data\\blacklist.json";
constexpr std::string_view kWhiteCLFile = "data\\wcl.json";

// The whole file as one JSON array; raises with the reason otherwise.
TJsonArray ReadArrayFile(const std::filesystem::path& file) {
  std::string text;
  if (!platform::ReadTextFile(file, text)) throw EJsonConvertError("The file cannot be read");
  TJsonArray ja = ParseJsonTextOrThrow(text);
  if (!ja.is_array()) throw EJsonConvertError("The file holds no JSON array");
  return ja;
}

}  // namespace

// ----- TBlackList -----

TBlackList::TBlackList() : FFileName(platform::ProgramFile(kBlackListFile)) {}

void TBlackList::Add(const Data::Types::TBlackListData& data) {
  std::scoped_lock lock(FLock);
  FDic[data.StockCode] = data;
}

void TBlackList::Clear() {
  std::scoped_lock lock(FLock);
  FDic.clear();
}

void TBlackList::FromJA(const TJsonArray& ja) {
  if (!ja.is_array()) return;
  Clear();
  for (const TJsonArray& element : ja) {
    if (!element.is_array() && !element.is_null()) {
      throw EJsonConvertError("Invalid JSON cast of " + std::string(element.type_name()) +
                              " to array");
    }
    Data::Types::TBlackListData data;
    data.FromJA(element);
    Add(data);
  }
  std::scoped_lock lock(FLock);
  FIsLoaded = true;
}

bool TBlackList::IsBlackListed(const std::string& stockCode) const {
  std::scoped_lock lock(FLock);
  return FDic.contains(stockCode);
}

bool TBlackList::IsBlackListed(const std::string& stockCode, std::string_view desc) const {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(stockCode);
  return it != FDic.end() && platform::SameText(it->second.Desc, desc);
}

void TBlackList::ToJA(TJsonArray& ja) const {
  if (ja.is_null()) ja = TJsonArray::array();
  if (!ja.is_array()) return;
  std::scoped_lock lock(FLock);
  for (const auto& [code, data] : FDic) ja.push_back(data.ToJA());
}

TJsonArray TBlackList::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

void TBlackList::Load() {
  std::scoped_lock lock(FLock);
  if (!platform::FileExists(FFileName)) return;
  try {
    FromJA(ReadArrayFile(FFileName));
  } catch (const std::exception& e) {
    KeepBrokenFile(FFileName, "TBlackList", e.what());
  }
}

bool TBlackList::Save() const {
  std::scoped_lock lock(FLock);
  const TJsonArray ja = ToJA();
  return TJsonUtil::SaveToFile(&ja, FFileName, /*compact*/ true);
}

bool TBlackList::IsLoaded() const {
  std::scoped_lock lock(FLock);
  return FIsLoaded;
}

// ----- TWhiteCL -----

TWhiteCL::TWhiteCL() : FFileName(platform::ProgramFile(kWhiteCLFile)) {}

void TWhiteCL::FromJA(const TJsonArray& ja) {
  std::scoped_lock lock(FLock);
  if (!ja.is_array()) return;
  FDic.clear();
  const platform::TDateTime now = platform::Now();
  for (const TJsonArray& element : ja) FDic[JsonToText(element)] = now;
  FIsLoaded = true;
}

void TWhiteCL::ToJA(TJsonArray& ja) const {
  if (ja.is_null()) ja = TJsonArray::array();
  if (!ja.is_array()) return;
  std::scoped_lock lock(FLock);
  for (const auto& [code, time] : FDic) ja.push_back(code);
}

TJsonArray TWhiteCL::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

void TWhiteCL::Load() {
  std::scoped_lock lock(FLock);
  if (!platform::FileExists(FFileName)) return;
  try {
    FromJA(ReadArrayFile(FFileName));
  } catch (const std::exception& e) {
    KeepBrokenFile(FFileName, "TWhiteCL", e.what());
  }
}

bool TWhiteCL::Save() const {
  std::scoped_lock lock(FLock);
  const TJsonArray ja = ToJA();
  return TJsonUtil::SaveToFile(&ja, FFileName, /*compact*/ true);
}

bool TWhiteCL::TryGetTime(const std::string& stockCode, platform::TDateTime& time) const {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(stockCode);
  if (it == FDic.end()) return false;
  time = it->second;
  return true;
}

bool TWhiteCL::IsLoaded() const {
  std::scoped_lock lock(FLock);
  return FIsLoaded;
}

TBlackList& BlackList() { return platform::Singleton<TBlackList>::Instance(); }
TWhiteCL& WhiteCL() { return platform::Singleton<TWhiteCL>::Instance(); }
