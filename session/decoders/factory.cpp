// CreateAUTONetBuffer and the list of decoder classes: registering a class is one entry here, its
// record table, with its creator when its Parse reads more than the table.
#include "session/decoders/auto_net_buffer.h"
#include "session/decoders/records.h"
#include "session/decoders/table_decoder.h"

#include <array>

namespace decoders {
namespace {

// A class: its record table and what makes its objects (by default the table decoder).
struct Class {
  using Creator = CZvkAUTONetBuffer* (*)(const Record&);
  // Implicit, so that an entry of a plain table class is its record's address alone.
  constexpr Class(const Record* table, Creator creator = NewDecoder)
      : record(table), create(creator) {}
  const Record* record;
  Creator create;
};

constexpr Class kClasses[] = {
    &CZvkNetBuffer_0x11, &CZvkNetBuffer_0x12, &CZvkNetBuffer_0x13, &CZvkNetBuffer_0x14,
    &CZvkNetBuffer_0x15, &CZvkNetBuffer_0x16, &CZvkNetBuffer_0x17, &CZvkNetBuffer_0x18,
    &CZvkNetBuffer_0x19, &CZvkNetBuffer_0x1A, &CZvkNetBuffer_0x1B, &CZvkNetBuffer_0x20,
    &CZvkNetBuffer_0x21, &CZvkNetBuffer_0x22, &CZvkNetBuffer_0x24, &CZvkNetBuffer_0x27,
    &CZvkNetBuffer_0x28, &CZvkNetBuffer_0x31, &CZvkNetBuffer_0x32, &CZvkNetBuffer_0x33,
    &CZvkNetBuffer_0x35, &CZvkNetBuffer_0x41, &CZvkNetBuffer_0x42, &CZvkNetBuffer_0x43,
    &CZvkNetBuffer_0x44, &CZvkNetBuffer_0x45, &CZvkNetBuffer_0x49, &CZvkNetBuffer_0x52,
    // Second group.
    &CZvkNetBuffer_0x36, &CZvkNetBuffer_0x37, &CZvkNetBuffer_0x53, &CZvkNetBuffer_0x54,
    &CZvkNetBuffer_0x55, &CZvkNetBuffer_0x56, &CZvkNetBuffer_0x57, &CZvkNetBuffer_0x58,
    &CZvkNetBuffer_0x59, &CZvkNetBuffer_0x5A, &CZvkNetBuffer_0x5B, &CZvkNetBuffer_0x5C,
    &CZvkNetBuffer_0x5E, &CZvkNetBuffer_0x5F, &CZvkNetBuffer_0x60, &CZvkNetBuffer_0x61,
    &CZvkNetBuffer_0x62, &CZvkNetBuffer_0x63, &CZvkNetBuffer_0x64, &CZvkNetBuffer_0x6A,
    &CZvkNetBuffer_0x6B, &CZvkNetBuffer_0x6C, &CZvkNetBuffer_0x6D, &CZvkNetBuffer_0x6E,
    // Third group.
    &CZvkNetBuffer_0xA0, &CZvkNetBuffer_0xA3, &CZvkNetBuffer_0xA6, &CZvkNetBuffer_0xB0,
    &CZvkNetBuffer_0xB3, &CZvkNetBuffer_0xB6, &CZvkNetBuffer_0x3A, &CZvkNetBuffer_0x3B,
    &CZvkNetBuffer_0x3C, &CZvkNetBuffer_0x3D, &CZvkNetBuffer_0x3E, &CZvkNetBuffer_0x3F,
    &CZvkNetBuffer_0x40, &CZvkNetBuffer_0x47, &CZvkNetBuffer_0x48, &CZvkNetBuffer_0x4A,
    &CZvkNetBuffer_0x4B, &CZvkNetBuffer_0x4C, &CZvkNetBuffer_0x4D, &CZvkNetBuffer_0x4E,
    &CZvkNetBuffer_0x4F, &CZvkNetBuffer_0x6F, &CZvkNetBuffer_0x70, &CZvkNetBuffer_0x71,
    &CZvkNetBuffer_0x72, &CZvkNetBuffer_0x73, &CZvkNetBuffer_0x74, &CZvkNetBuffer_0x75,
    &CZvkNetBuffer_0x76, &CZvkNetBuffer_0x79, &CZvkNetBuffer_0x7A, &CZvkNetBuffer_0x7B,
    &CZvkNetBuffer_0x7C, &CZvkNetBuffer_0x7F, &CZvkNetBuffer_0x80, &CZvkNetBuffer_0x81,
    &CZvkNetBuffer_0x86, &CZvkNetBuffer_0x87,
    {&CZvkNetBuffer_0x77, NewUserMessageDecoder},
    {&CZvkNetBuffer_0x78, NewTitledNoticeDecoder},
};

// The records of kClasses, in its order.
constexpr auto kRecords = [] {
  std::array<const Record*, std::size(kClasses)> records{};
  for (size_t i = 0; i < records.size(); ++i) records[i] = kClasses[i].record;
  return records;
}();

// AUTO ids outside this range have no class by definition.
constexpr int kFirstAutoId = 17;
constexpr int kLastAutoId = 182;

const std::array<const Class*, 256>& ById() {
  static const std::array<const Class*, 256> byId = [] {
    std::array<const Class*, 256> table{};
    for (const Class& c : kClasses) table[c.record->autoId] = &c;
    return table;
  }();
  return byId;
}

const Class* FindClass(int autoId) {
  if (autoId < kFirstAutoId || autoId > kLastAutoId) return nullptr;
  return ById()[static_cast<size_t>(autoId)];
}

}  // namespace

std::span<const Record* const> RegisteredRecords() { return kRecords; }

const Record* FindRecord(int autoId) {
  const Class* c = FindClass(autoId);
  return c != nullptr ? c->record : nullptr;
}

}  // namespace decoders

extern "C" CZvkAUTONetBuffer* CreateAUTONetBuffer(int autoId) {
  const decoders::Class* c = decoders::FindClass(autoId);
  return c != nullptr ? c->create(*c->record) : nullptr;
}
