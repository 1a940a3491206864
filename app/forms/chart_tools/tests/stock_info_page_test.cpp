// The company page without a window: decoding by the declared charset, the run of blanks, the
// picture name and its safety, and the loader against the loopback HTTP server (pictures at the
// size bound, refused names, a stalled page dropped for a newer stock).
#include "app/forms/chart_tools/stock_info_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/forms/chart_tools/stock_info_loader.h"
#include "platform/text.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/run_until.h"
#include "testing/virtual_loop.h"

namespace {

using StockInfo::kChartPanelPageOptions;
using StockInfo::kOrderWindowPageOptions;

// Follows a company page from its raw bytes to the loader's callbacks. The first tests call the
// decoding, rewriting and address functions directly with tables of inputs. The loader tests then
// serve pages and pictures from a loopback HTTP server and record both callbacks as short strings.
// A page that is reported is followed by a picture report, even when it has no usable picture, so
// waiting for a picture also means that the page has been handled.
constexpr char kKoreanText[] = "삼성전자 기업개요";

TEST(StockInfoPageTest, DecodesByDeclaredCharsetThenUtf8ThenCp949) {
  const std::string utf8 = kKoreanText;
  // The same text in the other encoding, so every case must come back as the same UTF-8.
  const std::string cp949 = platform::Utf8ToCp949(utf8);
  const std::string metaKr = "<meta charset=\"euc-kr\">";
  struct Case {
    const char* name;
    std::string body;
    const char* contentType;
    std::string expected;
  };
  // A charset in the header wins over the meta tag. Bytes that are not valid UTF-8 fall back to
  // CP949, as the undeclared case and the one wrongly declared utf-8 show. The meta tag itself
  // stays in the decoded text.
  const Case kCases[] = {
      {"utf-8 undeclared", utf8, "text/html", utf8},
      {"utf-8 declared", utf8, "text/html; charset=UTF-8", utf8},
      {"cp949 undeclared", cp949, "text/html", utf8},
      {"cp949 in the header", cp949, "text/html; charset=EUC-KR", utf8},
      {"cp949 by meta tag", metaKr + cp949, "text/html", metaKr + utf8},
      {"header before meta", "<meta charset=\"utf-8\">" + cp949,
       "text/html; charset=ks_c_5601-1987", "<meta charset=\"utf-8\">" + utf8},
      {"cp949 declared utf-8", cp949, "text/html; charset=utf-8", utf8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StockInfo::DecodeStockInfoText(c.body, c.contentType), c.expected);
  }
}

TEST(StockInfoPageTest, FirstBlankRunBecomesRuleEverywhere) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Four blanks are too few and five make a run; white space between them and the case of the
  // entity do not matter. In the last case the second run also has five blanks, but a space after
  // its first one makes its text differ from the first run's, so it stays.
  const Case kCases[] = {
      {"a&nbsp;&nbsp;&nbsp;&nbsp;b", "a&nbsp;&nbsp;&nbsp;&nbsp;b"},
      {"a&nbsp; &NBSP;\n&nbsp;&nbsp;\t&nbsp;b&nbsp; &NBSP;\n&nbsp;&nbsp;\t&nbsp;c",
       "a<hr/>b<hr/>c"},
      // Only exactly the first run's text is replaced.
      {"x&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;y&nbsp; &nbsp;&nbsp;&nbsp;&nbsp;z",
       "x<hr/>y&nbsp; &nbsp;&nbsp;&nbsp;&nbsp;z"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StockInfo::ReplaceBlankRuns(c.text), c.expected);
  }
}

TEST(StockInfoPageTest, PictureNameIsOnlyAFileOfThePageFolder) {
  struct Case {
    const char* name;
    bool allowed;
  };
  // Subfolders are allowed, while schemes, leading slashes, backslashes and ".." as a whole path
  // segment are refused. The last case passes because its dots are part of a file name and not a
  // segment.
  const Case kCases[] = {
      {"005930.png", true},
      {"logo/005930 로고.jpg", true},
      {"", false},
      {"http://evil.test/a.png", false},
      {"//evil.test/a.png", false},
      {"/etc/passwd", false},
      {"../secret.png", false},
      {"a/../../b.png", false},
      {"a\\b.png", false},
      {"javascript:alert(1)", false},
      {"a..b.png", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StockInfo::IsRelativePictureName(c.name), c.allowed);
  }
}

