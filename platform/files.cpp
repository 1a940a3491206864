/*
 * Resolves program file names to native paths and reads, writes, renames and inspects files,
 * reporting failure through return values. ProgramFile joins the folder from ProgramFolder with
 * the name converted by ToNativePath, once its ".." components have been counted. WriteFileAtomic
 * depends on its order: create a temporary file, copy the mode, write, sync, close, rename, then
 * sync the folder. The folder setting is shared under a mutex and the temporary-name counter is
 * atomic. IsWebAddress stands apart and only parses text.
 */
#include "platform/files.h"

#include "platform/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::mutex program_folder_mutex;  // guards program_folder
fs::path program_folder;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Closes the descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the result (a failed close can mean lost data).
  bool Close() {
    // Forgets the descriptor before closing it, so the destructor cannot close the same number
    // again after another thread has been given it.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  // write() may accept only part of the data: if it takes 4 of 10 bytes, the next round offers the
  // remaining 6. An interrupted call wrote nothing and is simply repeated.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Makes a rename inside the folder durable. The result is not reported, because the new file is
// already in place by the time this runs.
void SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A fresh temporary file beside `file`, created with the default permissions (umask applies).
int CreateTemporaryBeside(const fs::path& file, fs::path& temp) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // For "a.json" in process 42 the first name is ".a.json.tmp42-0". The counter separates threads
  // and the process id separates processes. A leftover from an earlier process with the same id
  // makes O_EXCL fail with EEXIST, and the next number is tried; other errors end the loop at
  // once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder / ("." + file.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                     std::to_string(counter++));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path ProgramFolder() {
  {
    std::scoped_lock lock(program_folder_mutex);
    if (!program_folder.empty()) return program_folder;
  }
  const char* home = std::getenv("TAVU_HOME");
  if (home != nullptr && *home != '\0') return fs::path(home);
  return ExecutablePath().parent_path();
}

fs::path SetProgramFolder(const fs::path& folder) {
  std::scoped_lock lock(program_folder_mutex);
  fs::path previous = program_folder;
  program_folder = folder;
  return previous;
}

fs::path ToNativePath(std::string_view windowsRelative) {
  if (windowsRelative.empty()) return {};
  if (windowsRelative.find('\0') != std::string_view::npos) return {};
  if (IsSeparator(windowsRelative.front())) return {};
  if (windowsRelative.size() >= 2 && windowsRelative[1] == ':') return {};

  std::vector<std::string_view> components;
  size_t start = 0;
  while (start < windowsRelative.size()) {
    size_t end = start;
    while (end < windowsRelative.size() && !IsSeparator(windowsRelative[end])) ++end;
    // Two separators in a row give end == start, so the empty component is skipped.
    if (end > start) components.push_back(windowsRelative.substr(start, end - start));
    start = end + 1;
  }
  // A trailing separator keeps the name a folder.
  const bool endsWithFolder = IsSeparator(windowsRelative.back());
  std::string native;
  native.reserve(windowsRelative.size() + 1);
  for (size_t i = 0; i < components.size(); ++i) {
    // The last component counts as a file name unless a separator follows it: "Data\Sub" becomes
    // "data/Sub", but "Data\Sub\" becomes "data/sub/".
    const bool isFolder = endsWithFolder || i + 1 < components.size();
    if (i > 0) native += '/';
    native += isFolder ? LowerCase(components[i]) : std::string(components[i]);
  }
  if (endsWithFolder) native += '/';
  return fs::path(native);
}

fs::path ProgramFile(std::string_view windowsRelative) {
  if (windowsRelative.empty()) return ProgramFolder();
  fs::path relative = ToNativePath(windowsRelative);
  if (relative.empty()) return {};
  // Depth below the program folder, which must not go negative at any point. "a/../b" runs 1, 0, 1
  // and passes; "a/../../b" reaches -1 and is refused. A trailing separator yields an empty
  // component, which does not count.
  int depth = 0;
  for (const fs::path& component : relative) {
    if (component == "..") {
      if (--depth < 0) return {};
    } else if (component != "." && !component.empty()) {
      ++depth;
    }
  }
  return ProgramFolder() / relative;
}

bool ForceDirectories(const fs::path& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // create_directories answers false when the folder already existed, so the folder itself is
  // checked instead.
  return fs::is_directory(folder, ec);
}

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
  // The kernel checks the target and renames in one step; a separate existence test would leave a
  // gap in which another process could create it.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only errors saying that the call or its flag is unsupported lead to the fallback. EEXIST ends
  // here with false.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // The file system cannot rename without replacing: a hard link fails when the target exists.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  // If the old name cannot be removed, the new link is withdrawn, so the file does not stay under
  // both names.
  if (::unlink(from.c_str()) != 0) {
    ::unlink(to.c_str());
    return false;
  }
  return true;
}

