/*
 * Checks the JSON array frames of the client from both ends: ClassifyFrame, which sorts a received
 * frame by its transport into a command, a channel frame or nothing, and the builders, whose
 * output is compared as compact text. The publish builders are also run through ClassifyFrame, so
 * a change of the frame layout has to be made on both sides. Further tests cover date texts that
 * keep their milliseconds, strings that are not valid UTF-8, and TClientChannel, an ordered list
 * of channel ids that reports its changes through a callback.
 */
#include "app/client/my_protocols.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/client/my_websocket_client.h"
#include "app/foundation/data/json_convert.h"

namespace {

using Data::Types::TDayCandle;

TJsonArray Parse(const char* text) { return TJsonArray::parse(text); }
// Comparing text pins the order of the elements and the form of each value, such as 7 against "7",
// in one check.
std::string Text(const TJsonArray& ja) { return TMyProtocols::ToText(ja); }

// ----- Classification -----

TEST(FrameClassification, OnlyTextsThatStartWithABracketAreConsidered) {
  // The first character alone decides. A cut frame such as [20,[] is considered and left for the
  // JSON parser to refuse, while a single leading blank or tab rules out a frame that is otherwise
  // good.
  struct Case {
    const char* text;
    bool considered;
  };
  const Case kCases[] = {
      {"[20,[]]", true},      {"[20,[]]  ", true},  {" [20,[]]", false}, {"\t[20,[]]", false},
      {R"({"a":1})", false},  {"", false},          {"hello", false},    {"[20,[]", true},
      {"[1,\"CS\",0,[]}", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsFrameText(c.text), c.considered);
  }
}

// The same array can mean different things depending on where it arrived. With five elements, a
// frame of code 3 is a channel frame on the websocket, which ignores what follows the fourth, but
// nothing on the command client, which wants exactly four or at least seven. Codes of 0 and below
// give no kind on any of the three transports.
TEST(FrameClassification, EachTransportHasItsOwnRule) {
  constexpr auto WS = TFrameTransport::ftWebSocket;
  constexpr auto MQ = TFrameTransport::ftDataMQTT;
  constexpr auto MC = TFrameTransport::ftMQTTCommand;
  constexpr auto None = TFrameKind::fkNone;
  constexpr auto Cmd = TFrameKind::fkCommand;
  constexpr auto Chan = TFrameKind::fkChannel;
  constexpr auto ChanEx = TFrameKind::fkChannelEx;
  struct Case {
    const char* frame;
    TFrameTransport transport;
    TFrameKind kind;
    // The conversion is lenient: both "20" and 20.9 give 20, the fraction being cut off. A channel
    // id may likewise come as a number, 123 being read as "123".
    int cmd;
    const char* channelId;
    int dataCmd;
    // Null in the rows of no kind, which the loop leaves before it compares this field.
    const char* data;  // compact text of the data element
  };
  const Case kCases[] = {
      // The websocket: 1 to 3 with more than 3 elements is a channel frame, above 3 a command.
      {"[20,[]]", WS, Cmd, 20, "", 0, "[]"},
      {R"([1,"CS",0,[]])", WS, Chan, 1, "CS", 0, "[]"},
      {R"([2,"CS",0,[]])", WS, Chan, 2, "CS", 0, "[]"},
      {R"([3,"CS",24,[0,"005930",[1,2]]])", WS, Chan, 3, "CS", 24, R"([0,"005930",[1,2]])"},
      {R"([1,"CS",0])", WS, None, 0, "", 0, nullptr},
      {R"([3,"CS"])", WS, None, 0, "", 0, nullptr},
      {"[250,[1,2]]", WS, Cmd, 250, "", 0, "[1,2]"},
      {"[4,[]]", WS, Cmd, 4, "", 0, "[]"},
      {"[0,[]]", WS, None, 0, "", 0, nullptr},
      {"[-5,[]]", WS, None, 0, "", 0, nullptr},
      {"[20]", WS, None, 0, "", 0, nullptr},
      {"[]", WS, None, 0, "", 0, nullptr},
      {R"(["20",[7]])", WS, Cmd, 20, "", 0, "[7]"},
      {"[20.9,[]]", WS, Cmd, 20, "", 0, "[]"},
      {"[3,123,24,[]]", WS, Chan, 3, "123", 24, "[]"},
      {R"([3,"CS",24,[],"extra"])", WS, Chan, 3, "CS", 24, "[]"},
      // The data MQTT connection: only 3 is a channel frame; 1 and 2 are commands.
      {R"([3,"CS",24,[]])", MQ, Chan, 3, "CS", 24, "[]"},
      {R"([3,"CS",24])", MQ, None, 0, "", 0, nullptr},
      {"[2,[5]]", MQ, Cmd, 2, "", 0, "[5]"},
      {"[20,[]]", MQ, Cmd, 20, "", 0, "[]"},
      {"[0,[]]", MQ, None, 0, "", 0, nullptr},
      // The MQTT command client: 3 with exactly 4 elements, or 7 and more (extended).
      {R"([3,"CS",24,[]])", MC, Chan, 3, "CS", 24, "[]"},
      {R"([3,"CS",24,[],1])", MC, None, 0, "", 0, nullptr},
      {R"([3,"CS",24,[],1,2])", MC, None, 0, "", 0, nullptr},
      {R"([3,"CS",24,[9],1,2,"p"])", MC, ChanEx, 3, "CS", 24, "[9]"},
      {"[1,[]]", MC, Cmd, 1, "", 0, "[]"},
      {"[-1,[]]", MC, None, 0, "", 0, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.frame) + " transport " +
                 std::to_string(static_cast<int>(c.transport)));
    // Held in a variable so that it outlives parts, whose Data is a pointer and is read further
    // down.
    const TJsonArray frame = Parse(c.frame);
    const TFrameParts parts = ClassifyFrame(frame, c.transport);
    ASSERT_EQ(parts.Kind, c.kind);
    if (c.kind == None) {
      // Callers can rely on this: without a kind there is no data element to read either.
      EXPECT_EQ(parts.Data, nullptr);
      continue;
    }
    EXPECT_EQ(parts.Cmd, c.cmd);
    EXPECT_EQ(parts.ChannelId, c.channelId);
    EXPECT_EQ(parts.DataCmd, c.dataCmd);
    ASSERT_NE(parts.Data, nullptr);
    EXPECT_EQ(Text(*parts.Data), c.data);
  }
  // The parsed frame is a temporary that ends with this statement, so Data is left alone here and
  // only the three elements that an extended frame adds after its data are checked.
  const TFrameParts ex = ClassifyFrame(Parse(R"([3,"CS",24,[9],1,2,"p"])"), MC);
  EXPECT_EQ(ex.WParam, 1);
  EXPECT_EQ(ex.LParam, 2);
  EXPECT_EQ(ex.ParamText, "p");
}

