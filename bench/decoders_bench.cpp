// Decoding real-time records: Parse, and reading every field of the stock tick 0x11 (148 bytes)
// and of the ten-level book 0x27 (469 bytes).
#include "session/decoders/auto_net_buffer.h"
#include "session/decoders/records.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using decoders::Field;
using decoders::Record;
using decoders::Wire;

// The three arguments the getters take, in their order. A header field has occ 0 and block -1; a
// field inside a block has its own index, the occurrence, and the index of the block in the
// header.
struct Address {
  int field, occ, block;
};

// Every field of every occurrence, numbers and texts apart.
void Addresses(const Record& record, std::vector<Address>& numbers, std::vector<Address>& all) {
  for (size_t i = 0; i < record.fields.size(); ++i) {
    const Field& f = record.fields[i];
    if (f.wire != Wire::kBlock) {
      all.push_back({int(i), 0, -1});
      // Text fields go to the full list only, so the number benchmarks never time a conversion
      // from characters.
      if (f.wire != Wire::kChars && f.wire != Wire::kChar) numbers.push_back({int(i), 0, -1});
      continue;
    }
    // The block itself gets no address, only the fields inside it: a block of 10 occurrences with
    // 3 fields adds 30 addresses, one occurrence after another.
    for (int k = 0; k < f.repeat; ++k) {
      for (int j = 0; j < f.subCount; ++j) {
        all.push_back({j, k, int(i)});
        const Wire w = f.sub[j].wire;
        if (w != Wire::kChars && w != Wire::kChar) numbers.push_back({j, k, int(i)});
      }
    }
  }
}

std::vector<uint8_t> Body(size_t length) {
  std::vector<uint8_t> body(length);
  // The digits 0 to 9 repeat, so a length of 12 gives "012345678901" and each run decodes the same
  // bytes.
  for (size_t i = 0; i < length; ++i) body[i] = static_cast<uint8_t>('0' + i % 10);
  return body;
}

// Returns a parsed object holding one reference, which the caller must give back with Release. The
// id must be a registered one, since the result of the factory is used unchecked, and SetData has
// to come before Parse.
CZvkAUTONetBuffer* Decoded(int id, const std::vector<uint8_t>& body) {
  CZvkAUTONetBuffer* d = CreateAUTONetBuffer(id);
  d->AddRef();
  d->SetData(body.data(), static_cast<int32_t>(body.size()));
  d->Parse();
  return d;
}

void BM_Parse(benchmark::State& state) {
  const int id = static_cast<int>(state.range(0));
  const Record& record = *decoders::FindRecord(id);
  CZvkAUTONetBuffer* d = Decoded(id, Body(record.extent.bytes));
  for (auto _ : state) {
    // The same object and body are parsed again on each pass, so creation and copying stay out of
    // the time. ClobberMemory then makes the compiler treat the stored results as read, so the
    // stores cannot be dropped.
    d->Parse();
    benchmark::ClobberMemory();
  }
  d->Release();
}
BENCHMARK(BM_Parse)->Arg(0x11)->Arg(0x27);

// A short body takes the field-by-field walk.
void BM_ParseShortBody(benchmark::State& state) {
  const int id = static_cast<int>(state.range(0));
  const Record& record = *decoders::FindRecord(id);
  // Three bytes less than the record's full extent, for example 145 instead of 148 for 0x11.
  CZvkAUTONetBuffer* d = Decoded(id, Body(record.extent.bytes - 3));
  for (auto _ : state) {
    d->Parse();
    benchmark::ClobberMemory();
  }
  d->Release();
}
BENCHMARK(BM_ParseShortBody)->Arg(0x11)->Arg(0x27);

// What the receive thread does per record: create, copy the body, Parse; and the last release.
void BM_CreateCopyParseRelease(benchmark::State& state) {
  const int id = static_cast<int>(state.range(0));
  const Record& record = *decoders::FindRecord(id);
  // Built once outside the loop, so that filling the bytes is not timed.
  const std::vector<uint8_t> body = Body(record.extent.bytes);
  for (auto _ : state) {
    CZvkAUTONetBuffer* d = Decoded(id, body);
    benchmark::DoNotOptimize(d);
    // Gives back the reference Decoded took; without it the objects would pile up over the
    // iterations.
    d->Release();
  }
}
BENCHMARK(BM_CreateCopyParseRelease)->Arg(0x11)->Arg(0x27);

