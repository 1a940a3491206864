#pragma once
// Lines of the code master file for the engine's tests: fields placed at their byte offsets in a
// line of blanks, Korean texts in CP949.

#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace hts_test {

struct MasterLine {
  std::string gubun = "01", code, stdCode, name, etp = " ", prior = "0";
  std::string stdPrice, ulPrice, dlPrice, shares, managed = "N", suspended = "N", state = "0";
  size_t length = 120;

  std::string Bytes() const {
    std::string line(std::max<size_t>(length, 120), ' ');
    const auto put = [&line](size_t at, const std::string& utf8) {
      const std::string bytes = platform::Utf8ToCp949(utf8);
      line.replace(at, bytes.size(), bytes);
    };
    put(0, gubun);
    put(8, code);
    put(14, stdCode);
    put(26, name);
    put(56, etp);
    put(74, prior);
    put(80, stdPrice);
    put(88, ulPrice);
    put(96, dlPrice);
    put(104, shares);
    put(115, managed);
    put(116, suspended);
    put(119, state);
    line.resize(length);
    return line;
  }
};

inline std::string MasterFileBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

}  // namespace hts_test
