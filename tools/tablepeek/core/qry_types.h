#pragma once
// The kinds of TR definition, the parser's callback and the error that ends a run of Tablepeek.

#include <functional>
#include <stdexcept>
#include <string>

#include "app/foundation/json_types.h"

namespace Tablepeek::Types {

enum class TQryType { qryNone = 0, qryAuto = 1, qryDSO = 2 };

// Called once for every parsed file with its kind, its full path and its document; the document
// belongs to the parser and is valid only during the call.
using TQryParserCallback =
    std::function<void(TQryType kind, const std::string& path, const TJsonObject& document)>;

// A fault that ends the whole run: the window shows its text in an error box. Files written
// before it stay; the remaining files are not read.
class ETablepeekError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Tablepeek::Types
