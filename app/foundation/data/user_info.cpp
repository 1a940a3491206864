/*
 * Turns a member-server reply into the shared account record. UpdateUserInfo parses the reply into
 * a local TUserInfoData through FromJO, checks whose record it is, and only then lets
 * SetUserInfoData replace the held one. FromJO reads its fields through small helpers that swallow
 * conversion errors, so one unreadable field does not cost the others. The expert methods split
 * the ExpId text anew on each call, and the sorted variant looks the ids up in the shared expert
 * list.
 */
#include "app/foundation/data/user_info.h"

#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/shared_data_items.h"
#include "platform/singletons.h"
#include "platform/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// The pointer refers into jo and is valid only while jo lives unchanged. Null means the key is
// missing; a key holding a JSON null still gives a pointer.
const TJsonBaseObject* Member(const TJsonObject& jo, const char* key) {
  const auto it = jo.find(key);
  return it == jo.end() ? nullptr : &*it;
}

std::string FieldText(const TJsonObject& jo, const char* key) {
  const TJsonBaseObject* value = Member(jo, key);
  if (!value) return {};
  try {
    return JsonToText(*value);
  } catch (const EJsonConvertError&) {
    return {};
  }
}

// Numbers arrive as numbers or as texts; what does not read is 0.
int FieldInt(const TJsonObject& jo, const char* key) {
  const TJsonBaseObject* value = Member(jo, key);
  if (!value) return 0;
  try {
    return JsonToInt(*value);
  } catch (const EJsonConvertError&) {
    return 0;
  }
}

platform::TDateTime FieldDateTime(const TJsonObject& jo, const char* key) {
  const TJsonBaseObject* value = Member(jo, key);
  if (!value) return 0;
  try {
    return JsonToDateTime(*value);
  } catch (const EJsonConvertError&) {
    return 0;
  }
}

TRegState RegStateFromOrdinal(int ordinal) {
  // The check must precede the cast: 2 passes, while 3 or -1 becomes rsNone. A state added after
  // rsReserved needs the upper bound moved.
  if (ordinal < static_cast<int>(TRegState::rsNone) ||
      ordinal > static_cast<int>(TRegState::rsReserved)) {
    return TRegState::rsNone;
  }
  return static_cast<TRegState>(ordinal);
}

}  // namespace

void TUserInfoData::FromJO(const TJsonObject& jo) {
  if (!jo.is_object()) return;
  // RefCd is not read below, so without this reset a reused record would keep its old one.
  Clear();
  UserName = FieldText(jo, "um");
  UserId = FieldText(jo, "ui");
  UserMobile = FieldText(jo, "tp");
  UserEmail = FieldText(jo, "ma");
  RegDate = FieldDateTime(jo, "jd");
  UserMemo = FieldText(jo, "um");
  UserLevel = Protocols::UserLevelFromCode(FieldInt(jo, "ul"));
  RegState = RegStateFromOrdinal(FieldInt(jo, "ap"));
  Point = FieldInt(jo, "POINT");
  MgrId = FieldText(jo, "MGR_ID");
  MgrName = FieldText(jo, "MGR_NM");
  ExpId = FieldText(jo, "EXP_ID");
  ExpName = FieldText(jo, "EXP_NM");
  MyRefCd = FieldText(jo, "MY_REF_CD");
}

bool TUserInfoData::ExistsExpId(std::string_view expId) const {
  const std::vector<std::string> ids = ExpIdArray();
  return std::find(ids.begin(), ids.end(), expId) != ids.end();
}

std::vector<std::string> TUserInfoData::ExpIdArray() const {
  return platform::SplitString(ExpId, ",");
}

std::vector<std::string> TUserInfoData::ExpIdArraySortedByExpName() const {
  struct Named {
    std::string id;
    std::string name;
  };
  std::vector<Named> known;
  auto& experts = Shared::Data::Items::ExpertExItems();
  // The loop owns the temporary vector, so each id can be moved out, but only after the lookup has
  // used it.
  for (std::string& id : ExtraDataCore().UserInfoData().ExpIdArray()) {
    const auto item = experts.Item(id);
    if (!item) continue;
    known.push_back({std::move(id), item->Data().ExpName});
  }
  // Stable, so experts whose names compare equal stay in ExpId order.
  std::stable_sort(known.begin(), known.end(), [](const Named& a, const Named& b) {
    return platform::CompareText(a.name, b.name) < 0;
  });
  std::vector<std::string> ids;
  for (Named& entry : known) ids.push_back(std::move(entry.id));
  return ids;
}

void TExtraDataCore::SetUserInfoData(const TUserInfoData& data) {
  FUserInfoData = data;
  FUserInfoDataLoaded = true;
}

bool TExtraDataCore::UpdateUserInfo(const TJsonObject& jo, std::string_view signedInUserId) {
  // A reply without "ui" parses to an empty UserId, which would match an empty signed-in id; hence
  // this test comes first.
  if (signedInUserId.empty() || !jo.is_object()) return false;
  TUserInfoData data;
  data.FromJO(jo);
  if (data.UserId != signedInUserId) return false;
  SetUserInfoData(data);
  return true;
}

TExtraDataCore& ExtraDataCore() { return platform::Singleton<TExtraDataCore>::Instance(); }
