/*
 * Drives a controller's two connections, one for requests and replies and one for real-time data,
 * from a hidden window. Outgoing requests pass through BuildPacket to the TR channel. The channels
 * fill the shared queue and store and post messages, which WindowProc turns into parser calls on
 * the window's thread. A lost connection closes both channels and is retried by timer, steered by
 * the reconnect permission, the reconnecting flag and the retry count. The session key made by the
 * first encrypted request also decrypts the replies, and Connect and SendUserRegist discard it.
 */
#include "session/net/net_mng_ctrl.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "session/decoders/auto_net_buffer.h"
#include "session/net/cert_context.h"
#include "session/net/config.h"
#include "session/net/packet.h"
#include "session/net/parser.h"
#include "session/net/security_table.h"
#include "session/net_buffer.h"
#include "standins/issacweb/issacweb.h"

namespace {

// Extra bytes beyond the input size. kSignRoom is only reserved ahead and may be exceeded; the
// other two limit the output, and BuildPacket fails when a compressed or encrypted body does not
// fit.
constexpr int kSignRoom = 4096;
constexpr int kCompressRoom = 100;
constexpr int kCipherRoom = 300;
constexpr int kApiWindowID = 3;  // the manager's own requests; told when the channel is up

// Uses the monotonic clock, so that setting the system time neither hides nor fakes a missing
// heartbeat.
int64_t TickMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::DefaultClock().Monotonic())
      .count();
}

// Two decimal characters (or fewer when the frame ends) as a number.
int ReadTwoDigits(const uint8_t* data, int from, int end) {
  std::string text;
  for (int i = from; i < from + 2 && i < end; ++i) text.push_back(static_cast<char>(data[i]));
  // atoi gives 0 when there is no leading digit, so a frame that ends early reads as 0.
  return std::atoi(text.c_str());
}

}  // namespace

CZvkNetMngCtrlEx* CZvkNetMngCtrlEx::m_pNetMngCtrl = nullptr;

CZvkNetMngCtrlEx::CZvkNetMngCtrlEx() { m_netLog.SetEnabled(NetConfig().netLogEnabled); }

CZvkNetMngCtrlEx::~CZvkNetMngCtrlEx() {
  m_netLog.Close();
  // Closing alone is not enough: an enabled log would open a new file at the next Write.
  m_netLog.SetEnabled(false);
  // Gone first, so that nothing the channels still post reaches a half-destroyed controller.
  if (m_hWnd != nullptr) platform::DeallocateHWnd(m_hWnd);
  m_hWnd = nullptr;
  Close();
  // Emptied only after the channels are closed, because those are what fill the queue and the
  // store.
  m_queue.RemoveAll();
  m_store.ReleaseAll();
  if (m_pNetMngCtrl == this) m_pNetMngCtrl = nullptr;
}

int CZvkNetMngCtrlEx::Connect(const std::string& address, int port, int protocol,
                              const std::string& secondaryAddress, int secondaryPort,
                              int secondaryProtocol, int synchronous) {
  // Refused before the window exists, which is how ReconnectAfterFailedConnect recognises an
  // address not worth retrying.
  if (address.size() > kMaxAddressLength || secondaryAddress.size() > kMaxAddressLength) return 0;
  // The window is made once and kept, so reconnecting goes on with the same handle and timers.
  if (m_hWnd == nullptr) {
    m_hWnd = platform::AllocateHWnd([this](platform::WindowMessage& m) { WindowProc(m); },
                                    kWindowClass, kWindowTitle);
    if (m_hWnd == nullptr) return 0;
  }
  const bool sync = synchronous != 0;
  // Kept before the channels open, so that a first connect that fails can be tried again.
  m_szPrimaryAddress = address;
  m_nPrimaryPort = port;
  m_nPrimaryProtocol = protocol;
  if (!secondaryAddress.empty()) {
    m_szSecondaryAddress = secondaryAddress;
    m_nSecondaryPort = secondaryPort;
    m_nSecondaryProtocol = secondaryProtocol;
  }
  // Parameters and parser are set before Open, since frames may arrive as soon as the channel is
  // up.
  m_trChannel.SetParams(address, m_hWnd, port, protocol, &m_queue, &m_store, zvknet::kChannelTr);
  m_trChannel.SetParser(m_pRealtimeParser);
  if (m_trChannel.Open(sync) == 0) return 0;
  // The key belongs to one connection. Without it, the next encrypted request takes the hybrid
  // path and makes a new one.
  ClearSessionKey();
  if (!secondaryAddress.empty()) {
    m_realtimeChannel.SetParams(secondaryAddress, m_hWnd, secondaryPort, secondaryProtocol,
                                &m_queue, &m_store, zvknet::kChannelRealtime);
    m_realtimeChannel.SetParser(m_pRealtimeParser);
    if (m_realtimeChannel.Open(sync) == 0) return 0;
  }
  // An asynchronous start counts as a retry until its result arrives: a success resets the
  // count there, so three failed starts in a row end the reconnecting.
  if (sync) m_nRetryCount = 0;
  return 1;
}

