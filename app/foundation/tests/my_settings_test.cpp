/*
 * Checks how settings are loaded, saved and recovered, and how stored passwords are enciphered.
 * The SettingsTest cases follow one path: open a TMySettings on a temporary folder, change values,
 * save, then open a second object or read the raw files to see what reached the disk. Three files
 * take part, the settings file, its backup and the broken copy, and many cases give each a
 * different value so that the value read tells which one it came from. The PasswordCipher cases
 * call the cipher functions directly, with fixed vectors where the result must be repeatable. Pass
 * phrase, program name, sound player, dialogs and log listener are shared by the whole process, so
 * a test that changes one has to put it back.
 */
#include "app/foundation/my_settings.h"

#include <filesystem>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/foundation/my_log.h"
#include "app/foundation/tests/log_lines.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_manager.h"
#include "testing/file_access.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A failed read is only recorded with EXPECT, because ASSERT cannot be used in a function that
// returns a value. The caller goes on with whatever text it got, so one missing file can produce
// several failures.
std::string ReadText(const fs::path& file) {
  std::string text;
  EXPECT_TRUE(platform::ReadFileBytes(file, text)) << file;
  return text;
}

// The parse is strict and throws on text that is not plain JSON, so use this on files written by a
// save. Hand-written input with comments in it would end the test with an exception.
TJsonObject ReadJson(const fs::path& file) { return TJsonObject::parse(ReadText(file)); }

// A settings file "Tavu.settings.json" in a fresh folder.
class SettingsTest : public testing::Test {
 protected:
  // The pass phrase is static and outlives the test. The empty one brings back the built-in
  // phrase; without this, a test that leaves its own phrase set, as the log test does, would
  // change how later tests read their passwords.
  void TearDown() override { TMySettings::SetPassPhrase({}); }

  // The file is read in the constructor, so each call gives the state on disk at that moment. An
  // object opened earlier does not notice later changes to the file, which is why the tests open a
  // new one after a save.
  std::unique_ptr<TMySettings> Open() {
    return std::make_unique<TMySettings>(folder_.Path(), "Tavu");
  }
  fs::path File() const { return folder_.Path() / "Tavu.settings.json"; }
  fs::path Backup() const { return folder_.Path() / "Tavu.settings.backup.json"; }
  fs::path Broken() const { return folder_.Path() / "Tavu.settings.broken.json"; }
  // ASSERT here leaves only this helper, not the test that called it. The test continues after a
  // failed write, with the failure already recorded.
  void WriteFile(const std::string& text) { ASSERT_TRUE(platform::WriteTextFile(File(), text)); }

  // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
  tavu_testing::TempFolder folder_;
};

TEST_F(SettingsTest, FileNamesAreMadeOfTheProgramName) {
  auto settings = Open();
  EXPECT_EQ(settings->SettingsFileName(), File());
  EXPECT_EQ(settings->BackupFileName(), Backup());
  EXPECT_EQ(settings->BrokenFileName(), Broken());

  // A TMySettings built without arguments takes the program's own folder and name, so the program
  // folder is replaced for the rest of this test.
  tavu_testing::TempProgramFolder program;
  // This has to run before SetProgramName, as it checks the name used when none was set. Renaming
  // the test executable means changing this text too.
  EXPECT_EQ(TMySettings::ProgramName(), "foundation_services_tests");  // the executable's name
  TMySettings::SetProgramName("Tavu");
  EXPECT_EQ(TMySettings().SettingsFileName(), program.Path() / "Tavu.settings.json");
  // The name is static, and the empty one brings back the executable's name for the tests that
  // follow.
  TMySettings::SetProgramName({});
}

