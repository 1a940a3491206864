/*
 * Keeps the program's settings as one JSON document in a file, with typed fields for its single
 * values. Load takes the document from the settings file, or from the backup when that file is
 * there but unusable, and fills the fields; SaveToFile copies the fields back, puts the previous
 * file aside and replaces it. Sections are edited in place through pointers into the document.
 * Passwords are enciphered on their way into the document, under a key made from the pass phrase.
 * Pass phrase and program name are taken at construction, so they must be set before it.
 */
#include "app/foundation/my_settings.h"
#include "app/foundation/settings_pass_phrase.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/foundation/base64.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// The built-in pass phrase of the stored passwords (ten letters); TMySettings::SetPassPhrase
// replaces it. Never logged.
constexpr std::string_view kDefaultPassPhrase = "Korvantila";
constexpr std::string_view kDefaultProgramName = "Tavu";
constexpr std::string_view kSettingsSuffix = ".settings.json";
constexpr std::string_view kBackupSuffix = ".settings.backup.json";
constexpr std::string_view kBrokenSuffix = ".settings.broken.json";
constexpr std::string_view kSettingsLogTag = "Settings";

constexpr size_t kBlockSize = 16;
constexpr size_t kKeySize = 32;

std::mutex g_setup_mutex;  // guards the three values below
std::string g_pass_phrase;
std::string g_program_name;
TSettingsSoundPlayer g_sound_player;

std::string CurrentPassPhrase() {
  std::scoped_lock lock(g_setup_mutex);
  // An empty phrase means the built-in one, so setting an empty phrase goes back to it.
  return g_pass_phrase.empty() ? std::string(kDefaultPassPhrase) : g_pass_phrase;
}

// Wipes secrets when they go out of scope.
struct Cleansed {
  std::string bytes;
  ~Cleansed() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
};

using Key = std::array<unsigned char, kKeySize>;

// The key is the SHA-256 digest of the phrase and nothing else, so the same phrase opens the
// stored passwords again in a later run. A change to this step would make the passwords already in
// the files unreadable.
bool DeriveKey(std::string_view passPhrase, Key& key) {
  unsigned int length = 0;
  return EVP_Digest(passPhrase.data(), passPhrase.size(), key.data(), &length, EVP_sha256(),
                    nullptr) == 1 &&
         length == kKeySize;
}

// AES-256-CFB with 128-bit feedback; the fill is done by the callers.
bool Cfb(bool encrypt, const Key& key, const unsigned char* iv, std::string_view in,
         std::string& out) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  if (!ctx) return false;
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cfb128(), nullptr, key.data(), iv,
                        encrypt ? 1 : 0) != 1) {
    return false;
  }
  // The callers have filled the text to whole blocks already, so EVP must not add a fill of its
  // own; the length comes out as it went in.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  out.assign(in.size() + kBlockSize, '\0');
  int written = 0;
  int final_written = 0;
  auto* buffer = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), buffer, &written,
                       reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), buffer + written, &final_written) != 1) {
    return false;
  }
  out.resize(static_cast<size_t>(written + final_written));
  return true;
}

// The result is Base64 of the vector followed by the cipher bytes. A text of 10 bytes gets 6 bytes
// of fill, making 16, and with the vector 32 bytes go into Base64. A text of 16 bytes gets a whole
// extra block: 16 + 16 + 16 = 48.
std::string EncryptWith(std::string_view text, std::string_view passPhrase,
                        const unsigned char* iv) {
  Key key{};
  Cleansed plain{std::string(text)};
  // Fill is added even to a full block, and each fill byte holds the count, so DecryptString can
  // tell from the last byte how much to take off.
  const size_t fill = kBlockSize - text.size() % kBlockSize;  // 1 to 16
  plain.bytes.append(fill, static_cast<char>(fill));
  Cleansed cipher;
  std::string result;
  if (DeriveKey(passPhrase, key) && Cfb(true, key, iv, plain.bytes, cipher.bytes)) {
    result = Base64Encode(std::string(reinterpret_cast<const char*>(iv), kBlockSize) +
                          cipher.bytes);
  }
  OPENSSL_cleanse(key.data(), key.size());
  return result;
}

