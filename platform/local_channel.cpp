/*
 * Exchanges length-prefixed frames between local processes over Unix stream sockets. Server and
 * client each run a reader thread that polls the sockets, cuts the bytes into frames and posts
 * them to the message loop, where the handlers run. Posted tasks hold a shared_ptr to the State,
 * so it outlives its owner, and they test `alive` before they touch a handler. Sending happens
 * directly on the caller's thread under the mutex; a failed send only shuts the socket down, and
 * the reader then closes it and reports the end. On the server, queued frames count against a byte
 * bound, and reading rests while it is reached.
 */
#include "platform/local_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// Two 32-bit numbers: dwData first, then the payload length.
constexpr size_t kLocalHeaderBytes = 8;
constexpr size_t kLocalReadChunk = 16 * 1024;

// Copies the bytes because a header can start at an unaligned place in the buffer. The number is
// in the machine's own byte order, which suffices as both ends run on one machine.
uint32_t LoadU32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void DefaultLocalLog(std::string_view line) {
  // A string_view need not end with a zero, so the length is passed along.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void SetReason(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
}

// Reads errno at the moment of the call. Callers build the message before they close the
// descriptor, since close may change errno.
std::string ErrnoText() { return std::generic_category().message(errno); }

// Fills `address` for bind or connect. The size must stay below that of sun_path to leave room for
// the terminating zero: with Linux's 108 bytes, 107 characters fit. An empty path is refused too.
bool FillAddress(const std::filesystem::path& path, sockaddr_un& address, std::string* error) {
  const std::string native = path.string();
  if (native.empty() || native.size() >= sizeof(address.sun_path)) {
    SetReason(error, "socket path too long: " + native);
    return false;
  }
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
  return true;
}

// Asks the kernel who is at the other end, so the answer does not depend on anything the peer
// sends. For a client socket it is the user of the process that called listen.
bool PeerUid(int fd, uid_t& uid) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  uid = credentials.uid;
  return true;
}

// kOpen means that the connection goes on, kEnded covers both end of stream and a read error, and
// kOversize means that the stream can no longer be cut into frames. Frames completed before the
// end are delivered in each case.
enum class LocalReadResult { kOpen, kEnded, kOversize };

// Reads what is there without blocking, at most `limit` bytes, and cuts it into frames.
LocalReadResult ReadLocalFrames(int fd, LocalFrameReader& reader, std::vector<LocalFrame>& out,
                                size_t limit = SIZE_MAX) {
  char chunk[kLocalReadChunk];
  size_t read = 0;
  while (read < limit) {
    const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      read += static_cast<size_t>(n);
      if (!reader.Feed(std::string_view(chunk, static_cast<size_t>(n)), out)) {
        return LocalReadResult::kOversize;
      }
      continue;
    }
    if (n == 0) return LocalReadResult::kEnded;
    if (errno == EINTR) continue;
    // The socket is drained for now; poll reports it again when more arrives.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return LocalReadResult::kOpen;
    return LocalReadResult::kEnded;
  }
  return LocalReadResult::kOpen;  // the rest on the next turn
}

// Writes the whole frame or nothing useful: a peer that does not read is not waited for.
bool WriteLocalFrame(int fd, uint32_t dwData, std::string_view data) {
  // The size is checked before encoding, so no byte of an oversized frame is sent and its length
  // fits the 32-bit header field.
  if (data.size() > kMaxLocalFrameBytes) return false;
  const std::string bytes = EncodeLocalFrame(dwData, data);
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE would by
    // default end the process.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full socket buffer ends up here as well, possibly with part of the frame sent. The caller
    // must then end the connection, because the peer would take the next frame's header for the
    // missing payload.
    return false;
  }
  return true;
}

