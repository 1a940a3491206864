#pragma once
// The debug dump of a pick-list screen (Ctrl+F12), under the frame's debug tag: the collection's
// items, then the list view's own lines, then the items that have no row in the list. Included
// by the screens' sources only (it needs the JSON library).

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/forms/screens/pick_list_frame.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/my_log.h"

namespace pick_list_dump {

inline void Line(const std::string& text) {
  MyDebug().DebugOutput(text, false, true, TPickListFrame::kDebugTag);
}

// "%.3d|name|code|json" (prefix before it) of one item.
template <class TItems, class TItemPtr>
void ItemLine(const char* prefix, int index, const std::string& code, const TItemPtr& item) {
  TJsonArray ja = TJsonArray::array();
  TItems::ItemToJA(item->Data(), ja);
  MyDebug().DebugOutput(std::string(prefix) + "%.3d|%s|%s|%s",
                        {index, StockItems().StockName(code), code, ja.dump()}, false, true,
                        TPickListFrame::kDebugTag);
}

// The three passes of the screens' dump; title is "VPItems" or "SPItems".
template <class TItems, class TCodeOf, class TExists>
void DumpItems(const char* title, const TItems& items, TCodeOf codeOf, TExists exists,
               const std::function<void()>& listDump) {
  Line(std::string("=======> ") + title + " Data 시작");
  int index = 0;
  items.Iterate(
      [&](const auto& item, bool&) { ItemLine<TItems>("", index++, codeOf(item->Data()), item); });
  Line(std::string("=======> ") + title + " VST 시작");
  if (listDump) listDump();
  Line(std::string("=======> ") + title + " VST에 없는 종목");
  index = 0;
  items.Iterate([&](const auto& item, bool&) {
    const std::string code = codeOf(item->Data());
    if (!exists(code)) ItemLine<TItems>("-----> ", index, code, item);
    ++index;
  });
}

}  // namespace pick_list_dump
