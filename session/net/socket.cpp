/*
 * Runs one IPv4 channel. Open makes a non-blocking TCP or UDP socket; StartThreads then waits for
 * it to become ready, either in the caller or on a connect thread, and it is switched back to
 * blocking so that the receive thread can sleep in recv. In the asynchronous case both threads
 * start at once, and a shared gate holds the receive thread until the connect thread knows the
 * result. Received bytes go into the thread's own data queue, while results, errors and
 * disconnects go to the window as messages tagged with the generation taken at start.
 */
#include "session/net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "session/net/config.h"
#include "session/net/packet.h"

namespace {

constexpr size_t kMaxAddressText = 31;

bool SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

// Waits for `events` on `fd` up to the connect time-out; a cancel descriptor ends the wait early.
bool WaitReady(int fd, short events, int cancelFd) {
  pollfd fds[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
  const nfds_t count = cancelFd >= 0 ? 2 : 1;
  int n;
  do {
    n = ::poll(fds, count, NetConfig().connectTimeoutMs);
  } while (n < 0 && errno == EINTR);
  // Zero is the time-out. A cancel wins even when the socket became ready in the same poll.
  if (n <= 0 || (count == 2 && fds[1].revents != 0)) return false;
  // A non-blocking connect reports writable when it has failed as well as when it has succeeded,
  // so SO_ERROR decides which it was.
  if (events == POLLOUT) {
    int error = 0;
    socklen_t size = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
  }
  return (fds[0].revents & events) != 0;
}

void PostChannel(platform::HWND window, platform::UINT msg, int kind, uint32_t generation,
                 platform::LPARAM value) {
  platform::PostMessage(window, msg, zvknet::ChannelParam(kind, generation), value);
}

}  // namespace

void ZvkConnectGate::Set(bool connected) {
  {
    std::scoped_lock lock(mutex_);
    // The first result stays: after Set(true), a later Set(false) leaves state_ at 1.
    if (state_ == 0) state_ = connected ? 1 : -1;
  }
  changed_.notify_all();
}

bool ZvkConnectGate::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return state_ != 0; });
  return state_ > 0;
}

CZvkConnectThreadEx::CZvkConnectThreadEx(int socket, platform::HWND window, int protocol,
                                         int channelKind, uint32_t generation, int cancelFd,
                                         std::shared_ptr<ZvkConnectGate> gate)
    : m_hSocket(socket),
      m_hWnd(window),
      m_nProtocol(protocol),
      m_nChannelKind(channelKind),
      m_nGeneration(generation),
      m_nCancelFd(cancelFd),
      m_gate(std::move(gate)) {}

void CZvkConnectThreadEx::Run() {
  if (m_nProtocol != kProtocolTcp && m_nProtocol != kProtocolUdp) {
    // The gate must be set on this path too, or the receive thread would wait for ever and Discard
    // would hang in its join.
    m_gate->Set(false);
    return;
  }
  const bool up =
      WaitReady(m_hSocket, m_nProtocol == kProtocolTcp ? POLLOUT : POLLIN, m_nCancelFd) &&
      SetBlocking(m_hSocket, true);
  // Posted before the gate opens, so the window gets the connect result ahead of anything the
  // receive thread posts.
  PostChannel(m_hWnd, zvknet::WM_ZVK_CONNECT_RESULT, m_nChannelKind, m_nGeneration, up ? 1 : 0);
  m_gate->Set(up);
}

bool CZvkNetThreadEx::Configure(int socket, platform::HWND window, CZvkNetBufferQueueEx* queue,
                                ZvkLatestValueStore* store, std::atomic<IZvkNetParserEx*>* parser,
                                int channelKind, uint32_t generation,
                                std::shared_ptr<ZvkConnectGate> gate) {
  m_hSocket = socket;
  m_hWnd = window;
  m_nChannelKind = channelKind;
  m_nGeneration = generation;
  m_gate = std::move(gate);
  m_queue.Configure(window, queue, store, parser, channelKind);
  return m_queue.Allocate();
}

void CZvkNetThreadEx::Run() {
  if (m_gate && !m_gate->Wait()) return;  // the connect thread reported the failure
  uint8_t buffer[kReadSize];
  for (;;) {
    const ssize_t n = ::recv(m_hSocket, buffer, sizeof(buffer), 0);
    if (n > 0) {
      m_queue.Receive(buffer, static_cast<int>(n));
      continue;
    }
    if (n == 0) {
      PostChannel(m_hWnd, zvknet::WM_ZVK_DISCONNECT, m_nChannelKind, m_nGeneration, 0);
      return;
    }
    // Copied at once, because posting may change errno.
    const int error = errno;
    if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) continue;
    PostChannel(m_hWnd, zvknet::WM_ZVK_SOCKET_ERROR, m_nChannelKind, m_nGeneration, error);
    PostChannel(m_hWnd, zvknet::WM_ZVK_DISCONNECT, m_nChannelKind, m_nGeneration, error);
    return;
  }
}

CZvkSocketEx::CZvkSocketEx() = default;

CZvkSocketEx::~CZvkSocketEx() { Close(); }

