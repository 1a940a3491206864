/*
 * Drives Registrar through Install and checks what it leaves on disk: the JSON classes record, the
 * service files and the interface files. The fixture points both classes roots at temporary
 * folders, Make builds a registrar with fixed paths, and Record reads the written record back.
 * Both roots are process-wide settings, so they are saved before each test and restored after it.
 * The tests cover a full install and removal of both builds, the choice between the two roots, and
 * failed installs.
 */
#include "com/registration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "com/introspection.h"
#include "com/quorel_api.h"
#include "platform/files.h"
#include "platform/text.h"
#include "testing/temp_folder.h"

namespace {

using quorelcom::kQuorelCOMTraits;
using quorelcom::kQuorelGlobalCOMTraits;
using quorelcom::Registrar;

// Per-user and machine classes roots in temporary folders while the test runs.
class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    previous_data_ = data ? data : "";
    // An unset variable and an empty one both leave "" in previous_data_, so this flag tells
    // TearDown whether to restore or unset.
    had_data_ = data != nullptr;
    setenv("XDG_DATA_HOME", user_.Path().c_str(), 1);
    previous_machine_ = quorelcom::MachineClassesRoot();
    quorelcom::SetMachineClassesRoot(machine_.Path());
  }
  // Runs even when an ASSERT ended the test early, and before the temporary folders are destroyed,
  // so later tests never inherit a root that is gone.
  void TearDown() override {
    if (had_data_) {
      setenv("XDG_DATA_HOME", previous_data_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    quorelcom::SetMachineClassesRoot(previous_machine_);
  }
  // The library name comes from the traits: projectName "QuorelCOM" gives /opt/q/libQuorelCOM.so,
  // the InprocServer32 value expected below.
  static Registrar Make(const quorelcom::ComTraits& traits) {
    return Registrar(quorelcom::QuorelTypes(traits),
                     "/opt/q/lib" + std::string(traits.projectName) + ".so",
                     "/opt/q/QuorelCOMServer");
  }
  // A missing file gives JSON null, which tests compare with nullptr. Malformed text gives a
  // discarded value instead of an exception, because the last argument of parse turns exceptions
  // off.
  static nlohmann::json Record(const std::filesystem::path& root) {
    std::string text;
    if (!platform::ReadTextFile(quorelcom::ClassesRecordFile(root), text)) return nullptr;
    return nlohmann::json::parse(text, nullptr, false);
  }

  // Each test gets a new fixture object, so both roots start as fresh folders.
  tavu_testing::TempFolder user_;
  tavu_testing::TempFolder machine_;
  std::string previous_data_;
  bool had_data_ = false;
  std::filesystem::path previous_machine_;
};

// Both builds go into the same record, so the second install has to merge its keys with those of
// the first.
TEST_F(RegistrationTest, WritesEveryKeyOfBothBuilds) {
  Registrar local = Make(kQuorelCOMTraits);
  Registrar global = Make(kQuorelGlobalCOMTraits);
  ASSERT_EQ(local.Install(true, u"user"), quorelcom::S_OK);
  ASSERT_EQ(global.Install(true, u"USER"), quorelcom::S_OK);

  // The empty name holds a key's own value. Objects compare without regard to key order, but an
  // extra or missing key fails the test.
  const nlohmann::json expected = nlohmann::json::parse(R"({
    "QuorelAPICOM.QuorelAPI.1": {"": "QuorelAPI Class",
                                 "CLSID": {"": "{5D144EB4-E14D-48DC-B16D-EAEEFAF3487B}"}},
    "QuorelAPICOM.QuorelAPI": {"": "QuorelAPI Class", "CurVer": {"": "QuorelAPICOM.QuorelAPI.1"}},
    "CLSID": {
      "{5D144EB4-E14D-48DC-B16D-EAEEFAF3487B}": {
        "": "QuorelAPI Class",
        "ProgID": {"": "QuorelAPICOM.QuorelAPI.1"},
        "VersionIndependentProgID": {"": "QuorelAPICOM.QuorelAPI"},
        "Programmable": {},
        "InprocServer32": {"": "/opt/q/libQuorelCOM.so", "ThreadingModel": "Apartment"},
        "TypeLib": {"": "{0F093D9D-CF05-43A6-98D6-5641154CD0BA}"},
        "Version": {"": "1.0"}},
      "{611976A5-D4CE-44F1-B3D7-52FB10B6FCD0}": {
        "": "QuorelAPIGlobal2019 Class",
        "ProgID": {"": "QuorelAPIGlobalCOM.QuorelAPIGlobal2019.1"},
        "VersionIndependentProgID": {"": "QuorelAPIGlobalCOM.QuorelAPIGlobal2019"},
        "Programmable": {},
        "InprocServer32": {"": "/opt/q/libQuorelGlobalCOM.so", "ThreadingModel": "Apartment"},
        "TypeLib": {"": "{DF24E82D-2D56-42B0-90C7-9B990781790A}"},
        "Version": {"": "2.0"}}},
    "QuorelAPIGlobalCOM.QuorelAPIGlobal2019.1": {"": "QuorelAPIGlobal2019 Class",
        "CLSID": {"": "{611976A5-D4CE-44F1-B3D7-52FB10B6FCD0}"}},
    "QuorelAPIGlobalCOM.QuorelAPIGlobal2019": {"": "QuorelAPIGlobal2019 Class",
        "CurVer": {"": "QuorelAPIGlobalCOM.QuorelAPIGlobal2019.1"}}
  })");
  EXPECT_EQ(Record(user_.Path()), expected);
  EXPECT_EQ(Record(machine_.Path()), nullptr);

  std::string service;
  ASSERT_TRUE(platform::ReadTextFile(quorelcom::ServiceFile(user_.Path(), kQuorelGlobalCOMTraits),
                                     service));
  // Name is the ProgID without its ".1" suffix, and Exec hands the server the library of this
  // build.
  EXPECT_EQ(service,
            "[D-BUS Service]\nName=QuorelAPIGlobalCOM.QuorelAPIGlobal2019\n"
            "Exec=/opt/q/QuorelCOMServer --library /opt/q/libQuorelGlobalCOM.so\n");
  std::string xml;
  ASSERT_TRUE(platform::ReadTextFile(
      quorelcom::InterfaceFile(user_.Path(), "QuorelCOMLib.IQuorelAPI"), xml));
  EXPECT_NE(xml.find("{0F093D9D-CF05-43A6-98D6-5641154CD0BA}"), std::string::npos);
  EXPECT_NE(xml.find("<method name=\"QZA_GetTRFieldLong64\">"), std::string::npos);
  EXPECT_TRUE(platform::FileExists(
      quorelcom::InterfaceFile(user_.Path(), "QuorelGlobalCOMLib._IQuorelAPIGlobalEvents")));

  // Unregistering both keeps "CLSID" itself and removes everything else.
  EXPECT_EQ(local.Install(false, nullptr), quorelcom::S_OK);
  // Only the global build's class id may remain after the local build is removed.
  EXPECT_EQ(Record(user_.Path())["CLSID"].size(), 1u);
  EXPECT_EQ(global.Install(false, nullptr), quorelcom::S_OK);
  EXPECT_EQ(Record(user_.Path()), nlohmann::json::parse(R"({"CLSID": {}})"));
  EXPECT_FALSE(platform::FileExists(quorelcom::ServiceFile(user_.Path(), kQuorelGlobalCOMTraits)));
  EXPECT_FALSE(
      platform::FileExists(quorelcom::InterfaceFile(user_.Path(), "QuorelCOMLib.IQuorelAPI")));
}

