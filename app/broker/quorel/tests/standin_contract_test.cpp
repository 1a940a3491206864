// The stand-in broker library as any caller sees it through its exports (the binding of the
// program and the automation server's binding alike): notices are posted, never sent inside a
// call; text getters take their sizes in bytes and answer a positive code when they wrote; the
// notice block carries the id at byte 12; error texts are asked by request id or by code.

#include <gtest/gtest.h>

#include <cstring>

#include "app/broker/quorel/engine/quorel_api.h"
#include "platform/files.h"
#include "platform/text.h"
#include "testing/quorel/quorel_test_support.h"

namespace {

namespace Api = OpenApi::Libs::Quorel::Dll::Api;
using platform::HWND;

// One window message as a test sees it afterwards. The text and the request id are copied out
// while the message is handled, so assertions made after Run() need not follow the pointer in
// lParam.
struct Received {
  platform::UINT msg = 0;
  int64_t wParam = 0;
  int64_t lParam = 0;
  std::string text;  // 2026: the notice text; 2030/2031: the id of the block
  int32_t blockReqId = 0;
};

// Loads the library afresh for each test and gives it a window whose messages end up in received_.
// A test calls an export, runs the loop with Run(), then filters what arrived with Of(). Checks
// made before Run() show what the call did by itself.
class StandinTest : public quorel_test::QuorelFixture {
 protected:
  void SetUp() override {
    QuorelFixture::SetUp();
    module_ = platform::Module::Load(ApiFolder() / "libQuorelAPI.so");
    ASSERT_TRUE(module_);
// One spelling serves three purposes: the member to fill, its signature type with a T in front,
// and the export looked up as a string. A new binding therefore needs all three to agree, as
// QZA_Login does with Api::TQZA_Login and "QZA_Login".
#define BIND(name) name = module_->Bind<Api::T##name>(#name)
    BIND(QZA_Initial);
    BIND(QZA_Login);
    BIND(QZA_Request);
    BIND(QZA_SetTRFieldString);
    BIND(QZA_SetTRFieldLong);
    BIND(QZA_SetTRInfo);
    BIND(QZA_GetTRFieldString);
    BIND(QZA_GetTRFieldLong);
    BIND(QZA_GetTRFieldByte);
    BIND(QZA_GetTRFieldAttr);
    BIND(QZA_GetFieldString);
    BIND(QZA_GetRowCount);
    BIND(QZA_GetRowCountByReqID);
    BIND(QZA_GetFieldStringByReqID);
    BIND(QZA_ReleaseData);
    BIND(QZA_GetAccount);
    BIND(QZA_GetErrorMessage);
    BIND(QZA_RegistAuto);
    BIND(QZA_UnregistAutoWithKey);
    BIND(QZA_GetLastError);
#undef BIND
    // The handler captures this, so the window must not outlive the fixture; TearDown frees it
    // before the base class cleans up.
    window_ = platform::AllocateHWnd([this](platform::WindowMessage& m) { OnMessage(m); });
  }
  void TearDown() override {
    platform::DeallocateHWnd(window_);
    QuorelFixture::TearDown();
  }

  void OnMessage(platform::WindowMessage& m) {
    Received r{m.Msg, static_cast<int64_t>(m.WParam), m.LParam, {}, 0};
    // The 2026 text is read as UTF-16 whatever wide_ says; wide_ matters just for the id in a
    // notice block.
    if (m.Msg == 2026 && m.LParam) {
      r.text = platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(m.LParam));
    }
    if ((m.Msg == 2030 || m.Msg == 2031) && m.LParam) {
      const auto* block = reinterpret_cast<const QZA_NOTICE_BLOCK*>(m.LParam);
      r.blockReqId = block->nReqId;
      // The block has a wide and a narrow id member, and nothing read here tells which one was
      // filled. wide_ must already match the form in use, or the id is read from the wrong member.
      r.text = wide_ ? platform::Utf16ToUtf8(block->szWideId) : std::string(block->szAnsiId);
      // The getter names a feed, not a notice, so the byte is read while its own notice is being
      // handled. After Run() two notices of feed 70 could no longer be told apart.
      if (m.Msg == 2031 && r.text == "70") {
        uint8_t kind = 0;
        // The return code is not looked at: if nothing is written, kind stays 0 and the zero byte
        // in fills_ fails the comparison with '1' and '4'.
        QZA_GetTRFieldByte(u"70", u"OutBlock1", u"gubun48", &kind, 0);
        fills_.push_back(static_cast<char>(kind));
      }
    }
    received_.push_back(r);
  }

