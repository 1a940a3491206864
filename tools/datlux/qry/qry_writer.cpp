// qry_writer: writes the TR-definition files of the broker runtime ("dso/DSO<code>.qry" and
// "auto/AUTO<code>.qry", code page 949, CR LF) from the one table of every TR the simulated broker
// answers. Runs at build time; the output folder is emptied first so that a TR taken out of the
// table leaves no file behind.
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/files.h"
#include "platform/text.h"

namespace {

using Json = nlohmann::json;

// A code becomes part of a file name: digits and Latin letters only.
bool IsPlainCode(const std::string& code) {
  if (code.empty() || code.size() > 16) return false;
  for (char c : code) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!plain) return false;
  }
  return true;
}

// Separators of the format (',' and ';') cannot stand inside a token.
bool IsPlainToken(const std::string& text) {
  return text.find_first_of(",;\r\n") == std::string::npos;
}

bool Fail(const std::string& text) {
  std::fprintf(stderr, "qry_writer: %s\n", text.c_str());
  return false;
}

bool AppendField(const Json& field, std::string& out) {
  if (!field.is_array() || field.size() < 4 || field.size() > 5) return Fail("a field is not [description, name, type, size(, \"attr\")]");
  const std::string description = field[0].get<std::string>();
  const std::string name = field[1].get<std::string>();
  const std::string type = field[2].get<std::string>();
  const int size = field[3].get<int>();
  const bool attr = field.size() == 5 && field[4].get<std::string>() == "attr";
  if (!IsPlainToken(description) || !IsPlainToken(name) || !IsPlainToken(type)) {
    return Fail("field " + name + " holds a separator");
  }
  // description, field name, name, type, size, -, code-value number, -, - [, attr]
  out += "\t\t" + description + ", " + name + ", " + name + ", " + type + ", " +
         std::to_string(size) + ", 0, 0, 0, 0" + (attr ? ", attr" : "") + ";\r\n";
  return true;
}

bool DefinitionText(const Json& tr, bool isAuto, std::string& out) {
  const std::string code = tr.at("code").get<std::string>();
  const std::string title = tr.at("title").get<std::string>();
  if (!IsPlainToken(title)) return Fail("the title of " + code + " holds a separator");
  out = "BEGIN_FUNCTION_MAP\r\n";
  // No ';' after the name: Tablepeek splits this line at commas only and would keep it.
  out += std::string("\t") + (isAuto ? ".Feed" : ".DSO") + ", " + title + ", " +
         (isAuto ? "AUTO" : "DSO") + code + "\r\n";
  out += "\tBEGIN_DATA_MAP\r\n";
  for (const Json& block : tr.at("blocks")) {
    const std::string name = block.at("name").get<std::string>();
    const std::string kind = block.at("kind").get<std::string>();
    if (kind != "input" && kind != "output" && kind != "nextflag") {
      return Fail("block " + name + " of " + code + " has the kind " + kind);
    }
    std::string header = "\t" + name + ", " + block.value("description", name) + ", " + kind;
    if (block.contains("occurs")) {
      const Json& occurs = block["occurs"];
      header += occurs.is_number_integer() ? ", occurs=" + std::to_string(occurs.get<int>())
                                           : std::string(", occurs");
    }
    if (!IsPlainToken(block.value("description", name))) return Fail("block " + name + " holds a separator");
    out += header + ";\r\n\tbegin\r\n";
    for (const Json& field : block.at("fields")) {
      if (!AppendField(field, out)) return false;
    }
    out += "\tend\r\n";
  }
  out += "\tEND_DATA_MAP\r\nEND_FUNCTION_MAP\r\n";
  return true;
}

bool WriteKind(const Json& table, bool isAuto, const std::filesystem::path& folder) {
  const char* key = isAuto ? "auto" : "dso";
  const std::filesystem::path target = folder / key;
  if (!platform::ForceDirectories(target)) return Fail("cannot create " + target.string());
  for (const Json& tr : table.at(key)) {
    const std::string code = tr.at("code").get<std::string>();
    if (!IsPlainCode(code)) return Fail("the code \"" + code + "\" is not a plain code");
    std::string text;
    if (!DefinitionText(tr, isAuto, text)) return false;
    const std::filesystem::path file =
        target / ((isAuto ? "AUTO" : "DSO") + code + ".qry");
    if (!platform::WriteFileAtomic(file, platform::Utf8ToCp949(text))) {
      return Fail("cannot write " + file.string());
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qry_writer <table.json> <qry folder>\n");
    return 2;
  }
  std::string text;
  if (!platform::ReadTextFile(argv[1], text)) {
    std::fprintf(stderr, "qry_writer: cannot read %s\n", argv[1]);
    return 1;
  }
  const Json table = Json::parse(text, nullptr, false);
  if (table.is_discarded() || !table.is_object()) {
    std::fprintf(stderr, "qry_writer: %s is not a JSON object\n", argv[1]);
    return 1;
  }
  const std::filesystem::path folder = argv[2];
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  try {
    if (!WriteKind(table, false, folder) || !WriteKind(table, true, folder)) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qry_writer: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
