#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "com/quorel_api.h"
#include "com/tests/sim_library.h"
#include "testing/run_until.h"
#include "testing/virtual_loop.h"

namespace {

using com_testing::SimLibrary;
using quorelcom::EventPoint;
using quorelcom::IQuorelAPIObject;
using quorelcom::kQuorelCOMTraits;
using quorelcom::kQuorelGlobalCOMTraits;
using quorelcom::Variant;
using quorelcom::VarType;

// Events and methods are numbered separately, and both start at 1: kLogin and kInitial are the
// same number in different tables.
constexpr int32_t kLogin = 1, kReceiveError = 2, kReceiveData = 3;
constexpr int32_t kInitial = 1, kUnInitial = 2, kLoginMethod = 3, kGetErrorMessage = 5;
constexpr int32_t kRequest = 10, kReleaseData = 43;

struct Fired {
  EventPoint point;
  int32_t dispid;
  // Calls pass their arguments first to last, so a login event reads {text, code} here although
  // its first argument is the code.
  std::vector<Variant> args;  // last first
};

// Both sinks append to the same log, which keeps the order between the two connection points
// visible.
class RecordingSink final : public quorelcom::IEventSink {
 public:
  RecordingSink(EventPoint point, std::vector<Fired>& log) : point_(point), log_(log) {}
  void Invoke(int32_t dispid, const std::vector<Variant>& args) noexcept override {
    log_.push_back({point_, dispid, args});
  }

 private:
  EventPoint point_;
  std::vector<Fired>& log_;
};

// An object of one build with a sink on each connection point.
class ObjectTest : public ::testing::Test {
 protected:
  void Make(const quorelcom::ComTraits& traits) {
    // The new object comes with one reference, which object_ owns until TearDown or the test
    // releases it.
    ASSERT_EQ(quorelcom::ClassFactory(traits).CreateInstance(nullptr, &object_), quorelcom::S_OK);
    uint32_t cookie = 0;
    // The cookie is overwritten and not used: the sinks stay connected until the object goes.
    object_->Advise(EventPoint::Events, &events_, &cookie);
    object_->Advise(EventPoint::DualEvents, &dual_, &cookie);
  }
  void TearDown() override {
    // Runs before the fixture's members are destroyed, so loop, libraries and sinks still exist
    // during the last release. A test that releases the object itself must set object_ to null.
    if (object_) object_->Release();
  }

  Variant Call(int32_t dispid, std::vector<Variant> args) {
    Variant result;
    EXPECT_EQ(object_->Invoke(dispid, args, &result), quorelcom::S_OK) << "dispid " << dispid;
    return result;
  }
  int32_t Long(int32_t dispid, std::vector<Variant> args) {
    const Variant result = Call(dispid, std::move(args));
    // A result of another type becomes -1, which matches none of the values the tests expect.
    return std::holds_alternative<int32_t>(result) ? std::get<int32_t>(result) : -1;
  }
  int32_t Initialise(SimLibrary& sim) {
    return Long(kInitial, {std::u16string(u"url"), sim.Folder()});
  }
  void LogIn() {
    ASSERT_EQ(Long(kLoginMethod, {std::u16string(u"demo01"), std::u16string(u"demo1234"),
                                  std::u16string(u"cert5678")}),
              1000);
    // Waits for exactly two entries, one for each connection point, so earlier login events must
    // be cleared first. The 1000 above means only that the login was accepted; a refused login
    // also gets that far.
    ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return Of(kLogin).size() == 2; }));
  }
  // The events of one kind, in the order fired.
  std::vector<Fired> Of(int32_t dispid) const {
    std::vector<Fired> found;
    for (const Fired& f : fired_) {
      if (f.dispid == dispid) found.push_back(f);
    }
    return found;
  }

  tavu_testing::VirtualLoop loop_;
  SimLibrary sim_{TAVU_QUORELAPI};
  SimLibrary sim2_{TAVU_QUORELAPI2};
  // Declared before the sinks, which hold a reference to it.
  std::vector<Fired> fired_;
  RecordingSink events_{EventPoint::Events, fired_};
  RecordingSink dual_{EventPoint::DualEvents, fired_};
  IQuorelAPIObject* object_ = nullptr;
};

