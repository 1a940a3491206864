// Record tables: current price, order book and trading members of a stock on the integrated
// market (0xA0, 0xA3, 0xA6) and on the NXT venue (0xB0, 0xB3, 0xB6, the same records), and the
// market index 0x79.
#include "session/decoders/records.h"

namespace decoders {
namespace {

// Unlike 0x11, the volumes are unsigned and "siserate" is a uint16.
constexpr auto kA0 =
    Fields(Chars("jongcode", 6), Char("sisegubun"), Char("updowngubun"), AttrI32("curjuka"),
           AttrI32("startjuka"), AttrI32("highjuka"), AttrI32("lowjuka"), AttrI32("medohoka"),
           AttrI32("mesuhoka"), Chars("FILLER1", 2), U32("volume"), U32("money"), F32("debirate"),
           Chars("time", 5), Chars("hightime", 5), Chars("lowtime", 5), AttrI32("debi"),
           AttrI32("nowvol"), Char("sisesec"), U16("siserate"), I32("nowmoney"), I32("chejuka"),
           AttrI32("chedebi"), Char("jang"), Char("updownflag"), Char("FILLER2"),
           Chars("time2", 8), F32("chegyulrate"), U32("mesusumvolume"), U32("medosumvolume"),
           AttrI32("upjuka"), AttrI32("downjuka"), Chars("FILLER3", 2), U32("befminvol"),
           I32("befmindebi"), F32("startdebirate"), F32("highdebirate"), F32("lowdebirate"));

// The same fields as a row of 0x5F: 5 + 5 + 2 + 4 * 4 = 28 bytes, the filler making up for the two
// attribute bytes.
constexpr auto kA3Hoka = Fields(AttrI32("medohoka"), AttrI32("mesuhoka"), Chars("FILLER", 2, 17),
                                I32("medovol"), I32("mesuvol"), I32("medodebi"), I32("mesudebi"));
// The issue code is 6 + 2 bytes, not the 9 + 3 of 0x5F, so the ten rows run from 32 to 312.
// "expectdebi" and the texts behind it leave an odd offset, 381, which "BoradID" and "SessionID"
// bring to 384, where the six closing integers start.
constexpr auto kA3 = Fields(
    Chars("jongcode", 6), Chars("garbage", 2), U32("volume"), AttrI32("medohoka"),
    AttrI32("mesuhoka"), Chars("FILLER", 2, 17), I32("medovol"), I32("mesuvol"),
    Block("hoka", 10, kA3Hoka), I32("medotot"), I32("mesutot"), I32("medototto"),
    I32("mesutotto"), I32("diffmesumedo"), I32("medodebitot"), I32("mesudebitot"),
    I32("dongsigubun"), I32("expectjuka"), I32("expectvol"), F32("expectrate"),
    AttrI32("expectdebi"), Chars("time", 8), Chars("RandomClose", 12), Char("BoradID"),
    Chars("SessionID", 2, 17), I32("krxmiddlehoka"), I32("krxmiddlemedovol"),
    I32("krxmiddlemesuvol"), I32("nxtmiddlehoka"), I32("nxtmiddlemedovol"),
    I32("nxtmiddlemesuvol"));

// Each half holds a "now" figure beside its volume and its money, which the rows of 0x6A lack, and
// its 16-bit numbers are signed. A half is 4 + 5 * 4 + 2 * 2 = 28 bytes, a row 56.
constexpr auto kA6Tssise =
    Fields(Chars("medocomno", 4), I32("medovol"), I32("medonowvol"), I32("medomoney"),
           I32("medonowmoney"), I32("avgmedoprice"), I16("medobefseq"), I16("filler1"),
           Chars("mesucomno", 4), I32("mesuvol"), I32("mesunowvol"), I32("mesumoney"),
           I32("mesunowmoney"), I32("avgmesuprice"), I16("mesubefseq"), I16("filler2"));
// 16 bytes of header and 5 * 56 of rows make 296.
constexpr auto kA6 = Fields(Chars("jongcode", 6), Chars("garbage", 2), Chars("time", 5),
                            Chars("FILLER", 3), Block("tssise", 5, kA6Tssise));

// No filler evens out the five 16-bit counts: they run from 16 to 26, "time" ends at 34, and the
// last three floats start there, off a multiple of four.
constexpr auto k79 =
    Fields(Byte("click"), Byte("color"), U16("gubun"), F32("jisu"), F32("debi"), I32("volume"),
           U16("cnthigh"), U16("cntup"), U16("cntlow"), U16("cntdown"), U16("cntsame"),
           Chars("time", 8), F32("start"), F32("high"), F32("low"));

}  // namespace

// Each 0xB id takes the table of the 0xA id with the same last digit, so an edit to kA0, kA3 or
// kA6 reaches both venues.
constexpr Record CZvkNetBuffer_0xA0 = MakeRecord(0xA0, kA0, /*reserved2=*/true);
constexpr Record CZvkNetBuffer_0xB0 = MakeRecord(0xB0, kA0, /*reserved2=*/true);
constexpr Record CZvkNetBuffer_0xA3 = MakeRecord(0xA3, kA3, /*reserved2=*/true);
constexpr Record CZvkNetBuffer_0xB3 = MakeRecord(0xB3, kA3, /*reserved2=*/true);
constexpr Record CZvkNetBuffer_0xA6 = MakeRecord(0xA6, kA6, /*reserved2=*/true);
constexpr Record CZvkNetBuffer_0xB6 = MakeRecord(0xB6, kA6, /*reserved2=*/true);
// Alone in this group, 0x79 does not set "reserved2".
constexpr Record CZvkNetBuffer_0x79 = MakeRecord(0x79, k79);

}  // namespace decoders