// The document of a file's text: UTF-8 unless a byte-order mark says UTF-16; it must be one
// object.
std::optional<TJsonObject> ParseSettingsText(std::string bytes) {
  if (bytes.size() % 2 == 0 && (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))) {
    const bool little = bytes[0] == '\xFF';
    std::u16string units;
    // Starts after the two mark bytes. In little-endian order the bytes 7B 00 give the unit 007B,
    // an opening brace; in big-endian order the same unit is stored as 00 7B. Units are collected
    // first and converted together, since some characters take two.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto lo = static_cast<uint8_t>(bytes[little ? i : i + 1]);
      const auto hi = static_cast<uint8_t>(bytes[little ? i + 1 : i]);
      units += static_cast<char16_t>(hi << 8 | lo);
    }
    bytes = platform::Utf16ToUtf8(units);
  }
  TJsonObject jo = ParseJsonText(bytes, /*ignoreComments=*/true);
  if (jo.is_discarded() || !jo.is_object()) return std::nullopt;
  return jo;
}

// Reads and parses one of the two files; `what` says what happened when there is no document.
std::optional<TJsonObject> ReadSettingsFile(const fs::path& file, TFileRead& read,
                                            std::string& what) {
  std::string text;
  std::string cause;
  read = ReadProgramFile(file, text, cause);
  // The caller gets `read` as the second half of the answer: Read without a document means the
  // content was bad, while Unreadable means it was never seen. Load treats the two differently.
  switch (read) {
    case TFileRead::Missing: what = "is missing"; return std::nullopt;
    case TFileRead::NotAFile: what = cause; return std::nullopt;
    case TFileRead::Unreadable: what = "cannot be read (" + cause + ")"; return std::nullopt;
    case TFileRead::Read: break;
  }
  std::optional<TJsonObject> jo = ParseSettingsText(std::move(text));
  if (!jo) what = "does not parse";
  return jo;
}

void Log(std::string_view text) { MyDebug().DebugOutput(text, false, true, kSettingsLogTag); }

// Indenting costs every value a line and its depth: an array of small numbers grows to several
// times its compact size. A document whose indented form would pass this multiple of its compact
// form (past a small size, where the cost does not matter) is written compact.
constexpr size_t kMaxIndentGrowth = 2;
constexpr size_t kAlwaysIndentedBytes = 64 * 1024;

std::string SettingsText(const TJsonObject& jo) {
  std::string pretty = TJsonUtil::ToText(jo, /*pretty=*/true);
  if (pretty.size() <= kAlwaysIndentedBytes) return pretty;
  std::string compact = TJsonUtil::ToText(jo, /*pretty=*/false);
  // With 300000 bytes indented and 100000 compact the limit is 200000, so the compact form is
  // written; with 180000 indented it stays indented. Up to 65536 bytes the compact form is not
  // even made.
  if (pretty.size() <= kMaxIndentGrowth * compact.size()) return pretty;
  Log("TMySettings|Save|indented form " + std::to_string(pretty.size()) + " bytes, " +
      std::to_string(compact.size()) + " compact; written compact");
  return compact;
}

// Readers of the top-level values: a missing key is added with the default, a value of another
// type reads as the default (and is replaced at the next save).
bool ReadBool(TJsonObject& jo, const char* key, bool fallback) {
  auto it = jo.find(key);
  if (it == jo.end()) {
    jo[key] = fallback;
    return fallback;
  }
  return it->is_boolean() ? it->get<bool>() : fallback;
}

int ReadInt(TJsonObject& jo, const char* key, int fallback, int lowest = std::numeric_limits<int>::min(),
            int highest = std::numeric_limits<int>::max()) {
  auto it = jo.find(key);
  if (it == jo.end()) {
    jo[key] = fallback;
    return fallback;
  }
  // nlohmann parses a number without a minus sign as unsigned. It is compared in 64 bits before
  // the cast, so a value such as 5000000000 gives the fallback rather than a wrapped int.
  if (it->is_number_unsigned()) {
    const auto v = it->get<uint64_t>();
    return v <= static_cast<uint64_t>(highest) ? static_cast<int>(v) : fallback;
  }
  if (!it->is_number_integer()) return fallback;
  const auto v = it->get<int64_t>();
  // With the limits 0 and 3, a stored -1 comes through here and gives the fallback; 4 is turned
  // down by the unsigned branch above, and 2 is taken there.
  return v >= lowest && v <= highest ? static_cast<int>(v) : fallback;
}

