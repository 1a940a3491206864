/*
 * Joins the parser to the generator: each document the parser has saved goes straight to a
 * generator that lives for that one call. A generator fault travels back through the parser and
 * stops the run.
 */
#include "tools/tablepeek/core/tablepeek_main.h"

#include <filesystem>

#include "platform/singletons.h"
#include "tools/tablepeek/core/code_producer.h"
#include "tools/tablepeek/core/qry_parser.h"

namespace Tablepeek::Main {

using CodeProducer::TQryCodeProducer;
using Types::ETablepeekError;

TTablepeekMain::TTablepeekMain()
    : FParser(std::make_unique<Parser::TQryParser>()),
      FCodeProducer(std::make_unique<TQryCodeProducer>()) {}

TTablepeekMain::~TTablepeekMain() {
  FParser.reset();
  FCodeProducer.reset();
}

void TTablepeekMain::Execute(const std::string& workPath) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(workPath, error);
  // A path that cannot be made absolute is used as given; otherwise "." and ".." parts are removed
  // by text alone.
  FWorkPath = error ? workPath : absolute.lexically_normal().string();
  FParser->Execute(FWorkPath, [](Types::TQryType, const std::string& path,
                                 const TJsonObject& document) {
    TQryCodeProducer producer;
    try {
      producer.Execute(document);
    } catch (const ETablepeekError& fault) {
      // The generator sees only the document, so the source path has to be added here.
      throw ETablepeekError(path + ": " + fault.what());
    }
  });
}

TTablepeekMain& TablepeekMain() { return platform::Singleton<TTablepeekMain>::Instance(); }

}  // namespace Tablepeek::Main