TEST_F(SettingsTest, FirstSaveWritesEveryKeyWithItsDefaultAndTheSixSections) {
  ASSERT_TRUE(Open()->SaveToFile());
  const std::string text = ReadText(File());
  // The file must start with the JSON text itself, without a UTF-8 byte-order mark, although the
  // loader accepts one.
  EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
  EXPECT_NE(text.find("\n  \"Forms\": {}"), std::string::npos) << "indented";
  // The first save finds no earlier file, so there is nothing to keep as a backup.
  EXPECT_FALSE(fs::exists(Backup()));

  const TJsonObject jo = TJsonObject::parse(text);
  // These are the names and JSON types in the file, and they are not in all cases those of the
  // getters: HPriceFilterDup is stored as "HPriceFilterDup2" and LastStockCode as "StockCode". A
  // renamed key would make existing files fall back to the default for it. Empty passwords appear
  // as "" because an empty text is not enciphered.
  const std::pair<const char*, TJsonObject> kDefaults[] = {
      {"Forms", TJsonObject::object()},
      {"Controls", TJsonObject::object()},
      {"ChartUI", TJsonObject::array()},
      {"Messenger", TJsonObject::object()},
      {"OpenForms", TJsonObject::array()},
      {"KWFilterStockAlram", TJsonObject::object()},
      {"QuorelUserId", ""},
      {"QuorelUserPwd", ""},
      {"QuorelCertPwd", ""},
      {"AutoSaveUserInfo", true},
      {"LoginPageIndex", 0},
      {"ShowStockInfo", true},
      {"StockInfoWidth", 370},
      {"SPDetailPanelOpened", true},
      {"IsTreemapChartFormFulllscreen", false},
      {"HPriceFilterDup2", true},
      {"ShowKOSPIStockInfo", true},
      {"ShowKOSDAQStockInfo", true},
      {"LastTavuTradingStockCode", "005930"},
      {"TavuTradingMRUText", ""},
      {"TavuTradingTopMiddleHidden", false},
      {"TavuTradingTopRightHidden", false},
      {"TavuTradingTopRightWidth", 0},
      {"TavuTradingTopMiddleHeight", 0},
      {"StockCode", ""},
      {"OpenApiType", 1},
      {"IsQuorelUserIdLogin", false},
      {"MenubarStayOnTopEnabled", true},
      {"TarvelnSoundAlarm", true},
      {"QuorelCompCode", 221},
      {"QuorelAcntTypeCode", "A01010001"},
      {"QuorelCertLoginUserId", "ZEN_BADGE_MODE"},
      {"MakerWebHost", ""},
      {"QuorelApiApplyURL", ""},
      {"QuorelMultiLoginApplyURL", ""},
      {"AppStoreURL", ""},
      {"KiwoomApiApplyURL", ""},
      {"KiwoomMultiLoginApplyURL", ""},
      {"KiwoomApiDownloadURL", ""},
      {"KiwoomAccountOpenURL", ""},
      {"KyoboApiApplyURL", ""},
      {"KyoboApiDownloadURL", ""},
      {"KyoboAccountOpenURL", ""},
      {"CustomerCenterTelNo", ""},
  };
  for (const auto& [key, value] : kDefaults) {
    SCOPED_TRACE(key);
    // The object is const, and looking up a missing key with [] on a const JSON object is
    // undefined, so the test has to stop here if the key is absent.
    ASSERT_TRUE(jo.contains(key));
    EXPECT_EQ(jo[key], value);
  }
  // The certificate login's blank fillers are stored enciphered, never as they are.
  for (const char* key : {"QuorelCertLoginUserPwd", "QuorelCertLoginCertPwd"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(jo.contains(key));
    EXPECT_TRUE(jo[key].is_string());
    // Position 0 means that the text is not empty and does not begin with a blank. An empty or
    // all-blank text would give npos and fail.
    EXPECT_EQ(jo[key].get<std::string>().find_first_not_of(' '), 0u);
  }
  // So is the member login's fixed password.
  ASSERT_TRUE(jo.contains("MemberLoginPwd"));
  EXPECT_NE(jo["MemberLoginPwd"], "None");
  // The 3 are the enciphered keys checked above. The exact count makes an extra key fail the test,
  // so values meant for memory only, such as UserLevel, cannot slip into the file, and a new
  // setting has to be added to the table.
  EXPECT_EQ(jo.size(), std::size(kDefaults) + 3);
  auto reread = Open();
  // Only reading the values back shows that the blanks survive enciphering with their exact
  // lengths, 4 and 8, and are not trimmed.
  EXPECT_EQ(reread->QuorelCertLoginUserPwd(), std::string(4, ' '));
  EXPECT_EQ(reread->QuorelCertLoginCertPwd(), std::string(8, ' '));
  EXPECT_EQ(reread->MemberLoginPwd(), "None");
}

// Nothing is on disk and nothing is saved, so these values come from the object alone. Three of
// them, StockInfoTabIdx, UserLevel and HtsUserIdEx, are not stored at all and can be checked only
// here and in the next test.
TEST_F(SettingsTest, DefaultsWithoutAFile) {
  auto s = Open();
  EXPECT_EQ(s->QuorelUserId(), "");
  EXPECT_EQ(s->QuorelUserPwd(), "");
  EXPECT_EQ(s->QuorelCertPwd(), "");
  EXPECT_TRUE(s->AutoSaveUserInfo());
  EXPECT_EQ(s->LoginPageIndex(), 0);
  EXPECT_TRUE(s->ShowStockInfo());
  EXPECT_EQ(s->StockInfoWidth(), 370);
  EXPECT_EQ(s->StockInfoTabIdx(), 0);
  EXPECT_TRUE(s->SPDetailPanelOpened());
  EXPECT_FALSE(s->IsTreemapChartFormFulllscreen());
  EXPECT_TRUE(s->HPriceFilterDup());
  EXPECT_TRUE(s->ShowKOSPIStockInfo());
  EXPECT_TRUE(s->ShowKOSDAQStockInfo());
  EXPECT_EQ(s->UserLevel(), 0);
  EXPECT_FALSE(s->IsAdmin());
  EXPECT_EQ(s->LastTavuTradingStockCode(), "005930");
  EXPECT_EQ(s->TavuTradingMRUText(), "");
  EXPECT_FALSE(s->TavuTradingTopMiddleHidden());
  EXPECT_FALSE(s->TavuTradingTopRightHidden());
  EXPECT_EQ(s->TavuTradingTopRightWidth(), 0);
  EXPECT_EQ(s->TavuTradingTopMiddleHeight(), 0);
  EXPECT_EQ(s->LastStockCode(), "");
  EXPECT_EQ(s->OpenApiType(), 1);
  EXPECT_FALSE(s->IsQuorelUserIdLogin());
  EXPECT_EQ(s->HtsUserIdEx(), "");
  EXPECT_TRUE(s->MenubarStayOnTopEnabled());
  EXPECT_TRUE(s->TarvelnSoundAlarm());
  ASSERT_NE(s->FormsJO(), nullptr);
  EXPECT_TRUE(s->ChartUIJA()->is_array());
  EXPECT_TRUE(s->OpenFormsJA()->is_array());
  EXPECT_TRUE(s->MessengerJO()->is_object());
  EXPECT_TRUE(s->ControlsJO()->is_object());
}

// Each value is set to something other than its default, since a value that was never saved would
// otherwise read back correctly by chance.
TEST_F(SettingsTest, EveryValueAndSectionSurvivesASave) {
  {
    auto s = Open();
    s->SetQuorelUserId("kim01");
    s->SetQuorelUserPwd("pw!한글");
    s->SetQuorelCertPwd("cert-pass");
    s->SetAutoSaveUserInfo(false);
    s->SetLoginPageIndex(2);
    s->SetShowStockInfo(false);
    s->SetStockInfoWidth(420);
    s->SetSPDetailPanelOpened(false);
    s->SetIsTreemapChartFormFulllscreen(true);
    s->SetHPriceFilterDup(false);
    s->SetShowKOSPIStockInfo(false);
    s->SetShowKOSDAQStockInfo(false);
    s->SetLastTavuTradingStockCode("000660");
    s->SetTavuTradingMRUText("000660,005930");
    s->SetTavuTradingTopMiddleHidden(true);
    s->SetTavuTradingTopRightHidden(true);
    s->SetTavuTradingTopRightWidth(300);
    s->SetTavuTradingTopMiddleHeight(150);
    s->SetLastStockCode("035720");
    s->SetOpenApiType(3);
    s->SetIsQuorelUserIdLogin(true);
    s->SetMenubarStayOnTopEnabled(false);
    s->SetTarvelnSoundAlarm(false);
    // This value and the next two live in memory only. They are set so that the second half can
    // show that they return to 0 and "" in a new object.
    s->SetUserLevel(2);
    s->SetHtsUserIdEx("memory only");
    s->SetStockInfoTabIdx(4);
    // The page addresses are set as one group. The fields left alone here stay empty, which the
    // check of KiwoomApiDownloadURL confirms after the reload.
    TWebPageSettings pages;
    pages.MakerWebHost = "https://maker.example";
    pages.KyoboAccountOpenURL = "https://kyobo.example/open";
    s->SetWebPages(pages);
    s->SetCustomerCenterTelNo("1588-0000");
    s->SetMemberLoginPwd("member-fixed");
    (*s->FormsJO())["TMainForm"] = "1,2,3,4";
    // The section getters return pointers into the settings object, so what is changed through
    // them is written by the next save without any setter.
    s->OpenFormsJA()->push_back("TChartForm");
    ASSERT_TRUE(s->SaveToFile());
  }
  const std::string text = ReadText(File());
  // The fragments searched for here contain '!', '-' or a blank, none of which occurs in Base64,
  // so enciphered text cannot match them by accident. Only the ASCII start of the first password
  // is used, which works whether or not the Korean part is escaped in the JSON.
  EXPECT_EQ(text.find("pw!"), std::string::npos) << "a password in the clear";
  EXPECT_EQ(text.find("cert-pass"), std::string::npos);
  EXPECT_EQ(text.find("memory only"), std::string::npos);
  EXPECT_EQ(text.find("member-fixed"), std::string::npos);

  auto s = Open();
  EXPECT_EQ(s->QuorelUserId(), "kim01");
  EXPECT_EQ(s->QuorelUserPwd(), "pw!한글");
  EXPECT_EQ(s->QuorelCertPwd(), "cert-pass");
  EXPECT_FALSE(s->AutoSaveUserInfo());
  EXPECT_EQ(s->LoginPageIndex(), 2);
  EXPECT_FALSE(s->ShowStockInfo());
  EXPECT_EQ(s->StockInfoWidth(), 420);
  EXPECT_FALSE(s->SPDetailPanelOpened());
  EXPECT_TRUE(s->IsTreemapChartFormFulllscreen());
  EXPECT_FALSE(s->HPriceFilterDup());
  EXPECT_FALSE(s->ShowKOSPIStockInfo());
  EXPECT_FALSE(s->ShowKOSDAQStockInfo());
  EXPECT_EQ(s->LastTavuTradingStockCode(), "000660");
  EXPECT_EQ(s->TavuTradingMRUText(), "000660,005930");
  EXPECT_TRUE(s->TavuTradingTopMiddleHidden());
  EXPECT_TRUE(s->TavuTradingTopRightHidden());
  EXPECT_EQ(s->TavuTradingTopRightWidth(), 300);
  EXPECT_EQ(s->TavuTradingTopMiddleHeight(), 150);
  EXPECT_EQ(s->LastStockCode(), "035720");
  EXPECT_EQ(s->OpenApiType(), 3);
  EXPECT_TRUE(s->IsQuorelUserIdLogin());
  EXPECT_FALSE(s->MenubarStayOnTopEnabled());
  EXPECT_FALSE(s->TarvelnSoundAlarm());
  EXPECT_EQ(s->UserLevel(), 0);
  EXPECT_EQ(s->HtsUserIdEx(), "");
  EXPECT_EQ(s->StockInfoTabIdx(), 0);
  EXPECT_EQ(s->WebPages().MakerWebHost, "https://maker.example");
  EXPECT_EQ(s->WebPages().KyoboAccountOpenURL, "https://kyobo.example/open");
  EXPECT_EQ(s->WebPages().KiwoomApiDownloadURL, "");
  EXPECT_EQ(s->CustomerCenterTelNo(), "1588-0000");
  EXPECT_EQ(s->MemberLoginPwd(), "member-fixed");
  EXPECT_EQ((*s->FormsJO())["TMainForm"], "1,2,3,4");
  EXPECT_EQ(*s->OpenFormsJA(), TJsonObject::array({"TChartForm"}));
}

TEST_F(SettingsTest, ValuesThatCannotBeReadTakeTheirDefaults) {
  struct Case {
    const char* file;
    std::function<void(TMySettings&)> check;
  };
  // Types are checked strictly, with one exception: a number stored for a text setting is read as
  // its digits, 12345 as "12345". A fraction is not rounded, 99999999999 does not fit a 32-bit
  // int, and 0 is not taken as false. OpenApiType keeps 0 and 2 but turns 9 into its default 1.
  // One bad value does not make the file broken; it only loses that value.
  const Case kCases[] = {
      {R"({})", [](TMySettings& s) {
         EXPECT_EQ(s.OpenApiType(), 1);
         EXPECT_EQ(s.LastTavuTradingStockCode(), "005930");
       }},
      {R"({"OpenApiType": 2})", [](TMySettings& s) { EXPECT_EQ(s.OpenApiType(), 2); }},
      {R"({"OpenApiType": 0})", [](TMySettings& s) { EXPECT_EQ(s.OpenApiType(), 0); }},
      {R"({"OpenApiType": 9})", [](TMySettings& s) { EXPECT_EQ(s.OpenApiType(), 1); }},
      {R"({"OpenApiType": "Kiwoom"})", [](TMySettings& s) { EXPECT_EQ(s.OpenApiType(), 1); }},
      {R"({"StockInfoWidth": 400.5})", [](TMySettings& s) { EXPECT_EQ(s.StockInfoWidth(), 370); }},
      {R"({"StockInfoWidth": 99999999999})",
       [](TMySettings& s) { EXPECT_EQ(s.StockInfoWidth(), 370); }},
      {R"({"LoginPageIndex": null})", [](TMySettings& s) { EXPECT_EQ(s.LoginPageIndex(), 0); }},
      {R"({"ShowStockInfo": "no"})", [](TMySettings& s) { EXPECT_TRUE(s.ShowStockInfo()); }},
      {R"({"ShowStockInfo": 0})", [](TMySettings& s) { EXPECT_TRUE(s.ShowStockInfo()); }},
      {R"({"ShowStockInfo": false})", [](TMySettings& s) { EXPECT_FALSE(s.ShowStockInfo()); }},
      {R"({"QuorelUserId": 12345})", [](TMySettings& s) { EXPECT_EQ(s.QuorelUserId(), "12345"); }},
      {R"({"QuorelUserPwd": "not base64!"})",
       [](TMySettings& s) { EXPECT_EQ(s.QuorelUserPwd(), ""); }},
      {R"({"Forms": 5, "ChartUI": {}, "OpenForms": "x"})", [](TMySettings& s) {
         EXPECT_EQ(*s.FormsJO(), TJsonObject::object());
         EXPECT_EQ(*s.ChartUIJA(), TJsonObject::array());
         EXPECT_EQ(*s.OpenFormsJA(), TJsonObject::array());
       }},
      // A byte-order mark and comments are read.
      {"\xEF\xBB\xBF{\"StockInfoWidth\": 380 // wide\n}",
       [](TMySettings& s) { EXPECT_EQ(s.StockInfoWidth(), 380); }},
  };
  // Each case is checked twice, once on the hand-written text and once on what the save made of
  // it. A value that loads properly but is written back in its unreadable form would fail in the
  // second check.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    WriteFile(c.file);
    auto settings = Open();
    c.check(*settings);
    // What was unreadable is written with its value at the next save.
    ASSERT_TRUE(settings->SaveToFile());
    auto again = Open();
    c.check(*again);
  }
}

