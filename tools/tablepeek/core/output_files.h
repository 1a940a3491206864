#pragma once
// The output files of a run, below "_dev" in the current directory: names are checked before
// they become paths, and a file is replaced all at once or not at all.

#include <filesystem>
#include <string_view>

namespace Tablepeek {

// True for a non-empty name of ASCII letters, digits and "_" only: nothing else may become a
// file name in "_dev".
bool IsSafeOutputName(std::string_view name);
// True for an ASCII identifier (a letter or "_", then letters, digits and "_").
bool IsIdentifier(std::string_view text);

// "_dev/<name><extension>" below the current directory.
std::filesystem::path OutputPath(std::string_view name, std::string_view extension);

// Writes `bytes` to `file`, replacing an older file. Raises ETablepeekError when the folder
// cannot be made, the existing file is read-only or the write fails.
void WriteOutputFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace Tablepeek
