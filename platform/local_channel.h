#pragma once
// The cross-process local channel: copy-data frames between programs of one user over a
// Unix-domain stream socket in the user's runtime folder. The folder is the user's own (mode
// 0700, refused when another user owns it) and every peer's user is checked on connection, so no
// other user's process can send or receive. A frame is {u32 dwData, u32 cbData, cbData bytes};
// a frame over kMaxLocalFrameBytes closes its connection. Each end reads on a thread of its own
// and posts what arrives to the loop it was made on; every call is made on that loop's thread,
// and no callback runs after the object is gone. Nothing here waits on a peer: connecting to a
// server that does not accept fails at once, a server holds a bounded number of connections and
// of frames waiting for its loop, and it backs off while accepting fails.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_loop.h"

namespace platform {

inline constexpr uint32_t kMaxLocalFrameBytes = 64 * 1024;
// Connections a server holds at once; one more is closed as soon as it is accepted.
inline constexpr size_t kMaxLocalConnections = 64;
// What a server has read but its loop has not handled yet (payloads and their own cost); above
// it the server reads no more until the loop catches up, so a flood waits in the peer's socket.
inline constexpr size_t kMaxLocalQueuedBytes = 1024 * 1024;
// While accepting fails (no descriptors left), the listener rests from the first to the longest
// pause, doubling each time.
inline constexpr int kLocalAcceptPauseFirstMs = 10;
inline constexpr int kLocalAcceptPauseLongestMs = 1000;

struct LocalFrame {
  uint32_t dwData = 0;
  std::string data;
};

// Cuts a byte stream into frames. Feed answers false once a frame announces more than
// kMaxLocalFrameBytes; the stream is then unusable and the connection must be closed.
class LocalFrameReader {
 public:
  bool Feed(std::string_view bytes, std::vector<LocalFrame>& out);
  // Bytes held of a frame that has not fully arrived.
  size_t Pending() const { return buffer_.size(); }

 private:
  std::string buffer_;
  bool failed_ = false;
};

std::string EncodeLocalFrame(uint32_t dwData, std::string_view data);

// "$XDG_RUNTIME_DIR/tavu", or "tavu-<uid>" under the temporary folder without that variable.
std::filesystem::path LocalChannelFolder();
// Creates the folder with mode 0700 (or tightens a folder of the user's own to it); false with a
// reason when it cannot be made or belongs to another user.
bool PrepareLocalChannelFolder(const std::filesystem::path& folder, std::string* error = nullptr);
// LocalChannelFolder() / (name + ".sock").
std::filesystem::path LocalChannelPath(std::string_view name);

using LocalConnection = uint64_t;
using LocalLog = std::function<void(std::string_view line)>;
// Decides whether a connecting peer's user is admitted; the default admits the own user only.
using LocalPeerCheck = std::function<bool(uid_t peerUid)>;

class LocalChannelServer {
 public:
  struct Handlers {
    std::function<void(LocalConnection, LocalFrame)> frame;
    std::function<void(LocalConnection)> closed;
    LocalLog log;  // one line per refusal or broken frame; stderr when empty
    std::function<void(LocalConnection)> opened;  // an admitted connection
  };

  LocalChannelServer(MessageLoop& loop, Handlers handlers);
  ~LocalChannelServer();
  LocalChannelServer(const LocalChannelServer&) = delete;
  LocalChannelServer& operator=(const LocalChannelServer&) = delete;

  // For tests: replaces the check of the peer's user.
  void SetPeerCheck(LocalPeerCheck check);
  // Prepares the socket's folder and listens; a stale socket file is replaced. False with a reason
  // when another live server holds the name or the folder is refused.
  bool Listen(const std::filesystem::path& socketPath, std::string* error = nullptr);
  // False when the connection is gone.
  bool Send(LocalConnection connection, uint32_t dwData, std::string_view data);
  void Close(LocalConnection connection);
  bool IsOpen(LocalConnection connection) const;
  // The connections accepted and not yet closed; any thread. Connecting peers the listener has
  // not taken yet wait in its queue and do not count.
  size_t ConnectionCount() const;
  // Bytes read from the connections whose frames the loop has not handled yet; any thread.
  size_t QueuedBytes() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class LocalChannelClient {
 public:
  struct Handlers {
    std::function<void(LocalFrame)> frame;
    std::function<void()> closed;
    LocalLog log;
  };

  LocalChannelClient(MessageLoop& loop, Handlers handlers);
  ~LocalChannelClient();
  LocalChannelClient(const LocalChannelClient&) = delete;
  LocalChannelClient& operator=(const LocalChannelClient&) = delete;

  // False when nobody listens there or the listener is another user's. Never waits: a listener
  // whose queue is full (it does not accept) fails at once with `busy` set.
  bool Connect(const std::filesystem::path& socketPath, std::string* error = nullptr,
               bool* busy = nullptr);
  bool Send(uint32_t dwData, std::string_view data);
  void Close();
  bool IsOpen() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform
