#pragma once
// The settings file "<program>.settings.json" in the program folder (TMySettings, MySettings()):
// read once at creation, top-level values as typed properties, the sections as live JSON
// objects that other modules fill, written back (indented UTF-8) only by SaveToFile. The two
// stored broker passwords are kept enciphered in the file (EncryptString) and plain in memory
// only; neither they nor the pass phrase are ever logged. User-interface thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/foundation/json_types.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

// Sent by the messenger when its section changed; the settings object saves the file on each.
class TMsgMessengerSaveSettings : public platform::TMessageBase {};

// The stored form of a password: standard Base64 of a fresh random 16-byte vector followed by
// AES-256-CFB (128-bit feedback) of the UTF-8 text filled up by PKCS#7, under the SHA-256 of the
// pass phrase. Empty for an empty text and when anything fails.
std::string EncryptString(std::string_view text, std::string_view passPhrase);
// The text back; empty for an empty text and on any failure, with success false then: not
// Base64, a wrong length, a bad fill, or deciphered bytes that are no UTF-8 text (what another
// pass phrase gives).
std::string DecryptString(std::string_view text, std::string_view passPhrase, bool& success);
std::string DecryptString(std::string_view text, std::string_view passPhrase);

namespace my_settings_detail {
// EncryptString with the given vector (16 bytes, else empty), for checks against a known text.
std::string EncryptStringWithIV(std::string_view text, std::string_view passPhrase,
                                std::string_view iv);
}  // namespace my_settings_detail

// Plays a wave file asynchronously without stopping a sound that is playing; installed by the
// sound player of the window layer. Without one, nothing plays.
using TSettingsSoundPlayer = std::function<void(const std::filesystem::path& waveFile)>;
void SetSettingsSoundPlayer(TSettingsSoundPlayer player);

// The web pages the login window shows and links to. None is built in: every address is empty by
// default, and an empty one opens nothing.
struct TWebPageSettings {
  // The maker's web site as scheme, host and optional port ("https://www.example.com"); the
  // paths of its pages are the program's own.
  std::string MakerWebHost;
  std::string QuorelApiApplyURL;
  std::string QuorelMultiLoginApplyURL;
  std::string AppStoreURL;  // the product's mobile app
  std::string KiwoomApiApplyURL;
  std::string KiwoomMultiLoginApplyURL;
  std::string KiwoomApiDownloadURL;
  std::string KiwoomAccountOpenURL;
  std::string KyoboApiApplyURL;
  std::string KyoboApiDownloadURL;
  std::string KyoboAccountOpenURL;
};

class TMySettings {
 public:
  // The pass phrase under which the stored passwords are enciphered: a setting of the program,
  // read by every settings object created afterwards (set it before the first MySettings()).
  // A password stored under another pass phrase reads as empty.
  static void SetPassPhrase(std::string passPhrase);
  // The program name the file names are made of: the executable's name without extension
  // unless set (set it before the first MySettings()).
  static void SetProgramName(std::string name);
  static std::string ProgramName();

  // The file of ProgramName() in platform::ProgramFolder().
  TMySettings();
  TMySettings(const std::filesystem::path& folder, const std::string& programName);
  ~TMySettings();
  TMySettings(const TMySettings&) = delete;
  TMySettings& operator=(const TMySettings&) = delete;

  // Stores every property into the document (the passwords enciphered), then: when the file read
  // at creation did not parse, moves it aside as "<program>.settings.broken.json" (the backup,
  // which the values came from, is kept); otherwise copies the file over the backup. Then writes
  // the file, indented unless that would take more than twice the compact form. A file that
  // could not be read at creation is never written (one log line and one box at the first
  // refused save). Failures are logged and answer false; the files stay as they were up to the
  // failing step.
  bool SaveToFile();

  const std::filesystem::path& SettingsFileName() const { return file_name_; }
  const std::filesystem::path& BackupFileName() const { return backup_file_name_; }
  const std::filesystem::path& BrokenFileName() const { return broken_file_name_; }
  const std::filesystem::path& SettingsFolder() const { return folder_; }

  // The whole document and its sections. Section pointers point into the document: take them
  // afresh after a member was added to or removed from the top level.
  TJsonObject* JO() { return jo_.get(); }
  TJsonObject* FormsJO();
  TJsonObject* ControlsJO();
  TJsonArray* ChartUIJA();
  TJsonObject* MessengerJO();
  TJsonArray* OpenFormsJA();

