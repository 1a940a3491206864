// The client core's dispatch: every frame of the data server, by command code, into the stock
// master, the collections and the in-process messages.
#include <array>
#include <initializer_list>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/client/client_core.h"
#include "app/client/client_core_shared.h"
#include "app/client/client_dialogs.h"
#include "app/client/client_messages.h"
#include "app/client/data_item_routes.h"
#include "app/client/jo_client_core.h"
#include "app/client/my_protocols.h"
#include "app/client/realtime_core.h"
#include "app/foundation/data/black_white_list.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/day_ma_items.h"
#include "app/foundation/data/frame_value.h"
#include "app/foundation/data/global_data.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/new_high_lists.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/sp_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace {

namespace DI = Data::Items;
namespace DIS = Data::Items::Shared;
namespace SDI = Shared::Data::Items;
using Data::Types::TDayCandle;
using Data::Types::TMarketTimeData;
using Data::Types::TMarketTimeType;
using Data::Types::TNetCheData;
using Data::Types::TNewHighPriceData;
using Data::Types::TSPData;
using Data::Types::TStockScoreData;

// ----- Files of the simple stock master -----
constexpr char kSimpleStockItemsFile[] = "Data\\StockItems.JA.Json";
// The parsed master is saved under this second name, so that saving it does not overwrite the text
// as received.
constexpr char kSimpleStockItemsSavedFile[] = "Data\\StockItems.Temp.Json";

// ----- Log lines and their tags -----
constexpr char kLogStockItems[] = "종목마스터|수신=%.0n|전체=%.0n";
// The first count is the number of elements received, the second the master's size after the load;
// the two can differ.
constexpr char kLogStockItemsSimple[] = "종목마스터(단순)|수신=%.0n|전체=%.0n";
constexpr char kLogStockItemsCompact[] = "종목마스터(최소)|수신=%.0n|전체=%.0n";
constexpr char kLogStockItemsFileFailed[] = "종목마스터(단순)|파일 저장 실패|%s";
constexpr char kLogSPItems[] = "매매주체(수급)|수신=%.0n|전체=%.0n";
constexpr char kLogDayMAItems[] = "이평수신|Count=%d";
constexpr char kLogNewHighPrice[] = "%s|%s|%s";
constexpr char kLogPrevDayCandle[] = "%s|%s|날짜=%s|기준가=%.0n";
constexpr char kLogSPLogicItems[] = "--------> 수급로직|수신|전체=%.0n";
constexpr char kLogVPLogicItems[] = "--------> 차트급소|수신|전체=%.0n";
constexpr char kLogClearData[] = "======> 데이터 초기화 수신/실행";
constexpr char kLogStockThemes[] = "--------> 테마|수신|테마그룹=%d|테마=%d|테마종목=%d";
constexpr char kLogCRRankLogicItems[] = "======> 상승률 상위 100종목|수신|Count=%d";
constexpr char kLogVolRankLogicItems[] = "======> 거래량 상위 100종목|수신|Count=%d";
constexpr char kLogTerminate[] = "클라이언트 종료|Msg=%s";
constexpr char kLogStdPrice[] =
    "=====>기준가변경|종목명=%s|종목코드=%s|신규기준가=%.0n|기존기준가=%.0n";
constexpr char kLogLoginResp[] = "LoginResp|ExtraJson=%s|ExtraJsonText=%s";
constexpr char kLogMarketTime[] =
    "=======> 마켓시간|TimeTypeName=%s|TimeType=%d|ServerTime=%s|TimeData=%s";

constexpr char kTagMain[] = "";
constexpr char kTagError[] = "Error";
constexpr char kTagDayMAItems[] = "수신_이평";
constexpr char kTagNewHighPrice[] = "신고가갱신";
constexpr char kTagPrevDayCandle[] = "전일봉_수신완료";
constexpr char kTagSPLogicItems[] = "수급주문";
constexpr char kTagVPLogicItems[] = "차트급소";
constexpr char kTagClearData[] = "초기화";
constexpr char kTagStockThemes[] = "테마";
constexpr char kTagVolRankLogicItems[] = "VolRank";
constexpr char kTagTerminate[] = "SYSTEM";
constexpr char kTagStdPrice[] = "기준가변경";
constexpr char kTagLoginResp[] = "DEBUG2";
constexpr char kTagMarketTime[] = "마켓타임";

constexpr char kDateFormat[] = "YYYY-MM-DD";
// NN stands for the minutes, since MM is already the month.
constexpr char kDateTimeFormat[] = "YYYY-MM-DD HH:NN:SS";

// ----- Texts shown to the user -----
constexpr char kMsgLoginProblem[] = "로그인 과정에 문제가 발생하였습니다.";
constexpr char kMsgLoginInvalid[] = "로그인 계정에 문제가 있습니다.";
constexpr char kMsgLoginVersionInvalid[] = "버전이 맞지 않습니다.";
constexpr char kMsgLoginAlreadyExists[] =
    "이미 접속중입니다. 기존 접속을 끊고 다시 접속하시겠습니까?";
constexpr char kMsgKickout[] = "다른 디바이스에서 로그인하였습니다.";
// Milliseconds for which the server's farewell text is shown when TerminateApp ends the program.
constexpr int kTerminateMsgMs = 3000;

// Only the first value reads as a stock score.
constexpr int kStockScoreValueId = 1;
// The frames' channel ids are not used by the shared object.
const std::string kNoChannelId;

// ----- Reading the data array -----

size_t Size(const TJsonArray& ja) { return ja.is_array() ? ja.size() : 0; }

// The index is not checked here, and reading past the end of a const array is undefined in
// nlohmann::json. That is why the handlers compare Size with the elements they need before calling
// this.
std::string Text(const TJsonArray& ja, size_t index) { return JsonToText(ja[index]); }
int Int(const TJsonArray& ja, size_t index) { return JsonToInt(ja[index]); }

// A nested array of the frame; any other element makes the frame malformed.
const TJsonArray& ArrayAt(const TJsonArray& ja, size_t index) {
  const TJsonArray& element = ja[index];
  if (!element.is_array()) {
    // The exception ends the whole handler. Handlers therefore fetch their nested arrays before
    // they change a collection, so a malformed frame leaves no half-applied change.
    throw EJsonConvertError("Invalid JSON cast of " + std::string(element.type_name()) +
                            " to array");
  }
  // The reference points into the frame's document and must not be kept after the handler returns.
  return element;
}