std::string ReadText(TJsonObject& jo, const char* key, std::string_view fallback) {
  if (!jo.contains(key)) {
    jo[key] = fallback;
    return std::string(fallback);
  }
  return TJsonUtil::GetJOText(&jo, key);
}

// Sections in the order the file holds them.
constexpr const char* kForms = "Forms";
constexpr const char* kControls = "Controls";
constexpr const char* kChartUI = "ChartUI";
constexpr const char* kMessenger = "Messenger";
constexpr const char* kOpenForms = "OpenForms";
// The stored files use exactly this key; a change to its spelling would leave the saved alarm
// switches behind under the old one.
constexpr const char* kKWFilterStockAlram = "KWFilterStockAlram";

constexpr int kOpenApiTypeLast = 3;  // 0 none, 1 Quorel, 2 Kiwoom, 3 Kyobo

// Each entry ties a key to its field through a pointer to member. ReadValues and WriteValues both
// loop over this table, so a new page needs only a field and an entry here.
constexpr std::pair<const char*, std::string TWebPageSettings::*> kWebPageKeys[] = {
    {"MakerWebHost", &TWebPageSettings::MakerWebHost},
    {"QuorelApiApplyURL", &TWebPageSettings::QuorelApiApplyURL},
    {"QuorelMultiLoginApplyURL", &TWebPageSettings::QuorelMultiLoginApplyURL},
    {"AppStoreURL", &TWebPageSettings::AppStoreURL},
    {"KiwoomApiApplyURL", &TWebPageSettings::KiwoomApiApplyURL},
    {"KiwoomMultiLoginApplyURL", &TWebPageSettings::KiwoomMultiLoginApplyURL},
    {"KiwoomApiDownloadURL", &TWebPageSettings::KiwoomApiDownloadURL},
    {"KiwoomAccountOpenURL", &TWebPageSettings::KiwoomAccountOpenURL},
    {"KyoboApiApplyURL", &TWebPageSettings::KyoboApiApplyURL},
    {"KyoboApiDownloadURL", &TWebPageSettings::KyoboApiDownloadURL},
    {"KyoboAccountOpenURL", &TWebPageSettings::KyoboAccountOpenURL},
};

}  // namespace

std::string EncryptString(std::string_view text, std::string_view passPhrase) {
  if (text.empty()) return {};
  std::array<unsigned char, kBlockSize> iv{};
  // A fresh random vector for each call: the same text enciphers differently at each save, so
  // equal passwords do not show as equal values in the file.
  if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) return {};
  return EncryptWith(text, passPhrase, iv.data());
}

// An empty result alone does not tell the cause; `success` turns true only after the last check.
// The checks go from cheap to dear: the shape of the data, the cipher, the fill, then the UTF-8
// test.
std::string DecryptString(std::string_view text, std::string_view passPhrase, bool& success) {
  success = false;
  if (text.empty()) return {};
  const std::optional<std::string> decoded = Base64Decode(text);
  // The vector, then at least one block: the fill always adds one to sixteen bytes.
  if (!decoded || decoded->size() < 2 * kBlockSize || decoded->size() % kBlockSize != 0) {
    return {};
  }
  Cleansed stored{*decoded};
  Key key{};
  Cleansed plain;
  const bool deciphered =
      DeriveKey(passPhrase, key) &&
      Cfb(false, key, reinterpret_cast<const unsigned char*>(stored.bytes.data()),
          std::string_view(stored.bytes).substr(kBlockSize), plain.bytes);
  OPENSSL_cleanse(key.data(), key.size());
  if (!deciphered || plain.bytes.empty()) return {};
  const auto fill = static_cast<uint8_t>(plain.bytes.back());
  if (fill < 1 || fill > kBlockSize) return {};
  // For a fill of 6 the last six bytes must all be 6. At least one block was deciphered and the
  // fill is at most 16, so the start index cannot fall below zero.
  for (size_t i = plain.bytes.size() - fill; i < plain.bytes.size(); ++i) {
    if (static_cast<uint8_t>(plain.bytes[i]) != fill) return {};
  }
  plain.bytes.resize(plain.bytes.size() - fill);
  // What was enciphered is a password's UTF-8 text. Under another pass phrase the bytes come out
  // at random, and their fill checks out about once in 256 times; they are well-formed UTF-8
  // almost never, so that is what tells a wrong pass phrase.
  if (!platform::IsValidUtf8(plain.bytes)) return {};
  success = true;
  return plain.bytes;
}

