/*
 * Checks the script texts that drive the messenger's web page: adding a message, deleting one, and
 * calling a function with one text. The first two carry a JSON object as Base64 inside their
 * quotes, so the cases cut that part out, decode it and compare the JSON. The fixture registers
 * one stock with the shared parser before each case, because a stock name in a message body is
 * expected to come out as a link.
 */
#include "app/client/messenger/messenger_page_calls.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/client/messenger/messenger_utils.h"
#include "app/foundation/data/stock_parser.h"
#include "platform/date_time.h"
#include "platform/singletons.h"

namespace {

class MessengerPageCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetForTesting();
    Shared::Module::StockParser::StockParser().AddStockData("005930", "삼성전자");
  }
  void TearDown() override { platform::ResetForTesting(); }

  static TMessengerMsg Msg() {
    TMessengerMsg msg;
    msg.InfoData.MsgId = (int64_t{1} << 32) + 5;  // beyond 32 bits
    msg.InfoData.CpId = "CP1";
    msg.InfoData.ChId = "E1";
    msg.InfoData.MsgType = TMessengerMsgType::mtExpert;
    // Quotes in the title would end the quoted argument of the script if they went in as they are;
    // in Base64 they cannot appear.
    msg.MsgData.Title = "제목 'quoted'";
    // Holds the stock's name as plain text and its code inside a link. The name is to be linked,
    // while the address and the text of the existing link stay as they are.
    msg.MsgData.Body = R"(삼성전자를 <a href="https://x.example/005930">005930</a> 보세요)";
    msg.MsgData.Date = platform::EncodeDateTime(2026, 12, 16, 9, 5, 0, 0);
    return msg;
  }
  // The object inside an addMsg call.
  static nlohmann::ordered_json ObjectOf(const std::string& script) {
    // The Base64 alphabet has no single quote, so the first two quotes in the script enclose the
    // whole object.
    const size_t open = script.find('\'');
    const size_t close = script.find('\'', open + 1);
    return nlohmann::ordered_json::parse(
        DecodeBase64Text(script.substr(open + 1, close - open - 1)));
  }
};

TEST_F(MessengerPageCallsTest, TheMessageObjectCarriesWhatThePageShowsInItsOrder) {
  const platform::TDateTime today = platform::EncodeDateTime(2026, 12, 16, 15, 0, 0, 0);
  const std::string script = AddMsgScript(Msg(), "http://h/xp-E1.png", true, today);
  EXPECT_EQ(script.rfind("tavuMsg.addMsg('", 0), 0u);
  EXPECT_EQ(script.substr(script.size() - 5), "', 1)");
  const auto object = ObjectOf(script);
  // The message is of the same day as "today", so its date shrinks to 09:05. The stock tag is
  // escaped, but the link stays markup.
  EXPECT_EQ(object.dump(),
            R"({"info":{"cpId":"CP1","chId":"E1","msgId":4294967301,"msgType":1},)"
            R"("msg":{"msgTitle":"제목 'quoted'","msgBody":"&lt;stocklink sc=&quot;005930&quot;)"
            R"(&gt;삼성전자&lt;/stocklink&gt;를 <a href=\"https://x.example/005930\">005930</a> )"
            R"(보세요","msgIcon":"http://h/xp-E1.png","msgDate":"09:05"}})");

  TMessengerMsg full = Msg();
  full.OGTagData.URL = "https://news.example/1";
  full.OGTagData.Title = "뉴스";
  full.ImageData.ImageUrl = "http://h/img/1.png";
  full.PDFData.URL = "http://h/doc.pdf";
  full.PDFData.IsIntLink = true;
  const platform::TDateTime tomorrow = today + 1;
  const auto fullObject = ObjectOf(AddMsgScript(full, "", false, tomorrow));
  EXPECT_EQ(fullObject["msg"]["msgDate"], "2026-12-16 09:05");
  EXPECT_EQ(fullObject["og"]["ogURL"], "https://news.example/1");
  EXPECT_EQ(fullObject["og"]["ogTitle"], "뉴스");
  EXPECT_EQ(fullObject["img"]["imgURL"], "http://h/img/1.png");
  EXPECT_EQ(fullObject["pdf"]["pdfDesc"], "http://h/doc.pdf");  // no title: the address
  EXPECT_EQ(fullObject["pdf"]["pdfIsIntLink"], true);
  // An ordered_json keeps the order of insertion, so this compares the order in which the parts
  // were written.
  std::vector<std::string> keys;
  for (const auto& [key, value] : fullObject.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"info", "msg", "og", "img", "pdf"}));
}

TEST_F(MessengerPageCallsTest, ADeletionNamesTheWholeMessageId) {
  // 2^33 cut down to 32 bits would be 0, so a narrowed id cannot pass.
  const std::string script = DelMsgScript("CP1", "E1", int64_t{1} << 33);
  ASSERT_EQ(script.rfind("tavuMsg.delMsg(\"", 0), 0u);
  // The opening tavuMsg.delMsg(" is 16 characters long, and the last 3 close the call.
  const std::string base64 = script.substr(16, script.size() - 16 - 3);
  EXPECT_EQ(DecodeBase64Text(base64), R"({"cpId":"CP1","chId":"E1","msgId":8589934592})");
}

TEST_F(MessengerPageCallsTest, AddressesGoIntoScriptsAsEscapedLiterals) {
  // A quote inside the text must stay inside the literal, hence the backslash before it. The last
  // case is U+2028, which older JavaScript engines take for a line end within a string.
  const struct {
    const char* text;
    const char* script;
  } kCases[] = {
      {"http://h/a.png", R"(f("http://h/a.png");)"},
      {R"(x");alert(1);(")", R"(f("x\");alert(1);(\"");)"},
      {"a\\b\n</script>", R"(f("a\\b\n</script>");)"},
      {"\xE2\x80\xA8", R"(f("\u2028");)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ScriptCallWithText("f", c.text), c.script);
  }
}

}  // namespace