// 0 and 1 add or update, 2 removes; false for every other value, which changes nothing.
bool ReadChangeType(int value, TItemChangeType& changeType) {
  // The range is tested before the cast, so -1 or 3 never becomes an enum value. On false the
  // output stays unassigned, and callers have to return without reading it.
  if (value < 0 || value > static_cast<int>(TItemChangeType::icRemove)) return false;
  changeType = static_cast<TItemChangeType>(value);
  return true;
}
// Add and update take the same road in the handlers: an "add" for a known id works as an update,
// and an "update" for an unknown id can create the record.
bool IsAddOrUpdate(TItemChangeType changeType) {
  return changeType != TItemChangeType::icRemove;
}

// An investor-flow record read over a cleared one; false when the array is too short to hold
// one (so that no record is replaced by zeros).
bool ReadSPData(const TJsonArray& ja, const std::string& stockCode, TSPData& spData) {
  constexpr size_t kMinElements = 6;
  // With five elements this returns before Clear, so the caller's record is left as it was.
  if (Size(ja) < kMinElements) return false;
  // Clearing first sets the stock code and removes old values, so a field that the array does not
  // fill cannot carry over from earlier use.
  spData.Clear(stockCode);
  spData.FromJA(ja);
  return true;
}

void Log(std::string_view format, TMyDebug::Args args, std::string_view tag) {
  MyDebug().DebugOutput(format, args, false, true, tag);
}
// The main log and once more under the tag.
void LogTwice(std::string_view format, TMyDebug::Args args, std::string_view tag) {
  MyDebug().DebugOutput(format, args, false, true, {kTagMain, tag});
}

// The core is passed as the sender of each message.
void Send(const TClientCore& core, const platform::TMessageBase& message) {
  platform::TMessageManager::DefaultManager().SendMessage(&core, message);
}

// ----- Stock master -----

void ReceiveStockItems(TClientCore& core, const TJsonArray& dataJA) {
  TStockItems& master = StockItems();
  master.FromJA(dataJA);
  master.CalcMarketCaps();
  // The registrations and the first requests come after the load and the market caps, since they
  // work on a filled master. If FromJA raises, neither runs and nothing is saved.
  core.RegNormalStockRealtimeAll();
  // Every received master restarts the staged requests at step 0, also one that arrives again
  // later in the session.
  core.StartReqSequence();
  master.Save();
  Log(kLogStockItems, {Size(dataJA), master.Count()}, kTagMain);
}

// The received master is kept as it came; a file that cannot be written costs nothing else.
void SaveSimpleStockItemsText(const TJsonArray& dataJA) {
  const std::filesystem::path file = platform::ProgramFile(kSimpleStockItemsFile);
  // The tests run from left to right: without a path nothing is created, and the folder has to
  // exist before the file is written. A failure at any step ends in the one log line below.
  const bool saved = !file.empty() && platform::ForceDirectories(file.parent_path()) &&
                     platform::WriteFileAtomic(file, TJsonUtil::ToText(dataJA));
  if (!saved) Log(kLogStockItemsFileFailed, {file.string()}, kTagError);
}

void ReceiveStockItemsSimple(TClientCore& core, const TJsonArray& dataJA) {
  // The text is written before it is parsed, so it is on disk even when FromSimpleJA raises on its
  // content.
  SaveSimpleStockItemsText(dataJA);
  TStockItems& master = StockItems();
  master.FromSimpleJA(dataJA);
  master.CalcMarketCaps();
  core.RegNormalStockRealtimeAll();
  core.StartReqSequence();
  master.Save(platform::ProgramFile(kSimpleStockItemsSavedFile));
  Log(kLogStockItemsSimple, {Size(dataJA), master.Count()}, kTagMain);
}

void ReceiveStockItemsCompact(TClientCore& core, const TJsonArray& dataJA) {
  TStockItems& master = StockItems();
  master.FromCompactA(dataJA);
  master.CalcMarketCaps();
  // This load registers the stocks itself instead of calling RegNormalStockRealtimeAll, and it
  // walks the whole master, not just the stocks received. Unlike the two loads above, it writes no
  // file.
  if (!SimpleRealtimeMode) {
    master.Iterate([](const TStockItemPtr& item) { RealtimeCore().CheckAdd(item->StockCode()); });
  }
  Log(kLogStockItemsCompact, {Size(dataJA), master.Count()}, kTagMain);
  core.StartReqSequence();
}

// [ChangeType, StockCode, full array]
void ChangeStockItem(TClientCore&, const TJsonArray& dataJA) {
  // Three elements are required even for a removal, although the removal does not read the third.
  if (Size(dataJA) < 3) return;
  TItemChangeType changeType;
  if (!ReadChangeType(Int(dataJA, 0), changeType)) return;
  const std::string code = Text(dataJA, 1);
  TStockItems& master = StockItems();
  // Removal is settled before the nested array is fetched, so the third element of a removal may
  // be of any kind without raising.
  if (!IsAddOrUpdate(changeType)) {
    master.Remove(code);
    return;
  }
  const TJsonArray& itemJA = ArrayAt(dataJA, 2);
  // A new stock is announced by its addition; a known one as updated.
  const bool existed = master.Exists(code);
  // The call finds the stock or creates it from the array. Whether it existed must therefore be
  // asked beforehand; afterwards the answer would be yes in both cases.
  const TStockItemPtr item = master.StockItem(code, true, &itemJA);
  if (existed && item) master.Updated(item);
}

// [ChangeType, StockCode, simple array]
void ChangeStockItemSimple(TClientCore&, const TJsonArray& dataJA) {
  if (Size(dataJA) < 3) return;
  TItemChangeType changeType;
  if (!ReadChangeType(Int(dataJA, 0), changeType)) return;
  const std::string code = Text(dataJA, 1);
  TStockItems& master = StockItems();
  if (!IsAddOrUpdate(changeType)) {
    master.Remove(code);
    return;
  }
  const TJsonArray& itemJA = ArrayAt(dataJA, 2);
  // A known stock is refilled in place, so everyone who holds its shared pointer sees the new
  // values, and Updated is called only after they are in.
  if (const TStockItemPtr item = master.Find(code)) {
    item->FromSimpleJA(itemJA);
    master.Updated(item);
    return;
  }
  // The new item is filled before it is added, so whoever learns of the addition finds its data
  // already there.
  auto item = std::make_shared<TStockItem>(code, &master);
  item->FromSimpleJA(itemJA);
  // Add can refuse the code although Find returned no stock for it. Only then is the holder of the
  // code removed and the same item added a second time.
  if (master.Add(item)) return;
  // A tick's placeholder holds the code: the named stock takes its place.
  master.Remove(code);
  master.Add(item);
}

