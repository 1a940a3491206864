/*
 * Keeps a short list of codes ordered by last use and mirrors it to a file. Add and Load both go
 * through Insert, which alone decides whether a code is refused, moved or put in, and both save
 * afterwards.
 */
#include "app/forms/chart_page/stock_code_mru.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "platform/files.h"
#include "platform/text.h"

namespace ChartPage {

TStockCodeMRU::TStockCodeMRU(std::filesystem::path fileName, TKnownCode isKnown)
    : FFileName(std::move(fileName)), FIsKnown(std::move(isKnown)) {}

TStockCodeMRU::TAddResult TStockCodeMRU::Insert(const std::string& code) {
  if (!FIsKnown || !FIsKnown(code)) return TAddResult::arUnknown;
  const auto it = std::find(FCodes.begin(), FCodes.end(), code);
  // In an empty list begin() equals end(), so the second test keeps a missing code from passing as
  // the first.
  if (it == FCodes.begin() && it != FCodes.end()) return TAddResult::arFirst;
  if (it != FCodes.end()) {
    // Only the codes above the found one shift down: A, B, C with C added becomes C, A, B.
    std::rotate(FCodes.begin(), it, it + 1);
    return TAddResult::arMoved;
  }
  if (FCodes.size() >= kMaxCount) FCodes.resize(kMaxCount - 1);
  FCodes.insert(FCodes.begin(), code);
  return TAddResult::arInserted;
}

TStockCodeMRU::TAddResult TStockCodeMRU::Add(const std::string& code) {
  const TAddResult result = Insert(code);
  if (result != TAddResult::arUnknown) Save();
  return result;
}

bool TStockCodeMRU::Save() const {
  if (!platform::ForceDirectories(FFileName.parent_path())) return false;
  std::string text;
  for (const std::string& code : FCodes) {
    text += code;
    text += "\r\n";
  }
  return platform::WriteFileAtomic(FFileName, text);
}

void TStockCodeMRU::Load() {
  std::string text;
  if (!platform::FileExists(FFileName) || !platform::ReadTextFile(FFileName, text)) return;
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(platform::Trim(line));
  FCodes.clear();
  // From the last line up, so the file's first line ends on top.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    // A code listed twice ends at its upper place, and beyond 20 codes the file's bottom ones drop
    // out.
    if (!it->empty()) Insert(*it);
  }
  Save();
}

}  // namespace ChartPage
