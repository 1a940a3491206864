/*
 * Converts login requests, login responses and push records to and from JSON, and builds topic
 * names and sector codes. The array readers clear the record first, leave it cleared when the
 * array is too short, then convert element by element, so a conversion error part way leaves the
 * earlier fields filled. The array writers push elements in the order the readers index them.
 * Parsing errors and conversion errors share one exception type, so callers can catch both alike.
 */
#include "app/foundation/data/login_push_types.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/positional_ja.h"
#include "app/foundation/json_util.h"
#include "platform/text.h"

namespace {

TJsonBaseObject ParseOrRaise(std::string_view text) {
  TJsonBaseObject parsed = ParseJsonText(text);
  // The parser reports damaged text as a discarded value, not as an exception; it is turned here
  // into the error the field conversions raise.
  if (parsed.is_discarded()) throw EJsonConvertError("Invalid JSON text");
  return parsed;
}

bool ObjectTarget(TJsonObject& jo) {
  // A null target becomes an empty object, an existing object keeps its other members, and any
  // other kind is refused and left alone.
  if (jo.is_null()) jo = TJsonObject::object();
  return jo.is_object();
}

std::string MemberText(const TJsonObject& jo, const char* name) {
  const auto it = jo.find(name);
  // A missing member reads as empty, like a null one, but a member holding an array or object
  // raises EJsonConvertError.
  return it == jo.end() ? std::string() : JsonToText(*it);
}

// Whole numbers separated by `separator`, at most `maxParts`; false on anything else.
bool SplitNumbers(std::string_view text, char separator, int* parts, int maxParts, int& count) {
  count = 0;
  size_t pos = 0;
  while (count < maxParts) {
    size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // Each part must have one to four digits, which rejects empty parts such as the end of "12:"
    // and keeps the number well within int.
    if (end == pos || end - pos > 4) return false;
    parts[count++] = platform::Atoi(text.substr(pos, end - pos));
    if (end == text.size()) return true;
    if (text[end] != separator) return false;
    pos = end + 1;
  }
  // Reached when a separator follows the last allowed part, as in "1-2-3-4" with three parts.
  return false;
}

// The program's own date-time text: "yyyy-mm-dd", "yyyy-mm-dd hh:nn[:ss[.zzz]]" or "hh:nn[:ss]".
bool TryLocaleTextToDateTime(std::string_view text, platform::TDateTime& out) {
  // The views below point into this string, so it must stay alive until the function returns.
  const std::string trimmed = platform::Trim(text);
  std::string_view rest(trimmed);
  std::string_view datePart;
  std::string_view timePart;
  // A space splits date from time; without one, a colon marks the text as a time alone. Empty text
  // leaves both parts empty and succeeds with the value 0.
  if (const size_t space = rest.find(' '); space != std::string_view::npos) {
    datePart = rest.substr(0, space);
    timePart = rest.substr(space + 1);
  } else if (rest.find(':') != std::string_view::npos) {
    timePart = rest;
  } else {
    datePart = rest;
  }
  platform::TDateTime date = 0;
  if (!datePart.empty()) {
    int parts[3];
    int count = 0;
    if (!SplitNumbers(datePart, '-', parts, 3, count) || count != 3) return false;
    if (!platform::TryEncodeDate(parts[0], parts[1], parts[2], date)) return false;
  }
  platform::TDateTime time = 0;
  if (!timePart.empty()) {
    int millisecond = 0;
    // The fraction is read and cut off first, because the split below accepts only digits and
    // colons.
    if (const size_t dot = timePart.find('.'); dot != std::string_view::npos) {
      int ms[1];
      int count = 0;
      if (!SplitNumbers(timePart.substr(dot + 1), '.', ms, 1, count)) return false;
      millisecond = ms[0];
      timePart = timePart.substr(0, dot);
    }
    // The zeros stand in for omitted seconds: "09:30" fills two parts and is encoded as 9, 30, 0.
    int parts[3] = {0, 0, 0};
    int count = 0;
    if (!SplitNumbers(timePart, ':', parts, 3, count) || count < 2) return false;
    if (!platform::TryEncodeTime(parts[0], parts[1], parts[2], millisecond, time)) return false;
  }
  // A part that was not given contributes 0, so a date alone means the start of that day.
  out = date + time;
  return true;
}

}  // namespace

std::string TDeviceTypeHelper::ToText(TDeviceType deviceType) {
  switch (deviceType) {
    case TDeviceType::dtPC:
      return "PC";
    case TDeviceType::dtAndroid:
      return "android";
    case TDeviceType::dtIOS:
      return "ios";
  }
  // Reached only by a value cast from a number that is no member.
  return {};
}

// --- TLoginReqWS ---

