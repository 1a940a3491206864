/*
 * Supplies the data and the warning for the DSO description lookup: the constructor hands the id
 * and text pairs to the base table, LogMissing words the log line for an id without an entry, and
 * the accessor returns one shared instance.
 */
#include "app/hts/dso_id_man.h"

#include "app/foundation/my_log.h"
#include "platform/singletons.h"

namespace Hts::DSOIdMan {

// Keys are text, so the leading zeros of "000002" count. Some descriptions repeat their id in
// brackets and others do not, so don't rely on finding it there.
TDSOIdMan::TDSOIdMan()
    : TDSOIdTable({
          {"323040", "매매주체별순매수도상위3"},
          {"337021", "재무정보_재무제표NEW(337021)"},
          {"337022", "재무정보_재무비율NEW(337022)"},
          {"334001", "재무순위정보"},
          {"323037", "종목장중추정순매수_NEW2(323037)"},
          {"323038", "매매입체분석_일자별_NEW(323038)"},
          {"401004", "일봉(지수용)"},
          {"402001", "분봉(지수용)"},
          {"901015", "vuzozur"},
          {"337012", "재무정보_투자종합NEW"},
          {"323036", "신종목일별순매수추이_NEW"},
          {"333013", "고성장주퀀트Sebrit(연간실적추정조회)"},
          {"400029", "외국인보유량_NEW"},
          {"401022", "종목기관매매_일봉"},
          {"711005", "종목기관매매추이_차트"},
          {"000002", "업종코드정보"},
          {"324008", "투자자종합_일자별"},
          {"333003", "재무종합_경영진(333003)"},
          {"333007", "재무종합_대주주현황(333007)"},
          {"332008", "VI단일가종목(332008)"},
          {"312009", "증시지표_NEW(312009)"},
          {"324020", "국내수급차트(324020)"},
          {"324021", "국내수급차트_지수(324021)"},
      }) {}

void TDSOIdMan::LogMissing(std::string_view ADSOId) const {
  MyDebug().DebugOutput("[%s.Desc] ===================> \"%s\" DSO not found.",
                        {"TDSOIdMan", ADSOId}, false, true, "Warning");
}

TDSOIdMan& DSOIdMan() { return platform::Singleton<TDSOIdMan>::Instance(); }

}  // namespace Hts::DSOIdMan
