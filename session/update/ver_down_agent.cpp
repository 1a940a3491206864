/*
 * Brings the local data files up to date from a broker, one file at a time. ReceiveNotify is the
 * hub: list replies fill m_queue, and the end of the list requests the first file. Each file then
 * passes through header, chunks and end, is checked against its digest, unpacked beside the target
 * and renamed over it. FinishFile and NextStep request the next file or post the finish to the
 * owner. Init must come before Connect, and m_pCurrent and m_header hold the state of the one file
 * in transfer.
 */
#include "session/update/ver_down_agent.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <system_error>

#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "session/api/api_config.h"
#include "session/net/net_log.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/packet.h"
#include "session/net_buffer.h"

namespace fs = std::filesystem;

namespace zvkupdate {
namespace {

constexpr int kTrDownload = 0x7FF20000;
// The kind byte of a list reply: a chunk carries entries, and the end marker is what lets the
// downloads start.
constexpr uint8_t kListChunk = 0x0A;
constexpr uint8_t kListEnd = 0x0B;
constexpr size_t kWritePiece = 16384;
constexpr int kSameTimeSeconds = 5;
// 13 x 3600 seconds. Times this far apart still count as equal, give or take less than
// kSameTimeSeconds.
constexpr int kThirteenHours = 46800;
constexpr size_t kMaxServerText = 1023;
constexpr char kDownList[] = "dwnlist.tmp";

bool Contains(const std::u16string& text, std::u16string_view part) {
  return text.find(part) != std::u16string::npos;
}

// Both parts may stand anywhere in the name, and case matters. This is looser than IsDataFile,
// which looks at the first folder.
bool IsTableName(const std::u16string& name) {
  return Contains(name, u".tbl") && Contains(name, u"table");
}
bool IsQryName(const std::u16string& name) {
  return Contains(name, u".qry") && Contains(name, u"qry");
}

// Only files under "table" and "qry" are data; everything else of a list is a module.
bool IsDataFile(const fs::path& relative) {
  // The first folder is compared in lower case, so "Table/a.tbl" counts as data. The path must not
  // be empty, because its first element is read here; OnFileList drops empty ones earlier.
  const auto first = platform::LowerCase(relative.begin()->string());
  // At least two elements are required, so a plain file called "table" is a module and not data.
  return std::distance(relative.begin(), relative.end()) > 1 &&
         (first == "table" || first == "qry");
}

// The body reader of a download reply: reads past the end give 0.
class BodyReader {
 public:
  // Keeps a pointer into the buffer, not a copy, so the buffer must outlive the reader. Null data
  // or a length of 0 or less becomes length 0.
  explicit BodyReader(const CZvkNetBufferEx* buffer)
      : data_(buffer->m_pData),
        length_(buffer->m_pData != nullptr && buffer->m_nLength > 0
                    ? static_cast<size_t>(buffer->m_nLength)
                    : 0) {}
  // Seek may set a position past the end; the comparison keeps the unsigned subtraction from
  // wrapping to a huge count.
  size_t Remaining() const { return at_ < length_ ? length_ - at_ : 0; }
  void Seek(size_t at) { at_ = at; }
  uint8_t Byte() { return Remaining() >= 1 ? data_[at_++] : 0; }
  uint32_t Long() {
    // A cut-off number uses up the rest, so leftover bytes are not taken for the next field. Bytes
    // differs: when it fails, the position stays where it was.
    if (Remaining() < 4) {
      at_ = length_;
      return 0;
    }
    const uint32_t v = zvknet::ReadLe32(data_ + at_);
    at_ += 4;
    return v;
  }
  // Null when fewer than n bytes remain.
  const uint8_t* Bytes(size_t n) {
    if (Remaining() < n) return nullptr;
    const uint8_t* p = data_ + at_;
    at_ += n;
    return p;
  }