// A deliberate end: the terminate packet goes out while the TR channel is still connected, and
// clearing the permission keeps a later loss from starting a reconnect. LoseConnection closes the
// channels directly instead, so that its retries stay allowed.
int CZvkNetMngCtrlEx::Close() {
  if (m_trChannel.IsConnected()) {
    const uint8_t body[4] = {0, 0, 0, 0};
    std::vector<uint8_t> packet;
    if (!BuildPacket(zvknet::kTrTerminate, 0, body, sizeof(body), 0, false, false, packet))
      return 0;
    if (!m_trChannel.Send(packet.data(), packet.size())) ReportSendError(errno, packet.size());
    // The kernel sends what is queued before the connection closes, so no wait is needed here.
  }
  m_bReconnectAllowed = 0;
  if (m_trChannel.IsOpen()) m_trChannel.Close();
  if (m_realtimeChannel.IsOpen()) m_realtimeChannel.Close();
  return 1;
}

// Turns a body into a finished packet by signing, compressing and encrypting, in that order, each
// step working on the result of the one before, so the signature covers the plain body. Each step
// that runs sets its flag in the header. The header's length is that of the final body: 100 plain
// bytes make a 116-byte packet whose header is given 100. On false, nothing may be sent.
bool CZvkNetMngCtrlEx::BuildPacket(int trCode, int windowId, const uint8_t* body, int length,
                                   int signingMode, bool encrypt, bool compress,
                                   std::vector<uint8_t>& packet) {
  if (length < 0 || (length > 0 && body == nullptr)) return false;
  uint8_t flags = 0;
  std::vector<uint8_t> current(body, body + length);

  // Modes 0 and -1 mean unsigned, and so does any mode while signing is switched off. With signing
  // on, a mode above 2 fails the packet instead of sending it unsigned.
  if (signingMode > 0 && m_bSigningEnabled) {
    if (signingMode == 1) {
      flags |= zvknet::kFlagSignedMode1;
    } else if (signingMode == 2) {
      flags |= zvknet::kFlagSignedMode2;
    } else {
      return false;
    }
    std::vector<uint8_t> signedBody;
    signedBody.reserve(current.size() + kSignRoom);
    if (!Signer().SignBody(signingMode, current.data(), static_cast<int>(current.size()),
                           signedBody))
      return false;
    current.swap(signedBody);
  }

  if (compress) {
    flags |= zvknet::kFlagCompressed;
    // In: the room offered; out: the size used, to which the vector is then cut.
    uLongf size = static_cast<uLongf>(current.size() + kCompressRoom);
    std::vector<uint8_t> compressed(size);
    if (::compress(compressed.data(), &size, current.data(), static_cast<uLong>(current.size())) !=
        Z_OK)
      return false;
    compressed.resize(size);
    current.swap(compressed);
  }

  if (encrypt) {
    flags |= zvknet::kFlagEncrypted;
    // The added byte keeps the input vector non-empty even for an empty body; `n` leaves it out of
    // what is encrypted.
    std::vector<char> input(current.size() + 1, 0);
    std::copy(current.begin(), current.end(), input.begin());
    std::vector<char> output(current.size() + kCipherRoom, 0);
    const int n = static_cast<int>(current.size());
    long result;
    if (HasSessionKey()) {
      result = issacweb_encrypt(output.data(), input.data(), n,
                                reinterpret_cast<const char*>(m_sessionKey.data()));
    } else {
      // The first encrypted request of a session: the library hands back the key it used, which is
      // kept for later requests and for ProcessReply. A failed call leaves the session without a
      // key, so the next request tries this path again.
      char key[16] = {};
      result = issacweb_hybrid_encrypt(output.data(), input.data(), n,
                                       NetConfig().rsaPublicKey.c_str(), key);
      if (result >= 0) {
        std::memcpy(m_sessionKey.data(), key, sizeof(key));
        m_hasSessionKey = true;
      }
    }
    // Checked before the copy below, which takes `result` bytes from the output buffer.
    if (result < 0 || result > static_cast<long>(output.size())) return false;
    current.assign(output.begin(), output.begin() + result);
  }

  packet.resize(current.size() + zvknet::kHeaderSize);
  zvknet::WriteHeader(packet.data(), trCode, windowId, flags, static_cast<int32_t>(current.size()));
  std::copy(current.begin(), current.end(), packet.begin() + zvknet::kHeaderSize);
  return true;
}