// ----- Investor flows -----

void LoadSPItems(TClientCore& core, const TJsonArray& dataJA) {
  TSPItems& items = SPItems();
  items.FromJA(dataJA);
  items.Save();
  Log(kLogSPItems, {Size(dataJA), items.Count()}, kTagMain);
  // Sent last, so a subscriber that reads SPItems() on this message finds the new list.
  Send(core, TMsgSPItemsLoaded());
}

// [ChangeType, StockCode, TSPData array]
void ChangeSPItem(TClientCore&, const TJsonArray& dataJA) {
  if (Size(dataJA) < 3) return;
  TItemChangeType changeType;
  if (!ReadChangeType(Int(dataJA, 0), changeType)) return;
  const std::string code = Text(dataJA, 1);
  if (!IsAddOrUpdate(changeType)) {
    // A code outside 0 to 2 has already returned above, so this branch is reached for 2 alone.
    SPItems().Remove(code);
    return;
  }
  TSPData spData;
  // When the array is too short, the stock's existing record stays untouched; it is neither
  // removed nor zeroed.
  if (ReadSPData(ArrayAt(dataJA, 2), code, spData)) SPItems().AddOrUpdate(spData);
}

// [StockCode, TSPData array]
void UpdateStockSPItem(TClientCore& core, const TJsonArray& dataJA) {
  if (Size(dataJA) < 2) return;
  const std::string code = Text(dataJA, 0);
  TSPData spData;
  if (!ReadSPData(ArrayAt(dataJA, 1), code, spData)) return;
  // This command writes the record into the stock of the master, whereas ChangeSPItem writes to
  // the separate SPItems() list. Neither handler updates the other's store.
  StockItems().IterateItem(code, [&](const TStockItemPtr& item) {
    // A repeated record stops here, so it causes neither a message nor an update notice.
    if (!item->SPData().IsChanged(spData)) return;
    // Stored before the message is sent, because the message carries the item and its receivers
    // read the record from it.
    item->SetSPData(spData);
    Send(core, TMsgStockSPItemChanged(item));
    StockItems().Updated(item);
  });
}

// ----- Ticks, candles, averages, per-stock records -----

void ProcessCheData(TClientCore& core, const TJsonArray& dataJA) {
  if (Size(dataJA) < 2) return;
  TNetCheData cheData;
  cheData.FromJA(dataJA);
  // A tick without a stock code cannot be assigned to a stock; it is dropped before the master or
  // a subscriber sees it.
  if (cheData.SC.empty()) return;
  // The master takes the tick first, so a subscriber to the message finds the stock already at the
  // new values.
  StockItems().UpdateCheData(cheData);
  Send(core, TMsgCheDataRemote(cheData));
}

// [StockCode, chart points]
void ProcessDayCandles(TClientCore& core, const TJsonArray& dataJA) {
  // A second element that is not an array is ignored quietly here, while the handlers using
  // ArrayAt raise on it.
  if (Size(dataJA) < 2 || !dataJA[1].is_array()) return;
  const std::string code = Text(dataJA, 0);
  // The frame carries the code alone; the name for the message is looked up in the master.
  Send(core, TMsgDayCandles(code, StockItems().StockName(code), dataJA[1]));
}

void LoadDayMAItems(TClientCore&, const TJsonArray& dataJA) {
  TDayMAItems& items = DayMAItems();
  items.FromJA(dataJA);
  Log(kLogDayMAItems, {items.Count()}, kTagDayMAItems);
}

// [StockCode, ChangeType, [StockCode, data]]
void ChangeDayMAItem(TClientCore&, const TJsonArray& dataJA) {
  // The code comes first and the change type second, the reverse of the stock and investor-flow
  // changes. Mixing up the two layouts would read a stock code as a change type.
  if (Size(dataJA) < 3) return;
  const std::string code = Text(dataJA, 0);
  TItemChangeType changeType;
  if (!ReadChangeType(Int(dataJA, 1), changeType)) return;
  // Fetched before the change type is looked at, so a removal also needs a nested array of at
  // least two elements.
  const TJsonArray& itemJA = ArrayAt(dataJA, 2);
  if (Size(itemJA) < 2) return;
  if (IsAddOrUpdate(changeType)) {
    // The outer code decides which stock is written. The code repeated in the first nested element
    // is not read.
    DayMAItems().FromJA(code, itemJA[1]);
  } else {
    DayMAItems().Remove(code);
  }
}

// [StockCode, TNewHighPriceData array]
void UpdateNewHighPriceData(TClientCore&, const TJsonArray& dataJA) {
  if (Size(dataJA) < 2) return;
  const std::string code = Text(dataJA, 0);
  const TJsonArray& recordJA = ArrayAt(dataJA, 1);
  TNewHighPriceData data;
  data.FromJA(recordJA);
  StockItems().IterateItem(code, [&](const TStockItemPtr& item) {
    // An identical record is neither stored nor announced. The log line below stands outside this
    // test and is written for repeats too.
    if (!item->NewHighPriceData().IsSame(data)) {
      item->SetNewHighPriceData(data);
      StockItems().Updated(item);
    }
    Log(kLogNewHighPrice, {item->StockName(), code, TJsonUtil::ToText(recordJA)},
        kTagNewHighPrice);
  });
}