 private:
  const uint8_t* data_;
  size_t length_;
  // Starts at the command byte. The handlers seek two bytes further, past command and flag.
  size_t at_ = zvknet::kHeaderSize;
};

// Gives 64 lower-case hex digits, or an empty string when hashing fails, which WriteReceivedFile
// treats as a mismatch.
std::string Sha256Hex(const uint8_t* data, size_t n) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data, n, digest, &size, EVP_sha256(), nullptr) != 1) return {};
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

void ShowBox(const std::string& text) {
  platform::MessageBoxRequest request;
  request.text = text;
  platform::Dialogs().ShowMessage(request);
}

}  // namespace

// Turns a name from the list into a path below the base folder, or an empty path when it is
// refused. For example, "table\x\new.tbl" becomes "table/x/new.tbl", while "..\a.tbl", "/a.tbl"
// and "C:\a.tbl" are refused.
fs::path SafeRelativePath(const std::string& ansiName) {
  if (ansiName.empty() || ansiName.size() > kMaxNameBytes) return {};
  // File calls that take a C string would stop at an embedded zero byte and see a shorter name
  // than the one checked here.
  if (ansiName.find('\0') != std::string::npos) return {};
  // Converted first: in UTF-8 the bytes of a multi-byte character are all 0x80 or higher, so the
  // searches for slash, backslash and colon match only real ones.
  std::string name = platform::Utf16ToUtf8(platform::Cp949ToUtf16(ansiName));
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.front() == '/' || name.find(':') != std::string::npos) return {};
  fs::path relative;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash == std::string::npos ? slash : slash - start);
    // An empty part comes from a doubled or trailing slash. Parts of "." and ".." are refused
    // outright rather than resolved.
    if (part.empty() || part == "." || part == "..") return {};
    relative /= part;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return relative;
}

// Writes the bytes to target, inflating them when they start with the gzip magic 1F 8B and copying
// them otherwise. It returns 1 on success, -5 for bad arguments or a failed inflate setup, 60000
// plus errno when the file cannot be opened, -51 for bad data, -52 for a failed write and -53 for
// a failed close. A size of 0 creates an empty file. On failure a partial file may remain, which
// the caller removes.
int buffer_uncompress(int size, const fs::path& target, const uint8_t* bytes) {
  if (size < 0 || (size > 0 && bytes == nullptr)) return -5;
  const bool gzip = size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
  z_stream stream{};
  // 15 selects the largest window, and adding 32 makes zlib detect the header type itself.
  if (gzip && inflateInit2(&stream, 15 + 32) != Z_OK) return -5;
  std::FILE* out = std::fopen(target.c_str(), "wb");
  if (out == nullptr) {
    const int error = errno;
    if (gzip) inflateEnd(&stream);
    return 60000 + error;
  }
  int result = 1;
  std::vector<uint8_t> piece(kWritePiece);
  // A short write changes result, and both loops below run only while it is 1, so the first write
  // error ends the work and shows one box.
  auto write = [&](const uint8_t* data, size_t n) {
    if (n > 0 && std::fwrite(data, 1, n, out) != n) {
      result = -52;
      ShowBox("failed fwrite");
    }
  };
  if (!gzip) {
    // The last piece is whatever is left: 40000 bytes go out as 16384, 16384 and 7232.
    for (size_t at = 0; at < static_cast<size_t>(size) && result == 1; at += kWritePiece)
      write(bytes + at, std::min(kWritePiece, static_cast<size_t>(size) - at));
  } else {
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = static_cast<uInt>(size);
    while (result == 1) {
      stream.next_out = piece.data();
      stream.avail_out = static_cast<uInt>(piece.size());
      const int z = inflate(&stream, Z_NO_FLUSH);
      // Written before z is examined, because the call that reports the stream end can also
      // deliver the last output.
      write(piece.data(), piece.size() - stream.avail_out);
      if (z == Z_STREAM_END) {
        // Members follow one another; anything after the last one ends the data.
        if (stream.avail_in >= 2 && stream.next_in[0] == 0x1F && stream.next_in[1] == 0x8B) {
          // The reset keeps next_in and avail_in, so inflating goes on at the next member and its
          // output is appended to the same file.
          inflateReset(&stream);
          continue;
        }
        break;
      }
      // With no input left and room still in the output, inflate has nothing more to give, so the
      // data was cut short. A full output piece is no such sign: more may be pending, and the loop
      // calls again.
      if (z != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0)) {
        // Keeps an earlier -52, so a write error is not reported as bad data.
        if (result == 1) {
          result = -51;
          ShowBox(z == Z_MEM_ERROR        ? "out of memory"
                  : stream.msg != nullptr ? stream.msg
                                          : "unexpected end of file");
        }
        break;
      }
    }
    inflateEnd(&stream);
  }
  // Closing flushes buffered output, so a full disk may show up only here. An earlier error keeps
  // its code.
  if (std::fclose(out) != 0 && result == 1) {
    result = -53;
    ShowBox("failed fclose");
  }
  return result;
}

