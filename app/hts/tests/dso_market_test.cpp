#include "app/hts/dso/market_requests.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/hts/tests/dso_fixture.h"

namespace {

using hts_test::DsoFixture;
using nlohmann::json;
namespace DSO = Hts::Quorel::Requests::DSO;
using Hts::Quorel::Requests::Requests;
using Hts::Quorel::Requests::TRequest;

class HtsViChainTest : public DsoFixture {
 protected:
  void ViReplies() {
    // The stand-in answers one table per id: the static and the dynamic step read the same rows.
    Reply("332008", {{"OutBlock2", json::array({{{"jongname", "111110/한빛전자"},
                                                 {"vi_price", 75000},
                                                 {"vi_grate", 3.456},
                                                 {"curjuka", 74900},
                                                 {"standardjuka", 71000},
                                                 {"time_in", "09:10:11"},
                                                 {"time_out", "09:12:11"}}})}});
  }
};

TEST_F(HtsViChainTest, BothViKindsArriveInOrderAndASecondCallWaits) {
  ViReplies();
  std::vector<DSO::TRealtimeVIData> seen;
  int calls = 0;
  ASSERT_TRUE(Requests().Request332008All([&](TRequest* r) {
    ++calls;
    auto* vi = static_cast<DSO::TRequest332008*>(r);
    EXPECT_EQ(vi->Vi_gubun(), 1);
    seen = *vi->List();
  }));
  EXPECT_TRUE(Requests().IsRequest332008Working());
  EXPECT_FALSE(Requests().Request332008All([&](TRequest*) { ++calls; }));
  Run();
  Run();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(Requests().IsRequest332008Working());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].StockCode, "111110");
  EXPECT_EQ(seen[0].VIType, Data::Items::Shared::TRealtimeVIType::rviStatic);
  EXPECT_EQ(seen[1].VIType, Data::Items::Shared::TRealtimeVIType::rviDynamic);
  EXPECT_EQ(seen[0].VIPrice, 75000);
  EXPECT_DOUBLE_EQ(seen[0].VIDispRate, 3.45);
  EXPECT_EQ(seen[0].TimeInText(), "09:10:11");
  EXPECT_EQ(In("332008")["jongcode"], "0000000");
  EXPECT_EQ(In("332008")["vi_gubun"], 1);
}

TEST_F(HtsViChainTest, AFailedStepEndsTheChainWithTheFailedRequest) {
  ViReplies();
  sim_.Script("332008", R"({"result": "error"})");
  std::vector<int> codes;
  ASSERT_TRUE(Requests().Request332008All([&](TRequest* r) { codes.push_back(r->ErrorCode()); }));
  Run();
  Run();
  EXPECT_EQ(codes, std::vector<int>{201});
  EXPECT_FALSE(Requests().IsRequest332008Working());
  // The next chain runs.
  ASSERT_TRUE(Requests().Request332008All([&](TRequest* r) { codes.push_back(r->ErrorCode()); }));
  Run();
  Run();
  EXPECT_EQ(codes, (std::vector<int>{201, 0}));
}

TEST_F(HtsViChainTest, BuildersStayShutOutsideTheirGates) {
  Hts::Quorel::Accounts::MyAccounts().SetAccPwdChecked(false);
  EXPECT_FALSE(Requests().Request202021(nullptr));
  EXPECT_FALSE(Requests().RequestCancelOrder("111110", "1"));
  Hts::Quorel::Accounts::MyAccounts().SetAccPwdChecked(true);
  EXPECT_TRUE(Requests().Request202021(nullptr));
  SetHour(3);
  EXPECT_FALSE(Requests().Request332008All(nullptr));
  EXPECT_FALSE(Requests().Request901015("demo01", "1", nullptr));
}

}  // namespace
