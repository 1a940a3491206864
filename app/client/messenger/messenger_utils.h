#pragma once
// Text functions of the messenger: Base64 of UTF-8 text and back, the video-channel page of an
// expert and the decoder of the messenger page's web messages. The expert channel addresses are
// settings of the deployment ("ExpertChannels" in the settings file). User-interface thread.

#include <string>
#include <string_view>

#include "app/foundation/json_types.h"

// Standard Base64 (no line breaks) of the text's UTF-8 bytes.
std::string EncodeBase64Text(std::string_view text);
// The text whose UTF-8 bytes the Base64 holds; empty for text that is not standard Base64.
std::string DecodeBase64Text(std::string_view base64Text);

// The deployment's video-channel pages: the maker's own (for "expert1" in any letter case and
// every id that begins with "test", compared with case) and one partner expert's.
struct TExpertChannelSettings {
  static constexpr const char* kDefaultMakerChannelUrl = "https://www.youtube.com/@TavuTV";
  static constexpr const char* kDefaultPartnerExpId = "expert2";
  static constexpr const char* kDefaultPartnerChannelUrl = "https://www.youtube.com/@TavuExpert2";

  std::string MakerChannelUrl = kDefaultMakerChannelUrl;
  std::string PartnerExpId = kDefaultPartnerExpId;  // compared without regard to case
  std::string PartnerChannelUrl = kDefaultPartnerChannelUrl;

  // The members "MakerChannelUrl", "PartnerExpId" and "PartnerChannelUrl"; a member that is
  // absent or no text keeps its default. Anything but an object gives the defaults.
  static TExpertChannelSettings FromJO(const TJsonObject& channels);
};

// Read from MySettings()'s "ExpertChannels" object on first use; tests assign it.
TExpertChannelSettings& ExpertChannelSettings();

// The expert's video-channel page; empty for every other id (then no partner-home button shows).
std::string ExpertChannelUrl(std::string_view expId);

// A web message of the messenger page: the Base64 text of a UTF-8 JSON object. The text is
// trimmed and decoded; true with the object when the result is a JSON object, false (object
// untouched) for anything else.
bool DecodeMsgWebMessage(std::string_view message, TJsonObject& object);
