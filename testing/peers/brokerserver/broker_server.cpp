/*
 * Plays the broker's side of two TCP connections on the loopback address: a TR listener that cuts,
 * decodes and records the client's packets, and a realtime listener that only collects the bytes
 * it receives. One thread runs the network code; on it each TR packet is decoded, shown to the
 * responder, recorded and then answered. Sends asked for by a test are posted to that thread and
 * go to the newest connection of their kind. What tests read or set is shared with that thread
 * under one mutex, while sockets and per-connection keys are left to the thread.
 */
#include "testing/peers/brokerserver/broker_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <sstream>
#include <thread>

#include "standins/issacweb/issacweb.h"

namespace tavu_testing {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr size_t kHeader = 16;
constexpr uint16_t kUserRegistHigh = 0x7FF8;
constexpr uint16_t kRealRegistHigh = 0x7FF3;
// Length (4), marker (1), auto id (1) and the key area (32) make 38 bytes.
constexpr size_t kRecordHeader = 38;
constexpr size_t kKeyArea = 32;

// Written byte by byte, so neither the host's byte order nor the alignment of p matters.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A file that cannot be opened gives an empty string; UnwrapHybrid then fails at reading the key.
std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(TAVU_BROKER_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A DER element at `pos`: its tag, and the content's start and size. False when it runs out.
bool DerElement(const LoopbackBrokerServer::Bytes& der, size_t& pos, uint8_t tag, size_t& start,
                size_t& size) {
  if (pos + 2 > der.size() || der[pos] != tag) return false;
  size_t length = der[pos + 1];
  size_t at = pos + 2;
  // Long form: the low seven bits count the length bytes that follow, highest first. 81 90 is a
  // length of 144 with the content two bytes after the start of the length. A count of 0, the
  // indefinite form, is refused, and so are more than 4 bytes.
  if (length & 0x80) {
    const size_t count = length & 0x7F;
    if (count == 0 || count > 4 || at + count > der.size()) return false;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = length << 8 | der[at + i];
    at += count;
  }
  if (at + length > der.size()) return false;
  start = at;
  size = length;
  // Moves past the element on success only, so that the next call reads its sibling.
  pos = at + length;
  return true;
}

// The digest buffer must have room for 20 bytes.
bool Sha1(const uint8_t* data, size_t n, uint8_t* digest) {
  unsigned int size = 0;
  return EVP_Digest(data, n, digest, &size, EVP_sha1(), nullptr) == 1;
}

bool Inflate(const LoopbackBrokerServer::Bytes& in, LoopbackBrokerServer::Bytes& out) {
  // The size of the result is not known beforehand, so 1 MiB is the limit: a longer one makes
  // uncompress fail and the packet count as not decoded.
  uLongf size = 1 << 20;
  out.assign(size, 0);
  if (uncompress(out.data(), &size, in.data(), static_cast<uLong>(in.size())) != Z_OK) return false;
  out.resize(size);
  return true;
}

LoopbackBrokerServer::Bytes Deflate(const LoopbackBrokerServer::Bytes& in) {
  // compressBound gives the largest size the result can have, so compress does not run out of
  // room; the buffer is then cut to what was written.
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  LoopbackBrokerServer::Bytes out(size);
  compress(out.data(), &size, in.data(), static_cast<uLong>(in.size()));
  out.resize(size);
  return out;
}

bool Seed(bool encrypt, const std::array<uint8_t, 16>& key, const LoopbackBrokerServer::Bytes& in,
          LoopbackBrokerServer::Bytes& out) {
  // The 32 spare bytes leave room for output longer than the input. The call's result is the true
  // size, or negative on failure, in which case the contents of out mean nothing.
  out.assign(in.size() + 32, 0);
  const auto* k = reinterpret_cast<const char*>(key.data());
  const char* i = reinterpret_cast<const char*>(in.data());
  auto* o = reinterpret_cast<char*>(out.data());
  const int n = static_cast<int>(in.size());
  const long result = encrypt ? issacweb_encrypt(o, i, n, k) : issacweb_decrypt(o, i, n, k);
  if (result < 0) return false;
  out.resize(static_cast<size_t>(result));
  return true;
}

}  // namespace

// The network side of the server. Its handlers run on thread_, one at a time, so what only they
// touch needs no lock; a handler is given the raw this, which holds because the destructor joins
// the thread.
class LoopbackBrokerServer::Impl {
 public:
  // One accepted socket with its read state. The handlers hold it by shared pointer, so it
  // outlives its removal from the lists while a read is still outstanding.
  struct Connection {
    explicit Connection(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    bool tr = true;
    std::array<uint8_t, 8192> chunk{};
    // Bytes received but not yet cut into packets, such as the first part of a frame whose rest is
    // still to come.
    Bytes pending;
    // Used on the network thread only, by Decode and SendReply; latest_key_ is the copy for other
    // threads.
    std::array<uint8_t, 16> key{};
    bool hasKey = false;
  };
  using ConnectionPtr = std::shared_ptr<Connection>;