// Adds one to the eventfd counter, which makes it readable. Several wakes before a drain merge
// into one, and a write that fails because the counter is full is harmless, as the descriptor is
// readable already.
void WakeFd(int fd) {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

// Reading resets the counter to zero. Without it, poll would keep returning at once.
void DrainWakeFd(int fd) {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(fd, &count, sizeof count);
}

// A failed accept that more tries will not mend until descriptors or memory come free.
bool IsResourceShortage(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Bytes a read frame costs while it waits for the loop: its payload and the task that carries it.
size_t QueuedCost(const LocalFrame& frame) { return frame.data.size() + sizeof(LocalFrame) + 64; }

// Connections taken from the listener's queue in one turn, so that reading is not starved.
constexpr int kAcceptBurst = 16;
// Bytes read from one connection in one turn, so that one peer cannot hold the others.
constexpr size_t kReadPerTurn = 4 * kLocalReadChunk;

}  // namespace

// ---- frames ---------------------------------------------------------------------------------

bool LocalFrameReader::Feed(std::string_view bytes, std::vector<LocalFrame>& out) {
  // After an oversized header the position of the next frame is unknown, so the reader stays
  // failed for good.
  if (failed_) return false;
  buffer_.append(bytes);
  size_t offset = 0;
  // With 16 bytes buffered and a first payload of 5, one frame takes 8 + 5 = 13 bytes; the
  // remaining 3 are less than a header and wait for the next call.
  while (buffer_.size() - offset >= kLocalHeaderBytes) {
    const uint32_t dwData = LoadU32(buffer_.data() + offset);
    const uint32_t cbData = LoadU32(buffer_.data() + offset + 4);
    // The length is judged as soon as the header is there, so the payload of an oversized frame is
    // not collected first. Frames already put in `out` stay there.
    if (cbData > kMaxLocalFrameBytes) {
      failed_ = true;
      buffer_.clear();
      return false;
    }
    // The loop condition guarantees at least a header's worth of bytes, so this subtraction cannot
    // wrap. An incomplete frame stays in the buffer with its header and is looked at again on the
    // next call.
    if (buffer_.size() - offset - kLocalHeaderBytes < cbData) break;
    out.push_back({dwData, buffer_.substr(offset + kLocalHeaderBytes, cbData)});
    offset += kLocalHeaderBytes + cbData;
  }
  // The consumed bytes are removed once, after the loop, instead of moving the remainder after
  // each frame.
  buffer_.erase(0, offset);
  return true;
}

// Mirrors what Feed reads: "abc" becomes 11 bytes, namely dwData, the length 3 and the text. The
// length is cast to 32 bits, so the caller has to bound the size, as WriteLocalFrame does.
std::string EncodeLocalFrame(uint32_t dwData, std::string_view data) {
  const auto cbData = static_cast<uint32_t>(data.size());
  std::string bytes(kLocalHeaderBytes, '\0');
  std::memcpy(bytes.data(), &dwData, 4);
  std::memcpy(bytes.data() + 4, &cbData, 4);
  bytes.append(data);
  return bytes;
}

// ---- folder ---------------------------------------------------------------------------------

std::filesystem::path LocalChannelFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A variable that is set but empty counts as unset. The runtime directory belongs to one user,
  // so no user id is needed in the name, unlike in the shared temporary folder below.
  if (runtime && *runtime) return std::filesystem::path(runtime) / "tavu";
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return temp / ("tavu-" + std::to_string(geteuid()));
}

bool PrepareLocalChannelFolder(const std::filesystem::path& folder, std::string* error) {
  // An existing folder is accepted here and judged by the checks below. mkdir creates the last
  // part of the path only, so the parent must exist.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    SetReason(error, "cannot create " + folder.string() + ": " + ErrnoText());
    return false;
  }
  struct stat info{};
  // Not following a link: a link planted in a shared temporary folder is refused.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    SetReason(error, folder.string() + " is not a folder");
    return false;
  }
  // The owner is checked before the mode, because another user's folder could be changed by that
  // user at will, whatever its permissions are now.
  if (info.st_uid != geteuid()) {
    SetReason(error, folder.string() + " belongs to another user");
    return false;
  }
  // A folder of our own that is open to others, say 0755, is narrowed to 0700 rather than refused.
  if ((info.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
    SetReason(error, "cannot restrict " + folder.string() + ": " + ErrnoText());
    return false;
  }
  return true;
}

