/*
 * Looks up experts' video-channel addresses and decodes Base64 texts into plain text or JSON
 * objects. The first use of ExpertChannelSettings builds one shared record by laying the settings
 * section over the defaults, and ExpertChannelUrl reads that record at each call, so an assignment
 * to it shows at the next lookup.
 */
#include "app/client/messenger/messenger_utils.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "app/foundation/base64.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_settings.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace {

constexpr const char* kExpertChannelsSection = "ExpertChannels";
constexpr std::string_view kMakerExpId = "expert1";
constexpr std::string_view kTestExpIdPrefix = "test";

// Leaves value alone when the member is missing or no string, which is how the defaults survive.
// An empty string does replace a default.
void ReadText(const TJsonObject& jo, const char* key, std::string& value) {
  const auto it = jo.find(key);
  if (it != jo.end() && it->is_string()) value = it->get<std::string>();
}

struct ExpertChannelSettingsHolder {
  TExpertChannelSettings settings;
  ExpertChannelSettingsHolder() {
    const TJsonObject& jo = *MySettings().JO();
    const auto it = jo.find(kExpertChannelsSection);
    if (it != jo.end()) settings = TExpertChannelSettings::FromJO(*it);
  }
};

}  // namespace

std::string EncodeBase64Text(std::string_view text) { return Base64Encode(text); }

std::string DecodeBase64Text(std::string_view base64Text) {
  return Base64Decode(base64Text).value_or(std::string());
}

TExpertChannelSettings TExpertChannelSettings::FromJO(const TJsonObject& channels) {
  TExpertChannelSettings result;
  if (!channels.is_object()) return result;
  ReadText(channels, "MakerChannelUrl", result.MakerChannelUrl);
  ReadText(channels, "PartnerExpId", result.PartnerExpId);
  ReadText(channels, "PartnerChannelUrl", result.PartnerChannelUrl);
  return result;
}

TExpertChannelSettings& ExpertChannelSettings() {
  return platform::Singleton<ExpertChannelSettingsHolder>::Instance().settings;
}

std::string ExpertChannelUrl(std::string_view expId) {
  const TExpertChannelSettings& settings = ExpertChannelSettings();
  // The maker's ids are tested first, so a partner id such as "test5" would still lead to the
  // maker's page.
  if (platform::SameText(expId, kMakerExpId) || expId.starts_with(kTestExpIdPrefix)) {
    return settings.MakerChannelUrl;
  }
  // Without the empty check, an empty expId would match an empty PartnerExpId.
  if (!settings.PartnerExpId.empty() && platform::SameText(expId, settings.PartnerExpId)) {
    return settings.PartnerChannelUrl;
  }
  return {};
}

bool DecodeMsgWebMessage(std::string_view message, TJsonObject& object) {
  const std::optional<std::string> decoded = Base64Decode(platform::Trim(message));
  if (!decoded || !TJsonUtil::IsJsonObject(*decoded)) return false;
  // Parsed into a local and moved out only after the check, so a failure leaves the caller's
  // object untouched.
  TJsonObject parsed = ParseJsonText(*decoded);
  if (!parsed.is_object()) return false;
  object = std::move(parsed);
  return true;
}