  const std::string& QuorelUserId() const { return quorel_user_id_; }
  void SetQuorelUserId(std::string v) { quorel_user_id_ = std::move(v); }
  const std::string& QuorelUserPwd() const { return quorel_user_pwd_; }
  void SetQuorelUserPwd(std::string v) { quorel_user_pwd_ = std::move(v); }
  const std::string& QuorelCertPwd() const { return quorel_cert_pwd_; }
  void SetQuorelCertPwd(std::string v) { quorel_cert_pwd_ = std::move(v); }
  bool AutoSaveUserInfo() const { return auto_save_user_info_; }
  void SetAutoSaveUserInfo(bool v) { auto_save_user_info_ = v; }
  int LoginPageIndex() const { return login_page_index_; }
  void SetLoginPageIndex(int v) { login_page_index_ = v; }
  bool ShowStockInfo() const { return show_stock_info_; }
  void SetShowStockInfo(bool v) { show_stock_info_ = v; }
  int StockInfoWidth() const { return stock_info_width_; }
  void SetStockInfoWidth(int v) { stock_info_width_ = v; }
  int StockInfoTabIdx() const { return stock_info_tab_idx_; }
  void SetStockInfoTabIdx(int v) { stock_info_tab_idx_ = v; }
  bool SPDetailPanelOpened() const { return sp_detail_panel_opened_; }
  void SetSPDetailPanelOpened(bool v) { sp_detail_panel_opened_ = v; }
  bool IsTreemapChartFormFulllscreen() const { return is_treemap_chart_form_fulllscreen_; }
  void SetIsTreemapChartFormFulllscreen(bool v) { is_treemap_chart_form_fulllscreen_ = v; }
  bool HPriceFilterDup() const { return h_price_filter_dup_; }
  void SetHPriceFilterDup(bool v) { h_price_filter_dup_ = v; }
  bool ShowKOSPIStockInfo() const { return show_kospi_stock_info_; }
  void SetShowKOSPIStockInfo(bool v) { show_kospi_stock_info_ = v; }
  bool ShowKOSDAQStockInfo() const { return show_kosdaq_stock_info_; }
  void SetShowKOSDAQStockInfo(bool v) { show_kosdaq_stock_info_ = v; }
  // Memory only; IsAdmin when it is 2.
  int UserLevel() const { return user_level_; }
  void SetUserLevel(int v) { user_level_ = v; }
  bool IsAdmin() const { return user_level_ == 2; }
  const std::string& LastTavuTradingStockCode() const { return last_tavu_trading_stock_code_; }
  void SetLastTavuTradingStockCode(std::string v) { last_tavu_trading_stock_code_ = std::move(v); }
  const std::string& TavuTradingMRUText() const { return tavu_trading_mru_text_; }
  void SetTavuTradingMRUText(std::string v) { tavu_trading_mru_text_ = std::move(v); }
  bool TavuTradingTopMiddleHidden() const { return tavu_trading_top_middle_hidden_; }
  void SetTavuTradingTopMiddleHidden(bool v) { tavu_trading_top_middle_hidden_ = v; }
  bool TavuTradingTopRightHidden() const { return tavu_trading_top_right_hidden_; }
  void SetTavuTradingTopRightHidden(bool v) { tavu_trading_top_right_hidden_ = v; }
  int TavuTradingTopRightWidth() const { return tavu_trading_top_right_width_; }
  void SetTavuTradingTopRightWidth(int v) { tavu_trading_top_right_width_ = v; }
  int TavuTradingTopMiddleHeight() const { return tavu_trading_top_middle_height_; }
  void SetTavuTradingTopMiddleHeight(int v) { tavu_trading_top_middle_height_ = v; }
  const std::string& LastStockCode() const { return last_stock_code_; }
  void SetLastStockCode(std::string v) { last_stock_code_ = std::move(v); }
  // The broker: 0 none, 1 Quorel, 2 Kiwoom, 3 Kyobo.
  int OpenApiType() const { return open_api_type_; }
  void SetOpenApiType(int v) { open_api_type_ = v; }
  bool IsQuorelUserIdLogin() const { return is_quorel_user_id_login_; }
  void SetIsQuorelUserIdLogin(bool v) { is_quorel_user_id_login_ = v; }
  // Memory only.
  const std::string& HtsUserIdEx() const { return hts_user_id_ex_; }
  void SetHtsUserIdEx(std::string v) { hts_user_id_ex_ = std::move(v); }
  bool MenubarStayOnTopEnabled() const { return menubar_stay_on_top_enabled_; }
  void SetMenubarStayOnTopEnabled(bool v) { menubar_stay_on_top_enabled_ = v; }
  bool TarvelnSoundAlarm() const { return tarveln_sound_alarm_; }
  void SetTarvelnSoundAlarm(bool v) { tarveln_sound_alarm_ = v; }
  // The Quorel library's company code, the account-type code of cash orders, modifies and
  // cancels, and the certificate login's sentinel user id with its filler passwords (enciphered
  // in the file like the user's passwords).
  int QuorelCompCode() const { return quorel_comp_code_; }
  void SetQuorelCompCode(int v) { quorel_comp_code_ = v; }
  const std::string& QuorelAcntTypeCode() const { return quorel_acnt_type_code_; }
  void SetQuorelAcntTypeCode(std::string v) { quorel_acnt_type_code_ = std::move(v); }
  const std::string& QuorelCertLoginUserId() const { return quorel_cert_login_user_id_; }
  void SetQuorelCertLoginUserId(std::string v) { quorel_cert_login_user_id_ = std::move(v); }
  const std::string& QuorelCertLoginUserPwd() const { return quorel_cert_login_user_pwd_; }
  void SetQuorelCertLoginUserPwd(std::string v) { quorel_cert_login_user_pwd_ = std::move(v); }
  const std::string& QuorelCertLoginCertPwd() const { return quorel_cert_login_cert_pwd_; }
  void SetQuorelCertLoginCertPwd(std::string v) { quorel_cert_login_cert_pwd_ = std::move(v); }

