/*
 * Fetches the installer into the update folder and decides whether what arrived counts as
 * complete. Start derives a file name from the address, finds a free path for it and hands both to
 * FHTTPGet, whose callbacks lead to Finished. That method is the single exit for success, failure
 * and a folder that cannot be used, and it stays silent after Abort.
 */
#include "app/client/update_download.h"

#include <system_error>

#include "platform/files.h"

namespace {

// Names tried after the target before the download gives up.
constexpr int kMaxFreeNameTries = 10000;

// Plain ASCII only: a percent escape or a non-ASCII byte makes the whole name fall back, so
// "a%2Fb.exe" becomes kFallbackFileName.
bool IsSafeNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// Does not follow links, so a dangling link still occupies its name. A path whose state cannot be
// read counts as taken too.
bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

TUpdateDownload::TUpdateDownload(platform::MessageLoop* loop) : FHTTPGet(loop) {
  FHTTPGet.SetOnProgress([this](THTTPGet*, int64_t totalSize, int64_t readed) {
    if (FOnProgress) FOnProgress(totalSize, readed);
  });
  FHTTPGet.SetOnDoneFile([this](THTTPGet*, const std::filesystem::path& fileName,
                                 int64_t fileSize) {
    const bool complete = IsComplete(FUpdateFileSize, fileSize);
    // A file of the wrong size is no installer: it does not stay in the folder.
    if (!complete) platform::DeleteFile(fileName);
    Finished(complete);
  });
  FHTTPGet.SetOnError([this](THTTPGet*) { Finished(false); });
}

std::filesystem::path TUpdateDownload::UpdateFolder() {
  return platform::ProgramFolder() / kUpdateFolder;
}

std::string TUpdateDownload::FileNameOfUrl(std::string_view url) {
  const size_t scheme = url.find("://");
  const size_t authority = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t pathStart = url.find_first_of("/?#", authority);
  if (pathStart == std::string_view::npos || url[pathStart] != '/') return kFallbackFileName;
  const size_t pathEnd = url.find_first_of("?#", pathStart);
  const std::string_view path = url.substr(pathStart, pathEnd - pathStart);
  const std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") return kFallbackFileName;
  for (char c : name) {
    if (!IsSafeNameChar(c)) return kFallbackFileName;
  }
  return std::string(name);
}

// A leftover that cannot be deleted moves the download to a numbered name, "setup.exe" to "setup
// (1).exe". An empty path means that no name was free, which Start treats as a failure.
std::filesystem::path TUpdateDownload::FreeTarget(const std::filesystem::path& folder,
                                                  const std::string& name) {
  const std::filesystem::path target = folder / name;
  if (Exists(target)) platform::DeleteFile(target);
  if (!Exists(target)) return target;
  const std::filesystem::path file(name);
  const std::string stem = file.stem().string();
  const std::string extension = file.extension().string();
  for (int counter = 1; counter <= kMaxFreeNameTries; ++counter) {
    std::filesystem::path candidate =
        folder / (stem + " (" + std::to_string(counter) + ")" + extension);
    if (!Exists(candidate)) return candidate;
  }
  return {};
}

// Without an announced size the limit itself is not enough: 2097152 bytes fail, 2097153 pass.
bool TUpdateDownload::IsComplete(int64_t updateFileSize, int64_t contentLength) {
  if (updateFileSize > 0) return updateFileSize == contentLength;
  return contentLength > kMinUnsizedBytes;
}

void TUpdateDownload::Start(const std::string& downUrl, int64_t updateFileSize) {
  // A second Start during a download is ignored, so the file name and flags keep describing the
  // running one.
  if (FHTTPGet.Running()) return;
  FUpdateFileSize = updateFileSize;
  FSuccess = false;
  // Must be reset before Finished can run, or an earlier Abort would silence this download's end.
  FAborted = false;
  const std::filesystem::path folder = UpdateFolder();
  FFileName = platform::ForceDirectories(folder) ? FreeTarget(folder, FileNameOfUrl(downUrl))
                                                 : std::filesystem::path();
  if (FFileName.empty()) {
    Finished(false);
    return;
  }
  FHTTPGet.SetURL(downUrl);
  FHTTPGet.SetFileName(FFileName);
  // A body beyond the announced size stops at once instead of filling the disk.
  FHTTPGet.SetMaxSize(updateFileSize > 0 ? updateFileSize : 0);
  FHTTPGet.GetFile();
}

void TUpdateDownload::Abort() {
  // Set before the transfer is stopped, so an end reported from inside that call is already kept
  // quiet.
  FAborted = true;
  FHTTPGet.Abort();
}

void TUpdateDownload::Finished(bool success) {
  // Stored before the handler runs, so Success() is right when asked from inside it.
  FSuccess = success;
  if (FAborted) return;
  if (FOnFinished) FOnFinished(success);
}
