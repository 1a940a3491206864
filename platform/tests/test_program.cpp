// A tiny program for the program tests: writes its arguments after the first, each followed by a
// NUL byte, to the file named by the first, and exits with the number of arguments it wrote.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 101;
  for (int i = 2; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
  return std::fclose(out) == 0 ? argc - 2 : 102;
}