// A frame that is too short or has a code of 0 or below quietly gives no kind. One that has the
// right length but an element of the wrong type raises instead, so a caller must be ready for both
// outcomes.
TEST(FrameClassification, MalformedFramesRaise) {
  struct Case {
    const char* frame;
    TFrameTransport transport;
  };
  // The range check covers the code, the data code and both extra parameters. As a parameter,
  // 4294967296 is 2^32 and would wrap to 0; "-2147483649" is one below the smallest int and is
  // refused although it comes as text.
  const Case kCases[] = {
      {R"([20,"x"])", TFrameTransport::ftWebSocket},
      {"[20,null]", TFrameTransport::ftWebSocket},
      {R"([1,"CS",0,"x"])", TFrameTransport::ftWebSocket},
      {R"([1,"CS","zero",[]])", TFrameTransport::ftWebSocket},
      {R"([1,["CS"],0,[]])", TFrameTransport::ftWebSocket},
      {R"(["abc",[]])", TFrameTransport::ftWebSocket},
      {R"([{"a":1},[]])", TFrameTransport::ftWebSocket},
      // Command 1 on the data MQTT connection: its data element is the channel id.
      {R"([1,"CS",0,[]])", TFrameTransport::ftDataMQTT},
      {R"([3,"CS",24,[],"w",2,"p"])", TFrameTransport::ftMQTTCommand},
      // Values outside int would otherwise wrap onto real codes (3, 1, 296, 22).
      {R"([4294967299,"CS",0,[]])", TFrameTransport::ftWebSocket},
      {R"([4294967297,"X",0,[]])", TFrameTransport::ftWebSocket},
      {R"([-4294967000,[]])", TFrameTransport::ftWebSocket},
      {R"([3,"CS",4294967318,[]])", TFrameTransport::ftWebSocket},
      {R"([18446744073709551615,[]])", TFrameTransport::ftDataMQTT},
      {R"([3,"CS",24,[],4294967296,2,"p"])", TFrameTransport::ftMQTTCommand},
      {R"([3,"CS",24,[],1,"-2147483649","p"])", TFrameTransport::ftMQTTCommand},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frame);
    // Parse runs inside the macro as well, so a new row has to be valid JSON for the exception to
    // come from ClassifyFrame.
    EXPECT_THROW(ClassifyFrame(Parse(c.frame), c.transport), EJsonConvertError);
  }
}

