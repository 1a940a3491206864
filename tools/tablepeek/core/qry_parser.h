#pragma once
// The reader of the TR-definition files: every ".qry" file below a folder becomes one document
// (its definition line and its input, output and next-flag blocks with their field lines as
// token arrays), saved as "_dev/<name>.json" and handed to a callback.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/foundation/json_types.h"
#include "tools/tablepeek/core/qry_types.h"

namespace Tablepeek::Parser {

class TQryParser {
 public:
  TQryParser();
  ~TQryParser();
  TQryParser(const TQryParser&) = delete;
  TQryParser& operator=(const TQryParser&) = delete;

  // Parses every ".qry" file below targetPath in name order, saves each document and calls
  // `callback` (may be empty) once per file; then shows the timed completion box. Raises
  // Types::ETablepeekError for a missing folder and for every fault that ends the run.
  void Execute(const std::string& targetPath, const Types::TQryParserCallback& callback);

  const std::string& TargetPath() const { return FTargetPath; }

  // The document of one file's bytes (CP949 unless a UTF-8 or UTF-16LE byte-order mark leads);
  // `kind` receives the file's kind. Raises Types::ETablepeekError naming `fileName` when the
  // file has fewer than two non-empty lines or a definition line of fewer than three tokens.
  static TJsonObject ParseText(std::string_view bytes, const std::string& fileName,
                               Types::TQryType& kind);

 private:
  void ParseFile(const std::filesystem::path& file, const Types::TQryParserCallback& callback);

  std::string FTargetPath;
  std::unique_ptr<TJsonObject> FJO;  // the parser's own object, emptied at every run
};

}  // namespace Tablepeek::Parser
