// Record tables: derivatives trades, quote books, trader flows, open interest and index prices.
#include "session/decoders/records.h"

namespace decoders {
namespace {

// The quote levels of 0x41 and 0x42: both volumes before both counts, unlike their headers.
constexpr auto kQuoteLevel =
    Fields(AttrF32("medoprice"), AttrF32("mesuprice"), Chars("FILLER", 2), I32("medovol"),
           I32("mesuvol"), I32("medocount"), I32("mesucount"));

// Offsets are the summed widths of the fields before, so dropping a filler shifts all that follows
// it. The best-quote prices end at byte 70 and FILLER1 moves changerate to 72; hoka starts at 164
// and takes 5 * 28 = 140 bytes; the body is 376.
constexpr auto k41 = Fields(
    Chars("jongcode", 8), AttrF32("start"), AttrF32("high"), AttrF32("low"), AttrF32("last"),
    I32("openinterest"), I32("opendebi"), I32("netopeninterest"), I32("netopendebi"), I32("volume"),
    I32("svolume"), I32("money", 1), I32("smoney", 1), AttrF32("medoprice"), AttrF32("mesuprice"),
    Chars("FILLER1", 2), F32("changerate"), F32("mbasis"), F32("tbasis"), F32("theory"),
    F32("volatility"), F32("delta"), F32("rate"), Chars("time2", 8), Chars("time", 5),
    Chars("hightime", 5), Chars("lowtime", 5), AttrF32("change"), AttrI32("nowvol"),
    Chars("FILLER", 3), AttrF32("highchange"), AttrF32("lowchange"), Chars("FILLER2", 2),
    I32("medovol"), I32("medocount"), I32("mesuvol"), I32("mesucount"),
    Block("hoka", 5, kQuoteLevel), I32("totmedovol"), I32("totmesuvol"), I32("totmedoCount"),
    I32("totmesuCount"), Chars("hokatime2", 8), I32("diffmesumedo"), F32("weightedavg"),
    F32("gamma"), F32("theta"), F32("vega"), F32("rho"), Char("FILLER3"), Char("restriction_gbn"),
    AttrF32("maxprice"), AttrF32("minprice"), Char("FILLER4"), Char("vilevel"),
    AttrF32("vimaxprice"), AttrF32("viminprice"));

// Nothing pads the end: expectdebi fills bytes 224 to 228, dongsigubun is byte 229, and the body
// is 230 bytes long.
constexpr auto k42 =
    Fields(Chars("jongcode", 8), Chars("time", 5), Chars("FILLER", 3), AttrF32("medoprice"),
           AttrF32("mesuprice"), Chars("FILLER1", 2), I32("medovol"), I32("medocount"),
           I32("mesuvol"), I32("mesucount"), Block("hoka", 5, kQuoteLevel), I32("totmedovol"),
           I32("totmesuvol"), I32("totmedoCount"), I32("totmesuCount"), Chars("time2", 8),
           I32("diffmesumedo"), F32("expectjuka"), I32("expectvol"), F32("expectrate"),
           AttrF32("expectdebi"), Char("dongsigubun"));

// One occurrence is 20 bytes: the attribute byte of debi is at 12, its value at 13 to 16, and
// FILLER takes the last three.
constexpr auto k43Trader =
    Fields(I32("medo"), I32("mesu"), I32("pure"), AttrI32("debi"), Chars("FILLER", 3));
constexpr auto k43 =
    Fields(Chars("time", 8), U16("type"), U16("gubun"), Block("trader", 13, k43Trader));

constexpr auto k44 = Fields(Chars("jongcode", 8), I32("openinterest"), I32("opendebi"),
                            I32("netopeninterest"), I32("netopendebi"));

constexpr auto k45Jong =
    Fields(Chars("jongcode", 8), F64("mesuavgprice"), F64("medoavgprice"), I32("mesuvol"),
           I32("medovol"), I32("nowmesuvol"), I32("nowmedovol"), F64("avgprice"));
// The first jong starts at 12, which puts its mesuavgprice at 20, no multiple of eight. A C++
// struct with these members would normally be padded there, so it cannot be laid over the body.
constexpr auto k45 = Fields(I32("trader"), I32("time"), I32("count"), Block("jong", 8, k45Jong));

// Kind 1 on nowvol changes only what GetFieldKind answers; the wire form stays signed. Writing U32
// instead would keep kind and width but convert values with the top bit set differently.
constexpr auto k49 =
    Fields(Chars("upcode", 4), F32("start"), F32("high"), F32("low"), F32("last"), I32("volume"),
           I32("money"), F32("changerate"), Chars("time2", 8), Chars("time", 5), AttrF32("change"),
           Chars("FILLER", 2), I32("nowvol", 1));

constexpr auto k52 =
    Fields(Chars("jongcode", 8), F32("medoprice"), I32("medovol"), I32("medocount"),
           F32("mesuprice"), I32("mesuvol"), I32("mesucount"), I32("totmedovol"), I32("totmesuvol"),
           I32("totmedoCount"), I32("totmesuCount"), Chars("time2", 8));

}  // namespace

// The extern declarations in records.h give these constants external linkage. Without that
// include, constexpr would keep them local to this file and factory.cpp would not link.
constexpr Record CZvkNetBuffer_0x41 = MakeRecord(0x41, k41);
constexpr Record CZvkNetBuffer_0x42 = MakeRecord(0x42, k42);
constexpr Record CZvkNetBuffer_0x43 = MakeRecord(0x43, k43);
constexpr Record CZvkNetBuffer_0x44 = MakeRecord(0x44, k44);
constexpr Record CZvkNetBuffer_0x45 = MakeRecord(0x45, k45);
constexpr Record CZvkNetBuffer_0x49 = MakeRecord(0x49, k49);
constexpr Record CZvkNetBuffer_0x52 = MakeRecord(0x52, k52);

}  // namespace decoders
