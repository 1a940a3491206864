/*
 * Checks loading shared libraries and finding their files. Load accepts absolute paths only; on
 * failure it returns null and puts the reason into the error string. A loaded Module looks up
 * exports by name, and gives null for one that does not exist.
 */
#include "platform/modules.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(ModulesTest, RefusesNamesThatAreNotAbsolute) {
  // The dynamic loader would find libc.so.6 and libm.so.6 through its own search, so refusing them
  // shows that Load never falls back on it.
  const char* kNames[] = {"libc.so.6", "libm.so.6", "./libfoo.so", "lib/libfoo.so", ""};
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_EQ(Module::Load(name, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

TEST(ModulesTest, LoadsByAbsolutePathAndBindsExports) {
  std::string error;
  std::unique_ptr<Module> module = Module::Load(TAVU_TEST_MODULE, &error);
  ASSERT_NE(module, nullptr) << error;
  auto* add = module->Bind<int(int, int)>("TavuTestAdd");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 40), 42);
  EXPECT_EQ(module->Symbol("NoSuchExport"), nullptr);
  EXPECT_EQ(module->Bind<int(int, int)>("NoSuchExport"), nullptr);
}

TEST(ModulesTest, MissingFileReportsTheReason) {
  std::string error;
  EXPECT_EQ(Module::Load("/nonexistent/libnothing.so", &error), nullptr);
  EXPECT_NE(error.find("libnothing.so"), std::string::npos) << error;
}

TEST(ModulesTest, ModulePathMapsDllNamesIntoProgramFolder) {
  // The folder is shared state, so the previous value is kept and put back at the end.
  const std::filesystem::path previous = SetProgramFolder("/opt/tavu");
  struct Case {
    const char* name;
    const char* path;
  };
  // A .dll ending is dropped, then "lib" and ".so" are added unless already present. Empty names
  // and names with a folder part give an empty path.
  const Case kCases[] = {
      {"QuorelAPI", "/opt/tavu/libQuorelAPI.so"},
      {"QuorelAPI.dll", "/opt/tavu/libQuorelAPI.so"},
      {"QuorelAPI.DLL", "/opt/tavu/libQuorelAPI.so"},
      {"libTolvane.so", "/opt/tavu/libTolvane.so"},
      {"", ""},
      {".dll", ""},
      {"..\\evil.dll", ""},
      {"../evil", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ModulePath(c.name).string(), c.path);
  }
  SetProgramFolder(previous);
}

}  // namespace
}  // namespace platform
