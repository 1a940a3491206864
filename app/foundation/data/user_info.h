#pragma once
// The signed-in member's account information from the member server, held by the process-wide
// TExtraDataCore until the program ends. The member-service client hands each user-information
// reply to UpdateUserInfo, which keeps it only when it is about the signed-in member. The reply
// also carries the member's password ("up"): it is never read into the record, kept or logged.
// User-interface thread.

#include "app/foundation/data/user_level.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TRegState { rsNone = 0, rsApproved = 1, rsReserved = 2 };

struct TUserInfoData {
  std::string UserName;             // "um"
  std::string UserId;               // "ui", the member's id on the member server
  std::string UserMobile;           // "tp"
  std::string UserEmail;            // "ma"
  platform::TDateTime RegDate = 0;  // "jd", the day the member joined
  std::string UserMemo;             // "um" as well: the server sends no memo of its own
  Protocols::TUserLevel UserLevel =
      Protocols::TUserLevel::ulNone;       // "ul" through UserLevelFromCode
  TRegState RegState = TRegState::rsNone;  // "ap"
  int64_t Point = 0;                       // "POINT", read as a 32-bit number
  std::string MgrId;                       // "MGR_ID"
  std::string MgrName;                     // "MGR_NM"
  std::string ExpId;    // "EXP_ID": the ids of the member's experts, separated by ","
  std::string ExpName;  // "EXP_NM"
  std::string RefCd;    // not sent
  std::string MyRefCd;  // "MY_REF_CD"

  void Clear() { *this = TUserInfoData(); }
  // Fills every field from the object; a missing key gives the empty value, a number or date
  // that does not read gives 0 (an unknown state rsNone). Nothing for a value that is no object.
  void FromJO(const TJsonObject& jo);

  bool ExistsExpId() const { return !ExpId.empty(); }
  // One of the ids of ExpId is expId (whole ids: "7" is not in "17").
  bool ExistsExpId(std::string_view expId) const;
  // ExpId split at ",".
  std::vector<std::string> ExpIdArray() const;
  // The ids of the held member's ExpIdArray (TExtraDataCore's record) that the expert list knows,
  // ordered by the expert's name ignoring letter case.
  std::vector<std::string> ExpIdArraySortedByExpName() const;
};

class TExtraDataCore {
 public:
  const TUserInfoData& UserInfoData() const { return FUserInfoData; }
  // Copies the whole record and marks it loaded.
  void SetUserInfoData(const TUserInfoData& data);
  bool UserInfoDataLoaded() const { return FUserInfoDataLoaded; }

  // Stores the reply's record when its "ui" is signedInUserId (not empty); false, and the held
  // record untouched, for a reply about anyone else.
  bool UpdateUserInfo(const TJsonObject& jo, std::string_view signedInUserId);

 private:
  TUserInfoData FUserInfoData;
  bool FUserInfoDataLoaded = false;
};

TExtraDataCore& ExtraDataCore();