// The comparisons are on the whole text, so the backup has to be the previous file byte for byte
// and not a fresh writing of older values. After the saves of 401, 402 and 403 the file holds 403
// and the backup 402.
TEST_F(SettingsTest, EachSaveKeepsThePreviousFileAsTheBackup) {
  auto s = Open();
  s->SetStockInfoWidth(401);
  ASSERT_TRUE(s->SaveToFile());
  const std::string first = ReadText(File());
  EXPECT_FALSE(fs::exists(Backup()));

  s->SetStockInfoWidth(402);
  ASSERT_TRUE(s->SaveToFile());
  EXPECT_EQ(ReadText(Backup()), first);
  const std::string second = ReadText(File());

  s->SetStockInfoWidth(403);
  ASSERT_TRUE(s->SaveToFile());
  EXPECT_EQ(ReadText(Backup()), second);
  EXPECT_EQ(ReadJson(File())["StockInfoWidth"], 403);
  // The broken copy is made only from a file that could not be used, and these all parse.
  EXPECT_FALSE(fs::exists(Broken()));
}

// The fault: a file that did not parse was copied over the good backup at the next save, so
// the values the program ran on were lost with the next damage.
TEST_F(SettingsTest, BrokenFileRunsOnTheBackupAndIsMovedAsideNotOverIt) {
  {
    // Two saves are needed, as the first makes no backup. They leave 402 in the file and 401 in
    // the backup; with 999 in the damaged text and 370 as the default, each possible source has
    // its own number.
    auto s = Open();
    s->SetStockInfoWidth(401);
    ASSERT_TRUE(s->SaveToFile());
    s->SetStockInfoWidth(402);
    ASSERT_TRUE(s->SaveToFile());
  }
  const std::string goodBackup = ReadText(Backup());
  WriteFile(R"({"StockInfoWidth": 999,)");

  auto s = Open();
  EXPECT_EQ(s->StockInfoWidth(), 401);  // from the backup
  // This save moves the damaged text to the broken copy and writes the values in use to the file,
  // but leaves the backup alone. An ordinary save would have copied the current file over it.
  ASSERT_TRUE(s->SaveToFile());
  EXPECT_EQ(ReadText(Backup()), goodBackup);
  EXPECT_EQ(ReadText(Broken()), R"({"StockInfoWidth": 999,)");
  EXPECT_EQ(ReadJson(File())["StockInfoWidth"], 401);

  // The cycle goes on as usual from here.
  const std::string repaired = ReadText(File());
  // The file now holds good text from the last save, so the same object must go back to making
  // backups. The state set by the broken load may not last beyond the save that repaired it.
  s->SetStockInfoWidth(410);
  ASSERT_TRUE(s->SaveToFile());
  EXPECT_EQ(ReadText(Backup()), repaired);
  EXPECT_EQ(Open()->StockInfoWidth(), 410);
}

