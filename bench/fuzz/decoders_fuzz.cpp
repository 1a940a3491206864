// libFuzzer target of the real-time decoders: a class, a body and a script of operations from
// the input; then every field of every occurrence is read and the answers are checked against
// the family's invariants (texts terminated within their room, by-name equals by-index).
#include "session/decoders/auto_net_buffer.h"
#include "session/decoders/record.h"
#include "session/decoders/records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace {

using decoders::Field;
using decoders::Record;
using decoders::Wire;

// A cursor over the fuzzer's bytes that never reads past the end. Once the input is used up, Byte
// answers 0, so later choices stay defined and a given input always replays the same way.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  const uint8_t* Take(size_t n, size_t& got) {
    // at_ never passes size_, so the subtraction cannot wrap. Asking for 8191 bytes with 10 left
    // gives 10, and got tells the caller so.
    got = n < size_ - at_ ? n : size_ - at_;
    const uint8_t* p = data_ + at_;
    at_ += got;
    return p;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A trap ends the process, which the fuzzer reports as a crash, and unlike assert it stays active
// when NDEBUG is defined.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The room includes the terminator: a room of 4 allows 3 characters. The bound is tested before
// the character is read, so a text without an end fails the check instead of being read beyond its
// room.
size_t Length(const char16_t* text, size_t room) {
  size_t n = 0;
  while (n < room && text[n] != 0) ++n;
  Check(n < room);  // terminated within the field's room
  return n;
}

// Bit i % 8 of the mask decides whether character i changes case; other characters stay as they
// are. Mask 0x55 flips the even positions, so "Price" becomes "prIcE", and 0xFF flips every
// letter.
std::u16string Flip(const char* name, uint8_t mask) {
  std::u16string out;
  for (size_t i = 0; name[i]; ++i) {
    char c = name[i];
    if ((mask >> (i % 8)) & 1) {
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 32);
      else if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 32);
    }
    out += static_cast<char16_t>(c);
  }
  return out;
}

// A name from the record (header or block field, letter case scrambled) or from the input.
std::u16string PickName(const Record& record, Input& in) {
  const uint8_t choice = in.Byte();
  if (choice >= 0xE0) {
    std::u16string junk;
    // Gives 0 to 11 arbitrary code units, so an empty name is possible. A zero unit ends the name
    // early, because it is passed on through c_str().
    for (int n = in.Byte() % 12; n > 0; --n)
      junk += static_cast<char16_t>(in.Byte() | in.Byte() << 8);
    return junk;
  }
  const Field& f = record.fields[choice % record.fields.size()];
  // For a block, an odd choice picks one of its inner fields and an even one the block's own name.
  if (f.wire == Wire::kBlock && (choice & 1))
    return Flip(f.sub[in.Byte() % f.subCount].name, in.Byte());
  return Flip(f.name, in.Byte());
}

// The longest text room of the record's fields (a notice text is far longer than a number's).
size_t TextRoom(std::span<const Field> fields) {
  size_t room = 0;
  for (const Field& f : fields) {
    const size_t own = f.wire == Wire::kBlock
                           ? TextRoom({f.sub, f.subCount})
                           : std::max(decoders::RawTextChars(f), decoders::DisplayTextChars(f));
    room = std::max(room, own);
  }
  return room;
}

