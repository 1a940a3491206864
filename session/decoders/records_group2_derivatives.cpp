// Record tables: derivatives quotes with their order books, derivatives order books, trader flows
// and open interest.
#include "session/decoders/records.h"

namespace decoders {
namespace {

// A quote level of the derivatives books: both volumes before both counts, while the headers'
// best-quote groups put each volume beside its count.
constexpr auto kLevel = Fields(AttrF32("medoprice"), AttrF32("mesuprice"), Chars("FILLER", 2),
                               I32("medovol"), I32("mesuvol"), I32("medocount"), I32("mesucount"));

// Ten levels of 28 bytes put hoka at 164 to 443 and totmedovol at 444. No gamma, theta, vega or
// rho follows weightedavg, so FILLER3 comes directly behind it at 476, and the body is 500 bytes.
constexpr auto k53 = Fields(
    Chars("jongcode", 8), AttrF32("start"), AttrF32("high"), AttrF32("low"), AttrF32("last"),
    I32("openinterest"), I32("opendebi"), I32("netopeninterest"), I32("netopendebi"), I32("volume"),
    I32("svolume"), I32("money", 1), I32("smoney", 1), AttrF32("medoprice"), AttrF32("mesuprice"),
    Chars("FILLER1", 2), F32("changerate"), F32("mbasis"), F32("tbasis"), F32("theory"),
    F32("volatility"), F32("delta"), F32("rate"), Chars("time2", 8), Chars("time", 5),
    Chars("hightime", 5), Chars("lowtime", 5), AttrF32("change"), AttrI32("nowvol"),
    Chars("FILLER", 3), AttrF32("highchange"), AttrF32("lowchange"), Chars("FILLER2", 2),
    I32("medovol"), I32("medocount"), I32("mesuvol"), I32("mesucount"), Block("hoka", 10, kLevel),
    I32("totmedovol"), I32("totmesuvol"), I32("totmedoCount"), I32("totmesuCount"),
    Chars("hokatime2", 8), I32("diffmesumedo"), F32("weightedavg"), Char("FILLER3"),
    Char("restriction_gbn"), AttrF32("maxprice"), AttrF32("minprice"), Char("FILLER4"),
    Char("vilevel"), AttrF32("vimaxprice"), AttrF32("viminprice"));

// The ten fields before hoka use slots 0 to 9. Each level has seven fields, so the block takes 10
// * 7 = 70 slots and totmedovol gets slot 80. In bytes the block runs from 44 to 323. Changing the
// repeat count therefore moves the offsets, slots and text places of all fields behind it.
constexpr auto k54 =
    Fields(Chars("jongcode", 8), Chars("time", 5), Chars("FILLER", 3), AttrF32("medoprice"),
           AttrF32("mesuprice"), Chars("FILLER1", 2), I32("medovol"), I32("medocount"),
           I32("mesuvol"), I32("mesucount"), Block("hoka", 10, kLevel), I32("totmedovol"),
           I32("totmesuvol"), I32("totmedoCount"), I32("totmesuCount"), Chars("time2", 8),
           I32("diffmesumedo"), F32("expectjuka"), I32("expectvol"), F32("expectrate"),
           AttrF32("expectdebi"), Char("dongsigubun"));

// The sensitivities stand apart: delta among the rates, gamma to rho at the very end.
constexpr auto k56 = Fields(
    Chars("jongcode", 8), AttrF32("start"), AttrF32("high"), AttrF32("low"), AttrF32("last"),
    I32("openinterest"), I32("opendebi"), I32("netopeninterest"), I32("netopendebi"), I32("volume"),
    I32("svolume"), I32("money", 1), I32("smoney", 1), AttrF32("medoprice"), AttrF32("mesuprice"),
    Chars("FILLER1", 2), F32("changerate"), F32("mbasis"), F32("tbasis"), F32("theory"),
    F32("volatility"), F32("delta"), F32("rate"), Chars("time2", 8), Chars("time", 5),
    Chars("hightime", 5), Chars("lowtime", 5), AttrF32("change"), AttrI32("nowvol"),
    Chars("FILLER", 3), AttrF32("highchange"), AttrF32("lowchange"), Chars("FILLER2", 2),
    I32("medovol"), I32("medocount"), I32("mesuvol"), I32("mesucount"), Block("hoka", 5, kLevel),
    I32("totmedovol"), I32("totmesuvol"), I32("totmedoCount"), I32("totmesuCount"),
    Chars("hokatime2", 8), I32("diffmesumedo"), F32("weightedavg"), F32("gamma"), F32("theta"),
    F32("vega"), F32("rho"));

// Up to hoka this lies like k54, but with five levels totmedovol is at 184 instead of 324. The
// record ends with diffmesumedo at 212 bytes and has no expected-price fields.
constexpr auto k57 = Fields(
    Chars("jongcode", 8), Chars("time", 5), Chars("FILLER", 3), AttrF32("medoprice"),
    AttrF32("mesuprice"), Chars("FILLER1", 2), I32("medovol"), I32("medocount"), I32("mesuvol"),
    I32("mesucount"), Block("hoka", 5, kLevel), I32("totmedovol"), I32("totmesuvol"),
    I32("totmedoCount"), I32("totmesuCount"), Chars("time2", 8), I32("diffmesumedo"));

// Block keeps only a pointer to this array, not a copy, so the array must have static storage, as
// it has at namespace scope.
constexpr auto k58Trader =
    Fields(I32("medo"), I32("mesu"), I32("pure"), AttrI32("debi"), Chars("FILLER", 3));
// The header part is 8 + 2 + 2 = 12 bytes, so occurrence n starts at 12 + 20 * n: the last, n =
// 12, at 252, which ends the body at 272.
constexpr auto k58 =
    Fields(Chars("time", 8), U16("type"), U16("gubun"), Block("trader", 13, k58Trader));

constexpr auto k59 = Fields(Chars("jongcode", 8), I32("openinterest"), I32("opendebi"),
                            I32("netopeninterest"), I32("netopendebi"));

// The code is nine bytes wide here, and FILLER brings start to 12. The attribute bytes make the
// run from change to lowchange end at 127, where the one byte of FILLER1 moves hokatime2 to 128.
// The body is 324 bytes.
constexpr auto k5A =
    Fields(Chars("jongcode", 9), Chars("FILLER", 3), AttrF32("start"), AttrF32("high"),
           AttrF32("low"), AttrF32("last"), I32("openinterest"), I32("opendebi"), I32("volume"),
           I32("svolume"), I32("money", 1), I32("smoney", 1), F32("changerate"), F32("mbasis"),
           F32("tbasis"), F32("theory"), F32("volatility"), F32("rate"), F32("weightedavg"),
           Chars("time2", 8), Chars("time", 5), Chars("hightime", 5), Chars("lowtime", 5),
           AttrF32("change"), AttrI32("nowvol"), AttrF32("highchange"), AttrF32("lowchange"),
           Char("FILLER1"), Chars("hokatime2", 8), AttrF32("medoprice"), AttrF32("mesuprice"),
           Chars("FILLER2", 2), I32("medovol"), I32("medocount"), I32("mesuvol"), I32("mesucount"),
           Block("hoka", 5, kLevel), I32("totmedovol"), I32("totmesuvol"), I32("totmedoCount"),
           I32("totmesuCount"), I32("diffmesumedo"));

// Both times stand before the prices: time ends at 25 and FILLER1 moves medoprice to 28. The block
// covers 56 to 195, and dongsigubun is the last byte of 234.
constexpr auto k5B =
    Fields(Chars("jongcode", 9), Chars("FILLER", 3), Chars("time2", 8), Chars("time", 5),
           Chars("FILLER1", 3), AttrF32("medoprice"), AttrF32("mesuprice"), Chars("FILLER2", 2),
           I32("medovol"), I32("medocount"), I32("mesuvol"), I32("mesucount"),
           Block("hoka", 5, kLevel), I32("totmedovol"), I32("totmesuvol"), I32("totmedoCount"),
           I32("totmesuCount"), I32("diffmesumedo"), F32("expectjuka"), I32("expectvol"),
           F32("expectrate"), AttrF32("expectdebi"), Char("dongsigubun"));

// The smallest table here shows the sizing: 9 + 3 + 4 + 4 = 20 wire bytes, four slots, and room
// for 20 + 8 + 27 + 27 = 82 text characters, since each field reserves its raw and its display
// text with terminators.
constexpr auto k5C =
    Fields(Chars("jongcode", 9), Chars("FILLER", 3), I32("openinterest"), I32("opendebi"));

}  // namespace

// The id passed to MakeRecord, not the constant's name, decides which AUTO id finds the table; if
// two registered tables had the same id, the later entry in factory.cpp would win. These calls run
// at compile time, so a body over kMaxRecordBytes stops the build.
constexpr Record CZvkNetBuffer_0x53 = MakeRecord(0x53, k53);
constexpr Record CZvkNetBuffer_0x54 = MakeRecord(0x54, k54);
// With five levels and the four sensitivities at the end, this body is 352 bytes; its block covers
// 164 to 303.
constexpr Record CZvkNetBuffer_0x56 = MakeRecord(0x56, k56);
constexpr Record CZvkNetBuffer_0x57 = MakeRecord(0x57, k57);
constexpr Record CZvkNetBuffer_0x58 = MakeRecord(0x58, k58);
constexpr Record CZvkNetBuffer_0x59 = MakeRecord(0x59, k59);
constexpr Record CZvkNetBuffer_0x5A = MakeRecord(0x5A, k5A);
constexpr Record CZvkNetBuffer_0x5B = MakeRecord(0x5B, k5B);
constexpr Record CZvkNetBuffer_0x5C = MakeRecord(0x5C, k5C);

}  // namespace decoders
