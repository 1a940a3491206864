/*
 * Fetches a URL through an installed GET function and stores the body in a new temporary file. The
 * file is created before the GET runs, so a failed download still yields a path, to an empty file.
 * The body is held in memory and written in one go afterwards.
 */
#include "app/foundation/ui/pdf_download.h"

#include "app/foundation/my_log.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <utility>

namespace {

// A function-local static is built on first use, so installing a GET during static initialisation
// works too.
THttpGetFileProc& HttpGetFileProc() {
  static THttpGetFileProc proc;
  return proc;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write() may take fewer bytes than asked, so the loop goes on from what is done; an
    // interrupted call is repeated.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void SetHttpGetFile(THttpGetFileProc proc) { HttpGetFileProc() = std::move(proc); }

std::string DownloadPdfToTemp(const std::string& url) {
  if (url.empty()) return {};
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  // mkstemps replaces the six X in place; its 4 is the length of ".pdf".
  std::string path = (folder / "tavu_XXXXXX.pdf").string();
  // mkstemps creates the file exclusively, readable by the user only.
  const int fd = mkstemps(path.data(), 4);
  if (fd < 0) return {};

  std::string content;
  std::string fileName;
  bool ok = false;
  if (const THttpGetFileProc& get = HttpGetFileProc()) {
    try {
      // If this throws, ok stays false and the descriptor is still closed below.
      ok = get(url, content, fileName, std::string());
    } catch (const std::exception& e) {
      MyDebug().DebugOutput(std::string("DownloadPdfToTemp|Exception=") + e.what(), false, true,
                            "Exception");
    } catch (...) {
      MyDebug().DebugOutput("DownloadPdfToTemp|Exception=unknown", false, true, "Exception");
    }
  }
  if (ok && !WriteAll(fd, content)) {
    // A partly written file is no PDF: leave it empty, as a failed download does.
    [[maybe_unused]] const int truncated = ftruncate(fd, 0);
  }
  close(fd);
  return std::filesystem::exists(path, ec) ? path : std::string();
}
