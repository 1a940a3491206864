/*
 * Checks names before they become output paths and writes files under "_dev". The caller has to
 * run the name check itself, since building a path and writing to it test nothing about the name.
 * A write makes the folder first, then refuses a read-only target, and only then replaces the
 * content.
 */
#include "tools/tablepeek/core/output_files.h"

#include <system_error>

#include "platform/files.h"
#include "tools/tablepeek/core/qry_types.h"

namespace Tablepeek {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsSafeOutputName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') return false;
  }
  return true;
}

bool IsIdentifier(std::string_view text) {
  // Only the first character needs its own test: "1abc" passes IsSafeOutputName but fails here,
  // while "_1" passes both.
  return !text.empty() && !IsAsciiDigit(text.front()) && IsSafeOutputName(text);
}

std::filesystem::path OutputPath(std::string_view name, std::string_view extension) {
  std::string file(name);
  file += extension;
  return std::filesystem::path("_dev") / file;
}

void WriteOutputFile(const std::filesystem::path& file, std::string_view bytes) {
  using Types::ETablepeekError;
  if (!platform::ForceDirectories(file.parent_path())) {
    throw ETablepeekError("Cannot create the folder " + file.parent_path().string());
  }
  // The owner's write bit decides, not access(2): a run as root would replace a read-only file.
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  // A missing file or a failed status query goes on to the write, which reports its own failure.
  if (!error && std::filesystem::exists(status) &&
      (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
    throw ETablepeekError("Cannot create file \"" + file.string() + "\". Access is denied");
  }
  if (!platform::WriteFileAtomic(file, bytes)) {
    throw ETablepeekError("Cannot create file \"" + file.string() + "\"");
  }
}

}  // namespace Tablepeek
