#pragma once
// The messenger's part of the settings file (TMessengerSettings, MessengerSettings()): the
// object "Messenger" with "Forms" (the messenger windows' sizes and positions), "SoundAlarms" and
// "AutoPopup" (one Boolean per channel key "<cpId>|<chId>|"). Changes live in memory; the file is
// written only through SaveSettings. Unbound until the main window binds it: every query answers
// false and every change is ignored. User-interface thread; no lock.
//
// The bound object is found again at every use: a section of the settings document moves when
// the document's top level grows, so no pointer into it is kept.

#include <functional>
#include <string>
#include <string_view>

#include "app/foundation/json_types.h"

// Who uploads the administrators' pictures and documents to the application server.
struct TMessengerUploadAccount {
  std::string UserName;
  std::string Password;
};

class TMessengerSettings {
 public:
  // The deployment's upload account unless the settings name another.
  static constexpr const char* kDefaultUploadUserName = "tvup";
  static constexpr const char* kDefaultUploadPassword = "u8#k2q";
  // Answers the "Messenger" object, or null.
  using TJsonObjectSource = std::function<TJsonObject*()>;
  using TSaveProc = std::function<void()>;

  // Binds the object and the save callback; when the object is there, its three objects are made
  // when missing (a member of another kind is replaced by an empty object).
  void Init(TJsonObjectSource source, TSaveProc saveProc);
  // Binds an object the caller keeps in place for the binding's lifetime.
  void Init(TJsonObject* jo, TSaveProc saveProc);
  // The settings file's "Messenger" object, saved through TMsgMessengerSaveSettings.
  void InitFromMySettings();

  static std::string GetAlarmKey(std::string_view cpId, std::string_view chId);

  // False while unbound; otherwise the stored switch, true when none is stored.
  bool IsSoundAlarmEnabled(std::string_view cpId, std::string_view chId) const;
  bool IsAutoPopupEnabled(std::string_view cpId, std::string_view chId) const;
  // Nothing while unbound; they do not save.
  void SetSoundAlarmEnabled(std::string_view cpId, std::string_view chId, bool enabled);
  void SetAutoPopupEnabled(std::string_view cpId, std::string_view chId, bool enabled);

  // The "Forms" object, null while unbound. Valid until the settings document changes shape.
  TJsonObject* FormsJO() const;

  // "Upload": {"UserName", "Password"}, the password enciphered like the user's passwords (a
  // password that does not decipher reads as empty). The defaults while unbound or unset.
  TMessengerUploadAccount UploadAccount() const;
  // Nothing while unbound; does not save.
  void SetUploadAccount(const TMessengerUploadAccount& account);

  // Calls the save callback; an exception in it is swallowed.
  void SaveSettings() const;

 private:
  TJsonObject* Section(const char* name) const;
  bool IsEnabled(const char* section, std::string_view cpId, std::string_view chId) const;
  void SetEnabled(const char* section, std::string_view cpId, std::string_view chId, bool enabled);

  TJsonObjectSource FSource;
  TSaveProc FSaveProc;
};

TMessengerSettings& MessengerSettings();