std::filesystem::path LocalChannelPath(std::string_view name) {
  return LocalChannelFolder() / (std::string(name) + ".sock");
}

// ---- server ---------------------------------------------------------------------------------

struct LocalChannelServer::State {
  using SteadyClock = std::chrono::steady_clock;

  State(MessageLoop& l, Handlers h) : loop(l), handlers(std::move(h)) {}

  // Held by reference and used from the reader thread, so the loop must outlive that thread.
  MessageLoop& loop;
  Handlers handlers;
  LocalPeerCheck peer_check;
  // A plain bool suffices as one thread uses it; `stopping` is the atomic counterpart that tells
  // the reader thread to end.
  bool alive = true;  // loop thread only
  int listen_fd = -1;
  int wake_fd = -1;
  std::filesystem::path socket_path;
  std::thread reader;
  std::atomic<bool> stopping{false};

  struct Connection {
    int fd = -1;
    LocalFrameReader frames;
  };
  mutable std::mutex mutex;  // guards connections and next_id
  std::map<LocalConnection, Connection> connections;
  // Ids count up and are not handed out again, unlike descriptors, which the system reuses. A late
  // Send with an old id therefore misses instead of reaching a newer connection.
  LocalConnection next_id = 1;

  // Frames read but not handled by the loop yet; the reader rests while it is at the bound.
  std::atomic<size_t> queued_bytes{0};
  // Set by the reader before it rests, and cleared by whichever side ends the rest.
  std::atomic<bool> reading_paused{false};

  // Reader thread only: the accept back-off and the runs of refusals already logged.
  int accept_pause_ms = 0;
  SteadyClock::time_point accept_resume{};
  bool refusal_logged = false;

  // Hands the line to the loop thread, since the log handler must not run on the reader thread.
  // `self` keeps the State in being until the task has run.
  void Log(const std::shared_ptr<State>& self, std::string line) {
    loop.Post([self, line = std::move(line)] {
      if (!self->alive) return;
      if (self->handlers.log) {
        self->handlers.log(line);
      } else {
        DefaultLocalLog(line);
      }
    });
  }

  // Loop thread: a queued frame was handled (or dropped); wakes a reader that rests at the bound.
  void Unqueue(size_t cost) {
    queued_bytes -= cost;
    if (!alive) return;  // the reader and its wake-up are gone
    // exchange lets a single task claim the wake-up, so tasks handled later in the same rest do
    // not write to the eventfd again.
    if (queued_bytes.load() < kMaxLocalQueuedBytes && reading_paused.exchange(false)) {
      WakeFd(wake_fd);
    }
  }

  // True when the reader may read now; otherwise it rests until the loop wakes it.
  bool MayRead() {
    if (queued_bytes.load() < kMaxLocalQueuedBytes) return true;
    // The flag has to be set before the second look. If the loop drained the queue just before, it
    // saw no flag and sent no wake, and without that look the reader could sleep with an empty
    // queue.
    reading_paused = true;
    // The loop may have caught up between the two looks; it then found nothing to wake.
    if (queued_bytes.load() < kMaxLocalQueuedBytes) {
      reading_paused = false;
      return true;
    }
    return false;
  }

  void AcceptFailed(const std::shared_ptr<State>& self, int error) {
    const int previous = accept_pause_ms;
    // The pause starts at the first value and doubles with each failure up to the longest. Run
    // leaves the listener out of poll meanwhile, since the waiting connection would keep it
    // readable and poll would return at once.
    accept_pause_ms = previous == 0 ? kLocalAcceptPauseFirstMs
                                    : std::min(previous * 2, kLocalAcceptPauseLongestMs);
    accept_resume = SteadyClock::now() + std::chrono::milliseconds(accept_pause_ms);
    // One line while the pause grows; a shortage that lasts is not written every second.
    if (accept_pause_ms != previous) {
      Log(self, "local channel: cannot accept a connection (" +
                    std::generic_category().message(error) + "); trying again in " +
                    std::to_string(accept_pause_ms) + " ms");
    }
  }

