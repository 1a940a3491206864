// Values of coded request fields with their meanings, "value=meaning" pairs joined by ";".
// Row 26 joins its last pair with ":" and row 1 ends in the function that lists the codes;
// callers read both as they stand.
#include "codemng/text_tables.h"

namespace codemng {

constexpr CodeText kCodeValueRows[] = {
    {1, u"1=코스피;11=코스닥;함수사용=QZA_GetCodeInfo"},
    {2, u"Y=단일가;N=정규장"},
    {3, u"0=고정값"},
    {4, u"01=지정가(보통);05=시장가;06=조건부지정가;12=최유리지정가;13=최우선지정가;71=시간외종가;81=시간외단일가"},
    {5, u"0=장내;1=장외"},
    {6, u"0=일반;1=시스템트레이딩"},
    {7, u"1=일부정정;2=전부정정"},
    {8, u"1=장중;2=시간외"},
    {9, u"3=일부취소;4=전부취소"},
    {10, u"1=매도;2=매수"},
    {11, u"L=지정가;M=시장가;C=조건부;B=최유리"},
    {12, u"0=선물;1=옵션;2=개별주식;3=코선물;4=코옵션"},
    {13, u"S=일반;I=일부충족;F=전량충족"},
    {14, u"1=시장가;2=지정가;I=조건부;X=최유리"},
    {15, u"0=전체;1=선물옵션;2=선물;3=옵션;4=주식선물옵션;5=상품선물옵션"},
    {16, u"0=원주문번호역순;1=원주문번호순"},
    {17, u"0=전체;1=매도;2=매수;3=미체결"},
    {18, u"0=전체;1=선물옵션;2=선물;3=옵션;4=개별"},
    {19, u"4=매수체결;8=매도체결;1=매수주문정상접수;2=매도주문정상접수;M=매수정정주문정상접수;m=매도정정주문정상접수;C=매수취소주문정상접수;c=매도취소주문정상접수;S=매수주문거부;s=매도주문거부;T=정정주문거부;t=취소주문거부;U=Unknown"},
    {20, u"0=동시호가아님;1=동시호가"},
    {21, u"0=동시호가아님;1=동시호가;2=동시호가연장"},
    {22, u"0=체결시세;1=1분;2=5분;3=10분"},
    {23, u"0=이상;1=이하"},
    {24, u"0=당일;1=전일"},
    {25, u"0=최근시간순;1=체결량큰순위;2=최근시간순"},
    {26, u"00=일반;01=IOC;02:FOK"},
};

std::span<const CodeText> CodeValueRows() { return kCodeValueRows; }

}  // namespace codemng