  // Initialises the library, signs in the built-in user and delivers the login notices, then
  // empties received_ so that a test counts the notices it caused itself. It also sets wide_ from
  // the unicode argument, so a test that needs another reading must change wide_ after this call.
  void SignIn(int unicode = 1) {
    wide_ = unicode != 0;
    ASSERT_EQ(QZA_Initial(u"simul.test", window_, u"", 2024, unicode), 1000);
    ASSERT_EQ(QZA_Login(window_, u"demo01", u"demo1234", u""), 1000);
    Run();
    received_.clear();
  }

  // Returns copies in order of arrival, so a result kept in a variable does not grow when later
  // notices come in.
  std::vector<Received> Of(platform::UINT msg) const {
    std::vector<Received> out;
    for (const Received& r : received_) {
      if (r.msg == msg) out.push_back(r);
    }
    return out;
  }

  // The function pointers below are bound from this module and can be called only while it stays
  // loaded.
  std::unique_ptr<platform::Module> module_;
  HWND window_ = nullptr;
  bool wide_ = true;
  std::vector<Received> received_;
  // The gubun48 bytes of the feed 70 notices, in order of arrival. SignIn does not empty it.
  std::vector<char> fills_;
  Api::TQZA_Initial* QZA_Initial = nullptr;
  Api::TQZA_Login* QZA_Login = nullptr;
  Api::TQZA_Request* QZA_Request = nullptr;
  Api::TQZA_SetTRFieldString* QZA_SetTRFieldString = nullptr;
  Api::TQZA_SetTRFieldLong* QZA_SetTRFieldLong = nullptr;
  Api::TQZA_SetTRInfo* QZA_SetTRInfo = nullptr;
  Api::TQZA_GetTRFieldString* QZA_GetTRFieldString = nullptr;
  Api::TQZA_GetTRFieldLong* QZA_GetTRFieldLong = nullptr;
  Api::TQZA_GetTRFieldByte* QZA_GetTRFieldByte = nullptr;
  Api::TQZA_GetTRFieldAttr* QZA_GetTRFieldAttr = nullptr;
  Api::TQZA_GetFieldString* QZA_GetFieldString = nullptr;
  Api::TQZA_GetRowCount* QZA_GetRowCount = nullptr;
  Api::TQZA_GetRowCountByReqID* QZA_GetRowCountByReqID = nullptr;
  Api::TQZA_GetFieldStringByReqID* QZA_GetFieldStringByReqID = nullptr;
  Api::TQZA_ReleaseData* QZA_ReleaseData = nullptr;
  Api::TQZA_GetAccount* QZA_GetAccount = nullptr;
  Api::TQZA_GetErrorMessage* QZA_GetErrorMessage = nullptr;
  Api::TQZA_RegistAuto* QZA_RegistAuto = nullptr;
  Api::TQZA_UnregistAutoWithKey* QZA_UnregistAutoWithKey = nullptr;
  Api::TQZA_GetLastError* QZA_GetLastError = nullptr;
};

TEST_F(StandinTest, LoginNoticesArePostedAfterTheCall) {
  ASSERT_EQ(QZA_Initial(u"simul.test", window_, u"", 2024, 1), 1000);
  ASSERT_EQ(QZA_Login(window_, u"demo01", u"demo1234", u""), 1000);
  // Both calls have returned and the window has still seen nothing; the notices appear once Run()
  // works through the queue.
  EXPECT_TRUE(received_.empty());
  Run();
  const auto system = Of(2026);
  ASSERT_EQ(system.size(), 5u);
  EXPECT_EQ(system[0].wParam, 27);
  EXPECT_EQ(system[0].text, "로그인을 시작합니다.");  // lParam points to the notice text
  ASSERT_EQ(Of(2027).size(), 1u);
  EXPECT_EQ(Of(2027)[0].wParam, 2);
  // The login result comes after all five system notices, so a caller that waits for 2027 has seen
  // them by then.
  EXPECT_EQ(received_.back().msg, 2027u);
}