std::string DecryptString(std::string_view text, std::string_view passPhrase) {
  bool success = false;
  return DecryptString(text, passPhrase, success);
}

namespace my_settings_detail {

// With a given vector the output repeats from call to call, unlike that of EncryptString. The
// vector must be exactly 16 bytes, because the cipher reads that many from the pointer; another
// length gives an empty result.
std::string EncryptStringWithIV(std::string_view text, std::string_view passPhrase,
                                std::string_view iv) {
  if (text.empty() || iv.size() != kBlockSize) return {};
  return EncryptWith(text, passPhrase, reinterpret_cast<const unsigned char*>(iv.data()));
}

}  // namespace my_settings_detail

void SetSettingsSoundPlayer(TSettingsSoundPlayer player) {
  std::scoped_lock lock(g_setup_mutex);
  g_sound_player = std::move(player);
}

std::string SettingsPassPhrase() { return CurrentPassPhrase(); }

// Reaches only TMySettings objects made afterwards, since the constructor takes its own copy.
// SettingsPassPhrase returns the new value at once.
void TMySettings::SetPassPhrase(std::string passPhrase) {
  std::scoped_lock lock(g_setup_mutex);
  g_pass_phrase = std::move(passPhrase);
}

void TMySettings::SetProgramName(std::string name) {
  std::scoped_lock lock(g_setup_mutex);
  g_program_name = std::move(name);
}

std::string TMySettings::ProgramName() {
  {
    std::scoped_lock lock(g_setup_mutex);
    if (!g_program_name.empty()) return g_program_name;
  }
  std::string stem = platform::ExecutablePath().stem().string();
  return stem.empty() ? std::string(kDefaultProgramName) : stem;
}

TMySettings::TMySettings() : TMySettings(platform::ProgramFolder(), ProgramName()) {}

TMySettings::TMySettings(const fs::path& folder, const std::string& programName)
    : jo_(std::make_unique<TJsonObject>(TJsonObject::object())),
      folder_(folder),
      file_name_(folder / (programName + std::string(kSettingsSuffix))),
      backup_file_name_(folder / (programName + std::string(kBackupSuffix))),
      broken_file_name_(folder / (programName + std::string(kBrokenSuffix))),
      pass_phrase_(CurrentPassPhrase()) {
  // Loading comes before the subscription, so a save message cannot write the still empty document
  // over the file.
  Load();
  messenger_subscriptions_.Add<TMsgMessengerSaveSettings>(
      [this](const TMsgMessengerSaveSettings&) { SaveToFile(); });
}

// Nothing is saved here; changes since the last SaveToFile are lost.
TMySettings::~TMySettings() {
  OPENSSL_cleanse(pass_phrase_.data(), pass_phrase_.size());
}

// A missing file is taken as a first start: the backup is not looked at and the defaults apply.
// After the other failures the backup is tried, then the defaults. Whichever it was, missing
// sections and keys are filled in at the end.
void TMySettings::Load() {
  *jo_ = TJsonObject::object();
  file_was_broken_ = false;
  file_kept_ = false;
  TFileRead read = TFileRead::Missing;
  std::string what;
  if (std::optional<TJsonObject> jo = ReadSettingsFile(file_name_, read, what)) {
    *jo_ = std::move(*jo);
  } else if (read != TFileRead::Missing) {
    // Each flag steers the next SaveToFile: a file that did not parse is put aside under its own
    // name, while an unreadable one stops saving altogether, because its content may still be
    // good.
    file_was_broken_ = read == TFileRead::Read;
    file_kept_ = read == TFileRead::Unreadable;
    TFileRead backupRead = TFileRead::Missing;
    std::string backupWhat;
    std::optional<TJsonObject> backup = ReadSettingsFile(backup_file_name_, backupRead, backupWhat);
    if (backup) *jo_ = std::move(*backup);
    Log("TMySettings|settings file " + what +
        (backup ? "; read the backup" : "; the backup " + backupWhat + "; defaults"));
  }
  EnsureSections();
  ReadValues();
}