TLoginReqWS TLoginReqWS::Create(std::string loginId, std::string loginPwd, bool forceLogin,
                                std::string clientGuid, std::string clientVer, int deviceType) {
  TLoginReqWS req;
  req.LoginId = std::move(loginId);
  req.LoginPwd = std::move(loginPwd);
  req.ForceLogin = forceLogin;
  req.ClientGuid = std::move(clientGuid);
  req.ClientVer = std::move(clientVer);
  req.DeviceType = deviceType;
  return req;
}

void TLoginReqWS::FromJA(const TJsonArray& dataJA) {
  Clear();
  if (!dataJA.is_array() || dataJA.size() < 5) return;
  LoginId = JsonToText(dataJA[0]);
  LoginPwd = JsonToText(dataJA[1]);
  ForceLogin = JsonToBool(dataJA[2]);
  ClientGuid = JsonToText(dataJA[3]);
  ClientVer = JsonToText(dataJA[4]);
  // The sixth element is optional: a five-element array is accepted and leaves DeviceType as Clear
  // set it.
  if (dataJA.size() >= 6) DeviceType = JsonToInt(dataJA[5]);
}

void TLoginReqWS::ToJA(TJsonArray& dataJA) const {
  if (!Data::Types::positional::ArrayTarget(dataJA)) return;
  dataJA.push_back(LoginId);
  dataJA.push_back(LoginPwd);
  dataJA.push_back(ForceLogin);
  dataJA.push_back(ClientGuid);
  dataJA.push_back(ClientVer);
  dataJA.push_back(DeviceType);
}

TJsonArray TLoginReqWS::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TLoginReqWS::ToJson() const { return TJsonUtil::ToText(ToJA()); }

// --- TLoginRespWS ---

void TLoginRespWS::FromJA(const TJsonArray& dataJA) {
  Clear();
  if (!dataJA.is_array() || dataJA.size() < 4) return;
  LoginId = JsonToText(dataJA[0]);
  LoginPwd = JsonToText(dataJA[1]);
  // Both result codes are cast without a range test, so code that switches on them must expect
  // values that match no member.
  LoginResultType = static_cast<TLoginResultWSType>(JsonToInt(dataJA[2]));
  LoginResultFailType = static_cast<TLoginResultWSFailType>(JsonToInt(dataJA[3]));
  // The extra data travels as JSON inside a text element; an object placed here directly would
  // raise. A four-element array leaves it as Clear set it.
  if (dataJA.size() >= 5) ExtraJson = JsonToText(dataJA[4]);
}

void TLoginRespWS::ToJA(TJsonArray& dataJA) const {
  if (!Data::Types::positional::ArrayTarget(dataJA)) return;
  dataJA.push_back(LoginId);
  dataJA.push_back(LoginPwd);
  dataJA.push_back(static_cast<int>(LoginResultType));
  dataJA.push_back(static_cast<int>(LoginResultFailType));
  dataJA.push_back(ExtraJson);
}

TJsonArray TLoginRespWS::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TLoginRespWS::ToJson() const { return TJsonUtil::ToText(ToJA()); }

std::string TLoginRespWS::ExtraJsonText() const {
  // Parses the text and writes it out again, so the result is either an object in this program's
  // own JSON form or empty. Damaged text, other JSON kinds and exceptions all end as empty, so
  // callers need no handler.
  try {
    const TJsonObject jo = ParseJsonText(ExtraJson);
    if (!jo.is_object()) return {};
    return TJsonUtil::ToText(jo);
  } catch (...) {
    return {};
  }
}

// --- TPushData ---

void TPushData::FromJA(const TJsonArray& dataJA) {
  Clear();
  if (!dataJA.is_array() || dataJA.size() < 2) return;
  Title = JsonToText(dataJA[0]);
  DataText = JsonToText(dataJA[1]);
  // Two forms are accepted: title and text alone, or all five elements. With three or four
  // elements the extra ones are ignored.
  if (dataJA.size() < 5) return;
  UserId = JsonToText(dataJA[2]);
  GroupName = JsonToText(dataJA[3]);
  PushTime = JsonToDateTime(dataJA[4]);
}

void TPushData::FromJAText(std::string_view jaText) {
  Clear();
  // Text that is not taken for an array leaves the record cleared without an error; text that
  // passes this test but does not parse raises.
  if (!TJsonUtil::IsJsonArray(jaText)) return;
  FromJA(ParseOrRaise(jaText));
}

void TPushData::FromJOText(std::string_view joText) {
  Clear();
  if (!TJsonUtil::IsJsonObject(joText)) return;
  const TJsonObject jo = ParseOrRaise(joText);
  if (!jo.is_object()) return;
  UserId = MemberText(jo, "UserId");
  Title = MemberText(jo, "Title");
  DataText = MemberText(jo, "DataText");
  GroupName = MemberText(jo, "GroupName");
  platform::TDateTime pushTime = 0;
  // The object form carries the time in the program's own date-time text, not in the ISO 8601 of
  // the array form. Unreadable text is not an error: PushTime keeps what Clear gave it.
  if (TryLocaleTextToDateTime(MemberText(jo, "PushTime"), pushTime)) PushTime = pushTime;
}

