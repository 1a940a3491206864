#pragma once
// Where the test client puts its lists: the input group with one list per input block, the
// output group below it with one list per output block, repeating output lists sharing the
// height that is left. A pure function of the client size and the lists.

#include <vector>

namespace datlux {

struct LayoutRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const LayoutRect&) const = default;
};

struct TestViewLayout {
  LayoutRect inputGroup;
  std::vector<LayoutRect> inputLists;
  LayoutRect outputGroup;
  std::vector<LayoutRect> outputLists;
};

inline constexpr int kTestListHeight = 66;

// `inputGroupAt`: the input group's kept position (left, top). `repeatingOutputs`: per output
// list, whether its block repeats.
TestViewLayout LayoutTestView(int width, int height, LayoutRect inputGroupAt, int inputLists,
                              const std::vector<bool>& repeatingOutputs);

// Where the rows of an answer start in an output list: after the list's rows for a continuation
// of a variable array, else at row 0.
int OutputStartRow(bool append, int repeat, int currentRows);

}  // namespace datlux
