/*
 * Compares the library's built-in tables with listings kept here as text. Small parsers turn the
 * listings into rows, groups and code-to-text maps, and the tests hold these against the table
 * contents and the lookup functions. Texts are converted to UTF-8 for comparison. The fixture
 * gives each of its tests a library already initialised with flag 1, while the last three tests
 * create their own to see what holds before, between and after calls of Initial. Records are
 * expected with zero counts, so they have to be compared before a limit check touches them.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codemng/code_mng_app.h"
#include "platform/text.h"

namespace {

using codemng::Library;

// The market groups of the main table with their TRs by short / minute limit, as the broker
// lists them.
constexpr std::string_view kMainGroups = R"rows(
- "국내주식" (123 rows):
  - 250 / 0: 100001, 100002, 100003, 100004, 101001, 101002, 185012, 119001, 119002, 119003, 119004, 106007.
  - 10 / 60: 201007, 204006, 205020.
  - 10 / 70: 210006, 202021, 201001.
  - 5 / 20: 210016, 215001, 215002, 215008, 201010, 202011, 204010, 202009.
  - 15 / 0: 300001, 300002, 301004, 313001, 336200, 336203, 300008, 325001, 309002, 319001, 319011, 912308.
  - 10 / 0: 110001, 301008, 334001, 303005, 306404, 335004, 321003, 303103, 343001, 343002, 343008, 900003, 502030, 209009, 323038, 323037, 335001, 306406, 337028, 341010, 341012, 323040, 337021, 337022, 232002, 310002, 323036, 312002, 312009, 400029, 401022, 711005, 337012, 333013, 324008, 315003, 333003, 333007, 210026, 620211, 620330, 620340, 620350, 620360, 620402, 620404, 630001, 630011, 210002, 254004, 221009, 221004, 221006, 221011, 324020, 324021.
  - 5 / 0: 301020, 315016, 303009, 315016 (again), 332008, 250033, 255024, 215010.
  - 60 / 0: 620410, 620420, 620430, 620440, 620450.
  - 0 / 0 (real-time ids): 11, 12, A0, A3, B0, B3, 31, 32, 70, 1B, 19, 5E, 5F, 6B, 6C, 76.
- "몰다인" (7 rows):
  - 15 / 0: 307015, 308005, 306107, 311003, 324007, 325012, 308100.
- "선물옵션" (54 rows):
  - 250 / 0: 160001, 160003, 160004.
  - 10 / 60: 250009, 251002.
  - 5 / 20: 250010, 250011, 250012, 250013, 250018, 250019, 250031, 250032, 250038, 255013, 250039, 251007, 251009, 256001, 280002.
  - 10 / 30: 250014.
  - 10 / 0: 350001, 350002, 360001, 360002, 355001, 355002, 353002, 363002, 368001, 368002, 368003, 387006, 388101, 388103, 389112, 391001, 391002, 391004, 391007, 361007, 384007, 389004, 389104.
  - 5 / 0: 361004.
  - 20 / 0: 385001, 385002, 385003.
  - 0 / 0 (real-time ids): 41, 42, 44, 71, 53, 54.
- "야간선옵" (19 rows):
  - 250 / 0: 161001, 161003, 161004.
  - 5 / 20: 257001, 257003, 257013.
  - 10 / 30: 257005, 257008.
  - 10 / 0: 375001, 375002, 375005.
  - 0 / 0 (real-time ids): 56, 57, 59, 5A, 5B, 5C, 6F, 7F.
- "해외주식" (39 rows):
  - 250 / 0: 750001, 750002, 750003, 750004.
  - 10 / 0: 740001, 740100, 741021, 741022, 741023, 741024, 741025, 741026, 741027, 741031, 741032, 761007, 761018, 799004, 742023.
  - 5 / 20: 761001, 761004, 761017, 761010, 761011, 762001, 762002.
  - 3 / 20: 741002, 741003, 741008, 741009, 741004, 741001.
  - 0 / 0 (real-time ids): 4B, 4C, 4D, 47, 48, 36, 80.
- "해외선옵" (36 rows; also the overseas-futures TR table, see below).
- "차트" (16 rows):
  - 3 / 20: 820107, 400001, 402002, 401002, 401003, 401005, 401006, 401021, 378001, 378002, 378003, 378012, 378021.
  - 90 / 0: 402001.
  - 5 / 60: 401001, 401004.
- "기타" (21 rows):
  - 3 / 20: 710001.
  - 5 / 60: 118001, 000010.
  - 5 / 0: 000001, 000002, 000003, 000004, 000005.
  - 5 / 20: 321010, 322022, 323013, 323010, 321008, 323016, 323008, 321006, 901015.
  - 0 / 0 (real-time ids): 74, 13, 78, 49.
)rows";

// The TRs that only the global servers serve, in table order.
constexpr std::string_view kOverseasFuturesRows = R"rows(
| TR code | Market group | Name | Short / minute limit |
|---|---|---|---|
| 850001 | 해외선옵 | 해외선물신규주문 | 250 / 0 |
| 850002 | 해외선옵 | 해외선물정정주문 | 250 / 0 |
| 850003 | 해외선옵 | 해외선물취소주문 | 250 / 0 |
| 810001 | 해외선옵 | 해외선물현재가 | 100 / 0 |
| 810002 | 해외선옵 | 해외선물현재가_호가체결 | 100 / 0 |
| 815001 | 해외선옵 | 해외옵션현재가 | 100 / 0 |
| 815002 | 해외선옵 | 해외옵션현재가_호가체결 | 100 / 0 |
| 860003 | 해외선옵 | 해외선물계좌별예수금조회 | 5 / 20 |
| 860006 | 해외선옵 | 해외선물계좌별체결내역조회 | 50 / 250 |
| 811001 | 해외선옵 | 해외선물_시간대별시세 | 5 / 20 |
| 811002 | 해외선옵 | 해외선물_일자별시세 | 5 / 20 |
| 860005 | 해외선옵 | 해외선물_계좌별미체결내역조회 | 5 / 20 |
| 860007 | 해외선옵 | 해외선물_계좌별주문내역조회 | 15 / 180 |
| 860015 | 해외선옵 | 해외선물_예수금조회 | 5 / 20 |
| 861001 | 해외선옵 | 해외선물_계좌별보유평가조회 | 15 / 180 |
| 863007 | 해외선옵 | 해외선물_매매현황예수금잔고 | 5 / 20 |
| 862007 | 해외선옵 | 해외선물당일예수금 | 5 / 20 |
| 862008 | 해외선옵 | 해외선물일자별예수금 | 50 / 250 |
| 862009 | 해외선옵 | 해외선물일자별잔고 | 50 / 250 |
| 862011 | 해외선옵 | 해외선물일별청산내역조회 | 5 / 20 |
| 61 | 해외선옵 | 실시간현재가 | 0 / 0 |
| 62 | 해외선옵 | 실시간호가 | 0 / 0 |
| 81 | 해외선옵 | 실시간주문확인_체결 | 0 / 0 |
| 820106 | 해외선옵 | 해외선물연결틱 | 3 / 20 |
| 820105 | 해외선옵 | 해외선물30초봉 | 3 / 20 |
| 820104 | 해외선옵 | 해외선물분봉 | 150 / 0 |
| 820101 | 해외선옵 | 해외선물일봉 | 20 / 60 |
| 820102 | 해외선옵 | 해외선물주봉 | 3 / 20 |
| 820103 | 해외선옵 | 해외선물월봉 | 3 / 20 |
| 820109 | 해외선옵 | 해외선물분봉_NEW | 3 / 20 |
| 822006 | 해외선옵 | 해외옵션연결틱 | 3 / 20 |
| 822005 | 해외선옵 | 해외옵션30초봉 | 3 / 20 |
| 822004 | 해외선옵 | 해외옵션분봉 | 3 / 20 |
| 822001 | 해외선옵 | 해외옵션일봉 | 3 / 20 |
| 822002 | 해외선옵 | 해외옵션주봉 | 3 / 20 |
| 822003 | 해외선옵 | 해외옵션월봉 | 3 / 20 |
| 000004 | 기타 | 해외선옵종목정보 | 5 / 0 |
)rows";

// The order of the rows counts, since the table is compared by index. Code 701001 appears here and
// not in the main table; the other three have a main record as well.
constexpr std::string_view kGlobalRows = R"rows(
| TR code | Market group | Name | Short / minute limit |
|---|---|---|---|
| 701001 | 해외주식 | 주요해외지수 | 10 / 20 |
| 74 | 기타 | 실시간계좌조회 | 0 / 0 |
| 13 | 기타 | 실시간거래원 | 0 / 0 |
| 78 | 기타 | 실시간장운영 | 0 / 0 |
)rows";

// Main-table rows with their names.
constexpr std::string_view kNamedMainRows = R"rows(
| TR code | Market group | Name | Short / minute limit |
|---|---|---|---|
| 100001 | 국내주식 | 현금매수 | 250 / 0 |
| 100004 | 국내주식 | 주문취소 | 250 / 0 |
| 201007 | 국내주식 | 체결기준거래내역_신조회 | 10 / 60 |
| 210006 | 국내주식 | 미체결_주문하단 | 10 / 70 |
| 300001 | 국내주식 | 주식현재가 | 15 / 0 |
| 315016 | 국내주식 | 주가상승하락률상위_NEW | 5 / 0 |
| 620410 | 국내주식 | [장내채권]매수 | 60 / 0 |
| 11 | 국내주식 | 실시간현재가(KRX) | 0 / 0 |
| A0 | 국내주식 | 실시간현재가(통합) | 0 / 0 |
| B0 | 국내주식 | 실시간현재가(NXT) | 0 / 0 |
| 160001 | 선물옵션 | 선물옵션주문 | 250 / 0 |
| 250014 | 선물옵션 | 선물옵션가정산예수현황 | 10 / 30 |
| 161001 | 야간선옵 | CME선물주문 | 250 / 0 |
| 750001 | 해외주식 | 해외주식매수주문 | 250 / 0 |
| 4B | 해외주식 | 실시간현재가 | 0 / 0 |
| 402001 | 차트 | n분차트 | 90 / 0 |
| 401004 | 차트 | 차트일봉 | 5 / 60 |
| 000001 | 기타 | 국내주식종목정보 | 5 / 0 |
| 49 | 기타 | 실시간업종현재가 | 0 / 0 |
)rows";

// The broker's request names, which name the main-table rows that the lists above leave unnamed.
constexpr std::string_view kRequestNames = R"rows(
| 100001 | "현금매수" |
| 100002 | "현금매도" |
| 100004 | "주문취소" |
| 201001 | "당일주문체결" |
| 201007 | "체결기준거래내역_신조회" |
| 202021 | "체결기준잔고5" |
| 204006 | "가정산예수현황" |
| 205020 | "일자별매매손익2" |
| 210006 | "미체결내역" |
| 210007 | "체결기준거래내역" |
| 210016 | "당일주문체결3" |
| 300001 | "주식현재가" |
| 300002 | "주식현재가_호가체결" |
| 300008 | "주식현재가_PRICETABLE" |
| 301004 | "수정일자별주가" |
| 306107 | "선물60분봉강도" |
| 307015 | "매수신호" |
| 308005 | "매매신호" |
| 311003 | "전업종지수" |
| 313001 | "3일거래대금평균" |
| 325001 | "프로그램매매 종합현황" |
| 401001 | "수정챠트일봉" |
| 701001 | "주요해외지수" |
| 336200 | "Lumvik_Sebrit(336200)" |
| 336203 | "Lumvik_Quant(336203)" |
| 308100 | "도르빈" |
| 710001 | "신시황종합정보" |
| 912308 | "시뮬레이션_매매내역2" |
)rows";

// The TRs of the installed TR-definition files that no list above names: their files' titles.
constexpr std::string_view kDefinitionTitles = R"rows(
| 100003 | "정정주문" |
| 101001 | "신용매수" |
| 101002 | "신용매도" |
| 12 | "실시간호가(KRX)" |
| 70 | "실시간체결" |
| 19 | "실시간업종지수" |
)rows";

// The last column explains the text to the reader and is dropped by the parser, which takes
// everything up to the last double quote of the line. An explanation must therefore contain no
// double quote. Code 120 is left out on purpose of the comparison: the test expects the
// unknown-error text for it.
constexpr std::string_view kMessageRows = R"rows(
| 11 | "Quorel Open API 모듈을 찾을 수 없습니다." | the broker API DLL cannot be loaded |
| 12 | "Quorel Open API 함수를 찾을 수 없습니다." | a function of the broker API DLL is missing |
| 13 | "Quorel Open API 초기화 상태가 아닙니다." | the broker API is not initialised |
| 20 | "인증오류입니다." | authentication error |
| 21 | "다중접속한도 초과입니다." | limit of simultaneous connections exceeded |
| 22 | "네트워크 연결이 서버에 의해 종료되었습니다." | connection closed by the server |
| 23 | "시스템 비상 상황입니다. " (ends with a blank) | system emergency |
| 24 | "이상 호출로 접속이 종료됩니다." | connection closed because of abnormal calls |
| 25 | "네트웍 연결이 끊어졌습니다." | connection lost |
| 26 | "파일 다운로드가 완료되었습니다. 재시작이 필요합니다." | files downloaded, restart needed |
| 27 | "로그인을 시작합니다." | login starts |
| 28 | "사용자 정보를 요청합니다." | user information requested |
| 29 | "사용자 정보를 수신했습니다." | user information received |
| 30 | "파일 다운로드를 시작합니다." | file download starts |
| 31 | "파일 다운로드가 완료되었습니다." | file download finished |
| 32 | "트레이아이콘 프로그램 확인 요청입니다." | check request of the tray program |
| 33 | "다중접속" | multiple connection |
| 34 | "소켓 종료 감지, 재연결 시도중입니다." | socket closed, reconnecting |
| 35 | "재연결되었습니다." | reconnected |
| 101 | "로그인 상태가 아닙니다." | not logged in |
| 102 | "이미 로그인된 상태입니다." | already logged in |
| 103 | "인덱스가 가용범위를 넘었습니다." | index out of range |
| 104 | "타임아웃이 발생하였습니다." | time-out |
| 105 | "사용자 정보를 찾을 수 없습니다." | no user information |
| 106 | "계좌번호를 찾을 수 없습니다." | account number not found |
| 107 | "계좌 비밀번호를 잘못 입력하셨습니다." | wrong account password |
| 108 | "요청한 타입을 찾을 수 없습니다." | requested type not found |
| 109 | "해외파생상품 시세사용 신청이 되어있지 않습니다." | no agreement for overseas derivatives quotes |
| 110 | "공인인증 비밀번호가 일치하지 않습니다." | wrong certificate password |
| 111 | "공인인증서를 찾을 수 없습니다." | certificate not found |
| 112 | "공인인증서 선택을 취소했습니다." | certificate selection cancelled |
| 113 | "공인인증 업데이트가 필요합니다." | certificate update needed |
| 114 | "공인인증 7회 오류입니다." | seventh certificate error |
| 115 | "로그인 비밀번호 비밀번호가 일치하지 않습니다." | wrong login password |
| 116 | "공인인증서 비밀번호가 최소길이보다 짧습니다." | certificate password too short |
| 117 | "로그인 아이디가 최소길이보다 짧습니다." | login id too short |
| 118 | "로그인 비밀번호가 최소길이보다 짧습니다." | login password too short |
| 119 | "공인인증서 DN이 일치하지 않습니다." | certificate name does not match |
| 121 | "폐기된 인증서 입니다." | revoked certificate |
| 122 | "만료된 인증서 입니다." | expired certificate |
| 123 | "정지된 인증서 입니다." | suspended certificate |
| 124 | "SN이 일치하지 않는 인증서입니다." | certificate serial number does not match |
| 125 | "기타오류 인증서입니다." | other certificate error |
| 126 | "타인증기관 발급 인증서 검증에서 타임아웃이 발생하였습니다. 다시 시도해 주십시오" | time-out verifying a certificate of another authority |
| 127 | "미국주식 시세사용 신청이 되어있지 않습니다." | no agreement for US stock quotes |
| 128 | "대만(타이완)주식 시세사용 신청이 되어있지 않습니다." | no agreement for Taiwan stock quotes (타이완) |
| 129 | "대만(타이페이)주식 시세사용 신청이 되어있지 않습니다." | no agreement for Taiwan stock quotes (타이페이) |
| 130 | "실시간 시세사용 신청이 되어있지 않습니다.지연시세TR을 이용하세요." | no real-time quote agreement; use the delayed-quote TR |
| 201 | "DSO 요청이 실패하였습니다." | request (DSO) failed |
| 202 | "DSO를 찾을 수 없습니다." | request (DSO) not found |
| 203 | "블록을 찾을 수 없습니다." | block not found |
| 204 | "필드를 찾을 수 없습니다." | field not found |
| 205 | "요청 정보를 찾을 수 없습니다." | request information not found |
| 206 | "필드의 속성을 찾을 수 없습니다." | field attribute not found |
| 207 | "AUTO 등록이 실패하였습니다." | real-time (AUTO) registration failed |
| 208 | "AUTO를 찾을 수 없습니다." | real-time (AUTO) id not found |
| 209 | "요청한 키를 찾을 수 없습니다." | requested key not found |
| 210 | "요청한 값을 찾을 수 없습니다." | requested value not found |
| 211 | "요청 카운트 5초당 제한을 초과하였습니다." | short-window request limit reached |
| 212 | "요청 카운트 분당 제한을 초과하였습니다." | minute request limit reached |
| 213 | "요청 카운트 시간당 제한을 초과하였습니다." | hour request limit reached |
| 214 | "국내 접속서버에서 해외선물옵션 요청은 처리불가합니다." | overseas futures or options TR on a domestic server |
| 215 | "글로벌 접속서버에서 국내/해외주식/야간선물 요청은 처리불가합니다." | domestic, overseas-stock or night-futures TR on a global server |
| 1000 | "API 호출이 성공하였습니다." | success |
)rows";

// Texts are compared character for character, so the colon in "02:FOK" of row 26 is part of what
// is expected, although the other entries use an equals sign.
constexpr std::string_view kCodeValueRows = R"rows(
| 1 | "1=코스피;11=코스닥;함수사용=QZA_GetCodeInfo" | market of a stock |
| 2 | "Y=단일가;N=정규장" | single-price period or regular trading |
| 3 | "0=고정값" | fixed value |
| 4 | "01=지정가(보통);05=시장가;06=조건부지정가;12=최유리지정가;13=최우선지정가;71=시간외종가;81=시간외단일가" | order price kind of a stock order |
| 5 | "0=장내;1=장외" | on or off the exchange |
| 6 | "0=일반;1=시스템트레이딩" | ordinary or system trading |
| 7 | "1=일부정정;2=전부정정" | partial or full amendment |
| 8 | "1=장중;2=시간외" | during market hours or after hours |
| 9 | "3=일부취소;4=전부취소" | partial or full cancel |
| 10 | "1=매도;2=매수" | sell or buy |
| 11 | "L=지정가;M=시장가;C=조건부;B=최유리" | order price kind of a futures order |
| 12 | "0=선물;1=옵션;2=개별주식;3=코선물;4=코옵션" | kind of derivative |
| 13 | "S=일반;I=일부충족;F=전량충족" | order condition |
| 14 | "1=시장가;2=지정가;I=조건부;X=최유리" | order price kind |
| 15 | "0=전체;1=선물옵션;2=선물;3=옵션;4=주식선물옵션;5=상품선물옵션" | derivative group filter |
| 16 | "0=원주문번호역순;1=원주문번호순" | sort by order number, descending or ascending |
| 17 | "0=전체;1=매도;2=매수;3=미체결" | side filter |
| 18 | "0=전체;1=선물옵션;2=선물;3=옵션;4=개별" | derivative group filter |
| 19 | "4=매수체결;8=매도체결;1=매수주문정상접수;2=매도주문정상접수;M=매수정정주문정상접수;m=매도정정주문정상접수;C=매수취소주문정상접수;c=매도취소주문정상접수;S=매수주문거부;s=매도주문거부;T=정정주문거부;t=취소주문거부;U=Unknown" | kind of an order notice |
| 20 | "0=동시호가아님;1=동시호가" | simultaneous-quote period |
| 21 | "0=동시호가아님;1=동시호가;2=동시호가연장" | simultaneous-quote period with extension |
| 22 | "0=체결시세;1=1분;2=5분;3=10분" | price interval |
| 23 | "0=이상;1=이하" | at least or at most |
| 24 | "0=당일;1=전일" | today or the previous day |
| 25 | "0=최근시간순;1=체결량큰순위;2=최근시간순" | sort order of fills |
| 26 | "00=일반;01=IOC;02:FOK" | order condition |
)rows";

// One expected record in UTF-8. The listings have no column for a remark or an hour limit, so
// ExpectRecord requires an empty remark and an hour limit of 0 for all rows.
struct Row {
  std::string code;
  std::string group;
  std::string name;
  int shortLimit = 0;
  int minuteLimit = 0;
};

// Empty lines are dropped, which also removes the line break that follows the opening of each raw
// string.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line break runs to the end of the text.
    if (end == text.npos) end = text.size();
    if (end > start) lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The cells of a "| a | b | c |" line, trimmed.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  // Starting at 1 skips the leading bar. In "| 74 | x |" the first " |" is found at 4, the cell is
  // " 74" before trimming, and the next search starts at 6, just after the bar.
  size_t start = 1;
  while (start < line.size()) {
    const size_t end = line.find(" |", start);
    // Whatever follows the last bar is ignored. A line like "|---|---|" has no blank before a bar
    // and gives no cells at all.
    if (end == line.npos) break;
    cells.push_back(platform::Trim(line.substr(start, end - start)));
    start = end + 2;
  }
  return cells;
}

// Turns "250 / 0" into {250, 0}. The separator with its blanks must be present. Text after the
// second number, as in "0 / 0 (real-time ids)", does no harm, because Atoi reads the leading
// digits.
std::pair<int, int> LimitPair(std::string_view text) {
  const size_t slash = text.find(" / ");
  return {platform::Atoi(text.substr(0, slash)), platform::Atoi(text.substr(slash + 3))};
}

// Rows of a "| code | group | name | short / minute |" table.
std::vector<Row> TRTableRows(std::string_view text) {
  std::vector<Row> rows;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> cells = Cells(line);
    // The heading row has four cells like the data rows, so it has to be recognised by its first
    // cell.
    if (cells.size() != 4 || cells[0] == "TR code" || cells[0].starts_with("---")) continue;
    const auto [shortLimit, minuteLimit] = LimitPair(cells[3]);
    rows.push_back({cells[0], cells[1], cells[2], shortLimit, minuteLimit});
  }
  return rows;
}

// Rows of a "| code | "text" |" table; a text keeps every character inside its quotes.
std::map<std::string, std::string> QuotedTexts(std::string_view text) {
  std::map<std::string, std::string> rows;
  for (const std::string& line : Lines(text)) {
    // In a line that begins | 23 | "text, the match is at 4: the code is the two characters from
    // position 2, and the text starts four positions after the match, behind its opening quote.
    // The text is not trimmed, so the blank that ends message 23 survives.
    const size_t open = line.find(" | \"");
    const size_t close = line.rfind('"');
    // Skips lines without a quoted cell. It also skips an empty or unclosed quote, for which the
    // closing position is not beyond the start of the text, so the length computed below is at
    // least 1.
    if (open == line.npos || close <= open + 4) continue;
    rows[line.substr(2, open - 2)] = line.substr(open + 4, close - open - 4);
  }
  return rows;
}

// Numeric keys let the tests pass each code straight to a lookup. Two rows with the same number
// would collapse into one, which the row counts asserted by the tests would reveal.
std::map<int, std::string> QuotedTextRows(std::string_view text) {
  std::map<int, std::string> rows;
  for (const auto& [code, quoted] : QuotedTexts(text)) rows[platform::Atoi(code)] = quoted;
  return rows;
}

// One group of the main listing. The number of rows is the one stated in its heading, kept apart
// from the codes so that the test can hold the table against both.
struct GroupList {
  std::string group;
  int rows = 0;
  // (short limit, minute limit, codes in table order)
  std::vector<std::pair<std::pair<int, int>, std::vector<std::string>>> pairs;
};

std::vector<GroupList> ParseGroups(std::string_view text) {
  std::vector<GroupList> groups;
  for (const std::string& line : Lines(text)) {
    // A heading looks like - "name" (123 rows): and the search for the closing quote starts at 3,
    // after the opening one. Three positions past the closing quote stands the number, and Atoi
    // stops at the blank behind it.
    if (line.starts_with("- \"")) {
      const size_t close = line.find('"', 3);
      groups.push_back({line.substr(3, close - 3), platform::Atoi(line.substr(close + 3)), {}});
      continue;
    }
    // Other lines carry no data for the test. An item line belongs to the latest heading, so a
    // heading has to come before the first item.
    if (!line.starts_with("  - ")) continue;
    const size_t colon = line.find(':');
    const auto limits = LimitPair(line.substr(4, colon - 4));
    std::vector<std::string> codes;
    // The full stop that ends a list is a separator like the comma, and the empty piece behind it
    // is dropped below.
    for (std::string code : platform::SplitString(line.substr(colon + 1), ",.")) {
      // Without the mark, "315016 (again)" becomes a second plain 315016, so the expected list
      // holds the code twice, just as the table does.
      code = platform::Trim(platform::StringReplace(code, "(again)", "", false, false));
      if (!code.empty()) codes.push_back(code);
    }
    groups.back().pairs.push_back({limits, codes});
  }
  return groups;
}

// Comparing in UTF-8 lets a failed expectation print readable text.
std::string Text(const char16_t* text) { return platform::Utf16ToUtf8(text); }
std::string Text(std::u16string_view text) { return platform::Utf16ToUtf8(text); }
// The result is a temporary: its c_str() may be passed to a lookup within the same expression but
// must not be stored.
std::u16string Code(const std::string& code) { return platform::Utf8ToUtf16(code); }

// Also requires all counts and window starts to be 0, so it fits only records on which no limit
// check has counted yet.
void ExpectRecord(const QZACMTRRecord& record, const Row& row) {
  SCOPED_TRACE(row.code);
  EXPECT_EQ(Text(record.m_strTRCode), row.code);
  EXPECT_EQ(Text(record.m_strGroup), row.group);
  EXPECT_EQ(Text(record.m_strName), row.name);
  EXPECT_EQ(Text(record.m_strRemark), "");
  EXPECT_EQ(record.m_nShortLimit, row.shortLimit);
  EXPECT_EQ(record.m_nMinuteLimit, row.minuteLimit);
  EXPECT_EQ(record.m_nHourLimit, 0);
  EXPECT_EQ(record.m_nShortCount, 0);
  EXPECT_EQ(record.m_nMinuteCount, 0);
  EXPECT_EQ(record.m_nHourCount, 0);
  EXPECT_EQ(record.m_nShortStart, 0);
  EXPECT_EQ(record.m_nMinuteStart, 0);
  EXPECT_EQ(record.m_nHourStart, 0);
}

void ExpectTable(const std::vector<QZACMTRRecord>& records, std::string_view table) {
  const std::vector<Row> rows = TRTableRows(table);
  // The sizes must agree before the loop uses one index for both lists. A fatal failure here
  // leaves this function only, and the calling test goes on with its next table.
  ASSERT_EQ(records.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) ExpectRecord(records[i], rows[i]);
}

// Initialises with flag 1, so that the code values are filled along with the TR and message
// lookups.
class CodeMngTablesTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(library_.app.Initial(1), 1); }

  Library library_;
};

// Takes the main table group by group. Within a group the codes are sorted under their pair of
// limits and compared with the listing, which checks the order of codes having the same limits but
// not how different pairs are mixed.
TEST_F(CodeMngTablesTest, MainTableHoldsEveryGroupByLimitPairInTableOrder) {
  const std::vector<GroupList> groups = ParseGroups(kMainGroups);
  const std::vector<Row> overseasFutures = TRTableRows(kOverseasFuturesRows);
  const auto& main = library_.tables.main;

  // Every listed pair, with its codes in the order they stand in the group's rows.
  int total = 0;
  for (const GroupList& list : groups) {
    SCOPED_TRACE(list.group);
    // Pointers to the group's records in table order, even where other groups stand between them.
    std::vector<const QZACMTRRecord*> records;
    for (const auto& record : main) {
      if (Text(record.m_strGroup) == list.group) records.push_back(&record);
    }
    EXPECT_EQ(static_cast<int>(records.size()), list.rows);
    total += list.rows;
    // This group has no item lines in the listing and is compared with the overseas-futures rows
    // instead. That table has 37 rows; its last one, 000004, belongs to another group, hence the
    // size less one, and the loop stops before reaching it.
    if (list.group == "해외선옵") {
      // The 36 rows of the overseas-futures table that belong to this group.
      ASSERT_EQ(records.size(), overseasFutures.size() - 1);
      for (size_t i = 0; i < records.size(); ++i) ExpectRecord(*records[i], overseasFutures[i]);
      continue;
    }
    std::map<std::pair<int, int>, std::vector<std::string>> actual;
    for (const QZACMTRRecord* record : records) {
      actual[{record->m_nShortLimit, record->m_nMinuteLimit}].push_back(Text(record->m_strTRCode));
      EXPECT_EQ(record->m_nHourLimit, 0);
    }
    std::map<std::pair<int, int>, std::vector<std::string>> expected;
    // The pair of limits is the key, so a group may list each pair on one line only; a second line
    // would replace the first.
    for (const auto& [limits, codes] : list.pairs) expected[limits] = codes;
    EXPECT_EQ(actual, expected);
  }
  // The headings add up to 123 + 7 + 54 + 19 + 39 + 36 + 16 + 21 = 315. As the table has the same
  // size, no row can belong to a group that the listing does not name.
  EXPECT_EQ(total, 315);
  EXPECT_EQ(main.size(), 315u);
}

// Fixes the layout that the grouped comparison cannot see, because that test collects a group's
// rows wherever they stand.
TEST_F(CodeMngTablesTest, OverseasFuturesRowsStandInTwoRunsOfTheMainTable) {
  const auto& main = library_.tables.main;
  std::vector<std::string> groupRuns;  // the group of each run of rows, in table order
  std::vector<size_t> runLengths;
  for (const auto& record : main) {
    const std::string group = Text(record.m_strGroup);
    // A change of group opens a new run, so a group that returns later gets a second entry and is
    // not added to its first.
    if (groupRuns.empty() || groupRuns.back() != group) {
      groupRuns.push_back(group);
      runLengths.push_back(0);
    }
    ++runLengths.back();
  }
  const std::vector<std::string> expected = {"국내주식", "몰다인",   "선물옵션", "야간선옵", "해외주식",
                                             "해외선옵", "차트",     "해외선옵", "기타"};
  EXPECT_EQ(groupRuns, expected);
  ASSERT_EQ(runLengths.size(), expected.size());
  // The 23 rows up to code 81 and the 13 chart rows from 820106 on make up the group's 36, with
  // the 차트 group standing between them.
  EXPECT_EQ(runLengths[5], 23u);
  EXPECT_EQ(runLengths[7], 13u);
}

TEST_F(CodeMngTablesTest, OverseasFuturesAndGlobalTablesAreRecordsOfTheirOwn) {
  ExpectTable(library_.tables.overseasFutures, kOverseasFuturesRows);
  ExpectTable(library_.tables.global, kGlobalRows);

  for (const auto* table : {&library_.tables.overseasFutures, &library_.tables.global}) {
    for (const auto& record : *table) {
      SCOPED_TRACE(Text(record.m_strTRCode));
      // GetTRInfo answers from the main table, so this finds the main counterpart of an
      // overseas-futures or global record.
      const QZACMTRRecord* main = library_.app.GetTRInfo(record.m_strTRCode);
      if (Text(record.m_strTRCode) == "701001") {
        EXPECT_EQ(main, nullptr);
        continue;
      }
      ASSERT_NE(main, nullptr);
      // Equal contents at different addresses: counts are kept in the record, so requests counted
      // for one server do not use up the limit of the other.
      EXPECT_NE(main, &record);
      EXPECT_EQ(Text(main->m_strName), Text(record.m_strName));
      EXPECT_EQ(main->m_nShortLimit, record.m_nShortLimit);
      EXPECT_EQ(main->m_nMinuteLimit, record.m_nMinuteLimit);
    }
  }
}

// Names come from several listings, and the order in which they are combined decides which one
// holds when they differ.
TEST_F(CodeMngTablesTest, EveryMainRowHasTheNameTheListsGiveIt) {
  std::map<std::string, std::string> names = QuotedTexts(kRequestNames);
  // merge moves over only codes that are not in the map yet, so a request name wins over a
  // definition title.
  names.merge(QuotedTexts(kDefinitionTitles));
  // Where both name a TR, the TR table's own lists hold.
  for (std::string_view table : {kOverseasFuturesRows, kGlobalRows, kNamedMainRows}) {
    // Assignment replaces what is there. For 210006 the request name gives way to the name in the
    // TR listing, which the last line of this test confirms.
    for (const Row& row : TRTableRows(table)) names[row.code] = row.name;
  }
  for (const Row& row : TRTableRows(kNamedMainRows)) {
    const QZACMTRRecord* record = library_.app.GetTRInfo(Code(row.code).c_str());
    ASSERT_NE(record, nullptr) << row.code;
    ExpectRecord(*record, row);
  }
  for (const auto& record : library_.tables.main) {
    const std::string code = Text(record.m_strTRCode);
    const auto it = names.find(code);
    // A record whose code no listing names must have an empty name, so a name found in the table
    // but not in the listings fails too. Listed codes without a main record, such as 210007, are
    // simply not looked up.
    EXPECT_EQ(Text(record.m_strName), it == names.end() ? "" : it->second) << code;
  }
  EXPECT_EQ(Text(library_.app.GetTRInfo(u"210006")->m_strName), "미체결_주문하단");
}

// Code 315016 has two rows with the same key, and the lookup must return the later one. Limit
// checks that go through the lookup therefore count on that record.
TEST_F(CodeMngTablesTest, DoubledRowLeavesTheLaterRecordInTheMap) {
  const auto& main = library_.tables.main;
  std::vector<const QZACMTRRecord*> rows;
  std::set<std::string> codes;
  for (const auto& record : main) {
    if (Text(record.m_strTRCode) == "315016") rows.push_back(&record);
    codes.insert(Text(record.m_strTRCode));
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(library_.app.GetTRInfo(u"315016"), rows[1]);
  // One less than the 315 rows, so 315016 is the only code that occurs twice.
  EXPECT_EQ(codes.size(), 314u);
}

TEST_F(CodeMngTablesTest, TRCodesAreComparedExactly) {
  const std::u16string overLong(5000, u'1');
  // A lone high surrogate between the two characters of a real id. A lookup that dropped the
  // invalid unit would read "1B" and wrongly find a record.
  const char16_t unpaired[] = {u'1', 0xD800, u'B', 0};
  struct Case {
    const char* name;
    const char16_t* code;
    bool found;
  };
  // Near misses of existing codes: lookups must not fold case, trim blanks or accept a prefix.
  // Code 701001 exists, but in the global table, which GetTRInfo does not search.
  const Case kCases[] = {
      {"upper-case real-time id", u"1B", true},
      {"lower-case spelling", u"1b", false},
      {"lower-case hex id", u"a0", false},
      {"leading blank", u" 100001", false},
      {"trailing blank", u"100001 ", false},
      {"prefix of a code", u"10000", false},
      {"empty", u"", false},
      {"null", nullptr, false},
      {"over-long", overLong.c_str(), false},
      {"unpaired surrogate", unpaired, false},
      {"global-only code", u"701001", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(library_.app.GetTRInfo(c.code) != nullptr, c.found);
  }
}

TEST_F(CodeMngTablesTest, MessageTableHoldsEveryResultCodeText) {
  const std::map<int, std::string> rows = QuotedTextRows(kMessageRows);
  ASSERT_EQ(rows.size(), 64u);
  for (const auto& [code, text] : rows) EXPECT_EQ(Text(library_.app.GetString(code)), text) << code;
  // Gaps and neighbours of listed codes: 14 follows 13, 120 lies between 119 and 121, and 999 and
  // 1001 enclose 1000.
  for (int code : {120, 0, -1, 14, 999, 1001}) {
    EXPECT_EQ(library_.app.GetString(code), codemng::kUnknownErrorText) << code;
  }
  const std::u16string_view emergency = library_.app.GetString(23);
  // Thirteen visible or inner characters and the final blank. The size is checked so that trimming
  // the text anywhere on its way would be noticed.
  EXPECT_EQ(emergency.size(), 14u);
  EXPECT_EQ(emergency.back(), u' ');
  EXPECT_EQ(Text(library_.app.GetString(211)), "요청 카운트 5초당 제한을 초과하였습니다.");
}

TEST_F(CodeMngTablesTest, CodeValueTableHoldsEveryFieldText) {
  const std::map<int, std::string> rows = QuotedTextRows(kCodeValueRows);
  ASSERT_EQ(rows.size(), 26u);
  for (const auto& [code, text] : rows) {
    EXPECT_EQ(Text(library_.app.GetCodeValue(code)), text) << code;
  }
  EXPECT_EQ(Text(library_.app.GetCodeValue(26)), "00=일반;01=IOC;02:FOK");
  EXPECT_EQ(Text(library_.app.GetCodeValue(1)), "1=코스피;11=코스닥;함수사용=QZA_GetCodeInfo");
  // An unknown field gives an empty text, unlike an unknown message code, which gives the general
  // error text.
  for (int code : {0, 27, -1}) EXPECT_TRUE(library_.app.GetCodeValue(code).empty()) << code;
}

// Uses a library on which Initial has not been called. Lookups give their not-found answers, and
// the checks return -1 for each tried kind.
TEST(CodeMngInitialTest, LookupsFailUntilTheMapsAreBuilt) {
  Library library;
  EXPECT_EQ(library.app.GetTRInfo(u"100001"), nullptr);
  EXPECT_EQ(library.app.GetString(1000), codemng::kUnknownErrorText);
  EXPECT_TRUE(library.app.GetCodeValue(4).empty());
  EXPECT_EQ(library.app.GetTREnabled(u"100001"), -1);
  // Two domestic and two global kinds. Codes of all three tables are tried, because once
  // initialised some of these combinations would give 214 or 215 instead of -1.
  for (int32_t kind : {0, 1, 11, 12}) {
    EXPECT_EQ(library.app.GetTREnabledInTarget(u"100001", kind), -1);
    EXPECT_EQ(library.app.GetTREnabledInTarget(u"850001", kind), -1);
    EXPECT_EQ(library.app.GetTREnabledInTarget(u"701001", kind), -1);
  }
  for (const auto& record : library.tables.main) EXPECT_EQ(record.m_nShortCount, 0);
}

TEST(CodeMngInitialTest, CodeValuesComeOnlyWithFlagOne) {
  // One library serves all the calls below, so each call of Initial meets the state left by those
  // before it.
  Library library;
  // Flag 0 counts as success and fills the TR and message lookups, leaving out just the code
  // values.
  EXPECT_EQ(library.app.Initial(0), 1);
  EXPECT_TRUE(library.app.GetCodeValue(4).empty());
  EXPECT_TRUE(library.app.GetCodeValue(1).empty());
  EXPECT_EQ(Text(library.app.GetString(1000)), "API 호출이 성공하였습니다.");
  EXPECT_NE(library.app.GetTRInfo(u"100001"), nullptr);

  // The flag is compared with exactly 1; other values that are not zero do not fill the code
  // values either.
  for (int32_t flag : {2, -1}) {
    EXPECT_EQ(library.app.Initial(flag), 1);
    EXPECT_TRUE(library.app.GetCodeValue(4).empty());
  }
  EXPECT_EQ(library.app.Initial(1), 1);
  EXPECT_EQ(Text(library.app.GetCodeValue(4)),
            "01=지정가(보통);05=시장가;06=조건부지정가;12=최유리지정가;13=최우선지정가;71=시간외종가;"
            "81=시간외단일가");
  // A later call without the flag keeps what an earlier one filled.
  EXPECT_EQ(library.app.Initial(0), 1);
  EXPECT_FALSE(library.app.GetCodeValue(4).empty());
}

TEST(CodeMngInitialTest, SecondCallKeepsEveryAnswerAndCount) {
  Library library;
  // A clock that stands still keeps all checks of this test in the same windows.
  library.app.SetTimeOfDaySource([] { return codemng::TimeOfDay{10, 0, 0}; });
  EXPECT_EQ(library.app.Initial(1), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(library.app.GetTREnabled(u"201007"), 1000);
  const QZACMTRRecord* before = library.app.GetTRInfo(u"201007");
  // The doubled code is included because a second pass over the rows could otherwise leave the
  // lookup on the earlier record.
  const QZACMTRRecord* doubled = library.app.GetTRInfo(u"315016");

  EXPECT_EQ(library.app.Initial(1), 1);
  // The same addresses mean that the records were not rebuilt, so pointers handed out before the
  // second call stay usable and the counts survive.
  EXPECT_EQ(library.app.GetTRInfo(u"201007"), before);
  EXPECT_EQ(library.app.GetTRInfo(u"315016"), doubled);
  EXPECT_EQ(before->m_nShortCount, 3);
  EXPECT_EQ(before->m_nMinuteCount, 3);
  EXPECT_EQ(Text(library.app.GetString(212)), "요청 카운트 분당 제한을 초과하였습니다.");
  EXPECT_EQ(Text(library.app.GetCodeValue(26)), "00=일반;01=IOC;02:FOK");
  // Three checks before the second call and seven after it fill the limit of 10. The next one is
  // refused, which it would not be had the call cleared the count.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(library.app.GetTREnabled(u"201007"), 1000);
  EXPECT_EQ(library.app.GetTREnabled(u"201007"), 211);
}

}  // namespace