// Another module's key nested thousands deep would be copied and saved back at every start: the
// file counts as broken, and the values come from the backup.
TEST_F(SettingsTest, DeeplyNestedFileIsKeptAsideLikeABrokenOne) {
  {
    // Saving the same value twice puts 401 in both the file and the backup, so the fallback has
    // something to read.
    auto s = Open();
    s->SetStockInfoWidth(401);
    ASSERT_TRUE(s->SaveToFile());
    ASSERT_TRUE(s->SaveToFile());
  }
  // The brackets match, so this is well-formed JSON and only its depth of 10000 arrays makes it
  // unacceptable. It is more than 20000 bytes long, so the size checks at the end show that
  // neither the new file nor the backup took it over.
  const std::string deep = R"({"StockInfoWidth": 999, "OtherModule": )" +
                           std::string(10000, '[') + std::string(10000, ']') + "}";
  WriteFile(deep);

  auto s = Open();
  EXPECT_EQ(s->StockInfoWidth(), 401);
  ASSERT_TRUE(s->SaveToFile());
  EXPECT_EQ(ReadText(Broken()), deep);
  EXPECT_LT(fs::file_size(File()), 10000u);
  EXPECT_LT(fs::file_size(Backup()), 10000u);
}

// Neither source is usable, the backup because its top level is an array and not an object. The
// save still works, and the broken copy receives the settings file's text, not the backup's.
TEST_F(SettingsTest, BrokenFileAndBrokenBackupGiveDefaults) {
  WriteFile("not json");
  ASSERT_TRUE(platform::WriteTextFile(Backup(), "[1, 2]"));  // JSON, but no object
  auto s = Open();
  EXPECT_EQ(s->StockInfoWidth(), 370);
  ASSERT_TRUE(s->SaveToFile());
  EXPECT_EQ(ReadText(Broken()), "not json");
  EXPECT_EQ(ReadJson(File())["StockInfoWidth"], 370);
}

