#pragma once
// The recently used stocks of a stock box: at most 20 codes, most recent first, kept in a text
// file of one code a line that is written whole after every change (temporary file, then rename).
// Only codes the owner knows enter the list. The main window and the chart windows each keep one
// file; the chart windows share theirs.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ChartPage {

class TStockCodeMRU {
 public:
  static constexpr size_t kMaxCount = 20;

  using TKnownCode = std::function<bool(const std::string& code)>;

  TStockCodeMRU(std::filesystem::path fileName, TKnownCode isKnown);

  enum class TAddResult { arUnknown, arFirst, arMoved, arInserted };

  // Puts a known code on top (moving it when held, dropping the oldest beyond 20), then saves.
  TAddResult Add(const std::string& code);
  // Writes the codes, creating the file's folder; false when nothing could be written.
  bool Save() const;
  // Replaces the list by the file's trimmed non-empty lines that are known codes, in the file's
  // order, and writes the file again; nothing when there is no file.
  void Load();
  void Clear() { FCodes.clear(); }

  const std::vector<std::string>& Codes() const { return FCodes; }
  const std::filesystem::path& FileName() const { return FFileName; }

 private:
  TAddResult Insert(const std::string& code);

  std::filesystem::path FFileName;
  TKnownCode FIsKnown;
  std::vector<std::string> FCodes;
};

}  // namespace ChartPage
