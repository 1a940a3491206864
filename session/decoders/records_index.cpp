// Record tables: trader figures, indexes and futures basis, warrant indicators, investors and
// member firms.
#include "session/decoders/records.h"

namespace decoders {
namespace {

// Three integers and an attributed one take 17 bytes; the filler makes a row 20, so fifteen rows
// after the 16-byte header end at 316.
constexpr auto k14Trader =
    Fields(I32("medo"), I32("mesu"), I32("pure"), AttrI32("debi"), Chars("FILLER2", 3));
constexpr auto k14 = Fields(I32("upcode"), I32("type"), Chars("time", 5), Chars("FILLER", 3),
                            Block("trader", 15, k14Trader));

// "debi" ends at 49 and "garbage2" brings the eight closing floats to 52.
constexpr auto k17 = Fields(
    Chars("jongcode", 6), Chars("garbage", 2), Chars("time", 8), F32("parity"), F32("premium"),
    F32("gearing"), F32("profitrate"), F32("capjiji"), I32("curjuka"), F32("debirate"),
    AttrI32("debi"), Chars("garbage2", 3), F32("theoreticalprice"), F32("impliedvolatility"),
    F32("delta"), F32("gamma"), F32("theta"), F32("vega"), F32("rho"), F32("lpimpliedvolatility"));

// "upcode" is a text of three here, a text of four in 0x19 and an integer in 0x14.
constexpr auto k18 = Fields(Chars("upcode", 3), Char("flag"), Chars("time", 12), F32("k200jisu"),
                            F32("future"), F32("curtheo"), F32("medotheo"), F32("mesutheo"),
                            F32("realrate"), F32("realbasis"), I32("openint"));

// The change stands twice: "debi" with an attribute byte, "debi2" as a plain float.
constexpr auto k19 =
    Fields(Chars("upcode", 4), Chars("time", 8), AttrF32("debi"), Chars("FILLER2", 3), F32("debi2"),
           F32("startjisu"), F32("highjisu"), F32("lowjisu"), F32("jisu"), I32("volume", 1),
           I32("money", 1), I32("nowvol", 1), F32("rate"));

constexpr auto k1AInvestor = Fields(I32("purevol"), I32("puremoney"));
// Rows have no attribute byte and so no filler: 20 + 13 * 8 = 124 bytes.
constexpr auto k1A = Fields(Chars("jongcode", 6), Chars("FILLER", 2), I32("type"), Chars("time", 5),
                            Chars("FILLER2", 3), Block("investor", 13, k1AInvestor));

// One filler byte is enough: the fields before it end at 12 + 1 + 1 + 5 + 8 = 27, and "valuebef"
// starts at 28.
constexpr auto k1B = Fields(Chars("jongcode", 12), Char("type"), Char("gubun"), AttrI32("value"),
                            Chars("time", 8), Char("filler"), I32("valuebef"));

// Texts and fillers fill 40 bytes, then come seven volumes and seven amounts in the same order.
// Keep the halves parallel when adding a figure.
constexpr auto k20 =
    Fields(Chars("member", 3), Char("garbage"), Chars("time", 5), Chars("jongname", 30),
           Char("FILLER"), I32("medovol"), I32("mesuvol"), I32("puremesu"), I32("nowmedovol"),
           I32("nowmesuvol"), I32("prevmedovol"), I32("prevmesuvol"), I32("medomoney"),
           I32("mesumoney"), I32("puremesumoney"), I32("nowmedomoney"), I32("nowmesumoney"),
           I32("prevmedomoney"), I32("prevmesumoney"));

}  // namespace

// Each id here has a table of its own, so an edit to one table touches one record.
constexpr Record CZvkNetBuffer_0x14 = MakeRecord(0x14, k14);
constexpr Record CZvkNetBuffer_0x17 = MakeRecord(0x17, k17);
constexpr Record CZvkNetBuffer_0x18 = MakeRecord(0x18, k18);
constexpr Record CZvkNetBuffer_0x19 = MakeRecord(0x19, k19);
constexpr Record CZvkNetBuffer_0x1A = MakeRecord(0x1A, k1A);
constexpr Record CZvkNetBuffer_0x1B = MakeRecord(0x1B, k1B);
constexpr Record CZvkNetBuffer_0x20 = MakeRecord(0x20, k20);

}  // namespace decoders