TEST_F(SettingsTest, StoredPasswordsNeedThePassPhraseTheyWereWrittenWith) {
  TMySettings::SetPassPhrase("Firstphras");
  {
    auto s = Open();
    s->SetQuorelUserPwd("secret");
    ASSERT_TRUE(s->SaveToFile());
  }
  EXPECT_EQ(Open()->QuorelUserPwd(), "secret");
  TMySettings::SetPassPhrase("Otherphras");
  // A wrong phrase has to give an empty password, not random characters that would then be used
  // for a login. The file itself is not changed by these reads, so the built-in phrase fails on it
  // in the same way.
  EXPECT_EQ(Open()->QuorelUserPwd(), "");
  TMySettings::SetPassPhrase({});  // the built-in one again
  EXPECT_EQ(Open()->QuorelUserPwd(), "");
}

TEST_F(SettingsTest, NeitherPasswordsNorPassPhraseReachTheLog) {
  TMySettings::SetPassPhrase("Loggedphra");
  {
    auto s = Open();
    s->SetQuorelUserPwd("hunter2pw");
    s->SetMemberLoginPwd("memberpw9");
    ASSERT_TRUE(s->SaveToFile());
    // The second save creates the backup with the passwords in it. With one save the broken file
    // would leave only defaults, and the check that the password is read again would fail.
    ASSERT_TRUE(s->SaveToFile());
  }
  WriteFile("{ broken");  // the fallback to the backup is logged
  std::vector<std::string> lines;
  // The listener refers to the local vector, so it is removed before the test ends. The messages
  // are copied into strings because they are examined only after the calls that logged them are
  // over.
  MyDebug().SetOnLog([&](TMyLog*, int, std::string_view message, std::string_view) {
    lines.emplace_back(message);
  });
  auto s = Open();
  EXPECT_EQ(s->QuorelUserPwd(), "hunter2pw");
  s->SaveToFile();
  MyDebug().SetOnLog({});
  // With no lines the loop below would check nothing and the test would pass without meaning.
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("hunter2pw"), std::string::npos) << line;
    EXPECT_EQ(line.find("Loggedphra"), std::string::npos) << line;
    EXPECT_EQ(line.find("memberpw9"), std::string::npos) << line;
  }
}