// [StockCode, chart point, StdPrice]
void UpdatePrevDayCandle(TClientCore&, const TJsonArray& dataJA) {
  if (Size(dataJA) < 2) return;
  const std::string code = Text(dataJA, 0);
  const TJsonArray& pointJA = ArrayAt(dataJA, 1);
  // The price is optional: a frame of two elements sets the candle's standard price to 0 and logs
  // 0.
  const int stdPrice = Size(dataJA) > 2 ? Int(dataJA, 2) : 0;
  StockItems().IterateItem(code, [&](const TStockItemPtr& item) {
    // The work is done on a copy of the current candle. Values the chart point does not set are
    // kept, and if reading the point raises, the stock still has its old candle.
    TDayCandle candle = item->PrevDayCandle();
    candle.FromChartJA(pointJA);
    candle.SetStdPrice(stdPrice);
    item->SetPrevDayCandle(candle);
    Log(kLogPrevDayCandle,
        {code, item->StockName(), platform::FormatDateTime(kDateFormat, candle.DT()), stdPrice},
        kTagPrevDayCandle);
  });
}

// [StockCode, TFinanceData array]
void UpdateFinanceData(TClientCore&, const TJsonArray& dataJA) {
  if (Size(dataJA) < 2) return;
  const std::string code = Text(dataJA, 0);
  const TJsonArray& financeJA = ArrayAt(dataJA, 1);
  StockItems().IterateItem(code, [&](const TStockItemPtr& item) {
    item->UpdateFinanceData(financeJA);
    // Called after the update, so the check sees the new figures.
    item->CheckLogConsecutiveLoss();
    StockItems().Updated(item);
  });
}

// [StockCode, TStockFinanceData array]
void UpdateStockFinanceData(TClientCore&, const TJsonArray& dataJA) {
  if (Size(dataJA) < 2) return;
  const std::string code = Text(dataJA, 0);
  const TJsonArray& financeJA = ArrayAt(dataJA, 1);
  StockItems().IterateItem(
      code, [&](const TStockItemPtr& item) { item->UpdateStockFinanceData(financeJA); });
}

void LoadWhiteCL(TClientCore&, const TJsonArray& dataJA) { WhiteCL().FromJA(dataJA); }
void LoadBlackList(TClientCore&, const TJsonArray& dataJA) { BlackList().FromJA(dataJA); }

// [ItemId, ValueId, data]
void ProcessValueChange(TClientCore& core, const TJsonArray& dataJA) {
  if (Size(dataJA) < 3) return;
  const std::string itemId = Text(dataJA, 0);
  // Other value ids leave before the third element is fetched, so their data may have any form
  // without making the frame malformed.
  if (Int(dataJA, 1) != kStockScoreValueId) return;
  const TJsonArray& scoreJA = ArrayAt(dataJA, 2);
  TStockScoreData score;
  score.FromJA(scoreJA);
  StockItems().IterateItem(itemId, [&](const TStockItemPtr& item) {
    // Only a score that differs is stored and announced; a repeat of the same score costs its
    // subscribers nothing.
    if (!item->StockScoreData().IsChanged(score)) return;
    item->SetStockScoreData(score);
    Send(core, TMsgStockScoreChanged(itemId));
  });
}

// [StockCode, StdPrice]
void UpdateStdPrice(TClientCore&, const TJsonArray& dataJA) {
  if (Size(dataJA) < 2) return;
  const std::string code = Text(dataJA, 0);
  const int stdPrice = Int(dataJA, 1);
  // A price of 0 or less would overwrite a usable standard price, so such a frame is dropped
  // whole.
  if (code.empty() || stdPrice <= 0) return;
  StockItems().IterateItem(code, [&](const TStockItemPtr& item) {
    // The full record is copied, one field is changed and the record is put back, so the other
    // fields survive. With SP at 10000 and a frame price of 9500, SP becomes 9500 and the log
    // shows both, because the old price is read before it is overwritten.
    Data::Types::TStockData stockData = item->StockData();
    const int oldPrice = stockData.SP;
    stockData.SP = stdPrice;
    item->SetStockData(stockData);
    Log(kLogStdPrice, {item->StockName(), code, stdPrice, oldPrice}, kTagStdPrice);
  });
}

// ----- Logic and ranking lists -----

template <auto Accessor>
void LoadLogicItems(const TJsonArray& dataJA) {
  // Accessor is the function that returns the list, given as a template argument. Each list thus
  // gets a function of its own, which lets ChangeLogicItem stand in the dispatch table as a plain
  // function pointer.
  Accessor().FromJA(dataJA);
}

// [StockCode, ChangeType, item]: 2 elements remove, 3 add or update.
template <auto Accessor>
void ChangeLogicItem(TClientCore&, const TJsonArray& dataJA) {
  if (Size(dataJA) < 2) return;
  const std::string code = Text(dataJA, 0);
  TItemChangeType changeType;
  if (!ReadChangeType(Int(dataJA, 1), changeType)) return;
  auto& items = Accessor();
  if (!IsAddOrUpdate(changeType)) {
    items.Remove(code);
    return;
  }
  // An update lacking its item changes nothing: [code, 2] removes the stock, while [code, 1] ends
  // here.
  if (Size(dataJA) < 3) return;
  // The list builds the item from the array itself, since each list has its own item type.
  items.AddOrUpdate(items.ItemFromJA(ArrayAt(dataJA, 2)));
}

void LoadSPLogicItems(TClientCore&, const TJsonArray& dataJA) {
  LoadLogicItems<&DI::SPLogicItems>(dataJA);
  // The count is taken from the list after the load, not from the received array.
  LogTwice(kLogSPLogicItems, {DI::SPLogicItems().Count()}, kTagSPLogicItems);
}
void LoadVPLogicItems(TClientCore&, const TJsonArray& dataJA) {
  LoadLogicItems<&DI::VPLogicItems>(dataJA);
  LogTwice(kLogVPLogicItems, {DI::VPLogicItems().Count()}, kTagVPLogicItems);
}
void LoadCRRankLogicItems(TClientCore&, const TJsonArray& dataJA) {
  LoadLogicItems<&DI::CRRankLogicItems>(dataJA);
  Log(kLogCRRankLogicItems, {DI::CRRankLogicItems().Count()}, kTagMain);
}
void LoadVolRankLogicItems(TClientCore&, const TJsonArray& dataJA) {
  LoadLogicItems<&DI::VolRankLogicItems>(dataJA);
  LogTwice(kLogVolRankLogicItems, {DI::VolRankLogicItems().Count()}, kTagVolRankLogicItems);
}