  // Port 0 lets the system choose, so the real ports are read back before the thread starts. Both
  // accepts must be pending before run() is called, as it returns at once when it has no work.
  Impl()
      : tr_acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)),
        rt_acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    tr_port_ = tr_acceptor_.local_endpoint().port();
    rt_port_ = rt_acceptor_.local_endpoint().port();
    Accept(tr_acceptor_, true);
    Accept(rt_acceptor_, false);
    thread_ = std::thread([this] { io_.run(); });
  }

  ~Impl() {
    asio::post(io_, [this] {
      boost::system::error_code ignored;
      tr_acceptor_.close(ignored);
      rt_acceptor_.close(ignored);
      CloseAllOnThread();
    });
    io_.stop();
    // The handlers use the members, so the thread has to end before these are destroyed.
    if (thread_.joinable()) thread_.join();
  }

  // Waits for one connection and then calls itself for the next. An error, such as that of a
  // closed acceptor, ends the chain.
  void Accept(tcp::acceptor& acceptor, bool tr) {
    auto connection = std::make_shared<Connection>(io_);
    connection->tr = tr;
    acceptor.async_accept(connection->socket, [this, &acceptor, tr,
                                               connection](const boost::system::error_code& error) {
      if (error) return;
      boost::system::error_code ignored;
      // Without this, Nagle's algorithm could hold back and join the small segments that Write
      // sends one by one.
      connection->socket.set_option(tcp::no_delay(true), ignored);
      bool drop;
      {
        std::scoped_lock lock(mutex_);
        drop = drop_new_;
        // A TR connection that is about to be dropped is counted too, so tests can see attempts to
        // connect while drop_new_ is set.
        if (tr) ++accepted_;
        if (!drop) (tr ? tr_connections_ : rt_connections_).push_back(connection);
      }
      if (drop) {
        connection->socket.close(ignored);
      } else {
        Read(connection);
      }
      Accept(acceptor, tr);
    });
  }

  // Keeps one read outstanding per connection: each handler starts the next after it has used the
  // bytes, so chunk is never written while it is being read.
  void Read(const ConnectionPtr& connection) {
    connection->socket.async_read_some(
        asio::buffer(connection->chunk),
        [this, connection](const boost::system::error_code& error, size_t n) {
          if (error) {
            Forget(connection);
            return;
          }
          connection->pending.insert(connection->pending.end(), connection->chunk.begin(),
                                     connection->chunk.begin() + static_cast<long>(n));
          if (connection->tr) {
            CutPackets(*connection);
          } else {
            std::scoped_lock lock(mutex_);
            // Realtime bytes are kept raw and in one buffer for all realtime connections.
            rt_received_.insert(rt_received_.end(), connection->pending.begin(),
                                connection->pending.end());
            connection->pending.clear();
          }
          Read(connection);
        });
  }

  // Does nothing for a connection that CloseAllOnThread has already taken off the lists.
  void Forget(const ConnectionPtr& connection) {
    std::scoped_lock lock(mutex_);
    tr_connections_.remove(connection);
    rt_connections_.remove(connection);
  }

  // Cuts every complete frame from the front of the pending bytes. One read may bring several
  // frames or part of one: with 40 bytes pending and a first length of 17, that frame is handled
  // and the other 23 bytes are looked at as the next.
  void CutPackets(Connection& connection) {
    Bytes& data = connection.pending;
    while (data.size() >= kHeader) {
      // The length counts the header itself, so a value below 16 could not move the loop forward.
      const uint32_t total = Le32(data.data());
      if (total < kHeader) {  // not a frame of ours: stop reading it
        data.clear();
        return;
      }
      // The rest has not arrived; the bytes stay pending until the next read.
      if (data.size() < total) return;
      TClientPacket packet;
      packet.High = static_cast<uint16_t>(data[4] | data[5] << 8);
      packet.Low = static_cast<uint16_t>(data[6] | data[7] << 8);
      packet.WindowID = static_cast<int32_t>(Le32(data.data() + 8));
      packet.Flags = data[13];
      // Everything behind the header, still compressed or encrypted, with any trailer the length
      // includes.
      packet.WireBody.assign(data.begin() + kHeader, data.begin() + total);
      data.erase(data.begin(), data.begin() + total);
      // Decoded before the responder runs, so that it can choose its answer by the plain body.
      Decode(connection, packet);
      Responder responder;
      {
        std::scoped_lock lock(mutex_);
        // Copied so that the call below runs without the mutex: a responder may then use the
        // server's own methods, which lock it.
        responder = responder_;
      }
      std::vector<Bytes> answers;
      if (responder) answers = responder(packet);
      // Recorded after the responder has seen it, because the packet is moved away, and before the
      // answers are written: a client that has its answer can count on the packet being listed.
      Record(std::move(packet));
      boost::system::error_code ignored;
      for (const Bytes& answer : answers)
        asio::write(connection.socket, asio::buffer(answer), ignored);
    }
  }

  void Record(TClientPacket packet) {
    {
      std::scoped_lock lock(mutex_);
      // The fixed part of a registration is six bytes: kind, auto id and a 32-bit count. The codes
      // fill the rest. A packet that was not decoded is still listed below, but yields no
      // registration.
      if (packet.High == kRealRegistHigh && packet.Low == 0 && packet.Decoded &&
          packet.Body.size() >= 6) {
        TRegistration registration;
        registration.Kind = packet.Body[0];
        registration.AutoID = packet.Body[1];
        registration.Count = static_cast<int32_t>(Le32(packet.Body.data() + 2));
        registration.Codes.assign(packet.Body.begin() + 6, packet.Body.end());
        registrations_.push_back(std::move(registration));
      }
      // Last, since the registration above is copied from the packet's body.
      packets_.push_back(std::move(packet));
    }
  }

  // The client signs, compresses, then encrypts: undo it in the reverse order.
  void Decode(Connection& connection, TClientPacket& packet) {
    // A user registration starts a new key exchange, so the next encrypted body, this packet's own
    // included, is read as a wrapped key.
    if (packet.High == kUserRegistHigh) connection.hasKey = false;
    Bytes body = packet.WireBody;
    if (packet.Flags & kEncrypt) {
      Bytes plain;
      // The first encrypted body carries the key together with its text; later ones are encrypted
      // with that key alone. If unwrapping fails, hasKey stays false and the next encrypted body
      // is tried as a wrapped key again.
      if (!connection.hasKey) {
        packet.Hybrid = true;
        packet.Decoded = UnwrapHybrid(body, connection.key, plain);
        connection.hasKey = packet.Decoded;
        if (packet.Decoded) {
          std::scoped_lock lock(mutex_);
          latest_key_ = connection.key;
        }
      } else {
        packet.Decoded = Seed(false, connection.key, body, plain);
      }
      // The client encrypts one zero byte more than the body when it pads; nothing to strip.
      body.swap(plain);
    }
    // Skipped once decryption has failed. A packet with neither flag keeps the Decoded value it
    // was created with, and its body is the wire body.
    if (packet.Decoded && (packet.Flags & kCompress)) {
      Bytes inflated;
      packet.Decoded = Inflate(body, inflated);
      body.swap(inflated);
    }
    packet.Body = std::move(body);
  }

  // New connections are appended, so the last one is the newest still open. The shared pointer
  // keeps it alive after the lock is released.
  ConnectionPtr Newest(bool tr) {
    std::scoped_lock lock(mutex_);
    auto& list = tr ? tr_connections_ : rt_connections_;
    return list.empty() ? nullptr : list.back();
  }

  // The connection is chosen when the posted task runs, not at the call; without one the bytes are
  // dropped silently.
  void Write(bool tr, Bytes bytes, size_t segment) {
    asio::post(io_, [this, tr, bytes = std::move(bytes), segment] {
      ConnectionPtr connection = Newest(tr);
      if (!connection) return;
      // A segment of 0 means all in one write. Ten bytes in segments of 4 go out as 4, 4 and 2;
      // with no bytes the loop does not run.
      const size_t step = segment == 0 ? bytes.size() : segment;
      boost::system::error_code ignored;
      // Blocking writes on the server's own thread keep the segments apart and in order.
      for (size_t at = 0; at < bytes.size(); at += step)
        asio::write(connection->socket,
                    asio::buffer(bytes.data() + at, std::min(step, bytes.size() - at)), ignored);
    });
  }

  void SendReply(int32_t trCode, int32_t windowId, const Bytes& body, uint8_t flags) {
    // The encryption is done inside the task because the connection's key belongs to the network
    // thread. An encrypted reply needs a client that has already sent its wrapped key.
    asio::post(io_, [this, trCode, windowId, body, flags] {
      ConnectionPtr connection = Newest(true);
      if (!connection) return;
      Bytes payload = body;
      if (flags & kEncrypt) {
        Bytes sealed;
        Seed(true, connection->key, payload, sealed);
        payload.swap(sealed);
      }
      // The code is split in decimal: 12345 becomes high 12 and low 345.
      const uint16_t high = static_cast<uint16_t>(trCode / 1000);
      const uint16_t low = static_cast<uint16_t>(trCode % 1000);
      // Encrypted first, then compressed; the trailer follows the zlib stream.
      if (flags & kCompress) payload = Deflate(payload);
      const Bytes frame = LoopbackBrokerServer::Frame(high, low, windowId, flags, payload);
      boost::system::error_code ignored;
      asio::write(connection->socket, asio::buffer(frame), ignored);
    });
  }

  // Must run on the network thread, since asio sockets may not be used from two threads at once.
  // The lists are emptied under the lock and the sockets closed after it; their outstanding reads
  // then end with an error.
  void CloseAllOnThread() {
    std::list<ConnectionPtr> all;
    {
      std::scoped_lock lock(mutex_);
      all.splice(all.end(), tr_connections_);
      all.splice(all.end(), rt_connections_);
    }
    boost::system::error_code ignored;
    for (auto& connection : all) {
      connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
      connection->socket.close(ignored);
    }
  }

  // Declared first and so destroyed last, after the acceptors and connections that depend on it.
  asio::io_context io_;
  tcp::acceptor tr_acceptor_;
  tcp::acceptor rt_acceptor_;
  // Set before the thread starts and not changed afterwards, so they are read without the lock.
  uint16_t tr_port_ = 0;
  uint16_t rt_port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;  // guards what follows
  std::list<ConnectionPtr> tr_connections_;
  std::list<ConnectionPtr> rt_connections_;
  std::vector<TClientPacket> packets_;
  std::vector<TRegistration> registrations_;
  Bytes rt_received_;
  std::array<uint8_t, 16> latest_key_{};
  size_t accepted_ = 0;
  bool drop_new_ = false;
  Responder responder_;
};

