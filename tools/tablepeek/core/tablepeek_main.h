#pragma once
// The tool's one object: a run reads the TR definitions below a folder and writes, per TR, its
// document and its request class.

#include <memory>
#include <string>

namespace Tablepeek::Parser {
class TQryParser;
}
namespace Tablepeek::CodeProducer {
class TQryCodeProducer;
}

namespace Tablepeek::Main {

class TTablepeekMain {
 public:
  TTablepeekMain();
  ~TTablepeekMain();
  TTablepeekMain(const TTablepeekMain&) = delete;
  TTablepeekMain& operator=(const TTablepeekMain&) = delete;

  // Runs the parser on workPath (made absolute against the current directory), with one new
  // generator per document. Raises Types::ETablepeekError when the run ends on a fault.
  void Execute(const std::string& workPath);

  const std::string& WorkPath() const { return FWorkPath; }

 private:
  std::unique_ptr<Parser::TQryParser> FParser;
  std::unique_ptr<CodeProducer::TQryCodeProducer> FCodeProducer;
  std::string FWorkPath;
};

// The one object, created on first use and freed when the program ends.
TTablepeekMain& TablepeekMain();

}  // namespace Tablepeek::Main
