// Record tables: overseas stock quotes (full 0x4A and 0x4D, short 0x4B and 0x4E), the ten-level
// overseas order book 0x4C, the expected prices 0x47 and 0x48, and the instrument status 0x4F.
#include "session/decoders/records.h"

namespace decoders {
namespace {

// The double-precision numbers of these records carry kind 49.
constexpr uint16_t kDoubleKind = 49;

constexpr auto k4A = Fields(
    Chars("jongcode", 12), AttrF32("curprice"), AttrF32("startprice"), AttrF32("highprice"),
    AttrF32("lowprice"), AttrF32("medohoka"), AttrF32("mesuhoka"), AttrF32("debi"),
    Char("FILLER1"), I32("medovol"), I32("mesuvol"), F64("volume", kDoubleKind),
    F64("money", kDoubleKind), I32("nowmoney"), F32("debirate"), AttrI32("nowvol"),
    AttrF32("upprice"), AttrF32("downprice"), Chars("time", 8), Chars("hightime", 8),
    Chars("lowtime", 8), Char("jang"), Char("qtype"), Chars("FILLER2", 3), F32("startdebirate"),
    F32("highdebirate"), F32("lowdebirate"));

// The first nine fields of the full record, then from offset 48 only a few of the rest.
constexpr auto k4B =
    Fields(Chars("jongcode", 12), AttrF32("curprice"), AttrF32("startprice"),
           AttrF32("highprice"), AttrF32("lowprice"), AttrF32("medohoka"), AttrF32("mesuhoka"),
           AttrF32("debi"), Char("FILLER1"), F64("volume", kDoubleKind),
           F64("money", kDoubleKind), I32("nowmoney"), F32("debirate"), AttrI32("nowvol"),
           Chars("time", 8));

constexpr auto k4CPrice = Fields(AttrF32("medoprice"), AttrF32("mesuprice"), Chars("FILLER", 2, 17),
                                 I32("medovol"), I32("mesuvol"), I32("medocount"),
                                 I32("mesucount"));
// The market volumes stand buy side first.
constexpr auto k4C = Fields(
    Chars("jongcode", 12), AttrF32("medoprice"), AttrF32("mesuprice"), Chars("FILLER", 2, 17),
    I32("medovol"), I32("mesuvol"), Block("price", 10, k4CPrice), I32("totmedovol"),
    I32("totmesuvol"), I32("totmedocount"), I32("totmesucount"), Chars("time", 8),
    I32("mesumktvol"), I32("medomktvol"));

constexpr auto k47 =
    Fields(Chars("jongcode", 12), AttrF32("expectprice"), AttrF32("expectdebi"),
           Chars("FILLER", 2), I32("expectvol"), F32("expectrate"), I32("dongsigubun"),
           AttrF32("medoprice"), AttrF32("mesuprice"), Chars("FILLER2", 2), I32("medovol"),
           I32("mesuvol"), Chars("time", 8));

constexpr auto k4F = Fields(Chars("jongcode", 12), Chars("trcode", 2), Chars("exchange", 4),
                            Chars("status", 2), AttrF32("lowerprice"), AttrF32("upperprice"),
                            Chars("time", 8));

}  // namespace

constexpr Record CZvkNetBuffer_0x4A = MakeRecord(0x4A, k4A);
constexpr Record CZvkNetBuffer_0x4D = MakeRecord(0x4D, k4A);  // 0x4A's record, its own id
constexpr Record CZvkNetBuffer_0x4B = MakeRecord(0x4B, k4B);
constexpr Record CZvkNetBuffer_0x4E = MakeRecord(0x4E, k4B);  // 0x4B's record, its own id
constexpr Record CZvkNetBuffer_0x4C = MakeRecord(0x4C, k4C, /*reserved2=*/true);
constexpr Record CZvkNetBuffer_0x47 = MakeRecord(0x47, k47);
constexpr Record CZvkNetBuffer_0x48 = MakeRecord(0x48, k47);  // 0x47's record, its own id
constexpr Record CZvkNetBuffer_0x4F = MakeRecord(0x4F, k4F);

}  // namespace decoders