bool MoveToBackup(const fs::path& file, const fs::path& backup) {
  if (!FileExists(file)) return false;
  // rename() replaces the old backup in one step, so a backup exists at every moment.
  return ::rename(file.c_str(), backup.c_str()) == 0;
}

bool ReadFileBytes(const fs::path& file, std::string& out, std::error_code& error) {
  error.clear();
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    error = std::error_code(errno, std::generic_category());
    return false;
  }
  // Bytes gather here and move to out only at end of file, so a read that fails halfway leaves out
  // alone.
  std::string bytes;
  struct stat st {};
  // The size is only a hint for reserving memory. The loop reads to the end even if the file grows
  // or reports size 0.
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::error_code(errno, std::generic_category());
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  out = std::move(bytes);
  return true;
}

bool ReadFileBytes(const fs::path& file, std::string& out) {
  std::error_code error;
  return ReadFileBytes(file, out, error);
}

bool ReadTextFile(const fs::path& file, std::string& out) {
  if (!ReadFileBytes(file, out)) return false;
  // A text shorter than three bytes compares unequal, so an empty file passes through.
  if (out.compare(0, 3, "\xEF\xBB\xBF") == 0) out.erase(0, 3);
  return true;
}

bool WriteTextFile(const fs::path& file, std::string_view utf8) {
  // Truncation happens at open, so a later failure has already lost the old content;
  // WriteFileAtomic is the choice where that matters.
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return false;
  if (!WriteAll(fd.get(), utf8)) return false;
  return fd.Close();
}

bool WriteFileAtomic(const fs::path& file, std::string_view bytes) {
  if (!file.has_filename()) return false;
  fs::path temp;
  Fd fd(CreateTemporaryBeside(file, temp));
  if (fd.get() < 0) return false;

  struct stat target {};
  bool ok = true;
  if (::stat(file.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
    // Copies the mode before the rename, so the target never appears with other permission bits. A
    // new file keeps those the umask gave it.
    ok = ::fchmod(fd.get(), target.st_mode & 07777) == 0;
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  // Close() stands first so that it runs even after an earlier failure, and its own failure also
  // prevents the rename.
  ok = fd.Close() && ok;
  ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(file.has_parent_path() ? file.parent_path() : fs::path("."));
  return true;
}

FileKind FileKindOf(const fs::path& path) {
  if (path.empty()) return FileKind::Missing;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A path that exists but cannot be looked at (a folder on the way without search permission)
    // is no missing file either.
    return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Other;
  }
  if (S_ISREG(st.st_mode)) return FileKind::File;
  if (S_ISDIR(st.st_mode)) return FileKind::Folder;
  return FileKind::Other;
}

bool FileExists(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

bool DirectoryExists(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec);
}

bool DeleteFile(const fs::path& file) {
  // Follows links, so a link to a folder is refused too; for a link to a file, only the link is
  // removed.
  if (DirectoryExists(file)) return false;
  return ::unlink(file.c_str()) == 0;
}

std::optional<std::chrono::system_clock::time_point> LastWriteTime(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  using namespace std::chrono;
  return system_clock::time_point(duration_cast<system_clock::duration>(
      seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
}

bool IsWebAddress(std::string_view url) {
  for (char c : url) {
    // Plain char may be signed; without the cast, UTF-8 bytes above 0x7F would be negative and be
    // taken for control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = url.substr(0, colon);
  if (!SameText(scheme, "http") && !SameText(scheme, "https")) return false;
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  rest.remove_prefix(2);

  // Browsers end the authority at "\" too for web addresses.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (authority.find(' ') != std::string_view::npos) return false;
  // Drops user information up to the last "@": "a@b:80" leaves "b:80", so the host tested is "b".
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host;
  std::string_view afterHost;
  if (!authority.empty() && authority.front() == '[') {
    // A bracketed IPv6 host contains colons itself, so the port is looked for only after "]":
    // "[::1]:80" gives host "::1" and rest ":80".
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(1, close - 1);
    afterHost = authority.substr(close + 1);
  } else {
    const size_t portColon = authority.find(':');
    host = authority.substr(0, portColon);
    afterHost = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon);
  }
  if (host.empty()) return false;
  if (afterHost.empty()) return true;
  if (afterHost.front() != ':') return false;
  for (char c : afterHost.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace platform
