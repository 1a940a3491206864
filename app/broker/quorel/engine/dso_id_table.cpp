/*
 * Keeps the map from DSO id to name that both engines build on. The constructor puts the engine's
 * own rows in first and then adds the shared ones; Desc looks an id up and, on a miss, calls the
 * derived class's LogMissing and returns an empty text.
 */
#include "app/broker/quorel/engine/dso_id_table.h"

namespace OpenApi::Libs::Quorel::Engine {

namespace {

// The ids that both engines ask for, under the broker's names.
constexpr std::pair<std::string_view, std::string_view> kSharedEntries[] = {
    {"100001", "현금매수"},
    {"100002", "현금매도"},
    {"100004", "주문취소"},
    {"201001", "당일주문체결"},
    {"201007", "체결기준거래내역_신조회"},
    {"202021", "체결기준잔고5"},
    {"204006", "가정산예수현황"},
    {"205020", "일자별매매손익2"},
    {"210006", "미체결내역"},
    {"210007", "체결기준거래내역"},
    {"210016", "당일주문체결3"},
    {"300001", "주식현재가"},
    {"300002", "주식현재가_호가체결"},
    {"300008", "주식현재가_PRICETABLE"},
    {"301004", "수정일자별주가"},
    {"306107", "선물60분봉강도"},
    {"307015", "매수신호"},
    {"308005", "매매신호"},
    {"311003", "전업종지수"},
    {"313001", "3일거래대금평균"},
    {"325001", "프로그램매매 종합현황"},
    {"401001", "수정챠트일봉"},
    {"701001", "주요해외지수"},
    {"336200", "Lumvik_Sebrit(336200)"},
    {"336203", "Lumvik_Quant(336203)"},
};

}  // namespace

TDSOIdTable::TDSOIdTable(std::initializer_list<TEntry> AOwnEntries) : FDic(AOwnEntries) {
  // emplace leaves an existing key alone, so an engine's own row wins over a shared row with the
  // same id.
  for (const auto& [id, name] : kSharedEntries) FDic.emplace(id, name);
}

std::string TDSOIdTable::Desc(std::string_view ADSOId) const {
  auto it = FDic.find(std::string(ADSOId));
  if (it != FDic.end()) return it->second;
  // LogMissing is pure virtual here, so lookups must wait until the derived object is constructed.
  LogMissing(ADSOId);
  return {};
}

std::string TDSOIdTable::Desc(int ADSOId) const { return Desc(std::to_string(ADSOId)); }

}  // namespace OpenApi::Libs::Quorel::Engine
