/*
 * Defines the two logic lists: a table with their ids, names, files and accessors, the conversion
 * of their records to and from positional arrays, and the messages they send. A list takes its
 * name and file from its table row while it is being constructed. Changes to items reach
 * SendMsgItemChange through AnnounceChange, and from there the default message manager, with the
 * list as sender.
 */
#include "app/foundation/data/logic_items.h"

#include <nlohmann/json.hpp>

#include "app/foundation/data/positional_ja.h"
#include "platform/files.h"
#include "platform/singletons.h"

namespace Data::Items {

namespace {

using namespace Data::Types::positional;

// The rows hold accessor functions rather than the lists themselves, so the table is constexpr and
// the list constructors can read it before either list exists. The rows stand in DataId order, 10
// before 12.
constexpr TServerListInfo kLogicLists[] = {
    {kSPLogicDataId, "수급주문", "data\\splogic.json", kNoItemLimit, &ListAccessor<&SPLogicItems>},
    {kVPLogicDataId, "차트급소", "data\\VPLogic.json", kNoItemLimit, &ListAccessor<&VPLogicItems>},
};

// An id without a row falls back to the first one, the SP row, so the result is a valid reference
// for any id. The calls in the constructors pass only ids that have rows.
const TServerListInfo& LogicRow(int dataId) {
  const TServerListInfo* row = FindListRow(kLogicLists, dataId);
  return row != nullptr ? *row : kLogicLists[0];
}
std::string LogicNameOf(int dataId) { return std::string(LogicRow(dataId).DataName); }
std::filesystem::path LogicFileOf(int dataId) {
  return platform::ProgramFile(LogicRow(dataId).FileName);
}

void SendLogicMessage(const void* sender, const platform::TMessageBase& message) {
  platform::TMessageManager::DefaultManager().SendMessage(sender, message);
}

constexpr size_t kVPLogicElements = 2;
constexpr size_t kSPLogicElements = 3;

}  // namespace

std::span<const TServerListInfo> LogicLists() { return kLogicLists; }

// ----- Traits -----

void TVPLogicTraits::ToJA(const TVPLogicData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.FStockCode);
  ja.push_back(data.FLogicResult.ToJA());
}

TVPLogicData TVPLogicTraits::FromJA(const TJsonArray& ja) {
  TVPLogicData data;
  // The count is tested before any element is read; elements beyond the second are ignored.
  if (Count(ja) < kVPLogicElements) return data;
  data.FStockCode = Text(ja, 0);
  data.FLogicResult.FromJA(Nested(ja, 1));
  return data;
}

void TSPLogicTraits::ToJA(const TSPLogicData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.FStockCode);
  ja.push_back(data.FSPData.ToJA());
  ja.push_back(data.FLogicResult.ToJA());
}

TSPLogicData TSPLogicTraits::FromJA(const TJsonArray& ja) {
  TSPLogicData data;
  // Three elements are needed here because the flows stand between the code and the logic result;
  // the indexes below follow the push order in ToJA.
  if (Count(ja) < kSPLogicElements) return data;
  data.FStockCode = Text(ja, 0);
  data.FSPData.FromJA(Nested(ja, 1));
  data.FLogicResult.FromJA(Nested(ja, 2));
  return data;
}

// ----- Lists -----

TVPLogicItems::TVPLogicItems()
    : TCustomItems(kVPLogicDataId, LogicNameOf(kVPLogicDataId), kNoItemLimit) {
  SetFileName(LogicFileOf(kVPLogicDataId));
}

// The overridden announcement must still reach the final removals.
TVPLogicItems::~TVPLogicItems() { DestroyItems(); }

void TVPLogicItems::SendMsgItemChange(TItemChangeType changeType, const ItemPtr& item) {
  // A null item still sends its message, with an empty stock code, so receivers must test Item
  // before using it.
  std::string stockCode = item ? item->Data().FStockCode : std::string();
  SendLogicMessage(Sender(), TMsgVPLogicItemChange(std::move(stockCode), changeType, item));
}

void TVPLogicItems::BeginUpadate() { SendLogicMessage(Sender(), TMsgVPLogicItemsBeginUpdate()); }
void TVPLogicItems::EndUpdate() { SendLogicMessage(Sender(), TMsgVPLogicItemsEndUpdate()); }
void TVPLogicItems::SendMsgItemsLoaded() { SendLogicMessage(Sender(), TMsgVPLogicItemsLoaded()); }

TSPLogicItems::TSPLogicItems()
    : TCustomItems(kSPLogicDataId, LogicNameOf(kSPLogicDataId), kNoItemLimit) {
  SetFileName(LogicFileOf(kSPLogicDataId));
}

// The items are destroyed in this body because virtual calls still reach this class here. Once the
// body has ended and the base destructor runs, they resolve to the base class and the removals
// would bypass this list's own messages.
TSPLogicItems::~TSPLogicItems() { DestroyItems(); }

void TSPLogicItems::SendMsgItemChange(TItemChangeType changeType, const ItemPtr& item) {
  std::string stockCode = item ? item->Data().FStockCode : std::string();
  SendLogicMessage(Sender(), TMsgSPLogicItemChange(std::move(stockCode), changeType, item));
}

void TSPLogicItems::BeginUpadate() { SendLogicMessage(Sender(), TMsgSPLogicItemsBeginUpdate()); }
void TSPLogicItems::EndUpdate() { SendLogicMessage(Sender(), TMsgSPLogicItemsEndUpdate()); }
void TSPLogicItems::SendMsgItemsLoaded() { SendLogicMessage(Sender(), TMsgSPLogicItemsLoaded()); }

// ----- Process-wide lists -----

TVPLogicItems& VPLogicItems() { return platform::Singleton<TVPLogicItems>::Instance(); }
TSPLogicItems& SPLogicItems() { return platform::Singleton<TSPLogicItems>::Instance(); }

}  // namespace Data::Items
