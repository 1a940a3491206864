#pragma once
// How the messenger's windows treat the addresses their pages want to leave for (folder-
// internal): only http and https addresses go to the user's browser, others are refused and
// logged; a PDF counts as the application server's own by the host of its address.
// User-interface thread.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace messenger_ui {

// Hands an http or https address to the browser; anything else is logged under `where` and
// dropped. True when the browser took it.
bool OpenOutsideAddress(std::string_view url, std::string_view where);

// The address's host is the application server's (letter case ignored).
bool IsAppServerAddress(std::string_view url);

// Opens a file the program wrote with the desktop's default program.
using TOpenLocalFileProc = std::function<void(const std::filesystem::path& file)>;
void OpenLocalFile(const std::filesystem::path& file);
// Replaces how local files are opened (tests); an empty proc restores the desktop's.
void SetOpenLocalFileProc(TOpenLocalFileProc proc);

// The application server's page at path followed by "?v=" and the time as `stampFormat`.
std::string StampedPageURL(std::string_view path, std::string_view stampFormat);

}  // namespace messenger_ui

#include <memory>

#include "platform/message_loop.h"
#include "platform/workers.h"

namespace messenger_ui {

// Runs `work` on one of `workers` (the window's own, joined before the window and its loop go)
// and posts its result to `done` on the calling thread's loop (done is made on that thread and
// guards what it touches, a QPointer for a window).
template <class Result>
void RunInBackground(platform::Workers& workers, std::function<Result()> work,
                     std::function<void(Result)> done) {
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  if (loop == nullptr) return;
  workers.Start([loop, work = std::move(work), done = std::move(done)](std::stop_token) {
    auto result = std::make_shared<Result>(work());
    loop->Post([done, result] { done(std::move(*result)); });
  });
}

}  // namespace messenger_ui