  // Takes waiting connections until the queue is empty, an error stops it or the burst is used up.
  // What is left keeps the listener readable for the next turn.
  void Accept(const std::shared_ptr<State>& self) {
    for (int i = 0; i < kAcceptBurst; ++i) {
      const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        const int error = errno;
        if (IsResourceShortage(error)) AcceptFailed(self, error);
        // These errors concern one call or one connection that is already gone, so the next one is
        // tried. A shortage, an empty queue and other errors end the turn.
        if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
        return;
      }
      if (accept_pause_ms != 0) {
        accept_pause_ms = 0;
        Log(self, "local channel: accepting connections again");
      }
      Admit(self, fd);
    }
  }

  // Takes over `fd`: it is either stored in the map or closed here. Runs on the reader thread, and
  // so does the peer check.
  void Admit(const std::shared_ptr<State>& self, int fd) {
    uid_t uid = 0;
    const bool known = PeerUid(fd, uid);
    // A peer without known credentials is refused even when a check is set. Without a check, only
    // the user this process runs as is admitted.
    const bool admitted = known && (peer_check ? peer_check(uid) : uid == geteuid());
    if (!admitted) {
      close(fd);
      Log(self, known ? "local channel: refused a connection of user " + std::to_string(uid)
                      : std::string("local channel: refused a connection without credentials"));
      return;
    }
    LocalConnection id;
    {
      std::scoped_lock lock(mutex);
      if (connections.size() >= kMaxLocalConnections) {
        close(fd);
        // One line for a run of refusals; the flag is cleared when a connection is admitted again.
        if (!refusal_logged) {
          refusal_logged = true;
          Log(self, "local channel: refused connections above " +
                        std::to_string(kMaxLocalConnections));
        }
        return;
      }
      refusal_logged = false;
      id = next_id++;
      connections[id].fd = fd;
    }
    // Posted before the new connection is polled for the first time, so its task is queued ahead
    // of those for its frames.
    loop.Post([self, id] {
      if (self->alive && self->handlers.opened) self->handlers.opened(id);
    });
  }

  // Reader thread: reads a readable connection and ends it on EOF or an oversized frame.
  void Read(const std::shared_ptr<State>& self, LocalConnection id) {
    std::vector<LocalFrame> frames;
    LocalReadResult result;
    {
      // The lock is held over reading and closing, so Send cannot write to a descriptor that was
      // just closed and perhaps given to something else.
      std::scoped_lock lock(mutex);
      auto it = connections.find(id);
      if (it == connections.end()) return;
      result = ReadLocalFrames(it->second.fd, it->second.frames, frames, kReadPerTurn);
      if (result != LocalReadResult::kOpen) {
        close(it->second.fd);
        connections.erase(it);
      }
    }
    for (auto& frame : frames) {
      const size_t cost = QueuedCost(frame);
      // Counted before posting, because the loop may run the task at once; subtracting first would
      // wrap the unsigned count.
      queued_bytes += cost;
      loop.Post([self, id, cost, frame = std::move(frame)]() mutable {
        if (self->alive && self->handlers.frame) self->handlers.frame(id, std::move(frame));
        // Runs even when the frame was dropped, so the count comes back down whether or not a
        // handler took the frame.
        self->Unqueue(cost);
      });
    }
    if (result == LocalReadResult::kOversize) {
      Log(self, "local channel: closed a connection that sent a frame over " +
                    std::to_string(kMaxLocalFrameBytes) + " bytes");
    }
    // Posted after the frames read in this turn, so the closing is queued behind the connection's
    // last data.
    if (result != LocalReadResult::kOpen) {
      loop.Post([self, id] {
        if (self->alive && self->handlers.closed) self->handlers.closed(id);
      });
    }
  }

  // The reader thread's loop. The poll list is rebuilt each turn: the wake-up first, then the
  // listener unless accepting is paused, then the connections. Hence first_connection is 2 or 1,
  // and ids[i] belongs to fds[first_connection + i].
  void Run(const std::shared_ptr<State>& self) {
    std::vector<pollfd> fds;
    std::vector<LocalConnection> ids;
    while (!stopping) {
      fds.assign({{wake_fd, POLLIN, 0}});
      int timeout = -1;
      const auto now = SteadyClock::now();
      if (accept_pause_ms == 0 || now >= accept_resume) {
        fds.push_back({listen_fd, POLLIN, 0});
      } else {
        // Rounded up: with 0.4 ms left, a timeout of 0 would make the loop spin until the pause is
        // over, while 1 sleeps past it.
        timeout = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(accept_resume - now).count());
      }
      const size_t first_connection = fds.size();
      ids.clear();
      // At the bound no connection is polled, and unread data stays in the sockets until Unqueue
      // wakes this thread. Accepting goes on meanwhile.
      if (MayRead()) {
        std::scoped_lock lock(mutex);
        for (const auto& [id, connection] : connections) {
          fds.push_back({connection.fd, POLLIN, 0});
          ids.push_back(id);
        }
      }
      if (poll(fds.data(), fds.size(), timeout) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (stopping) return;
      if (fds[0].revents & POLLIN) DrainWakeFd(wake_fd);
      if (first_connection == 2 && (fds[1].revents & POLLIN)) Accept(self);
      for (size_t i = 0; i < ids.size(); ++i) {
        // Tests for more than POLLIN, because a hang-up or error must reach Read too, which closes
        // the connection.
        if (fds[i + first_connection].revents) Read(self, ids[i]);
      }
    }
  }
};

