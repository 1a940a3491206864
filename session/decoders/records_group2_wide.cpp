// Record tables: quotes and order books with 32-character issue codes and double-precision
// prices (their key codes are 32 characters too), and the notices to one user.
#include "session/decoders/records.h"

namespace decoders {
namespace {

constexpr auto k61 =
    Fields(Chars("jongcode", 32), AttrF64("start"), AttrF64("high"), AttrF64("low"),
           AttrF64("last"), I32("openinterest"), I32("opendebi"), I32("volume"),
           AttrF64("medoprice"), AttrF64("mesuprice"), Chars("FILLER", 6), F64("changerate"),
           Chars("time2", 8), Chars("time", 5), Chars("hightime", 5), Chars("lowtime", 5),
           AttrF64("change"), AttrI32("nowvol"), Chars("FILLER1", 3), AttrF64("startchange"),
           AttrF64("highchange"), AttrF64("lowchange"), Char("FILLER2"), F32("chegyulrate"),
           F64("mesusumvolume"), F64("medosumvolume"), I32("pointsize"), I32("dispscale"));

constexpr auto k62Hoka = Fields(AttrF64("medoprice"), AttrF64("mesuprice"), Chars("FILLER", 2),
                                I32("medovol"), I32("mesuvol"), I32("medocount"), I32("mesucount"));
constexpr auto k62 =
    Fields(Chars("jongcode", 32), Chars("time", 5), Chars("FILLER", 3), AttrF64("medoprice"),
           AttrF64("mesuprice"), Chars("FILLER1", 2), I32("medovol"), I32("medocount"),
           I32("mesuvol"), I32("mesucount"), Block("hoka", 5, k62Hoka), I32("totmedovol"),
           I32("totmesuvol"), I32("totmedoCount"), I32("totmesuCount"), Chars("time2", 8),
           I32("diffmesumedo"), I32("pointsize"), I32("dispscale"));

// The prices without attribute bytes; only change and nowvol have one.
constexpr auto k63 =
    Fields(Chars("jongcode", 32), F64("start"), F64("high"), F64("low"), F64("last"),
           I32("openinterest"), I32("volume"), F64("medoprice"), F64("mesuprice"),
           F64("changerate"), Chars("time2", 8), AttrF64("change"), AttrI32("nowvol"),
           Chars("FILLER1", 2), Chars("date", 8), I32("pointsize"), I32("dispscale"));

constexpr auto k64 = Fields(
    Chars("jongcode", 32), F64("medoprice"), I32("medovol"), I32("medocount"), F64("mesuprice"),
    I32("mesuvol"), I32("mesucount"), I32("totmedovol"), I32("totmesuvol"), I32("totmedoCount"),
    I32("totmesuCount"), Chars("time2", 8), I32("pointsize"), I32("dispscale"));

// Also the record of 0x6E. The notice text has its fixed width; the body gives no length.
constexpr auto k6D = Fields(Chars("code", 4), Chars("htsid", 8), Chars("data", 175));

}  // namespace

constexpr Record CZvkNetBuffer_0x61 = MakeRecord(0x61, k61);
constexpr Record CZvkNetBuffer_0x62 = MakeRecord(0x62, k62);
constexpr Record CZvkNetBuffer_0x63 = MakeRecord(0x63, k63);
constexpr Record CZvkNetBuffer_0x64 = MakeRecord(0x64, k64);
constexpr Record CZvkNetBuffer_0x6D = MakeRecord(0x6D, k6D);
constexpr Record CZvkNetBuffer_0x6E = MakeRecord(0x6E, k6D);  // 0x6D's record, its own id

}  // namespace decoders
