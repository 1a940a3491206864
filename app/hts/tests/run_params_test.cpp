/*
 * Checks how start parameters choose the server and the logic, and how a side file carries them
 * from one run to the next. The fixture collects log messages and supplies a temporary folder; the
 * tests build a TRunParams from a list of words and the side file's path, then read the choice
 * back. Building one also uses up the side file, so a loop that needs the file writes it again on
 * each pass. Side files are stamped relative to platform::NowUTC(), and the restart test advances
 * the virtual loop between two instances.
 */
#include "app/hts/run_params.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/foundation/my_log.h"
#include "app/hts/hts_settings.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using Hts::RunParams::TRunParams;
using Hts::Quorel::Common::TLogicType;
using Hts::Quorel::Common::TQuorelServerType;

class RunParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook captures this, so it must not be called after the fixture is gone. Level and tag
    // are dropped; only the message text is kept.
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view) {
      logs_.emplace_back(message);
    });
  }
  void TearDown() override { platform::ResetForTesting(); }

  std::filesystem::path SideFile() const { return folder_.Path() / "Tavu.params"; }
  // A negative secondsAgo stamps the file in the future: -1 becomes +1 in IncSecond. ASSERT_TRUE
  // only leaves this helper, so the calling test still goes on after a failed write.
  void WriteSideFile(const std::string& params, int secondsAgo) {
    const platform::TDateTime written = platform::IncSecond(platform::NowUTC(), -secondsAgo);
    ASSERT_TRUE(platform::WriteTextFile(SideFile(),
                                        Hts::RunParams::SavedParamsText(params, written)));
  }
  bool Logged(std::string_view text) const {
    for (const std::string& line : logs_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  tavu_testing::VirtualLoop loop_;
  tavu_testing::TempProgramFolder folder_;
  std::vector<std::string> logs_;
};

TEST_F(RunParamsTest, KeywordsSelectTheServerAndTheLogic) {
  struct Case {
    std::vector<std::string> params;
    TQuorelServerType server;
    TLogicType logic;
  };
  // Case does not matter and one leading slash is accepted, but the word must match whole: SIMULX
  // and //SIMUL leave the real server. Unknown words are passed over, and SIMUL together with DEV
  // gives the Dev server.
  const Case kCases[] = {
      {{"SIMUL"}, TQuorelServerType::qstSimul, TLogicType::logicRelease},
      {{"simul"}, TQuorelServerType::qstSimul, TLogicType::logicRelease},
      {{"/Simul"}, TQuorelServerType::qstSimul, TLogicType::logicRelease},
      {{"SIMULX"}, TQuorelServerType::qstReal, TLogicType::logicRelease},
      {{"//SIMUL"}, TQuorelServerType::qstReal, TLogicType::logicRelease},
      {{"/dev"}, TQuorelServerType::qstDev, TLogicType::logicRelease},
      {{"STAGING", "expt"}, TQuorelServerType::qstStaging, TLogicType::logicExpt},
      {{"SIMUL", "DEV"}, TQuorelServerType::qstDev, TLogicType::logicRelease},
      {{"/EXPT", "other"}, TQuorelServerType::qstReal, TLogicType::logicExpt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.params.front());
    TRunParams params(c.params, SideFile());
    EXPECT_EQ(params.HtsServerType(), c.server);
    EXPECT_EQ(params.LogicType(), c.logic);
  }
  // logs_ gathers the lines of every pass; this one can only come from the STAGING and expt case.
  EXPECT_TRUE(Logged("=============> 실행파라미터|HTS서버=스테이징 서버|로직=실험 로직"));
}

TEST_F(RunParamsTest, WithoutParametersNothingIsChosenOrLogged) {
  TRunParams params({}, SideFile());
  EXPECT_EQ(params.HtsServerType(), TQuorelServerType::qstReal);
  EXPECT_EQ(params.LogicType(), TLogicType::logicRelease);
  EXPECT_TRUE(params.IsHtsRealServer());
  EXPECT_EQ(params.HtsServerHost(), Hts::HtsSettings().RealServerUrl);
  EXPECT_FALSE(Logged("실행파라미터"));
}

TEST_F(RunParamsTest, AFreshSideFileReplacesTheCommandLineAndIsDeleted) {
  struct Case {
    int secondsAgo;
    bool taken;
  };
  // The age limit includes its edge: 60 seconds is still taken, 61 is not, and neither is a stamp
  // one second in the future.
  for (const Case c : {Case{0, true}, Case{60, true}, Case{61, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.secondsAgo);
    WriteSideFile("SIMUL EXPT", c.secondsAgo);
    TRunParams params({"DEV"}, SideFile());
    // DEV on the command line is the marker: Simul shows that the file won, Dev that it was
    // refused.
    EXPECT_EQ(params.HtsServerType(),
              c.taken ? TQuorelServerType::qstSimul : TQuorelServerType::qstDev);
    EXPECT_EQ(params.IsExptLogic(), c.taken);
    EXPECT_FALSE(platform::FileExists(SideFile()));
  }
}

TEST_F(RunParamsTest, ASideFileThatDoesNotReadIsIgnoredAndDeleted) {
  // A valid current time makes the missing or empty "p" the only reason for refusing the texts
  // that use it.
  const std::string fresh = platform::DateToISO8601(platform::NowUTC(), true);
  const std::string kTexts[] = {
      "not json",
      R"({"p": "SIMUL"})",
      R"({"t": ")" + fresh + R"("})",
      R"({"t": ")" + fresh + R"(", "p": ""})",
      R"({"t": "yesterday", "p": "SIMUL"})",
      R"(["SIMUL"])",
      std::string(Hts::RunParams::kMaxSavedParamsBytes + 1, ' '),
  };
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text.substr(0, 40));
    ASSERT_TRUE(platform::WriteTextFile(SideFile(), text));
    TRunParams params({}, SideFile());
    // The command line is empty, so any other server here would have come from a text that should
    // have been ignored.
    EXPECT_EQ(params.HtsServerType(), TQuorelServerType::qstReal);
    EXPECT_FALSE(platform::FileExists(SideFile()));
  }
}

TEST_F(RunParamsTest, TheRestartHandsTheCommandLineToTheNextInstance) {
  TRunParams before({"SIMUL", "EXPT"}, SideFile());
  before.CheckSaveParams();
  ASSERT_TRUE(platform::FileExists(SideFile()));
  std::string text;
  ASSERT_TRUE(platform::ReadTextFile(SideFile(), text));
  EXPECT_NE(text.find(R"("p":"SIMUL EXPT")"), std::string::npos);

  // 30 seconds stays within the 60 that a side file is accepted for.
  loop_.Advance(std::chrono::seconds(30));
  TRunParams after({}, SideFile());
  EXPECT_EQ(after.HtsServerType(), TQuorelServerType::qstSimul);
  EXPECT_TRUE(after.IsExptLogic());
  EXPECT_EQ(after.HtsServerHost(), Hts::HtsSettings().SimulServerUrl);
  // Without parameters of its own an instance leaves no side file.
  after.CheckSaveParams();
  // Building the second instance already deleted the file, so this shows that CheckSaveParams
  // wrote no new one.
  EXPECT_FALSE(platform::FileExists(SideFile()));
}

}  // namespace