void LoadStockThemes(TClientCore&, const TJsonArray& dataJA) {
  TStockThemesCore& themes = StockThemesCore();
  // The three counts in the log line are read after this load and describe the new themes.
  themes.FromJA(dataJA);
  LogTwice(kLogStockThemes,
           {themes.ThemeGroupCount(), themes.ThemeCount(), themes.ThemeStockCount()},
           kTagStockThemes);
}

// ----- Clear data (180) -----

void ClearItems() {
  SPItems().Clear();
  DI::SPLogicItems().Clear(false);
  DI::VPLogicItems().Clear(false);
  // The stocks stay in the master; only their investor-flow data and prices are reset. Removing
  // them would leave later ticks and changes without their stocks.
  StockItems().Iterate([](const TStockItemPtr& item) {
    item->ClearSPData();
    item->InitPrices();
  });
  // The lists have different types but a common base, so one loop over base pointers can clear
  // them. A new list that has to be emptied on this command must be added to one of these loops.
  for (TCustomItemsBase* items : std::initializer_list<TCustomItemsBase*>{
           &DI::CRRankLogicItems(), &DI::VolRankLogicItems(), &DI::StockScoreTotalItems(),
           &DI::StockScoreChartItems(), &DI::StockScoreSPItems(), &DI::TopSPFKItems(),
           &DI::TopSPFItems(), &DI::TopSPKItems()}) {
    items->Clear(false);
  }
  DI::HPriceItemsCore().Clear();
  for (TCustomItemsBase* items : std::initializer_list<TCustomItemsBase*>{
           &DIS::TopDeclineStockItems(), &DIS::PerfGoldLogicItems(), &DIS::TopBizProfitsItems(),
           &DIS::PFTurnAroundLogicItems(), &SDI::MChartDataItemsKospi(),
           &SDI::MChartDataItemsKosdaq()}) {
    items->Clear(false);
  }
}

void ClearData(TClientCore& core, const TJsonArray&) {
  // Sent before anything is cleared, so a subscriber that runs within the send still finds the old
  // data in the lists.
  Send(core, TMsgClearData());
  try {
    ClearItems();
  } catch (...) {
    // What was cleared stays cleared; the rest keeps its data until the next lists arrive.
  }
  // Written after an exception as well, so this line alone does not prove that every list was
  // emptied.
  LogTwice(kLogClearData, {}, kTagClearData);
}

// ----- Data items by DataId -----

// [DataId, items]
void ProcessDataItems(TClientCore&, const TJsonArray& dataJA) {
  if (Size(dataJA) < 2) return;
  const int dataId = Int(dataJA, 0);
  const client_detail::TDataItemRoute* route = client_detail::FindDataItemRoute(dataId);
  // Two cases look alike but differ: an id without a route goes to the shared object with the
  // whole frame, while an id with a route that has no Items handler is ignored.
  if (route == nullptr) {
    ClientCoreShared().ProcessDataItems(dataJA, kNoChannelId, kNoChannelId);
    return;
  }
  if (route->Items != nullptr) route->Items(dataId, ArrayAt(dataJA, 1));
}

// [DataId, ItemId, value]
void ProcessDataItemNewest(TClientCore&, const TJsonArray& dataJA) {
  if (Size(dataJA) < 3) return;
  const int dataId = Int(dataJA, 0);
  const client_detail::TDataItemRoute* route = client_detail::FindDataItemRoute(dataId);
  // There is no fallback to the shared object here or in ProcessDataItemChange; an id without a
  // handler is dropped.
  if (route == nullptr || route->Newest == nullptr) return;
  route->Newest(dataId, Text(dataJA, 1), ArrayAt(dataJA, 2));
}

// [DataId, ItemId, ChangeType, item]
void ProcessDataItemChange(TClientCore&, const TJsonArray& dataJA) {
  // Four elements are needed for removals too. ProcessFrameItemChange reads the same layout on the
  // fast road, so a change of the layout has to be made in both.
  if (Size(dataJA) < 4) return;
  const int dataId = Int(dataJA, 0);
  const client_detail::TDataItemRoute* route = client_detail::FindDataItemRoute(dataId);
  if (route == nullptr || route->Change == nullptr) return;
  TItemChangeType changeType;
  // A change type outside 0 to 2 is ignored without raising, so the rest of the frame is not
  // examined.
  if (!ReadChangeType(Int(dataJA, 2), changeType)) return;
  const std::string itemId = Text(dataJA, 1);
  // A removal needs the id only.
  const TJsonArray& itemJA = IsAddOrUpdate(changeType) ? ArrayAt(dataJA, 3) : dataJA[3];
  route->Change(dataId, changeType, itemJA, itemId);
}

// [DataId, ItemId, item, ExtraI]
void ProcessDataItem(TClientCore&, const TJsonArray& dataJA) {
  if (Size(dataJA) < 4) return;
  const int dataId = Int(dataJA, 0);
  const client_detail::TDataItemRoute* route = client_detail::FindDataItemRoute(dataId);
  if (route == nullptr) {
    ClientCoreShared().ProcessDataItem(dataJA, kNoChannelId, kNoChannelId);
    return;
  }
  // The extra number is passed to the handler here; the fast road checks it but hands on the item
  // alone.
  if (route->Item != nullptr) route->Item(dataId, ArrayAt(dataJA, 2), Int(dataJA, 3));
}

// ----- Notices -----

void ProcessPush(TClientCore&, const TJsonArray& dataJA) {
  TPushData push;
  push.FromJA(dataJA);
  // Title and text lose their surrounding blanks before they are sent; time and group name go on
  // as received.
  TMsgPush::SendMsg(platform::Trim(push.Title), platform::Trim(push.DataText), push.PushTime,
                    push.GroupName);
}

