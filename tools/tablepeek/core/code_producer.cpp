/*
 * Turns the JSON description of one query into the Object Pascal source of a request class and
 * writes it to a file. Execute drives the steps in a fixed order: the header values, the input
 * fields, the declaration, the implementation and the file. The writing methods share the input
 * list and append to one list of lines, so their order is the order of the text. Errors are thrown
 * before the file step, so a bad description writes no file.
 */
#include "tools/tablepeek/core/code_producer.h"

#include <initializer_list>
#include <optional>
#include <span>

#include <nlohmann/json.hpp>

#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/format.h"
#include "platform/text.h"
#include "tools/tablepeek/core/output_files.h"

namespace Tablepeek::CodeProducer {
namespace {

using Types::ETablepeekError;
using Types::TQryType;

// How a field type is declared, written, kept in JSON and read back.
struct TFieldKind {
  // VarType is the Pascal type, Setter the API call that sends the field, Accessor the letter of
  // the JSON property that holds it, and Reader the call that copies it from an answer into a JSON
  // object.
  const char* VarType;
  const char* Setter;
  char Accessor;
  const char* Reader;
};

// Several type names share one kind: "short" and "long" both become Integer. An empty result makes
// FieldsOf leave the field out.
std::optional<TFieldKind> FieldKindOf(const std::string& type) {
  using platform::SameText;
  if (SameText(type, "varstring") || SameText(type, "string")) {
    return TFieldKind{"string", "SetTRFieldString", 'S', "UpdateJOString"};
  }
  if (SameText(type, "double") || SameText(type, "float")) {
    return TFieldKind{"Double", "SetTRFieldDouble", 'F', "UpdateJODouble"};
  }
  if (SameText(type, "byte")) return TFieldKind{"Byte", "SetTRFieldByte", 'I', "UpdateJOInteger"};
  // A 64-bit value is read back whole.
  if (SameText(type, "int64") || SameText(type, "long64")) {
    return TFieldKind{"Int64", "SetTRFieldLong64", 'I', "UpdateJOInt64"};
  }
  if (SameText(type, "long") || SameText(type, "short")) {
    return TFieldKind{"Integer", "SetTRFieldLong", 'I', "UpdateJOInteger"};
  }
  return std::nullopt;  // int and word among them: left out of the class
}

std::string ElementText(const TJsonObject& element) {
  // A string is taken without quotes, which dump() would add. Null becomes empty text and a number
  // its digits, so 5 gives "5".
  if (element.is_string()) return element.get<std::string>();
  if (element.is_null()) return {};
  return element.dump();
}

// The element texts joined with ", "; leading empty elements vanish.
std::string CommentOf(const TJsonArray& field) {
  std::string comment;
  for (const auto& element : field) {
    // Only leading empty elements vanish; later ones keep their separator. The elements "",
    // "name", "", "long" give "name, , long".
    if (comment.empty()) {
      comment = ElementText(element);
    } else {
      comment += ", ";
      comment += ElementText(element);
    }
  }
  return comment;
}

// Changes only a first letter from a to z; other bytes stay as they are. "custNo" becomes
// "CustNo", which then takes the prefix F or A.
std::string Capitalised(std::string name) {
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// Cuts out each "DSO" the search meets, wherever it stands: "DSO12DSO" gives "12".
std::string WithoutDSO(std::string name) {
  for (size_t at = name.find("DSO"); at != std::string::npos; at = name.find("DSO", at)) {
    name.erase(at, 3);
  }
  return name;
}

int CountOf(const TJsonObject& document, const char* key) {
  const auto it = document.find(key);
  // A missing key or a value that is no integer counts as 0, even the string "2", so the loops
  // over such a count do nothing.
  return it != document.end() && it->is_number_integer() ? it->get<int>() : 0;
}

// One field of a block that goes into the class.
struct TBlockField {
  std::string Name;
  TFieldKind Kind;
  std::string Comment;
};

// The fields of `block` with a known type, in order; a field of unknown type is reported and
// passed over. A field of fewer than four elements, or one whose name is no identifier, ends the
// run.
std::vector<TBlockField> FieldsOf(const TJsonObject& document, const std::string& block) {
  std::vector<TBlockField> fields;
  const auto array = document.find(block);
  // A block that is missing or is no array simply has no fields.
  if (array == document.end() || !array->is_array()) return fields;
  int index = 0;
  for (const auto& field : *array) {
    // Element 1 is the name and element 3 the type, so four elements are the least that can be
    // read.
    if (!field.is_array() || field.size() < 4) {
      throw ETablepeekError("Block " + block + ", field " + std::to_string(index) +
                            ": List index out of bounds (3)");
    }
    const std::string type = ElementText(field[3]);
    const auto kind = FieldKindOf(type);
    // The type is looked at before the name, so a field of unknown type is passed over without its
    // name being checked.
    if (!kind) {
      MyDebug().DebugOutput("변수형식: %s", {type}, false);
    } else {
      std::string name = ElementText(field[1]);
      // The name is written into the source as part of identifiers and inside quoted strings, so
      // it must be a plain identifier.
      if (!IsIdentifier(name)) {
        throw ETablepeekError("Block " + block + ", field \"" + name + "\": not an identifier");
      }
      fields.push_back(TBlockField{std::move(name), *kind, CommentOf(field)});
    }
    // Counts passed-over fields too, so the position in the error text is the one in the JSON
    // array.
    ++index;
  }
  return fields;
}

// Lets callers give the arguments in braces. The span only points into the braced list, which
// lives until the call has returned.
std::string Fmt(std::string_view format, std::initializer_list<platform::FormatArg> args) {
  return platform::FormatArgs(format, std::span(args.begin(), args.size()));
}

}  // namespace

TQryCodeProducer::TQryCodeProducer() : FQryJO(std::make_unique<TJsonObject>(TJsonObject::object())) {}

TQryCodeProducer::~TQryCodeProducer() = default;

// Clears the results of an earlier run first, so one producer can handle several queries in turn.
void TQryCodeProducer::Execute(const TJsonObject& qryJO) {
  FInVarList.clear();
  FCodeList.clear();
  *FQryJO = qryJO;
  ReadHeader();
  // More than one input block is only reported; the class takes its fields from InBlock1 alone.
  if (FInBlockCount > 1) {
    MyDebug().DebugOutput(
        "2개 이상의 InBlock|Name=%s|Desc=%s|QryType=%s|InBlockCouont=%d|OutBlockCount=%d|"
        "NextBlockCount=%d",
        {FName, FDesc, FQryTypeText, FInBlockCount, FOutBlockCount, FNextBlockCount}, false);
  }
  for (auto& field : FieldsOf(*FQryJO, "InBlock1")) {
    FInVarList.push_back(TInVar{std::move(field.Name), field.Kind.VarType, field.Kind.Setter,
                                std::string(1, field.Kind.Accessor), std::move(field.Comment)});
  }
  WriteDeclaration();
  WriteImplementation();

  std::string text;
  for (const std::string& line : FCodeList) {
    text += line;
    text += "\r\n";
  }
  // The text is gathered in UTF-8 and converted to code page 949 as a whole, just before writing.
  WriteOutputFile(FFileName, platform::Utf8ToCp949(text));
}

// Fills the header values the writers use. The class is named without "DSO" while the file keeps
// the full name: "DSO123" gives the class TRequest123.
void TQryCodeProducer::ReadHeader() {
  FQryTypeText = TJsonUtil::GetJOText(FQryJO.get(), "type_s");
  FQryType = static_cast<TQryType>(CountOf(*FQryJO, "type"));
  FDesc = TJsonUtil::GetJOText(FQryJO.get(), "desc");
  FName = TJsonUtil::GetJOText(FQryJO.get(), "name");
  FNameNo = WithoutDSO(FName);
  FNextBlockCount = CountOf(*FQryJO, "NextBlock");
  FOutBlockCount = CountOf(*FQryJO, "OutBlock");
  FInBlockCount = CountOf(*FQryJO, "InBlock");
  // The name becomes part of a file path in the next step, so it has to pass this check first.
  if (!IsSafeOutputName(FName)) {
    throw ETablepeekError("The name \"" + FName + "\" is not made of letters, digits and \"_\" only");
  }
  FFileName = OutputPath(FName, ".pas");
  // Only a query of type qryDSO carries an id; the others get an empty one.
  FDSOId = FQryType == TQryType::qryDSO ? FNameNo : std::string();
}

// Writes the interface part. Each input field appears as a private field, a constructor parameter
// and a property: a string field "code" gives FCode, ACode and Code.
void TQryCodeProducer::WriteDeclaration() {
  auto& code = FCodeList;
  code.push_back(Fmt("  // %s(%s)", {FDesc, FNameNo}));
  code.push_back(Fmt("  TRequest%s = class(TRequest)", {FNameNo}));
  code.push_back("  private");
  for (const auto& var : FInVarList) {
    code.push_back(Fmt("    F%s: %s;", {Capitalised(var.Name), var.VarType}));
  }
  code.push_back("  protected");
  code.push_back("  public");
  code.push_back(
      "    constructor Create(const AReqJO:TJsonObject; const AResponseEvent:TRequestResponseEvent "
      "= nil); overload;");
  code.push_back("    constructor Create(");
  for (const auto& var : FInVarList) {
    // Each parameter can end in a semicolon because the event parameter always follows. That one
    // has a default value, so Pascal requires it to stay last.
    code.push_back(Fmt("%sconst A%s: %s;", {"      ", Capitalised(var.Name), var.VarType}));
  }
  code.push_back(Fmt("%sconst AResponseEvent: TRequestResponseEvent = nil); overload;", {"      "}));
  code.push_back("");
  code.push_back("    procedure PrepareRequest; override;");
  code.push_back("    procedure ProcessResponse; override;");
  code.push_back("    procedure ProcessError(");
  code.push_back("      const AErrorCode: Integer;");
  code.push_back("      const AMsg: string); override;");
  code.push_back("");
  for (const auto& var : FInVarList) {
    const std::string name = Capitalised(var.Name);
    code.push_back(Fmt("    property %s: %s read F%s write F%s;", {name, var.VarType, name, name}));
  }
  code.push_back("  end;");
}

// Writes the method bodies. Their headings must agree with those in WriteDeclaration, so a changed
// signature has to be changed in both places.
void TQryCodeProducer::WriteImplementation() {
  auto& code = FCodeList;
  code.push_back("");
  code.push_back("implementation");
  code.push_back("");
  code.push_back(Fmt("// %s", {FDesc}));
  code.push_back(Fmt("{ TRequest%s}", {FNameNo}));
  code.push_back("");
  code.push_back(Fmt(
      "constructor TRequest%s.Create(const AReqJO:TJsonObject; const "
      "AResponseEvent:TRequestResponseEvent = nil);",
      {FNameNo}));
  code.push_back("begin");
  code.push_back("  inherited Create;");
  code.push_back("");
  code.push_back(Fmt("  FDSOId := '%s'; ", {FDSOId}));
  code.push_back("  FOnRequestResponse := AResponseEvent;");
  code.push_back("  FReqJO.Assign(AReqJO);");
  code.push_back("  // ");
  for (const auto& var : FInVarList) {
    // The accessor letter is joined into the format itself, while the names are filled in. The
    // JSON key keeps its own spelling and only the Pascal name is capitalised: field "code" gives
    // FCode := FReqJO.S['code'].
    code.push_back(Fmt("  F%s := FReqJO." + var.Accessor + "['%s']; // %s",
                          {Capitalised(var.Name), var.Name, var.Comment}));
  }
  code.push_back("end;");
  code.push_back("");
  code.push_back(Fmt("constructor TRequest%s.Create(", {FNameNo}));
  for (const auto& var : FInVarList) {
    code.push_back(Fmt("%sconst A%s: %s;", {"  ", Capitalised(var.Name), var.VarType}));
  }
  code.push_back(Fmt("%sconst AResponseEvent: TRequestResponseEvent = nil);", {"  "}));
  code.push_back("begin");
  code.push_back("  inherited Create;");
  code.push_back("");
  code.push_back(Fmt("  FDSOId := '%s'; ", {FDSOId}));
  code.push_back("  FOnRequestResponse := AResponseEvent;");
  code.push_back("  //");
  // The second constructor works the other way round: it sets the fields from the parameters, then
  // copies them into FReqJO. After either constructor, the fields and the JSON object hold the
  // same inputs.
  for (const auto& var : FInVarList) {
    const std::string name = Capitalised(var.Name);
    code.push_back(Fmt("  F%s := A%s; // %s", {name, name, var.Comment}));
  }
  code.push_back("  // ");
  for (const auto& var : FInVarList) {
    code.push_back(Fmt("  FReqJO." + var.Accessor + "['%s'] := F%s; // %s",
                          {var.Name, Capitalised(var.Name), var.Comment}));
  }
  code.push_back("end;");
  code.push_back("");
  code.push_back(Fmt("procedure TRequest%s.PrepareRequest;", {FNameNo}));
  code.push_back("begin");
  for (const auto& var : FInVarList) {
    // A string field "code" gives QuorelApi.SetTRFieldString(FDSOId, 'InBlock1', 'code', FCode).
    // The block name is fixed, in line with the block Execute reads.
    code.push_back(Fmt("  QuorelApi.%s(FDSOId, 'InBlock1', '%s', F%s);",
                       {var.Setter, var.Name, Capitalised(var.Name)}));
  }
  code.push_back("end;");
  code.push_back("");
  code.push_back(Fmt("procedure TRequest%s.ProcessResponse;", {FNameNo}));
  code.push_back("var");
  code.push_back("  I: Integer;");
  code.push_back("  LRowCount: Integer;");
  code.push_back("  LJA: TJsonArray;");
  code.push_back("  LJO: TJsonObject;");
  code.push_back("begin");
  // Blocks are numbered from 1, as in their JSON keys. With a count of 0, the generated method
  // only marks the request done and reports it.
  for (int k = 1; k <= FOutBlockCount; ++k) WriteOutBlockSection(k);
  code.push_back("");
  code.push_back("  FIsReqDone := True;");
  code.push_back("  FNextReqId := -1;");
  // The back end's completion call.
  code.push_back("  DoResponse;");
  code.push_back("end;");
  code.push_back("");
  code.push_back(Fmt("procedure TRequest%s.ProcessError(", {FNameNo}));
  code.push_back("  const AErrorCode: Integer;");
  code.push_back("  const AMsg: string);");
  code.push_back("begin");
  code.push_back("  inherited;");
  code.push_back("end;");
}

// Writes the Pascal loop that copies one output block from the API into a JSON array, one object
// per row.
void TQryCodeProducer::WriteOutBlockSection(int index) {
  auto& code = FCodeList;
  const std::string block = Fmt("%s%d", {"OutBlock", index});
  const auto multi = FQryJO->find(block + "_ismulti");
  // Only a JSON true makes the block repeat. A missing flag or a value of another type gives the
  // fixed count of one row.
  const bool repeated = multi != FQryJO->end() && multi->is_boolean() && multi->get<bool>();
  code.push_back(Fmt("  LJA := TJsonUtil.GetJA(FRespJO, '%s');", {block}));
  code.push_back(repeated ? Fmt("  LRowCount := QuorelApi.GetRowCount(FDSOId, '%s');", {block})
                          : std::string("  LRowCount := 1;"));
  code.push_back("  for I := 0 to LRowCount - 1 do");
  code.push_back("  begin");
  code.push_back("    LJO := TJsonObject.Create;");
  // The output fields are read here for the first time, so a malformed one ends the run while the
  // text is still being put together.
  for (const auto& field : FieldsOf(*FQryJO, block)) {
    code.push_back(Fmt("    %s(LJO, FDSOId, '%s', '%s', I); // %s",
                          {field.Kind.Reader, block, field.Name, field.Comment}));
  }
  code.push_back("    LJA.Add(LJO);");
  code.push_back("  end;");
  code.push_back("");
}

}  // namespace Tablepeek::CodeProducer
