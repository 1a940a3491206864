#pragma once
// The sample code of one TR: C++ and C# calls of the broker API for its input and output blocks
// and a header with one packed structure per block, as five lists of lines. Pure functions of the
// definition; nothing is written anywhere.

#include <string>
#include <vector>

#include "tools/datlux/core/tr_format.h"

namespace datlux {

struct SampleCodeLines {
  std::vector<std::u16string> cppInput;
  std::vector<std::u16string> cppOutput;
  std::vector<std::u16string> header;
  std::vector<std::u16string> csInput;
  std::vector<std::u16string> csOutput;
};

// The lines every sample-code tab starts with.
SampleCodeLines SampleCodeOpening();
// Appends the lines of the TR (kind 1 real-time, else query) to the lists.
void AppendSampleCode(SampleCodeLines& lines, const CQZATRFormat& format,
                      const std::u16string& code, int kind);

// Blanks that line a name up: `width` minus its length, none when not positive.
std::u16string NamePadding(const std::u16string& name, int width = 25);
// Blanks that right-align a size to four characters (none from five digits on).
std::u16string SizePadding(int32_t size);

}  // namespace datlux