// [MarketTimeType, SenderTime, [Date, OpenTime, CloseTime]]; read whole before anything is kept.
void ProcessMarketTimeType(TClientCore& core, const TJsonArray& dataJA) {
  if (Size(dataJA) < 3) return;
  const int typeValue = Int(dataJA, 0);
  // The number is checked against the first and last enum value before the cast, so an unknown
  // type can reach neither the global data nor the subscribers.
  if (typeValue < static_cast<int>(TMarketTimeType::mtUndefined) ||
      typeValue > static_cast<int>(TMarketTimeType::mtEtc4)) {
    return;
  }
  const auto marketTimeType = static_cast<TMarketTimeType>(typeValue);
  const platform::TDateTime senderTime = JsonToDateTime(dataJA[1]);
  const TJsonArray& timeJA = ArrayAt(dataJA, 2);
  constexpr size_t kTimeDataElements = 3;
  // A short time array ends the handler before the first setter, so type, server time and time
  // data always change together.
  if (Size(timeJA) < kTimeDataElements) return;
  TMarketTimeData marketTimeData;
  marketTimeData.FromJA(timeJA);

  TGlobalData& global = GlobalData();
  global.SetMarketTimeType(marketTimeType);
  global.SetMarketTimeServerTime(senderTime);
  global.SetMarketTimeData(marketTimeData);
  // All three values are in the global data by now, so a subscriber may read them there or from
  // the message.
  Send(core, TMsgMarketTimeType(marketTimeType, marketTimeData, senderTime));
  LogTwice(kLogMarketTime,
           {Data::Types::TMarketTimeTypeHelper::ToText(marketTimeType), typeValue,
            platform::FormatDateTime(kDateTimeFormat, senderTime),
            marketTimeData.ToJsonText(true)},
           kTagMarketTime);
}

// Gives a code a place in the table without an effect. The outcome is the same as for a code that
// is not listed.
void NoAction(TClientCore&, const TJsonArray&) {}

}  // namespace

// ----- The dispatch table -----

struct TClientCore::Dispatch {
  using THandler = void (*)(TClientCore& core, const TJsonArray& dataJA);
  // The two flags say on which road a code is accepted. kCheData has false and true: as a channel
  // publish it reaches ProcessCheData, as a direct command it is dropped.
  struct TEntry {
    int Code;
    bool AsCmd;  // handled as a command frame
    bool AsPub;  // handled as a channel publish
    THandler Handler;
  };

  // The table holds plain function pointers, so this and Kickout pass the call on to private
  // members of the core. Dispatch may do so as a nested type.
  static void LoginResp(TClientCore& core, const TJsonArray& dataJA) {
    core.ProcessLoginResp(dataJA);
  }
  static void Kickout(TClientCore& core, const TJsonArray&) { core.ProcessKickout(); }
  // [message text]
  static void TerminateApp(TClientCore& core, const TJsonArray& dataJA) {
    // An empty array does not end the program. An array whose first text is empty ends it, only
    // without showing a message.
    if (Size(dataJA) < 1) return;
    const std::string text = Text(dataJA, 0);
    LogTwice(kLogTerminate, {text}, kTagTerminate);
    if (!text.empty()) client_detail::ShowTimedMessage(text, kTerminateMsgMs);
    core.Terminate();
  }

  // The order of the rows does not matter for the lookup, but each code should appear once: Find
  // indexes by code, and of two rows with the same code the later one would win.
  static constexpr TEntry kEntries[] = {
      {ProtoCmd::kStockItems, true, true, &ReceiveStockItems},
      {ProtoCmd::kStockItemChange, true, true, &ChangeStockItem},
      {ProtoCmd::kStockItemsSimple, true, true, &ReceiveStockItemsSimple},
      {ProtoCmd::kStockItemSimpleChange, true, false, &ChangeStockItemSimple},
      {ProtoCmd::kSPItems, true, true, &LoadSPItems},
      {ProtoCmd::kSPItemChange, true, true, &ChangeSPItem},
      {ProtoCmd::kCheData, false, true, &ProcessCheData},
      {ProtoCmd::kDayCandles, true, false, &ProcessDayCandles},
      {ProtoCmd::kDayMAItems, true, true, &LoadDayMAItems},
      {ProtoCmd::kDayMAItemChange, false, true, &ChangeDayMAItem},
      {ProtoCmd::kNewHighPriceData, false, true, &UpdateNewHighPriceData},
      {ProtoCmd::kPrevDayCandle, true, true, &UpdatePrevDayCandle},
      {ProtoCmd::kFinanceData, false, true, &UpdateFinanceData},
      {ProtoCmd::kStockFinanceData, false, true, &UpdateStockFinanceData},
      {ProtoCmd::kWhiteCL, true, false, &LoadWhiteCL},
      {ProtoCmd::kBlackList, true, false, &LoadBlackList},
      {ProtoCmd::kStockSPItemUpdate, true, true, &UpdateStockSPItem},
      {ProtoCmd::kSPLogicItems, true, true, &LoadSPLogicItems},
      {ProtoCmd::kSPLogicItemChange, true, true, &ChangeLogicItem<&DI::SPLogicItems>},
      {ProtoCmd::kVPLogicItems, true, true, &LoadVPLogicItems},
      {ProtoCmd::kVPLogicItemChange, true, true, &ChangeLogicItem<&DI::VPLogicItems>},
      {ProtoCmd::kMarketStatusData, true, true, &NoAction},
      {ProtoCmd::kClearData, false, true, &ClearData},
      {ProtoCmd::kDataItems, true, true, &ProcessDataItems},
      {ProtoCmd::kDataItemNewest, true, true, &ProcessDataItemNewest},
      {ProtoCmd::kDataItemChange, true, true, &ProcessDataItemChange},
      {ProtoCmd::kDataItem, true, true, &ProcessDataItem},
      {ProtoCmd::kStockThemes, true, true, &LoadStockThemes},
      {ProtoCmd::kCRRankLogicItems, true, true, &LoadCRRankLogicItems},
      {ProtoCmd::kCRRankLogicItemChange, true, true, &ChangeLogicItem<&DI::CRRankLogicItems>},
      {ProtoCmd::kVolRankLogicItems, true, true, &LoadVolRankLogicItems},
      {ProtoCmd::kVolRankLogicItemChange, true, true, &ChangeLogicItem<&DI::VolRankLogicItems>},
      {ProtoCmd::kValueChange, false, true, &ProcessValueChange},
      {ProtoCmd::kTerminateApp, false, true, &TerminateApp},
      {ProtoCmd::kStockItemsCompact, true, false, &ReceiveStockItemsCompact},
      {ProtoCmd::kUpdateStockItemStdPrice, false, true, &UpdateStdPrice},
      {ProtoCmd::kLoginResp, true, false, &LoginResp},
      {ProtoCmd::kLoginOtherDevice, true, false, &Kickout},
      {ProtoCmd::kPush, false, true, &ProcessPush},
      {ProtoCmd::kTime, true, false, &NoAction},
      {ProtoCmd::kAlarm, false, true, &NoAction},
      {ProtoCmd::kMarketTimeType, true, true, &ProcessMarketTimeType},
  };