LoopbackBrokerServer::LoopbackBrokerServer() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, as its deletion requires.
LoopbackBrokerServer::~LoopbackBrokerServer() = default;

uint16_t LoopbackBrokerServer::TrPort() const { return impl_->tr_port_; }
uint16_t LoopbackBrokerServer::RealtimePort() const { return impl_->rt_port_; }

// The line ends at the end of the file are not part of the key's text.
std::string LoopbackBrokerServer::TestPublicKey() {
  std::string text = ReadFixture("test_rsa_public.b64");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Takes apart a SEQUENCE of an INTEGER, the RSA-wrapped key, and an OCTET STRING, the text
// encrypted with that key. The RSA result is 128 bytes: a zero, a 20-byte seed and a 107-byte
// block that ends with the key. The key argument is written only after every check of the block
// has passed.
bool LoopbackBrokerServer::UnwrapHybrid(const Bytes& blob, std::array<uint8_t, 16>& key,
                                        Bytes& plain) {
  size_t pos = 0, start = 0, size = 0;
  // The sequence must fill the blob exactly; bytes after it make the blob invalid.
  if (!DerElement(blob, pos, 0x30, start, size) || pos != blob.size()) return false;
  pos = start;
  size_t intStart = 0, intSize = 0, octStart = 0, octSize = 0;
  if (!DerElement(blob, pos, 0x02, intStart, intSize) ||
      !DerElement(blob, pos, 0x04, octStart, octSize) || pos != blob.size())
    return false;
  // The INTEGER is unsigned and minimal: strip a sign byte, pad back to the modulus size.
  while (intSize > 0 && blob[intStart] == 0) {
    ++intStart;
    --intSize;
  }
  if (intSize > 128) return false;
  // An INTEGER drops leading zero bytes, so a value of 127 bytes gets one zero put back in front
  // to reach the modulus size of 128.
  Bytes wrapped(128 - intSize, 0);
  wrapped.insert(wrapped.end(), blob.begin() + static_cast<long>(intStart),
                 blob.begin() + static_cast<long>(intStart + intSize));

  const std::string pem = ReadFixture("test_rsa_key.pem");
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr), EVP_PKEY_CTX_free);
  Bytes message(128);
  size_t messageSize = message.size();
  // The padding is undone by hand below: it resembles OAEP, but its seed is not masked, so
  // OpenSSL's own OAEP decoding would not accept it.
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1 ||
      EVP_PKEY_decrypt(ctx.get(), message.data(), &messageSize, wrapped.data(), wrapped.size()) !=
          1 ||
      messageSize != 128 || message[0] != 0)
    return false;

  // Seed unmasked; the data block masked by ceil(107/20) - 1 = 5 SHA-1 blocks, its last 7 bytes
  // left as they are.
  const uint8_t* seed = message.data() + 1;
  uint8_t* block = message.data() + 21;
  constexpr size_t kBlock = 107;
  for (uint32_t counter = 0; counter < 5; ++counter) {
    uint8_t input[24];
    std::memcpy(input, seed, 20);
    input[20] = 0;
    input[21] = 0;
    // The counter is a 32-bit big-endian number; as it stays below 5, its last byte is enough.
    input[22] = 0;
    input[23] = static_cast<uint8_t>(counter);
    uint8_t digest[20];
    if (!Sha1(input, sizeof(input), digest)) return false;
    // Five rounds of 20 unmask bytes 0 to 99 of the block; bytes 100 to 106, the end of the key,
    // were never masked.
    for (size_t i = 0; i < 20; ++i) block[counter * 20 + i] ^= digest[i];
  }
  uint8_t emptyDigest[20];
  // As in OAEP, the block starts with the digest of the label, here an empty one.
  if (!Sha1(nullptr, 0, emptyDigest) || std::memcmp(block, emptyDigest, 20) != 0) return false;
  size_t i = 20;
  while (i < kBlock && block[i] == 0) ++i;
  // Zeros fill bytes 20 to 89, the 0x01 must stand at 107 - 17 = 90, and the key takes bytes 91 to
  // 106. A marker anywhere else would mean a key that is not 16 bytes long.
  if (i != kBlock - 17 || block[i] != 0x01) return false;
  std::memcpy(key.data(), block + kBlock - 16, 16);
  const Bytes cipherText(blob.begin() + static_cast<long>(octStart),
                         blob.begin() + static_cast<long>(octStart + octSize));
  return Seed(false, key, cipherText, plain);
}