// Never returns null. The pointer leads into the document, which Load replaces as a whole, so
// fetch it again rather than keep it. Even a lookup may change the document, by adding the section
// or replacing one of another kind.
TJsonObject* TMySettings::Section(std::string_view key, bool isArray) {
  const std::string name(key);
  auto it = jo_->find(name);
  if (it == jo_->end() || (isArray ? !it->is_array() : !it->is_object())) {
    // A section of another kind would leave its users without one: it starts again empty.
    if (it != jo_->end()) Log("TMySettings|" + name + " is of another kind; starts empty");
    (*jo_)[name] = isArray ? TJsonObject::array() : TJsonObject::object();
  }
  return &(*jo_)[name];
}

void TMySettings::EnsureSections() {
  Section(kForms, false);
  Section(kControls, false);
  Section(kChartUI, true);
  Section(kMessenger, false);
  Section(kOpenForms, true);
  Section(kKWFilterStockAlram, false);
}

TJsonObject* TMySettings::FormsJO() { return Section(kForms, false); }
TJsonObject* TMySettings::ControlsJO() { return Section(kControls, false); }
TJsonArray* TMySettings::ChartUIJA() { return Section(kChartUI, true); }
TJsonObject* TMySettings::MessengerJO() { return Section(kMessenger, false); }
TJsonArray* TMySettings::OpenFormsJA() { return Section(kOpenForms, true); }

// The values are copied out once, and from then on the fields count: a change made directly to one
// of these keys in the document is overwritten by WriteValues.
void TMySettings::ReadValues() {
  TJsonObject& jo = *jo_;
  quorel_user_id_ = ReadText(jo, "QuorelUserId", "");
  // A password that does not decipher under our pass phrase is an empty password.
  quorel_user_pwd_ = DecryptString(ReadText(jo, "QuorelUserPwd", ""), pass_phrase_);
  quorel_cert_pwd_ = DecryptString(ReadText(jo, "QuorelCertPwd", ""), pass_phrase_);
  auto_save_user_info_ = ReadBool(jo, "AutoSaveUserInfo", true);
  login_page_index_ = ReadInt(jo, "LoginPageIndex", 0);
  show_stock_info_ = ReadBool(jo, "ShowStockInfo", true);
  stock_info_width_ = ReadInt(jo, "StockInfoWidth", 370);
  sp_detail_panel_opened_ = ReadBool(jo, "SPDetailPanelOpened", true);
  is_treemap_chart_form_fulllscreen_ = ReadBool(jo, "IsTreemapChartFormFulllscreen", false);
  h_price_filter_dup_ = ReadBool(jo, "HPriceFilterDup2", true);
  show_kospi_stock_info_ = ReadBool(jo, "ShowKOSPIStockInfo", true);
  show_kosdaq_stock_info_ = ReadBool(jo, "ShowKOSDAQStockInfo", true);
  last_tavu_trading_stock_code_ = ReadText(jo, "LastTavuTradingStockCode", "005930");
  tavu_trading_mru_text_ = ReadText(jo, "TavuTradingMRUText", "");
  tavu_trading_top_middle_hidden_ = ReadBool(jo, "TavuTradingTopMiddleHidden", false);
  tavu_trading_top_right_hidden_ = ReadBool(jo, "TavuTradingTopRightHidden", false);
  tavu_trading_top_right_width_ = ReadInt(jo, "TavuTradingTopRightWidth", 0);
  tavu_trading_top_middle_height_ = ReadInt(jo, "TavuTradingTopMiddleHeight", 0);
  last_stock_code_ = ReadText(jo, "StockCode", "");
  // A number that is no broker type cannot be read as one.
  open_api_type_ = ReadInt(jo, "OpenApiType", 1, 0, kOpenApiTypeLast);
  is_quorel_user_id_login_ = ReadBool(jo, "IsQuorelUserIdLogin", false);
  menubar_stay_on_top_enabled_ = ReadBool(jo, "MenubarStayOnTopEnabled", true);
  tarveln_sound_alarm_ = ReadBool(jo, "TarvelnSoundAlarm", true);
  quorel_comp_code_ = ReadInt(jo, "QuorelCompCode", 221);
  quorel_acnt_type_code_ = ReadText(jo, "QuorelAcntTypeCode", "A01010001");
  quorel_cert_login_user_id_ = ReadText(jo, "QuorelCertLoginUserId", "ZEN_BADGE_MODE");
  // Absent: the blank fillers (never written plain into the document).
  if (jo.contains("QuorelCertLoginUserPwd")) {
    // A key that is there but does not decipher gives an empty password; the field's initial value
    // stays only when the key is absent.
    quorel_cert_login_user_pwd_ =
        DecryptString(ReadText(jo, "QuorelCertLoginUserPwd", ""), pass_phrase_);
  }
  if (jo.contains("QuorelCertLoginCertPwd")) {
    quorel_cert_login_cert_pwd_ =
        DecryptString(ReadText(jo, "QuorelCertLoginCertPwd", ""), pass_phrase_);
  }
  for (const auto& [key, member] : kWebPageKeys) web_pages_.*member = ReadText(jo, key, "");
  customer_center_tel_no_ = ReadText(jo, "CustomerCenterTelNo", "");
  if (jo.contains("MemberLoginPwd")) {
    member_login_pwd_ = DecryptString(ReadText(jo, "MemberLoginPwd", ""), pass_phrase_);
  }
}

