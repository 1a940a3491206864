#pragma once
// CZvkFileIO: the mixin of objects that load or save themselves from one file. Reading opens the
// file shared for reading; writing creates it for this object alone. A file name that differs
// only in letter case from the one asked for is found too (an update may bring "MASTER.TBL").

#include <cstdint>
#include <filesystem>

// An open file of the mixin: whole reads of the size it had when opened.
class CZvkFile {
 public:
  CZvkFile() = default;
  CZvkFile(const CZvkFile&) = delete;
  CZvkFile& operator=(const CZvkFile&) = delete;
  ~CZvkFile() { Close(); }

  bool Open(const std::filesystem::path& path, bool forWriting);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Up to n bytes; the count read, 0 at the end, -1 on a failed read.
  int64_t Read(void* buffer, int64_t n);
  // The errno of the last failed open or read, 0 when none failed.
  int Error() const { return error_; }
  int64_t Write(const void* buffer, int64_t n);
  // The size from the file's status, -1 when it cannot be had.
  int64_t Size() const;

 private:
  int fd_ = -1;
  int error_ = 0;
};

// The existing file whose name equals `path`'s letter case ignored (ASCII), or `path` itself.
std::filesystem::path FindFileIgnoringCase(const std::filesystem::path& path);

class CZvkFileIO {
 public:
  CZvkFileIO() = default;
  virtual ~CZvkFileIO();

  virtual int OpenFile(CZvkFile* file, const std::filesystem::path& path, int forWriting);
  // Mode 0: Load, mode 1: SerializeArchive (loading). Nothing happens when the file cannot open.
  virtual void ReadFromFile(const std::filesystem::path& path, int mode);
  virtual void Load(CZvkFile* file) {}
  // Mode 0: Save, mode 1: SerializeArchive (storing).
  virtual void WriteToFile(const std::filesystem::path& path, int mode);
  virtual void Save(CZvkFile* file) {}
  virtual void SerializeArchive(CZvkFile* file, bool loading) {}
  virtual void CloseFile(CZvkFile* file);
};
