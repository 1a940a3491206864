#pragma once
// The one engine of the decoder family: Parse and every operation, driven by a class's record
// table. Parse copies the record out of the body once; an object makes each text at most once,
// into storage of its own that it allocates on the first text request. No locks: one thread uses
// an object at a time.

#include "session/decoders/auto_net_buffer.h"
#include "session/decoders/record.h"

#include <cstdint>
#include <memory>
#include <span>

namespace decoders {

// Base is CZvkAUTONetBuffer, or CZvkAUTONetBuffer2 for the classes with GetReserved2. Both forms
// are instantiated in table_decoder.cpp.
template <typename Base>
class TableDecoderOf : public Base {
 public:
  explicit TableDecoderOf(const Record& record);

  void Parse() noexcept override;
  int GetAutoType() noexcept override;
  int GetBlockCount(int block) noexcept override;
  int GetBlockCountByName(const char16_t* block) noexcept override;
  int GetLong(int field, int occ, int block) noexcept override;
  int GetLongByName(const char16_t* field, int occ, const char16_t* block) noexcept override;
  double GetDouble(int field, int occ, int block) noexcept override;
  double GetDoubleByName(const char16_t* field, int occ, const char16_t* block) noexcept override;
  const char16_t* GetText(int field, int occ, int block) noexcept override;
  const char16_t* GetTextByName(const char16_t* field, int occ,
                                const char16_t* block) noexcept override;
  const char16_t* GetDisplayText(int field, int occ, int block) noexcept override;
  const char16_t* GetDisplayTextByName(const char16_t* field, int occ,
                                       const char16_t* block) noexcept override;
  char GetAttr(int field, int occ, int block) noexcept override;
  char GetAttrByName(const char16_t* field, int occ, const char16_t* block) noexcept override;
  int GetFieldKind(int field, int block) noexcept override;
  int GetFieldKindByName(const char16_t* field, const char16_t* block) noexcept override;
  int GetFieldIndex(const char16_t* field, const char16_t* block) noexcept override;
  int GetCachedValue(int field, int occ, int block, int extra) noexcept override;
  void* Reserved(int a, int b, int c) noexcept override;
  int GetCachedValueByName(const char16_t* field, int occ, const char16_t* block,
                           int extra) noexcept override;

 protected:
  // The steps of Parse, for the classes whose body says more than their table (a length or a
  // layout taken from a field): ClearRecord sets the cursor to 0 and makes the record storage the
  // one the readers see, every field zero (null when out of memory: the record reads as no body);
  // Place reads some fields of the table from the cursor by the short-body rule.
  uint8_t* ClearRecord() noexcept;
  void Place(std::span<const Field> fields, uint8_t* base) noexcept;
  const Record& Table() const { return record_; }

 private:
  // One field of one occurrence, located.
  struct Target {
    const Field* field = nullptr;
    const uint8_t* wire = nullptr;  // its first wire byte in the record
    const uint8_t* value = nullptr;
    uint32_t slot = 0;
    uint32_t text = 0;
  };

  // A field that exists (a block itself counts: it has a kind but no value).
  bool Locate(int field, int occ, int block, Target& out) const;
  // A field with a value.
  bool LocateValue(int field, int occ, int block, Target& out) const;
  // The field index of a name within the header or the named block (-1 when none), and the block
  // index that goes with it.
  int Find(const char16_t* field, const char16_t* block, int& blockIndex) const;

  const uint8_t* RecordBytes() const { return recordBytes_; }
  // The storage of the record's extent, or null when it cannot be allocated.
  uint8_t* Storage();
  // The object's flags and texts; null when they cannot be allocated.
  char16_t* TextStore();
  const char16_t* MakeText(const Target& t);
  const char16_t* MakeDisplayText(const Target& t);

  const Record& record_;
  const Field* fields_;  // the header, copied out of record_ for the readers
  int count_;
  bool hasBlocks_;
  // The record as Parse read it: a copy of the body's fields at their table offsets, the fields
  // that did not fit zero. Reads never touch the body itself. Records up to kInlineBytes long
  // (all of them so far) live in the object.
  static constexpr uint32_t kInlineBytes = 512;
  const uint8_t* recordBytes_;  // kZeroRecord until Parse
  std::unique_ptr<uint8_t[]> longRecord_;
  uint8_t inline_[kInlineBytes];
  std::unique_ptr<char16_t[]> texts_;  // a flags unit per slot, then the texts
};

using TableDecoder = TableDecoderOf<CZvkAUTONetBuffer>;

class TableDecoder2 final : public TableDecoderOf<CZvkAUTONetBuffer2> {
 public:
  using TableDecoderOf::TableDecoderOf;
  int GetReserved2() noexcept override { return 0; }
};

// A new decoder for the record (the form with GetReserved2 where the record says so), or null
// when memory runs out.
CZvkAUTONetBuffer* NewDecoder(const Record& record);

}  // namespace decoders
