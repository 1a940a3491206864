/*
 * Files the TR definitions of one folder under market groups, driven by the kGroups table.
 * FileTrTree first creates an empty group for each rule that the pane and the server flags allow,
 * then takes each file's code from its name, looks up its record and picks the group by category.
 * RuleOf looks at the pane but not at the flags, which lets FileTrTree tell a hidden group, whose
 * TRs are dropped, from a category without a rule, whose TRs go to the "기타" group.
 */
#include "tools/datlux/core/tr_tree.h"

#include <algorithm>
#include <system_error>

#include "platform/text.h"

namespace datlux {

namespace {

struct GroupRule {
  const char16_t* caption;
  const char16_t* category;
  const char16_t* realTimeOnlyCategory;  // filed here in the real-time pane only
  bool inRealTime;
  bool inQuery;
  uint32_t hiddenBy;  // server flag that hides the group
};

// The order here is the display order. The "기타" row must stay in both panes with no hiding flag,
// because FileTrTree drops TRs without a rule when that group is absent.
constexpr GroupRule kGroups[] = {
    {u"국내주식", u"국내주식", nullptr, true, true, kServerGlobalProduction},
    {u"국내선물옵션", u"선물옵션", nullptr, true, true, kServerGlobalProduction},
    {u"야간선물옵션", u"야간선옵", nullptr, true, true, kServerGlobalProduction},
    {u"해외주식", u"해외주식", nullptr, true, true, 0},
    {u"해외선물옵션", u"해외선옵", nullptr, true, true, kServerDomesticProduction},
    {u"차트", u"차트", nullptr, false, true, 0},
    {u"기타", u"기타", u"공통", true, true, 0},
};
constexpr const char16_t* kOtherCaption = u"기타";
constexpr const char16_t* kMoldainCategory = u"몰다인";

bool InPane(const GroupRule& rule, TrTreeKind kind) {
  return kind == TrTreeKind::RealTime ? rule.inRealTime : rule.inQuery;
}

// A hiddenBy of 0 matches no flag, so such a group is never hidden. Flags 0x10 hide "해외선물옵션" but
// leave "국내주식", which only 0x01 hides.
bool Shown(const GroupRule& rule, uint32_t flags) { return (flags & rule.hiddenBy) == 0; }

// The group rule of a category in this pane, null when it has none.
const GroupRule* RuleOf(std::u16string_view category, TrTreeKind kind) {
  for (const GroupRule& rule : kGroups) {
    // A rule outside the pane does not count: a "차트" TR in the real-time pane finds no rule and
    // ends up under "기타".
    if (!InPane(rule, kind)) continue;
    if (category == rule.category) return &rule;
    if (kind == TrTreeKind::RealTime && rule.realTimeOnlyCategory &&
        category == rule.realTimeOnlyCategory) {
      return &rule;
    }
  }
  return nullptr;
}

std::vector<std::filesystem::path> QryFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  // The error-code overloads keep a missing or unreadable folder from throwing; the list is then
  // empty or holds what was read so far.
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (it->is_directory(error)) continue;
    const std::filesystem::path& path = it->path();
    if (platform::SameText(path.extension().string(), ".qry")) files.push_back(path);
  }
  // Directory iteration has no defined order; sorting keeps the tree the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::u16string TrTreeItem::Text() const { return u"[" + code + u"]" + name; }

std::optional<std::u16string> TrCodeOfFileName(std::u16string_view stem) {
  // "DSO100001" gives "100001" and "AUTO70" gives "70", since both prefixes end in 'O'.
  const size_t o = stem.rfind(u'O');
  if (o == std::u16string_view::npos) return std::nullopt;
  return std::u16string(stem.substr(o + 1));
}

std::vector<TrTreeGroup> FileTrTree(
    const std::filesystem::path& folder, TrTreeKind kind, uint32_t serverFlags,
    const std::function<const QZACMTRRecord*(const std::u16string&)>& getTRInfo) {
  std::vector<TrTreeGroup> groups;
  // Runs parallel to groups: rules[i] is the rule that made groups[i], so both must grow together.
  // The pointers handed out below stay valid because groups is not resized after this loop.
  std::vector<const GroupRule*> rules;
  for (const GroupRule& rule : kGroups) {
    if (!InPane(rule, kind) || !Shown(rule, serverFlags)) continue;
    groups.push_back({rule.caption, {}});
    rules.push_back(&rule);
  }
  auto groupOf = [&](const GroupRule* rule) -> TrTreeGroup* {
    for (size_t i = 0; i < rules.size(); ++i) {
      if (rules[i] == rule) return &groups[i];
    }
    return nullptr;
  };
  auto otherGroup = [&]() -> TrTreeGroup* {
    for (TrTreeGroup& group : groups) {
      if (group.caption == kOtherCaption) return &group;
    }
    return nullptr;
  };
  // Without a lookup the groups are returned with no TRs in them.
  if (!getTRInfo) return groups;

  for (const std::filesystem::path& file : QryFiles(folder)) {
    const std::optional<std::u16string> code =
        TrCodeOfFileName(platform::Utf8ToUtf16(file.stem().string()));
    if (!code) continue;
    const QZACMTRRecord* record = getTRInfo(*code);
    if (!record) continue;
    // Building a string from a null pointer is undefined, so a null group or name becomes an empty
    // text.
    const std::u16string category = record->m_strGroup ? record->m_strGroup : u"";
    TrTreeGroup* group = nullptr;
    if (const GroupRule* rule = RuleOf(category, kind)) {
      if (!Shown(*rule, serverFlags)) continue;
      group = groupOf(rule);
    } else {
      // This category has no rule; its TRs reach "기타" only when the domestic production flag is
      // set.
      if (category == kMoldainCategory && !(serverFlags & kServerDomesticProduction)) continue;
      group = otherGroup();
    }
    if (!group) continue;
    group->items.push_back({*code, record->m_strName ? record->m_strName : u""});
  }
  return groups;
}

}  // namespace datlux