TEST(StockInfoPageTest, ChartPanelRemovesMetaTagAndFirstPictureTag) {
  // The first picture tag has blanks around the equals sign and inside the quotes; the name must
  // come out trimmed all the same.
  const std::string text =
      "<meta charset=\"utf-8\"><p>회사</p><img class=\"x\" src = \" logo.png \"><img "
      "src=\"b.png\">";
  const StockInfo::TStockInfoPage chart =
      StockInfo::ReadStockInfoPage(text, "http://h", kChartPanelPageOptions);
  // Only the first picture tag is taken out; the second stays in the page.
  EXPECT_EQ(chart.Html, "<p>회사</p><img src=\"b.png\">");
  EXPECT_EQ(chart.PictureName, "logo.png");
  EXPECT_TRUE(chart.PictureAllowed);

  const StockInfo::TStockInfoPage order =
      StockInfo::ReadStockInfoPage(text, "http://h", kOrderWindowPageOptions);
  // With these options the text stays whole, and a base element in front makes its relative
  // references resolve to the page folder on the host.
  EXPECT_EQ(order.Html, "<base href=\"http://h/TAVU/DataFiles/StockInfo/\">" + text);
  EXPECT_EQ(order.PictureName, "logo.png");

  const StockInfo::TStockInfoPage none =
      StockInfo::ReadStockInfoPage("<p>그림 없음</p>", "http://h", kChartPanelPageOptions);
  EXPECT_TRUE(none.PictureName.empty());
  EXPECT_FALSE(none.PictureAllowed);
  EXPECT_TRUE(StockInfo::ReadStockInfoPage("", "http://h", kChartPanelPageOptions).Html.empty());
}

TEST(StockInfoPageTest, PictureAddressEncodesWhatIsNotPlainAscii) {
  // An unencoded # would begin the fragment and cut the name short, so it becomes %23 and the
  // blank %20.
  EXPECT_EQ(StockInfo::StockInfoPictureURL("http://h", "a b#.png"),
            "http://h/TAVU/DataFiles/StockInfo/a%20b%23.png");
  EXPECT_EQ(StockInfo::StockInfoPageURL("http://h", "005930", 42),
            "http://h/TAVU/DataFiles/StockInfo/005930.html?42");
}

// ----- The loader -----

struct TLoaded {
  std::vector<std::string> Pages;     // "code|html"
  std::vector<std::string> Pictures;  // "code|loaded|size"
};

// Wires the loader to a record of its callbacks. They are set in the constructor, before a test
// can call Load.
class StockInfoLoaderTest : public ::testing::Test {
 protected:
  StockInfoLoaderTest() {
    loader_.SetOnPage(
        [this](const std::string& code, const std::string&, const StockInfo::TStockInfoPage& page) {
          loaded_.Pages.push_back(code + "|" + page.Html);
        });
    loader_.SetOnPicture([this](const std::string& code, bool loaded, const std::string& bytes) {
      loaded_.Pictures.push_back(code + "|" + (loaded ? "1" : "0") + "|" +
                                 std::to_string(bytes.size()));
    });
  }

  void ServePage(const std::string& code, std::string body, std::string contentType) {
    tavu_testing::LoopbackHttpServer::TReply reply;
    reply.Body = std::move(body);
    reply.ContentType = std::move(contentType);
    server_.SetReply("/TAVU/DataFiles/StockInfo/" + code + ".html", std::move(reply));
  }
  void ServePicture(const std::string& name, size_t bytes) {
    tavu_testing::LoopbackHttpServer::TReply reply;
    // The body is a run of one letter and no real PNG. It still counts as loaded when large
    // enough, so these tests turn on the size alone.
    reply.Body = std::string(bytes, 'p');
    reply.ContentType = "image/png";
    server_.SetReply("/TAVU/DataFiles/StockInfo/" + name, std::move(reply));
  }
  // Counts every report since loaded_ was last reset, so a test that loads repeatedly must clear
  // it between rounds.
  bool WaitPictures(size_t count) {
    return tavu_testing::RunUntil(loop_.Loop(), [&] { return loaded_.Pictures.size() >= count; });
  }
  std::string Host() const { return server_.Url(""); }

