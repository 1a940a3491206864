#pragma once
// TFlatIndex<V>: a dictionary from text keys to small values (shared pointers). The entries sit
// in one dense array; a table of 8-byte slots (a tag of the key's hash and the entry's place),
// open addressing with linear probing, finds them. A lookup reads one slot, rarely the next, and
// then its entry, where a node-based table chases three pointers (bucket, the node before, the
// node); the slots of 100 000 keys take 2 MB and stay in the cache, so the cost of a lookup
// stays flat as the dictionary grows. Not thread-safe: the owner's lock guards it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

template <class V>
class TFlatIndex {
 public:
  // The value of key; null when none. Valid until the next change of the index.
  V* Find(std::string_view key) { return const_cast<V*>(std::as_const(*this).Find(key)); }
  const V* Find(std::string_view key) const {
    const size_t slot = SlotOf(key, HashOf(key));
    return slot == kNone ? nullptr : &entries_[slots_[slot].entry].value;
  }
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // Brings the slot where a lookup of key starts into the cache, for a lookup a little later.
  void Prefetch(std::string_view key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[HashOf(key) & Mask()]);
  }

  // Stores value under key, replacing the one held.
  void Assign(std::string key, V value) {
    const uint64_t hash = HashOf(key);
    if (const size_t slot = SlotOf(key, hash); slot != kNone) {
      entries_[slots_[slot].entry].value = std::move(value);
      return;
    }
    Add(std::move(key), std::move(value), hash);
  }

  // Stores value under a key that is not held (the caller has just looked it up), without
  // looking it up once more.
  void Insert(std::string key, V value) {
    const uint64_t hash = HashOf(key);
    Add(std::move(key), std::move(value), hash);
  }

  // Removes key; false when it is not held.
  bool Erase(std::string_view key) {
    const size_t slot = SlotOf(key, HashOf(key));
    if (slot == kNone) return false;
    const uint32_t entry = slots_[slot].entry;
    FreeSlot(slot);
    // The last entry fills the gap, and its slot follows it.
    const uint32_t last = static_cast<uint32_t>(entries_.size() - 1);
    if (entry != last) {
      entries_[entry] = std::move(entries_[last]);
      for (size_t i = entries_[entry].hash & Mask();; i = (i + 1) & Mask()) {
        if (slots_[i].entry != last || slots_[i].tag == 0) continue;
        slots_[i].entry = entry;
        break;
      }
    }
    entries_.pop_back();
    return true;
  }

  // Erases key only when it holds value.
  bool EraseIf(std::string_view key, const V& value) {
    const V* held = Find(key);
    return held != nullptr && *held == value && Erase(key);
  }

  void Clear() {
    slots_.clear();
    entries_.clear();
  }
  size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::string key;
    V value;
    uint64_t hash;
  };
  struct Slot {
    uint32_t tag = 0;  // 0: the slot is free
    uint32_t entry = 0;
  };

  static constexpr size_t kNone = static_cast<size_t>(-1);
  // Grows at three quarters full.
  static constexpr size_t kMaxLoadNum = 3;
  static constexpr size_t kMaxLoadDen = 4;
  static constexpr size_t kFirstSlots = 16;

  // The keys are short texts (codes, ids): read a word at a time, each word folded in by one
  // wide multiplication, inline, where a general byte hash is a call into the library.
  static uint64_t HashOf(std::string_view key) {
    const char* at = key.data();
    size_t left = key.size();
    uint64_t hash = 0x243F6A8885A308D3ull ^ left;
    for (; left >= 8; at += 8, left -= 8) hash = Fold(hash ^ Word<uint64_t>(at));
    if (left >= 4) {
      // Two words that overlap cover the 4 to 7 bytes left.
      hash = Fold(hash ^ (uint64_t{Word<uint32_t>(at)} << 32 | Word<uint32_t>(at + left - 4)));
    } else if (left > 0) {
      hash = Fold(hash ^ (Byte(at[0]) << 16 | Byte(at[left / 2]) << 8 | Byte(at[left - 1])));
    }
    return hash;
  }
  template <class W>
  static W Word(const char* at) {
    W word;
    std::memcpy(&word, at, sizeof(word));
    return word;
  }
  static uint64_t Byte(char c) { return static_cast<unsigned char>(c); }
  // Both halves of the product: the slot's place takes the low bits, the tag the high ones.
  static uint64_t Fold(uint64_t value) {
    const unsigned __int128 product =
        static_cast<unsigned __int128>(value) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  }
  // Never 0; from the bits the slot's place does not use.
  static uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32) | 1u; }
  size_t Mask() const { return slots_.size() - 1; }

  size_t SlotOf(std::string_view key, uint64_t hash) const {
    if (entries_.empty()) return kNone;
    const uint32_t tag = TagOf(hash);
    for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
      const Slot& slot = slots_[i];
      if (slot.tag == 0) return kNone;
      if (slot.tag == tag && entries_[slot.entry].key == key) return i;
    }
  }

  void Add(std::string key, V value, uint64_t hash) {
    if ((entries_.size() + 1) * kMaxLoadDen > slots_.size() * kMaxLoadNum) Grow();
    entries_.push_back(Entry{std::move(key), std::move(value), hash});
    Place(hash, static_cast<uint32_t>(entries_.size() - 1));
  }

  void Place(uint64_t hash, uint32_t entry) {
    size_t i = hash & Mask();
    while (slots_[i].tag != 0) i = (i + 1) & Mask();
    slots_[i] = Slot{TagOf(hash), entry};
  }

  // Frees the slot; the slots after it in its run move back, so none is left marked as deleted.
  void FreeSlot(size_t hole) {
    for (size_t i = (hole + 1) & Mask();; i = (i + 1) & Mask()) {
      const Slot slot = slots_[i];
      if (slot.tag == 0) break;
      // A slot may fill the hole only when its home is not between the hole and it.
      const size_t home = entries_[slot.entry].hash & Mask();
      if (((i - home) & Mask()) < ((i - hole) & Mask())) continue;
      slots_[hole] = slot;
      hole = i;
    }
    slots_[hole] = Slot();
  }

  void Grow() {
    slots_.assign(slots_.empty() ? kFirstSlots : slots_.size() * 2, Slot());
    for (size_t i = 0; i < entries_.size(); ++i) Place(entries_[i].hash, static_cast<uint32_t>(i));
  }

  std::vector<Slot> slots_;     // a power of two in size, or empty
  std::vector<Entry> entries_;  // in no particular order
};
