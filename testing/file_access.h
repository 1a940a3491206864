#pragma once
// Files that cannot be read, also for a test run as root: root reads a file of mode 000 through
// two capabilities (overriding and bypassing read checks). NoFileOverride takes them out of the
// calling thread's effective set while it lives (they stay permitted and come back at its end),
// so that the thread meets permission bits as a user does. Other threads keep them.

#include <filesystem>

namespace tavu_testing {

class NoFileOverride {
 public:
  NoFileOverride();
  ~NoFileOverride();
  NoFileOverride(const NoFileOverride&) = delete;
  NoFileOverride& operator=(const NoFileOverride&) = delete;

  // False when the capabilities could not be dropped (the permission bits may then not hold).
  bool Active() const { return active_; }

 private:
  bool active_ = false;
  bool restore_ = false;
};

// Takes every permission bit from `file` (mode 000); true when done.
bool MakeUnreadable(const std::filesystem::path& file);

}  // namespace tavu_testing