  tavu_testing::VirtualLoop loop_;
  tavu_testing::LoopbackHttpServer server_;
  TLoaded loaded_;
  // Declared last and so destroyed first: the callbacks write to loaded_, which must outlive the
  // loader, as must the loop and the server.
  StockInfo::TStockInfoPageLoader loader_{kOrderWindowPageOptions};
};

TEST_F(StockInfoLoaderTest, PictureCountsFromTheSizeBound) {
  struct Case {
    size_t bytes;
    const char* expected;
  };
  // One byte below the bound is reported as not loaded, with no bytes handed over; 1024 is the
  // first size that counts.
  const Case kCases[] = {{1023, "005930|0|0"}, {1024, "005930|1|1024"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    // Without this the second round's wait would end at once on the first round's report.
    loaded_ = {};
    ServePage("005930", "<img src=\"p.png\">", "text/html");
    ServePicture("p.png", c.bytes);
    loader_.Load("005930", Host());
    ASSERT_TRUE(WaitPictures(1));
    ASSERT_EQ(loaded_.Pages.size(), 1u);
    EXPECT_EQ(loaded_.Pictures.front(), c.expected);
  }
}

TEST_F(StockInfoLoaderTest, RefusedPictureNameIsNeverFetched) {
  ServePage("005930", "<img src=\"../../p.png\">", "text/html");
  loader_.Load("005930", Host());
  // The refusal is reported as a failed picture, which ends the wait; the request log is read only
  // after that.
  ASSERT_TRUE(WaitPictures(1));
  EXPECT_EQ(loaded_.Pictures.front(), "005930|0|0");
  for (const auto& request : server_.Requests())
    EXPECT_EQ(request.Path.find("p.png"), std::string::npos);
}

TEST_F(StockInfoLoaderTest, CP949PageIsReadRight) {
  ServePage("000660", platform::Utf8ToCp949(kKoreanText), "text/html; charset=euc-kr");
  loader_.Load("000660", Host());
  ASSERT_TRUE(WaitPictures(1));
  ASSERT_EQ(loaded_.Pages.size(), 1u);
  // Searched for and not compared, because the loader's options put a base element in front of the
  // text.
  EXPECT_NE(loaded_.Pages.front().find(kKoreanText), std::string::npos);
}

TEST_F(StockInfoLoaderTest, EmptyMissingAndOversizedPagesReportNothing) {
  ServePage("000001", "", "text/html");
  // One byte above the limit. Code "000003" has no reply set at all and stands for the missing
  // page.
  ServePage("000002", std::string(StockInfo::kMaxPageBytes + 1, 'a'), "text/html");
  for (const char* code : {"000001", "000002", "000003"}) {
    SCOPED_TRACE(code);
    loader_.Load(code, Host());
    // No callback is expected here, so the end of loading is the only thing to wait for. The
    // records are not cleared between codes, so a late report for an earlier code would fail the
    // test too.
    ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return !loader_.Busy(); }));
    loop_.RunPending();
    EXPECT_TRUE(loaded_.Pages.empty());
    EXPECT_TRUE(loaded_.Pictures.empty());
  }
}

TEST_F(StockInfoLoaderTest, StalledPageForAFormerStockIsDropped) {
  tavu_testing::LoopbackHttpServer::TReply stalled;
  // Keeps the first request open, so the second Load arrives while the loader is still waiting for
  // "000660".
  stalled.Stall = true;
  server_.SetReply("/TAVU/DataFiles/StockInfo/000660.html", stalled);
  ServePage("005930", "<p>now</p>", "text/html");
  loader_.Load("000660", Host());
  loader_.Load("005930", Host());
  ASSERT_TRUE(WaitPictures(1));
  // A single page entry, and it belongs to the newer stock: the former request left no trace.
  ASSERT_EQ(loaded_.Pages.size(), 1u);
  EXPECT_EQ(loaded_.Pages.front(),
            "005930|<base href=\"" + Host() + "/TAVU/DataFiles/StockInfo/\"><p>now</p>");
}

}  // namespace
