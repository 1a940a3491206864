#pragma once
// One channel of a network controller: an IPv4 socket (TCP, or UDP for a real-time feed) with its
// receive thread and, while an asynchronous connect is under way, its connect thread. The window
// thread opens, sends and closes; the threads reach the window only by posted messages (tagged
// with the channel's generation, so that what a closed channel still posts can be told apart),
// the buffer queue and the latest-value store.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/message_windows.h"
#include "session/net/net_data_queue.h"

class IZvkNetParserEx;
class CZvkNetBufferQueueEx;
class ZvkLatestValueStore;

// Tells the receive thread of an asynchronous connect whether the connection came up.
class ZvkConnectGate {
 public:
  void Set(bool connected);
  // False when the connect failed or was cancelled.
  bool Wait();

 private:
  std::mutex mutex_;  // guards state_
  std::condition_variable changed_;
  int state_ = 0;  // 0 pending, 1 up, -1 failed
};

class CZvkConnectThreadEx {
 public:
  static constexpr int kProtocolUdp = 0;
  static constexpr int kProtocolTcp = 1;

  CZvkConnectThreadEx(int socket, platform::HWND window, int protocol, int channelKind,
                      uint32_t generation, int cancelFd, std::shared_ptr<ZvkConnectGate> gate);
  // Waits for the connection (TCP: writable and no error; UDP: the first datagram) up to the
  // connect time-out, posts the connect result and opens the gate.
  void Run();

 private:
  int m_hSocket;
  platform::HWND m_hWnd;
  int m_nProtocol;
  int m_nChannelKind;
  uint32_t m_nGeneration;
  int m_nCancelFd;
  std::shared_ptr<ZvkConnectGate> m_gate;
};

class CZvkNetThreadEx {
 public:
  static constexpr int kReadSize = 8192;

  CZvkNetThreadEx() = default;
  // False when the ring cannot be allocated.
  bool Configure(int socket, platform::HWND window, CZvkNetBufferQueueEx* queue,
                 ZvkLatestValueStore* store, std::atomic<IZvkNetParserEx*>* parser, int channelKind,
                 uint32_t generation, std::shared_ptr<ZvkConnectGate> gate);
  // Reads until the socket fails or is shut down.
  void Run();

 private:
  int m_hSocket = -1;
  platform::HWND m_hWnd = nullptr;
  CZvkNetDataQueueEx m_queue;
  int m_nChannelKind = 1;
  uint32_t m_nGeneration = 0;
  std::shared_ptr<ZvkConnectGate> m_gate;  // null: connected already
};

class CZvkSocketEx {
 public:
  CZvkSocketEx();
  virtual ~CZvkSocketEx();  // closes an open socket
  CZvkSocketEx(const CZvkSocketEx&) = delete;
  CZvkSocketEx& operator=(const CZvkSocketEx&) = delete;

  void SetParams(const std::string& address, platform::HWND window, int port, int protocol,
                 CZvkNetBufferQueueEx* queue, ZvkLatestValueStore* store, int channelKind);
  // Opens by protocol; synchronous: waits for the connection here and posts the connect result;
  // asynchronous: a connect thread waits and posts. 1, or 0 when the socket cannot be made,
  // connected or bound (nothing posted).
  int Open(bool synchronous);
  // 1 when it closed an open socket. Wakes and joins the threads before the descriptor goes.
  int Close();
  // Sends everything; false with errno set on failure.
  bool Send(const uint8_t* data, size_t n);

  void SetParser(IZvkNetParserEx* parser) { m_pParser.store(parser); }
  bool IsOpen() const { return m_hSocket >= 0; }
  int IsConnected() const { return m_bConnected; }
  void SetConnected(int connected) { m_bConnected = connected; }
  // Bumped by Open and Close: messages of another generation come from a closed channel.
  uint32_t Generation() const { return m_nGeneration; }
  int ChannelKind() const { return m_nChannelKind; }

 private:
  int OpenTcp(bool synchronous);
  int OpenUdp(bool synchronous);
  int StartThreads(bool synchronous);
  void Discard();

  int m_bConnected = 0;
  std::thread m_receiveThread;
  std::thread m_connectThread;
  int m_hSocket = -1;
  int m_hCancel = -1;  // eventfd that ends a connect thread's wait
  CZvkNetBufferQueueEx* m_pQueue = nullptr;
  ZvkLatestValueStore* m_pStore = nullptr;
  std::atomic<IZvkNetParserEx*> m_pParser = nullptr;  // read by the receive thread
  platform::HWND m_hWnd = nullptr;
  std::string m_szAddress;
  int m_nPort = -1;
  int m_nProtocol = 1;
  int m_nChannelKind = 1;
  uint32_t m_nGeneration = 0;
};
