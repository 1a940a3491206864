#pragma once
// The two plain stock sets the data server sends besides its lists: the black list (stocks the
// screening lists leave out, each with a reason) and the white list of stocks exempt from the
// consecutive-loss rule. Process-wide (BlackList(), WhiteCL()); each guards its dictionary with
// its own reentrant lock and keeps one compact JSON file beside the program. Load never raises: a
// file that cannot be read is logged under "Exception" and the list keeps what it had reached.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "app/foundation/data/data_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

class TBlackList {
 public:
  // The file is "data/blacklist.json" in the program folder of the moment.
  TBlackList();
  TBlackList(const TBlackList&) = delete;
  TBlackList& operator=(const TBlackList&) = delete;

  // Stores data under its StockCode, replacing an entry of that code.
  void Add(const Data::Types::TBlackListData& data);
  // Empties the list; IsLoaded stays.
  void Clear();
  // Nothing for a value that is no array. Otherwise clears, adds each element read as a
  // TBlackListData array and marks the list loaded. Each Add locks by itself, so a reader on
  // another thread may see a partly filled list. An element of the wrong kind raises
  // EJsonConvertError and leaves the elements before it.
  void FromJA(const TJsonArray& ja);
  bool IsBlackListed(const std::string& stockCode) const;
  // The code is listed with a reason equal to desc ignoring (ASCII) letter case.
  bool IsBlackListed(const std::string& stockCode, std::string_view desc) const;
  // Appends each entry's array, in the order of the codes.
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;

  // Reads the file when it exists.
  void Load();
  // Writes the file (its folder created); false when nothing could be written.
  bool Save() const;

  const std::filesystem::path& FileName() const { return FFileName; }
  bool IsLoaded() const;

 private:
  mutable std::recursive_mutex FLock;  // guards FDic, FIsLoaded and FFileKept
  std::map<std::string, Data::Types::TBlackListData> FDic;
  std::filesystem::path FFileName;
  bool FIsLoaded = false;
  bool FFileKept = false;  // the file could not be read at Load: saves leave it alone
};

class TWhiteCL {
 public:
  // The file is "data/wcl.json" in the program folder of the moment.
  TWhiteCL();
  TWhiteCL(const TWhiteCL&) = delete;
  TWhiteCL& operator=(const TWhiteCL&) = delete;

  // Nothing for a value that is no array. Otherwise replaces the codes by the elements (read as
  // texts), each stamped with one reading of the local time, and marks the list loaded. An
  // element of the wrong kind raises EJsonConvertError and leaves the codes before it.
  void FromJA(const TJsonArray& ja);
  // The codes as texts, in their order; the times are not written.
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;

  // Reads the file when it exists (every code gets the load time).
  void Load();
  // Writes the codes to the file (its folder created); false when nothing could be written.
  bool Save() const;

  // The local time at which the code was received; false when it is not listed.
  bool TryGetTime(const std::string& stockCode, platform::TDateTime& time) const;
  const std::filesystem::path& FileName() const { return FFileName; }
  bool IsLoaded() const;

 private:
  mutable std::recursive_mutex FLock;  // guards FDic, FIsLoaded and FFileKept
  std::map<std::string, platform::TDateTime> FDic;
  std::filesystem::path FFileName;
  bool FIsLoaded = false;
  bool FFileKept = false;  // the file could not be read at Load: saves leave it alone
};

// Created on first use, freed at program end.
TBlackList& BlackList();
TWhiteCL& WhiteCL();