TEST_F(RegistrationTest, OnlyTheWordUserSwitchesToPerUser) {
  struct Case {
    const char16_t* commandLine;
    bool perUser;
  };
  const Case cases[] = {{u"User", true}, {u"uSeR", true}, {u"users", false},
                        {u"us", false},  {u"", false},    {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine ? platform::Utf16ToUtf8(c.commandLine) : "null");
    // A new registrar for each case, since per-user mode persists in the object and would leak
    // into the next one.
    Registrar registrar = Make(kQuorelCOMTraits);
    ASSERT_EQ(registrar.Install(true, c.commandLine), quorelcom::S_OK);
    const std::filesystem::path written = c.perUser ? user_.Path() : machine_.Path();
    const std::filesystem::path untouched = c.perUser ? machine_.Path() : user_.Path();
    EXPECT_TRUE(platform::FileExists(quorelcom::ServiceFile(written, kQuorelCOMTraits)));
    // Holds across cases only because each pass unregisters what it wrote; both folders are shared
    // by the whole loop.
    EXPECT_FALSE(platform::FileExists(quorelcom::ServiceFile(untouched, kQuorelCOMTraits)));
    // Per-user stays on for later calls.
    EXPECT_EQ(registrar.Install(false, u"machine"), quorelcom::S_OK);
    EXPECT_EQ(registrar.PerUser(), c.perUser);
    EXPECT_FALSE(platform::FileExists(quorelcom::ServiceFile(written, kQuorelCOMTraits)));
  }
}

TEST_F(RegistrationTest, FailuresLeaveNothingHalfWritten) {
  // A corrupt record fails and is not overwritten.
  const std::filesystem::path record = quorelcom::ClassesRecordFile(user_.Path());
  // No install has run yet, so the record's folder is created here.
  ASSERT_TRUE(platform::ForceDirectories(record.parent_path()));
  ASSERT_TRUE(platform::WriteTextFile(record, "{\"CLSID\": [tor"));
  Registrar registrar = Make(kQuorelCOMTraits);
  EXPECT_NE(registrar.Install(true, u"user"), quorelcom::S_OK);
  std::string text;
  ASSERT_TRUE(platform::ReadTextFile(record, text));
  EXPECT_EQ(text, "{\"CLSID\": [tor");
  EXPECT_FALSE(platform::FileExists(quorelcom::ServiceFile(user_.Path(), kQuorelCOMTraits)));

  // A step that fails after the record was written: the record is undone.
  ASSERT_TRUE(platform::DeleteFile(record));
  // Creating a child "x" turns the service file's path into a directory, so writing a file there
  // must fail.
  ASSERT_TRUE(
      platform::ForceDirectories(quorelcom::ServiceFile(user_.Path(), kQuorelCOMTraits) / "x"));
  EXPECT_NE(registrar.Install(true, u"user"), quorelcom::S_OK);
  // Undoing leaves the empty "CLSID" key, the same state as a normal removal, and not a missing
  // file.
  EXPECT_EQ(Record(user_.Path()), nlohmann::json::parse(R"({"CLSID": {}})"));
}

}  // namespace