void BM_ReadAllNumbersAsLong(benchmark::State& state) {
  const int id = static_cast<int>(state.range(0));
  const Record& record = *decoders::FindRecord(id);
  std::vector<Address> numbers, all;
  Addresses(record, numbers, all);
  CZvkAUTONetBuffer* d = Decoded(id, Body(record.extent.bytes));
  for (auto _ : state) {
    // Each result is passed to DoNotOptimize, which keeps the compiler from removing a read whose
    // value nobody uses.
    for (const Address& a : numbers) benchmark::DoNotOptimize(d->GetLong(a.field, a.occ, a.block));
  }
  // The time shown is for one pass over all the addresses; divide it by this counter to get the
  // cost of one read.
  state.counters["fields"] = static_cast<double>(numbers.size());
  d->Release();
}
BENCHMARK(BM_ReadAllNumbersAsLong)->Arg(0x11)->Arg(0x27);

void BM_ReadAllNumbersAsDouble(benchmark::State& state) {
  const int id = static_cast<int>(state.range(0));
  const Record& record = *decoders::FindRecord(id);
  std::vector<Address> numbers, all;
  Addresses(record, numbers, all);
  CZvkAUTONetBuffer* d = Decoded(id, Body(record.extent.bytes));
  // Each result on its own: a running sum of doubles would time the adds' latency chain.
  for (auto _ : state) {
    for (const Address& a : numbers)
      benchmark::DoNotOptimize(d->GetDouble(a.field, a.occ, a.block));
  }
  d->Release();
}
BENCHMARK(BM_ReadAllNumbersAsDouble)->Arg(0x11)->Arg(0x27);

// A fresh object each time: every raw and display text made once, text storage included.
void BM_MakeAllTexts(benchmark::State& state) {
  const int id = static_cast<int>(state.range(0));
  const Record& record = *decoders::FindRecord(id);
  std::vector<Address> numbers, all;
  Addresses(record, numbers, all);
  const std::vector<uint8_t> body = Body(record.extent.bytes);
  for (auto _ : state) {
    // Creation, the copy and Parse fall inside the timed loop here, because texts are made once
    // per object and a reused one would only hand back finished texts.
    CZvkAUTONetBuffer* d = Decoded(id, body);
    for (const Address& a : all) {
      benchmark::DoNotOptimize(d->GetText(a.field, a.occ, a.block));
      benchmark::DoNotOptimize(d->GetDisplayText(a.field, a.occ, a.block));
    }
    d->Release();
  }
  // Counts addresses, not texts: each address makes two, the raw one and the display one.
  state.counters["fields"] = static_cast<double>(all.size());
}
BENCHMARK(BM_MakeAllTexts)->Arg(0x11)->Arg(0x27);

void BM_ReadAllByName(benchmark::State& state) {
  const int id = static_cast<int>(state.range(0));
  const Record& record = *decoders::FindRecord(id);
  std::vector<std::u16string> names;
  for (const Field& f : record.fields) {
    // Widens the name one char to one char16_t, which is right for ASCII names, and does so before
    // timing starts. Only names at header level are collected, those of blocks included, but not
    // the fields inside blocks.
    names.emplace_back(f.name, f.name + std::char_traits<char>::length(f.name));
  }
  CZvkAUTONetBuffer* d = Decoded(id, Body(record.extent.bytes));
  for (auto _ : state) {
    int64_t sum = 0;
    // Adding the results up makes each lookup count towards a value that is used after the loop.
    for (const std::u16string& name : names) sum += d->GetLongByName(name.c_str(), 0, nullptr);
    benchmark::DoNotOptimize(sum);
  }
  d->Release();
}
BENCHMARK(BM_ReadAllByName)->Arg(0x11)->Arg(0x27);

}  // namespace
