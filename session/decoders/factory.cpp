// CreateAUTONetBuffer and the list of decoder classes: registering a class is one line here.
#include "session/decoders/auto_net_buffer.h"
#include "session/decoders/records.h"
#include "session/decoders/table_decoder.h"

#include <array>

namespace decoders {
namespace {

constexpr const Record* kClasses[] = {
    &CZvkNetBuffer_0x11, &CZvkNetBuffer_0x12, &CZvkNetBuffer_0x13, &CZvkNetBuffer_0x14,
    &CZvkNetBuffer_0x15, &CZvkNetBuffer_0x16, &CZvkNetBuffer_0x17, &CZvkNetBuffer_0x18,
    &CZvkNetBuffer_0x19, &CZvkNetBuffer_0x1A, &CZvkNetBuffer_0x1B, &CZvkNetBuffer_0x20,
    &CZvkNetBuffer_0x21, &CZvkNetBuffer_0x22, &CZvkNetBuffer_0x24, &CZvkNetBuffer_0x27,
    &CZvkNetBuffer_0x28, &CZvkNetBuffer_0x31, &CZvkNetBuffer_0x32, &CZvkNetBuffer_0x33,
    &CZvkNetBuffer_0x35, &CZvkNetBuffer_0x41, &CZvkNetBuffer_0x42, &CZvkNetBuffer_0x43,
    &CZvkNetBuffer_0x44, &CZvkNetBuffer_0x45, &CZvkNetBuffer_0x49, &CZvkNetBuffer_0x52,
};

// AUTO ids outside this range have no class by definition.
constexpr int kFirstAutoId = 17;
constexpr int kLastAutoId = 182;

const std::array<const Record*, 256>& ById() {
  static const std::array<const Record*, 256> byId = [] {
    std::array<const Record*, 256> table{};
    for (const Record* record : kClasses) table[record->autoId] = record;
    return table;
  }();
  return byId;
}

}  // namespace

std::span<const Record* const> RegisteredRecords() { return kClasses; }

const Record* FindRecord(int autoId) {
  if (autoId < kFirstAutoId || autoId > kLastAutoId) return nullptr;
  return ById()[static_cast<size_t>(autoId)];
}

}  // namespace decoders

extern "C" CZvkAUTONetBuffer* CreateAUTONetBuffer(int autoId) {
  const decoders::Record* record = decoders::FindRecord(autoId);
  return record != nullptr ? decoders::NewDecoder(*record) : nullptr;
}
