/*
 * Builds the JSON frames that the member listener sends back, with one answer function per request
 * code. A request's text is parsed into its record (the JSON text inside "t") and its data ("d");
 * an answer function makes a record or a data object from them, and Reply puts these into the
 * frame's envelope. DefaultMemberAnswers gathers the built-in answers in a map, while the other
 * public functions make answers around a test's own values or callbacks. The answers keep no state
 * between requests beyond what they captured.
 */
#include "testing/peers/appserver/member_answers.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tavu_testing {

namespace {

using Json = nlohmann::ordered_json;
using Answer = LoopbackAppServer::TMemberAnswer;

// Malformed text gives an empty object instead of an exception. Well-formed JSON of another kind
// comes back as it is, so callers that need an object or an array check for it.
Json Parse(const std::string& text) {
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  return parsed.is_discarded() ? Json::object() : parsed;
}

// Declared ahead because ItemsAnswer calls it before its definition, which stands with the other
// default answers below.
Answer Items(int answerCode, Json items);

// The request's parts: its "t" parsed, its "d".
struct Request {
  explicit Request(const std::string& text) : frame(Parse(text)) {
    // value() throws on anything but an object, so a frame such as [1] is replaced by an empty
    // object before the lookups.
    if (!frame.is_object()) frame = Json::object();
    // The record is JSON text inside a JSON string, hence the second parse. The empty default does
    // not parse and so ends as an empty record.
    const Json t = frame.value("t", Json(""));
    record = t.is_string() ? Parse(t.get<std::string>()) : Json::object();
    if (!record.is_object()) record = Json::object();
    // Not forced to be an object, so WatchStocks can echo it unchanged; find() on another kind
    // just finds nothing.
    data = frame.value("d", Json::object());
  }
  // A missing key and a value that is not a string both give an empty string.
  std::string Text(const char* key) const {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
  }
  Json frame;
  Json record;
  Json data;
};

// The ordered JSON type keeps the order of insertion, so "d" must be set after "t" and before "u"
// to stand between them. A null record becomes an empty "t", an empty object the text "{}".
std::string Reply(int code, const Json& record, const Json* data = nullptr) {
  Json frame = {
      {"c", code}, {"s", 0}, {"w", 0}, {"l", 0}, {"t", record.is_null() ? "" : record.dump()}};
  if (data != nullptr) frame["d"] = *data;
  frame["u"] = "";
  frame["g"] = "";
  // Invalid UTF-8 is replaced here, where the default handler would throw.
  return frame.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<std::string> One(std::string frame) { return {std::move(frame)}; }

std::string LoginResultFor(const Request& request) {
  const std::string userId = request.Text("UserId");
  for (const char* failure : {"lrFail", "lrInvalidUserid", "lrInvalidUserPw", "lrNotApprove"}) {
    if (userId == failure) return failure;
  }
  // A missing "ForceLogin" counts as false; one that is present must be a boolean, as value()
  // throws on a type it cannot convert.
  const bool forced = request.record.value("ForceLogin", false);
  if (userId == "lrAlreadyExists" && !forced) return "lrAlreadyExists";
  return "lrSuccess";
}

// The user's fields are filled in the same way whatever the result, so a failed login differs only
// in "LoginResult".
std::vector<std::string> Login(const std::string& text, std::string_view expIds) {
  const Request request(text);
  const Json resp = {{"LoginRequest", request.record},
                     {"LoginResult", LoginResultFor(request)},
                     {"HtsId", ""},
                     {"OpenApiType", request.record.value("OpenApiType", Json("oatNone"))},
                     {"UserId", request.Text("UserId")},
                     {"UserLevelId", 2},
                     {"UserLevel", "ulExpert"},
                     {"CpId", member_fixture::kCpId},
                     {"CpName", "테스트증권"},
                     {"LoginResultExt", 0},
                     {"ExpId", expIds},
                     {"SiseHLIntMs", member_fixture::kSiseHLIntMs}};
  return One(Reply(101, resp));
}

Json Account(const std::string& userId, std::string_view expIds) {
  return {{"um", member_fixture::kAccountName},
          {"ui", userId},
          {"up", member_fixture::kAccountPassword},
          {"tp", member_fixture::kAccountPhone},
          {"ma", member_fixture::kAccountEmail},
          {"ul", "2"},
          {"jd", "2024-01-02"},
          {"em", member_fixture::kAccountEmail},
          {"ap", "1"},
          {"POINT", "1200"},
          {"MGR_ID", "M1"},
          {"MGR_NM", "관리자"},
          {"EXP_ID", expIds},
          // The name the expert lists give E1, the first of the user's experts.
          {"EXP_NM", "전문가1"},
          {"MY_REF_CD", "R1"}};
}

// The account takes its id from the request, so every user id is found.
std::vector<std::string> SelectUserInfo(const std::string& text, std::string_view expIds) {
  const Request request(text);
  const Json resp = {{"SelectUserInfoRequest", request.record},
                     {"SelectUserInfoResult", "suiSuccess"}};
  const Json data = {{"+", Json::array({Account(request.Text("UserId"), expIds)})}};
  return One(Reply(125, resp, &data));
}

std::vector<std::string> SelectTraderList(const std::string& text) {
  const Request request(text);
  const Json resp = {{"SelectTraderListRequest", request.record},
                     {"SelectTraderListResult", "tlSuccess"}};
  const Json data = {{"+", Json::array({{{"EXP_ID", "E1"}, {"EXP_NM", "전문가1"}}})}};
  return One(Reply(140, resp, &data));
}

std::vector<std::string> RecvPushList(const std::string& text) {
  const Request request(text);
  const Json resp = {{"RecvPushListRequest", request.record}, {"RecvPushListResult", "rplSuccess"}};
  // The member server lists only notices it has sent: none here.
  const Json data = {{"+", Json::array()}};
  return One(Reply(159, resp, &data));
}

}  // namespace

LoopbackAppServer::TMemberAnswer PushListAnswer(std::function<std::string()> recordsJson) {
  return [recordsJson = std::move(recordsJson)](const std::string& text) {
    const Request request(text);
    const Json resp = {{"RecvPushListRequest", request.record},
                       {"RecvPushListResult", "rplSuccess"}};
    Json records = Parse(recordsJson());
    // Text that is not an array, malformed text included, gives an empty list.
    if (!records.is_array()) records = Json::array();
    const Json data = {{"+", records}};
    return One(Reply(159, resp, &data));
  };
}

// The text is parsed once, when the answer is made, not at each request.
LoopbackAppServer::TMemberAnswer ItemsAnswer(int answerCode, const std::string& itemsJson) {
  return Items(answerCode, Parse(itemsJson));
}

LoopbackAppServer::TMemberAnswer DataAnswer(
    int answerCode, std::function<std::string(const std::string& requestDataJson)> makeData) {
  return [answerCode, makeData = std::move(makeData)](const std::string& text) {
    const Request request(text);
    // The callback gets "{}" unless the request's data is an object, and a result that is not an
    // object is sent as an empty one, so "d" is present either way.
    Json data = Parse(makeData(request.data.is_object() ? request.data.dump() : "{}"));
    if (!data.is_object()) data = Json::object();
    return One(Reply(answerCode, Json(), &data));
  };
}

// The request is ignored: each one gets the same record, and the frame has no "d".
LoopbackAppServer::TMemberAnswer RecordAnswer(int answerCode, const std::string& recordJson) {
  return [answerCode, record = Parse(recordJson)](const std::string&) {
    return One(Reply(answerCode, record));
  };
}

namespace {

std::vector<std::string> SearchStock(const std::string& text,
                                     const std::vector<std::string>& codes) {
  const Request request(text);
  const Json resp = {{"Req", request.record}, {"StockCodes", codes}};
  return One(Reply(202, resp));
}

// The request's "+" array, an empty one when it has none.
Json RequestRecord(const Request& request) {
  const auto it = request.data.find("+");
  return it != request.data.end() && it->is_array() ? *it : Json::array();
}

// The user id is the first element of the request's "+" array: ["u1"] gives "u1", an empty array
// an empty id. The answer's "+" holds that array, then the pair of point data and list of items.
std::vector<std::string> PointHistory(const std::string& text) {
  const Json req = RequestRecord(Request(text));
  const std::string userId = !req.empty() && req[0].is_string() ? req[0].get<std::string>() : "";
  const Json pointData = {userId, member_fixture::kAccountName, 1200, "2024-01-02T00:00:00.000Z"};
  const Json item = {1, 3, 1200, 0, 100, "op1", "적립", "출석", "2024-01-02T00:00:00.000Z"};
  const Json data = {{"+", Json::array({req, Json::array({pointData, Json::array({item})})})}};
  return One(Reply(223, Json(), &data));
}

std::vector<std::string> PointUse(const std::string& text) {
  const Json data = {{"+", Json::array({RequestRecord(Request(text)), true, ""})}};
  return One(Reply(225, Json(), &data));
}

// The request's data goes back under ">>", and the answer carries the request's own code.
Answer WatchStocks(int code) {
  return [code](const std::string& text) {
    const Request request(text);
    Json data = {{"result", true}, {">>", request.data}};
    // Of the codes served here, 2001 alone also returns a list of stocks.
    if (code == 2001)
      data["+"] = Json::array({Json::array({0, "005930", 0, "삼성전자", 0, 0, ""})});
    return One(Reply(code, Json(), &data));
  };
}

// The items are held by value, so the answer does not depend on the caller's object.
Answer Items(int answerCode, Json items) {
  return [answerCode, items](const std::string&) {
    const Json data = {{"+", items}};
    return One(Reply(answerCode, Json(), &data));
  };
}

}  // namespace

// The map's key is the request's code, which need not be the answer's: 2140 is answered with 2141,
// but 101 with 101.
std::map<int, Answer> DefaultMemberAnswers(std::string_view expIds) {
  // A copy, because the lambdas outlive this call and perhaps the text behind the view.
  const std::string experts(expIds);
  std::map<int, Answer> answers = {
      {101, [experts](const std::string& text) { return Login(text, experts); }},
      {125, [experts](const std::string& text) { return SelectUserInfo(text, experts); }},
      {140, SelectTraderList},
      {159, RecvPushList},
      {200,
       [](const std::string& text) { return SearchStock(text, {"005930", "000660"}); }},
      {222, PointHistory},
      {224, PointUse},
      {2140, Items(2141, Json::array({Json::array({"E1", 45293, "005930", "삼성전자", 1})}))},
      {2145, Items(2146, Json::array({Json::array({"E1", "005930", "삼성전자", 70000, 1})}))},
      {2150,
       Items(2151, Json::array({Json::array({45293.5, "G1", "테스트증권", "제목", "본문", 1})}))},
      {2155, Items(2156, Json::array({Json::array({7, "E1", "https://live.example/7", "방송",
                                                   "2024-01-02", 0, "전문가1"})}))},
  };
  for (int code = 2001; code <= 2007; ++code) answers[code] = WatchStocks(code);
  return answers;
}

LoopbackAppServer::TMemberAnswer SearchStockAnswer(
    std::function<std::vector<std::string>(const std::string& searchText)> search) {
  return [search = std::move(search)](const std::string& text) {
    // The request is parsed here for the search text and again in SearchStock for the echo.
    // Without a "SearchText" the search gets an empty string.
    return SearchStock(text, search(Request(text).Text("SearchText")));
  };
}

}  // namespace tavu_testing