// Returns a copy, a snapshot that packets arriving later do not change.
std::vector<LoopbackBrokerServer::TClientPacket> LoopbackBrokerServer::Packets() const {
  std::scoped_lock lock(impl_->mutex_);
  return impl_->packets_;
}

size_t LoopbackBrokerServer::PacketCount() const {
  std::scoped_lock lock(impl_->mutex_);
  return impl_->packets_.size();
}

// Clears the packets alone; registrations and the count of accepted connections go on growing.
void LoopbackBrokerServer::ClearPackets() {
  std::scoped_lock lock(impl_->mutex_);
  impl_->packets_.clear();
}

// The key unwrapped last on any TR connection; it stays readable after that connection has closed.
std::array<uint8_t, 16> LoopbackBrokerServer::SessionKey() const {
  std::scoped_lock lock(impl_->mutex_);
  return impl_->latest_key_;
}

// Falls when a read on a connection fails or the server closes it, unlike AcceptedCount, which
// only rises.
size_t LoopbackBrokerServer::TrConnectionCount() const {
  std::scoped_lock lock(impl_->mutex_);
  return impl_->tr_connections_.size();
}

size_t LoopbackBrokerServer::RealtimeConnectionCount() const {
  std::scoped_lock lock(impl_->mutex_);
  return impl_->rt_connections_.size();
}