  // One more than kLogout, so that kLogout itself is a valid index. Every code in the table must
  // lie between 0 and kLogout, because filling the index does not check it; a higher code needs a
  // higher limit.
  static constexpr int kCodeLimit = ProtoCmd::kLogout + 1;
  using TIndex = std::array<const TEntry*, kCodeLimit>;

  // The entry of a code; null for a code without an action.
  static const TEntry* Find(int code) {
    // Built on the first call and kept. The pointers stay valid because the table is static, and
    // each later lookup is a single array access instead of a search.
    static const TIndex index = [] {
      TIndex built{};
      for (const TEntry& entry : kEntries) built[entry.Code] = &entry;
      return built;
    }();
    // The code comes from a received frame, so it is checked before it is used as an index: -1 and
    // kCodeLimit both give null.
    if (code < 0 || code >= kCodeLimit) return nullptr;
    return index[code];
  }
};

void TClientCore::ProcessCmd(int cmd, const TJsonArray& dataJA) {
  // The handlers change shared collections without taking a lock here, so they rely on running on
  // the loop's thread.
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (!dataJA.is_array()) return;
  const Dispatch::TEntry* entry = Dispatch::Find(cmd);
  // A code that is known but meant only for channel publishes is dropped quietly, just like an
  // unknown one.
  if (entry != nullptr && entry->AsCmd) entry->Handler(*this, dataJA);
}

void TClientCore::ProcessChannelPublish(const std::string&, int dataCmd, const TJsonArray& dataJA) {
  TAVU_DCHECK_LOOP_THREAD(FLoop);
  if (!dataJA.is_array()) return;
  const Dispatch::TEntry* entry = Dispatch::Find(dataCmd);
  // The handlers are the same as for commands and are not told which road the frame took.
  if (entry != nullptr && entry->AsPub) entry->Handler(*this, dataJA);
}

// ----- The fast road of the data websocket -----

namespace {

using Data::Types::TFlatKind;
using Data::Types::TFrameValue;

// A whole number of a frame within int; false for any other value, which the document road reads
// (or refuses) by its own rules.
[[gnu::flatten]] bool FrameInt(TFrameValue value, int& out) {
  // The value is held in 64 bits until its range is known. Narrowing first would turn 4294967492
  // into 196 and pick the wrong command.
  int64_t wide = 0;
  switch (value.Kind()) {
    case TFlatKind::Integer: wide = value.Integer(); break;
    case TFlatKind::Unsigned: {
      const uint64_t whole = value.Unsigned();
      // Tested while still unsigned, since a very large value could become negative in the signed
      // type and slip past the lower limit's purpose.
      if (whole > static_cast<uint64_t>(INT32_MAX)) return false;
      wide = static_cast<int64_t>(whole);
      break;
    }
    // Texts and fractions are refused, so "196" or 196.0 is left to the document road's
    // conversions.
    default: return false;
  }
  if (wide < INT32_MIN || wide > INT32_MAX) return false;
  out = static_cast<int>(wide);
  return true;
}

// [DataId, ItemId, ChangeType, item], as ProcessDataItemChange reads it.
bool ProcessFrameItemChange(TFrameValue dataJA) {
  int dataId = 0;
  int changeValue = 0;
  TItemChangeType changeType;
  Data::Types::TFrameElements elements(dataJA);
  if (elements.Count() < 4) return false;
  const TFrameValue dataIdValue = elements.At(0);
  const TFrameValue itemIdValue = elements.At(1);
  const TFrameValue changeTypeValue = elements.At(2);
  const TFrameValue itemJA = elements.At(3);
  // Returning false sends the frame down the document road, which applies it from the start. All
  // tests therefore come before the list is touched. A change type of 7, for instance, is refused
  // here and then ignored by ProcessDataItemChange.
  if (!FrameInt(dataIdValue, dataId) || !FrameInt(changeTypeValue, changeValue) ||
      !ReadChangeType(changeValue, changeType)) {
    return false;
  }
  const client_detail::TDataItemRoute* route = client_detail::FindDataItemRoute(dataId);
  // Only some lists have a handler for the fast parser. The item must be an array for an add or
  // update, while a removal needs just the id.
  if (route == nullptr || route->Frame.Change == nullptr ||
      itemIdValue.Kind() != TFlatKind::String ||
      (IsAddOrUpdate(changeType) && !itemJA.is_array())) {
    return false;
  }
  // The handler's answer becomes the answer of ProcessFrameText, so it may return false only if it
  // has changed nothing; otherwise the change would be applied twice.
  return route->Frame.Change(changeType, itemJA, itemIdValue.Text());
}

// [DataId, ItemId, item, ExtraI], as ProcessDataItem reads it.
bool ProcessFrameItem(TFrameValue dataJA) {
  int dataId = 0;
  int extraI = 0;
  Data::Types::TFrameElements elements(dataJA);
  if (elements.Count() < 4) return false;
  const TFrameValue dataIdValue = elements.At(0);
  const TFrameValue itemJA = elements.At(2);
  // The extra number is read only to check its kind. A frame with another kind there goes to the
  // document road, which decides about it.
  if (!FrameInt(dataIdValue, dataId) || !FrameInt(elements.At(3), extraI)) return false;
  const client_detail::TDataItemRoute* route = client_detail::FindDataItemRoute(dataId);
  if (route == nullptr || route->Frame.Item == nullptr || !itemJA.is_array()) return false;
  return route->Frame.Item(itemJA);
}

bool ProcessFrameData(int dataCmd, TFrameValue dataJA) {
  // The table's flags are not consulted here. That works because both codes are accepted there as
  // command and as publish; a code limited to one road would need its own test.
  switch (dataCmd) {
    case ProtoCmd::kDataItemChange: return ProcessFrameItemChange(dataJA);
    case ProtoCmd::kDataItem: return ProcessFrameItem(dataJA);
    default: return false;
  }
}

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the whole number at `at` (no sign, as the command codes are written), after blanks.
bool SniffInt(std::string_view text, size_t& at, int& out) {
  while (at < text.size() && IsJsonBlank(text[at])) ++at;
  // Marks the first digit, so that the length limit and the final test count digits and not the
  // blanks before them.
  const size_t start = at;
  out = 0;
  // Nine digits at most keep the result within int: 999999999 fits, while ten digits could
  // overflow. Reading stops at the first other character, so 196.0 yields 196 and the full parse
  // then refuses it.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 9) {
    out = out * 10 + (text[at] - '0');
    ++at;
  }
  // False when there was no digit at all, as with a minus sign or a quote.
  return at > start;
}

