#pragma once
// The layouts of the control's TR records (unit OpenApi.Libs.Kyobo.Types) and the one reader
// over them: a record is a table of (field, offset, width, reading) read over a byte view of the
// reply, never past its end. A reply is a head record, a counted run of records and a next-key
// record, as its TR has them. Plain functions without state; nothing here throws.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace OpenApi::Libs::Kyobo::Types {

// How a field's trimmed text is read.
enum class TReadAs {
  raText,       // the text
  raInt,        // a 64-bit integer, 0 when not a number
  raReal,       // a real, 0.0 when it cannot be read
  raIntText,    // the integer's text without leading zeros, empty when not a number
  raShortCode,  // the stock code after the control's short-code rule
};

struct TFieldDef {
  const char* Name;
  size_t Offset;
  size_t Width;
  TReadAs ReadAs;
};

struct TRecordDef {
  size_t Size;
  std::span<const TFieldDef> Fields;
};

// What a TR's reply holds: a head (or the single record), the counted records and the next key.
struct TReplyDef {
  const char* TrCode;
  TRecordDef Head;
  // Records of the run; none when Record.Size is 0.
  TRecordDef Record;
  TRecordDef Next;
  // The count of the run: its field in the head, or the first CountWidth bytes of the reply.
  const char* CountField = nullptr;
  size_t CountWidth = 0;
};

struct TTRReply {
  nlohmann::ordered_json Head = nlohmann::ordered_json::object();
  std::vector<nlohmann::ordered_json> Records;
  nlohmann::ordered_json Next = nlohmann::ordered_json::object();
};

// Reads the fields of one record that starts at `offset` of the data.
nlohmann::ordered_json ReadRecord(std::string_view data, size_t offset, const TRecordDef& def);
// The reply layout of a TR; null for a TR without one here.
const TReplyDef* FindReplyDef(std::string_view trCode);
// Reads a whole reply: a count that is not a number is 0, and only the records that fit in the
// data are read.
TTRReply ReadTRReply(const TReplyDef& def, std::string_view data);

// The input record sizes.
inline constexpr size_t kSAAA000Q7InSize = 52;
inline constexpr size_t kSACA314Q1InSize = 43;
inline constexpr size_t kSACA609Q1InSize = 44;
inline constexpr size_t kSACA073Q2InSize = 80;
inline constexpr size_t kSACZ118Q1InSize = 82;

// Readers of fields of the JSON a record became.
std::string JText(const nlohmann::ordered_json& jo, const char* name);
int64_t JInt(const nlohmann::ordered_json& jo, const char* name);
double JReal(const nlohmann::ordered_json& jo, const char* name);

}  // namespace OpenApi::Libs::Kyobo::Types
