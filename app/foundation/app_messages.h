#pragma once
// The in-process messages of the market data model: the stock master, day candles, moving
// averages, themes and investor flows tell their listeners about changes through the default
// message manager (platform::TMessageManager), synchronously, on the sending thread. Data only:
// a message lives for its delivery; items it names are shared, so a listener may keep them.
// The settings-save request of the messenger, TMsgMessengerSaveSettings, is declared beside its
// receiver in my_settings.h.

#include <memory>
#include <string>
#include <utility>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/login_push_types.h"  // TItemChangeType
#include "platform/message_manager.h"

class TStockItem;
class TDayMAItem;
class TSPItem;

// ----- Stock master -----

// One stock was added, updated or removed.
class TMsgStockItemChange : public platform::TMessageBase {
 public:
  TMsgStockItemChange(TItemChangeType changeType, std::shared_ptr<TStockItem> stockItem)
      : ChangeType(changeType), StockItem(std::move(stockItem)) {}

  TItemChangeType ChangeType;
  std::shared_ptr<TStockItem> StockItem;
};

// A replacement of the whole master is complete.
class TMsgStockItemsReceived : public platform::TMessageBase {};

// A tick changed the stock's candle.
class TMsgRTCandleChanged : public platform::TMessage<std::shared_ptr<TStockItem>> {
 public:
  using TMessage::TMessage;
};

// The stock's finance data changed; the value is the stock code.
class TMsgStockFinanceDataChanged : public platform::TMessage<std::string> {
 public:
  using TMessage::TMessage;
};

// ----- Day candles -----

// A series' new-high table changed; a copy of the new table.
class TMsgNewHighPriceData : public platform::TMessageBase {
 public:
  TMsgNewHighPriceData(std::string stockCode, const Data::Types::TNewHighPriceData& data)
      : StockCode(std::move(stockCode)), NewHighPriceData(data) {}

  std::string StockCode;
  Data::Types::TNewHighPriceData NewHighPriceData;
};

// A series was replaced as a whole; the value is the stock code.
class TMsgDayCandlesBatchUpdateDone : public platform::TMessage<std::string> {
 public:
  using TMessage::TMessage;
};

// ----- Moving averages -----

class TMsgGoldenCrossDataUpdate : public platform::TMessageBase {
 public:
  TMsgGoldenCrossDataUpdate(std::string stockCode, const Data::Types::TGoldenCrossData& data)
      : StockCode(std::move(stockCode)), GoldenCrossData(data) {}

  std::string StockCode;
  Data::Types::TGoldenCrossData GoldenCrossData;
};

class TMsgDeadCrossDataUpdate : public platform::TMessageBase {
 public:
  TMsgDeadCrossDataUpdate(std::string stockCode, const Data::Types::TDeadCrossData& data)
      : StockCode(std::move(stockCode)), DeadCrossData(data) {}

  std::string StockCode;
  Data::Types::TDeadCrossData DeadCrossData;
};

// The moving-average list was read as a whole.
class TMsgDayMAItemsLoaded : public platform::TMessageBase {};

class TMsgDayMAItemChange : public platform::TMessageBase {
 public:
  TMsgDayMAItemChange(TItemChangeType changeType, std::shared_ptr<TDayMAItem> item)
      : ChangeType(changeType), Item(std::move(item)) {}

  TItemChangeType ChangeType;
  std::shared_ptr<TDayMAItem> Item;
};

// ----- Stock themes -----

// Before a rebuild, after a rebuild, after a statistics refresh.
class TMsgStockThemesClear : public platform::TMessageBase {};
class TMsgStockThemesLoaded : public platform::TMessageBase {};
class TMsgStockThemesCalculated : public platform::TMessageBase {};

// ----- Investor flows -----

class TMsgSPItemChange : public platform::TMessageBase {
 public:
  TMsgSPItemChange(TItemChangeType changeType, std::shared_ptr<TSPItem> spItem)
      : ChangeType(changeType), SPItem(std::move(spItem)) {}

  TItemChangeType ChangeType;
  std::shared_ptr<TSPItem> SPItem;
};

// Around a replacement of the whole investor-flow list.
class TMsgSPItemsBeginUpdate : public platform::TMessageBase {};
class TMsgSPItemsEndUpdate : public platform::TMessageBase {};
