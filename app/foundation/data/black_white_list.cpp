/*
 * Keeps two sets of stock codes in memory and mirrors each in a JSON array file. Load goes through
 * ReadArrayFile, which tells a file that is absent from one that is there but unreadable, and
 * hands a good array to FromJA; Save writes what ToJA collects. An unreadable file sets FFileKept,
 * and from then on Save refuses to write. Load and Save hold the lock while calling methods that
 * lock again, so the mutex has to be reentrant.
 */
#include "app/foundation/data/black_white_list.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kBlackListFile = "data\\blacklist.json";
constexpr std::string_view kWhiteCLFile = "data\\wcl.json";

// The whole file as one JSON array; raises with the reason otherwise.
TJsonArray ReadArrayText(const std::string& text);

// The array of a list file; false when there is none to apply (missing, no file in its place, or
// unreadable: then `kept` is set and the fault logged). Throws for a text that is no array.
bool ReadArrayFile(const std::filesystem::path& file, std::string_view owner, TJsonArray& ja,
                   bool& kept) {
  std::string text;
  std::string cause;
  switch (ReadProgramFile(file, text, cause)) {
    case TFileRead::Missing:
      return false;
    case TFileRead::NotAFile:
      MyDebug().DebugOutput(platform::Format("%s.Load|%s %s; nothing loaded", std::string(owner),
                                             file.string(), cause),
                            false, true, "Exception");
      return false;
    case TFileRead::Unreadable:
      // The user's codes never reached memory: a save would put an empty list in their place.
      kept = true;
      MyDebug().DebugOutput(
          platform::Format("%s.Load|%s cannot be read (%s); kept as it is, not saved over",
                           std::string(owner), file.string(), cause),
          false, true, "Exception");
      return false;
    case TFileRead::Read:
      break;
  }
  // A text that does not parse or is no array throws from here to the catch in Load. `kept` stays
  // as it was, because the file could be read.
  ja = ReadArrayText(text);
  return true;
}

TJsonArray ReadArrayText(const std::string& text) {
  TJsonArray ja = ParseJsonTextOrThrow(text);
  if (!ja.is_array()) throw EJsonConvertError("The file holds no JSON array");
  return ja;
}

}  // namespace

// ----- TBlackList -----

TBlackList::TBlackList() : FFileName(platform::ProgramFile(kBlackListFile)) {}

void TBlackList::Add(const Data::Types::TBlackListData& data) {
  std::scoped_lock lock(FLock);
  // A code that occurs twice keeps the data added last.
  FDic[data.StockCode] = data;
}

void TBlackList::Clear() {
  std::scoped_lock lock(FLock);
  FDic.clear();
}

void TBlackList::FromJA(const TJsonArray& ja) {
  if (!ja.is_array()) return;
  // The old entries go before the new ones are checked, so a bad element further on does not bring
  // them back.
  Clear();
  for (const TJsonArray& element : ja) {
    // A null element passes this check and is left to TBlackListData::FromJA.
    if (!element.is_array() && !element.is_null()) {
      throw EJsonConvertError("Invalid JSON cast of " + std::string(element.type_name()) +
                              " to array");
    }
    Data::Types::TBlackListData data;
    data.FromJA(element);
    Add(data);
  }
  std::scoped_lock lock(FLock);
  // Reached only after the last element: when one throws, FIsLoaded keeps its former value.
  FIsLoaded = true;
}

bool TBlackList::IsBlackListed(const std::string& stockCode) const {
  std::scoped_lock lock(FLock);
  return FDic.contains(stockCode);
}

bool TBlackList::IsBlackListed(const std::string& stockCode, std::string_view desc) const {
  // Held through the comparison, because the iterator points into a dictionary that another thread
  // could clear.
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(stockCode);
  return it != FDic.end() && platform::SameText(it->second.Desc, desc);
}

void TBlackList::ToJA(TJsonArray& ja) const {
  // A null value becomes a new array, an existing array is appended to, and a value of another
  // kind is left alone.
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
  // Holding the lock around FromJA makes the whole fill one step for readers on other threads,
  // which a direct call of FromJA does not.
  std::scoped_lock lock(FLock);
  try {
    TJsonArray ja;
    if (ReadArrayFile(FFileName, "TBlackList", ja, FFileKept)) FromJA(ja);
  } catch (const std::exception& e) {
    // Entries added before the fault stay in the list.
    KeepBrokenFile(FFileName, "TBlackList", e.what());
  }
}

bool TBlackList::Save() const {
  // The lock is held until the file is written, so two saves through this object cannot mix, but
  // readers wait for the disk.
  std::scoped_lock lock(FLock);
  if (FFileKept) {
    ReportUnreadableFileKept(FFileName, "TBlackList");
    return false;
  }
  // FIsLoaded is not asked, so a list that was never filled is written as an empty array.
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
  // Taken once for the whole replacement, so other threads see the old codes or the new ones,
  // never a mixture.
  std::scoped_lock lock(FLock);
  if (!ja.is_array()) return;
  FDic.clear();
  // Read once before the loop, so that codes received together carry exactly the same time.
  const platform::TDateTime now = platform::Now();
  for (const TJsonArray& element : ja) FDic[JsonToText(element)] = now;
  FIsLoaded = true;
}

void TWhiteCL::ToJA(TJsonArray& ja) const {
  if (ja.is_null()) ja = TJsonArray::array();
  if (!ja.is_array()) return;
  std::scoped_lock lock(FLock);
  // As only the codes are written, a save followed by a Load gives them the time of that Load.
  for (const auto& [code, time] : FDic) ja.push_back(code);
}

TJsonArray TWhiteCL::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

void TWhiteCL::Load() {
  std::scoped_lock lock(FLock);
  try {
    TJsonArray ja;
    // With no array to apply, FromJA is not called, so the codes, their times and FIsLoaded stay
    // as they were.
    if (ReadArrayFile(FFileName, "TWhiteCL", ja, FFileKept)) FromJA(ja);
  } catch (const std::exception& e) {
    KeepBrokenFile(FFileName, "TWhiteCL", e.what());
  }
}

bool TWhiteCL::Save() const {
  std::scoped_lock lock(FLock);
  // Writing here would replace the unread codes on disk with whatever the memory holds.
  if (FFileKept) {
    ReportUnreadableFileKept(FFileName, "TWhiteCL");
    return false;
  }
  const TJsonArray ja = ToJA();
  return TJsonUtil::SaveToFile(&ja, FFileName, /*compact*/ true);
}

bool TWhiteCL::TryGetTime(const std::string& stockCode, platform::TDateTime& time) const {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(stockCode);
  // `time` is left untouched for an unlisted code, so callers must look at the result first.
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