int CZvkNetMngCtrlEx::SendPacket(const std::vector<uint8_t>& packet) {
  if (!m_trChannel.IsConnected()) return 0;
  if (!m_trChannel.Send(packet.data(), packet.size())) {
    // errno is read straight after the failed Send, before another call can overwrite it.
    ReportSendError(errno, packet.size());
    return 0;
  }
  return 1;
}

// Adds no header, signature or encryption: the caller passes the bytes exactly as they are to go
// out.
int CZvkNetMngCtrlEx::SendRealtime(const uint8_t* data, int length) {
  if (data == nullptr || length <= 0 || !m_realtimeChannel.IsConnected()) return 0;
  if (!m_realtimeChannel.Send(data, static_cast<size_t>(length))) {
    ReportSendError(errno, static_cast<size_t>(length));
    return 0;
  }
  return 1;
}

// The code appears twice, the second time with its system text; on Linux, error 32 with 116 bytes
// gives "code[32], size[116]  [* 32: Broken pipe]".
void CZvkNetMngCtrlEx::ReportSendError(int error, size_t size) {
  const std::string text = fmt::format("socket send error - code[{}], size[{}]  [* {}: {}]", error,
                                       size, error, platform::TrimRight(std::strerror(error)));
  ZvkDebugOutput(text);
  platform::MessageBoxRequest request;
  request.text = text;
  request.icon = platform::DialogIcon::Error;
  platform::Dialogs().ShowMessage(request);
}

int CZvkNetMngCtrlEx::SendData(int trCode, int windowId, const char* body, int length) {
  std::vector<uint8_t> packet;
  if (!BuildPacket(trCode, windowId, reinterpret_cast<const uint8_t*>(body), length, 0, false,
                   false, packet))
    return 0;
  return SendPacket(packet);
}

// The login starts with a fresh key state: the packet itself is compressed but not encrypted, and
// the first encrypted request after it makes the new key.
int CZvkNetMngCtrlEx::SendUserRegist(int windowId, const char* body, int length) {
  WriteNetLog(fmt::format("[SendUserRegist] nWindowID = {}", windowId));
  ClearSessionKey();
  std::vector<uint8_t> packet;
  if (!BuildPacket(zvknet::kTrUserRegist, windowId, reinterpret_cast<const uint8_t*>(body), length,
                   0, false, true, packet))
    return 0;
  return SendPacket(packet);
}

