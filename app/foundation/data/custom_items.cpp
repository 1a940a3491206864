/*
 * Does the file and JSON work of the keyed collections that needs no record type. Load reads a
 * list's file, parses it and hands the array to the virtual FromJA; Save collects the items
 * through the virtual ToJA, turns them into text, backs up the previous file and writes the new
 * one. Both hold the collection's lock from start to end, which works because it is recursive and
 * those virtual calls take it again. A file that could not be read blocks saving until another
 * file name is set.
 */
#include "app/foundation/data/custom_items.h"

#include <cxxabi.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <typeinfo>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/format.h"

namespace {

namespace fs = std::filesystem;

// Save failures go to the untagged log and to the log of the tag "Exception".
void LogSaveFailure(const std::string& text) {
  MyDebug().DebugOutput(text, /*showDebug*/ false, /*logToFile*/ true, "");
  MyDebug().DebugOutput(text, /*showDebug*/ false, /*logToFile*/ true, "Exception");
}

void LogLoadFault(const std::string& text) {
  MyDebug().DebugOutput(text, /*showDebug*/ false, /*logToFile*/ true, "Exception");
}

std::string Dump(const TJsonArray& ja, bool compact) { return TJsonUtil::ToText(ja, !compact); }

}  // namespace

// The array in FOwned lives on the heap, so an FJA that points to it stays valid in the new object
// after the move.
TItemChangeJA::TItemChangeJA(TItemChangeJA&&) noexcept = default;

TItemChangeJA::~TItemChangeJA() = default;

// An array given at construction is returned as it is; otherwise the first call builds one through
// the writer. FJA is set last, so if the writer throws, the next call starts again with a fresh
// array.
const TJsonArray& TItemChangeJA::Get() const {
  if (FJA != nullptr) return *FJA;
  FOwned = std::make_unique<TJsonArray>(TJsonArray::array());
  if (FWriter != nullptr) FWriter(FData, *FOwned);
  FJA = FOwned.get();
  return *FJA;
}

std::string TItemChangeJA::dump() const { return Get().dump(); }

namespace custom_items_detail {

// Starts as an empty array and not as null, so a record that writes no field still gives an array.
JsonArrayBox::JsonArrayBox() : ja_(std::make_unique<TJsonArray>(TJsonArray::array())) {}

JsonArrayBox::~JsonArrayBox() = default;

bool IsArray(const TJsonArray& ja) { return ja.is_array(); }

// The type is tested first because the library's size() answers 1 for a number or a string.
size_t ArraySize(const TJsonArray& ja) { return ja.is_array() ? ja.size() : 0; }

// An index past the end throws from at(). In FromJA either exception ends the replacement before
// the sweep.
const TJsonArray& ArrayElement(const TJsonArray& ja, size_t index) {
  const TJsonArray& element = ja.at(index);
  if (!element.is_array()) {
    throw EJsonConvertError("Element " + std::to_string(index) + " is " + element.type_name() +
                            ", not an array");
  }
  return element;
}

bool PrepareArray(TJsonArray& ja) {
  if (ja.is_null()) ja = TJsonArray::array();
  return ja.is_array();
}

// The reference points into `ja` and a later append may move the elements, so fill it before
// appending again.
TJsonArray& AppendArray(TJsonArray& ja) {
  ja.push_back(TJsonArray::array());
  return ja.back();
}

std::string DumpCompact(const TJsonArray& ja) { return Dump(ja, true); }

}  // namespace custom_items_detail

TCustomItemsBase::TCustomItemsBase(int dataId, std::string dataName, int maxItemCount)
    : FDataId(dataId),
      FDataName(std::move(dataName)),
      FMaxItemCount(maxItemCount),
      FFileName(platform::ProgramFile("data\\" + std::to_string(dataId) + ".json")) {}

TCustomItemsBase::~TCustomItemsBase() { FIsDestroying = true; }

fs::path TCustomItemsBase::FileName() const {
  std::scoped_lock lock(FLock);
  return FFileName;
}

void TCustomItemsBase::SetFileName(const fs::path& fileName) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  FFileName = fileName;
  // The block on saving belonged to the earlier path, so setting a name lifts it.
  FFileKept = false;
}

