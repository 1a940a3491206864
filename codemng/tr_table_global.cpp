// Further TRs of the global servers: "701001" stands only here, the real-time ids repeat rows of
// the main table as records of their own.
#include "codemng/tr_tables.h"

namespace codemng {

constexpr TRRow kGlobalRows[] = {
    {u"701001", u"해외주식", u"주요해외지수", 10, 20, 0},
    {u"74", u"기타", u"실시간계좌조회", 0, 0, 0},
    {u"13", u"기타", u"실시간거래원", 0, 0, 0},
    {u"78", u"기타", u"실시간장운영", 0, 0, 0},
};

std::span<const TRRow> GlobalTRRows() { return kGlobalRows; }

}  // namespace codemng