int CZvkNetMngCtrlEx::SendRequest(int trCode, int windowId, const char* body, int length) {
  // Stays -1, meaning unsigned, when there is no certify table or its GetCertify is false; the
  // signer is not asked for a run level then.
  int signingMode = -1;
  if (m_pCertifyTable != nullptr && m_pCertifyTable->GetCertify()) {
    const std::string runLevel = Signer().RunLevel();
    signingMode = m_pCertifyTable->IsCertify(trCode, runLevel.c_str());
  }
  bool encrypt = m_pEncryptTable != nullptr && m_pEncryptTable->IsEncrypt(trCode) != 0;
  // Compared as text with the primary address, so an entry must be written exactly as the address
  // given to Connect. A match overrides the encrypt table.
  for (const std::string& plain : NetConfig().plainAddresses)
    if (!plain.empty() && plain == m_szPrimaryAddress) encrypt = false;
  std::vector<uint8_t> packet;
  if (!BuildPacket(trCode, windowId, reinterpret_cast<const uint8_t*>(body), length, signingMode,
                   encrypt, false, packet))
    return 0;
  return SendPacket(packet);
}

// Keyed by the low 16 bits of the window id, the same mask ProcessReply uses to find the parser.
// Id 0 stands for the real-time parser, which is also passed to both channels, where the receive
// threads use it. A null parser removes the receiver: lookups treat it like a missing entry.
void CZvkNetMngCtrlEx::SetParser(int windowId, IZvkNetParserEx* parser) {
  m_parsers[static_cast<uint16_t>(windowId & 0xFFFF)] = parser;
  if (windowId != 0) return;
  m_pRealtimeParser = parser;
  m_trChannel.SetParser(parser);
  m_realtimeChannel.SetParser(parser);
}

CZvkCertContext& CZvkNetMngCtrlEx::Certificate() {
  if (!m_pCertContext) m_pCertContext = std::make_unique<CZvkCertContext>(*this);
  return *m_pCertContext;
}

// A signer that has been set takes precedence; otherwise the certificate context is created at its
// first use.
IZvkPacketSigner& CZvkNetMngCtrlEx::Signer() {
  if (m_pSigner != nullptr) return *m_pSigner;
  return Certificate();
}

void CZvkNetMngCtrlEx::SetSecurityTables(CZvkCertyEncyptTable* certify,
                                         CZvkCertyEncyptTable* encrypt) {
  m_pCertifyTable = certify;
  m_pEncryptTable = encrypt;
}

// Ids stay within 16 bits because parsers are found by the low 16 bits alone; a larger id would
// share another window's entry. The restart stays above 0, the id of the real-time parser.
int CZvkNetMngCtrlEx::NextWindowID() {
  if (m_nNextWindowID == 0xFFFF) m_nNextWindowID = 2;
  return ++m_nNextWindowID;
}

void CZvkNetMngCtrlEx::ClearSessionKey() {
  m_sessionKey.fill(0);
  m_hasSessionKey = false;
}

void CZvkNetMngCtrlEx::Notice(int code) {
  if (m_pNotifyParser != nullptr) m_pNotifyParser->ReceiveSpecialInfo(code);
}

// Posted messages can outlive the connection they speak of. If a message carries generation 4 and
// the channel is now at 5, or is closed, it must not touch the present state.
bool CZvkNetMngCtrlEx::IsStale(platform::WPARAM wParam) const {
  const CZvkSocketEx& channel =
      zvknet::ChannelKindOf(wParam) == zvknet::kChannelRealtime ? m_realtimeChannel : m_trChannel;
  return zvknet::ChannelGenerationOf(wParam) != channel.Generation() || !channel.IsOpen();
}

