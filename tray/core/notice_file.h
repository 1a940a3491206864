#pragma once
// The notice window's text from "notice.dat" beside the program: code page 949, one notice per
// line, only the first lines shown. Pure; any thread.

#include <filesystem>
#include <string>

namespace tray {

inline constexpr std::string_view kNoticeFileName = "notice.dat";
inline constexpr int kMaxNoticeLines = 100;

// UTF-8 text with "\r\n" line ends that starts with an empty line; each of the first
// kMaxNoticeLines lines follows with its line end (a carriage return before it dropped). A line
// ends at its first NUL byte, as a C string would. Empty when the file cannot be opened.
std::string ReadNoticeText(const std::filesystem::path& file);

}  // namespace tray
