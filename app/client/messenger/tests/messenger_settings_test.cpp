/*
 * Checks the sound and popup switches of each channel, the stored window data and the upload
 * account, which live in a JSON object that the settings are bound to. The binding is made to an
 * object directly, to a function that finds the object anew, or to the program's own settings;
 * without one, changes have no effect. A change goes into the JSON at once, and SaveSettings then
 * starts the writing through the bound callback or a message. Two cases read the file back with a
 * second settings object to follow a switch all the way to the disk.
 */
#include "app/client/messenger/messenger_settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "app/foundation/my_settings.h"
#include "platform/message_manager.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"

namespace {

TEST(MessengerSettingsTest, UnboundEveryQueryIsFalseAndEveryChangeIgnored) {
  TMessengerSettings settings;
  EXPECT_FALSE(settings.IsSoundAlarmEnabled("cp", "ch"));
  EXPECT_FALSE(settings.IsAutoPopupEnabled("cp", "ch"));
  settings.SetSoundAlarmEnabled("cp", "ch", true);
  EXPECT_FALSE(settings.IsSoundAlarmEnabled("cp", "ch"));
  EXPECT_EQ(settings.FormsJO(), nullptr);
  settings.SaveSettings();  // no callback: nothing

  // The cast picks the form of Init that takes the object itself. A null object counts as unbound:
  // the query stays false, where a bound object without an entry would answer true.
  settings.Init(static_cast<TJsonObject*>(nullptr), nullptr);
  EXPECT_FALSE(settings.IsAutoPopupEnabled("cp", "ch"));
}

TEST(MessengerSettingsTest, InitMakesTheThreeObjectsAndKeepsWhatIsThere) {
  // One section is there, one has the wrong type and one is missing. The text "broken" gives way
  // to an empty object in the same place, AutoPopup is added at the end, and the unknown member
  // stays.
  TJsonObject messenger =
      TJsonObject::parse(R"({"Forms":{"MsgForm":{"Left":1}},"SoundAlarms":"broken","Other":1})");
  TMessengerSettings settings;
  settings.Init(&messenger, nullptr);
  EXPECT_EQ(messenger.dump(),
            R"({"Forms":{"MsgForm":{"Left":1}},"SoundAlarms":{},"Other":1,"AutoPopup":{}})");
  // Compares addresses: callers get the section inside the bound document and not a copy, so what
  // they write there is saved with it.
  EXPECT_EQ(settings.FormsJO(), &messenger["Forms"]);
}

TEST(MessengerSettingsTest, SwitchesAreOnUntilSwitchedAndApartPerChannel) {
  TJsonObject messenger = TJsonObject::object();
  TMessengerSettings settings;
  settings.Init(&messenger, nullptr);
  EXPECT_EQ(TMessengerSettings::GetAlarmKey("cp1", "exp1"), "cp1|exp1|");

  EXPECT_TRUE(settings.IsSoundAlarmEnabled("cp1", "exp1"));
  EXPECT_TRUE(settings.IsAutoPopupEnabled("cp1", "exp1"));

  settings.SetSoundAlarmEnabled("cp1", "exp1", false);
  EXPECT_FALSE(settings.IsSoundAlarmEnabled("cp1", "exp1"));
  EXPECT_TRUE(settings.IsAutoPopupEnabled("cp1", "exp1"));  // the other switch
  EXPECT_TRUE(settings.IsSoundAlarmEnabled("cp1", ""));     // other channels
  EXPECT_TRUE(settings.IsSoundAlarmEnabled("", "exp1"));
  EXPECT_TRUE(settings.IsSoundAlarmEnabled("cp2", "exp1"));

  // An empty first id is a key of its own, "|exp9|", and not a wildcard.
  settings.SetAutoPopupEnabled("", "exp9", false);
  settings.SetSoundAlarmEnabled("cp1", "exp1", true);
  // Switching back on stores true instead of removing the entry. The queries for the other
  // channels above have left no entries behind.
  EXPECT_EQ(messenger["SoundAlarms"].dump(), R"({"cp1|exp1|":true})");
  EXPECT_EQ(messenger["AutoPopup"].dump(), R"({"|exp9|":false})");
}

TEST(MessengerSettingsTest, SaveCallsTheCallbackAndSwallowsItsException) {
  TJsonObject messenger = TJsonObject::object();
  TMessengerSettings settings;
  int saves = 0;
  settings.Init(&messenger, [&] {
    // Counts before it throws, so the two calls below show that a failed save neither escapes nor
    // keeps the next one from trying.
    ++saves;
    throw std::runtime_error("disk full");
  });
  settings.SetAutoPopupEnabled("cp", "ch", false);
  settings.SaveSettings();
  settings.SaveSettings();
  EXPECT_EQ(saves, 2);
  EXPECT_FALSE(settings.IsAutoPopupEnabled("cp", "ch"));  // the value stays in memory
}

// The settings document's sections move when its top level grows (the first save adds every
// top-level value): the binding must follow, not keep pointing at the old place.
TEST(MessengerSettingsTest, BindingFollowsTheSettingsFileAcrossSavesIntoTheFile) {
  tavu_testing::TempFolder folder;
  TMySettings file(folder.Path(), "Tavu");
  TMessengerSettings settings;
  settings.Init([&file] { return file.MessengerJO(); }, [&file] { file.SaveToFile(); });

  settings.SetSoundAlarmEnabled("cp", "exp", false);
  settings.SaveSettings();
  // The 64 new top-level values make the document's storage grow between the two saves. The switch
  // set after that has to land in the section's new place.
  for (int i = 0; i < 64; ++i) (*file.JO())["Grow" + std::to_string(i)] = i;
  settings.SetAutoPopupEnabled("cp", "exp", false);
  settings.SaveSettings();

  // Reads the file with a fresh object, so a value that stayed in the first object's memory cannot
  // hide a missed write.
  TMySettings reread(folder.Path(), "Tavu");
  EXPECT_EQ((*reread.MessengerJO())["SoundAlarms"].dump(), R"({"cp|exp|":false})");
  EXPECT_EQ((*reread.MessengerJO())["AutoPopup"].dump(), R"({"cp|exp|":false})");
  EXPECT_TRUE(reread.MessengerJO()->contains("Forms"));
}

TEST(MessengerSettingsTest, BoundToMySettingsItSavesThroughTheSaveMessage) {
  int requests = 0;
  auto& manager = platform::TMessageManager::DefaultManager();
  const auto id = manager.Subscribe<TMsgMessengerSaveSettings>(
      [&](const void*, const TMsgMessengerSaveSettings&) { ++requests; });
  tavu_testing::TempProgramFolder folder;
  TMessengerSettings settings;
  settings.InitFromMySettings();
  settings.SetSoundAlarmEnabled("cp", "ch", false);
  settings.SaveSettings();
  // The handler refers to the local counter, so the subscription has to end before this function
  // does.
  manager.Unsubscribe<TMsgMessengerSaveSettings>(id);
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(settings.IsSoundAlarmEnabled("cp", "ch"));
  // The settings object saved the file on the request.
  TMySettings reread(folder.Path(), TMySettings::ProgramName());
  EXPECT_EQ((*reread.MessengerJO())["SoundAlarms"].dump(), R"({"cp|ch|":false})");
  platform::ResetForTesting();
}

TEST(MessengerSettingsTest, TheUploadAccountIsStoredEnciphered) {
  TMessengerSettings settings;
  const TMessengerUploadAccount defaults = settings.UploadAccount();
  EXPECT_EQ(defaults.UserName, TMessengerSettings::kDefaultUploadUserName);
  EXPECT_EQ(defaults.Password, TMessengerSettings::kDefaultUploadPassword);
  EXPECT_EQ(defaults.UserName.size(), 4u);
  EXPECT_EQ(defaults.Password.size(), 6u);

  TJsonObject messenger = TJsonObject::object();
  // Bound to a document without an Upload section, the account still reads as the default.
  settings.Init(&messenger, nullptr);
  EXPECT_EQ(settings.UploadAccount().UserName, TMessengerSettings::kDefaultUploadUserName);
  settings.SetUploadAccount({"abcd", "secr3t"});
  EXPECT_EQ(messenger["Upload"]["UserName"], "abcd");
  // Searches the text of the whole document, so the clear password may not turn up under another
  // member either.
  EXPECT_EQ(messenger.dump().find("secr3t"), std::string::npos);
  EXPECT_EQ(settings.UploadAccount().Password, "secr3t");

  // A password enciphered under another pass phrase reads as empty.
  messenger["Upload"]["Password"] = EncryptString("secr3t", "another phrase");
  // The wrong pass phrase gives an empty password, neither an exception nor the default one.
  EXPECT_EQ(settings.UploadAccount().Password, "");
}

}  // namespace
