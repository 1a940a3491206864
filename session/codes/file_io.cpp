/*
 * Wraps one POSIX descriptor under a non-blocking flock and runs load and save passes over it.
 * ReadFromFile and WriteToFile open a local CZvkFile through the virtual OpenFile, pass it to the
 * hook that the mode selects, then close it, so a hook must not keep the pointer. A conflicting
 * lock makes the open fail at once instead of waiting.
 */
#include "session/codes/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/text.h"

bool CZvkFile::Open(const std::filesystem::path& path, bool forWriting) {
  Close();
  error_ = 0;
  int fd = forWriting ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)
                      : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  // Shared for reading, denied for writing while read; exclusive while written, and emptied only
  // once the lock is held.
  if (::flock(fd, (forWriting ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 || (forWriting && ::ftruncate(fd, 0) != 0)) {
    // Saved before close, which may set errno itself.
    error_ = errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void CZvkFile::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  // Marks the object closed, so that the destructor or a second Close cannot close a number the
  // system has since given to another file.
  fd_ = -1;
}

int64_t CZvkFile::Read(void* buffer, int64_t n) {
  if (fd_ < 0 || n < 0) return -1;
  auto* out = static_cast<char*>(buffer);
  int64_t total = 0;
  while (total < n) {
    ssize_t got = ::read(fd_, out + total, static_cast<size_t>(n - total));
    if (got < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      // Bytes read before the failure are still handed over: 100 good bytes and then an error give
      // 100, and only Error() tells this from the end of the file.
      return total > 0 ? total : -1;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

int64_t CZvkFile::Write(const void* buffer, int64_t n) {
  if (fd_ < 0 || n < 0) return -1;
  const auto* in = static_cast<const char*>(buffer);
  int64_t total = 0;
  while (total < n) {
    ssize_t put = ::write(fd_, in + total, static_cast<size_t>(n - total));
    if (put < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    total += put;
  }
  return total;
}

int64_t CZvkFile::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

std::filesystem::path FindFileIgnoringCase(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  const std::string wanted = path.filename().string();
  std::filesystem::directory_iterator it(path.parent_path(), ec);
  // A folder that cannot be listed sets ec and ends the search; the unchanged path goes back and
  // the caller's open reports the error.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (platform::SameText(it->path().filename().string(), wanted)) return it->path();
  }
  return path;
}

CZvkFileIO::~CZvkFileIO() = default;

int CZvkFileIO::OpenFile(CZvkFile* file, const std::filesystem::path& path, int forWriting) {
  if (file == nullptr) return 0;
  // Only a read looks for another letter case; a write uses exactly the name given.
  return file->Open(forWriting ? path : FindFileIgnoringCase(path), forWriting != 0) ? 1 : 0;
}

void CZvkFileIO::ReadFromFile(const std::filesystem::path& path, int mode) {
  CZvkFile file;
  if (!OpenFile(&file, path, 0)) return;
  if (mode == 0)
    Load(&file);
  else if (mode == 1)
    SerializeArchive(&file, true);
  CloseFile(&file);
}

void CZvkFileIO::WriteToFile(const std::filesystem::path& path, int mode) {
  CZvkFile file;
  if (!OpenFile(&file, path, 1)) return;
  if (mode == 0)
    Save(&file);
  else if (mode == 1)
    SerializeArchive(&file, false);
  CloseFile(&file);
}

void CZvkFileIO::CloseFile(CZvkFile* file) {
  if (file != nullptr) file->Close();
}
