#pragma once
// Files of the program: the program folder, Windows-style relative names made native, and the
// file operations the system relies on (rename that never replaces, move to backup, atomic
// replacement of data that must not be lost). Safe on any thread; nothing here throws.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The running executable (/proc/self/exe); empty if it cannot be read.
std::filesystem::path ExecutablePath();

// The folder the program's files live in: the folder set by SetProgramFolder, else the
// environment variable TAVU_HOME when set and non-empty, else the executable's folder.
std::filesystem::path ProgramFolder();
// Sets the folder ProgramFolder answers (an empty path clears the setting) and returns the
// previous setting, so that a test can restore it.
std::filesystem::path SetProgramFolder(const std::filesystem::path& folder);

// "Data\Stocks.json" -> "data/Stocks.json": "\" and "/" both separate, empty components are
// dropped, every folder component (not the file name) is lower-cased (ASCII), so that "Data" and
// "data" are one folder; a trailing separator keeps the result a folder ("Log\" -> "log/").
// Only relative names are converted: a drive letter ("C:"), a leading separator or a NUL byte
// gives an empty path.
std::filesystem::path ToNativePath(std::string_view windowsRelative);

// ProgramFolder() / ToNativePath(windowsRelative); "" gives the program folder itself. Empty when
// the name is refused by ToNativePath or its ".." components would leave the program folder
// (names are built from server data).
std::filesystem::path ProgramFile(std::string_view windowsRelative);

// Creates every missing level; true when the folder exists afterwards.
bool ForceDirectories(const std::filesystem::path& folder);

// Renames `from` to `to`, failing (false, both files untouched) when `to` exists.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `file` to `backup`, replacing an existing backup; false when `file` does not exist.
bool MoveToBackup(const std::filesystem::path& file, const std::filesystem::path& backup);

// The whole file as bytes.
bool ReadFileBytes(const std::filesystem::path& file, std::string& out);
// The same, with the cause of a failure in `error` (a folder gives EISDIR, a file without read
// permission EACCES, a failing disk EIO); `out` is untouched then.
bool ReadFileBytes(const std::filesystem::path& file, std::string& out, std::error_code& error);
// The whole file as UTF-8 text; a leading UTF-8 BOM is dropped.
bool ReadTextFile(const std::filesystem::path& file, std::string& out);
// Creates or truncates `file` and writes `utf8` (no BOM).
bool WriteTextFile(const std::filesystem::path& file, std::string_view utf8);

// Replaces `file` by `bytes` all at once: writes a temporary file in the same folder, syncs it and
// renames it over the target. On any failure the old file is left as it was and the temporary
// file is removed. An existing file keeps its permission bits.
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes);

// What lies at a path (after following links): a file that cannot be opened is still a file, so
// that callers tell "missing" from "unreadable" and notice a folder in a file's place.
enum class FileKind { Missing, File, Folder, Other };
FileKind FileKindOf(const std::filesystem::path& path);

// A regular file (after following links).
bool FileExists(const std::filesystem::path& file);
bool DirectoryExists(const std::filesystem::path& folder);
// Removes a file (never a folder); false when nothing was removed.
bool DeleteFile(const std::filesystem::path& file);
// Time of the last write, if the file exists.
std::optional<std::chrono::system_clock::time_point> LastWriteTime(const std::filesystem::path& file);

// True for an absolute "http://" or "https://" address (scheme in any case) with a host; false for
// every other scheme, relative or empty addresses and addresses with control characters. This is
// the check before an address is handed to the browser.
bool IsWebAddress(std::string_view url);

}  // namespace platform