// Expects a lower-case name and matches parts of it. The order matters: the exempt .dll must be
// tested before the general .dll rule, and a name with .exe is settled by the three programs
// alone.
bool RestartModuleList(const std::string& lowerName) {
  auto has = [&](const char* part) { return lowerName.find(part) != std::string::npos; };
  if (has("qzacodemng.dll")) return false;
  if (has(".exe")) return has("skcommtm.exe") || has("skcommwb.exe") || has("datlux.exe");
  return has(".dll") || has(".ocx");
}

}  // namespace zvkupdate

CVerDownAgent::CVerDownAgent() = default;

CVerDownAgent::~CVerDownAgent() {
  FreeQueue();
  // Init gave the controller this object as its parser, so the controller is destroyed here,
  // before the members that the parser functions use.
  m_pNetMng.reset();
}

int CVerDownAgent::Init(platform::HWND owner, const std::u16string& basePath) {
  m_hOwner = owner;
  m_basePath = fs::path(platform::TrimRight(platform::Utf16ToUtf8(basePath)));
  // Runs before the old controller is dropped: it closes an open connection and clears the failure
  // counters.
  Stop();
  m_pNetMng.reset();
  m_pNetMng = std::make_unique<CZvkNetMngCtrlEx>();
  // Ties replies to this agent: the parser is registered under the ID that the requests also pass
  // to SendData.
  m_nWindowID = m_pNetMng->NextWindowID();
  m_pNetMng->SetParser(m_nWindowID, this);
  return 1;
}

// The arguments are stored before anything can fail, because StartFileDownload reconnects with
// them. finishParam comes back to the owner as lParam of a successful finish. Without Init the
// result is 0.
int CVerDownAgent::Connect(const std::u16string& host, int port, int finishParam) {
  m_strHost = host;
  m_nPort = port;
  m_nFinishParam = finishParam;
  if (!m_pNetMng) return 0;
  return m_pNetMng->Connect(platform::Utf16ToCp949(host), port, 1, {}, 0, 0, 1);
}

void CVerDownAgent::StartFileDownload(int mode) {
  FreeQueue();
  // Set before the request, since OnFileList filters each entry by this mode as it arrives.
  m_nDownMode = mode;
  if (!m_pNetMng) return;
  if (m_pNetMng->IsTrConnected()) {
    ZvkDebugOutput("VEK CVerDownAgent::StartFileDownload()");
    RequestFileList();
    return;
  }
  if (!m_strHost.empty() && Connect(m_strHost, m_nPort, m_nFinishParam) == 1) RequestFileList();
}

void CVerDownAgent::Stop() {
  m_nFailureCount = 0;
  m_bFailure = 0;
  // Reset leaves this counter alone, so failing runs add up until the next Stop.
  m_nFinishWithFailure = 0;
  // Close is synchronous here: no further attempts are needed.
  if (m_pNetMng && m_pNetMng->IsTrConnected()) m_pNetMng->Close();
  FreeQueue();
}