// ----- Builders -----

TEST(FrameBuilders, ShellsCopyTheirDataAndAddTheUserIdOnlyWhenGiven) {
  EXPECT_EQ(Text(TMyProtocols::NewCmdJA(20)), "[20,[]]");
  // Without data an empty array is still put in, which keeps the user id in third place and the
  // data in second.
  EXPECT_EQ(Text(TMyProtocols::NewCmdJA(20, nullptr, "u1")), R"([20,[],"u1"])");
  EXPECT_EQ(Text(TMyProtocols::NewCmdChannelSubscribeJA("CS", 0)), R"([1,"CS",0,[]])");
  EXPECT_EQ(Text(TMyProtocols::NewCmdChannelUnsubscribeJA("CS", 0)), R"([2,"CS",0,[]])");

  TJsonArray data = Parse("[1,2]");
  const TJsonArray frame = TMyProtocols::NewCmdChannelPublishJA("CD", 192, &data);
  // Changes the source after the frame was built. The frame must still show [1,2], so a caller may
  // reuse or change its array at once; the extended frame further down is built later and shows
  // [1,2,3].
  data.push_back(3);
  EXPECT_EQ(Text(frame), R"([3,"CD",192,[1,2]])");

  // A JSON string given as data is replaced by an empty array, just like a null pointer.
  // ClassifyFrame raises on a data element that is not an array, so passing the string on would
  // give a frame the receiver refuses.
  const TJsonArray notAnArray = "text";
  EXPECT_EQ(Text(TMyProtocols::NewCmdJA(26, &notAnArray)), "[26,[]]");

  EXPECT_EQ(Text(TMyProtocolsJA::NewCmdChannelPublishJAEx("T", 5, &data, 7, -1, "p")),
            R"([3,"T",5,[1,2,3],7,-1,"p"])");
  EXPECT_EQ(Text(TMyProtocolsJA::NewCmdJA(20)), "[20,[]]");
}