TEST_F(StandinTest, TheDataNoticeBlockCarriesTheDsoIdInTheInitialisedForm) {
  struct Case {
    int unicode;
    int form;
  };
  // Case{1, 0} reads the wide id and Case{0, 0} the narrow one. Case{1, 2} initialises with
  // unicode on and still gets a narrow id, so the unicode argument alone does not settle the form.
  for (const Case c : {Case{1, 0}, Case{0, 0}, Case{1, 2}}) {
    SCOPED_TRACE(c.unicode * 10 + c.form);
    sim_.SetIdTextForm(c.form);
    SignIn(c.unicode);
    // This has to follow SignIn, which has just set wide_ from the unicode argument. For Case{1,
    // 2} SignIn leaves true and this line turns it into false; for the other two the value stays
    // the same.
    wide_ = c.form == 2 ? false : c.unicode != 0;
    QZA_SetTRFieldString(u"300001", u"InBlock1", u"jongcode", u"111110", 0);
    const int reqId = QZA_Request(window_, u"300001", 1, -1);
    // Request ids lie above 1000, the value other calls return on success, so the two cannot be
    // confused.
    ASSERT_GT(reqId, 1000);
    EXPECT_TRUE(Of(2030).empty());
    Run();
    // SignIn empties received_ on each pass, so the count is one in every case and does not add up
    // over the three.
    ASSERT_EQ(Of(2030).size(), 1u);
    EXPECT_EQ(Of(2030)[0].wParam, reqId);
    EXPECT_EQ(Of(2030)[0].text, "300001");
    EXPECT_EQ(Of(2030)[0].blockReqId, reqId);
  }
}

TEST_F(StandinTest, TextGettersTakeBytesAndAnswerPositiveWhenWritten) {
  SignIn();
  char16_t buffer[128];
  std::memset(buffer, 0, sizeof(buffer));
  EXPECT_EQ(QZA_GetAccount(0, buffer, 256), 1000);
  EXPECT_EQ(platform::Utf16ToUtf8(buffer), "201234567801");
  // The buffer is filled with a pattern first, so that a unit the getter leaves alone can be
  // recognised as 0xABAB.
  std::memset(buffer, 0xAB, sizeof(buffer));
  // The size is in bytes: 8 bytes hold four char16_t, which leaves "201" and the terminator in
  // buffer[0] to buffer[3]. Passing a count of characters would cut the text to half of what fits.
  EXPECT_EQ(QZA_GetAccount(0, buffer, 8), 1000);  // three characters and the terminator
  EXPECT_EQ(platform::Utf16ToUtf8(buffer), "201");
  EXPECT_EQ(buffer[4], 0xABAB);  // nothing beyond the size
  // A code without a text gives 0, not 1000, so callers can tell a missing text from a written
  // one.
  EXPECT_EQ(QZA_GetErrorMessage(4444, buffer, 256), 0);
  EXPECT_EQ(QZA_GetErrorMessage(104, buffer, 256), 1000);
  EXPECT_EQ(platform::Utf16ToUtf8(buffer), "응답 시간이 초과되었습니다.");
}