// Prepares one run and is called before each list request. Whatever is counted per run must be
// cleared here, or it leaks into the next one.
void CVerDownAgent::Reset() {
  m_nQueuedCount = 0;
  m_nQueuedBytes = 0;
  m_nDoneCount = 0;
  m_nDoneBytes = 0;
  m_nReceived = 0;
  m_nBakCount = 0;
  m_nForceCount = 0;
  m_nDownCount = 0;
  m_nFailureCount = 0;
  m_bFailure = 0;
  m_progress = TDownProgress{};
  // Chunk numbers start at 1, not 0.
  m_nExpectedChunk = 1;
  m_receiveBuffer.clear();
  m_receiveBuffer.shrink_to_fit();
  m_bModuleNoted = false;
  m_bHeaderRefused = false;
  FreeQueue();
}

// With m_pCurrent gone, late header, chunk and end replies of the dropped file are ignored.
void CVerDownAgent::FreeQueue() {
  m_queue.clear();
  m_pCurrent.reset();
}

int CVerDownAgent::RequestFileList() {
  std::error_code ignored;
  // RecordDownList writes single keys, so the old record must go first: after a run with five
  // entries, one with three would otherwise leave DOWN_FILE3 and DOWN_FILE4 behind.
  fs::remove(m_basePath / zvkupdate::kDownList, ignored);
  Reset();
  static constexpr char kRequest[] = {'p', 0, '3', '1', '5', 'N', 'E', 'W', '2', '5', '6'};
  const int result = m_pNetMng ? m_pNetMng->SendData(zvkupdate::kTrDownload, m_nWindowID, kRequest,
                                                     static_cast<int>(sizeof(kRequest)))
                               : 0;
  ZvkDebugOutput(fmt::format("VEK RequestFileList Result[{}]", result));
  return result;
}

// Dispatches on the command byte behind the frame header; the byte after it is a flag. A frame too
// short for a command yields 0 and falls through to default. In a normal run 'p' replies come
// first, then 'r', 's' and 'y' for each file.
void CVerDownAgent::ReceiveNotify(CZvkNetBufferEx* buffer) {
  if (buffer == nullptr || buffer->m_pData == nullptr) return;
  const int32_t length = buffer->m_nLength;
  const uint8_t command = length > zvknet::kHeaderSize ? buffer->m_pData[zvknet::kHeaderSize] : 0;
  const uint8_t flag =
      length > zvknet::kHeaderSize + 1 ? buffer->m_pData[zvknet::kHeaderSize + 1] : 0;
  switch (command) {
    case 'p':
      // True only for the end marker, so nothing is requested until the whole list is in.
      if (!OnFileList(buffer)) return;
      m_nTotalFiles = m_nQueuedCount;
      // Compare-only mode ends here with success: the differences are already recorded, and the
      // queue is not worked off.
      if (m_nTotalFiles == 0 || m_nDownMode == zvkupdate::kModeCompareOnly) {
        PostToOwner(zvkupdate::kMsgDownloadFinished, 0, m_nFinishParam);
        return;
      }
      RequestNextFile();
      return;
    case 'q':
      if (flag != 0 && length > zvknet::kHeaderSize + 2) {
        // The frame's trailer byte is not part of the text.
        const auto* text = reinterpret_cast<const char*>(buffer->m_pData + zvknet::kHeaderSize + 2);
        size_t n = static_cast<size_t>(length - zvknet::kHeaderSize - 2);
        // strnlen stops at the frame's end even when the text has no terminator, and the cut comes
        // before the conversion from CP949.
        n = std::min(strnlen(text, n), zvkupdate::kMaxServerText);
        platform::MessageBoxRequest request;
        request.text = platform::Cp949ToUtf8(std::string_view(text, n));
        platform::Dialogs().ShowMessage(request);
      }
      return;
    case 'r':
      if (!m_pCurrent) return;
      // A refused header fails the file; its chunks are dropped until its end arrives.
      m_bHeaderRefused = !OnFileHeader(buffer);
      if (m_bHeaderRefused) m_bError = 1;
      return;
    case 's':
      if (!m_bHeaderRefused) OnFileChunk(buffer);
      return;
    case 'y':
      if (!m_pCurrent) return;
      // OnFileEnd returns true once it has called FinishFile itself, even for a failed write. Only
      // a refused end or header is finished here, so a file is not counted twice.
      if (m_bHeaderRefused || !OnFileEnd(buffer)) {
        m_bHeaderRefused = false;
        m_bError = 1;
        FinishFile(false);
      }
      return;
    default:
      return;
  }
}

