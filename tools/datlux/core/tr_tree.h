#pragma once
// What the two TR trees list: the ".qry" files of one folder filed by the TR table's category
// into fixed market groups, as the server flags of the login allow. Headless; the panes turn the
// result into tree items. One thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codemng/qza_code_mng.h"

namespace datlux {

inline constexpr uint32_t kServerDomesticProduction = 0x10;
inline constexpr uint32_t kServerGlobalProduction = 0x01;

// Which pane: the real-time TRs ("auto") or the query TRs ("dso").
enum class TrTreeKind { RealTime, Query };

struct TrTreeItem {
  std::u16string code;
  std::u16string name;
  std::u16string Text() const;  // "[code]name"
};

struct TrTreeGroup {
  std::u16string caption;
  std::vector<TrTreeItem> items;
};

// The TR code of a file name without extension: the text after its last capital 'O' (codes hold
// none); nothing when the name has no 'O'.
std::optional<std::u16string> TrCodeOfFileName(std::u16string_view stem);

// The groups the pane shows, in display order, with the TRs of `folder` under them (files in name
// order). A TR unknown to `getTRInfo` or under a hidden group is left out; one whose category has
// no group of its own goes under "기타".
std::vector<TrTreeGroup> FileTrTree(
    const std::filesystem::path& folder, TrTreeKind kind, uint32_t serverFlags,
    const std::function<const QZACMTRRecord*(const std::u16string&)>& getTRInfo);

}  // namespace datlux