TEST(FrameBuilders, ChannelIds) {
  using P = TMyProtocolsEx;
  struct Case {
    std::string id;
    const char* expected;
  };
  // The separator is part of the id and not the same everywhere: some prefixes take "|", others
  // "/", and the user id is joined to its device type with "_". The ids for all stocks are the
  // bare prefix or a fixed path. Ids are compared exactly, so a changed separator names a
  // different channel.
  const Case kCases[] = {
      {P::ChannelIdRealtimeStock("005930"), "RS|005930"},
      {P::ChannelIdFastCheData("005930"), "FC|005930"},
      {P::ChannelIdSlowCheData("005930"), "SC|005930"},
      {P::ChannelIdFastCheDataAll(), "FC"},
      {P::ChannelIdSlowCheDataAll(), "SC"},
      {P::ChannelIdFastCheData2(), "/sise/fast/"},
      {P::ChannelIdSlowCheData2(), "/sise/slow/"},
      {P::ChannelIdDayMA("000660"), "DA|000660"},
      {P::ChannelIdNewHighPriceData("000660"), "NH|000660"},
      {P::ChannelIdPrevDayCandle("000660"), "PC|000660"},
      {P::ChannelIdDailySP("000660"), "SD/000660"},
      {P::ChannelIdSPDetail("000660"), "SP/000660"},
      {P::ChannelIdExtChart("000660"), "ECH/000660"},
      {P::ChannelIdUserId("u01", TDeviceTypeHelper::ToText(TDeviceType::dtPC)), "UID|u01_PC"},
      {P::ChannelId("A", "B", "-"), "A-B"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.id, c.expected);
}

// The dates rise with day and all four prices are equal, so a test can read any price slot of the
// candle and find the value it passed in.
TDayCandle Candle(int day, int close) {
  TDayCandle candle;
  candle.Update(45000.0 + day, close, close, close, close, 10, 20);
  return candle;
}

TEST(FrameBuilders, DayCandlesTakeTheNewestOldestFirst) {
  std::vector<TDayCandle> candles;
  for (int i = 1; i <= 5; ++i) candles.push_back(Candle(i, i * 100));
  struct Case {
    int maxCount;
    std::vector<int> closes;
  };
  // With five candles, a count of 3 drops the two oldest and gives 300, 400, 500 in their original
  // order. A count above five gives all there are, and 0 or a negative count gives an empty list
  // inside a normal frame.
  const Case kCases[] = {{3, {300, 400, 500}}, {5, {100, 200, 300, 400, 500}},
                         {9, {100, 200, 300, 400, 500}}, {0, {}}, {-1, {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.maxCount);
    const TJsonArray frame = TMyProtocolsEx::NewCmdDayCandles("005930", &candles, c.maxCount);
    ASSERT_EQ(frame[0], ProtoCmd::kDayCandles);
    EXPECT_EQ(frame[1][0], "005930");
    const TJsonArray& points = frame[1][1];
    // Asserted rather than expected, since the loop below indexes points by the expected count and
    // would run past the end of a shorter list.
    ASSERT_EQ(points.size(), c.closes.size());
    for (size_t i = 0; i < c.closes.size(); ++i) EXPECT_EQ(points[i][4], c.closes[i]);
  }
  // A missing vector differs from an empty selection: the whole frame is null, not a frame with no
  // points.
  EXPECT_TRUE(TMyProtocolsEx::NewCmdDayCandles("005930", nullptr, 3).is_null());
}

// A null result means there is nothing to send, so callers have to test for it before they pass
// the frame on. The rule is not general: the rank changes below and the stock SP item update,
// [130,[]], still give a frame when their record is missing.
TEST(FrameBuilders, BuildersOfRecordsGiveNoFrameWithoutTheRecord) {
  using P = TMyProtocolsEx;
  EXPECT_TRUE(P::NewCmdDayCandle("1", nullptr).is_null());
  EXPECT_TRUE(P::NewCmdPrevDayCandle("1", nullptr, 5).is_null());
  EXPECT_TRUE(P::NewCmdChannelPrevDayCandle("1", nullptr).is_null());
  EXPECT_TRUE(P::NewCmdStockItemChange(TItemChangeType::icAdd, "1", nullptr).is_null());
  EXPECT_TRUE(P::NewCmdChannelStockItemChange(TItemChangeType::icAdd, "1", nullptr).is_null());
  EXPECT_TRUE(P::NewCmdSPItemChange(TItemChangeType::icAdd, nullptr).is_null());
  EXPECT_TRUE(P::NewCmdChannelSPItemChange(TItemChangeType::icAdd, nullptr).is_null());
  EXPECT_TRUE(P::NewCmdChannelSPItems(nullptr).is_null());
  EXPECT_TRUE(P::NewCmdChannelStockItems(nullptr).is_null());
  EXPECT_TRUE(P::NewCmdChannelDayMAItemChange("1", TItemChangeType::icAdd, nullptr).is_null());
  // The rank changes put an empty item array instead.
  EXPECT_EQ(Text(P::NewCmdChannelCRRankLogicItemChange("1", TItemChangeType::icRemove, nullptr)),
            R"([3,"LCR",214,["1",2,[]]])");
  EXPECT_EQ(Text(P::NewCmdChannelVolRankLogicItemChange("1", TItemChangeType::icAdd, nullptr)),
            R"([3,"LVL",217,["1",0,[]]])");
}

// A command frame is [code,[arguments]], and an optional argument left out shortens the inner
// array: NewCmdDataItemsReq gives [242,0] without a request list and [242,0,["A","B"]] with one.
// The change types go out as numbers: add 0, update 1, remove 2.
TEST(FrameBuilders, CommandFramesByCode) {
  using P = TMyProtocolsEx;
  const TJsonArray item = Parse(R"(["005930",1])");
  const TJsonArray req = Parse(R"(["A","B"])");
  Data::Types::TSPData sp;
  sp.S = "005930";
  sp.F = 1;
  Data::Types::TNetCheData che =
      Data::Types::TNetCheData::Create("005930", 0, 1, 3, 1, 2, 100, 200);
  Data::Types::TMarketStatusData status;
  status.Update(Data::Types::TMarketStatus::msOpen, 3, true, 0);
  struct Case {
    std::string frame;
    // A std::string and not a literal, because some rows are put together from the record's own
    // ToJA text. Those rows pin the frame around the record, not the fields inside it.
    std::string expected;
  };
  const Case kCases[] = {
      {Text(P::NewCmdDayCandlesReq("005930")), R"([54,["005930"]])"},
      {Text(P::NewCmdDayCandleMiniReq("005930", 20)), R"([56,["005930",20]])"},
      {Text(P::NewCmdPrevDayCandleReq("005930")), R"([80,["005930"]])"},
      {Text(P::NewCmdDataItemsReq(242, 0, nullptr)), "[190,[242,0]]"},
      {Text(P::NewCmdDataItemsReq(242, 0, &req)), R"([190,[242,0,["A","B"]]])"},
      {Text(P::NewCmdDataItems(10, &item)), R"([192,[10,["005930",1]]])"},
      {Text(P::NewCmdDataItemReq(16, "005930", 1)), R"([194,[16,"005930",1]])"},
      {Text(P::NewCmdDataItemChange(136, "", TItemChangeType::icAdd, &item)),
       R"([196,[136,"",0,["005930",1]]])"},
      {Text(P::NewCmdDataItem(16, "x", &item, 4)), R"([198,[16,"x",["005930",1],4]])"},
      {Text(P::NewCmdSPLogicItemChange("005930", TItemChangeType::icUpdate, &item)),
       R"([154,["005930",1,["005930",1]]])"},
      {Text(P::NewCmdValueChange("x", 1, &item)), R"([220,["x",1,["005930",1]]])"},
      {Text(P::NewCmdTerminateApp("bye")), R"([260,["bye"]])"},
      {Text(P::NewCmdWhiteCL({"1", "2"})), R"([102,["1","2"]])"},
      {Text(P::NewCmdStockSPItemUpdate("005930", nullptr)), "[130,[]]"},
      {Text(P::NewCmdSPItemChange(TItemChangeType::icRemove, &sp)),
       "[34,[2,\"005930\"," + Text(sp.ToJA()) + "]]"},
      {Text(P::NewCmdCheData(che)), "[40," + Text(che.ToJA()) + "]"},
      {Text(P::NewCmdMarketStatusData(status)), "[172," + Text(status.ToJA()) + "]"},
      {Text(P::NewCmdDayMAItemsReq()), "[60,[]]"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.frame, c.expected);
}

// Each frame is read back by ClassifyFrame instead of being compared as text, so the rows check
// where a message goes and under which code, while its data is mostly left open.
// NewCmdChannelFastCheData shows that the channel can come from the record: the code 005930 in che
// gives FC|005930.
TEST(FrameBuilders, PublishFramesGoOnTheirChannels) {
  using P = TMyProtocolsEx;
  const TJsonArray items = Parse("[[1],[2]]");
  Data::Types::TNetCheData che = Data::Types::TNetCheData::Create("005930", 0, 1, 3, 1, 2, 1, 2);
  Data::Types::TFinanceData finance;
  const TDayCandle candle = Candle(1, 100);
  struct Case {
    TJsonArray frame;
    const char* channelId;
    // Needed beside the channel id, because channels are shared: CS carries 22, 24, 130, 172 and
    // 220, and RS|1 carries both 90 and 92. A receiver can tell these apart only by this code.
    int dataCmd;
  };
  const Case kCases[] = {
      {P::NewCmdChannelStockItems(&items), "CS", 22},
      {P::NewCmdChannelStockItemChange(TItemChangeType::icAdd, "1", &items), "CS", 24},
      {P::NewCmdChannelSPItems(&items), "CP", 32},
      {P::NewCmdChannelFastCheData(che), "FC|005930", 40},
      {P::NewCmdChannelSlowCheData(che), "SC|005930", 40},
      {P::NewCmdChannelFastCheData2(che), "/sise/fast/", 40},
      {P::NewCmdChannelSlowCheData2(che), "/sise/slow/", 40},
      {P::NewCmdChannelDayMAItemChange("1", TItemChangeType::icAdd, &items), "DA|1", 64},
      {P::NewCmdChannelNewHighPriceData("1", {}), "NH|1", 70},
      {P::NewCmdChannelPrevDayCandle("1", &candle), "PC|1", 82},
      {P::NewCmdChannelFinanceData("1", finance), "RS|1", 90},
      {P::NewCmdChannelStockFinanceData("1", {}), "RS|1", 92},
      {P::NewCmdChannelStockSPItemUpdate("1", nullptr), "CS", 130},
      {P::NewCmdChannelStockGoldenCrossDataUpdate("1", {}), "CD", 140},
      {P::NewCmdChannelStockDeadCrossDataUpdate("1", {}), "CD", 142},
      {P::NewCmdChannelSPLogicItemChange("1", TItemChangeType::icAdd, &items), "LSP", 154},
      {P::NewCmdChannelVPLogicItemChange("1", TItemChangeType::icAdd, &items), "LVP", 164},
      {P::NewCmdChannelMarketStatusData({}), "CS", 172},
      {P::NewCmdChannelDataItems(10, &items), "CD", 192},
      {P::NewCmdChannelDataItemChange(10, "1", TItemChangeType::icAdd, &items), "CD", 196},
      {P::NewCmdChannelStockThemes(&items), "ST", 202},
      {P::NewCmdChannelValueChange("1", 1, &items), "CS", 220},
      {P::NewCmdChannelTerminateApp("bye"), "SYS", 260},
      {P::NewCmdChannelMarketTimeType(Data::Types::TMarketTimeType::mtOpen, 46000.5, {}), "SYS",
       340},
  };
  for (const Case& c : kCases) {
    // The rows have no name, so the frame's text is what identifies a failing one.
    SCOPED_TRACE(Text(c.frame));
    const TFrameParts parts = ClassifyFrame(c.frame, TFrameTransport::ftWebSocket);
    ASSERT_EQ(parts.Kind, TFrameKind::fkChannel);
    EXPECT_EQ(parts.Cmd, ProtoCmd::kChannelPublish);
    EXPECT_EQ(parts.ChannelId, c.channelId);
    EXPECT_EQ(parts.DataCmd, c.dataCmd);
  }
  // The forms the client's readers take: the code first for 90, the text alone for 260.
  const TJsonArray financeFrame = P::NewCmdChannelFinanceData("1", finance);
  // Element 3 of a channel frame is its data, so this is the first value that a reader of 90 finds
  // there.
  EXPECT_EQ(financeFrame[3][0], "1");
  EXPECT_EQ(Text(P::NewCmdChannelTerminateApp("bye")), R"([3,"SYS",260,["bye"]])");
}

TEST(FrameDateTimes, KeepTheirMilliseconds) {
  const platform::TDateTime utc = platform::EncodeDateTime(2026, 1, 5, 9, 0, 0, 5);
  // FrameDateTimeText takes local time and writes UTC. Starting from a fixed UTC moment and
  // converting it first makes the expected text the same in every time zone the test runs in.
  const platform::TDateTime local = platform::UniversalToLocal(utc);
  const std::string text = FrameDateTimeText(local);
  EXPECT_EQ(text, "2026-01-05T09:00:00.005Z");
  // Read back (as the readers of 331 and 340 do), 5 ms stay 5 ms.
  const platform::TDateTime back = JsonToDateTime(TJsonArray(text));
  // Compares the decoded parts and not the raw values, so a rounding difference too small to show
  // in the parts does not fail the test.
  EXPECT_EQ(platform::DecodeDateTime(back), platform::DecodeDateTime(local));
}

TEST(FrameText, InvalidUtf8IsReplacedNotRaised) {
  TJsonArray data = TJsonArray::array();
  // The bytes 0xFF and 0xFE cannot occur in UTF-8, and the JSON library by default throws when it
  // has to write such a string.
  data.push_back(std::string("\xff\xfe"));
  std::string text;
  EXPECT_NO_THROW(text = Text(TMyProtocols::NewCmdJA(230, &data)));
  // A search that may match only at position 0, which makes it a test of the prefix. What stands
  // in for the two bytes is left open.
  EXPECT_EQ(text.rfind("[230,[\"", 0), 0u);
}

// ----- The channel registry -----

TEST(ClientChannel, KeepsIdsOnceAndCaseSensitive) {
  TClientChannel channels;
  std::vector<std::string> changes;
  // Writes each change as + or - and the id, so one list shows which calls were reported and in
  // what order.
  channels.SetOnChange([&](const std::string& id, TClientChannelChangeAction action) {
    changes.push_back((action == TClientChannelChangeAction::caAdd ? "+" : "-") + id);
  });
  channels.Add("CS");
  channels.Add("CS");
  channels.Add("cs");
  // Removing an id that is not there, like adding CS a second time above, changes nothing and must
  // not reach the callback.
  channels.Remove("XX");
  EXPECT_TRUE(channels.Exists("CS"));
  EXPECT_TRUE(channels.Exists("cs"));
  EXPECT_EQ(channels.Count(), 2);
  channels.Remove("CS");
  EXPECT_FALSE(channels.Exists("CS"));
  channels.Add("CD");
  // The list holds cs and CD at this point. Clear reports each id it removes, the newest first,
  // which gives -CD and then -cs at the end of the expected changes.
  channels.Clear();
  EXPECT_EQ(channels.Count(), 0);
  EXPECT_EQ(changes, (std::vector<std::string>{"+CS", "+cs", "-CS", "+CD", "-CD", "-cs"}));
}

TEST(ClientChannel, IteratesNewestFirstDropsIdsThatRaiseAndStopsOnRequest) {
  TClientChannel channels;
  for (const char* id : {"A", "B", "C", "D"}) channels.Add(id);
  std::vector<std::string> seen;
  channels.Iterate([&](const std::string& id, bool&) {
    seen.push_back(id);
    // The exception must stay inside Iterate: the id being visited is dropped and the walk goes on
    // with B and A. Going from the newest to the oldest means that a removal shifts only entries
    // already visited.
    if (id == "C") throw std::runtime_error("refused");
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"D", "C", "B", "A"}));
  // List gives the ids in the order they were added, the reverse of the walk.
  EXPECT_EQ(channels.List(), (std::vector<std::string>{"A", "B", "D"}));

  seen.clear();
  channels.Iterate([&](const std::string& id, bool& stop) {
    seen.push_back(id);
    // The flag is looked at after each call, so B itself is still visited and A is not. C is
    // missing because the first walk removed it.
    stop = id == "B";
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"D", "B"}));
  // An empty callback is allowed; the call has to return without raising.
  channels.Iterate(nullptr);
}

}  // namespace