// Reads one list reply. An entry is an id, a status byte, a name length, the name, size, time and
// digest. The result tells whether the list has ended, so a chunk gives false even when it was
// read completely.
bool CVerDownAgent::OnFileList(CZvkNetBufferEx* buffer) {
  zvkupdate::BodyReader reader(buffer);
  reader.Seek(zvknet::kHeaderSize + 2);
  const uint8_t kind = reader.Byte();
  if (kind != zvkupdate::kListChunk) return kind == zvkupdate::kListEnd;
  const uint32_t count = reader.Long();
  // The count comes from the reply and reserves nothing; a count that is too large ends at the
  // first field that no longer fits.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = reader.Long();
    const uint8_t status = reader.Byte();
    const uint32_t nameLength = reader.Long();
    const uint8_t* nameBytes = reader.Bytes(nameLength);
    if (nameBytes == nullptr) return false;  // runs past the reply: the rest is skipped
    const uint32_t size = reader.Long();
    const uint32_t time = reader.Long();
    const uint8_t* digest = reader.Bytes(zvkupdate::kDigestChars);
    if (digest == nullptr) return false;

    const std::string ansiName(reinterpret_cast<const char*>(nameBytes), nameLength);
    const fs::path relative = zvkupdate::SafeRelativePath(ansiName);
    if (relative.empty()) {
      Note(fmt::format("[CVerDownAgent] refused list name, id = {}, {} bytes", id, nameLength));
      continue;
    }
    const std::u16string name = platform::Utf8ToUtf16(relative.generic_string());
    // The mode filters come before the module check, so in these modes an entry such as
    // "zvkcore.dll" is not even recorded.
    if (m_nDownMode == zvkupdate::kModeTablesAndQry && !zvkupdate::IsTableName(name) &&
        !zvkupdate::IsQryName(name))
      continue;
    if (m_nDownMode == zvkupdate::kModeTablesOnly && !zvkupdate::IsTableName(name)) continue;
    if (!zvkupdate::IsDataFile(relative)) {
      // Nothing downloaded runs here: module entries are only recorded.
      if (!m_bModuleNoted) Note("[CVerDownAgent] module files of the list are not downloaded");
      m_bModuleNoted = true;
      RecordDownList(name);
      continue;
    }
    // True when a missing file is to be skipped: only kModeAllWithQry fetches qry files that do
    // not exist yet. Existing ones go through the status rules below.
    const bool qry = m_nDownMode != zvkupdate::kModeAllWithQry && zvkupdate::IsQryName(name);

    CListFileItem item;
    item.nFileID = static_cast<int32_t>(id);
    item.nSize = static_cast<int32_t>(size);
    item.strName = name;
    item.nTime = static_cast<int32_t>(time);
    item.strDigest.assign(reinterpret_cast<const char*>(digest), zvkupdate::kDigestChars);

    const fs::path local = m_basePath / relative;
    struct stat info {};
    // A missing file is queued whatever its status, even with 'N'.
    if (::stat(local.c_str(), &info) != 0) {
      if (qry) continue;
      std::error_code error;
      fs::create_directories(local.parent_path(), error);
      Enqueue(item);
      if (zvkupdate::Contains(name, u".force")) {
        const fs::path bak = m_basePath / "baklist.tmp";
        platform::WritePrivateProfileString("FORCE_LIST", "FORCE_COUNT",
                                            std::to_string(m_nForceCount + 1), bak);
        platform::WritePrivateProfileString("FORCE_LIST",
                                            fmt::format("FORCE_FILE{}", m_nForceCount),
                                            relative.generic_string(), bak);
        ++m_nForceCount;
      }
      RecordDownList(name);
      continue;
    }
    if (status == 'N') continue;
    if (status == 'A') {
      // Widened to 64 bits so the difference cannot overflow, and made absolute so either side may
      // be newer. A gap of 46802 is 2 seconds from 13 hours and counts as the same time; one of
      // 3600 does not.
      const int64_t apart = std::llabs(static_cast<int64_t>(info.st_mtime) - time);
      const bool sameTime =
          apart < zvkupdate::kSameTimeSeconds ||
          std::llabs(apart - zvkupdate::kThirteenHours) < zvkupdate::kSameTimeSeconds;
      if (static_cast<int64_t>(info.st_size) == size && sameTime) continue;
    } else if (status != 'S') {
      RecordDownList(name);
      continue;
    }
    Enqueue(item);
    RecordDownList(name);
  }
  return false;
}