LocalChannelServer::LocalChannelServer(MessageLoop& loop, Handlers handlers)
    : state_(std::make_shared<State>(loop, std::move(handlers))) {}

// Runs on the loop thread. `alive` goes first so that tasks still queued do nothing; `stopping` is
// set before the wake, or the reader could go back to sleep and the join would hang. The
// descriptors are closed after the join because the reader uses them without a lock.
LocalChannelServer::~LocalChannelServer() {
  state_->alive = false;
  state_->stopping = true;
  if (state_->wake_fd >= 0) WakeFd(state_->wake_fd);
  if (state_->reader.joinable()) state_->reader.join();
  std::scoped_lock lock(state_->mutex);
  for (auto& [id, connection] : state_->connections) close(connection.fd);
  state_->connections.clear();
  // The socket file is removed only if this server was listening, so a failed Listen does not
  // delete the file of another program.
  if (state_->listen_fd >= 0) {
    close(state_->listen_fd);
    unlink(state_->socket_path.c_str());
  }
  if (state_->wake_fd >= 0) close(state_->wake_fd);
}

// To be called before Listen: the reader thread reads the check without a lock.
void LocalChannelServer::SetPeerCheck(LocalPeerCheck check) { state_->peer_check = std::move(check); }

bool LocalChannelServer::Listen(const std::filesystem::path& socketPath, std::string* error) {
  if (state_->listen_fd >= 0) {
    SetReason(error, "already listening");
    return false;
  }
  // The socket's folder must belong to this user and is narrowed to 0700 if needed, so a shared
  // folder cannot be used directly.
  if (!PrepareLocalChannelFolder(socketPath.parent_path(), error)) return false;
  sockaddr_un address{};
  if (!FillAddress(socketPath, address, error)) return false;

  // A socket file that nobody answers is left from a program that ended without cleaning up.
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe >= 0) {
    // A server too busy to accept is alive too; the probe never waits for it.
    const bool live = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                      errno == EAGAIN;
    close(probe);
    if (live) {
      SetReason(error, socketPath.string() + " is in use by another program");
      return false;
    }
  }
  // bind fails when the path exists, even if nobody listens there, so the leftover file has to go
  // first.
  unlink(socketPath.c_str());

  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetReason(error, "socket: " + ErrnoText());
    return false;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
    SetReason(error, "cannot listen on " + socketPath.string() + ": " + ErrnoText());
    close(fd);
    return false;
  }
  // On Linux, connecting needs write permission on the socket file, so 0600 keeps other ordinary
  // users out in addition to the folder's mode and the peer check.
  chmod(socketPath.c_str(), 0600);
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    SetReason(error, "eventfd: " + ErrnoText());
    close(fd);
    unlink(socketPath.c_str());
    return false;
  }
  // The fields are filled before the thread starts, since Run reads them without a lock. They are
  // set only after each step succeeded, so a failed Listen can be tried again.
  state_->listen_fd = fd;
  state_->wake_fd = wake;
  state_->socket_path = socketPath;
  state_->reader = std::thread([state = state_] { state->Run(state); });
  return true;
}