TEST_F(StandinTest, AnErrorTextIsAskedByRequestIdOrByCode) {
  SignIn();
  // The scripted outcome must be in place before the request is made. It names a message and no
  // code, and the notice below arrives with code 201.
  sim_.Script("300001", R"({"result": "error", "message": "조회 한도 초과"})");
  const int reqId = QZA_Request(window_, u"300001", 1, -1);
  Run();
  ASSERT_EQ(Of(2029).size(), 1u);
  // The failing request still returned an id; the failure comes later as a 2029 notice with that
  // id in wParam and the code in lParam.
  EXPECT_EQ(Of(2029)[0].wParam, reqId);
  EXPECT_EQ(Of(2029)[0].lParam, 201);
  char16_t buffer[256] = {};
  // The same export takes either number. The request id gives the message scripted for this one
  // request, while 201 gives the general text of the code.
  EXPECT_EQ(QZA_GetErrorMessage(reqId, buffer, sizeof(buffer)), 1000);
  EXPECT_EQ(platform::Utf16ToUtf8(buffer), "조회 한도 초과");
  EXPECT_EQ(QZA_GetErrorMessage(201, buffer, sizeof(buffer)), 1000);
  EXPECT_EQ(platform::Utf16ToUtf8(buffer), "요청이 실패하였습니다.");
}

TEST_F(StandinTest, ReplyFieldsAreReadUnderTheDsoIdAndByRequestIdUntilReleased) {
  SignIn();
  const int reqId = QZA_Request(window_, u"300008", 1, -1);
  Run();
  // Starting from -1 lets the test tell a value that was written from a variable left untouched,
  // which the unknown field below relies on.
  int32_t price = -1;
  EXPECT_EQ(QZA_GetTRFieldLong(u"300008", u"OutBlock1", u"curjuka", &price, 0), 1000);
  EXPECT_EQ(price, 71000);
  uint8_t attr = 0;
  EXPECT_EQ(QZA_GetTRFieldAttr(u"300008", u"OutBlock1", u"lowjuka", &attr, 0), 1000);
  EXPECT_EQ(attr, 5);
  price = -1;
  EXPECT_NE(QZA_GetTRFieldLong(u"300008", u"OutBlock1", u"nosuchfield", &price, 0), 1000);
  EXPECT_EQ(price, -1);  // not written
  char16_t buffer[64] = {};
  // QZA_GetFieldString takes a field name but no DSO id or block; it reads from the pair chosen
  // here, so this call must come first.
  EXPECT_EQ(QZA_SetTRInfo(u"300008", u"OutBlock4"), 1000);
  EXPECT_EQ(QZA_GetFieldString(u"time", buffer, sizeof(buffer), 0), 1000);
  EXPECT_EQ(platform::Utf16ToUtf8(buffer), "10:15:30");
  EXPECT_EQ(QZA_GetRowCountByReqID(reqId, u"OutBlock1"), 1);
  EXPECT_EQ(QZA_GetFieldStringByReqID(reqId, u"OutBlock6", u"prevlastjuka", buffer,
                                      sizeof(buffer), 0),
            1000);
  EXPECT_EQ(platform::Utf16ToUtf8(buffer), "70500");
  EXPECT_EQ(QZA_ReleaseData(reqId), 1000);
  // Once released, the reply has no rows under its request id, and a second release of the same id
  // is refused.
  EXPECT_EQ(QZA_GetRowCountByReqID(reqId, u"OutBlock1"), 0);
  EXPECT_NE(QZA_ReleaseData(reqId), 1000);
}

