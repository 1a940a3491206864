#include "app/broker/quorel/engine/quorel_api.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/files.h"
#include "testing/quorel/quorel_test_support.h"

namespace {

namespace fs = std::filesystem;

using OpenApi::Libs::Quorel::Dll::Api::kQuorelApiMissingExport;
using OpenApi::Libs::Quorel::Dll::Api::kQuorelApiNotLoaded;
using OpenApi::Libs::Quorel::Dll::Api::kQuorelApiOk;
using OpenApi::Libs::Quorel::Dll::Api::QuorelApi;
using OpenApi::Libs::Quorel::Dll::Api::TQuorelApi;
using OpenApi::Libs::Quorel::Dll::Api::WMU_MY_CLOSE;
using OpenApi::Libs::Quorel::Lib::Types::TOrderType;
using quorel_test::fs::path;

class QuorelApiTest : public quorel_test::QuorelFixture {
 protected:
  void SetUp() override {
    QuorelFixture::SetUp();
    // Joining with an empty name adds the closing separator to the folder.
    QuorelApi().SetDllPath((ApiFolder() / "").string());
  }
};

// A library once loaded from a path is found by that path again, so these tests use folders of
// their own.
TEST_F(QuorelApiTest, WithoutTheLibraryEveryCallAnswers13AndLoadingIsRetried) {
  const path folder = folder_.Path() / "Empty";
  fs::create_directories(folder);
  QuorelApi().SetDllPath((folder / "").string());
  // The working directory must be the same after a failed and after a successful load, so it is
  // noted before the first call.
  const path before = fs::current_path();
  TQuorelApi& api = QuorelApi();
  EXPECT_EQ(api.Initial("url", nullptr, ApiFolder().string(), 2024, 1), kQuorelApiNotLoaded);
  EXPECT_EQ(api.Login(nullptr, "u", "p", "c"), kQuorelApiNotLoaded);
  EXPECT_EQ(api.Request(nullptr, "300001", true, -1), kQuorelApiNotLoaded);
  EXPECT_EQ(api.SetTRFieldString("300001", "InBlock1", "jongcode", "111110"), kQuorelApiNotLoaded);
  EXPECT_EQ(api.RegistAuto(nullptr, "11"), kQuorelApiNotLoaded);
  EXPECT_EQ(api.GetAccountCount(), kQuorelApiNotLoaded);
  // Calls that return no status code have neutral answers instead: false, 0 or an empty text.
  EXPECT_FALSE(api.IsConnected());
  EXPECT_FALSE(api.Disconnect());
  EXPECT_EQ(api.GetTRFieldLongEx("300001", "OutBlock1", "curjuka"), 0);
  EXPECT_EQ(api.GetTRFieldStringEx("300001", "OutBlock1", "kwunbae", 64), "");
  EXPECT_EQ(api.GetErrorMessage(104), "");
  EXPECT_FALSE(api.IsLibLoaded());
  EXPECT_EQ(fs::current_path(), before);

  // Every later call tries again: the library installed now is found.
  fs::create_symlink(TAVU_QUORELAPI, folder / "libQuorelAPI.so");
  EXPECT_EQ(api.Initial("url", nullptr, ApiFolder().string(), 2024, 1), kQuorelApiOk);
  EXPECT_TRUE(api.IsLibLoaded());
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(QuorelApiTest, AMissingExportAnswers12AndTheOthersWork) {
  const path folder = folder_.Path() / "Variant";
  fs::create_directories(folder);
  // The variant takes the usual file name, so the wrapper loads it like the normal library. Only
  // the call whose export is absent fails, here SetTimeout; loading as a whole still succeeds.
  fs::create_symlink(TAVU_QUORELAPI_WITHOUT_EXPORT, folder / "libQuorelAPI.so");
  QuorelApi().SetDllPath((folder / "").string());
  TQuorelApi& api = QuorelApi();
  EXPECT_EQ(api.Initial("url", nullptr, ApiFolder().string(), 2024, 1), kQuorelApiOk);
  EXPECT_TRUE(api.IsLibLoaded());
  EXPECT_EQ(api.SetTimeout(20000), kQuorelApiMissingExport);
  EXPECT_EQ(api.SetConfig(510, 221), kQuorelApiOk);
  EXPECT_EQ(api.GetCodeInfo(3, 2, "111110"), "한빛전자");
}

TEST_F(QuorelApiTest, DisconnectIsNeverBoundAndAnswersFalse) {
  TQuorelApi& api = QuorelApi();
  ASSERT_EQ(api.Initial("url", nullptr, ApiFolder().string(), 2024, 1), kQuorelApiOk);
  EXPECT_FALSE(api.Disconnect());
  // Even with the library loaded, the call ends in the wrapper and its false answer does not come
  // from the library.
  EXPECT_EQ(sim_.Calls("QZA_Disconnect"), 0);
}

TEST_F(QuorelApiTest, InitialPassesItsArgumentsAndKeepsTheWindow) {
  TQuorelApi& api = QuorelApi();
  platform::HWND window = platform::AllocateHWnd([](platform::WindowMessage&) {});
  ASSERT_EQ(api.Initial("simul.example", window, ApiFolder().string(), 2024, 1), kQuorelApiOk);
  EXPECT_EQ(api.Hwnd(), window);
  const nlohmann::json state = sim_.State();
  EXPECT_EQ(state["url"], "simul.example");
  EXPECT_EQ(state["path"], ApiFolder().string());
  EXPECT_EQ(state["messageBase"], 2024);
  EXPECT_EQ(state["unicode"], 1);
  // The state is JSON and can't hold a pointer, so the window handle is compared as an integer.
  EXPECT_EQ(state["window"], reinterpret_cast<uintptr_t>(window));
  platform::DeallocateHWnd(window);
}

TEST_F(QuorelApiTest, AnEmptyApiFolderMeansTheProgramFolder) {
  QuorelApi().SetDllPath("");
  EXPECT_EQ(QuorelApi().LibraryFile(), folder_.Path() / "libQuorelAPI.so");
  // A relative folder is resolved against the program folder, not the working directory.
  QuorelApi().SetDllPath("Quorel/");
  EXPECT_EQ(QuorelApi().LibraryFile(), ApiFolder() / "libQuorelAPI.so");
}

TEST_F(QuorelApiTest, UnloadedLibraryIsLoadedAgainByTheNextCall) {
  TQuorelApi& api = QuorelApi();
  ASSERT_EQ(api.SetConfig(1, 2), kQuorelApiOk);
  api.UnloadLib();
  EXPECT_FALSE(api.IsLibLoaded());
  EXPECT_EQ(api.SetConfig(1, 3), kQuorelApiOk);
  EXPECT_TRUE(api.IsLibLoaded());
  // False means here that there was nothing to load, not that loading failed: IsLibLoaded has just
  // answered true.
  EXPECT_FALSE(api.LoadLib());  // already loaded
}

TEST_F(QuorelApiTest, TextGettersWithoutRoomDoNotCallTheLibrary) {
  TQuorelApi& api = QuorelApi();
  ASSERT_EQ(api.Initial("url", nullptr, "", 2024, 1), kQuorelApiOk);
  // The old content shows that the text is emptied even when the call is turned down before it
  // reaches the library. A size of zero or less gives -1.
  std::string text = "stale";
  EXPECT_EQ(api.GetTRFieldString("300001", "OutBlock1", "kwunbae", text, 0), -1);
  EXPECT_EQ(text, "");
  EXPECT_EQ(api.GetFieldString("kwunbae", text, -5), -1);
  EXPECT_EQ(sim_.Calls("QZA_GetTRFieldString") + sim_.Calls("QZA_GetFieldString"), 0);

  // A buffer the library leaves untouched gives an empty text.
  text = "stale";
  EXPECT_NE(api.GetTRFieldString("300001", "OutBlock1", "kwunbae", text, 64), kQuorelApiOk);
  EXPECT_EQ(text, "");
  EXPECT_NE(api.GetAccount(0, text, 64), kQuorelApiOk);  // not signed in
  EXPECT_EQ(text, "");
}

TEST_F(QuorelApiTest, CodeInfoOfAnItemIsEmptyUnlessTheLibraryAnswers1000) {
  TQuorelApi& api = QuorelApi();
  EXPECT_EQ(api.GetCodeInfo(3, 5, "411110"), "1");
  EXPECT_EQ(api.GetCodeInfo(3, 2, "211110"), "가람바이오");
  // An unknown item and an unknown field number both end in an empty text, so a caller can't tell
  // the two apart.
  EXPECT_EQ(api.GetCodeInfo(3, 2, "999999"), "");
  EXPECT_EQ(api.GetCodeInfo(3, 99, "111110"), "");
  // By index in market 0, with the size passed in characters.
  EXPECT_EQ(api.GetCodeInfo(0, 0), "111110");
  EXPECT_EQ(api.GetCodeInfo(1, 0), "KR7111110003");
}

TEST_F(QuorelApiTest, ErrorMessagesAndTheServerName) {
  TQuorelApi& api = QuorelApi();
  ASSERT_EQ(api.Initial("hts.example", nullptr, "", 2024, 1), kQuorelApiOk);
  EXPECT_EQ(api.GetErrorMessage(104), "응답 시간이 초과되었습니다.");
  EXPECT_EQ(api.GetErrorMessage(5555), "");
  // The failed request leaves its reason behind, which GetErrorMessage without a code then
  // returns.
  EXPECT_NE(api.Request(nullptr, "300001", true, -1), kQuorelApiOk);  // not signed in
  EXPECT_EQ(api.GetErrorMessage(), "서버에 접속되어 있지 않습니다.");
  std::string name;
  EXPECT_EQ(api.GetServerName(name, 64), kQuorelApiOk);
  EXPECT_EQ(name, "hts.example");
}

TEST_F(QuorelApiTest, StockNameTextsSplitIntoCodeAndName) {
  struct Case {
    const char* text;
    const char* code;
    const char* name;
  };
  // The text is cut at the slashes and the parts are trimmed: the first is the code, the second
  // the name, and a third is ignored. Without a slash the whole text serves as both.
  const Case kCases[] = {
      {" 111110 / 한빛전자 ", "111110", "한빛전자"},
      {"111110/한빛전자/우", "111110", "한빛전자"},
      {"  한빛전자  ", "한빛전자", "한빛전자"},
      {"", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TQuorelApi::MyStkNameToStocCode(c.text), c.code);
    EXPECT_EQ(TQuorelApi::MyStkNameToStockName(c.text), c.name);
  }
}

TEST_F(QuorelApiTest, OrderSideTexts) {
  EXPECT_EQ(TQuorelApi::MyOrderType("{{0000FF00}}매도"), TOrderType::otAsk);
  EXPECT_EQ(TQuorelApi::MyOrderType("{{FF000000}}매수"), TOrderType::otBid);
  EXPECT_EQ(TQuorelApi::MyOrderType("매도"), TOrderType::otBid);
  // The colour tag in front is removed; a text without a tag is returned as it is.
  EXPECT_EQ(TQuorelApi::MyOrderGubunText("{{0000FF00}}매도"), "매도");
  EXPECT_EQ(TQuorelApi::MyOrderGubunText("매수"), "매수");
}

TEST_F(QuorelApiTest, RestartStartsTheSyncProgramByPathAndClosesTheWindow) {
  TQuorelApi& api = QuorelApi();
  std::vector<std::pair<path, std::vector<std::string>>> started;
  // Replaces the real program start, so the test records the path and arguments and launches
  // nothing.
  api.SetProgramStarter([&](const path& program, const std::vector<std::string>& args,
                            std::string*) {
    started.emplace_back(program, args);
    return true;
  });
  int closes = 0;
  platform::HWND window = platform::AllocateHWnd([&](platform::WindowMessage& m) {
    if (m.Msg == WMU_MY_CLOSE) ++closes;
  });
  ASSERT_EQ(api.Initial("url", window, "", 2024, 1), kQuorelApiOk);
  api.Restart();
  // The count is already 1 although no messages have been processed since Restart.
  EXPECT_EQ(closes, 1);  // sent, not posted
  EXPECT_TRUE(api.IsRestartReserved());
  EXPECT_EQ(sim_.Calls("QZA_UnInitial"), 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, ApiFolder() / "QZASync");
  // The program gets a single argument holding the path of the running executable, framed by
  // "/exe=" and a semicolon.
  EXPECT_EQ(started[0].second,
            std::vector<std::string>{"/exe=" + platform::ExecutablePath().string() + ";"});
  EXPECT_FALSE(Logged("쿠오렐").empty());
  platform::DeallocateHWnd(window);
}

TEST_F(QuorelApiTest, RestartWithoutAWindowOnlyStartsTheSyncProgram) {
  int starts = 0;
  QuorelApi().SetProgramStarter([&](const path&, const std::vector<std::string>&, std::string*) {
    ++starts;
    return false;  // a failed start is not checked
  });
  // No window was set and no Initial was made, so there is nothing to close; the start is still
  // attempted once, and its failure causes no further try.
  QuorelApi().Restart();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(QuorelApi().Hwnd(), nullptr);
}

TEST_F(QuorelApiTest, PacketFieldsKeepToTheirFormAndBuffer) {
  unsigned char buffer[16];
  // The last digit of the form argument selects how a value is laid out in the bytes, so writer
  // and reader must use the same form. The value may be read back as another type: the -7 written
  // as a number is also available as text.
  TQuorelApi::SetPacketLong(buffer, sizeof(buffer), 1, -7);
  EXPECT_EQ(TQuorelApi::GetPacketLong(buffer, sizeof(buffer), 1), -7);
  EXPECT_EQ(TQuorelApi::GetPacketString(buffer, sizeof(buffer), 1), "-7");
  // 0x103 has the low byte 3, so the value can be read back with form 3.
  TQuorelApi::SetPacketDouble(buffer, sizeof(buffer), 0x103, 2.75);  // only the low byte counts
  EXPECT_EQ(TQuorelApi::GetPacketLong(buffer, sizeof(buffer), 3), 2);  // truncated
  EXPECT_EQ(TQuorelApi::GetPacketDBLString(buffer, sizeof(buffer), 3, 3), "2.750");
  // Form 0 holds text at two bytes a character. Eight characters fill the 16 bytes exactly, so
  // there is no room for a terminator and the reader has to stop at the buffer's size.
  TQuorelApi::SetPacketString(buffer, sizeof(buffer), 0, "12345678");
  EXPECT_EQ(TQuorelApi::GetPacketString(buffer, sizeof(buffer), 0), "12345678");
  EXPECT_EQ(TQuorelApi::GetPacketLong64(buffer, sizeof(buffer), 0), 12345678);
  TQuorelApi::SetPacketString(buffer, 4, 0, "12345678");  // two characters fit
  EXPECT_EQ(TQuorelApi::GetPacketString(buffer, 4, 0), "12");
  TQuorelApi::SetPacketWord(buffer, sizeof(buffer), 9, 5);  // no such form: zeroed
  EXPECT_EQ(TQuorelApi::GetPacketWord(buffer, sizeof(buffer), 5), 0);
  EXPECT_EQ(TQuorelApi::GetPacketString(buffer, sizeof(buffer), 9), "");
  // A buffer shorter than the form: no byte beyond it is read or written.
  unsigned char two[2] = {0xFF, 0xFF};
  // 0x0102 is stored with its low byte first, 02 then 01. The value fits into two bytes, so it
  // survives the round trip although the form is wider than the buffer.
  TQuorelApi::SetPacketLong64(two, sizeof(two), 2, 0x0102);
  EXPECT_EQ(two[0], 0x02);
  EXPECT_EQ(two[1], 0x01);
  EXPECT_EQ(TQuorelApi::GetPacketLong64(two, sizeof(two), 2), 0x0102);
}

}  // namespace
