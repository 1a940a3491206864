// Record tables: the notices to one user of the trading terminal (function, item data, issue item
// data, user notices 0x3E and 0x3F, the fund limit notice 0x40), and the two records whose body
// says more than their table: the user message 0x77, whose message is as long as its "userlen"
// says, and the titled notice 0x78, whose fields after "id" depend on "id".
#include "session/decoders/records.h"
#include "session/decoders/table_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace decoders {
namespace {

constexpr auto k72 = Fields(Chars("gubun", 4), Chars("htsid", 8), Chars("time", 6),
                            Chars("filler", 2), I32("type"), I32("funcno"), Chars("fname", 60),
                            Chars("jcode", 6), Chars("jname", 20), Chars("trid", 4));

constexpr auto k73 = Fields(Chars("gubun", 4), Chars("htsid", 8), Chars("date", 8),
                            Chars("time", 6), Chars("ipid", 2), Chars("jongcode", 6),
                            Chars("item", 20), Chars("data", 80), Chars("trid", 4));

// 0x7A and 0x87 differ in the width of the issue code alone.
constexpr auto k7A = Fields(Chars("gubun", 4), Chars("htsid", 8), Chars("time", 6),
                            Chars("jongcode", 12), Chars("jongtype", 2), Chars("item", 20),
                            Chars("data", 120), Chars("trid", 4));
constexpr auto k87 = Fields(Chars("gubun", 4), Chars("htsid", 8), Chars("time", 6),
                            Chars("jongcode", 32), Chars("jongtype", 2), Chars("item", 20),
                            Chars("data", 120), Chars("trid", 4));

// "data" is the message: room for the longest one, of which Parse takes "userlen" - 8 bytes.
constexpr int kUserLen = 4;
constexpr int kMessage = 7;
constexpr uint16_t kMessageRoom = 4096;
constexpr auto k77 =
    Fields(Chars("op_id", 8), I32("winid"), I32("autokey"), Chars("bpip", 20), I32("userlen"),
           I32("sessionno"), I32("msgtype"), Chars("data", kMessageRoom));
// "userlen" counts "sessionno" and "msgtype" too.
constexpr int64_t kUserLenBeforeMessage = 8;

// The fields from "date" on stand only in the records of the other ids.
constexpr int kNoticeId = 2;
constexpr int kFirstTitledField = 3;
constexpr auto k78 =
    Fields(Byte("Click"), Byte("Color"), U16("id"), I32("date"), I32("time"), Chars("code", 12),
           Chars("title", 60), Chars("support", 20), Chars("category", 2));

static_assert(std::string_view(k77[kUserLen].name) == "userlen" &&
              std::string_view(k77[kMessage].name) == "data" && kMessage + 1 == k77.size());
static_assert(std::string_view(k78[kNoticeId].name) == "id" && kFirstTitledField == kNoticeId + 1);

constexpr auto k3E = Fields(Chars("s_tr", 6), Chars("s_htsid", 8), Chars("s_basedate", 8),
                            Chars("s_acntid", 15), Chars("s_stkcode", 20), Chars("s_seq", 3));

constexpr auto k3F = Fields(Chars("s_tr", 6), Chars("s_htsid", 8), Chars("s_jongname", 100),
                            Chars("s_tel_no", 20), Chars("s_stkcode", 20));

constexpr auto k40 =
    Fields(Chars("s_tr", 6), Chars("s_tp", 2), Chars("s_id", 8), Chars("s_port_id", 8),
           Chars("s_port_nm", 30), Chars("s_fund_cd", 4), Chars("s_fund_nm", 30),
           Chars("s_lmt_ovr_cnte", 100), Chars("s_ovr_time", 8), Chars("FILLER", 4));

class UserMessageDecoder final : public TableDecoder {
 public:
  using TableDecoder::TableDecoder;

  // The fixed fields by the short-body rule, then the message: "userlen" - 8 bytes, worked out in
  // 64 bits (a server's INT_MIN or INT_MAX must not wrap), none when that is 0 or less, at most
  // the room of "data"; taken when that many bytes are there, else "data" stays empty.
  void Parse() noexcept override {
    uint8_t* record = ClearRecord();
    if (record == nullptr) return;
    const auto fields = Table().fields;
    Place(fields.first(kMessage), record);
    int32_t userLen = 0;
    std::memcpy(&userLen, record + fields[kUserLen].valueOffset, sizeof(userLen));
    const int64_t length = int64_t{userLen} - kUserLenBeforeMessage;
    if (length <= 0) return;
    const Field& message = fields[kMessage];
    const auto take = static_cast<int32_t>(std::min<int64_t>(length, message.width));
    const uint8_t* bytes = ReadBytes(take);
    if (bytes != nullptr) std::memcpy(record + message.valueOffset, bytes, take);
  }
};

// The bytes that follow "id" in place of the titled fields, for the ids that carry them.
int32_t UntitledBytes(uint16_t id) {
  if (id == 5 || id == 8 || id == 96) return 200;
  if (id >= 82 && id <= 87) return 102;
  return 0;
}

class TitledNoticeDecoder final : public TableDecoder {
 public:
  using TableDecoder::TableDecoder;

  // "Click", "Color" and "id", then the titled fields, unless "id" says that other bytes stand in
  // their place: those are no field of ours, taken when all there, and nothing more is decoded
  // either way (the titled fields must not be read out of them).
  void Parse() noexcept override {
    uint8_t* record = ClearRecord();
    if (record == nullptr) return;
    const auto fields = Table().fields;
    Place(fields.first(kFirstTitledField), record);
    uint16_t id = 0;
    std::memcpy(&id, record + fields[kNoticeId].valueOffset, sizeof(id));
    const int32_t untitled = UntitledBytes(id);
    if (untitled == 0) {
      Place(fields.subspan(kFirstTitledField), record);
      return;
    }
    ReadBytes(untitled);
  }
};

}  // namespace

constexpr Record CZvkNetBuffer_0x72 = MakeRecord(0x72, k72);
constexpr Record CZvkNetBuffer_0x7C = MakeRecord(0x7C, k72);  // 0x72's record, its own id
constexpr Record CZvkNetBuffer_0x73 = MakeRecord(0x73, k73);
constexpr Record CZvkNetBuffer_0x7B = MakeRecord(0x7B, k73);  // 0x73's record, its own id
constexpr Record CZvkNetBuffer_0x7A = MakeRecord(0x7A, k7A);
constexpr Record CZvkNetBuffer_0x87 = MakeRecord(0x87, k87);
constexpr Record CZvkNetBuffer_0x77 = MakeRecord(0x77, k77);
constexpr Record CZvkNetBuffer_0x78 = MakeRecord(0x78, k78);
constexpr Record CZvkNetBuffer_0x3E = MakeRecord(0x3E, k3E);
constexpr Record CZvkNetBuffer_0x3F = MakeRecord(0x3F, k3F);
constexpr Record CZvkNetBuffer_0x40 = MakeRecord(0x40, k40);

CZvkAUTONetBuffer* NewUserMessageDecoder(const Record& record) {
  return new (std::nothrow) UserMessageDecoder(record);
}

CZvkAUTONetBuffer* NewTitledNoticeDecoder(const Record& record) {
  return new (std::nothrow) TitledNoticeDecoder(record);
}

}  // namespace decoders