// The built-in tables and feeds describe the scenario's first stock (111110 at 71 000). A stock
// that the demo universe adds (005930 at 70 000) is quoted, charted and fed at its own level, so
// that its base and limit prices agree with its price and change; the scenario's own stocks take
// the tables as written.
TEST_F(StandinTest, AStockOfTheUniverseIsQuotedAndFedAtItsOwnPriceLevel) {
  SignIn();
  // Reads one number and names the field if that fails. The check is an EXPECT because gtest's
  // ASSERT macros cannot be used in a function that returns a value.
  auto field = [&](const char16_t* id, const char16_t* block, const char16_t* name, int row = 0) {
    int32_t value = -1;
    EXPECT_EQ(QZA_GetTRFieldLong(id, block, name, &value, row), 1000)
        << platform::Utf16ToUtf8(name);
    return value;
  };
  struct Quote {
    const char16_t* code;
    int32_t price, base, upper, lower, change;
  };
  // The third row is the first moved down by 1000, the gap between 70000 and 71000. The base goes
  // from 70500 to 69500 and the limits from 91600 and 49400 to 90600 and 48400, while the change
  // stays 500 because both of its ends moved.
  for (const Quote& q : {Quote{u"111110", 71000, 70500, 91600, 49400, 500},
                         Quote{u"111120", 71000, 70500, 91600, 49400, 500},
                         Quote{u"005930", 70000, 69500, 90600, 48400, 500}}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(q.code));
    QZA_SetTRFieldString(u"300008", u"InBlock1", u"jongcode", q.code, 0);
    ASSERT_GT(QZA_Request(window_, u"300008", 1, -1), 1000);
    Run();
    EXPECT_EQ(field(u"300008", u"OutBlock1", u"curjuka"), q.price);
    EXPECT_EQ(field(u"300008", u"OutBlock1", u"standardjuka"), q.base);
    EXPECT_EQ(field(u"300008", u"OutBlock1", u"upjuka"), q.upper);
    EXPECT_EQ(field(u"300008", u"OutBlock1", u"downjuka"), q.lower);
    EXPECT_EQ(field(u"300008", u"OutBlock1", u"debi"), q.change);
    EXPECT_EQ(field(u"300008", u"OutBlock5", u"medohoka"), q.price + 100);
  }

  // The daily chart has no current price: it moves with the scenario's first stock's, its closes
  // written as texts too.
  QZA_SetTRFieldString(u"401001", u"InBlock1", u"jongcode", u"000000005930", 0);
  // The code is sent padded with zeros to twelve digits, and the prices expected below are still
  // those of 005930.
  ASSERT_GT(QZA_Request(window_, u"401001", 1, -1), 1000);
  Run();
  EXPECT_EQ(field(u"401001", u"OutBlock1", u"startjuka"), 69600);
  EXPECT_EQ(field(u"401001", u"OutBlock1", u"highjuka"), 70300);
  char16_t text[32] = {};
  EXPECT_EQ(QZA_GetTRFieldString(u"401001", u"OutBlock1", u"lastjuka", text, sizeof(text), 0),
            1000);
  EXPECT_EQ(platform::Utf16ToUtf8(text), "70000");

  // The execution feed, made over from 111110's: 71 100 up 600 becomes 70 100 up 600 over a base
  // of 69 500, with its limits.
  QZA_SetTRFieldString(u"11", u"InBlock1", u"jongcode", u"005930", 0);
  ASSERT_GT(QZA_RegistAuto(window_, u"11"), 1000);
  // One second of loop time is enough for one feed notice at the default pace; a longer run would
  // bring more and break the count below.
  Run(1000);
  ASSERT_EQ(Of(2031).size(), 1u);
  EXPECT_EQ(field(u"11", u"OutBlock1", u"curjuka"), 70100);
  EXPECT_EQ(field(u"11", u"OutBlock1", u"debi"), 600);
  EXPECT_EQ(field(u"11", u"OutBlock1", u"upjuka"), 90600);
  EXPECT_EQ(field(u"11", u"OutBlock1", u"downjuka"), 48400);
  EXPECT_EQ(QZA_GetTRFieldString(u"11", u"OutBlock1", u"jongcode", text, sizeof(text), 0), 1000);
  EXPECT_EQ(platform::Utf16ToUtf8(text), "005930");
}

