#pragma once
// Support of the DSO request tests: a signed-in session with the stock master loaded, and a
// capture of what a request's callback saw.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/broker/quorel/quorel_lib.h"
#include "app/broker/quorel/requests.h"
#include "app/broker/quorel/requests_dso.h"
#include "testing/quorel/quorel_test_support.h"

namespace dso_test {

namespace Rq = OpenApi::Libs::Quorel::Requests;
namespace DSO = OpenApi::Libs::Quorel::Requests::DSO;
using OpenApi::Libs::Quorel::Lib::QuorelLib;
using Rq::Requests;
using Rq::TRequest;

// What the callback saw, copied before the queue frees the request.
struct Reply {
  int calls = 0;
  bool error = false;
  int code = 0;
  std::string text;
  std::string className;
  nlohmann::ordered_json resp;
};

class DsoFixture : public quorel_test::QuorelFixture {
 protected:
  void SetUp() override {
    QuorelFixture::SetUp();
    Requests();
    QuorelLib().Login("demo01", "demo1234", "cert5678", false, false);
    Run();
    ASSERT_TRUE(QuorelLib().IsLoggedin());
    // The market codes of the stocks come from the stock master.
    QuorelLib().LoadStocks([](const std::string&, const std::string&, const std::string&,
                              const std::string&) {});
    logs_.clear();
  }

  // The lines of the tag that start with `prefix`.
  std::vector<std::string> LoggedWith(std::string_view tag, std::string_view prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : Logged(tag)) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  Rq::TRequestResponseEvent Capture(Reply& reply) {
    return [&reply](TRequest* request) {
      ++reply.calls;
      reply.error = request->IsError();
      reply.code = request->ErrorCode();
      reply.text = request->ErrorMsg();
      reply.className = request->ClassName();
      reply.resp = request->RespJO();
    };
  }

  // InBlock1, row 0, of the last request of the DSO id, as the library received it.
  nlohmann::json In(const std::string& dsoId) const {
    const nlohmann::json inputs = sim_.Inputs(dsoId);
    if (!inputs.contains("InBlock1") || inputs["InBlock1"].empty()) return nlohmann::json::object();
    return inputs["InBlock1"][0];
  }

  int Sent() const { return sim_.Calls("QZA_Request"); }
};

}  // namespace dso_test
