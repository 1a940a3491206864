/*
 * Carries an administrator's file from disk to the upload address. UploadMsgFile checks the file,
 * has PrepareUploadCopy place a copy in the upload folder, posts that copy with the request as a
 * header, and reads the answer. Each step that fails returns early with the reason in the result's
 * Error, so later steps can rely on a usable copy.
 */
#include "app/client/messenger/ui/msg_upload.h"

#include <Magick++.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <system_error>

#include "app/foundation/json_util.h"
#include "app/net/http_utils.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

constexpr std::array<std::string_view, 4> kImageExtensions = {".png", ".jpg", ".jpeg", ".gif"};
constexpr std::string_view kPdfExtension = ".pdf";
constexpr char kUploadFolder[] = "_temp";
constexpr char kReqDataHeader[] = "req_data";

std::string LowerExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  // Taking the character as unsigned matters: std::tolower is undefined for negative values, which
  // bytes of non-ASCII names can be.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// GIF is left out because a Magick::Image holds a single frame, and writing it back would lose the
// animation.
bool IsReducible(const std::filesystem::path& file) {
  const std::string extension = LowerExtension(file);
  return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

void InitializeMagickOnce() {
  // Uploads run on worker threads, so two may get here together; call_once lets one initialize
  // while the other waits.
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

}  // namespace

bool IsUploadableFile(const std::filesystem::path& file, TMsgUploadKind kind) {
  const std::string extension = LowerExtension(file);
  if (kind == TMsgUploadKind::ukPDF) return extension == kPdfExtension;
  return std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) !=
         kImageExtensions.end();
}

std::filesystem::path PrepareUploadCopy(const std::filesystem::path& file, TMsgUploadKind kind,
                                        std::string& error) {
  std::error_code ec;
  const std::filesystem::path folder = platform::ProgramFolder() / kUploadFolder;
  std::filesystem::create_directories(folder, ec);
  // The copy keeps the source's file name because UploadMsgFile sends that name in the request. An
  // earlier copy of the same name is overwritten.
  const std::filesystem::path copy = folder / file.filename();
  if (kind == TMsgUploadKind::ukImage) {
    InitializeMagickOnce();
    try {
      Magick::Image picture;
      // Ping reads the dimensions without decoding the pixels, so the full read is paid only when
      // reducing. It also runs for GIFs, so one that cannot be read ends in the catch below
      // instead of being copied.
      picture.ping(file.string());
      const int width = static_cast<int>(picture.columns());
      const int height = static_cast<int>(picture.rows());
      if (IsReducible(file) && std::max(width, height) > kMaxUploadImageSide) {
        picture.read(file.string());
        const bool wide = width >= height;
        // A 6000 by 4000 picture gives 4000 * 4096 / 6000 = 2730, the fraction dropped, so it
        // becomes 4096 by 2730. The product is taken in 64 bits so that large sides cannot
        // overflow an int.
        const auto shorter = static_cast<int>(static_cast<int64_t>(wide ? height : width) *
                                              kMaxUploadImageSide / (wide ? width : height));
        Magick::Geometry size(wide ? kMaxUploadImageSide : shorter,
                              wide ? shorter : kMaxUploadImageSide);
        size.aspect(true);  // exactly this size
        picture.resize(size, Magick::LanczosFilter);
        picture.write(copy.string());
        return copy;
      }
    } catch (const std::exception& e) {
      error = std::string("The picture cannot be read: ") + e.what();
      return {};
    }
  }
  // The source may itself lie in the upload folder; copying a file onto itself would fail, so it
  // is used as it stands. When no copy exists yet this is false and the copying goes on.
  if (std::filesystem::equivalent(file, copy, ec)) return copy;
  if (!std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing,
                                  ec)) {
    error = "The file cannot be copied: " + ec.message();
    return {};
  }
  return copy;
}

TMsgUploadResult UploadMsgFile(const std::filesystem::path& file, TMsgUploadKind kind,
                               const std::string& cpId, const std::string& chId,
                               double timeStamp, const std::string& uploadURL,
                               const TMessengerUploadAccount& account) {
  TMsgUploadResult result;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    result.Error = "No such file: " + file.string();
    return result;
  }
  if (!IsUploadableFile(file, kind)) {
    result.Error = "Not a file of this kind: " + file.string();
    return result;
  }
  // The reason for a failure is written straight into result.Error, so an empty path can return at
  // once.
  const std::filesystem::path copy = PrepareUploadCopy(file, kind, result.Error);
  if (copy.empty()) return result;

  TMessengerMsgFileUploadReq req;
  req.CpId = cpId;
  req.ChId = chId;
  req.TimeStamp = timeStamp;
  req.FileName = copy.filename().string();
  const THttpResult posted = HttpPostFile(uploadURL, {{kReqDataHeader, req.ToJson()}}, copy,
                                          account.UserName, account.Password,
                                          result.ResponseText);
  result.Sent = posted.Responded;
  if (!posted.Responded) {
    result.Error = posted.Error;
    return result;
  }
  // An answer that is not a JSON array still leaves Sent true and its body in ResponseText; only
  // HasResp stays false. Callers need to look at both flags.
  if (TJsonUtil::IsJsonArray(result.ResponseText)) {
    result.Resp.FromJA(result.ResponseText);
    result.HasResp = true;
  }
  return result;
}