void CZvkNetMngCtrlEx::WindowProc(platform::WindowMessage& message) {
  switch (message.Msg) {
    case zvknet::WM_ZVK_FRAME_ERROR:
      OnFrameError(static_cast<int>(message.WParam), static_cast<int>(message.LParam));
      message.Result = 0;
      return;
    case zvknet::WM_ZVK_SOCKET_ERROR:
      message.Result = 1;
      return;
    case zvknet::WM_ZVK_CONNECT_RESULT:
      if (!IsStale(message.WParam))
        OnConnectResult(zvknet::ChannelKindOf(message.WParam), static_cast<int>(message.LParam));
      message.Result = 1;
      return;
    case zvknet::WM_ZVK_RECEIVE:
      OnReceive();
      message.Result = 1;
      return;
    case zvknet::WM_ZVK_DISCONNECT:
      // A channel the controller closed itself has nothing more to say.
      if (!IsStale(message.WParam)) OnDisConnect();
      message.Result = 1;
      return;
    case zvknet::WM_ZVK_ARM_DISPATCH:
      // Set here because the timer belongs to the window's thread, while the request comes from a
      // receive thread.
      platform::SetTimer(m_hWnd, kTimerDispatch, kDispatchMs);
      return;
    case platform::WM_TIMER:
      OnTimer(message.WParam);
      return;
    default:
      return;
  }
}

// Only logs: the ring was already emptied when the message was posted, and the connection stays
// open. The length is reported for the ETX error alone.
void CZvkNetMngCtrlEx::OnFrameError(int code, int length) {
  switch (code) {
    case zvknet::kFrameErrorEtx:
      WriteNetLog(fmt::format("ETX 에러!!!, PacketSize=[{}]", length));
      return;
    case zvknet::kFrameErrorInflate:
      WriteNetLog(std::string_view("압축해제 에러!!!"));
      return;
    case zvknet::kFrameErrorRealtimeSize:
      WriteNetLog(std::string_view("AUTO패킷 사이즈 에러!!!"));
      return;
    case zvknet::kFrameErrorTrSize:
      WriteNetLog(std::string_view("DSO패킷 사이즈 에러!!!"));
      return;
    default:
      WriteNetLog(std::string_view("정의되지 않은 에러로그입니다."));
      return;
  }
}

void CZvkNetMngCtrlEx::OnConnectResult(int kind, int result) {
  if (kind != zvknet::kChannelTr) {
    m_realtimeChannel.SetConnected(1);
    return;
  }
  m_trChannel.SetConnected(result == 1 ? 1 : 0);
  if (result == 1) {
    const auto it = m_parsers.find(kApiWindowID);
    // The manager's parser hears of the connection before the retry state is reset below.
    if (it != m_parsers.end() && it->second != nullptr) it->second->OnApiConnect(1);
    m_nRetryCount = 0;
    m_bIsReConnecting = 0;
    return;
  }
  // Counts the failed attempt; OnReconnectTimer gives up once the count reaches kMaxRetries.
  ++m_nRetryCount;
  platform::SetTimer(m_hWnd, kTimerReconnect, kReconnectMs);
}

void CZvkNetMngCtrlEx::OnReceive() {
  // Only what is queued now: one message never holds the window for an unbounded stream.
  const int count = m_queue.GetCount();
  // One pass may take buffers whose own messages are still waiting; those messages then find the
  // queue empty and do nothing.
  for (int i = 0; i < count; ++i) {
    CZvkNetBufferEx* buffer = m_queue.RemoveHead();
    if (buffer == nullptr) break;
    if (buffer->m_nKind == 1) {
      // System notices are tried first; a raw frame goes to its window's parser only when it is
      // not one of them.
      if (!ProcessSpecialRecvData(buffer)) ProcessReply(buffer);
    } else {
      DeliverObject(static_cast<CZvkAUTONetBuffer*>(buffer));
    }
    // Gives up the queue's reference, whichever way the buffer went.
    buffer->Release();
  }
}

