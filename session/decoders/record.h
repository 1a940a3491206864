#pragma once
// The record table of a decoder class: its fields in wire order, each with its name, kind code,
// wire form, width and text rules, and its repeated blocks. Tables are constexpr data; the engine
// (table_decoder.h) reads them and nothing else. Only the decoders folder includes this header.
//
// A class is declared by its table:
//   constexpr auto kTrader = Fields(I32("medo"), I32("mesu"), I32("pure"), AttrI32("debi"),
//                                   Chars("FILLER2", 3));
//   constexpr auto kHeader = Fields(I32("upcode"), I32("type"), Chars("time", 5),
//                                   Chars("FILLER", 3), Block("trader", 15, kTrader));
//   constexpr Record CZvkNetBuffer_0x14 = MakeRecord(0x14, kHeader);
// and registered with one line in factory.cpp.

#include <array>
#include <cstdint>
#include <span>

namespace decoders {

// How the value lies on the wire and converts. Signedness is part of the form.
enum class Wire : uint8_t {
  kChars,  // width bytes of code page 949 text
  kChar,   // one byte shown as a character
  kI8,     // one byte shown as a number
  kI16,
  kU16,
  kI32,
  kU32,
  kI64,
  kF32,
  kF64,
  kBlock,  // a repeated block; its fields are in sub
};

// Text rules other than the default of the wire form.
enum class Texts : uint8_t {
  kDefault,
  kSigned,  // kU32 whose integer and texts are the signed value; only its double is unsigned
};

// The largest record body of the family; the zero record that stands for "no data" is this long.
inline constexpr uint32_t kMaxRecordBytes = 8192;

struct Field {
  const char* name = "";
  uint16_t kind = 0;  // what GetFieldKind answers
  Wire wire = Wire::kChars;
  bool attr = false;  // an attribute (sign) byte stands before the value on the wire
  Texts texts = Texts::kDefault;
  uint16_t width = 0;  // bytes of the value, the attribute byte not counted

  // Blocks: the fields of one occurrence and the number of occurrences.
  const Field* sub = nullptr;
  uint16_t subCount = 0;
  uint16_t repeat = 0;