void CZvkSocketEx::SetParams(const std::string& address, platform::HWND window, int port,
                             int protocol, CZvkNetBufferQueueEx* queue, ZvkLatestValueStore* store,
                             int channelKind) {
  m_szAddress = address.substr(0, kMaxAddressText);
  m_hWnd = window;
  m_nPort = port;
  m_nProtocol = protocol;
  m_pQueue = queue;
  m_pStore = store;
  m_nChannelKind = channelKind;
}

// An open channel is closed first, even when the protocol is unknown and 0 comes back. From
// generation 3 with an open socket, Close makes it 4 and Open 5.
int CZvkSocketEx::Open(bool synchronous) {
  Close();
  m_bConnected = 0;
  ++m_nGeneration;
  if (m_nProtocol == CZvkConnectThreadEx::kProtocolTcp) return OpenTcp(synchronous);
  if (m_nProtocol == CZvkConnectThreadEx::kProtocolUdp) return OpenUdp(synchronous);
  return 0;
}

int CZvkSocketEx::OpenTcp(bool synchronous) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(m_nPort));
  // The range check covers the cast above: port 65537 would wrap to 1, but is refused before a
  // socket exists. inet_pton takes dotted numbers, not host names.
  if (m_nPort < 0 || m_nPort > 0xFFFF ||
      inet_pton(AF_INET, m_szAddress.c_str(), &address.sin_addr) != 1)
    return 0;
  m_hSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (m_hSocket < 0) return 0;
  // Non-blocking, so that neither the window thread nor a reconnect waits on the network longer
  // than the connect time-out.
  if (::connect(m_hSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
      errno != EINPROGRESS) {
    Discard();
    return 0;
  }
  return StartThreads(synchronous);
}

// Binds the local port on all interfaces; m_szAddress plays no part here.
int CZvkSocketEx::OpenUdp(bool synchronous) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(m_nPort));
  if (m_nPort < 0 || m_nPort > 0xFFFF) return 0;
  m_hSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (m_hSocket < 0) return 0;
  if (::bind(m_hSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    Discard();
    return 0;
  }
  return StartThreads(synchronous);
}

int CZvkSocketEx::StartThreads(bool synchronous) {
  const short ready = m_nProtocol == CZvkConnectThreadEx::kProtocolTcp ? POLLOUT : POLLIN;
  std::shared_ptr<ZvkConnectGate> gate;
  if (synchronous) {
    // Without a cancel descriptor this blocks the caller until ready or timed out. UDP needs a
    // first datagram, which stays unread for the receive thread.
    if (!WaitReady(m_hSocket, ready, -1) || !SetBlocking(m_hSocket, true)) {
      Discard();
      return 0;
    }
    m_bConnected = 1;
  } else {
    m_hCancel = eventfd(0, EFD_CLOEXEC);
    if (m_hCancel < 0) {
      Discard();
      return 0;
    }
    gate = std::make_shared<ZvkConnectGate>();
  }

  auto receiver = std::make_unique<CZvkNetThreadEx>();
  // The receive thread gets the address of m_pParser, not its value, so a later SetParser can
  // reach it; this object must therefore outlive the thread.
  if (!receiver->Configure(m_hSocket, m_hWnd, m_pQueue, m_pStore, &m_pParser, m_nChannelKind,
                           m_nGeneration, gate)) {
    Discard();
    return 0;
  }
  try {
    if (!synchronous) {
      m_connectThread =
          std::thread([worker = CZvkConnectThreadEx(m_hSocket, m_hWnd, m_nProtocol, m_nChannelKind,
                                                    m_nGeneration, m_hCancel, gate)]() mutable {
            worker.Run();
          });
    }
    m_receiveThread = std::thread([worker = std::move(receiver)] { worker->Run(); });
  } catch (const std::system_error&) {
    if (gate) gate->Set(false);
    Discard();
    return 0;
  }
  if (synchronous)
    PostChannel(m_hWnd, zvknet::WM_ZVK_CONNECT_RESULT, m_nChannelKind, m_nGeneration, 1);
  return 1;
}

// The order matters: wake both threads, join them, then close. Closing earlier could let the
// system give the same descriptor number to something else while a thread still uses it. A
// cancelled connect thread sets the gate on its way out, which frees a receive thread still
// waiting there.
void CZvkSocketEx::Discard() {
  if (m_hSocket >= 0) {
    ::shutdown(m_hSocket, SHUT_RDWR);  // wakes a blocked recv
  }
  if (m_hCancel >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_hCancel, &one, sizeof(one));
  }
  if (m_connectThread.joinable()) m_connectThread.join();
  if (m_receiveThread.joinable()) m_receiveThread.join();
  if (m_hSocket >= 0) ::close(m_hSocket);
  if (m_hCancel >= 0) ::close(m_hCancel);
  m_hSocket = -1;
  m_hCancel = -1;
}

int CZvkSocketEx::Close() {
  m_bConnected = 0;
  if (m_hSocket < 0) return 0;
  // Raised before the threads are woken, so what they post while ending carries the old number.
  ++m_nGeneration;
  Discard();
  return 1;
}

bool CZvkSocketEx::Send(const uint8_t* data, size_t n) {
  if (m_hSocket < 0) {
    errno = ENOTCONN;
    return false;
  }
  size_t done = 0;
  while (done < n) {
    // May take part of the data: of 10000 bytes, a first send of 6000 leaves 4000 from data +
    // 6000. MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
    const ssize_t sent = ::send(m_hSocket, data + done, n - done, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(sent);
  }
  return true;
}
