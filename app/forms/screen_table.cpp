/*
 * Holds the screens' three constant arrays and hands them out as read-only views; apart from one
 * lookup by name, no logic runs here. The arrays refer to each other and to the bound openers only
 * by text, so the compiler notices no misspelled class, action or argument. A screen that is to
 * come back after a restart needs a row in kSaveRules and a row in kTokenRules that accepts the
 * text the first one produces. Argument must be a text the screen's opener understands, such as
 * "1" or "2" for the index charts.
 */
#include "app/forms/screen_table.h"

#include <algorithm>
#include <iterator>

namespace {

using enum TActionExec;

// MainActionList, in the order of the main window's design.
constexpr TMainActionInfo kMainActions[] = {
    {"acShowMenusForm", "종합메뉴", "F1", "TMenusForm", "", aeOpen},
    {"acShowSPLogicForm", "수급포착", "F2", "TSPLogicForm", "", aeOpen},
    {"acShowVPLogicForm", "차트포착", "F3", "TVPLogicForm", "", aeOpen},
    {"acShowPerfGoldLogicForm", "실적포착", "F4", "TPerfGoldLogicForm", "", aeOpen},
    {"acShowStockScore", "종목점수", "F5", "TStockScoreForm", "", aeOpen},
    {"acShowStockTheme1", "실적테마", "F6", "TStockThemeForm", "theme1", aeOpen},
    {"acShowStockTheme2", "장기테마", "F7", "TStockThemeForm", "theme2", aeOpen},
    {"acShowStockTheme3", "단기테마", "F8", "TStockThemeForm", "theme3", aeOpen},
    {"acShowStockTheme4", "업종상위", "F9", "TStockThemeForm", "theme4", aeOpen},
    {"acShowCRRank", "TOP 100", "F10", "TRankLogicForm", "", aeOpen},
    {"acShowWatchStocksForm", "관심종목", "Ctrl+F2", "TWatchStocksForm", "", aeOpen},
    {"acShowHPriceForm", "신고가 리스트", "", "THPriceForm", "", aeOpen},
    {"acShowRealtimeVI", "실시간 VI", "", "TRealtimeVIForm", "", aeOpen},
    {"acShowSearchStock", "종목 키워드 검색", "", "TSearchStockKeywordForm", "", aeOpen},
    {"acMCBriefing", "시황 브리핑", "", "TMsgForm", "", aeMainWindow},
    {"acStockMenus", "시장분석", "", "", "", aeMainWindow},
    {"acShowIndexChart", "지수분석 리스트▼", "", "", "", aeMainWindow},
    {"acIndexMChart", "지수분차트", "", "TIndexMChartForm", "", aeOpen},
    {"acIndexChartKospi", "코스피 지수 차트", "", "TCompIndexChartForm2", "1", aeOpen},
    {"acIndexChartKosdaq", "코스닥 지수 차트", "", "TCompIndexChartForm2", "2", aeOpen},
    {"acShowTopMarketCapForm", "시가총액 상위", "", "TTopMarketCapForm", "", aeOpen},
    {"acShowTreeMapChartA", "증시전광판A", "", "TTreeMapChartsForm", "A", aeOpen},
    {"acShowTreeMapChartB", "증시전광판B", "", "TTreeMapChartsForm", "B", aeOpen},
    {"acShowTotalPickups", "종합포착", "", "TTotalPickupsForm", "", aeOpen},
    {"acShowTavuTrading", "트레이딩", "", "TTavuTradingForm", "0", aeOpen},
    {"acShowTavuForm", "타부종합주문", "", "TTavuTradingForm", "0", aeOpen},
    {"acShowSimplorOrder", "타부간편주문", "", "TTavuTradingForm", "1", aeOpen},
    {"acShowExpert", "TOP공략주", "", "TTopPicksForm", "", aeMainWindow},
    {"acShowStockComp", "종목압축", "", "TStockCompForm", "", aeOpen},
    {"acXPBriefing", "전문가 브리핑", "", "TMsgForm", "", aeMainWindow},
    {"acShowLiveStream", "라이브 방송", "", "TLiveStreamForm", "", aeMainWindow},
    {"acTarvelnLogic", "타르벨른", "", "", "", aeMainWindow},
    {"acMyPage", "마이메뉴", "", "TMyPageForm", "", aeOpen},
    {"acShowKWFilterStockAdminForm", "파트너 조건 검색 모음", "Shift+F8", "", "", aeMainWindow},
    {"acTest2", "acTest2", "Ctrl+Shift+F2", "", "", aeMainWindow},
    {"acTestCtrlShiftF7", "acTestCtrlShiftF7", "Ctrl+Shift+F7", "", "", aeMainWindow},
    {"acTestCtrlShiftF8", "acTestCtrlShiftF8", "Ctrl+Shift+F8", "", "", aeMainWindow},
    {"acTestSound", "효과음 테스트", "Ctrl+F11", "", "", aeMainWindow},
    {"acShowBusinessCategory", "업종전광판", "", "", "", aeMainWindow},
};

using enum TSaveRule;

// Each class has one row, and Prefix is filled only for srKind, the one rule that uses it. A tree
// map window of kind "B" is written as "TreeMapChartsForm_" + "B", which is exactly the token the
// table below maps back to argument "B". Changing a prefix here without its token there would
// leave saved windows unopened. Classes without a row, such as TMenusForm, have no saved form.
constexpr TSaveRuleInfo kSaveRules[] = {
    {"TVPLogicForm", srName, ""},
    {"TSPLogicForm", srName, ""},
    {"TStockThemeForm", srName, ""},  // its window name carries its theme id
    {"TRankLogicForm", srName, ""},
    {"TStockScoreForm", srName, ""},
    {"TChartForm", srName, ""},
    {"TTopPicksForm", srName, ""},
    {"TStockCompForm", srName, ""},
    {"THPriceForm", srName, ""},
    {"TPerfGoldLogicForm", srName, ""},
    {"TTopMarketCapForm", srName, ""},
    {"TWatchStocksForm", srName, ""},
    {"TRealtimeVIForm", srName, ""},
    {"TTotalPickupsForm", srName, ""},
    {"TIndexMChartForm", srName, ""},
    {"TMsgForm", srMessenger, ""},
    {"TTreeMapChartsForm", srKind, "TreeMapChartsForm_"},
    {"TTavuTradingForm", srKind, "TavuTradingForm_"},
    {"TCompIndexChartForm2", srKind, "CompIndexChartForm2_"},
};

using enum TTokenMatch;
using enum TTokenSuffix;
using enum TTokenTarget;

// Row order is part of the meaning: rows sharing Token and Match must stay adjacent, or the first
// group would decide alone and the later rows would never be reached. "TavuTradingForm_1" matches
// the prefix, its second part reads as 1, so the first row is passed over and the second opens the
// window with "1". "CompIndexChartForm2_2" reads 2 after the underscore, not the 2 before it, and
// runs acIndexChartKosdaq after 10000 ms. "MsgForm_" and "MsgFormExp" differ at the eighth
// character, so neither takes the other's tokens. ttNothing rows recognise a token and open
// nothing.
constexpr TTokenRule kTokenRules[] = {
    {"VPLogicForm", tmExact, tsNone, 0, ttScreen, "TVPLogicForm", "", 0},
    {"SPLogicForm", tmExact, tsNone, 0, ttScreen, "TSPLogicForm", "", 0},
    {"StockThemeForm_", tmPrefix, tsText, 0, ttScreen, "TStockThemeForm", "", 0},
    {"RankLogicForm", tmExact, tsNone, 0, ttScreen, "TRankLogicForm", "", 0},
    {"StockScoreForm", tmExact, tsNone, 0, ttScreen, "TStockScoreForm", "", 0},
    {"ChartForm", tmExact, tsNone, 0, ttNothing, "", "", 0},
    {"TopPicksForm", tmExact, tsNone, 0, ttScreen, "TTopPicksForm", "", 0},
    {"StockCompForm", tmExact, tsNone, 0, ttScreen, "TStockCompForm", "", 0},
    {"TreeMapChartsForm_A", tmExact, tsNone, 0, ttScreen, "TTreeMapChartsForm", "A", 0},
    {"TreeMapChartsForm_B", tmExact, tsNone, 0, ttScreen, "TTreeMapChartsForm", "B", 0},
    {"HPriceForm", tmExact, tsNone, 0, ttScreen, "THPriceForm", "", 0},
    {"PerfGoldLogicForm", tmExact, tsNone, 0, ttScreen, "TPerfGoldLogicForm", "", 0},
    {"TopMarketCapForm", tmExact, tsNone, 0, ttScreen, "TTopMarketCapForm", "", 0},
    {"WatchStocksForm", tmExact, tsNone, 0, ttScreen, "TWatchStocksForm", "", 0},
    {"RealtimeVIForm", tmExact, tsNone, 0, ttScreen, "TRealtimeVIForm", "", 0},
    {"SearchStockKeywordForm", tmExact, tsNone, 0, ttAction, "acShowSearchStock", "", 0},
    {"TavuTradingForm_", tmPrefix, tsSecondPart, 0, ttScreen, "TTavuTradingForm", "0", 0},
    {"TavuTradingForm_", tmPrefix, tsSecondPart, 1, ttScreen, "TTavuTradingForm", "1", 0},
    {"MsgForm_", tmPrefix, tsNumber, 0, ttAction, "acMCBriefing", "", 0},
    {"MsgForm_", tmPrefix, tsNumber, 1, ttAction, "acXPBriefing", "", 0},
    {"CompIndexChartForm2_", tmPrefix, tsNumber, 1, ttAction, "acIndexChartKospi", "",
     kDelayedReopenMs},
    {"CompIndexChartForm2_", tmPrefix, tsNumber, 2, ttAction, "acIndexChartKosdaq", "",
     kDelayedReopenMs},
    {"TotalPickupsForm", tmExact, tsNone, 0, ttScreen, "TTotalPickupsForm", "", 0},
    {"IndexMChartForm", tmExact, tsNone, 0, ttScreen, "TIndexMChartForm", "", kDelayedReopenMs},
    {"TarvelnForm", tmExact, tsNone, 0, ttNothing, "", "", 0},
    {"MsgFormExp", tmPrefix, tsText, 0, ttScreen, "TMsgForm", "", kDelayedReopenMs},
};

}  // namespace

// The view points into a constant array of static lifetime, so it and its texts stay valid for the
// whole run.
std::span<const TMainActionInfo> MainActionInfos() { return kMainActions; }

// Returns a pointer into the table, which the caller must not free, or null for an unknown name,
// which the caller has to test.
const TMainActionInfo* FindMainActionInfo(std::string_view name) {
  // Compares the characters, letter case included, so "acmypage" does not find "acMyPage". The
  // first match wins, so a second row with the same name would never be found.
  const auto it = std::find_if(std::begin(kMainActions), std::end(kMainActions),
                               [name](const TMainActionInfo& info) { return info.Name == name; });
  return it != std::end(kMainActions) ? &*it : nullptr;
}

std::span<const TSaveRuleInfo> SaveRuleInfos() { return kSaveRules; }

// Callers have to walk these rows in the given order; sorting them would break up the groups that
// form one rule.
std::span<const TTokenRule> TokenRules() { return kTokenRules; }