  // Placed by Fields(), relative to the header or to the start of one occurrence.
  uint32_t offset = 0;       // the first wire byte (the attribute byte when there is one)
  uint32_t valueOffset = 0;  // the first byte of the value
  uint32_t slot = 0;         // index of the field's text-made flags
  uint32_t textOffset = 0;   // char16_t offset of the raw text; the display text follows it
  // Blocks: the size of one occurrence in wire bytes, flags and text characters.
  uint32_t occBytes = 0;
  uint32_t occSlots = 0;
  uint32_t occText = 0;
};

// Room for the texts, terminator included: the longest text the rules make for the wire form.
constexpr uint32_t RawTextChars(const Field& f) {
  switch (f.wire) {
    case Wire::kChars:
      return f.width + 1u;
    case Wire::kChar:
      return 2;
    case Wire::kI8:
      return 5;  // -128
    case Wire::kI16:
    case Wire::kU16:
      return 7;  // -32768
    case Wire::kI32:
    case Wire::kU32:
      return 12;  // -2147483648
    case Wire::kI64:
      return 21;  // -9223372036854775808
    case Wire::kF32:
    case Wire::kF64:
      return 32;
    case Wire::kBlock:
      return 0;
  }
  return 0;
}

constexpr uint32_t DisplayTextChars(const Field& f) {
  switch (f.wire) {
    case Wire::kChars:
      return f.width + 1u;
    case Wire::kChar:
      return 2;
    case Wire::kI8:
      return 5;
    case Wire::kI16:
    case Wire::kU16:
      return 8;  // -32,768
    case Wire::kI32:
    case Wire::kU32:
      return 15;  // -2,147,483,648
    case Wire::kI64:
      return 27;
    case Wire::kF32:
    case Wire::kF64:
      return 32;
    case Wire::kBlock:
      return 0;
  }
  return 0;
}

constexpr uint32_t WireBytes(const Field& f) {
  if (f.wire == Wire::kBlock) return f.repeat * f.occBytes;
  return (f.attr ? 1u : 0u) + f.width;
}

constexpr uint32_t SlotCount(const Field& f) {
  return f.wire == Wire::kBlock ? f.repeat * f.occSlots : 1u;
}

constexpr uint32_t TextChars(const Field& f) {
  return f.wire == Wire::kBlock ? f.repeat * f.occText : RawTextChars(f) + DisplayTextChars(f);
}

struct Extent {
  uint32_t bytes = 0;
  uint32_t slots = 0;
  uint32_t text = 0;
};

constexpr Extent ExtentOf(std::span<const Field> fields) {
  Extent e;
  for (const Field& f : fields) {
    e.bytes += WireBytes(f);
    e.slots += SlotCount(f);
    e.text += TextChars(f);
  }
  return e;
}

// The fields of a header or of one block occurrence, in wire order, placed one after the other.
template <typename... F>
constexpr std::array<Field, sizeof...(F)> Fields(const F&... fields) {
  std::array<Field, sizeof...(F)> placed{fields...};
  Extent at;
  for (Field& f : placed) {
    f.offset = at.bytes;
    f.valueOffset = at.bytes + (f.attr ? 1 : 0);
    f.slot = at.slots;
    f.textOffset = at.text;
    at.bytes += WireBytes(f);
    at.slots += SlotCount(f);
    at.text += TextChars(f);
  }
  return placed;
}

// Field forms. The kind code defaults to the family's usual code of the form.
constexpr Field Chars(const char* name, uint16_t width, uint16_t kind = 18) {
  return {.name = name, .kind = kind, .wire = Wire::kChars, .width = width};
}
constexpr Field Char(const char* name, uint16_t kind = 3) {
  return {.name = name, .kind = kind, .wire = Wire::kChar, .width = 1};
}
constexpr Field Byte(const char* name, uint16_t kind = 3) {
  return {.name = name, .kind = kind, .wire = Wire::kI8, .width = 1};
}
constexpr Field I16(const char* name, uint16_t kind = 2) {
  return {.name = name, .kind = kind, .wire = Wire::kI16, .width = 2};
}
constexpr Field U16(const char* name, uint16_t kind = 5) {
  return {.name = name, .kind = kind, .wire = Wire::kU16, .width = 2};
}
constexpr Field I32(const char* name, uint16_t kind = 4) {
  return {.name = name, .kind = kind, .wire = Wire::kI32, .width = 4};
}
constexpr Field U32(const char* name, uint16_t kind = 1, Texts texts = Texts::kDefault) {
  return {.name = name, .kind = kind, .wire = Wire::kU32, .texts = texts, .width = 4};
}
constexpr Field I64(const char* name, uint16_t kind = 36) {
  return {.name = name, .kind = kind, .wire = Wire::kI64, .width = 8};
}
constexpr Field F32(const char* name, uint16_t kind = 7) {
  return {.name = name, .kind = kind, .wire = Wire::kF32, .width = 4};
}
constexpr Field F64(const char* name, uint16_t kind = 8) {
  return {.name = name, .kind = kind, .wire = Wire::kF64, .width = 8};
}
constexpr Field AttrI32(const char* name, uint16_t kind = 33) {
  Field f = I32(name, kind);
  f.attr = true;
  return f;
}
constexpr Field AttrF32(const char* name, uint16_t kind = 34) {
  Field f = F32(name, kind);
  f.attr = true;
  return f;
}
constexpr Field AttrF64(const char* name, uint16_t kind = 35) {
  Field f = F64(name, kind);
  f.attr = true;
  return f;
}

template <size_t N>
constexpr Field Block(const char* name, uint16_t repeat, const std::array<Field, N>& sub) {
  const Extent occ = ExtentOf(sub);
  return {.name = name,
          .kind = 256,
          .wire = Wire::kBlock,
          .sub = sub.data(),
          .subCount = static_cast<uint16_t>(N),
          .repeat = repeat,
          .occBytes = occ.bytes,
          .occSlots = occ.slots,
          .occText = occ.text};
}

struct Record {
  uint8_t autoId = 0;
  std::span<const Field> fields;
  bool reserved2 = false;  // the class has GetReserved2
  bool hasBlocks = false;
  Extent extent;  // the whole body, the flags and the texts of one object
};

template <size_t N>
constexpr Record MakeRecord(uint8_t autoId, const std::array<Field, N>& fields,
                            bool reserved2 = false) {
  Record r{.autoId = autoId, .fields = fields, .reserved2 = reserved2, .extent = ExtentOf(fields)};
  for (const Field& f : fields) r.hasBlocks = r.hasBlocks || f.wire == Wire::kBlock;
  if (r.extent.bytes > kMaxRecordBytes) throw "record longer than kMaxRecordBytes";
  return r;
}

// Two records lie alike on the wire (a class that shares another's bytes but not its
// conversions states it with a static_assert on this).
constexpr bool SameLayout(std::span<const Field> a, std::span<const Field> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Field& x = a[i];
    const Field& y = b[i];
    if (x.wire == Wire::kBlock || y.wire == Wire::kBlock) {
      if (x.wire != y.wire || x.repeat != y.repeat ||
          !SameLayout({x.sub, x.subCount}, {y.sub, y.subCount})) {
        return false;
      }
      continue;
    }
    if (x.attr != y.attr || x.width != y.width) return false;
  }
  return true;
}

constexpr bool SameLayout(const Record& a, const Record& b) {
  return SameLayout(a.fields, b.fields);
}

}  // namespace decoders