// The interface's methods in dispatch-id order.
constexpr const char* kMethodNames[] = {
    "QZA_Initial",
    "QZA_UnInitial",
    "QZA_Login",
    "QZA_GetLastError",
    "QZA_GetErrorMessage",
    "QZA_GetAccountCount",
    "QZA_GetAccount",
    "QZA_GetAccountInfo",
    "QZA_GetCodeInfo",
    "QZA_Request",
    "QZA_SetTRInfo",
    "QZA_SetFieldString",
    "QZA_SetFieldLong",
    "QZA_SetFieldDouble",
    "QZA_SetFieldFloat",
    "QZA_SetFieldWord",
    "QZA_SetFieldByte",
    "QZA_SetTRFieldString",
    "QZA_SetTRFieldLong",
    "QZA_SetTRFieldDouble",
    "QZA_SetTRFieldFloat",
    "QZA_SetTRFieldWord",
    "QZA_SetTRFieldByte",
    "QZA_GetFieldAttr",
    "QZA_GetFieldString",
    "QZA_GetFieldLong",
    "QZA_GetFieldDouble",
    "QZA_GetFieldFloat",
    "QZA_GetFieldWord",
    "QZA_GetFieldByte",
    "QZA_GetTRFieldAttr",
    "QZA_GetTRFieldString",
    "QZA_GetTRFieldLong",
    "QZA_GetTRFieldDouble",
    "QZA_GetTRFieldFloat",
    "QZA_GetTRFieldWord",
    "QZA_GetTRFieldByte",
    "QZA_RegistAuto",
    "QZA_UnRegistAuto",
    "QZA_UnRegistAutoWithKey",
    "QZA_UnRegistAutoWithReqID",
    "QZA_GetRowCount",
    "QZA_ReleaseData",
    "QZA_SetFieldLong64",
    "QZA_SetTRFieldLong64",
    "QZA_GetFieldLong64",
    "QZA_GetTRFieldLong64",
    "QZA_GetCodeCount",
    "QZA_GetCodeInfoByIndex",
    "QZA_UnRegistAllAuto",
    "QZA_SetTimeout",
    "QZA_ReStart",
    "QZA_SetConfig",
    "QZA_Reset",
};

// Gives a probe value of the wanted type that differs from that type's default, so an answer of 0
// or empty text can be told from an argument handed back.
Variant ValueOf(VarType type) {
  switch (type) {
    case VarType::I4:
      return int32_t{1};
    case VarType::I8:
      return int64_t{1};
    case VarType::R8:
      return 1.0;
    case VarType::R4:
      return 1.0f;
    case VarType::UI2:
      return uint16_t{1};
    case VarType::UI1:
      return uint8_t{1};
    case VarType::Bool:
      return quorelcom::VARIANT_TRUE;
    case VarType::Bstr:
      return std::u16string(u"x");
    case VarType::Empty:
      break;
  }
  return std::monostate{};
}

TEST_F(ObjectTest, EveryMethodAnswersAsWithoutAModuleBeforeInitial) {
  Make(kQuorelCOMTraits);
  const quorelcom::TypeInfo& types = quorelcom::QuorelTypes(kQuorelCOMTraits);
  ASSERT_EQ(types.methods.size(), std::size(kMethodNames));
  for (size_t i = 0; i < types.methods.size(); ++i) {
    const quorelcom::MemberInfo& method = types.methods[i];
    SCOPED_TRACE(method.name);
    // Ids follow the table without gaps: index 0 is id 1 and index 53 is id 54.
    EXPECT_EQ(method.dispid, static_cast<int32_t>(i + 1));
    EXPECT_STREQ(method.name, kMethodNames[i]);
    // Left out because it would load a library and so end the state under test.
    if (method.dispid == kInitial) continue;
    std::vector<Variant> args;
    for (const auto& param : method.params) args.push_back(ValueOf(param.type));
    Variant result;
    ASSERT_EQ(object_->Invoke(method.dispid, args, &result), quorelcom::S_OK);
    // Even a default answer has the type that the type table declares.
    ASSERT_EQ(quorelcom::TypeOf(result), method.result.type);
    const bool isAttr = std::string(method.name).ends_with("Attr");
    // The declared name of the result tells methods that answer a code, 13 without a module, from
    // those that answer a plain value, 0.
    const bool isCode = std::string(method.result.name) == "pResult" ||
                        std::string(method.result.name) == "pCount" ||
                        std::string(method.result.name) == "pErrCode";
    if (method.result.type == VarType::Bstr) {
      EXPECT_EQ(std::get<std::u16string>(result), u"");
    } else if (isAttr) {
      EXPECT_EQ(std::get<uint8_t>(result), 255);
    } else if (isCode) {
      EXPECT_EQ(std::get<int32_t>(result), 13);
    } else if (method.result.type != VarType::Empty) {
      EXPECT_NE(result, ValueOf(method.result.type));  // 0, never the probe value 1
    }
  }
  EXPECT_TRUE(fired_.empty());
}

