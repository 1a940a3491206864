#pragma once
// The member listener's default answers (loopback_app_server.h): one per request code the
// program sends, each built from the request as the member server would answer it. The login
// answer's result is chosen by the requested user id: an id that names a failure result
// ("lrFail", "lrInvalidUserid", "lrInvalidUserPw", "lrNotApprove") gets it, "lrAlreadyExists"
// gets it unless the login is forced, every other id succeeds. The account object of 125 carries
// the values below, the password among them, so that tests can look for them. The push list (159)
// is empty: the member server lists only notices it has sent.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "testing/peers/appserver/loopback_app_server.h"

namespace tavu_testing {

namespace member_fixture {
inline constexpr std::string_view kAccountName = "홍길동";
inline constexpr std::string_view kAccountPassword = "acct-pw-7341";
inline constexpr std::string_view kAccountPhone = "010-1234-5678";
inline constexpr std::string_view kAccountEmail = "hong@example.com";
inline constexpr std::string_view kExpIds = "E1,E2";
inline constexpr std::string_view kCpId = "CP1";
inline constexpr int kSiseHLIntMs = 1500;
}  // namespace member_fixture

// `expIds`: the experts the user's login and information name (kExpIds unless told).
std::map<int, LoopbackAppServer::TMemberAnswer> DefaultMemberAnswers(
    std::string_view expIds = member_fixture::kExpIds);

// The push list's answer (159) with the records that `recordsJson` gives at each request, a JSON
// array of {"gi", "gn", "pti", "ptx", "pt"} objects.
LoopbackAppServer::TMemberAnswer PushListAnswer(std::function<std::string()> recordsJson);

// An answer `answerCode` whose data is {"+": items}, `itemsJson` a JSON array.
LoopbackAppServer::TMemberAnswer ItemsAnswer(int answerCode, const std::string& itemsJson);
// An answer `answerCode` whose data ("d") is what `makeData` makes of the request's data: both
// JSON objects as text (an empty object for a request without data).
LoopbackAppServer::TMemberAnswer DataAnswer(
    int answerCode, std::function<std::string(const std::string& requestDataJson)> makeData);
// An answer `answerCode` whose record ("t") is `recordJson`, a JSON object.
LoopbackAppServer::TMemberAnswer RecordAnswer(int answerCode, const std::string& recordJson);
// The stock search's answer (200 -> 202): the request back with the codes that `search` finds
// for its search text.
LoopbackAppServer::TMemberAnswer SearchStockAnswer(
    std::function<std::vector<std::string>(const std::string& searchText)> search);

}  // namespace tavu_testing