TJsonArray TCustomItemsBase::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TCustomItemsBase::ToJson(bool compact) const { return Dump(ToJA(), compact); }

void TCustomItemsBase::Load() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  std::string text;
  std::string cause;
  switch (ReadProgramFile(FFileName, text, cause)) {
    case TFileRead::Missing:
      return;
    case TFileRead::NotAFile:
      LogLoadFault(platform::Format("%s.Load|%s %s; nothing loaded", ClassName(),
                                    FFileName.string(), cause));
      return;
    case TFileRead::Unreadable:
      // What it holds never reached memory: saving now would put an empty list in its place.
      FFileKept = true;
      LogLoadFault(platform::Format("%s.Load|%s cannot be read (%s); kept as it is, not saved over",
                                    ClassName(), FFileName.string(), cause));
      return;
    case TFileRead::Read:
      break;
  }
  // Stays null only when the whole array was applied. Text such as {"a":1} parses but is no array,
  // so FromJA is not called and the items stay as they were.
  const char* damage = nullptr;
  try {
    const TJsonArray ja = ParseJsonText(text);
    if (!ja.is_array()) {
      damage = "the file holds no JSON array";
    } else if (!FromJA(ja)) {
      damage = "an element cannot be read";
    }
  } catch (...) {
    damage = "the file cannot be read";
  }
  // The collection keeps what it had reached; the file is kept for the user.
  if (damage != nullptr) KeepBrokenFile(FFileName, ClassName(), damage);
}

bool TCustomItemsBase::Save(bool compact) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  // Tested before the changed flag is cleared, so a refused save leaves IsChanged as it was.
  if (FFileKept) {
    ReportUnreadableFileKept(FFileName, ClassName());
    return false;
  }
  // Cleared first, so that a change made while writing is not lost; set again on failure.
  SetIsChanged(false);
  std::string text;
  try {
    // The text is complete before the disk is touched, so an exception here leaves the file and
    // its backup as they were.
    text = Dump(ToJA(), compact);
  } catch (const std::exception& e) {
    LogSaveFailure(platform::Format("[%s] Save|Exception=%s ", ClassName(), e.what()));
    SetIsChanged(true);
    return false;
  }

  const fs::path file = FFileName;
  if (!platform::ForceDirectories(file.parent_path())) {
    LogSaveFailure(platform::Format("[%s] Save|Exception=Cannot create folder %s ", ClassName(),
                                    file.parent_path().string()));
    SetIsChanged(true);
    return false;
  }

  // One backup: the file as it was before this save. It is copied, not moved, so that the list
  // file exists at every moment and a failed write leaves it as it was.
  if (platform::FileExists(file)) {
    fs::path backup = file;
    // Only the extension changes: 12.json is backed up as 12.backup beside it.
    backup.replace_extension(".backup");
    std::error_code ec;
    // With the error_code overload a failed copy does not throw; it is logged and the save goes on
    // without a new backup.
    fs::copy_file(file, backup, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      LogSaveFailure(platform::Format("[%s] Save|백업실패|백업파일명=%s|Exception=%s ", ClassName(),
                                      backup.string(), ec.message()));
    }
  }

  if (!platform::WriteFileAtomic(file, text)) {
    // Asked only after the write failed, to name a likely cause in the log.
    const bool folder = platform::FileKindOf(file) == platform::FileKind::Folder;
    LogSaveFailure(platform::Format("[%s] Save|Exception=Cannot write %s%s ", ClassName(),
                                    file.string(), folder ? ", a folder is in its place" : ""));
    SetIsChanged(true);
    return false;
  }
  return true;
}

bool TCustomItemsBase::CheckSave(bool force) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  if (!force && !IsChanged()) return true;
  return Save(true);
}

std::string TCustomItemsBase::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // typeid of *this gives the derived list's type. When demangling fails the raw name is used. The
  // result is copied into the string before the buffer, which __cxa_demangle allocates with
  // malloc, is freed.
  std::string name = (status == 0 && demangled) ? demangled : mangled;
  std::free(demangled);
  return name;
}