TEST_F(SettingsTest, AlarmSwitchNeverSetReadsAsEnabled) {
  // The key is the text and the number, each followed by '|'. It is also the stored form, so
  // changing it would make switches already saved read as enabled again.
  EXPECT_EQ(TMySettings::GetKWFilterStockAlarmKey("EXP7", 3), "EXP7|3|");
  {
    auto s = Open();
    EXPECT_TRUE(s->GetKWFilterStockAlarmEnabled("EXP7", 3));
    s->SetWFilterStockAlarmEnabled("EXP7", 3, false);
    EXPECT_FALSE(s->GetKWFilterStockAlarmEnabled("EXP7", 3));
    // An entry exists only for a switch that was set, so turning off number 3 has no effect on
    // number 4 of the same text.
    EXPECT_TRUE(s->GetKWFilterStockAlarmEnabled("EXP7", 4));
    ASSERT_TRUE(s->SaveToFile());
  }
  // The section name is spelled here as it is in the file, and has to stay that way for stored
  // switches to be found.
  EXPECT_EQ(ReadJson(File())["KWFilterStockAlram"]["EXP7|3|"], false);
  EXPECT_FALSE(Open()->GetKWFilterStockAlarmEnabled("EXP7", 3));
}

TEST_F(SettingsTest, MessengerSaveMessageSavesTheFile) {
  {
    auto s = Open();
    (*s->MessengerJO())["Nick"] = "kim";
    TMsgMessengerSaveSettings message;
    // The message is handled before SendMessage returns, so the file can be read right after it.
    platform::TMessageManager::DefaultManager().SendMessage(nullptr, message);
    EXPECT_EQ(ReadJson(File())["Messenger"]["Nick"], "kim");
  }
  // With the file gone, any save started by the second message would create it again, which makes
  // a listener left behind by the destroyed object visible.
  ASSERT_TRUE(platform::DeleteFile(File()));
  TMsgMessengerSaveSettings message;
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, message);
  EXPECT_FALSE(fs::exists(File())) << "a freed settings object still listens";
}

TEST_F(SettingsTest, AlarmSoundsPlayOnlyWhenTheirFileExists) {
  std::vector<fs::path> played;
  // The replaced player only records the paths, so no sound is heard and four bytes are enough for
  // the file: only its existence counts.
  SetSettingsSoundPlayer([&](const fs::path& file) { played.push_back(file); });
  auto s = Open();
  s->PlaySoundKWFilterStockSoundAlarm();
  EXPECT_TRUE(played.empty());
  ASSERT_TRUE(platform::ForceDirectories(folder_.Path() / "res"));
  ASSERT_TRUE(platform::WriteTextFile(folder_.Path() / "res" / "kwfs.wav", "RIFF"));
  s->PlaySoundKWFilterStockSoundAlarm();
  // Only kwfs.wav exists, and this alarm uses another file, so the list must still have one entry.
  s->PlaySoundTarvelnSoundAlarm();
  // The player refers to the local list and has to be removed before that goes out of scope.
  SetSettingsSoundPlayer({});
  EXPECT_EQ(played, std::vector<fs::path>{folder_.Path() / "res" / "kwfs.wav"});
}

