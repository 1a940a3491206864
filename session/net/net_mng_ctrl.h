#pragma once
// CZvkNetMngCtrlEx: one connection to a broker server. A hidden message window
// ("__ZVKNETMNGCTRL__") owns the TR channel and the real-time channel, builds and sends every
// packet (signing, compression, encryption by the TR security tables), takes received frames off
// the buffer queue on its own thread, answers the server's system packets, inflates and decrypts
// replies, routes them by window id to the registered parsers, delivers decoded real-time objects
// and reconnects after a loss. Every member runs on the thread that created it (the window's);
// the receive threads reach it only by posted messages, the buffer queue and the latest-value
// store. Parsers are not owned and must outlive their registration.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/message_windows.h"
#include "session/net/buffer_queue.h"
#include "session/net/cert_host.h"
#include "session/net/net_log.h"
#include "session/net/socket.h"

class CZvkNetBufferEx;
class CZvkAUTONetBuffer;
class CZvkCertyEncyptTable;
class CZvkCertContext;
class IZvkNetParserEx;

class CZvkNetMngCtrlEx final : public IZvkCertHost {
 public:
  static constexpr char kWindowClass[] = "STATIC";
  static constexpr char kWindowTitle[] = "__ZVKNETMNGCTRL__";
  static constexpr uintptr_t kTimerReconnect = 1000;
  static constexpr uintptr_t kTimerHeartbeat = 1001;
  static constexpr uintptr_t kTimerDispatch = 1066;
  static constexpr int kReconnectMs = 10000;
  static constexpr int kDispatchMs = 100;
  static constexpr int kHeartbeatLimitMs = 65000;
  static constexpr int kMaxRetries = 3;
  static constexpr size_t kMaxAddressLength = 20;

  // Notice codes of the notify parser.
  static constexpr int kNoticeCertError = 20;
  static constexpr int kNoticeOverMaxConnections = 21;
  static constexpr int kNoticeClosedByServer = 22;
  static constexpr int kNoticeEmergency = 23;
  static constexpr int kNoticeInfiniteCall = 24;
  static constexpr int kNoticeDisconnected = 25;
  static constexpr int kNoticeDuplicateConnection = 33;
  static constexpr int kNoticeReconnecting = 34;

  // The session controller that the real-time manager binds to.
  static CZvkNetMngCtrlEx* m_pNetMngCtrl;

  CZvkNetMngCtrlEx();
  ~CZvkNetMngCtrlEx();
  CZvkNetMngCtrlEx(const CZvkNetMngCtrlEx&) = delete;
  CZvkNetMngCtrlEx& operator=(const CZvkNetMngCtrlEx&) = delete;

  // Opens the TR channel and, with a secondary address, the real-time channel. Protocol 1 TCP,
  // 0 UDP. 1, or 0 when an address is longer than 20 characters or a channel cannot be opened.
  int Connect(const std::string& address, int port, int protocol,
              const std::string& secondaryAddress, int secondaryPort, int secondaryProtocol,
              int synchronous);
  // A synchronous connect that failed (refused, reset, timed out) takes the road of a lost
  // connection: both channels closed, notice 34 and the reconnect timer, or notice 25 when
  // reconnecting is not allowed. For the session connection, whose retries the network layer
  // owns.
  void ReconnectAfterFailedConnect();
  // Sends the termination packet while the TR channel is up, forbids reconnecting and closes
  // both channels. No notice follows.
  int Close();
  int SendData(int trCode, int windowId, const char* body, int length);
  int SendUserRegist(int windowId, const char* body, int length);
  int SendRequest(int trCode, int windowId, const char* body, int length);
  // Bytes as they stand on the real-time channel (the echo of the registration answer); a send
  // error is reported like one of the TR channel. 1, or 0.
  int SendRealtime(const uint8_t* data, int length);
  // Routes replies of the window id (its low 16 bits) to `parser`; id 0 also makes it the
  // real-time parser of both channels.
  void SetParser(int windowId, IZvkNetParserEx* parser);
  void SetNotifyParser(IZvkNetParserEx* parser) { m_pNotifyParser = parser; }
  void SetSecurityTables(CZvkCertyEncyptTable* certify, CZvkCertyEncyptTable* encrypt) override;
  CZvkCertyEncyptTable* CertifyTable() const override { return m_pCertifyTable; }
  CZvkCertyEncyptTable* EncryptTable() const { return m_pEncryptTable; }
  void SetSigner(IZvkPacketSigner* signer) { m_pSigner = signer; }
  // The controller's certificate context, made on first use; it signs the marked requests
  // unless another signer was set.
  CZvkCertContext& Certificate();
  IZvkPacketSigner& Signer();
  void SetSigningEnabled(int enabled) { m_bSigningEnabled = enabled; }
  void SetOwnerWindow(platform::HWND owner) { m_hOwner = owner; }