  // Top-level values under the members' names.
  const TWebPageSettings& WebPages() const { return web_pages_; }
  void SetWebPages(TWebPageSettings v) { web_pages_ = std::move(v); }
  // The maker's customer-centre telephone number, shown by the login window; empty by default.
  const std::string& CustomerCenterTelNo() const { return customer_center_tel_no_; }
  void SetCustomerCenterTelNo(std::string v) { customer_center_tel_no_ = std::move(v); }
  // The fixed password the member login sends with the broker's user id (the member server
  // checks the member itself); enciphered in the file like the user's passwords.
  const std::string& MemberLoginPwd() const { return member_login_pwd_; }
  void SetMemberLoginPwd(std::string v) { member_login_pwd_ = std::move(v); }

  // Plays "res/<name>" of the settings folder when the file exists.
  void PlaySound(std::string_view soundFileName) const;
  void PlaySoundKWFilterStockSoundAlarm() const { PlaySound("kwfs.wav"); }
  void PlaySoundTarvelnSoundAlarm() const { PlaySound("tarveln.wav"); }

  // Per-filter alarm switches in "KWFilterStockAlram", keyed "<expId>|<filterId>|"; a switch
  // never set reads as enabled.
  static std::string GetKWFilterStockAlarmKey(std::string_view expId, int filterId);
  bool GetKWFilterStockAlarmEnabled(std::string_view expId, int filterId);
  void SetWFilterStockAlarmEnabled(std::string_view expId, int filterId, bool enabled);

 private:
  void Load();
  bool ParseInto(const std::filesystem::path& file);
  void EnsureSections();
  void ReadValues();
  void WriteValues();
  TJsonObject* Section(std::string_view key, bool isArray);

  std::unique_ptr<TJsonObject> jo_;
  std::filesystem::path folder_;
  std::filesystem::path file_name_;
  std::filesystem::path backup_file_name_;
  std::filesystem::path broken_file_name_;
  std::string pass_phrase_;
  // The file read at creation did not parse; the next save moves it aside.
  bool file_was_broken_ = false;
  // The file could not be read at creation: what it holds never reached memory, so no save of
  // this run writes it.
  bool file_kept_ = false;

  std::string quorel_user_pwd_;
  std::string quorel_user_id_;
  bool auto_save_user_info_ = true;
  std::string quorel_cert_pwd_;
  int login_page_index_ = 0;
  bool show_stock_info_ = true;
  int stock_info_width_ = 370;
  int stock_info_tab_idx_ = 0;
  bool sp_detail_panel_opened_ = true;
  bool is_treemap_chart_form_fulllscreen_ = false;
  bool h_price_filter_dup_ = true;
  bool show_kospi_stock_info_ = true;
  bool show_kosdaq_stock_info_ = true;
  int user_level_ = 0;
  std::string last_tavu_trading_stock_code_ = "005930";
  std::string tavu_trading_mru_text_;
  bool tavu_trading_top_middle_hidden_ = false;
  bool tavu_trading_top_right_hidden_ = false;
  int tavu_trading_top_right_width_ = 0;
  int tavu_trading_top_middle_height_ = 0;
  std::string last_stock_code_;
  int open_api_type_ = 1;
  bool is_quorel_user_id_login_ = false;
  std::string hts_user_id_ex_;
  bool menubar_stay_on_top_enabled_ = true;
  bool tarveln_sound_alarm_ = true;
  int quorel_comp_code_ = 221;
  std::string quorel_acnt_type_code_ = "A01010001";
  std::string quorel_cert_login_user_id_ = "ZEN_BADGE_MODE";
  std::string quorel_cert_login_user_pwd_ = "    ";
  std::string quorel_cert_login_cert_pwd_ = "        ";
  TWebPageSettings web_pages_;
  std::string customer_center_tel_no_;
  std::string member_login_pwd_ = "None";
  // Last: the messenger's save requests end before the values SaveToFile writes.
  platform::TMessageSubscriptions messenger_subscriptions_;
};

TMySettings& MySettings();