void RunScript(CZvkAUTONetBuffer* d, const Record& record, Input& in) {
  // The script's addresses are arbitrary, so its texts are held only to the largest room in the
  // record; CheckField later applies the exact room of each field.
  const size_t room = TextRoom(record.fields);
  // The limit of 64 steps bounds the time of one input, however long it is.
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const uint8_t op = in.Byte();
    // The signed cast gives -128 to 127, so negative and too large indexes are tried as well; the
    // byte 0xFF becomes -1, the block value of a header field.
    const int field = static_cast<int8_t>(in.Byte());
    const int occ = static_cast<int8_t>(in.Byte());
    const int block = static_cast<int8_t>(in.Byte());
    const std::u16string name = PickName(record, in);
    const std::u16string blockName = PickName(record, in);
    // The top bit of op also selects a null block name: 0x81 is 129, and 129 % 21 is 3, so it
    // calls GetLongByName without a block, while op 3 makes the same call with one.
    const char16_t* bn = (op & 0x80) ? nullptr : blockName.c_str();
    switch (op % 21) {
      case 0:
        // Where a result is dropped, the call only has to survive whatever address or name it is
        // given.
        d->GetBlockCount(block);
        break;
      case 1:
        d->GetBlockCountByName(name.c_str());
        break;
      case 2:
        d->GetLong(field, occ, block);
        break;
      case 3:
        d->GetLongByName(name.c_str(), occ, bn);
        break;
      case 4:
        d->GetDouble(field, occ, block);
        break;
      case 5:
        d->GetDoubleByName(name.c_str(), occ, bn);
        break;
      case 6:
        // Null is a valid answer to an address that has no text, so only a returned text is
        // measured.
        if (auto* t = d->GetText(field, occ, block)) Length(t, room);
        break;
      case 7:
        if (auto* t = d->GetTextByName(name.c_str(), occ, bn)) Length(t, room);
        break;
      case 8:
        if (auto* t = d->GetDisplayText(field, occ, block)) Length(t, room);
        break;
      case 9:
        if (auto* t = d->GetDisplayTextByName(name.c_str(), occ, bn)) Length(t, room);
        break;
      case 10:
        d->GetAttr(field, occ, block);
        break;
      case 11:
        d->GetAttrByName(name.c_str(), occ, bn);
        break;
      case 12:
        d->GetFieldKind(field, block);
        break;
      case 13:
        d->GetFieldKindByName(name.c_str(), bn);
        break;
      case 14:
        d->GetFieldIndex(name.c_str(), bn);
        break;
      case 15:
        Check(d->GetCachedValue(field, occ, block, op) == 0);
        break;
      case 16:
        Check(d->Reserved(field, occ, block) == nullptr);
        break;
      case 17:
        Check(d->GetCachedValueByName(name.c_str(), occ, bn, op) == 0);
        break;
      case 18:
        d->GetLongByName(nullptr, occ, nullptr);
        break;
      case 19:
        // Not every class derives from CZvkAUTONetBuffer2, so for the others this step does
        // nothing.
        if (auto* d2 = dynamic_cast<CZvkAUTONetBuffer2*>(d)) Check(d2->GetReserved2() == 0);
        break;
      case 20:
        d->Parse();
        break;  // a second Parse changes nothing that was read
    }
  }
}

bool SameAscii(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(*a) != fold(*b)) return false;
  }
  // The loop stops when either name ends, so this is true only if both ended together: "ab" does
  // not equal "abc".
  return *a == *b;
}

// GetFieldIndex answers the first field of the name in its header or block.
int FirstIndexOf(const Field* fields, int count, const char* name) {
  for (int i = 0; i < count; ++i) {
    if (SameAscii(fields[i].name, name)) return i;
  }
  return -1;
}

