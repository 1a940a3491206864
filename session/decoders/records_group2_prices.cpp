// Record tables: asset prices, trades with whole-number prices, floating-point price records,
// price and rate ticks, member trading summaries and the order books of the same issues.
#include "session/decoders/records.h"

namespace decoders {
namespace {

// Fields stand in body order, so adding or resizing one moves everything behind it. An Attr number
// takes one byte more than its value: "last" and "changerate" end at 32, "change" ends at 37, and
// the three bytes of "FILLER2" bring "volume" to offset 40.
constexpr auto k55 =
    Fields(Chars("assetid", 3), Char("FILLER1"), Chars("time2", 8), F32("start"), F32("high"),
           F32("low"), F32("last"), F32("changerate"), AttrF32("change"), Chars("FILLER2", 3),
           I32("volume"), I32("money", 1), F32("medohoka"), F32("mesuhoka"));

// Six attributed prices take 6 * 5 = 30 bytes after the first 12, so "FILLER1" carries offset 42
// to 44, where "volume" starts. The three times and three attributed numbers take 30 more, from 56
// to 86; "time2", "jang" and "FILLER2" then end at 96.
constexpr auto k5E =
    Fields(Chars("jongcode", 9), Chars("garbage", 3), AttrI32("curjuka"), AttrI32("startjuka"),
           AttrI32("highjuka"), AttrI32("lowjuka"), AttrI32("medohoka"), AttrI32("mesuhoka"),
           Chars("FILLER1", 2), I32("volume", 1), I32("money", 1), F32("debirate"),
           Chars("time", 5), Chars("hightime", 5), Chars("lowtime", 5), AttrI32("debi"),
           AttrI32("nowvol"), AttrI32("chedebi"), Chars("time2", 8), Char("jang"), Char("FILLER2"),
           I32("nowmoney"), I32("chejuka"));

// Both fillers of 0x5F are kind 17 texts; dongsigubun and expectjuka are integers here.
constexpr auto k5FHoka = Fields(AttrI32("medohoka"), AttrI32("mesuhoka"), Chars("FILLER", 2, 17),
                                I32("medovol"), I32("mesuvol"), I32("medodebi"), I32("mesudebi"));
// One quote pair stands ahead of the ten rows. A row is 5 + 5 + 2 + 4 * 4 = 28 bytes, so the block
// runs from 36 to 316, and a change to k5FHoka or to the count moves everything from "medotot" on.
// No filler follows "expectdebi": "time" starts at the odd offset 357.
constexpr auto k5F = Fields(
    Chars("jongcode", 9), Chars("garbage", 3), I32("volume", 1), AttrI32("medohoka"),
    AttrI32("mesuhoka"), Chars("FILLER", 2, 17), I32("medovol"), I32("mesuvol"),
    Block("hoka", 10, k5FHoka), I32("medotot"), I32("mesutot"), I32("diffmesumedo"),
    I32("medodebitot"), I32("mesudebitot"), I32("dongsigubun"), I32("expectjuka"), I32("expectvol"),
    F32("expectrate"), AttrI32("expectdebi"), Chars("time", 8), Chars("randomclose", 12));

// "volume" is a double here; 28 bytes of text and three floats put it at offset 40. "debi" has no
// attribute byte, unlike in 0x5E and 0x6B.
constexpr auto k60 = Fields(Chars("jongcode", 10), Chars("basedate", 10), Chars("time", 5),
                            Chars("FILLER", 3), F32("curprice"), F32("debi"), F32("debirate"),
                            F64("volume"), F32("startprice"), F32("highprice"), F32("lowprice"));

// The 16-bit numbers of a row carry kind 2, not the usual 5.
constexpr auto k6ATssise =
    Fields(Chars("medocomno", 4), I32("medovol"), I32("medomoney"), I32("avgmedoprice"),
           U16("medobefseq", 2), U16("filler1", 2), Chars("mesucomno", 4), I32("mesuvol"),
           I32("mesumoney"), I32("avgmesuprice"), U16("mesubefseq", 2), U16("filler2", 2));
// The header takes 20 bytes. A row is a sell half and a buy half of 20 bytes each, so five rows
// end at 220.
constexpr auto k6A = Fields(Chars("jongcode", 9), Chars("garbage", 3), Chars("time", 5),
                            Chars("FILLER", 3), Block("tssise", 5, k6ATssise));

// Six prices come first, then their six rates in the same order. The twelve attributed floats take
// 60 bytes, from 24 to 84, so no filler is needed before "volume".
constexpr auto k6B = Fields(
    Chars("jongcode", 11), Char("janggubun"), Chars("fullcode", 12), AttrF32("curjuka"),
    AttrF32("startjuka"), AttrF32("highjuka"), AttrF32("lowjuka"), AttrF32("medohoka"),
    AttrF32("mesuhoka"), AttrF32("currate"), AttrF32("startrate"), AttrF32("highrate"),
    AttrF32("lowrate"), AttrF32("medorate"), AttrF32("mesurate"), I32("volume", 1), I32("money", 1),
    F32("debirate"), Chars("time", 5), Chars("hightime", 5), Chars("lowtime", 5), AttrF32("debi"),
    Chars("time2", 8), Chars("FILLER2", 4), I32("nowvol"));

// A row puts each quote beside its rate; the header puts both quotes before both rates.
constexpr auto k6CHoka =
    Fields(AttrF32("medohoka"), AttrF32("medorate"), AttrF32("mesuhoka"), AttrF32("mesurate"),
           I32("medovol"), I32("mesuvol"), I32("medodebi"), I32("mesudebi"));
// Four attributed floats make 20 bytes, so neither header nor row needs the two-byte filler of
// 0x5F. A row is 20 + 16 = 36 bytes, and five of them run from 56 to 236.
constexpr auto k6C = Fields(
    Chars("jongcode", 11), Char("janggubun"), Chars("fullcode", 12), I32("volume", 1),
    AttrF32("medohoka"), AttrF32("mesuhoka"), AttrF32("medorate"), AttrF32("mesurate"),
    I32("medovol"), I32("mesuvol"), Block("hoka", 5, k6CHoka), I32("medotot"), I32("mesutot"),
    I32("diffmesumedo"), I32("medodebitot"), I32("mesudebitot"), Chars("time", 8));

// Also the record of 0x37.
constexpr auto k36Price =
    Fields(AttrF32("medoprice"), AttrF32("mesuprice"), Chars("FILLER", 2, 17), I32("medovol"),
           I32("mesuvol"), I32("medocount"), I32("mesucount"));
constexpr auto k36 = Fields(Chars("jongcode", 12), AttrF32("medoprice"), AttrF32("mesuprice"),
                            Chars("FILLER", 2, 17), I32("medovol"), I32("mesuvol"),
                            Block("price", 10, k36Price), I32("totmedovol"), I32("totmesuvol"),
                            I32("totmedocount"), I32("totmesucount"), Chars("time", 8));

}  // namespace

// Both ids share k36, so an edit to that table changes 0x37 as well; keep "reserved2" the same on
// both.
constexpr Record CZvkNetBuffer_0x36 = MakeRecord(0x36, k36, /*reserved2=*/true);
constexpr Record CZvkNetBuffer_0x37 = MakeRecord(0x37, k36, /*reserved2=*/true);  // 0x36's record
constexpr Record CZvkNetBuffer_0x55 = MakeRecord(0x55, k55);
constexpr Record CZvkNetBuffer_0x5E = MakeRecord(0x5E, k5E);
constexpr Record CZvkNetBuffer_0x5F = MakeRecord(0x5F, k5F);
constexpr Record CZvkNetBuffer_0x60 = MakeRecord(0x60, k60);
constexpr Record CZvkNetBuffer_0x6A = MakeRecord(0x6A, k6A);
constexpr Record CZvkNetBuffer_0x6B = MakeRecord(0x6B, k6B);
constexpr Record CZvkNetBuffer_0x6C = MakeRecord(0x6C, k6C);

}  // namespace decoders