bool SniffChar(std::string_view text, size_t& at, char c) {
  while (at < text.size() && IsJsonBlank(text[at])) ++at;
  // On a mismatch the position rests on the first non-blank character, or at the end of the text.
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// Has to name the same codes as the switch in ProcessFrameData. A code missing here would be
// turned away before the parse and never take the fast road.
bool IsFrameDataCmd(int cmd) {
  return cmd == ProtoCmd::kDataItemChange || cmd == ProtoCmd::kDataItem;
}

// True when the frame opens as one the fast road reads, [196|198, ...] or
// [3, "channel", 196|198, ...]: every other frame goes to the document road without a first
// parse here. Any doubt (a code written otherwise) says yes; the parse decides.
bool MayBeFrameData(std::string_view text) {
  // The opening [26, ... is turned away after reading 26, with no parse. The opening [3, "a\"b",
  // 198, ... goes past the channel name and is accepted because of 198.
  size_t at = 0;
  int code = 0;
  if (!SniffChar(text, at, '[') || !SniffInt(text, at, code)) return true;
  if (IsFrameDataCmd(code)) return true;
  if (code != ProtoCmd::kChannelPublish) return false;
  if (!SniffChar(text, at, ',') || !SniffChar(text, at, '"')) return true;
  while (at < text.size() && text[at] != '"') at += text[at] == '\\' ? 2 : 1;
  // The scan above steps over a backslash together with the character after it, so an escaped
  // quote does not end the channel name early.
  int dataCmd = 0;
  // A text cut off right after a backslash leaves the position one past the end; the size tests in
  // SniffChar treat that as no match.
  if (!SniffChar(text, at, '"') || !SniffChar(text, at, ',') || !SniffInt(text, at, dataCmd)) {
    return true;
  }
  return IsFrameDataCmd(dataCmd);
}

}  // namespace

bool TClientCore::ProcessFrameText(const std::string& text) {
  // This cheap look at the opening spares large frames of other kinds from being parsed twice,
  // once here and once on the document road.
  if (!MayBeFrameData(text)) return false;
  // One parser per thread that reads frames; its tape is reused from frame to frame.
  thread_local Data::Types::TFrameParser parser;
  // The value reads from the parser's tape, so it and everything taken from it are usable only
  // until the next parse on this thread.
  TFrameValue frame;
  if (!parser.ParseInPlace(text, frame)) return false;
  Data::Types::TFrameElements elements(frame);
  if (elements.Count() < 2) return false;
  int code = 0;
  if (!FrameInt(elements.At(0), code)) return false;
  // The data websocket's classification (ClassifyFrame): [cmd, data] or
  // [3, channelId, dataCmd, data].
  if (code > ProtoCmd::kChannelPublish) return ProcessFrameData(code, elements.At(1));
  int dataCmd = 0;
  // A code below kChannelPublish fails the first test and goes to the document road. In [3, "ch",
  // 196, data] the command is the third element and the data the fourth.
  if (code != ProtoCmd::kChannelPublish || elements.Count() < 4 ||
      elements.At(1).Kind() != TFlatKind::String || !FrameInt(elements.At(2), dataCmd)) {
    return false;
  }
  return ProcessFrameData(dataCmd, elements.At(3));
}

// ----- Login answer and forced logout -----

void TClientCore::ProcessLoginResp(const TJsonArray& dataJA) {
  // Read into a local first, so a failed answer does not replace the stored answer of an earlier
  // successful login.
  TLoginRespWS resp;
  resp.FromJA(dataJA);
  // Kept for a forced login, which sends the server's copy of the password back.
  FLoginReq = TLoginReqWS::Create(resp.LoginId, resp.LoginPwd, true, FClientGuid, "", 0);
  // The stored request was replaced before this test because a failure needs it too: the
  // lfAlreadyExists case sends it again through SendForceLoginReq, which sets the version and
  // device type.
  if (resp.IsLoginSuccess()) {
    FWasLoggedIn = true;
    FLoginResp = resp;
    // Login continues with the member data of this user. The flag and the stored answer are set
    // before the request, so they are in place when its result arrives.
    JOClientCore().RequestUserInfoData(FLoginReq.LoginId);
  } else {
    // There is no default case: a failure type not listed here shows no message and leaves only
    // the log line.
    switch (resp.LoginResultFailType) {
      case TLoginResultWSFailType::lfNone:
        client_detail::ShowInformation(kMsgLoginProblem);
        break;
      case TLoginResultWSFailType::lfInvaild:
        client_detail::ShowInformation(kMsgLoginInvalid);
        break;
      case TLoginResultWSFailType::lfVersionInvalid:
        client_detail::ShowInformation(kMsgLoginVersionInvalid);
        break;
      case TLoginResultWSFailType::lfAlreadExists:
        // Nothing is sent unless the user agrees, since the forced login ends the session on the
        // other device.
        if (client_detail::ConfirmYes(kMsgLoginAlreadyExists)) SendForceLoginReq();
        break;
    }
  }
  // Only the extra fields are logged, because the answer also carries the password.
  Log(kLogLoginResp, {resp.ExtraJson, resp.ExtraJsonText()}, kTagLoginResp);
}

void TClientCore::ProcessKickout() {
  TMySettings& settings = MySettings();
  settings.SetQuorelUserPwd("");
  settings.SetQuorelCertPwd("");
  settings.SetAutoSaveUserInfo(true);
  // The setters above change the settings object; this call writes them out, so it has to follow
  // them.
  settings.SaveToFile();
  // Both transports are switched off before the message is shown, so the kicked-out session does
  // not stay active while the user reads it.
  SetActive(false);
  client_detail::ShowInformation(kMsgKickout);
  // The main window closes on it; during the login the start-up ends the login step on it.
  platform::TMessageManager::DefaultManager().SendMessage(this, TMsgTerminateApp());
}
