// libFuzzer target of the login road's readers of server bytes: the login reply read into the
// user record, and the update agent's file list (and the rest of its download replies) compared
// against a scratch base folder. The first input byte picks the reader.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/api/login_reply.h"
#include "session/net_buffer.h"
#include "session/update/ver_down_agent.h"

namespace {

// Every name of a list stays under this folder; it is made once per run.
const std::u16string& ScratchBase() {
  static const std::u16string base = [] {
    char pattern[] = "/tmp/session_login_fuzz.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    const std::string path = made != nullptr ? made : "/tmp";
    return std::u16string(path.begin(), path.end());
  }();
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  ++data;
  --size;
  if ((pick & 1) == 0) {
    auto user = std::make_unique<_TUserInfo>();
    TCertLoginInfo cert{};
    zvklogin::ReadLoginReply(data, size, *user, cert);
    if (user->nAccountCount < 0 || user->nAccountCount > kMaxAccounts) __builtin_trap();
    return 0;
  }
  // A download reply frame: the 16-byte header, then the body from the input.
  std::vector<uint8_t> frame(16, 0);
  frame.insert(frame.end(), data, data + size);
  CZvkNetBufferEx buffer;
  buffer.SetData(frame.data(), static_cast<int32_t>(frame.size()));
  CVerDownAgent agent;
  agent.Init(nullptr, ScratchBase());
  agent.ReceiveNotify(&buffer);
  return 0;
}
