/*
 * Changes the calling thread's effective capabilities through raw capget and capset calls, each
 * time reading the whole set, altering the two override bits and writing it back.
 */
#include "testing/file_access.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

namespace tavu_testing {

namespace {

constexpr unsigned kOverrideBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool GetCaps(__user_cap_data_struct (&data)[2]) {
  // Version 3 spreads the capability bits over two structs, and pid 0 means the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

NoFileOverride::NoFileOverride() {
  __user_cap_data_struct data[2] = {};
  if (!GetCaps(data)) return;
  if ((data[0].effective & kOverrideBits) == 0) {
    active_ = true;  // nothing to drop: permission bits hold already
    return;
  }
  // Only the effective bits go. The permitted ones must stay, or the destructor could not raise
  // these again.
  data[0].effective &= ~kOverrideBits;
  if (!SetCaps(data)) return;
  active_ = true;
  restore_ = true;
}

NoFileOverride::~NoFileOverride() {
  if (!restore_) return;
  __user_cap_data_struct data[2] = {};
  if (!GetCaps(data)) return;
  data[0].effective |= data[0].permitted & kOverrideBits;
  SetCaps(data);
}

bool MakeUnreadable(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::permissions(file, std::filesystem::perms::none, ec);
  return !ec;
}

}  // namespace tavu_testing