void TPushData::ToJA(TJsonArray& dataJA) const {
  if (!Data::Types::positional::ArrayTarget(dataJA)) return;
  dataJA.push_back(Title);
  dataJA.push_back(DataText);
  dataJA.push_back(UserId);
  dataJA.push_back(GroupName);
  // PushTime is held as local time and travels as universal time; JsonToDateTime in FromJA turns a
  // text with a zone designator back into local time.
  dataJA.push_back(platform::DateToISO8601(platform::LocalToUniversal(PushTime), true));
}

TJsonArray TPushData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

// --- TPushMsgInfo ---

TPushMsgInfo TPushMsgInfo::Create(TPushMsgType msgType, std::string title, std::string msg,
                                  std::string cpId, std::string cpName, std::string expId,
                                  std::string expName, bool isStartUp) {
  TPushMsgInfo info;
  info.MsgType = msgType;
  info.Title = std::move(title);
  info.Msg = std::move(msg);
  info.CpId = std::move(cpId);
  info.CpName = std::move(cpName);
  info.ExpId = std::move(expId);
  info.ExpName = std::move(expName);
  info.SetIsStartUp(isStartUp);
  return info;
}

void TPushMsgInfo::FromJO(const TJsonObject& jo) {
  // The kind is tested before Clear, so a value that is no object leaves the record as it was,
  // unlike in the array readers above.
  if (!jo.is_object()) return;
  Clear();
  const auto mt = jo.find("mt");
  // A missing type reads as 0, and a missing start-up flag below as false, so both members may be
  // left out.
  MsgType = static_cast<TPushMsgType>(mt == jo.end() ? 0 : JsonToInt(*mt));
  Title = MemberText(jo, "tt");
  Msg = MemberText(jo, "ms");
  CpId = MemberText(jo, "ci");
  CpName = MemberText(jo, "cn");
  ExpId = MemberText(jo, "ei");
  ExpName = MemberText(jo, "en");
  const auto is = jo.find("is");
  SetIsStartUp(is != jo.end() && JsonToBool(*is));
}

void TPushMsgInfo::FromJson(std::string_view json) {
  if (!TJsonUtil::IsJsonObject(json)) return;
  FromJO(ParseOrRaise(json));
}

void TPushMsgInfo::ToJO(TJsonObject& jo) const {
  if (!ObjectTarget(jo)) return;
  // Assigning by key overwrites these members in a target that already has them, so writing twice
  // leaves no duplicates.
  jo["mt"] = static_cast<int>(MsgType);
  jo["tt"] = Title;
  jo["ms"] = Msg;
  jo["ci"] = CpId;
  jo["cn"] = CpName;
  jo["ei"] = ExpId;
  jo["en"] = ExpName;
  jo["is"] = FIsStartUp;
}

TJsonObject TPushMsgInfo::ToJO() const {
  TJsonObject jo = TJsonObject::object();
  ToJO(jo);
  return jo;
}

std::string TPushMsgInfo::ToJson(bool compact) const { return TJsonUtil::ToText(ToJO(), !compact); }

// --- Topics and sector codes ---

std::string IncludeTrailingSlash(std::string_view text) {
  // Empty text yields a lone slash, and text that already ends in one is returned unchanged, so
  // calls can be nested without doubling it.
  if (text.empty()) return "/";
  if (text.back() == '/') return std::string(text);
  return std::string(text) + "/";
}

std::string LiveStreamTopic(std::string_view suffix) {
  return IncludeTrailingSlash("ls") + std::string(suffix);
}

std::string TopPicksTopic(std::string_view suffix) {
  return IncludeTrailingSlash("TPI") + std::string(suffix);
}

std::string KWFilterTopic(std::string_view id) {
  return IncludeTrailingSlash("kwfs") + std::string(id);
}

std::string KWFilterTopicFilter(std::string_view id) {
  // The id "7" gives "kwfs/7/#". An empty id gives "kwfs/#", since the topic then already ends in
  // a slash.
  return IncludeTrailingSlash(KWFilterTopic(id)) + "#";
}

std::string ToShortUpCode(std::string_view code) {
  // The first digit selects how much is kept: "0013" becomes "13" and "1028" becomes "028". Any
  // other length or first character gives an empty text, which callers must treat as no code.
  if (platform::Utf8Length(code) != 4) return {};
  if (code.front() == '0') return platform::Utf8RightStr(code, 2);
  if (code.front() == '1') return platform::Utf8RightStr(code, 3);
  return {};
}

std::string ToLongUpCode(std::string_view code) {
  const int length = platform::Utf8Length(code);
  // Rebuilds the four-character form from the length alone: "13" becomes "0013" and "028" becomes
  // "1028". A code already four characters long gives an empty text rather than passing through.
  if (length == 2) return "00" + std::string(code);
  if (length == 3) return "1" + std::string(code);
  return {};
}