// Checks one address in all the ways it can be read. container is the header's field list or a
// block's inner list, and index, occ, block and blockName must describe a place in that same list.
void CheckField(CZvkAUTONetBuffer* d, const Field* container, int count, int index, int occ,
                int block, const char* blockName) {
  const Field& f = container[index];
  const char16_t* raw = d->GetText(index, occ, block);
  const char16_t* display = d->GetDisplayText(index, occ, block);
  if (f.wire == Wire::kBlock) {
    // A block is a container, not a value: it has no texts, reads as 0 and reports kind 256.
    Check(raw == nullptr && display == nullptr && d->GetLong(index, occ, block) == 0);
    Check(d->GetFieldKind(index, block) == 256);
    return;
  }
  Check(raw != nullptr && display != nullptr);
  Length(raw, decoders::RawTextChars(f));
  Length(display, decoders::DisplayTextChars(f));
  // The same pointer must come back, not merely an equal text.
  Check(d->GetText(index, occ, block) == raw);  // made once
  Check(d->GetFieldKind(index, block) == f.kind);
  if (!f.attr) Check(d->GetAttr(index, occ, block) == 0);

  // The names are passed with changed letter case, so the lookups below also prove that case is
  // ignored.
  const std::u16string name = Flip(f.name, 0xFF);
  const std::u16string bn = blockName ? Flip(blockName, 0x55) : u"";
  const int found = d->GetFieldIndex(name.c_str(), bn.c_str());
  // With fields A, B, A the lookup for index 2 answers 0. The reads by name would then give the
  // first A, so they can be compared with the reads by index only when the two indexes agree.
  Check(found == FirstIndexOf(container, count, f.name));
  if (found != index) return;  // an earlier field of the same name
  Check(d->GetLongByName(name.c_str(), occ, bn.c_str()) == d->GetLong(index, occ, block));
  Check(d->GetTextByName(name.c_str(), occ, bn.c_str()) == raw);
  Check(d->GetDisplayTextByName(name.c_str(), occ, bn.c_str()) == display);
  Check(d->GetAttrByName(name.c_str(), occ, bn.c_str()) == d->GetAttr(index, occ, block));
}

void Sweep(CZvkAUTONetBuffer* d, const Record& record) {
  const int count = static_cast<int>(record.fields.size());
  for (int i = 0; i < count; ++i) {
    const Field& f = record.fields[i];
    CheckField(d, record.fields.data(), count, i, 0, -1, nullptr);
    if (f.wire != Wire::kBlock) continue;
    // The count is the record's fixed repeat, even when the body is too short to fill every
    // occurrence.
    Check(d->GetBlockCount(i) == f.repeat);
    for (int k = 0; k < f.repeat; ++k) {
      for (int j = 0; j < f.subCount; ++j) CheckField(d, f.sub, f.subCount, j, k, i, f.name);
    }
    // One past the last occurrence and one past the last inner field must both be refused with
    // null.
    Check(d->GetText(0, f.repeat, i) == nullptr && d->GetText(f.subCount, 0, i) == nullptr);
  }
  Check(d->GetText(count, 0, -1) == nullptr && d->GetFieldKind(count, -1) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const auto classes = decoders::RegisteredRecords();
  const uint8_t selector = in.Byte();
  // Selectors below 0xF0 always reach a registered class; the other 16 values take the next byte
  // as a raw id, which may belong to no class.
  const int id = selector < 0xF0 ? classes[selector % classes.size()]->autoId : in.Byte();
  CZvkAUTONetBuffer* d = CreateAUTONetBuffer(id);
  const Record* record = decoders::FindRecord(id);
  // The factory and the record table must agree on which ids exist.
  Check((d == nullptr) == (record == nullptr));
  if (d == nullptr) return 0;
  d->AddRef();

  // A body of up to 8191 bytes (the user message 0x77 is 4144 long with a full message); with
  // the top bit of the length word, the bytes taken repeat up to the length, so that short inputs
  // reach the full bodies of the long records too.
  const unsigned word = in.Byte() | in.Byte() << 8;
  // Keeps the low 13 bits: a word of 0x8064 asks for 100 bytes and sets the repeat bit. What the
  // body does not take is left for the script.
  const size_t wanted = word & 0x1FFF;
  size_t got = 0;
  const uint8_t* taken = in.Take(wanted, got);
  std::string body(reinterpret_cast<const char*>(taken), got);
  // Each pass appends at most the current size: 30 bytes wanted as 100 grow to 60, then to 100.
  // With nothing taken the loop could never grow the body, hence the test of got.
  if ((word & 0x8000) != 0 && got > 0) {
    while (body.size() < wanted) body += body.substr(0, wanted - body.size());
  }
  d->SetData(body.data(), static_cast<int32_t>(body.size()));
  d->Parse();
  Check(d->GetAutoType() == id);
  // The script runs before the sweep, so the invariants are checked on an object whose texts may
  // already have been made, in any order, and which may have been parsed again.
  RunScript(d, *record, in);
  Sweep(d, *record);
  d->Release();
  return 0;
}