// Recognises system frames by the two 16-bit words at offsets 4 and 6. True means the frame is
// used up; false sends it on to ProcessReply. A frame too short for a word reads it as 0, which
// matches no system code. Except for the heartbeat, whose words are both 0x7FFE, a system frame
// has 0 in the second word.
bool CZvkNetMngCtrlEx::ProcessSpecialRecvData(CZvkNetBufferEx* buffer) {
  const uint8_t* data = buffer->m_pData;
  const int length = data != nullptr ? buffer->m_nLength : 0;
  const uint16_t high = length >= 6 ? zvknet::ReadLe16(data + 4) : 0;
  const uint16_t low = length >= 8 ? zvknet::ReadLe16(data + 6) : 0;
  if (high == 0x7FFE && low == 0x7FFE) {
    m_nLastHeartbeatTick = TickMs();
    return true;
  }
  if (low != 0) return false;
  switch (high) {
    case 0x7FF9:
    case 0x7FE8:
    case 0x7FE9:
      return true;
    case 0x7EEF:
      WriteNetLog(std::string_view("[ProcessSpecialRecvData] 0x7EEF ,MTYPE_INFINITECALL_MSG"));
      // Cleared so that when the connection then drops, LoseConnection reports the end instead of
      // retrying. The other notices that clear it rely on the same rule.
      m_bReconnectAllowed = 0;
      Notice(kNoticeInfiniteCall);
      return true;
    case 0x7FEA:
    case 0x7FEB:
      WriteNetLog(
          std::string_view("[ProcessSpecialRecvData] 0x7FEA , 0x7FEB, SYSTEM_INFO_EMERGENCY "));
      Notice(kNoticeEmergency);
      return true;
    case 0x7FEC:
      WriteNetLog(std::string_view("[ProcessSpecialRecvData] 0x7FEC ,AUTO_REGISTER_ID"));
      buffer->m_nKind = 0;
      return true;
    case 0x7FF3:
      WriteNetLog(std::string_view("[ProcessSpecialRecvData] 0x7FF3 ,AUTO_MANAGER_ID"));
      // Logged only; the frame still goes to its window's parser as a reply.
      return false;
    case 0x7FFA:
      m_bReconnectAllowed = 0;
      WriteNetLog(std::string_view("[ProcessSpecialRecvData] 0x7FFA , SYSTEM_INFO_CERT_ERROR "));
      Notice(kNoticeCertError);
      return true;
    case 0x7FFC: {
      WriteNetLog(std::string_view("[ProcessSpecialRecvData] 0x7FFC , SYSTEM_INFO_DUP_CONNECT "));
      bool overMax = false;
      ReadDuplicateConnection(buffer, overMax);
      if (overMax) {
        m_bReconnectAllowed = 0;
        WriteNetLog(
            std::string_view("[ProcessSpecialRecvData] 0x7FFC , SYSTEM_INFO_OVER_MAX_CON "));
        Notice(kNoticeOverMaxConnections);
      }
      return true;
    }
    case 0x7FFD:
      m_bReconnectAllowed = 0;
      WriteNetLog(std::string_view("[ProcessSpecialRecvData] 0x7FFD , SYSTEM_INFO_FOCE_CLOSE "));
      Notice(kNoticeClosedByServer);
      return true;
    case 0x7FFF:
      WriteNetLog(std::string_view("[ProcessSpecialRecvData] 0x7FFF , 0x7FFF "));
      buffer->m_nCursor = buffer->m_nHeaderSize;
      buffer->ReadByte();
      return true;
    default:
      return false;
  }
}

// Reads a mark and two two-digit numbers, at offset 24 when the frame is long enough, otherwise
// right after the header. For a 29-byte frame ending in "K0205", first is 2, second is 5, and the
// mark 'K' sets overMax. The parser gets the second number before the first. Missing characters
// give a mark of 0 and numbers of 0.
void CZvkNetMngCtrlEx::ReadDuplicateConnection(const CZvkNetBufferEx* buffer, bool& overMax) {
  const uint8_t* data = buffer->m_pData;
  const int available = data != nullptr ? buffer->m_nLength : 0;
  int size = available >= 4 ? static_cast<int>(zvknet::ReadLe32(data)) : 0;
  if (size == 0) size = zvknet::kHeaderSize;
  // The server's length word never lets the reader past the bytes that arrived.
  size = std::clamp(size, 0, available);
  const int start = size >= 24 ? 24 : zvknet::kHeaderSize;
  const uint8_t mark = start < size ? data[start] : 0;
  const int first = ReadTwoDigits(data, start + 1, size);
  const int second = ReadTwoDigits(data, start + 3, size);
  if (m_pNotifyParser != nullptr)
    m_pNotifyParser->ReceiveSpecialInfo2(kNoticeDuplicateConnection, second, first);
  overMax = mark == 'K';
}

