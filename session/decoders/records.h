#pragma once
// The record tables of the decoder classes (a class is its table) and the registered classes.
// Only the decoders folder, its tests and its benchmark include this header.

#include "session/decoders/record.h"

#include <span>

namespace decoders {

// Stock price, order book, trading firms and totals.
extern const Record CZvkNetBuffer_0x11;
extern const Record CZvkNetBuffer_0x12;
extern const Record CZvkNetBuffer_0x13;
extern const Record CZvkNetBuffer_0x15;
extern const Record CZvkNetBuffer_0x16;
// Traders, indexes, investors and member firms.
extern const Record CZvkNetBuffer_0x14;
extern const Record CZvkNetBuffer_0x17;
extern const Record CZvkNetBuffer_0x18;
extern const Record CZvkNetBuffer_0x19;
extern const Record CZvkNetBuffer_0x1A;
extern const Record CZvkNetBuffer_0x1B;
extern const Record CZvkNetBuffer_0x20;
// Trades, quotes, ten-level books and trading groups.
extern const Record CZvkNetBuffer_0x21;
extern const Record CZvkNetBuffer_0x22;
extern const Record CZvkNetBuffer_0x24;
extern const Record CZvkNetBuffer_0x27;
extern const Record CZvkNetBuffer_0x28;
extern const Record CZvkNetBuffer_0x31;
extern const Record CZvkNetBuffer_0x32;
extern const Record CZvkNetBuffer_0x33;
extern const Record CZvkNetBuffer_0x35;
// Derivatives.
extern const Record CZvkNetBuffer_0x41;
extern const Record CZvkNetBuffer_0x42;
extern const Record CZvkNetBuffer_0x43;
extern const Record CZvkNetBuffer_0x44;
extern const Record CZvkNetBuffer_0x45;
extern const Record CZvkNetBuffer_0x49;
extern const Record CZvkNetBuffer_0x52;

// Every class that CreateAUTONetBuffer makes, in the order of their registration.
std::span<const Record* const> RegisteredRecords();
// The registered record of an AUTO id, or null.
const Record* FindRecord(int autoId);

}  // namespace decoders