size_t LoopbackBrokerServer::AcceptedCount() const {
  std::scoped_lock lock(impl_->mutex_);
  return impl_->accepted_;
}

std::vector<LoopbackBrokerServer::TRegistration> LoopbackBrokerServer::Registrations() const {
  std::scoped_lock lock(impl_->mutex_);
  return impl_->registrations_;
}

LoopbackBrokerServer::Bytes LoopbackBrokerServer::RealtimeReceived() const {
  std::scoped_lock lock(impl_->mutex_);
  return impl_->rt_received_;
}

void LoopbackBrokerServer::SendUserRegistAnswer(const Bytes& body) {
  SendSystemPacket(kUserRegistHigh, 0, body, 0);
}

// A record's length includes its 38-byte header, so a 10-byte body gives 48. A key longer than 32
// bytes is cut, a shorter one is followed by zeros.
LoopbackBrokerServer::Bytes LoopbackBrokerServer::RealtimeRecord(uint8_t autoId,
                                                                 const std::string& key,
                                                                 const Bytes& body,
                                                                 uint8_t marker) {
  Bytes record(kRecordHeader, 0);
  PutLe32(record.data(), static_cast<uint32_t>(kRecordHeader + body.size()));
  record[4] = marker;
  record[5] = autoId;
  std::memcpy(record.data() + 6, key.data(), std::min(key.size(), kKeyArea));
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

// The records are joined first and compressed as one stream, not one by one. Their number goes
// into the header's 16-bit count.
LoopbackBrokerServer::Bytes LoopbackBrokerServer::RealtimeFrameOf(const std::vector<Bytes>& records,
                                                                  bool compress) {
  Bytes body;
  for (const Bytes& record : records) body.insert(body.end(), record.begin(), record.end());
  const auto count = static_cast<uint16_t>(records.size());
  if (!compress) return Frame(0, 0, 0, 0, body, count);
  return Frame(0, 0, 0, kCompress, Deflate(body), count);
}

void LoopbackBrokerServer::SendReply(int32_t trCode, int32_t windowId, const Bytes& body,
                                     uint8_t flags) {
  impl_->SendReply(trCode, windowId, body, flags);
}

// Sent with no flags, so the body travels as given, neither encrypted nor compressed.
void LoopbackBrokerServer::SendSystemPacket(uint16_t high, uint16_t low, const Bytes& body,
                                            int32_t windowId) {
  impl_->Write(true, Frame(high, low, windowId, 0, body), 0);
}

// The bytes go out without a frame being added, so a test can send several frames at once, or one
// in pieces.
void LoopbackBrokerServer::SendTrRaw(const Bytes& bytes, size_t segmentSize) {
  impl_->Write(true, bytes, segmentSize);
}

void LoopbackBrokerServer::SendRealtimeRaw(const Bytes& bytes, size_t segmentSize) {
  impl_->Write(false, bytes, segmentSize);
}

// Flags only label the body, which the caller must already have encrypted or compressed. The
// length counts header, body and trailer, so an empty body gives 16 + 0 + 1 = 17. Numbers are
// little-endian, and byte 12 stays zero.
LoopbackBrokerServer::Bytes LoopbackBrokerServer::Frame(uint16_t high, uint16_t low,
                                                        int32_t windowId, uint8_t flags,
                                                        const Bytes& body, uint16_t records,
                                                        uint8_t trailer) {
  Bytes frame(kHeader, 0);
  PutLe32(frame.data(), static_cast<uint32_t>(kHeader + body.size() + 1));
  frame[4] = static_cast<uint8_t>(high);
  frame[5] = static_cast<uint8_t>(high >> 8);
  frame[6] = static_cast<uint8_t>(low);
  frame[7] = static_cast<uint8_t>(low >> 8);
  PutLe32(frame.data() + 8, static_cast<uint32_t>(windowId));
  frame[13] = flags;
  frame[14] = static_cast<uint8_t>(records);
  frame[15] = static_cast<uint8_t>(records >> 8);
  frame.insert(frame.end(), body.begin(), body.end());
  frame.push_back(trailer);
  return frame;
}

// Returns before the sockets are closed. Sends posted earlier still go out first, as the network
// thread takes the tasks in order.
void LoopbackBrokerServer::CloseConnections() {
  asio::post(impl_->io_, [impl = impl_.get()] { impl->CloseAllOnThread(); });
}

// Takes effect with the next packet that is cut; one already being answered keeps its copy of the
// old responder.
void LoopbackBrokerServer::SetResponder(Responder responder) {
  std::scoped_lock lock(impl_->mutex_);
  impl_->responder_ = std::move(responder);
}

// Read at each accept, so connections that are already open stay open.
void LoopbackBrokerServer::SetDropNewConnections(bool drop) {
  std::scoped_lock lock(impl_->mutex_);
  impl_->drop_new_ = drop;
}

}  // namespace tavu_testing