TEST_F(ObjectTest, EventsTableAndInvokeErrors) {
  Make(kQuorelCOMTraits);
  const quorelcom::TypeInfo& types = quorelcom::QuorelTypes(kQuorelCOMTraits);
  const char* const events[] = {"Login", "ReceiveError", "ReceiveData", "ReceiveRealData",
                                "ReceiveSystemMessage"};
  ASSERT_EQ(types.events.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_STREQ(types.events[i].name, events[i]);

  // A marker value: the check after the failing calls shows that they left the result untouched.
  Variant result = int32_t{7};
  // 0 and 55 are the nearest ids outside the range 1 to 54.
  EXPECT_EQ(object_->Invoke(0, {}, &result), quorelcom::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(object_->Invoke(55, {}, &result), quorelcom::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(object_->Invoke(kGetErrorMessage, {}, &result), quorelcom::DISP_E_BADPARAMCOUNT);
  // The text "104" is not converted to a number.
  EXPECT_EQ(object_->Invoke(kGetErrorMessage, {std::u16string(u"104")}, &result),
            quorelcom::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(result, Variant(int32_t{7}));
  // A null text is an empty one.
  EXPECT_EQ(object_->Invoke(kInitial, {std::monostate{}, std::monostate{}}, &result),
            quorelcom::S_OK);
}

TEST_F(ObjectTest, SinkOnBothPointsGetsEachEventTwiceInOrder) {
  Make(kQuorelCOMTraits);
  ASSERT_EQ(Initialise(sim_), 1000);
  LogIn();
  const std::vector<Fired> logins = Of(kLogin);
  EXPECT_EQ(logins[0].point, EventPoint::Events);
  EXPECT_EQ(logins[1].point, EventPoint::DualEvents);
  for (const Fired& f : logins) {
    EXPECT_EQ(f.dispid, kLogin);
    EXPECT_EQ(f.args, (std::vector<Variant>{std::u16string(), int32_t{2}}));
  }
}

TEST_F(ObjectTest, ReceiveErrorCarriesTheCodesText) {
  Make(kQuorelCOMTraits);
  ASSERT_EQ(Initialise(sim_), 1000);
  // Read through the object itself, so the test does not depend on the library's wording.
  const Variant text = Call(kGetErrorMessage, {int32_t{104}});
  ASSERT_NE(std::get<std::u16string>(text), u"");
  sim_.PostNotice(5, 5001, 104);
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return Of(kReceiveError).size() == 2; }));
  // Last first: the text looked up for 104, then 104 and 5001 as posted.
  EXPECT_EQ(Of(kReceiveError)[0].args, (std::vector<Variant>{text, int32_t{104}, int32_t{5001}}));
}

TEST_F(ObjectTest, LoginFailuresReachTheHost) {
  struct Case {
    int32_t code;
    bool hasText;
  };
  const Case cases[] = {{104, true}, {987654, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each case starts with a new object. The log is cleared too, because LogIn waits for exactly
    // two login events.
    if (object_) object_->Release();
    object_ = nullptr;
    fired_.clear();
    sim_.Reset();
    Make(kQuorelCOMTraits);
    ASSERT_EQ(Initialise(sim_), 1000);
    // For the first case this gives {"result": "fail", "code": 104}.
    const std::string script = R"({"result": "fail", "code": )" + std::to_string(c.code) + "}";
    sim_.ScriptLogin(script.c_str());
    LogIn();
    const std::u16string text = std::get<std::u16string>(Call(kGetErrorMessage, {c.code}));
    EXPECT_EQ(!text.empty(), c.hasText);
    // The library has no text for 987654, so the event carries a fixed one, saying that an unknown
    // error occurred. The code is passed on unchanged in both cases.
    const std::u16string expected = c.hasText ? text : u"알수없는 오류가 발생하였습니다.";
    EXPECT_EQ(Of(kLogin)[0].args, (std::vector<Variant>{expected, c.code}));
  }
}

TEST_F(ObjectTest, DataNoticesCarryTheWholeId) {
  // The stand-in as shipped writes the id in the width the object asked for.
  Make(kQuorelCOMTraits);
  ASSERT_EQ(Initialise(sim_), 1000);
  LogIn();
  fired_.clear();
  const int32_t requestId =
      Long(kRequest, {std::u16string(u"300001"), quorelcom::VARIANT_TRUE, int32_t{-1}});
  ASSERT_GT(requestId, 1000);
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return Of(kReceiveData).size() == 2; }));
  // The id arrives with its six characters complete, together with the number that the request
  // answered.
  EXPECT_EQ(Of(kReceiveData)[0].args, (std::vector<Variant>{std::u16string(u"300001"), requestId}));
  EXPECT_EQ(Long(kReleaseData, {requestId}), 1);

  // VARIANT_TRUE (-1) reaches the library as 1, VARIANT_FALSE as 0.
  EXPECT_EQ(nlohmann::json::parse(sim_.State())["lastReleaseData"], 1);
  ASSERT_GT(Long(kRequest, {std::u16string(u"300001"), quorelcom::VARIANT_FALSE, int32_t{-1}}),
            1000);
  EXPECT_EQ(nlohmann::json::parse(sim_.State())["lastReleaseData"], 0);
}