// Inflates first and decrypts second, so a reply with both flags must have been encrypted before
// it was compressed. Each step replaces the buffer's content, and the parser receives the plain
// result. A reply that fails either step is logged and dropped, and its window hears nothing.
void CZvkNetMngCtrlEx::ProcessReply(CZvkNetBufferEx* buffer) {
  const int available = buffer->m_pData != nullptr ? buffer->m_nLength : 0;
  const int windowId =
      available >= 12 ? static_cast<int32_t>(zvknet::ReadLe32(buffer->m_pData + 8)) : 0;
  if (available >= 14 && (buffer->m_pData[13] & zvknet::kFlagCompressed)) {
    const int total = static_cast<int32_t>(zvknet::ReadLe32(buffer->m_pData));
    // The smaller of the stated and the received length counts, so the length word cannot lead
    // past the buffer. A stated length of 16 or less leaves nothing to inflate and is refused
    // below.
    const int packed = std::min(total, available) - zvknet::kHeaderSize;
    // One room for every reply of this controller: replies are handled one at a time.
    std::vector<uint8_t>& frame = m_inflateRoom;
    frame.resize(zvknet::kHeaderSize + zvknet::kMaxReplyBody + zvknet::kTrailerSize);
    uLongf inflated = zvknet::kMaxReplyBody;
    if (packed <= 0 ||
        uncompress(frame.data() + zvknet::kHeaderSize, &inflated,
                   buffer->m_pData + zvknet::kHeaderSize, static_cast<uLong>(packed)) != Z_OK) {
      WriteNetLog(fmt::format("[ProcessRecvData] inflate failed, nWindowID = {}, size = {}",
                              windowId, available));
      return;
    }
    std::memcpy(frame.data(), buffer->m_pData, zvknet::kHeaderSize);
    // The frame is rebuilt around the plain body, with a length word to match: 1000 inflated bytes
    // give 1000 + 16 + 1 = 1017. The trailer byte is set to 0.
    const int frameLength = static_cast<int>(inflated) + zvknet::kHeaderSize + zvknet::kTrailerSize;
    zvknet::WriteLe32(frame.data(), static_cast<uint32_t>(frameLength));
    frame[frameLength - 1] = 0;
    buffer->SetData(frame.data(), frameLength);
  }
  if (buffer->m_nLength >= 14 && (buffer->m_pData[13] & zvknet::kFlagEncrypted)) {
    const int total = static_cast<int32_t>(zvknet::ReadLe32(buffer->m_pData));
    // Header and trailer are not part of the cipher text: a 1017-byte frame holds 1000 sealed
    // bytes. With none left, `n` becomes -1 and the reply is dropped like a failed decryption.
    const int sealed =
        std::min(total, buffer->m_nLength) - zvknet::kHeaderSize - zvknet::kTrailerSize;
    std::vector<char> plain(static_cast<size_t>(std::max(sealed, 0)) + kCipherRoom);
    const long n =
        sealed > 0
            ? issacweb_decrypt(plain.data(),
                               reinterpret_cast<const char*>(buffer->m_pData) + zvknet::kHeaderSize,
                               sealed, reinterpret_cast<const char*>(m_sessionKey.data()))
            : -1;
    if (n < 0) {
      WriteNetLog(fmt::format("[ProcessRecvData] decrypt failed, nWindowID = {}, size = {}",
                              windowId, sealed));
      return;
    }
    buffer->SetBody(plain.data(), static_cast<int32_t>(n));
  }
  const auto it = m_parsers.find(static_cast<uint16_t>(windowId & 0xFFFF));
  // A window that never set a parser, or has set it to null, loses its late replies here;
  // OnReceive still releases the buffer.
  if (it == m_parsers.end() || it->second == nullptr) return;
  it->second->ReceiveNotify(buffer);
}

