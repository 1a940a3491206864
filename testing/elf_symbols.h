#pragma once
// What a built shared library exports: the names of the defined global and weak symbols in an ELF
// file's dynamic symbol table, read from the file itself (64-bit ELF only).

#include <filesystem>
#include <set>
#include <string>

namespace tavu_testing {

// Empty when the file cannot be read or is no 64-bit ELF file.
std::set<std::string> DefinedDynamicSymbols(const std::filesystem::path& library);

}  // namespace tavu_testing