// The stored form, checked against texts made independently with
//   openssl enc -aes-256-cfb -K <sha256 of the pass phrase> -iv 000102030405060708090a0b0c0d0e0f
// over the UTF-8 text with its PKCS#7 fill, then Base64 of the vector and the cipher text.
TEST(PasswordCipher, KnownVectorGivesTheKnownStoredText) {
  std::string iv;
  // Gives the bytes 0 to 15, the same vector as in the command above.
  for (char c = 0; c < 16; ++c) iv += c;
  struct Case {
    const char* plain;
    const char* stored;
  };
  // The stored form begins with the vector, so the three texts share their first 21 characters.
  // "test1234" has 8 bytes and gets 8 of fill: 16 for the vector and 16 of cipher text make 32
  // bytes, or 44 characters. The 16-byte text gets a whole extra block, so 48 bytes and 64
  // characters.
  const Case kCases[] = {
      {"test1234", "AAECAwQFBgcICQoLDA0OD9VXKcE7fhNnXJtf+O+GLU8="},
      {"비밀번호", "AAECAwQFBgcICQoLDA0OD0qL3l66zMvh3H7PSOOKIUM="},
      {"0123456789abcdef",  // a whole block of fill
       "AAECAwQFBgcICQoLDA0OD5EDaIY+eRZkbKo2koTqQCFeZZG1NEaGwgnxklpbTOgI"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(my_settings_detail::EncryptStringWithIV(c.plain, "Abcdefghij", iv), c.stored);
    bool success = false;
    EXPECT_EQ(DecryptString(c.stored, "Abcdefghij", success), c.plain);
    EXPECT_TRUE(success);
  }
  // A vector that is not 16 bytes long gives an empty result instead of being padded.
  EXPECT_EQ(my_settings_detail::EncryptStringWithIV("x", "Abcdefghij", "short"), "");
}

TEST(PasswordCipher, RoundTripWithAFreshVectorEachTime) {
  const std::string kPlains[] = {"a", "p@ssw0rd", "정확히열여섯", std::string(15, 'x'),
                                 std::string(16, 'y'), std::string(100, 'z')};
  for (const std::string& plain : kPlains) {
    SCOPED_TRACE(plain);
    const std::string one = EncryptString(plain, "Abcdefghij");
    const std::string two = EncryptString(plain, "Abcdefghij");
    // The vector is new for each call, so equal passwords do not give equal stored texts, and a
    // test cannot compare a stored text from EncryptString with a constant.
    EXPECT_NE(one, two);
    EXPECT_EQ(DecryptString(one, "Abcdefghij"), plain);
    EXPECT_EQ(DecryptString(two, "Abcdefghij"), plain);
    // Vector plus whole blocks: 16 + 16n bytes, Base64 with its fill.
    const size_t blocks = plain.size() / 16 + 1;
    // For "a" there is 1 block: 32 bytes, (32 + 2) / 3 = 11 groups, 44 characters. For the 16
    // times 'y' the fill adds a block: 48 bytes, 16 groups, 64 characters.
    EXPECT_EQ(one.size(), (16 + 16 * blocks + 2) / 3 * 4);
    EXPECT_EQ(one.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
  }
  EXPECT_EQ(EncryptString("", "Abcdefghij"), "");
}

TEST(PasswordCipher, TextsThatDoNotDecipherReadAsEmpty) {
  const std::string good = "AAECAwQFBgcICQoLDA0OD9VXKcE7fhNnXJtf+O+GLU8=";
  std::string badFill = good;
  // Position 42 is the last character before '='. Going from '8' to 'U' turns the last cipher byte
  // from 4F to 45 and leaves the Base64 valid. In this mode the change passes straight to the
  // plain text: the last fill byte goes from 8 to 2, but the byte before it is still 8, so the
  // fill no longer agrees.
  badFill[42] = 'U';  // changes the last cipher byte, and so the last fill byte
  std::string iv;
  for (char c = 0; c < 16; ++c) iv += c;
  const std::string kTexts[] = {
      // Bytes with a fill that checks out, but no UTF-8 text.
      my_settings_detail::EncryptStringWithIV(std::string(15, '\xFF'), "Abcdefghij", iv),
      "",
      "not base64!",
      "AAECAwQFBgcICQoLDA0ODw==",                       // the vector alone
      "AAECAwQFBgcICQoLDA0OD9VXKcE7fhNnXJtf+O+GLU",     // fill characters missing
      "AAECAwQFBgcICQoLDA0OD9VXKcE7fhNnXJtf+O+GLU8A",   // not a multiple of four
      "AAECAwQFBgcICQoLDA0OD9VXKcE7fhNnXJtf+O+GLU8=AAAA",
      "AAECAwQFBgcICQoLDA0OD9VXKcE7fhNnXJtf+O+G",       // 30 bytes
      badFill,
  };
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    // The flag starts as true, so a failure path that forgets to clear it is noticed.
    bool success = true;
    EXPECT_EQ(DecryptString(text, "Abcdefghij", success), "");
    EXPECT_FALSE(success);
  }
  bool success = true;
  // The text is good and the phrase differs in its last letter only. The key is the SHA-256 of the
  // phrase, so that one letter changes all of it.
  EXPECT_EQ(DecryptString(good, "Abcdefghik", success), "");
  EXPECT_FALSE(success);
}

// Under another pass phrase the bytes come out at random, and their fill checks out about once in
// 256 vectors: among these 2 000 vectors some do, and none of them may read as a password.
TEST(PasswordCipher, AnotherPassPhraseReadsAsEmptyForEveryVector) {
  for (int i = 0; i < 2000; ++i) {
    std::string iv(16, '\0');
    // The counter fills the first two bytes, low byte first, so 1999 gives CF 07. The vectors are
    // all different and the same on each run, so a failing number can be repeated. About 2000 /
    // 256, or 8, of them should reach the check behind the fill.
    iv[0] = static_cast<char>(i & 0xFF);
    iv[1] = static_cast<char>(i >> 8);
    const std::string stored = my_settings_detail::EncryptStringWithIV("secret", "Firstphras", iv);
    bool success = true;
    ASSERT_EQ(DecryptString(stored, "Otherphras", success), "") << "vector " << i;
    ASSERT_FALSE(success) << "vector " << i;
  }
}

using foundation_test::LogLines;

// The user's file cannot be read: its values come from the backup, and no save of this run may
// put them over what the file holds.
TEST_F(SettingsTest, UnreadableFileIsReadFromTheBackupAndNeverSavedOver) {
  {
    auto s = Open();
    s->SetLoginPageIndex(2);
    ASSERT_TRUE(s->SaveToFile());
    s->SetLoginPageIndex(3);
    ASSERT_TRUE(s->SaveToFile());  // the file holds 3, the backup 2
  }
  // Both texts are taken while the file can still be read, for the byte-for-byte comparison at the
  // end.
  const std::string held = ReadText(File());
  const std::string backup = ReadText(Backup());
  ASSERT_TRUE(tavu_testing::MakeUnreadable(File()));
  // The dialogs object only collects its messages. The test keeps its own shared pointer, so the
  // messages can still be counted after the dialogs are reset.
  auto dialogs = std::make_shared<platform::HeadlessDialogs>();
  platform::SetDialogs(dialogs);
  LogLines log;
  {
    // While this object lives, the file's permissions bind the test process too. The inner scope
    // has to end before the file is read again below, since nothing makes it readable in between.
    tavu_testing::NoFileOverride asUser;
    ASSERT_TRUE(asUser.Active());
    auto s = Open();
    EXPECT_EQ(s->LoginPageIndex(), 2);
    s->SetLoginPageIndex(5);
    EXPECT_FALSE(s->SaveToFile());
    // The second refused save must stay quiet: the counts at the end allow one log line and one
    // message for the whole run.
    EXPECT_FALSE(s->SaveToFile());
  }
  platform::SetDialogs(nullptr);
  EXPECT_EQ(ReadText(File()), held);
  EXPECT_EQ(ReadText(Backup()), backup);
  // A file that cannot be read is not known to be damaged, so it is neither moved aside nor logged
  // as one that does not parse.
  EXPECT_FALSE(fs::exists(Broken()));
  EXPECT_EQ(log.Count("settings file cannot be read (Permission denied); read the backup"), 1);
  EXPECT_EQ(log.Count("do not parse"), 0);
  EXPECT_EQ(log.Count("does not parse"), 0);
  EXPECT_EQ(log.Count("could not be read at load"), 1);
  EXPECT_EQ(dialogs->Messages().size(), 1u);
}

// A folder where the settings file or its backup belongs: the window positions and every other
// value cannot be saved, and each such save says why.
TEST_F(SettingsTest, FolderInPlaceOfAFileIsLogged) {
  struct Case {
    const char* name;
    bool settingsIsFolder;
    const char* loadLine;  // nullptr: nothing to say at load
    const char* saveLine;
  };
  const Case kCases[] = {
      {"settings file", true, "settings file is a folder; the backup is missing; defaults",
       "is a folder; nothing saved"},
      {"backup file", false, nullptr, "a folder is in its place; nothing saved"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, because a directory left by the first would stand in the way
    // of the file that the second writes.
    tavu_testing::TempFolder folder;
    const fs::path file = folder.Path() / "Tavu.settings.json";
    if (c.settingsIsFolder) {
      ASSERT_TRUE(platform::ForceDirectories(file));
    } else {
      ASSERT_TRUE(platform::WriteTextFile(file, R"({"LoginPageIndex": 4})"));
      // The settings file itself is good here, so loading has nothing to report. The save still
      // refuses, because it could not keep the previous file as the backup.
      ASSERT_TRUE(platform::ForceDirectories(folder.Path() / "Tavu.settings.backup.json"));
    }
    // The log has to be listening before the settings object is built, since the load line is
    // written in the constructor.
    LogLines log;
    TMySettings s(folder.Path(), "Tavu");
    EXPECT_EQ(log.Count("settings file"), c.loadLine ? 1 : 0);
    if (c.loadLine) {
      EXPECT_EQ(log.Count(c.loadLine), 1);
    }
    (*s.FormsJO())["TMainForm"] = "10,10,400,300";
    EXPECT_FALSE(s.SaveToFile());
    EXPECT_EQ(log.Count(c.saveLine), 1);
  }
}

// Indenting puts every element of an array on its own line: a file of small numbers would grow
// to several times its size at each save.
TEST_F(SettingsTest, SaveWritesNoMoreThanTwiceWhatTheFileHolds) {
  std::string numbers;
  // Builds "[[0,0,…,0", 40000 zeros in an array within an array. Indented, each zero would take a
  // line of 9 bytes, six blanks, digit, comma and line end: about 360000 bytes against the 80016
  // of the original, well over the limit of twice that.
  for (int i = 0; i < 40000; ++i) numbers += i == 0 ? "[[0" : ",0";
  numbers += "]]";
  const std::string text = R"({"ChartUI": )" + numbers + "}";
  WriteFile(text);
  {
    auto s = Open();
    ASSERT_TRUE(s->SaveToFile());
    // The second save works from a file of the first one's making, so growth that adds up from
    // save to save would show as well.
    ASSERT_TRUE(s->SaveToFile());
  }
  const size_t written = ReadText(File()).size();
  EXPECT_LE(written, 2 * text.size());
  const TJsonObject jo = ReadJson(File());
  // The smaller size may come only from the layout; all the elements must still be there.
  EXPECT_EQ(jo["ChartUI"][0].size(), 40000u);

  // A file of ordinary size stays indented.
  WriteFile(R"({"LoginPageIndex": 1})");
  ASSERT_TRUE(Open()->SaveToFile());
  EXPECT_NE(ReadText(File()).find("\n  \"LoginPageIndex\": 1"), std::string::npos);
}

}  // namespace
