#pragma once
// The in-process messages of the protocol unit that the data model does not declare itself
// (those are in app/foundation/app_messages.h): the client core tells the windows about arrivals
// from the data server, connection changes and program-wide events through the default message
// manager (platform::TMessageManager), synchronously on the user-interface thread. A message
// lives for its delivery; arrays it refers to belong to the sender's frame, so a listener copies
// what it keeps.

#include <memory>
#include <string>
#include <utility>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"

class TStockItem;

// One tick (data command 40), after the stock master applied it.
class TMsgCheDataRemote : public platform::TMessage<Data::Types::TNetCheData> {
 public:
  using TMessage::TMessage;
};

// A full investor-flow list (32) was read.
class TMsgSPItemsLoaded : public platform::TMessageBase {};

// The day candles of a stock (52).
class TMsgDayCandles : public platform::TMessageBase {
 public:
  TMsgDayCandles(std::string stockCode, std::string stockName, const TJsonArray& dayCandlesJA)
      : StockCode(std::move(stockCode)), StockName(std::move(stockName)),
        DayCandlesJA(dayCandlesJA) {}

  std::string StockCode;
  std::string StockName;
  const TJsonArray& DayCandlesJA;  // valid during delivery only
};

// True when both the data websocket and the data MQTT connection are connected.
class TMsgWebSocketConnected : public platform::TMessage<bool> {
 public:
  using TMessage::TMessage;
};

// The application gained or lost the focus.
class TMsgApplicationActivated : public platform::TMessageBase {};
class TMsgApplicationDeactivated : public platform::TMessageBase {};

// The stock whose investor-flow data changed (130).
class TMsgStockSPItemChanged : public platform::TMessage<std::shared_ptr<TStockItem>> {
 public:
  using TMessage::TMessage;
};

// The data server asked to clear the data (180).
class TMsgClearData : public platform::TMessageBase {};

// The user's account data arrived from the member server.
class TMsgUserInfoData : public platform::TMessageBase {};
class TMsgUserInfoDataLoaded : public platform::TMessageBase {};

// The advertisement list was fetched.
class TMsgPcAdItemsLoaded : public platform::TMessageBase {};
// Sent when the advertisement images are in; nobody listens.
class TMsgPcAdImagesLoaded : public platform::TMessageBase {};

// A push notice (300).
class TMsgPush : public platform::TMessageBase {
 public:
  TMsgPush(std::string title, std::string bodyText, std::string groupName,
           platform::TDateTime pushTime)
      : Title(std::move(title)), BodyText(std::move(bodyText)), GroupName(std::move(groupName)),
        PushTime(pushTime) {}

  // Builds the message and sends it on the default manager.
  static void SendMsg(std::string title, std::string bodyText, platform::TDateTime pushTime,
                      std::string groupName);

  std::string Title;
  std::string BodyText;
  std::string GroupName;
  platform::TDateTime PushTime;
};

// The same user logged in on another device (294).
class TMsgTerminateApp : public platform::TMessageBase {};

// A window made this stock current; the windows that follow the current stock take it.
class TMsgStockCodeChanged : public platform::TMessage<std::string> {
 public:
  using TMessage::TMessage;
};

// The user clicked a push toast; the value is the toast's notice.
class TMsgNotiPushClick : public platform::TMessage<TPushMsgInfo> {
 public:
  using TMessage::TMessage;
};

// An order window submitted an account password; sent with that window as the sender, so the
// other order window knows it is not its own.
class TMsgAcctNoPwdChanged : public platform::TMessageBase {};

// Values are stock codes.
class TMsgStockScoreChanged : public platform::TMessage<std::string> {
 public:
  using TMessage::TMessage;
};
class TMsgStockDailySPReceived : public platform::TMessage<std::string> {
 public:
  using TMessage::TMessage;
};
class TMsgCorpPerfYrItemReceived : public platform::TMessage<std::string> {
 public:
  using TMessage::TMessage;
};
class TMsgCorpPerfQtItemReceived : public platform::TMessage<std::string> {
 public:
  using TMessage::TMessage;
};

// A supply-demand detail item or its newest value.
class TMsgSPDetailReceived : public platform::TMessage<Data::Items::TSPDetails> {
 public:
  using TMessage::TMessage;
};

// An extra-chart item or its newest value.
class TMsgExtChartItemReceived : public platform::TMessage<Data::Items::TExtChartValues> {
 public:
  using TMessage::TMessage;
};

// The market time type (340).
class TMsgMarketTimeType : public platform::TMessageBase {
 public:
  TMsgMarketTimeType(Data::Types::TMarketTimeType marketTimeType,
                     const Data::Types::TMarketTimeData& marketTimeData,
                     platform::TDateTime serverTime)
      : MarketTimeType(marketTimeType), ServerTime(serverTime), MarketTimeData(marketTimeData) {}

  Data::Types::TMarketTimeType MarketTimeType;
  platform::TDateTime ServerTime;
  Data::Types::TMarketTimeData MarketTimeData;
};

// ----- Subscribed by some window, sent by nothing: they have no effect -----

class TMsgStockThemeItemChange : public platform::TMessageBase {};
class TMsgStockThemesBeginUpdate : public platform::TMessageBase {};
class TMsgStockThemesEndUpdate : public platform::TMessageBase {};
// The value is a stock code, as with TMsgStockDailySPReceived.
class TMsgStockDailySPUpdated : public platform::TMessage<std::string> {
 public:
  using TMessage::TMessage;
};
class TMsgUpjongItemChange : public platform::TMessageBase {};
class TMsgJORequestUserinfo : public platform::TMessageBase {};

// Requests to the data connections to send a frame, shaped like their send operations. The data
// array belongs to the sender.
class TMsgSendCmd : public platform::TMessageBase {
 public:
  TMsgSendCmd(int cmd, const TJsonArray& dataJA) : Cmd(cmd), DataJA(dataJA) {}
  int Cmd;
  const TJsonArray& DataJA;
};

class TMsgSendCmdChannel : public platform::TMessageBase {
 public:
  TMsgSendCmdChannel(int channelCmd, std::string channelId, int dataCmd, const TJsonArray& dataJA)
      : ChannelCmd(channelCmd), ChannelId(std::move(channelId)), DataCmd(dataCmd), DataJA(dataJA) {}
  int ChannelCmd;
  std::string ChannelId;
  int DataCmd;
  const TJsonArray& DataJA;
};

class TMsgSendCmdChannelSubscribe : public platform::TMessageBase {
 public:
  TMsgSendCmdChannelSubscribe(std::string channelId, int dataCmd, const TJsonArray& dataJA)
      : ChannelId(std::move(channelId)), DataCmd(dataCmd), DataJA(dataJA) {}
  std::string ChannelId;
  int DataCmd;
  const TJsonArray& DataJA;
};

class TMsgSendCmdChannelUnsubscribe : public platform::TMessageBase {
 public:
  TMsgSendCmdChannelUnsubscribe(std::string channelId, int dataCmd, const TJsonArray& dataJA)
      : ChannelId(std::move(channelId)), DataCmd(dataCmd), DataJA(dataJA) {}
  std::string ChannelId;
  int DataCmd;
  const TJsonArray& DataJA;
};