void CVerDownAgent::Enqueue(const CListFileItem& item) {
  m_queue.push_back(item);
  // Counts what was queued and does not drop as the queue drains; ReceiveNotify takes the total
  // from it.
  ++m_nQueuedCount;
  m_nQueuedBytes += item.nSize;
}

void CVerDownAgent::RecordDownList(const std::u16string& name) {
  const fs::path file = m_basePath / zvkupdate::kDownList;
  // The count is rewritten with each entry, so the record is consistent after every call. The
  // third entry sets DOWN_COUNT to 3 and writes DOWN_FILE2.
  platform::WritePrivateProfileString("DOWN_LIST", "DOWN_COUNT", std::to_string(m_nDownCount + 1),
                                      file);
  platform::WritePrivateProfileString("DOWN_LIST", fmt::format("DOWN_FILE{}", m_nDownCount),
                                      platform::Utf16ToUtf8(name), file);
  ++m_nDownCount;
}

int CVerDownAgent::RequestNextFile() {
  if (m_queue.empty()) return 0;
  // Moved out of the queue before sending, because the reply handlers check each id against
  // m_pCurrent.
  m_pCurrent = std::make_unique<CListFileItem>(std::move(m_queue.front()));
  m_queue.pop_front();
  m_nListedSize = m_pCurrent->nSize;
  m_bHeaderRefused = false;
  // Command, flag 0 and the id in little-endian order: id 1 goes out as 71 00 01 00 00 00.
  char request[6] = {'q', 0};
  zvknet::WriteLe32(reinterpret_cast<uint8_t*>(request + 2),
                    static_cast<uint32_t>(m_pCurrent->nFileID));
  if (!m_pNetMng) return 0;
  return m_pNetMng->SendData(zvkupdate::kTrDownload, m_nWindowID, request, sizeof(request)) == 1
             ? 1
             : 0;
}

// Accepts a file only if its id and size agree with the list entry, then reserves the whole buffer
// at once. After a refusal the caller drops the chunks and fails the file at its end reply.
bool CVerDownAgent::OnFileHeader(CZvkNetBufferEx* buffer) {
  m_header = FileHeader{};
  zvkupdate::BodyReader reader(buffer);
  reader.Seek(zvknet::kHeaderSize + 2);
  m_header.nFileID = static_cast<int32_t>(reader.Long());
  // A size of 2^31 or more turns negative in this cast and is caught by the check for 0 or less.
  m_header.nTotalSize = static_cast<int32_t>(reader.Long());
  m_header.nChunkCount = static_cast<int32_t>(reader.Long());
  m_nExpectedChunk = 1;
  // Room only for the size the list announced, and never more than the configured limit.
  if (!m_pCurrent || m_header.nTotalSize <= 0 || m_header.nFileID != m_pCurrent->nFileID ||
      m_header.nTotalSize != m_pCurrent->nSize ||
      m_header.nTotalSize > ApiConfig().maxDownloadFileSize) {
    Note(fmt::format("[CVerDownAgent] file header refused, id = {}, size = {}", m_header.nFileID,
                     m_header.nTotalSize));
    return false;
  }
  // Time and name come from the list entry, whose name was already checked; the header reply
  // supplies neither.
  m_header.nTime = m_pCurrent->nTime;
  m_header.strName = m_pCurrent->strName;
  m_nReceived = 0;
  m_receiveBuffer.assign(static_cast<size_t>(m_header.nTotalSize), 0);
  PostProgress();
  return true;
}

