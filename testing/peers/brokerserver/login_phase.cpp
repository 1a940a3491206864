/*
 * Builds reply bodies byte by byte and chooses which of them answer a client packet. The builders
 * append fixed-width text and little-endian integers to a byte vector, so the order of the calls
 * is the wire layout. The scripted broker keeps its script behind one mutex: setters replace parts
 * of it, and Answer reads it on the server's thread for each packet, wraps the chosen bodies in
 * frames and returns them in sending order. A change made after Attach therefore takes effect from
 * the next packet.
 */
#include "testing/peers/brokerserver/login_phase.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "platform/text.h"

namespace tavu_testing {
namespace login_phase {
namespace {

constexpr uint16_t kLoginHigh = 0x7FF2;
constexpr size_t kChunkSize = 4000;

void PutLe32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The width counts CP949 bytes, not characters: a Hangul syllable takes two, so a three-syllable
// name fills 6 of 40 bytes and 34 zeros follow. Longer text is cut at the width, which keeps every
// later field at its offset.
void PutText(Bytes& out, const std::string& utf8, size_t width) {
  const std::string text = platform::Utf8ToCp949(utf8);
  const size_t n = std::min(text.size(), width);
  out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(n));
  out.insert(out.end(), width - n, 0);
}

// Pads with zeros on the left, so 7 at width 4 gives "0007". A number with more digits comes back
// whole, and PutText then keeps its leading digits.
std::string Decimal(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace

// The part before the accounts is 597 bytes and each account adds 236, so a reply with one account
// has 833. Changing any width or the order moves everything after it.
Bytes LoginReplyBody(const LoginReplyFields& f) {
  Bytes b;
  b.push_back(static_cast<uint8_t>(f.kind));
  b.push_back(static_cast<uint8_t>(f.result));
  PutText(b, f.serverIP, 15);
  PutText(b, f.serverIP, 15);
  PutText(b, f.autoProtocol, 3);
  PutLe32(b, static_cast<uint32_t>(f.netPort));
  PutLe32(b, static_cast<uint32_t>(f.autoPort));
  PutText(b, f.serverTime, 14);
  PutText(b, f.jijumGubun, 2);
  PutText(b, f.juminNum, 13);
  PutText(b, f.customerID, 10);
  PutText(b, f.userName, 40);
  PutText(b, f.userPassword, 100);
  PutText(b, f.runLevel, 2);
  PutText(b, f.jijumCode, 5);
  PutText(b, f.bujumCode, 3);
  PutText(b, f.churijumCode, 5);
  PutText(b, "012", 3);
  PutText(b, "aux", 19);
  PutText(b, f.certDN, 300);
  PutText(b, f.certSn, 15);
  b.push_back(f.userCert);
  PutText(b, "N", 2);
  PutText(b, f.maxLogins, 2);
  PutText(b, f.loginNumber, 2);
  b.push_back('0');
  PutText(b, "", 3);
  PutText(b, f.serverUserID, 8);
  // Writes the listed count when it is zero or more, so a test can announce 5 accounts ("0005")
  // while the loop below still writes f.accounts records.
  PutText(b, Decimal(f.listedAccounts < 0 ? f.accounts : f.listedAccounts, 4), 4);
  for (int i = 0; i < f.accounts; ++i) {
    PutText(b, Decimal(10000000 + i, 12), 12);
    PutText(b, "ID" + std::to_string(i), 15);
    PutText(b, "01", 9);
    b.push_back('1');
    PutText(b, "acct-pass", 100);
    PutText(b, f.userName, 40);
    PutText(b, "nick" + std::to_string(i), 40);
    b.push_back('0');
    b.push_back('1');
    b.push_back('0');
    PutText(b, "", 15);
    b.push_back('0');
  }
  return b;
}

// The text runs to the end of the body with neither a length nor a terminator.
Bytes ErrorReplyBody(char kind, char result, const std::string& text) {
  Bytes b{static_cast<uint8_t>(kind), static_cast<uint8_t>(result)};
  const std::string ansi = platform::Utf8ToCp949(text);
  b.insert(b.end(), ansi.begin(), ansi.end());
  return b;
}

Bytes ConfirmReplyBody(char kind, char status) {
  return {static_cast<uint8_t>(kind), 0, static_cast<uint8_t>(status)};
}

// Each length is two bytes, low byte first, and counts CP949 bytes: 300 is written as 0x2C 0x01. A
// text must stay below 65536 bytes for its length to fit.
Bytes FixedQueryBody(const std::vector<std::string>& texts) {
  Bytes b(4, 0);
  for (const std::string& utf8 : texts) {
    const std::string text = platform::Utf8ToCp949(utf8);
    b.push_back(static_cast<uint8_t>(text.size()));
    b.push_back(static_cast<uint8_t>(text.size() >> 8));
    b.insert(b.end(), text.begin(), text.end());
  }
  return b;
}

std::string Sha256Hex(const Bytes& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(two, sizeof(two), "%02X", digest[i]);
    hex += two;
  }
  return hex;
}

Bytes Gzip(const Bytes& data) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // The output has room for the worst case, so a single deflate call with Z_FINISH can complete
  // the stream; the vector is then cut to the bytes produced.
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// An entry takes 81 bytes plus its name. The name's length comes before it because names vary,
// while the digest is a fixed 64 characters.
Bytes FileListBody(const std::vector<DownloadFile>& files) {
  Bytes b{'p', 0, 0x0A};
  PutLe32(b, static_cast<uint32_t>(files.size()));
  for (const DownloadFile& file : files) {
    PutLe32(b, file.id);
    b.push_back(static_cast<uint8_t>(file.status));
    PutLe32(b, static_cast<uint32_t>(file.name.size()));
    b.insert(b.end(), file.name.begin(), file.name.end());
    PutLe32(b, file.listedSize.value_or(static_cast<uint32_t>(file.content.size())));
    PutLe32(b, file.time);
    std::string digest = file.digest.empty() ? Sha256Hex(file.content) : file.digest;
    // A scripted digest of another length is padded with '0' or cut to 64, so a wrong digest
    // doesn't shift the entries after it.
    digest.resize(64, '0');
    b.insert(b.end(), digest.begin(), digest.end());
  }
  return b;
}

// The third byte tells the end (0x0B) from a chunk with entries (0x0A).
Bytes FileListEndBody() { return {'p', 0, 0x0B}; }

Bytes FileHeaderBody(uint32_t id, uint32_t total, uint32_t chunks) {
  Bytes b{'r', 0};
  PutLe32(b, id);
  PutLe32(b, total);
  PutLe32(b, chunks);
  return b;
}

Bytes FileChunkBody(uint32_t id, uint32_t sequence, const Bytes& data) {
  Bytes b{'s', 0};
  PutLe32(b, id);
  PutLe32(b, sequence);
  PutLe32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes FileEndBody(uint32_t id) {
  Bytes b{'y', 0};
  PutLe32(b, id);
  return b;
}

}  // namespace login_phase

void ScriptedBroker::SetLoginReply(const LoginReplyFields& fields) {
  std::scoped_lock lock(mutex_);
  login_ = fields;
}

// Once set, this body is chosen over the fields of SetLoginReply, whichever was set last.
void ScriptedBroker::SetLoginAnswer(const Bytes& body) {
  std::scoped_lock lock(mutex_);
  login_answer_ = body;
}

void ScriptedBroker::SetConfirmStatus(char status) {
  std::scoped_lock lock(mutex_);
  confirm_ = status;
}

void ScriptedBroker::SetFiles(const std::vector<DownloadFile>& files) {
  std::scoped_lock lock(mutex_);
  files_ = files;
}

void ScriptedBroker::SetFixedQuery(int trCode, const std::vector<std::string>& texts) {
  std::scoped_lock lock(mutex_);
  fixed_[trCode] = texts;
}

void ScriptedBroker::SetTrReply(int trCode, const Bytes& body) {
  std::scoped_lock lock(mutex_);
  replies_[trCode] = body;
}

void ScriptedBroker::Attach(LoopbackBrokerServer& server) {
  // The server keeps a callback holding a plain pointer to this object, so the script must outlive
  // the server's use of it.
  server.SetResponder([this](const LoopbackBrokerServer::TClientPacket& p) { return Answer(p); });
}

std::vector<ScriptedBroker::Bytes> ScriptedBroker::Answer(
    const LoopbackBrokerServer::TClientPacket& packet) {
  using namespace login_phase;  // NOLINT: the builders of this file
  // Held until the answers are built, so one packet sees one consistent script. The mutex isn't
  // recursive: calling a setter from here would deadlock.
  std::scoped_lock lock(mutex_);
  std::vector<Bytes> answers;
  auto frame = [&](uint16_t high, uint16_t low, const Bytes& body) {
    // Replies repeat the request's window id, and flags of 0 send the body neither encrypted nor
    // compressed.
    answers.push_back(LoopbackBrokerServer::Frame(high, low, packet.WindowID, 0, body));
  };
  const Bytes& body = packet.Body;
  if (packet.High == kLoginHigh && packet.Low == 0 && !body.empty()) {
    const uint8_t kind = body[0];
    if (kind == ' ' || kind == 25) {
      if (login_answer_) {
        frame(kLoginHigh, 0, *login_answer_);
      } else if (login_) {
        // Works on a copy, so the kind echoed from this request doesn't alter the stored script.
        LoginReplyFields fields = *login_;
        fields.kind = static_cast<char>(kind);
        frame(kLoginHigh, 0, LoginReplyBody(fields));
      }
    } else if (kind == 'd' || kind == 'h') {
      frame(kLoginHigh, 0, ConfirmReplyBody(static_cast<char>(kind), confirm_));
    } else if (kind == 'p') {
      // With no files the client gets just the end marker.
      if (!files_.empty()) frame(kLoginHigh, 0, FileListBody(files_));
      frame(kLoginHigh, 0, FileListEndBody());
    } else if (kind == 'q' && body.size() >= 6) {
      // The id sits in bytes 2 to 5, low byte first. Widening before the shift keeps a top byte of
      // 0x80 or more out of the sign bit of int.
      const uint32_t id = static_cast<uint32_t>(body[2]) | static_cast<uint32_t>(body[3]) << 8 |
                          static_cast<uint32_t>(body[4]) << 16 |
                          static_cast<uint32_t>(body[5]) << 24;
      // An unknown id gets no frames; an id listed twice is sent twice.
      for (const DownloadFile& file : files_) {
        if (file.id != id) continue;
        // Rounds up: 9000 bytes give 3 chunks of 4000, 4000 and 1000. Empty content gives 0, so
        // the end frame directly follows the header.
        const auto chunks =
            static_cast<uint32_t>((file.content.size() + kChunkSize - 1) / kChunkSize);
        // An overridden total changes just the header; the chunk count and data still follow the
        // content.
        const uint32_t total =
            file.totalSize != 0 ? file.totalSize : static_cast<uint32_t>(file.content.size());
        frame(kLoginHigh, 0, FileHeaderBody(file.headerMismatch ? id + 1000 : id, total, chunks));
        for (uint32_t c = 0; c < chunks; ++c) {
          const size_t start = c * kChunkSize;
          const size_t end = std::min(file.content.size(), start + kChunkSize);
          frame(kLoginHigh, 0,
                FileChunkBody(id, c + 1,
                              Bytes(file.content.begin() + static_cast<long>(start),
                                    file.content.begin() + static_cast<long>(end))));
        }
        frame(kLoginHigh, 0, FileEndBody(file.endMismatch ? id + 1000 : id));
      }
    }
    // Login packets stop here even when nothing was scripted for them, so the tables below never
    // see them.
    return answers;
  }
  // The setters' codes use this decimal form: halves 5 and 12 make 5012. A fixed query wins over a
  // plain reply with the same code, and an unknown code returns no frames.
  const int trCode = packet.High * 1000 + packet.Low;
  if (auto it = fixed_.find(trCode); it != fixed_.end())
    frame(packet.High, packet.Low, FixedQueryBody(it->second));
  else if (auto reply = replies_.find(trCode); reply != replies_.end())
    frame(packet.High, packet.Low, reply->second);
  return answers;
}

}  // namespace tavu_testing
