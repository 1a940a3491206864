#pragma once
// The work of the update window without the window: the installer's download into the folder
// "_update_" under the program folder and the rule that says whether it arrived whole. The file
// name comes from the address but can never leave that folder, and the file is never run here
// (nor made executable): the window only reports where it lies. User-interface thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/client/http_get.h"
#include "platform/message_loop.h"

class TUpdateDownload {
 public:
  static constexpr const char* kUpdateFolder = "_update_";
  static constexpr const char* kFallbackFileName = "update.bin";
  // Without an expected size, a download counts only when it is larger than this (2 MiB).
  static constexpr int64_t kMinUnsizedBytes = 2097152;

  using TOnProgress = std::function<void(int64_t totalSize, int64_t readed)>;
  // Once per Start, unless aborted: the download ended, successful or not.
  using TOnFinished = std::function<void(bool success)>;

  explicit TUpdateDownload(platform::MessageLoop* loop = nullptr);

  void SetOnProgress(TOnProgress handler) { FOnProgress = std::move(handler); }
  void SetOnFinished(TOnFinished handler) { FOnFinished = std::move(handler); }

  // Downloads downUrl into the update folder; updateFileSize (0 or less: unknown) is the size the
  // service announced. A folder that cannot be made ends it at once (OnFinished before the call
  // returns).
  void Start(const std::string& downUrl, int64_t updateFileSize);
  // Stops a running download; OnFinished is not called for it.
  void Abort();

  bool Running() const { return FHTTPGet.Running(); }
  bool Success() const { return FSuccess; }
  // The file the download goes to (set by Start).
  const std::filesystem::path& FileName() const { return FFileName; }
  THTTPGet& HTTPGet() { return FHTTPGet; }

  // ProgramFolder()/_update_.
  static std::filesystem::path UpdateFolder();
  // The address's last path segment without query or fragment; empty, ".", ".." or a name with
  // characters other than letters, digits, ".", "-" and "_" give kFallbackFileName.
  static std::string FileNameOfUrl(std::string_view url);
  // folder/name when nothing of that name is left after deleting it; otherwise the first free
  // "stem (1).ext", "stem (2).ext", ...
  static std::filesystem::path FreeTarget(const std::filesystem::path& folder,
                                          const std::string& name);
  // The size rule: the announced size when there is one, else more than kMinUnsizedBytes.
  static bool IsComplete(int64_t updateFileSize, int64_t contentLength);

 private:
  void Finished(bool success);

  THTTPGet FHTTPGet;
  std::filesystem::path FFileName;
  int64_t FUpdateFileSize = 0;
  bool FSuccess = false;
  bool FAborted = false;
  TOnProgress FOnProgress;
  TOnFinished FOnFinished;
};