// The keys must match those in ReadValues letter for letter, or a value is saved under one name
// and looked for under another. Sections and keys unknown here stay in the document and are
// written out with the rest.
void TMySettings::WriteValues() {
  TJsonObject& jo = *jo_;
  jo["QuorelUserId"] = quorel_user_id_;
  jo["QuorelUserPwd"] = EncryptString(quorel_user_pwd_, pass_phrase_);
  jo["AutoSaveUserInfo"] = auto_save_user_info_;
  jo["QuorelCertPwd"] = EncryptString(quorel_cert_pwd_, pass_phrase_);
  jo["LoginPageIndex"] = login_page_index_;
  jo["ShowStockInfo"] = show_stock_info_;
  jo["StockInfoWidth"] = stock_info_width_;
  jo["SPDetailPanelOpened"] = sp_detail_panel_opened_;
  jo["IsTreemapChartFormFulllscreen"] = is_treemap_chart_form_fulllscreen_;
  jo["HPriceFilterDup2"] = h_price_filter_dup_;
  jo["ShowKOSPIStockInfo"] = show_kospi_stock_info_;
  jo["ShowKOSDAQStockInfo"] = show_kosdaq_stock_info_;
  jo["LastTavuTradingStockCode"] = last_tavu_trading_stock_code_;
  jo["TavuTradingMRUText"] = tavu_trading_mru_text_;
  jo["TavuTradingTopMiddleHidden"] = tavu_trading_top_middle_hidden_;
  jo["TavuTradingTopRightHidden"] = tavu_trading_top_right_hidden_;
  jo["TavuTradingTopRightWidth"] = tavu_trading_top_right_width_;
  jo["TavuTradingTopMiddleHeight"] = tavu_trading_top_middle_height_;
  jo["StockCode"] = last_stock_code_;
  jo["OpenApiType"] = open_api_type_;
  jo["IsQuorelUserIdLogin"] = is_quorel_user_id_login_;
  jo["MenubarStayOnTopEnabled"] = menubar_stay_on_top_enabled_;
  jo["TarvelnSoundAlarm"] = tarveln_sound_alarm_;
  jo["QuorelCompCode"] = quorel_comp_code_;
  jo["QuorelAcntTypeCode"] = quorel_acnt_type_code_;
  jo["QuorelCertLoginUserId"] = quorel_cert_login_user_id_;
  jo["QuorelCertLoginUserPwd"] = EncryptString(quorel_cert_login_user_pwd_, pass_phrase_);
  jo["QuorelCertLoginCertPwd"] = EncryptString(quorel_cert_login_cert_pwd_, pass_phrase_);
  for (const auto& [key, member] : kWebPageKeys) jo[key] = web_pages_.*member;
  jo["CustomerCenterTelNo"] = customer_center_tel_no_;
  jo["MemberLoginPwd"] = EncryptString(member_login_pwd_, pass_phrase_);
}

