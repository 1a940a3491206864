/*
 * Reads the notice file as raw bytes and converts it line by line into one display text.
 */
#include "tray/core/notice_file.h"

#include <fstream>

#include "platform/text.h"

namespace tray {

std::string ReadNoticeText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text = "\r\n";
  std::string line;
  for (int count = 0; count < kMaxNoticeLines && std::getline(in, line); ++count) {
    // Cut first, so that a carriage return just before the NUL is dropped too.
    if (const size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += platform::Cp949ToUtf8(line);
    text += "\r\n";
  }
  return text;
}

}  // namespace tray
