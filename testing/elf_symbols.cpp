/*
 * Loads the whole library into memory and follows its section headers to the dynamic symbol table
 * and from there to the names. A file without section headers gives an empty set, as the program
 * headers are not consulted.
 */
#include "testing/elf_symbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace tavu_testing {

std::set<std::string> DefinedDynamicSymbols(const std::filesystem::path& library) {
  std::ifstream file(library, std::ios::binary);
  const std::vector<char> image{std::istreambuf_iterator<char>(file), {}};
  std::set<std::string> names;
  Elf64_Ehdr header;
  if (image.size() < sizeof header) return names;
  std::memcpy(&header, image.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    return names;
  }
  auto section = [&](size_t index) {
    Elf64_Shdr shdr;
    // Copied out because the bytes in the image need not be aligned for the struct.
    std::memcpy(&shdr, image.data() + header.e_shoff + index * header.e_shentsize, sizeof shdr);
    return shdr;
  };
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // A symbol table's sh_link is the index of its string table.
    const Elf64_Shdr strings = section(symbols.sh_link);
    for (size_t offset = 0; offset + sizeof(Elf64_Sym) <= symbols.sh_size;
         offset += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + symbols.sh_offset + offset, sizeof symbol);
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // An undefined symbol is one the library imports, not one it offers.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      names.insert(image.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

}  // namespace tavu_testing
