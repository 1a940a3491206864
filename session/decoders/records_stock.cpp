// Record tables: stock price, order book, trading firms and trading totals.
#include "session/decoders/records.h"

namespace decoders {
namespace {

// An entry's position is the index that callers pass, so curjuka is 3, and an entry added in the
// middle would shift the indexes after it. The fields lie without gaps and add up to 148 bytes;
// siserate, for example, starts at byte 78, right after sisesec.
constexpr auto k11 =
    Fields(Chars("jongcode", 6), Char("sisegubun"), Char("updowngubun"), AttrI32("curjuka"),
           AttrI32("startjuka"), AttrI32("highjuka"), AttrI32("lowjuka"), AttrI32("medohoka"),
           AttrI32("mesuhoka"), Chars("FILLER1", 2), I32("volume", 1), I32("money", 1),
           F32("debirate"), Chars("time", 5), Chars("hightime", 5), Chars("lowtime", 5),
           AttrI32("debi"), AttrI32("nowvol"), Char("sisesec"), I16("siserate", 5), I32("nowmoney"),
           I32("chejuka"), AttrI32("chedebi"), Char("jang"), Char("updownflag"), Char("FILLER2"),
           Chars("time2", 8), F32("chegyulrate"), I32("mesusumvolume", 1), I32("medosumvolume", 1),
           AttrI32("upjuka"), AttrI32("downjuka"), Chars("FILLER3", 2), I32("befminvol", 1),
           I32("befmindebi"), F32("startdebirate"), F32("highdebirate"), F32("lowdebirate"));

// AttrI32 takes five bytes, the attribute byte and then the number. The two prices fill 10 bytes,
// FILLER brings that to 12, and the four numbers end the occurrence at 28.
constexpr auto k12Hoka = Fields(AttrI32("medohoka"), AttrI32("mesuhoka"), Chars("FILLER", 2, 17),
                                I32("medovol"), I32("mesuvol"), I32("medodebi"), I32("mesudebi"));
// Block hoka has index 8 and starts at byte 32, so medovol of occurrence 9 lies at 32 + 9 * 28 +
// 12 = 296. Names such as medohoka exist in the header and in the block; a lookup without a block
// name finds the header's.
constexpr auto k12 =
    Fields(Chars("jongcode", 6), Chars("garbage", 2), I32("volume", 1), AttrI32("medohoka"),
           AttrI32("mesuhoka"), Chars("FILLER", 2, 17), I32("medovol"), I32("mesuvol"),
           Block("hoka", 10, k12Hoka), I32("medotot"), I32("mesutot"), I32("medototto"),
           I32("mesutotto"), I32("diffmesumedo"), I32("medodebitot"), I32("mesudebitot"),
           I32("dongsigubun"), I32("expectjuka"), I32("expectvol"), F32("expectrate"),
           AttrI32("expectdebi"), Chars("time", 8), Chars("RandomClose", 12));

constexpr auto k13Tssise =
    Fields(Chars("medocomno", 4), I32("medovol"), I32("medonowvol"), I32("medomoney"),
           I32("medonowmoney"), I32("avgmedoprice"), I16("medobefseq"), I16("filler1"),
           Chars("mesucomno", 4), I32("mesuvol"), I32("mesunowvol"), I32("mesumoney"),
           I32("mesunowmoney"), I32("avgmesuprice"), I16("mesubefseq"), I16("filler2"));
// The 16 header bytes and 5 occurrences of 56 bytes make 296; a shorter body is read field by
// field.
constexpr auto k13 = Fields(Chars("jongcode", 6), Chars("garbage", 2), Chars("time", 5),
                            Chars("FILLER", 3), Block("tssise", 5, k13Tssise));

constexpr auto k15 = Fields(
    Chars("time", 8), I32("chadohojan"), I32("chasuhojan"), I32("bidohojan"), I32("bisuhojan"),
    I32("chadohosu"), I32("chasuhosu"), I32("bidohosu"), I32("bisuhosu"), I32("chadowisu"),
    I32("chadojasu"), I32("chasuwisu"), I32("chasujasu"), I32("bidowisu"), I32("bidojasu"),
    I32("bisuwisu"), I32("bisujasu"), I32("chadowigum"), I32("chadojagum"), I32("chasuwigum"),
    I32("chasujagum"), I32("bidowigum"), I32("bidojagum"), I32("bisuwigum"), I32("bisujagum"),
    I32("chamesu"), I32("chamedo"), I32("chapuresu"), I32("chamesumoney"), I32("chamedomoney"),
    I32("chapuremoney"), I32("bimesu"), I32("bimedo"), I32("bipuresu"), I32("bimesumoney"),
    I32("bimedomoney"), I32("bipuremoney"), I32("totmesu"), I32("totmedo"), I32("totpuresu"),
    I32("totmesumoney"), I32("totmedomoney"), I32("totpuremoney"), F32("basejisu"));

constexpr auto k16Firm = Fields(Chars("comno", 4), I32("vol"), I32("money"));
// Both blocks use one sub-table, so the block index alone picks the side. In occurrence 0, vol is
// at byte 12 for medo (block 2) and at byte 72 for mesu (block 3).
constexpr auto k16 = Fields(Chars("jongcode", 6), Chars("garbage", 2), Block("medo", 5, k16Firm),
                            Block("mesu", 5, k16Firm), I32("medosum", 1), I32("mesusum", 1));

}  // namespace

// GetAutoType answers with the id given here, so it has to agree with the id under which the
// record is looked up.
constexpr Record CZvkNetBuffer_0x11 = MakeRecord(0x11, k11);
constexpr Record CZvkNetBuffer_0x12 = MakeRecord(0x12, k12);
constexpr Record CZvkNetBuffer_0x13 = MakeRecord(0x13, k13);
constexpr Record CZvkNetBuffer_0x15 = MakeRecord(0x15, k15);
constexpr Record CZvkNetBuffer_0x16 = MakeRecord(0x16, k16);

}  // namespace decoders
