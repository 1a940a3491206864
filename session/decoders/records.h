#pragma once
// The record tables of the decoder classes (a class is its table) and the registered classes.
// Only the decoders folder, its tests and its benchmark include this header.

#include "session/decoders/record.h"

#include <span>

class CZvkAUTONetBuffer;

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
// Second group: derivatives quotes and books, trader flows and open interest.
extern const Record CZvkNetBuffer_0x53;
extern const Record CZvkNetBuffer_0x54;
extern const Record CZvkNetBuffer_0x56;
extern const Record CZvkNetBuffer_0x57;
extern const Record CZvkNetBuffer_0x58;
extern const Record CZvkNetBuffer_0x59;
extern const Record CZvkNetBuffer_0x5A;
extern const Record CZvkNetBuffer_0x5B;
extern const Record CZvkNetBuffer_0x5C;
// Second group: prices, trades, price and rate ticks, member summaries and their books.
extern const Record CZvkNetBuffer_0x36;
extern const Record CZvkNetBuffer_0x37;
extern const Record CZvkNetBuffer_0x55;
extern const Record CZvkNetBuffer_0x5E;
extern const Record CZvkNetBuffer_0x5F;
extern const Record CZvkNetBuffer_0x60;
extern const Record CZvkNetBuffer_0x6A;
extern const Record CZvkNetBuffer_0x6B;
extern const Record CZvkNetBuffer_0x6C;
// Second group: 32-character issue codes, and notices to one user.
extern const Record CZvkNetBuffer_0x61;
extern const Record CZvkNetBuffer_0x62;
extern const Record CZvkNetBuffer_0x63;
extern const Record CZvkNetBuffer_0x64;
extern const Record CZvkNetBuffer_0x6D;
extern const Record CZvkNetBuffer_0x6E;
// Third group: integrated and NXT stock records and the market index.
extern const Record CZvkNetBuffer_0xA0;
extern const Record CZvkNetBuffer_0xA3;
extern const Record CZvkNetBuffer_0xA6;
extern const Record CZvkNetBuffer_0xB0;
extern const Record CZvkNetBuffer_0xB3;
extern const Record CZvkNetBuffer_0xB6;
extern const Record CZvkNetBuffer_0x79;
// Third group: order, fill and account notices.
extern const Record CZvkNetBuffer_0x3A;
extern const Record CZvkNetBuffer_0x3B;
extern const Record CZvkNetBuffer_0x3C;
extern const Record CZvkNetBuffer_0x3D;
extern const Record CZvkNetBuffer_0x6F;
extern const Record CZvkNetBuffer_0x70;
extern const Record CZvkNetBuffer_0x71;
extern const Record CZvkNetBuffer_0x74;
extern const Record CZvkNetBuffer_0x75;
extern const Record CZvkNetBuffer_0x76;
extern const Record CZvkNetBuffer_0x7F;
extern const Record CZvkNetBuffer_0x80;
extern const Record CZvkNetBuffer_0x81;
extern const Record CZvkNetBuffer_0x86;
// Third group: notices to one user; 0x77 and 0x78 parse more than their tables.
extern const Record CZvkNetBuffer_0x3E;
extern const Record CZvkNetBuffer_0x3F;
extern const Record CZvkNetBuffer_0x40;
extern const Record CZvkNetBuffer_0x72;
extern const Record CZvkNetBuffer_0x73;
extern const Record CZvkNetBuffer_0x77;
extern const Record CZvkNetBuffer_0x78;
extern const Record CZvkNetBuffer_0x7A;
extern const Record CZvkNetBuffer_0x7B;
extern const Record CZvkNetBuffer_0x7C;
extern const Record CZvkNetBuffer_0x87;
// Third group: overseas quotes, order book, expected prices and instrument status.
extern const Record CZvkNetBuffer_0x47;
extern const Record CZvkNetBuffer_0x48;
extern const Record CZvkNetBuffer_0x4A;
extern const Record CZvkNetBuffer_0x4B;
extern const Record CZvkNetBuffer_0x4C;
extern const Record CZvkNetBuffer_0x4D;
extern const Record CZvkNetBuffer_0x4E;
extern const Record CZvkNetBuffer_0x4F;

// The creators of the classes whose Parse reads more than their table: the user message 0x77
// (its message as long as "userlen" says) and the titled notice 0x78 (its layout chosen by "id").
CZvkAUTONetBuffer* NewUserMessageDecoder(const Record& record);
CZvkAUTONetBuffer* NewTitledNoticeDecoder(const Record& record);

// Every class that CreateAUTONetBuffer makes, in the order of their registration.
std::span<const Record* const> RegisteredRecords();
// The registered record of an AUTO id, or null.
const Record* FindRecord(int autoId);

}  // namespace decoders
