/*
 * Reads and writes the channel switches, the window data and the upload account directly in a JSON
 * object held elsewhere. FSource fetches that object; most access goes through Section, which also
 * makes or repairs the wanted member, while UploadAccount looks without creating anything. One of
 * the Init forms has to run first. A setter changes just the object, so SaveSettings has to follow
 * for FSaveProc to pass the change on.
 */
#include "app/client/messenger/messenger_settings.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "app/client/messenger/messenger_types.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/settings_pass_phrase.h"
#include "platform/message_manager.h"
#include "platform/singletons.h"

namespace {

constexpr const char* kForms = "Forms";
constexpr const char* kSoundAlarms = "SoundAlarms";
constexpr const char* kAutoPopup = "AutoPopup";
constexpr const char* kUpload = "Upload";
constexpr const char* kUploadUserName = "UserName";
constexpr const char* kUploadPassword = "Password";

// The member as an object, made (or made again, over another kind) when it is not one.
TJsonObject* EnsureObject(TJsonObject& parent, const char* name) {
  // The index operator adds a missing member as null, which is no object either, so a missing
  // member and one of another kind take the same path. Whatever the other kind held is lost.
  TJsonObject& member = parent[name];
  if (!member.is_object()) member = TJsonObject::object();
  return &member;
}

}  // namespace

void TMessengerSettings::Init(TJsonObjectSource source, TSaveProc saveProc) {
  // The binding is stored before the object is looked at, so a source that answers null now is
  // asked again at the next use, and Section then makes what is needed. "Upload" is not made here,
  // which leaves an unset account recognisable.
  FSource = std::move(source);
  FSaveProc = std::move(saveProc);
  // The test matters because calling an empty std::function throws.
  TJsonObject* jo = FSource ? FSource() : nullptr;
  if (jo == nullptr || !jo->is_object()) return;
  EnsureObject(*jo, kForms);
  EnsureObject(*jo, kSoundAlarms);
  EnsureObject(*jo, kAutoPopup);
}

void TMessengerSettings::Init(TJsonObject* jo, TSaveProc saveProc) {
  // A null pointer becomes an empty source, which the rest of the class treats as unbound.
  Init(jo == nullptr ? TJsonObjectSource() : TJsonObjectSource([jo] { return jo; }),
       std::move(saveProc));
}

void TMessengerSettings::InitFromMySettings() {
  // The lambda asks MySettings for the object at each call rather than capturing a pointer. Saving
  // only sends the message; the writing is left to its receiver.
  Init([] { return MySettings().MessengerJO(); },
       [] {
         platform::TMessageManager::DefaultManager().SendMessage(nullptr,
                                                                 TMsgMessengerSaveSettings());
       });
}

std::string TMessengerSettings::GetAlarmKey(std::string_view cpId, std::string_view chId) {
  return MessengerChannelKey(cpId, chId);
}

// Const covers the members of this class, not the document: even a query can add an empty section
// to it.
TJsonObject* TMessengerSettings::Section(const char* name) const {
  TJsonObject* jo = FSource ? FSource() : nullptr;
  if (jo == nullptr || !jo->is_object()) return nullptr;
  return EnsureObject(*jo, name);
}

bool TMessengerSettings::IsEnabled(const char* section, std::string_view cpId,
                                   std::string_view chId) const {
  const TJsonObject* switches = Section(section);
  if (switches == nullptr) return false;
  // Looking up with find keeps a query from adding an entry for the channel. With only "c|h|"
  // stored as false, channel c, h answers false and any other channel true.
  const auto it = switches->find(GetAlarmKey(cpId, chId));
  if (it == switches->end()) return true;
  // A stored value of another kind counts as switched on, like a missing one.
  return !it->is_boolean() || it->get<bool>();
}

// An entry is added at the first change of a channel's switch and overwritten afterwards, so the
// section lists just the channels that were set once.
void TMessengerSettings::SetEnabled(const char* section, std::string_view cpId,
                                    std::string_view chId, bool enabled) {
  TJsonObject* switches = Section(section);
  if (switches == nullptr) return;
  (*switches)[GetAlarmKey(cpId, chId)] = enabled;
}

bool TMessengerSettings::IsSoundAlarmEnabled(std::string_view cpId, std::string_view chId) const {
  return IsEnabled(kSoundAlarms, cpId, chId);
}

bool TMessengerSettings::IsAutoPopupEnabled(std::string_view cpId, std::string_view chId) const {
  return IsEnabled(kAutoPopup, cpId, chId);
}

void TMessengerSettings::SetSoundAlarmEnabled(std::string_view cpId, std::string_view chId,
                                              bool enabled) {
  SetEnabled(kSoundAlarms, cpId, chId, enabled);
}

void TMessengerSettings::SetAutoPopupEnabled(std::string_view cpId, std::string_view chId,
                                             bool enabled) {
  SetEnabled(kAutoPopup, cpId, chId, enabled);
}

TJsonObject* TMessengerSettings::FormsJO() const { return Section(kForms); }

TMessengerUploadAccount TMessengerSettings::UploadAccount() const {
  TMessengerUploadAccount account{kDefaultUploadUserName, kDefaultUploadPassword};
  TJsonObject* jo = FSource ? FSource() : nullptr;
  if (jo == nullptr || !jo->is_object()) return account;
  const auto upload = jo->find(kUpload);
  if (upload == jo->end() || !upload->is_object()) return account;
  const auto userName = upload->find(kUploadUserName);
  const auto password = upload->find(kUploadPassword);
  // Name and password count only as a pair: when either is missing or no string, both defaults are
  // returned, never a stored name with the default password.
  if (userName == upload->end() || !userName->is_string() || password == upload->end() ||
      !password->is_string()) {
    return account;
  }
  account.UserName = userName->get<std::string>();
  account.Password = DecryptString(password->get<std::string>(), SettingsPassPhrase());
  return account;
}

// Section makes "Upload" on the first call, and from then on UploadAccount finds a stored pair.
// The password has to be enciphered with the same pass phrase that UploadAccount deciphers with,
// so the two must change together.
void TMessengerSettings::SetUploadAccount(const TMessengerUploadAccount& account) {
  TJsonObject* upload = Section(kUpload);
  if (upload == nullptr) return;
  (*upload)[kUploadUserName] = account.UserName;
  (*upload)[kUploadPassword] = EncryptString(account.Password, SettingsPassPhrase());
}

void TMessengerSettings::SaveSettings() const {
  if (!FSaveProc) return;
  try {
    FSaveProc();
  } catch (...) {
    // The values stay in memory; the next save writes them.
  }
}

TMessengerSettings& MessengerSettings() {
  return platform::Singleton<TMessengerSettings>::Instance();
}