TEST_F(StandinTest, AnAcceptedOrderIsAnsweredThenAcknowledgedAndFilledOnFeed70) {
  SignIn();
  ASSERT_GT(QZA_RegistAuto(window_, u"70"), 1000);
  ASSERT_GT(QZA_RegistAuto(window_, u"74"), 1000);
  // Fills the same input block for a buy (100001) and a sell (100002). The price is fixed at
  // 70000, which the deposit check below depends on.
  auto order = [&](const char16_t* dso, const char16_t* code, int qty) {
    QZA_SetTRFieldString(dso, u"InBlock1", u"acnt_aid", u"201234567801", 0);
    QZA_SetTRFieldString(dso, u"InBlock1", u"passwd", u"0000", 0);
    QZA_SetTRFieldString(dso, u"InBlock1", u"jong_code", code, 0);
    QZA_SetTRFieldLong(dso, u"InBlock1", u"order_cnt", qty, 0);
    QZA_SetTRFieldLong(dso, u"InBlock1", u"order_price", 70000, 0);
    return QZA_Request(window_, dso, 1, -1);
  };
  const int reqId = order(u"100001", u"111110", 3);
  ASSERT_GT(reqId, 1000);
  Run();
  ASSERT_EQ(Of(2030).size(), 1u);
  char16_t msg[128] = {};
  QZA_GetTRFieldString(u"100001", u"OutBlock1", u"msg", msg, sizeof(msg), 0);
  EXPECT_EQ(platform::Utf16ToUtf8(msg), "주문이 정상 접수되었습니다. 주문번호:10001");
  EXPECT_EQ(fills_, (std::vector<char>{'1', '4'}));
  const auto real = Of(2031);
  // Two notices of feed 70, whose bytes are in fills_, and then one of feed 74.
  ASSERT_EQ(real.size(), 3u);
  EXPECT_EQ(real[2].text, "74");
  const nlohmann::json state = sim_.State();
  EXPECT_EQ(state["accounts"][0]["positions"]["111110"]["qty"], 3);
  // The purchase takes 3 * 70000 = 210000 from the deposit and leaves 49790000. The position of 3
  // is also what makes the sale of 4 below too large.
  EXPECT_EQ(state["accounts"][0]["deposit"], 50000000 - 3 * 70000);

  // Selling more than is held is refused with an error notice.
  const int sellId = order(u"100002", u"111110", 4);
  Run();
  // received_ has not been emptied since SignIn, so a count of one also shows that the accepted
  // order raised no error notice.
  ASSERT_EQ(Of(2029).size(), 1u);
  EXPECT_EQ(Of(2029)[0].wParam, sellId);
  char16_t text[128] = {};
  QZA_GetErrorMessage(sellId, text, sizeof(text));
  EXPECT_EQ(platform::Utf16ToUtf8(text), "매도가능수량이 부족합니다.");
}

TEST_F(StandinTest, RegistrationsAreKeyedByFeedAndCode) {
  SignIn();
  QZA_SetTRFieldString(u"11", u"InBlock1", u"jongcode", u"111110", 0);
  const int first = QZA_RegistAuto(window_, u"11");
  // The code is set again before the second registration, so the test does not depend on whether a
  // call keeps the input fields.
  QZA_SetTRFieldString(u"11", u"InBlock1", u"jongcode", u"111110", 0);
  EXPECT_EQ(QZA_RegistAuto(window_, u"11"), first);
  EXPECT_GT(first, 1000);
  // The result is the number of notices sent out. It is 1 although the pair was registered twice,
  // so the repeat added no second subscription, and it is 0 at the end, after the pair was
  // removed.
  EXPECT_EQ(sim_.PushAuto("11", "111110", ""), 1);  // the scenario's feed of that stock
  Run();
  ASSERT_EQ(Of(2031).size(), 1u);
  EXPECT_EQ(Of(2031)[0].text, "11");
  EXPECT_EQ(Of(2031)[0].blockReqId, first);
  EXPECT_EQ(QZA_UnregistAutoWithKey(window_, u"11", u"111110"), 1000);
  EXPECT_NE(QZA_UnregistAutoWithKey(window_, u"11", u"111110"), 1000);
  EXPECT_EQ(sim_.PushAuto("11", "111110", ""), 0);
}

TEST_F(StandinTest, AScenarioFileInTheApiFolderReplacesTheBuiltInOne) {
  ASSERT_TRUE(platform::WriteTextFile(
      ApiFolder() / "scenario.json",
      R"({"user": {"id": "kim", "password": "pw"},
          "accounts": [{"number": "1234", "name": "김", "password": "9"}]})"));
  // The folder goes in as the third argument of QZA_Initial, where the other sign-ins pass an
  // empty text. The login as "kim" can succeed only if the file there was read.
  const std::u16string folder = platform::Utf8ToUtf16(ApiFolder().string());
  ASSERT_EQ(QZA_Initial(u"simul.test", window_, folder.c_str(), 2024, 1), 1000);
  ASSERT_EQ(QZA_Login(window_, u"kim", u"pw", u""), 1000);
  Run();
  ASSERT_EQ(Of(2027).size(), 1u);
  EXPECT_EQ(Of(2027)[0].wParam, 2);
  char16_t buffer[64] = {};
  EXPECT_EQ(QZA_GetAccount(0, buffer, sizeof(buffer)), 1000);
  EXPECT_EQ(platform::Utf16ToUtf8(buffer), "1234");
}

