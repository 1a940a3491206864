#pragma once
// The request-class generator: one TR document becomes the source text of one request class of
// the main program's broker back end (fields, constructors and properties from the first input
// block, PrepareRequest writing them, ProcessResponse copying every output block into JSON),
// saved as "_dev/<name>.pas" in CP949 with CR LF.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/json_types.h"
#include "tools/tablepeek/core/qry_types.h"

namespace Tablepeek::CodeProducer {

class TQryCodeProducer {
 public:
  // An input field of the class: its name, its type in the generated text, the setter that sends
  // it, its accessor in the request's JSON and its comment.
  struct TInVar {
    std::string Name;
    std::string VarType;
    std::string Setter;
    std::string Accessor;
    std::string Comment;
  };

  TQryCodeProducer();
  ~TQryCodeProducer();
  TQryCodeProducer(const TQryCodeProducer&) = delete;
  TQryCodeProducer& operator=(const TQryCodeProducer&) = delete;

  // Produces and saves the class text of `qryJO` (copied; the caller keeps it). Raises
  // Types::ETablepeekError for a field with fewer than four elements, a name or field name that
  // cannot stand in the text, and a file that cannot be written.
  void Execute(const TJsonObject& qryJO);

  const std::string& Name() const { return FName; }
  Types::TQryType QryType() const { return FQryType; }
  const std::string& QeryTypeText() const { return FQryTypeText; }
  const std::string& Desc() const { return FDesc; }
  void SetDesc(std::string desc) { FDesc = std::move(desc); }
  int InBlockCount() const { return FInBlockCount; }
  int OutBlockCount() const { return FOutBlockCount; }
  int NextBlockCount() const { return FNextBlockCount; }

  const std::filesystem::path& FileName() const { return FFileName; }
  const std::vector<std::string>& CodeList() const { return FCodeList; }
  const std::vector<TInVar>& InVarList() const { return FInVarList; }

 private:
  void ReadHeader();
  void WriteDeclaration();
  void WriteImplementation();
  void WriteOutBlockSection(int index);

  std::filesystem::path FFileName;
  std::unique_ptr<TJsonObject> FQryJO;
  std::string FQryTypeText;
  std::string FName;
  std::string FNameNo;
  Types::TQryType FQryType = Types::TQryType::qryNone;
  std::string FDesc;
  std::string FDSOId;
  int FNextBlockCount = 0;
  int FOutBlockCount = 0;
  int FInBlockCount = 0;
  std::vector<std::string> FCodeList;
  std::vector<TInVar> FInVarList;
};

}  // namespace Tablepeek::CodeProducer
