/*
 * Exercises the buffer copy helper directly, then drives the built shared library as a client
 * would, loading it from its path and looking its functions up by name. The copy test fills the
 * buffer with a marker character first, so that both the written part and the untouched part can
 * be compared. The library tests take the loaded module from their fixture, check the export list,
 * then initialise the library before asking for texts, records, limits and accounts. State inside
 * the library may outlast one test, so the account checks are relative to the count found at the
 * start.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codemng/code_mng_app.h"
#include "codemng/qza_code_mng.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/text.h"
#include "testing/elf_symbols.h"
#include "testing/temp_folder.h"

namespace {

TEST(CodeMngBufferTest, TextGoesIntoTheCallersBufferAsFarAsItFits) {
  // "가😀나": the middle character is a surrogate pair.
  const std::u16string text = u"\uAC00\U0001F600\uB098";
  struct Case {
    const char* name;
    int32_t size;
    bool buffer;
    std::u16string written;  // what the buffer holds afterwards, terminator excluded
  };
  // A size counts UTF-16 units including the terminator. Size 3 leaves room for two units: the
  // first character takes one, and the surrogate pair needs two, so the pair is left out whole
  // instead of being cut in half. Size 4 has room for the pair.
  const Case kCases[] = {
      {"null buffer", 10, false, u"#####"},
      {"size 0", 0, true, u"#####"},
      {"negative size", -5, true, u"#####"},
      {"terminator only", 1, true, u""},
      {"one character", 2, true, u"\uAC00"},
      {"size ends inside the pair", 3, true, u"\uAC00"},
      {"pair whole", 4, true, u"\uAC00\U0001F600"},
      {"text and terminator", 5, true, text},
      {"larger buffer", 64, true, text},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::u16string buffer(64, u'#');
    // The result is the length of the whole text, 1 + 2 + 1 = 4 units, whatever part of it was
    // written, even for a null buffer.
    const int32_t length = codemng::CopyToBuffer(text, c.buffer ? buffer.data() : nullptr, c.size);
    EXPECT_EQ(length, 4);
    // Five marks stand for a buffer that must stay untouched, which differs from the empty string,
    // where a terminator is written.
    if (c.written == u"#####") {
      EXPECT_EQ(buffer, std::u16string(64, u'#'));
      continue;
    }
    EXPECT_EQ(std::u16string(buffer.c_str()), c.written);
    // Nothing beyond the given size is touched.
    EXPECT_EQ(buffer.substr(static_cast<size_t>(c.size)), std::u16string(64 - c.size, u'#'));
  }

  // An empty text still writes its terminator, so a caller that ignores the result of 0 reads an
  // empty string and not old contents.
  char16_t one[1] = {u'#'};
  EXPECT_EQ(codemng::CopyToBuffer(u"", one, 1), 0);
  EXPECT_EQ(one[0], u'\0');
}

// The built shared library, loaded by its path and bound by name as its callers do.
class CodeMngSharedLibraryTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use module_ without a
  // null check.
  void SetUp() override {
    std::string error;
    module_ = platform::Module::Load(QZACODEMNG_LIBRARY_PATH, &error);
    ASSERT_NE(module_, nullptr) << error;
  }

  std::unique_ptr<platform::Module> module_;
};

TEST_F(CodeMngSharedLibraryTest, ExportsTheNineFunctionsOnly) {
  const char* const kExports[] = {
      "QZACM_GetCodeValue", "QZACM_GetEMPAccount",        "QZACM_GetEMPAccountCount",
      "QZACM_GetString",    "QZACM_GetTREnabled",         "QZACM_GetTREnabledInTarget",
      "QZACM_GetTRInfo",    "QZACM_InitEMPAccount",       "QZACM_Initial"};
  // The match is exact in both directions: an additional export fails just as a missing one does.
  EXPECT_THAT(tavu_testing::DefinedDynamicSymbols(QZACODEMNG_LIBRARY_PATH),
              testing::UnorderedElementsAreArray(kExports));
  for (const char* name : kExports) {
    SCOPED_TRACE(name);
    EXPECT_NE(module_->Symbol(name), nullptr);
  }
  // The core is linked in but stays hidden.
  for (const char* name : {"_ZN7codemng14LocalTimeOfDayEv", "_ZN7codemng18IsGlobalServerKindEi",
                           "_ZN7codemng10MainTRRowsEv"}) {
    // These are the mangled forms of codemng::LocalTimeOfDay(), IsGlobalServerKind(int) and
    // MainTRRows(). Renaming one or changing its parameters means changing its string here too.
    SCOPED_TRACE(name);
    EXPECT_EQ(module_->Symbol(name), nullptr);
  }
}

TEST_F(CodeMngSharedLibraryTest, ExportsWorkThroughTheBinaryForm) {
  // Plain export names carry no type information, so each signature given to Bind has to be kept
  // equal to the exported function by hand.
  const auto initial = module_->Bind<int32_t(int32_t)>("QZACM_Initial");
  const auto getString = module_->Bind<int32_t(int32_t, char16_t*, int32_t)>("QZACM_GetString");
  const auto getCodeValue =
      module_->Bind<int32_t(int32_t, char16_t*, int32_t)>("QZACM_GetCodeValue");
  const auto getTRInfo = module_->Bind<const QZACMTRRecord*(const char16_t*)>("QZACM_GetTRInfo");
  const auto inTarget =
      module_->Bind<int32_t(const char16_t*, int32_t)>("QZACM_GetTREnabledInTarget");
  const auto enabled = module_->Bind<int32_t(const char16_t*)>("QZACM_GetTREnabled");
  const auto initEmp = module_->Bind<void()>("QZACM_InitEMPAccount");
  const auto empCount = module_->Bind<int32_t()>("QZACM_GetEMPAccountCount");
  const auto getEmp = module_->Bind<const QZACMEMPAccountRecord*(int32_t)>("QZACM_GetEMPAccount");
  ASSERT_TRUE(initial && getString && getCodeValue && getTRInfo && inTarget && enabled && initEmp &&
              empCount && getEmp);

  // The library may be shared with other tests of this process: ask only what its state gives
  // the same answer to either way.
  ASSERT_EQ(initial(1), 1);
  char16_t buffer[64];
  const std::u16string success = u"API 호출이 성공하였습니다.";
  ASSERT_EQ(getString(1000, buffer, 64), static_cast<int32_t>(success.size()));
  EXPECT_EQ(std::u16string(buffer), success);
  // A short buffer gets the start of the text and the full length, so the caller can ask again.
  EXPECT_EQ(getString(1000, buffer, 4), static_cast<int32_t>(success.size()));
  // Size 4 holds three characters and the terminator.
  EXPECT_EQ(std::u16string(buffer), u"API");
  EXPECT_EQ(getString(1000, nullptr, 0), static_cast<int32_t>(success.size()));
  const std::u16string_view unknown = u"알수없는 오류가 발생하였습니다.";
  EXPECT_EQ(getString(120, buffer, 64), static_cast<int32_t>(unknown.size()));
  EXPECT_EQ(std::u16string_view(buffer), unknown);
  const std::u16string_view orderCondition = u"00=일반;01=IOC;02:FOK";
  EXPECT_EQ(getCodeValue(26, buffer, 64), static_cast<int32_t>(orderCondition.size()));
  EXPECT_EQ(std::u16string_view(buffer), orderCondition);
  // The mark shows that an unknown field number, one past the last row 26, clears the buffer as
  // well as returning 0.
  buffer[0] = u'#';
  EXPECT_EQ(getCodeValue(27, buffer, 64), 0);
  EXPECT_EQ(buffer[0], u'\0');

  const QZACMTRRecord* record = getTRInfo(u"402001");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(platform::Utf16ToUtf8(record->m_strName), "n분차트");
  EXPECT_EQ(record->m_nShortLimit, 90);
  EXPECT_EQ(getTRInfo(u"701001"), nullptr);
  EXPECT_EQ(getTRInfo(nullptr), nullptr);
  // These answers do not depend on earlier checks: a real-time id has no limits, and the refusals
  // 214 and 215 depend on the server kind alone.
  EXPECT_EQ(inTarget(u"11", 1), 1000);
  EXPECT_EQ(inTarget(u"850001", 1), 214);
  EXPECT_EQ(inTarget(u"100001", 11), 215);
  EXPECT_EQ(inTarget(u"XYZ", 1), -1);
  EXPECT_EQ(enabled(nullptr), -1);

  tavu_testing::TempProgramFolder folder;
  // The file is written in code page 949, so the Korean fields compared below also test the
  // conversion to UTF-16. The row has two fields, which leaves the third one empty.
  ASSERT_TRUE(platform::WriteFileAtomic(folder.Path() / "emp_account.dat",
                                        platform::Utf8ToCp949("[EMP_ACCOUNT]\r\nCOUNT=1\r\n1=사번;이름\r\n")));
  // Loading appends to the accounts already held, so the new row is found at the old count, and
  // the index after it must give null.
  const int32_t before = empCount();
  initEmp();
  ASSERT_EQ(empCount(), before + 1);
  const QZACMEMPAccountRecord* account = getEmp(before);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(platform::Utf16ToUtf8(account->m_strField1), "사번");
  EXPECT_EQ(platform::Utf16ToUtf8(account->m_strField2), "이름");
  EXPECT_EQ(platform::Utf16ToUtf8(account->m_strField3), "");
  EXPECT_EQ(getEmp(before + 1), nullptr);
  EXPECT_EQ(getEmp(-1), nullptr);
}

}  // namespace