TEST_F(ObjectTest, SecondInitialRetiresTheOldWindow) {
  Make(kQuorelGlobalCOMTraits);
  ASSERT_EQ(Initialise(sim2_), 1000);
  // The window is not reachable through the interface, so the test goes to the concrete class.
  auto* object = static_cast<quorelcom::CQuorelAPI*>(object_);
  const platform::HWND first = object->WinMain()->Handle();
  ASSERT_EQ(Initialise(sim2_), 1000);
  // A second Initial on the object does not answer from the old state, as it does on
  // CQuorelAPIDll. The first window is uninitialised and destroyed and a new one initialises
  // again, hence one QZA_UnInitial and two QZA_Initial.
  EXPECT_FALSE(platform::IsWindow(first));
  EXPECT_TRUE(object->WinMain()->HasWindow());
  EXPECT_EQ(sim2_.CallCount("QZA_UnInitial"), 1);
  EXPECT_EQ(sim2_.CallCount("QZA_Initial"), 2);
}

TEST_F(ObjectTest, FinalReleaseFollowsEachBuildsRule) {
  struct Case {
    const quorelcom::ComTraits& traits;
    SimLibrary& sim;
    // Calls to QZA_UnInitial expected from the last release alone: none in the first build, one in
    // the global build. The window goes in both.
    int32_t uninitials;
  };
  const Case cases[] = {{kQuorelCOMTraits, sim_, 0}, {kQuorelGlobalCOMTraits, sim2_, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.traits.projectName);
    // Compared as a difference, so objects that exist elsewhere do not matter.
    const int32_t objects = quorelcom::ObjectCount();
    Make(c.traits);
    EXPECT_EQ(quorelcom::ObjectCount(), objects + 1);
    ASSERT_EQ(Initialise(c.sim), 1000);
    const platform::HWND window = static_cast<quorelcom::CQuorelAPI*>(object_)->WinMain()->Handle();
    // 0 shows that the test held the last reference. object_ is then set to null, or TearDown
    // would release a deleted object.
    EXPECT_EQ(object_->Release(), 0u);
    object_ = nullptr;
    EXPECT_EQ(quorelcom::ObjectCount(), objects);
    EXPECT_FALSE(platform::IsWindow(window));
    EXPECT_EQ(c.sim.CallCount("QZA_UnInitial"), c.uninitials);
  }
}

TEST_F(ObjectTest, UnInitialAndAggregation) {
  Make(kQuorelCOMTraits);
  ASSERT_EQ(Initialise(sim_), 1000);
  EXPECT_EQ(Long(kUnInitial, {}), 1000);
  // The window object is gone, so later calls answer 13, just as before Initial.
  EXPECT_EQ(static_cast<quorelcom::CQuorelAPI*>(object_)->WinMain(), nullptr);
  EXPECT_EQ(Long(kLoginMethod, {std::u16string(u"a"), std::u16string(u"b"), std::u16string(u"c")}),
            13);

  int outer = 0;
  IQuorelAPIObject* aggregated = nullptr;
  // A non-null outer object asks for aggregation. The address of an int is enough, because the
  // factory refuses and leaves the result null.
  EXPECT_EQ(quorelcom::ClassFactory(kQuorelCOMTraits).CreateInstance(&outer, &aggregated),
            quorelcom::CLASS_E_NOAGGREGATION);
  EXPECT_EQ(aggregated, nullptr);
}

}  // namespace
