/*
 * Places the two groups and their lists from top to bottom. The input group's height follows from
 * its number of lists; the output group gets the rest of the client height less a reserve. Only
 * the lists of repeating blocks stretch.
 */
#include "tools/datlux/core/test_layout.h"

#include "tools/datlux/core/tr_format.h"

namespace datlux {

namespace {
constexpr int kMargin = 20;
constexpr int kInputRowStep = 98;
// Equals kTestListHeight + kListInset, 66 + 10. The input lists step by it while the output lists
// add the two, so the three must change together.
constexpr int kListStep = 76;
constexpr int kListInset = 10;
constexpr int kListTopInset = 20;
constexpr int kGroupGap = 10;
constexpr int kOutputReserve = 70;
}  // namespace

TestViewLayout LayoutTestView(int width, int height, LayoutRect inputGroupAt, int inputLists,
                              const std::vector<bool>& repeatingOutputs) {
  TestViewLayout layout;
  layout.inputGroup = {inputGroupAt.left, inputGroupAt.top, width - kMargin,
                       kInputRowStep * inputLists};
  const LayoutRect& in = layout.inputGroup;
  for (int i = 0; i < inputLists; ++i) {
    layout.inputLists.push_back({in.left + kListInset, in.top + kListTopInset + kListStep * i,
                                 in.width - kMargin, kTestListHeight});
  }
  const int groupHeight = height - kInputRowStep * inputLists - kOutputReserve;
  layout.outputGroup = {in.left, in.top + in.height + kGroupGap, width - kMargin, groupHeight};
  const LayoutRect& out = layout.outputGroup;
  const int outputs = static_cast<int>(repeatingOutputs.size());
  int repeating = 0;
  for (bool r : repeatingOutputs) repeating += r ? 1 : 0;
  int arrayHeight = kListStep * outputs + kMargin;
  if (repeating > 0 && groupHeight > arrayHeight) {
    // With height 600, one input list and two output lists, one repeating, the group is 600 - 98 -
    // 70 = 432 high and the fixed need is 76 * 2 + 20 = 172. The repeating list gets 260 + 66 =
    // 326, and the lists with their gaps fill the 432 exactly.
    arrayHeight = (groupHeight - arrayHeight) / repeating + kTestListHeight;
  }
  int top = out.top + kListTopInset;
  for (bool r : repeatingOutputs) {
    const int listHeight = r ? arrayHeight : kTestListHeight;
    layout.outputLists.push_back({out.left + kListInset, top, out.width - kMargin, listHeight});
    top += listHeight + kListInset;
  }
  return layout;
}

int OutputStartRow(bool append, int repeat, int currentRows) {
  return append && repeat == kRepeatVariable ? currentRows : 0;
}

}  // namespace datlux