// Appends one chunk. Only the next number in sequence is taken, so a repeated chunk is dropped.
// After a gap the later ones are dropped too, and the short total makes OnFileEnd refuse the file.
void CVerDownAgent::OnFileChunk(CZvkNetBufferEx* buffer) {
  zvkupdate::BodyReader reader(buffer);
  reader.Seek(zvknet::kHeaderSize + 2);
  const auto id = static_cast<int32_t>(reader.Long());
  const auto sequence = static_cast<int32_t>(reader.Long());
  const uint32_t length = reader.Long();
  if (!m_pCurrent || id != m_header.nFileID || id != m_pCurrent->nFileID ||
      sequence > m_header.nChunkCount || sequence != m_nExpectedChunk || m_receiveBuffer.empty())
    return;
  const size_t room = m_receiveBuffer.size() - static_cast<size_t>(m_nReceived);
  // The smallest of the three limits wins: with 100 bytes declared, 60 free and 80 in the frame,
  // 60 are copied.
  const size_t n = std::min<size_t>({length, room, reader.Remaining()});
  const uint8_t* data = reader.Bytes(n);
  if (data != nullptr && n > 0) std::memcpy(m_receiveBuffer.data() + m_nReceived, data, n);
  m_nReceived += static_cast<int32_t>(n);
  ++m_nExpectedChunk;
  // OnFileEnd compares this id, so an end reply must follow a chunk of the same file.
  m_nLastChunkFileID = id;
  m_nLastChunkSeq = sequence;
  PostProgress();
}

bool CVerDownAgent::OnFileEnd(CZvkNetBufferEx* buffer) {
  zvkupdate::BodyReader reader(buffer);
  reader.Seek(zvknet::kHeaderSize + 2);
  const auto id = static_cast<int32_t>(reader.Long());
  // All announced bytes must have arrived. This also covers chunks that were shorter than they
  // declared.
  if (!m_pCurrent || id != m_pCurrent->nFileID || id != m_header.nFileID ||
      id != m_nLastChunkFileID || m_header.nTotalSize <= 0 || m_nReceived != m_header.nTotalSize) {
    Note(fmt::format("[CVerDownAgent] file end refused, id = {}", id));
    return false;
  }
  const bool written = WriteReceivedFile();
  if (written) {
    const fs::path target = m_basePath / platform::Utf16ToUtf8(m_pCurrent->strName);
    // The file gets the time from the list, which a later run compares for 'A' entries.
    const timespec times[2] = {{m_header.nTime, 0}, {m_header.nTime, 0}};
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
  }
  FinishFile(written);
  return true;
}