// The order protects the old content: it is copied aside first, and only then is the file
// replaced. When the copy cannot be made, the settings file is not touched.
bool TMySettings::SaveToFile() {
  // Load could not read the file, so saving now would replace content that was never seen.
  if (file_kept_) {
    ReportUnreadableFileKept(file_name_, "TMySettings");
    return false;
  }
  try {
    WriteValues();
    EnsureSections();
    if (!platform::ForceDirectories(folder_)) {
      Log("TMySettings|Save|cannot create the folder " + folder_.string() + "; nothing saved");
      return false;
    }
    if (platform::FileKindOf(file_name_) == platform::FileKind::Folder) {
      Log("TMySettings|Save|settings file " + file_name_.string() + " is a folder; nothing saved");
      return false;
    }
    if (platform::FileExists(file_name_)) {
      std::string previous;
      std::error_code error;
      if (!platform::ReadFileBytes(file_name_, previous, error)) {
        Log("TMySettings|Save|settings file cannot be read (" + error.message() +
            "); nothing saved");
        return false;
      }
      // A file that did not parse is kept aside, never over the backup the values came from.
      const fs::path& keep = file_was_broken_ ? broken_file_name_ : backup_file_name_;
      if (!platform::WriteFileAtomic(keep, previous)) {
        Log("TMySettings|Save|cannot write " + keep.string() +
            (platform::FileKindOf(keep) == platform::FileKind::Folder ? ", a folder is in its place"
                                                                      : "") +
            "; nothing saved");
        return false;
      }
    }
    if (!platform::WriteFileAtomic(file_name_, SettingsText(*jo_))) {
      Log("TMySettings|Save|cannot write " + file_name_.string());
      return false;
    }
    // From here on the file on disk is a good one. After a broken file, the first save puts its
    // bytes into the broken copy and leaves the backup alone; the second save finds this good file
    // and copies it to the backup.
    file_was_broken_ = false;
    return true;
  } catch (...) {
    // SettingsText runs after the copy was made, so a failure there can leave the backup equal to
    // the present file, which itself is unchanged.
    Log("TMySettings|Save|the document cannot be written out; nothing saved");
    return false;
  }
}

void TMySettings::PlaySound(std::string_view soundFileName) const {
  const fs::path relative = platform::ToNativePath("res\\" + std::string(soundFileName));
  if (relative.empty()) return;
  const fs::path file = folder_ / relative;
  if (!platform::FileExists(file)) return;
  TSettingsSoundPlayer player;
  {
    // Copied under the lock and called outside it: the mutex is not recursive, so a player that
    // calls SetSettingsSoundPlayer would otherwise lock up.
    std::scoped_lock lock(g_setup_mutex);
    player = g_sound_player;
  }
  if (player) platform::RunGuarded("TMySettings.PlaySound", [&] { player(file); });
}

std::string TMySettings::GetKWFilterStockAlarmKey(std::string_view expId, int filterId) {
  // Filter 7 of "A1" gives "A1|7|". The bars keep "A1" with 17 apart from "A11" with 7.
  return std::string(expId) + "|" + std::to_string(filterId) + "|";
}

bool TMySettings::GetKWFilterStockAlarmEnabled(std::string_view expId, int filterId) {
  const TJsonObject* alarms = Section(kKWFilterStockAlram, false);
  auto it = alarms->find(GetKWFilterStockAlarmKey(expId, filterId));
  // Only a stored false switches an alarm off; a missing key or a value of another type counts as
  // on.
  return it == alarms->end() || !it->is_boolean() || it->get<bool>();
}

// Changes the document only; the file has it after the next successful SaveToFile.
void TMySettings::SetWFilterStockAlarmEnabled(std::string_view expId, int filterId, bool enabled) {
  (*Section(kKWFilterStockAlram, false))[GetKWFilterStockAlarmKey(expId, filterId)] = enabled;
}

// SetPassPhrase and SetProgramName must come before the object is constructed here, or it keeps
// the values it found then.
TMySettings& MySettings() { return platform::Singleton<TMySettings>::Instance(); }
