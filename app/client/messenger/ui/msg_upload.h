#pragma once
// The administrators' uploads of the messenger: which files may go, the copy that is sent (in
// "_temp" beside the program, a picture reduced to at most 4096 pixels on its longer side) and
// the POST to the application server's upload address with the request in the header
// "req_data". Blocking: runs on a worker thread, never on the user-interface thread. Nothing
// here logs the account.

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/client/messenger/messenger_settings.h"
#include "app/client/messenger/messenger_types.h"

enum class TMsgUploadKind { ukImage, ukPDF };

inline constexpr int kMaxUploadImageSide = 4096;

// Pictures ".png", ".jpg", ".jpeg", ".gif", documents ".pdf", in any letter case.
bool IsUploadableFile(const std::filesystem::path& file, TMsgUploadKind kind);

// A PNG or JPEG wider or taller than 4096 pixels becomes exactly 4096 on its longer side, the
// other side scaled and truncated (Lanczos), in its own format; other files are copied as they
// are. Returns the copy in ProgramFolder()/"_temp" (made when missing); empty with `error` when
// the file cannot be read as a picture, or copied.
std::filesystem::path PrepareUploadCopy(const std::filesystem::path& file, TMsgUploadKind kind,
                                        std::string& error);

struct TMsgUploadResult {
  bool Sent = false;             // a request went out and an answer came
  std::string ResponseText;      // the answer's body
  bool HasResp = false;          // the answer was a JSON array
  TMessengerMsgFileUploadResp Resp;
  std::string Error;             // why nothing was sent, or why no answer came
};

// Checks, copies and posts the file for the channel (company id, channel id) at `timeStamp`.
TMsgUploadResult UploadMsgFile(const std::filesystem::path& file, TMsgUploadKind kind,
                               const std::string& cpId, const std::string& chId,
                               double timeStamp, const std::string& uploadURL,
                               const TMessengerUploadAccount& account);