// Returns false for an unknown id and for a failed write. True means that the socket took the
// whole frame, not that the peer has read it.
bool LocalChannelServer::Send(LocalConnection connection, uint32_t dwData, std::string_view data) {
  std::scoped_lock lock(state_->mutex);
  auto it = state_->connections.find(connection);
  if (it == state_->connections.end()) return false;
  if (WriteLocalFrame(it->second.fd, dwData, data)) return true;
  // The reader thread sees the end and reports the connection closed.
  shutdown(it->second.fd, SHUT_RDWR);
  return false;
}

// Only starts the closing: the id stays in the map, and IsOpen stays true, until the reader thread
// has seen the end. Closing the descriptor here would pull it from under that thread's poll.
void LocalChannelServer::Close(LocalConnection connection) {
  std::scoped_lock lock(state_->mutex);
  auto it = state_->connections.find(connection);
  if (it != state_->connections.end()) shutdown(it->second.fd, SHUT_RDWR);
}

bool LocalChannelServer::IsOpen(LocalConnection connection) const {
  std::scoped_lock lock(state_->mutex);
  return state_->connections.count(connection) != 0;
}

size_t LocalChannelServer::ConnectionCount() const {
  std::scoped_lock lock(state_->mutex);
  return state_->connections.size();
}

// The sum of QueuedCost over frames not handled yet, so it is larger than their payloads alone.
size_t LocalChannelServer::QueuedBytes() const { return state_->queued_bytes.load(); }

// ---- client ---------------------------------------------------------------------------------

struct LocalChannelClient::State {
  State(MessageLoop& l, Handlers h) : loop(l), handlers(std::move(h)) {}

  MessageLoop& loop;
  Handlers handlers;
  bool alive = true;  // loop thread only
  int wake_fd = -1;
  std::thread reader;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;  // guards fd
  int fd = -1;
  LocalFrameReader frames;  // reader thread only

