/*
 * Implements the list shared by the earnings-capture and turnaround logics, where a stock has one
 * row but may have two items, one per period. The constructor subscribes to the collection's
 * changes: an add or update stores the decoded record in the row, while a removal first looks for
 * the stock's remaining item. The logic column's text is built here and the other columns are left
 * to the base.
 */
#include "app/views/perf_gold_logic_vst.h"

#include "platform/format.h"

namespace {

using Data::Items::Shared::TPerfGoldLogicDataType;
using Data::Items::Shared::TPFTurnAroundLogicDataType;

std::string PeriodText(TPerfGoldLogicDataType type) {
  return Data::Items::Shared::TPerfGoldLogicDataTypeHelper::ToText(type);
}
std::string PeriodText(TPFTurnAroundLogicDataType type) {
  return Data::Items::Shared::TPFTurnAroundLogicDataTypeHelper::ToText(type);
}

// The other period of a record's type.
TPerfGoldLogicDataType OtherPeriod(TPerfGoldLogicDataType type) {
  // Any value other than pgQuarter gives pgQuarter, so applying this twice to either period
  // returns the first one.
  return type == TPerfGoldLogicDataType::pgQuarter ? TPerfGoldLogicDataType::pgYear
                                                   : TPerfGoldLogicDataType::pgQuarter;
}
TPFTurnAroundLogicDataType OtherPeriod(TPFTurnAroundLogicDataType type) {
  return type == TPFTurnAroundLogicDataType::taQuarter ? TPFTurnAroundLogicDataType::taYear
                                                       : TPFTurnAroundLogicDataType::taQuarter;
}

template <class TData>
TRankListConfig PerfLogicConfig(const char* name) {
  return {.Name = name,
          .AutoRefreshSortIntervalMs = 10000,
          .DebugColumns = {{9, 33}},
          .StateHint = true};
}

}  // namespace

template <class TData, class TItems>
TPerfLogicVST<TData, TItems>::TPerfLogicVST(platform::qt::TVirtualStringTree* vst,
                                            const char* name, TItems& items)
    : Base(vst, PerfLogicConfig<TData>(name)), FItems(items) {
  // Bit n stands for column n, so 1u << 2 picks column 2.
  this->FColumnOptions.BoldFlowColumns = 1u << 2;
  this->FColumnOptions.StateGreyName = true;
  const int dataId = items.DataId();
  this->SubscribeItems([dataId](int id) { return id == dataId; }, [this] { LoadData(); },
                       [this](const TMsgCustomItemChange& message) {
                         // A removal is handled by its item id alone; the message is decoded only
                         // for an add or update.
                         if (message.ChangeType == TItemChangeType::icRemove) {
                           RemoveItem(message.ItemId);
                         } else {
                           this->AddOrUpdate(Base::Decode(message), true);
                         }
                       },
                       false);
  if (this->FVST == nullptr) return;
  this->FVST->Header().SetSortColumn(5);
  this->FVST->Header().SetSortDirection(platform::qt::TSortDirection::sdDescending);
}

template <class TData, class TItems>
void TPerfLogicVST<TData, TItems>::RemoveItem(const std::string& itemId) {
  // The part before the first '|' is the stock code: "X|1|" gives "X". Without a '|', find returns
  // npos and the whole id is taken as the code.
  const std::string code = itemId.substr(0, itemId.find('|'));
  const TRow* row = Base::Row(Base::NodeOf(code));
  if (row == nullptr) return;
  // Both periods are asked for: the removed item may or may not have left the collection yet.
  for (const auto type : {row->Data.DataType, OtherPeriod(row->Data.DataType)}) {
    // A copy with only the period changed is enough to build the key of the stock's item for that
    // period.
    TData other = row->Data;
    other.DataType = type;
    const auto item = FItems.Item(FItems.ItemKey(other));
    // The removed item may still be found, so its key is compared and skipped. If the row shows
    // the quarter and the quarter is removed, the first pass is skipped and the second finds the
    // year. If the year is removed instead, the first pass finds the quarter and the row stays as
    // it is.
    if (item && FItems.ItemKey(item) != itemId) {
      this->AddOrUpdate(item->Data(), false);
      return;
    }
  }
  // Reached only when neither period has an item other than the removed one.
  Base::Remove(code);
}

template <class TData, class TItems>
void TPerfLogicVST<TData, TItems>::CellText(PVirtualNode node, const TRow& row,
                                            TColumnIndex column, std::string& cellText,
                                            std::string& staticText) const {
  if (column != kLogicColumn) {
    Base::CellText(node, row, column, cellText, staticText);
    return;
  }
  staticText.clear();
  // LogicIdx counts from 0 and the text from 1, so index 0 ends in "-1" and index 2 in "-3".
  cellText = platform::Format("%s-%d", PeriodText(row.Data.DataType), row.Data.LogicIdx + 1);
}

// The member bodies are defined in this source file, so each collection using the template needs
// an explicit instantiation here, or other sources fail to link.
template class TPerfLogicVST<Data::Items::Shared::TPerfGoldLogicData,
                             Data::Items::Shared::TPerfGoldLogicItems>;
template class TPerfLogicVST<Data::Items::Shared::TPFTurnAroundLogicData,
                             Data::Items::Shared::TPFTurnAroundLogicItems>;

TPerfGoldLogicVST::TPerfGoldLogicVST(TVirtualStringTree* vst)
    : TPerfGoldLogicVSTBase(vst, "TPerfGoldLogicVST", Data::Items::Shared::PerfGoldLogicItems()) {}

TPerfGoldLogicVST::~TPerfGoldLogicVST() { Teardown(); }