TEST_F(StandinTest, AScenarioThatDoesNotFitIsRefusedAndTheOneInForceKept) {
  // Each of these texts is refused for its own reason: a number where a text belongs, no JSON at
  // all, a negative interval, an interval given as a text, and a reply code that is not a number.
  EXPECT_EQ(sim_.LoadScenario(R"({"user": {"id": 5}})"), QZASIM_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(sim_.LoadScenario("not json"), QZASIM_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(sim_.LoadScenario(R"({"feedIntervalMs": -1})"), QZASIM_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(sim_.LoadScenario(R"({"feedIntervalMs": "0"})"), QZASIM_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(sim_.Script("300001", R"({"result": "error", "code": "x"})"),
            QZASIM_ERR_INVALID_ARGUMENT);
  SignIn();  // the built-in user still signs in
  char16_t buffer[64] = {};
  EXPECT_EQ(QZA_GetAccount(0, buffer, sizeof(buffer)), 1000);
  // and is still fed once a second
  QZA_SetTRFieldString(u"11", u"InBlock1", u"jongcode", u"111110", 0);
  ASSERT_GT(QZA_RegistAuto(window_, u"11"), 1000);
  Run(3000);
  // Three notices in 3000 ms mean the interval is still 1000 ms, so the refused -1 and "0" left no
  // trace.
  EXPECT_EQ(Of(2031).size(), 3u);
}

// The scenario file of the API folder may set the feed clock: a run with nothing changing stops it
// there, since the library feeds the program from inside its process.
TEST_F(StandinTest, TheScenarioFileSetsTheFeedClockAndZeroStopsIt) {
  struct Case {
    const char* member;
    size_t noticesIn3s;
  };
  // Each member text ends in a comma because it is pasted in front of "user"; the empty one leaves
  // the interval out. Over 3000 ms the default 1000 gives 3 notices, 500 gives 6 and 0 gives none.
  const Case kCases[] = {{"", 3}, {R"("feedIntervalMs": 500,)", 6}, {R"("feedIntervalMs": 0,)", 0}};
  const std::u16string folder = platform::Utf8ToUtf16(ApiFolder().string());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.member);
    // The simulator and the log both start over on each pass; otherwise the counts of one interval
    // would run into the next.
    sim_.Reset();
    received_.clear();
    ASSERT_TRUE(platform::WriteTextFile(
        ApiFolder() / "scenario.json",
        std::string("{") + c.member + R"("user": {"id": "kim", "password": "pw"},
          "markets": {"0": [{"code": "111110", "name": "한빛전자", "price": 71000}]},
          "feeds": {"11": {"111110": {"OutBlock1": {"jongcode": "111110", "curjuka": 71100}}}}})"));
    ASSERT_EQ(QZA_Initial(u"simul.test", window_, folder.c_str(), 2024, 1), 1000);
    ASSERT_EQ(QZA_Login(window_, u"kim", u"pw", u""), 1000);
    Run();
    QZA_SetTRFieldString(u"11", u"InBlock1", u"jongcode", u"111110", 0);
    ASSERT_GT(QZA_RegistAuto(window_, u"11"), 1000);
    Run(3000);
    EXPECT_EQ(Of(2031).size(), c.noticesIn3s);
    // A push does not wait for the clock. It adds exactly one notice to each count, giving 4, 7
    // and 1, so the feed can still be driven by hand when the interval is 0.
    EXPECT_EQ(sim_.PushAuto("11", "111110", ""), 1);  // a pushed feed still arrives
    Run();
    EXPECT_EQ(Of(2031).size(), c.noticesIn3s + 1);
  }
}

}  // namespace