  // The update agent's window ids: 3, 4, ... 0xFFFF, then 3 again.
  int NextWindowID();

  void WriteNetLog(std::u16string_view text) { m_netLog.Write(text); }
  void WriteNetLog(std::string_view utf8) override { m_netLog.Write(utf8); }
  void EnableNetLog(bool on) { m_netLog.SetEnabled(on); }
  bool IsNetLogEnabled() const { return m_netLog.Enabled(); }

  // A packet: header and the body transformed in the order signing, compression, encryption.
  // False when a transformation fails (an unknown signing mode among them).
  bool BuildPacket(int trCode, int windowId, const uint8_t* body, int length, int signingMode,
                   bool encrypt, bool compress, std::vector<uint8_t>& packet);

  platform::HWND GetSafeHwnd() const { return m_hWnd; }
  bool IsReConnecting() const { return m_bIsReConnecting != 0; }
  bool ReconnectAllowed() const { return m_bReconnectAllowed != 0; }
  int RetryCount() const { return m_nRetryCount; }
  bool HasSessionKey() const { return m_hasSessionKey; }
  bool IsTrConnected() const { return m_trChannel.IsConnected() != 0; }
  bool IsRealtimeConnected() const { return m_realtimeChannel.IsConnected() != 0; }
  CZvkNetBufferQueueEx& BufferQueue() { return m_queue; }
  ZvkLatestValueStore& LatestValueStore() { return m_store; }

 private:
  void WindowProc(platform::WindowMessage& message);
  bool IsStale(platform::WPARAM wParam) const;
  void OnFrameError(int code, int length);
  void OnConnectResult(int kind, int result);
  void OnReceive();
  void OnDisConnect();
  void LoseConnection();
  void OnTimer(uintptr_t id);
  void OnReconnectTimer();
  void OnDispatchTimer();
  void OnHeartbeatTimer();

  // True when the frame was a system packet that ends here.
  bool ProcessSpecialRecvData(CZvkNetBufferEx* buffer);
  void ReadDuplicateConnection(const CZvkNetBufferEx* buffer, bool& overMax);
  void ProcessReply(CZvkNetBufferEx* buffer);
  void DeliverObject(CZvkAUTONetBuffer* object);
  void Notice(int code);
  int SendPacket(const std::vector<uint8_t>& packet);
  void ReportSendError(int error, size_t size);
  void ClearSessionKey();

  IZvkNetParserEx* m_pNotifyParser = nullptr;
  uint16_t m_nNextWindowID = 2;
  CZvkNetBufferQueueEx m_queue;
  ZvkLatestValueStore m_store{m_queue};
  CZvkSocketEx m_trChannel;
  CZvkSocketEx m_realtimeChannel;
  std::unordered_map<uint16_t, IZvkNetParserEx*> m_parsers;
  IZvkNetParserEx* m_pRealtimeParser = nullptr;
  std::string m_szPrimaryAddress;
  std::string m_szSecondaryAddress;
  int m_nPrimaryPort = -1;
  int m_nPrimaryProtocol = -1;
  int m_nSecondaryPort = -1;
  int m_nSecondaryProtocol = -1;
  std::array<uint8_t, 16> m_sessionKey{};
  // Kept apart from the key's bytes: a new key's first byte is 0 once in 256 keys, and the
  // next packet would then go out under another new key the server was never given.
  bool m_hasSessionKey = false;
  int m_bReconnectAllowed = 1;
  int m_nRetryCount = 0;
  int m_bIsReConnecting = 0;
  int64_t m_nLastHeartbeatTick = 0;
  platform::HWND m_hOwner = nullptr;
  CZvkCertyEncyptTable* m_pCertifyTable = nullptr;
  CZvkCertyEncyptTable* m_pEncryptTable = nullptr;
  IZvkPacketSigner* m_pSigner = nullptr;
  std::unique_ptr<CZvkCertContext> m_pCertContext;
  CZvkNetLog m_netLog;
  int m_bSigningEnabled = 1;
  std::vector<uint8_t> m_inflateRoom;  // inflated replies, reused
  platform::HWND m_hWnd = nullptr;     // last: created by the first Connect
};