// Takes no ownership: both callers release the object after this returns.
void CZvkNetMngCtrlEx::DeliverObject(CZvkAUTONetBuffer* object) {
  const int autoId = object->GetAutoType();
  if (autoId == 0x81 || autoId == 0x74)
    WriteNetLog(fmt::format("[실시간 수신] AUTO ID = {}", autoId));
  if (m_pRealtimeParser != nullptr) m_pRealtimeParser->ReceiveAUTONotify(object);
}

void CZvkNetMngCtrlEx::ReconnectAfterFailedConnect() {
  WriteNetLog(fmt::format("[ReconnectAfterFailedConnect] m_bIsReConnecting = {}",
                          m_bIsReConnecting));
  // Without its window (an address too long to try) there is nothing to try again.
  if (m_hWnd == nullptr) {
    Notice(kNoticeDisconnected);
    return;
  }
  LoseConnection();
}

void CZvkNetMngCtrlEx::OnDisConnect() {
  WriteNetLog(fmt::format("[OnDisConnect] m_bIsReConnecting = {}", m_bIsReConnecting));
  LoseConnection();
}

// Both channels may report the same breakdown, so a second call while reconnecting does nothing.
// Closing the channels also makes their waiting messages stale. The reconnecting flag is set
// before the notice, so a loss reported from within that callback is ignored too. A successful TR
// connect clears it.
void CZvkNetMngCtrlEx::LoseConnection() {
  if (m_bIsReConnecting == 1) return;
  m_trChannel.Close();
  m_realtimeChannel.Close();
  if (!m_bReconnectAllowed) {
    Notice(kNoticeDisconnected);
    return;
  }
  m_bIsReConnecting = 1;
  Notice(kNoticeReconnecting);
  platform::SetTimer(m_hWnd, kTimerReconnect, kReconnectMs);
}

void CZvkNetMngCtrlEx::OnTimer(uintptr_t id) {
  switch (id) {
    case kTimerReconnect:
      OnReconnectTimer();
      return;
    case kTimerDispatch:
      OnDispatchTimer();
      return;
    case kTimerHeartbeat:
      OnHeartbeatTimer();
      return;
    default:
      return;
  }
}

void CZvkNetMngCtrlEx::OnReconnectTimer() {
  // Stopped first, so each start of the timer gives one attempt; the next is armed only after a
  // failure.
  platform::KillTimer(m_hWnd, kTimerReconnect);
  if (m_nRetryCount >= kMaxRetries) {
    Notice(kNoticeDisconnected);
    return;
  }
  // Asynchronous, so the window is not held up. A start that fails at once is counted and retried
  // here; one that fails later is counted in OnConnectResult.
  if (Connect(m_szPrimaryAddress, m_nPrimaryPort, m_nPrimaryProtocol, m_szSecondaryAddress,
              m_nSecondaryPort, m_nSecondaryProtocol, 0) == 0) {
    ++m_nRetryCount;
    platform::SetTimer(m_hWnd, kTimerReconnect, kReconnectMs);
  }
}

void CZvkNetMngCtrlEx::OnDispatchTimer() {
  platform::KillTimer(m_hWnd, kTimerDispatch);
  // The flag is cleared before the pending objects are taken. In the other order, a value stored
  // in between would find the flag still set, ask for no timer and wait until some later value
  // arrived.
  m_store.TimerArmed().store(0);
  for (CZvkAUTONetBuffer* object : m_store.TakePending()) {
    DeliverObject(object);
    object->Release();
  }
}

void CZvkNetMngCtrlEx::OnHeartbeatTimer() {
  const int64_t now = TickMs();
  // 0 means no heartbeat has been seen yet, so the wait starts at this first tick rather than at
  // the clock's origin.
  if (m_nLastHeartbeatTick == 0) m_nLastHeartbeatTick = now;
  // A silence of exactly kHeartbeatLimitMs already counts as lost.
  if (now - m_nLastHeartbeatTick < kHeartbeatLimitMs) return;
  m_trChannel.Close();
  m_realtimeChannel.Close();
  platform::KillTimer(m_hWnd, kTimerHeartbeat);
}