bool CVerDownAgent::WriteReceivedFile() {
  const fs::path target = m_basePath / platform::Utf16ToUtf8(m_pCurrent->strName);
  // The digest covers the bytes as received, so it is checked before anything is unpacked or
  // written.
  const std::string digest = zvkupdate::Sha256Hex(m_receiveBuffer.data(), m_receiveBuffer.size());
  if (digest.empty() || platform::LowerCase(m_pCurrent->strDigest) != digest) {
    m_nLastError = -60;
    Note(fmt::format("[{}] - digest mismatch", target.filename().string()));
    return false;
  }
  // The old file stays until the new one is complete beside it.
  fs::path temporary = target;
  // In the target's own folder, so the rename stays within one file system and replaces the old
  // file in one step.
  temporary += ".part";
  const int result = zvkupdate::buffer_uncompress(static_cast<int>(m_receiveBuffer.size()),
                                                  temporary, m_receiveBuffer.data());
  m_nLastError = result;
  std::error_code error;
  if (result != 1) {
    Note(fmt::format("[{}] - buffer_uncompress [{}]", target.filename().string(), result));
    fs::remove(temporary, error);
    return false;
  }
  fs::rename(temporary, target, error);
  if (error) {
    // Stored and logged before the remove below reuses the error variable. For example, error 13
    // is kept as 130.
    m_nLastError = error.value() * 10;
    Note(fmt::format("[{}] - DeleteCompressFile [{}]", target.filename().string(), error.value()));
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

// Ends the current file, written or not, and moves the run on. It must run once per file, because
// it raises the done counters and triggers the next request.
void CVerDownAgent::FinishFile(bool written) {
  const std::u16string name = m_pCurrent ? m_pCurrent->strName : m_header.strName;
  // The count goes to 1 and no higher, so m_strFailedFile keeps the name of the first failure in
  // the run.
  if (!written && m_nFailureCount == 0) {
    m_strFailedFile = name;
    ZvkDebugOutput(fmt::format("File Received - [{}][UnCompress Error - {}]",
                               platform::Utf16ToUtf8(name), m_nLastError));
    m_nFailureCount = 1;
    m_bFailure = 1;
  } else {
    ZvkDebugOutput(fmt::format("File Received - [{}]", platform::Utf16ToUtf8(name)));
  }
  m_receiveBuffer.clear();
  m_receiveBuffer.shrink_to_fit();
  // The listed size is added for failed files too, so the progress still reaches the queued total.
  m_nDoneBytes += m_nListedSize;
  // Sent before the count goes up, so this message still carries the number of files finished
  // earlier.
  PostProgress();
  ++m_nDoneCount;
  // Must come last: it may request the next file, which replaces m_pCurrent and m_nListedSize.
  NextStep();
}

void CVerDownAgent::NextStep() {
  if (!m_queue.empty()) {
    RequestNextFile();
    return;
  }
  // The run is over; replies that still arrive for the last file find no current file and are
  // ignored.
  m_pCurrent.reset();
  if (m_nBakCount > 0) {
    PostToOwner(zvkupdate::kMsgNeedToRestart, 0, 0);
    return;
  }
  if (m_nFailureCount > 0) {
    ++m_nFinishWithFailure;
    // The first failing run since Stop finishes with 1, each later one with 999 and the failure
    // flag as lParam.
    if (m_nFinishWithFailure == 1)
      PostToOwner(zvkupdate::kMsgDownloadFinished, 1, 0);
    else
      PostToOwner(zvkupdate::kMsgDownloadFinished, 999, m_bFailure);
    return;
  }
  PostToOwner(zvkupdate::kMsgDownloadFinished, 0, m_nFinishParam);
}

void CVerDownAgent::PostProgress() {
  m_progress.nDoneCount = m_nDoneCount;
  m_progress.strFileName = m_header.strName;
  m_progress.nFileSize = m_header.nTotalSize;
  m_progress.nReceived = m_nReceived;
  m_progress.nDoneBytes = static_cast<int32_t>(m_nDoneBytes);
  // A copy travels with the message: the record changes before it is read.
  if (m_hOwner != nullptr)
    platform::PostMessage(m_hOwner, zvkupdate::kMsgDownloadProgress, 0, 0,
                          std::make_unique<platform::PayloadOf<TDownProgress>>(m_progress));
}

// Without an owner window the message is dropped, and the run itself goes on.
void CVerDownAgent::PostToOwner(platform::UINT msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) {
  if (m_hOwner != nullptr) platform::PostMessage(m_hOwner, msg, wParam, lParam);
}

void CVerDownAgent::Note(const std::string& utf8) {
  if (m_pNetMng) m_pNetMng->WriteNetLog(std::string_view(utf8));
}
