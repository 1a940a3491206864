// Record tables: trades and quotes, themes, ten-level order books, company numbers and trading
// groups.
#include "session/decoders/records.h"

namespace decoders {
namespace {

// The prices are plain I32 here, not AttrI32 as in the 0x11 record, so GetAttr answers 0 for
// curjuka; debi and nowvol do carry an attribute byte.
constexpr auto k21 =
    Fields(Chars("jongcode", 6), Chars("garbage", 2), I32("curjuka"), I32("startjuka"),
           I32("highjuka"), I32("lowjuka"), I32("medohoka"), I32("mesuhoka"), I32("volume", 1),
           I32("money", 1), F32("debirate"), AttrI32("debi"), AttrI32("nowvol"), Chars("time2", 8),
           Byte("smarttech"), Byte("techvalue"), F32("chegyulrate"), I32("mesusumvolume", 1),
           I32("medosumvolume", 1), I32("befminvol", 1));

// Also the record of 0x28.
constexpr auto k22 =
    Fields(Chars("jongcode", 6), Chars("garbage", 2), I32("medohoka"), I32("medovol"),
           I32("mesuhoka"), I32("mesuvol"), I32("medotot"), I32("mesutot"), I32("medototto"),
           I32("mesutotto"), I32("dongsigubun"), I32("expectjuka"), I32("expectvol"),
           F32("expectrate"), AttrI32("expectdebi"), Chars("time", 8));

// Here time is a number, not characters: a value of 90000 has the raw text 90000 and the display
// text 90,000. The U16 fields widen without a sign, so 65535 stays 65535.
constexpr auto k24 =
    Fields(I32("code"), I32("time"), I32("count"), I32("curprice"), I32("gubun"), I32("price"),
           U16("hoka"), U16("iogubun"), I32("vol"), Chars("thema", 20), I32("volume", 1),
           AttrI32("debi"), Char("updowngubun"), Char("updownflag"));

// The lp volumes stand at the end, so the fields before them keep the indexes 0 to 6 that they
// have in the hoka block of 0x12. An occurrence grows from 28 to 36 bytes.
constexpr auto k27Hoka =
    Fields(AttrI32("medohoka"), AttrI32("mesuhoka"), Chars("FILLER", 2, 17), I32("medovol"),
           I32("mesuvol"), I32("medodebi"), I32("mesudebi"), I32("lpmedovol"), I32("lpmesuvol"));
// The two lp volumes in the header move block hoka to index 10, where 0x12 has it at 8. The record
// needs 40 + 10 * 36 + 69 = 469 bytes.
constexpr auto k27 = Fields(
    Chars("jongcode", 6), Chars("garbage", 2), I32("volume", 1), AttrI32("medohoka"),
    AttrI32("mesuhoka"), Chars("FILLER", 2, 17), I32("medovol"), I32("mesuvol"), I32("lpmedovol"),
    I32("lpmesuvol"), Block("hoka", 10, k27Hoka), I32("medotot"), I32("mesutot"), I32("medototto"),
    I32("mesutotto"), I32("diffmesumedo"), I32("medodebitot"), I32("mesudebitot"),
    I32("dongsigubun"), I32("expectjuka"), I32("expectvol"), F32("expectrate"),
    AttrI32("expectdebi"), Chars("time", 8), Chars("RandomClose", 12));

// Up to nowvol the byte offsets equal those of 0x11, but the indexes do not: garbage is one entry
// where 0x11 has two Char entries, so curjuka is 2 here and 3 there.
constexpr auto k31 =
    Fields(Chars("jongcode", 6), Chars("garbage", 2), AttrI32("curjuka"), AttrI32("startjuka"),
           AttrI32("highjuka"), AttrI32("lowjuka"), AttrI32("medohoka"), AttrI32("mesuhoka"),
           Chars("FILLER1", 2), I32("volume", 1), I32("money", 1), F32("debirate"),
           Chars("time", 5), Chars("hightime", 5), Chars("lowtime", 5), AttrI32("debi"),
           AttrI32("nowvol"), Chars("FILLER", 3), Chars("time2", 8), I32("nowmoney"));

constexpr auto k32Hoka = Fields(AttrI32("medohoka"), AttrI32("mesuhoka"), Chars("FILLER", 2, 17),
                                I32("medovol"), I32("mesuvol"), I32("medodebi"), I32("mesudebi"));
// Here expectdebi is five characters, so GetLong converts its digits and GetAttr answers 0. In
// 0x27 the same width is an attribute byte and a binary number.
constexpr auto k32 = Fields(
    Chars("jongcode", 6), Chars("garbage", 2), I32("volume", 1), AttrI32("medohoka"),
    AttrI32("mesuhoka"), Chars("FILLER", 2, 17), I32("medovol"), I32("mesuvol"),
    Block("hoka", 10, k32Hoka), I32("medotot"), I32("mesutot"), I32("diffmesumedo"),
    I32("medodebitot"), I32("mesudebitot"), I32("dongsigubun"), I32("expectjuka"), I32("expectvol"),
    F32("expectrate"), Chars("expectdebi", 5), Chars("time", 8), Chars("FILLER1", 3));

constexpr auto k33Tssise =
    Fields(Chars("medocomno", 4), I32("medovol"), Chars("mesucomno", 4), I32("mesuvol"));
// The header matches 0x13, but an occurrence has 16 bytes, so mesuvol of occurrence 2 lies at 16 +
// 2 * 16 + 12 = 60.
constexpr auto k33 = Fields(Chars("jongcode", 6), Chars("garbage", 2), Chars("time", 5),
                            Chars("FILLER", 3), Block("tssise", 5, k33Tssise));

// Texts::kSigned affects the texts of volume and not its double: the wire value 0xFFFFFFFF gives
// the text -1 and -1 from GetLong, but 4294967295 from GetDouble.
constexpr auto k35 = Fields(
    Chars("jongcode", 6), Chars("garbage", 2), Chars("time", 8), I32("chamesu"), I32("chamedo"),
    I32("chapuresu"), I32("chamesumoney"), I32("chamedomoney"), I32("chapuremoney"), I32("bimesu"),
    I32("bimedo"), I32("bipuresu"), I32("bimesumoney"), I32("bimedomoney"), I32("bipuremoney"),
    I32("totmesu"), I32("totmedo"), I32("totpuresu"), I32("totmesumoney"), I32("totmedomoney"),
    I32("totpuremoney"), I32("puresudebi"), I32("puregumdebi"), I32("puresusum"), I32("puregumsum"),
    I32("curjuka"), F32("debirate"), U32("volume", 1, Texts::kSigned), AttrI32("debi"));

}  // namespace

constexpr Record CZvkNetBuffer_0x21 = MakeRecord(0x21, k21);
constexpr Record CZvkNetBuffer_0x22 = MakeRecord(0x22, k22);
constexpr Record CZvkNetBuffer_0x24 = MakeRecord(0x24, k24);
constexpr Record CZvkNetBuffer_0x27 = MakeRecord(0x27, k27);
// Two records may share one field table, because a decoder takes its id from the Record and its
// layout from the fields.
constexpr Record CZvkNetBuffer_0x28 = MakeRecord(0x28, k22);  // 0x22's record, its own id
constexpr Record CZvkNetBuffer_0x31 = MakeRecord(0x31, k31);
constexpr Record CZvkNetBuffer_0x32 = MakeRecord(0x32, k32);
constexpr Record CZvkNetBuffer_0x33 = MakeRecord(0x33, k33);
constexpr Record CZvkNetBuffer_0x35 = MakeRecord(0x35, k35);

}  // namespace decoders