  // Serves one connection and then returns; a State is not reused for another. The wake-up has the
  // single purpose of stopping, so it is not drained.
  void Run(const std::shared_ptr<State>& self) {
    while (!stopping) {
      int socket_fd;
      {
        std::scoped_lock lock(mutex);
        // Copied under the lock for use in poll, which must run without it, or Send would wait as
        // long as the connection is quiet.
        socket_fd = fd;
      }
      pollfd fds[2] = {{wake_fd, POLLIN, 0}, {socket_fd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (stopping) return;
      if (!fds[1].revents) continue;
      std::vector<LocalFrame> received;
      LocalReadResult result;
      {
        std::scoped_lock lock(mutex);
        // Reads until the socket is empty, with no limit per turn, as there are no other
        // connections to hold up.
        result = ReadLocalFrames(fd, frames, received);
        if (result != LocalReadResult::kOpen) {
          close(fd);
          // Set together with the close under the lock, so Send and IsOpen see the connection as
          // gone and do not use a stale number.
          fd = -1;
        }
      }
      for (auto& frame : received) {
        loop.Post([self, frame = std::move(frame)]() mutable {
          if (self->alive && self->handlers.frame) self->handlers.frame(std::move(frame));
        });
      }
      if (result == LocalReadResult::kOpen) continue;
      if (result == LocalReadResult::kOversize) {
        loop.Post([self] {
          if (!self->alive) return;
          const std::string_view line = "local channel: the server sent an oversized frame";
          self->handlers.log ? self->handlers.log(line) : DefaultLocalLog(line);
        });
      }
      loop.Post([self] {
        if (self->alive && self->handlers.closed) self->handlers.closed();
      });
      // The thread is done but stays joinable until Stop joins it, which is why Connect looks at
      // the thread as well as at fd.
      return;
    }
  }

  // Called on the loop thread. Tasks still queued find `alive` false, so ending the connection
  // from this side does not call `closed`. The fields are reset to -1, so a second call closes
  // nothing twice.
  void Stop() {
    alive = false;
    stopping = true;
    if (wake_fd >= 0) WakeFd(wake_fd);
    if (reader.joinable()) reader.join();
    std::scoped_lock lock(mutex);
    if (fd >= 0) close(fd);
    fd = -1;
    if (wake_fd >= 0) close(wake_fd);
    wake_fd = -1;
  }
};

LocalChannelClient::LocalChannelClient(MessageLoop& loop, Handlers handlers)
    : state_(std::make_shared<State>(loop, std::move(handlers))) {}

LocalChannelClient::~LocalChannelClient() { state_->Stop(); }

bool LocalChannelClient::Connect(const std::filesystem::path& socketPath, std::string* error,
                                 bool* busy) {
  if (busy) *busy = false;
  bool used;
  {
    std::scoped_lock lock(state_->mutex);
    used = state_->fd >= 0;
  }
  if (used || state_->reader.joinable()) {
    // A fresh state, so that nothing of the earlier connection reaches the handlers.
    state_->Stop();
    // The handlers move on to the new State; tasks of the old one test their own `alive` first and
    // do not reach for them.
    state_ = std::make_shared<State>(state_->loop, std::move(state_->handlers));
  }
  sockaddr_un address{};
  if (!FillAddress(socketPath, address, error)) return false;
  // Non-blocking: a local connect either completes at once or, when the listener's queue is
  // full, fails at once instead of waiting for the server to accept.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    SetReason(error, "socket: " + ErrnoText());
    return false;
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // `busy` separates a full listener queue, where a later try may succeed, from other failures.
    if (busy) *busy = errno == EAGAIN;
    SetReason(error, errno == EAGAIN
                         ? socketPath.string() + " does not accept connections now"
                         : "cannot connect to " + socketPath.string() + ": " + ErrnoText());
    close(fd);
    return false;
  }
  uid_t uid = 0;
  // Checked before a frame can be sent, so data does not go to a server that another user runs at
  // this path.
  if (!PeerUid(fd, uid) || uid != geteuid()) {
    SetReason(error, socketPath.string() + " is served by another user");
    close(fd);
    return false;
  }
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    SetReason(error, "eventfd: " + ErrnoText());
    close(fd);
    return false;
  }
  // No lock is needed yet, as the reader thread that shares these fields starts below.
  state_->fd = fd;
  state_->wake_fd = wake;
  state_->reader = std::thread([state = state_] { state->Run(state); });
  return true;
}

bool LocalChannelClient::Send(uint32_t dwData, std::string_view data) {
  std::scoped_lock lock(state_->mutex);
  if (state_->fd < 0) return false;
  if (WriteLocalFrame(state_->fd, dwData, data)) return true;
  // Part of the frame may be out already, so the stream cannot be continued. The reader thread
  // sees the end, closes the socket and reports it.
  shutdown(state_->fd, SHUT_RDWR);
  return false;
}

// Waits for the reader thread to end, then puts in a fresh State with the same handlers, ready for
// another Connect.
void LocalChannelClient::Close() {
  state_->Stop();
  state_ = std::make_shared<State>(state_->loop, std::move(state_->handlers));
}

bool LocalChannelClient::IsOpen() const {
  std::scoped_lock lock(state_->mutex);
  return state_->fd >= 0;
}

}  // namespace platform
