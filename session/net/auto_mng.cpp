/*
 * Keeps the table of who listens to which record id and code, tells the server about changes to
 * it, and hands decoded records to the listeners. RegistAuto and UnRegistAuto edit the table in
 * m_slots and send a request only when a code gains its first listener or loses its last.
 * ParseData cuts a received frame into records and puts the decoded objects into the queue or the
 * store; ReceiveAUTONotify takes one such object and looks up its listeners by key. When a
 * particular session frame arrives, ReceiveNotify sends the whole table to the server again.
 */
#include "session/net/auto_mng.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "platform/text.h"
#include "session/decoders/auto_net_buffer.h"
#include "session/net/buffer_queue.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/packet.h"

namespace zvkauto {

// The constructor gives slot i the id at position i, so this order is also the order in which
// codes are registered again. An id that is not listed here cannot be registered.
const std::array<uint8_t, kSlotCount> kSlotIds = {
    0x11, 0x12, 0x13, 0xA0, 0xA3, 0xA6, 0xB0, 0xB3, 0xB6, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A,
    0x1B, 0x20, 0x21, 0x22, 0x24, 0x27, 0x28, 0x31, 0x32, 0x33, 0x34, 0x35, 0x41, 0x42, 0x43, 0x44,
    0x45, 0x49, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5E, 0x5F,
    0x60, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x61, 0x62, 0x63, 0x64, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x81, 0x86, 0x87, 0x6F, 0x7F, 0x80, 0x3A, 0x3B, 0x3C,
    0x3D, 0x3E, 0x3F, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x47, 0x48, 0x40, 0x4F, 0x36, 0x37};

namespace {

// This cap matters for ids without a code length; the positive lengths in the table end at 32 and
// cut the text further.
constexpr size_t kMaxAnsiCode = 63;
constexpr size_t kShortKey = 12;
constexpr size_t kLongKey = 32;
constexpr size_t kStoreKey = 8;

// Ids that no set call names stay at kNoCodeLength, while 0 marks an id known to have no code.
// Registration treats both alike, as having no code, so a new id that takes codes needs its length
// here as well as a place in kSlotIds.
constexpr std::array<int8_t, 256> kCodeLengths = [] {
  std::array<int8_t, 256> table{};
  table.fill(kNoCodeLength);
  const auto set = [&table](std::initializer_list<int> ids, int length) {
    for (int id : ids) table[static_cast<size_t>(id)] = static_cast<int8_t>(length);
  };
  // 0x6D has a class but no length of its own: it is code-less like its neighbour 0x6E.
  set({0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73,
       0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7F, 0x80, 0x81, 0x86, 0x87},
      0);
  set({0x20, 0x55}, 3);
  set({0x15, 0x18, 0x19, 0x1B, 0x49}, 4);
  set({0x14, 0x34, 0x43, 0x45, 0x58}, 5);
  set({0x11, 0x12, 0x13, 0x16, 0x17, 0x1A, 0x21, 0x22, 0x24, 0x27, 0x28,
       0x31, 0x32, 0x33, 0x35, 0xA0, 0xA3, 0xA6, 0xB0, 0xB3, 0xB6},
      6);
  set({0x41, 0x42, 0x44, 0x51, 0x52, 0x53, 0x54, 0x56, 0x57, 0x59}, 8);
  set({0x5A, 0x5B, 0x5C, 0x5E, 0x5F}, 9);
  set({0x60, 0x6A}, 10);
  set({0x6B, 0x6C}, 11);
  set({0x36, 0x37, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F}, 12);
  set({0x61, 0x62, 0x63, 0x64}, 32);
  return table;
}();

bool PadsWithBlanks(int autoId) {
  switch (autoId) {
    case 0x36:
    case 0x37:
    case 0x47:
    case 0x48:
    case 0x60:
      return true;
    default:
      return (autoId >= 0x4A && autoId <= 0x4F) || (autoId >= 0x61 && autoId <= 0x64);
  }
}

}  // namespace

int CodeLength(int autoId) {
  if (autoId < 0 || autoId > 255) return kNoCodeLength;
  return kCodeLengths[static_cast<size_t>(autoId)];
}

// Gives the fixed-width form used both as table key and on the wire, cut or filled at the end.
// With id 0x20, of length 3, "7" becomes 700 and 12345 becomes 123; with id 0x60, "ABC" is
// followed by seven blanks.
std::string BringToCodeLength(int autoId, std::u16string_view code) {
  std::string ansi = platform::Utf16ToCp949(code);
  if (ansi.size() > kMaxAnsiCode) ansi.resize(kMaxAnsiCode);
  const int length = CodeLength(autoId);
  if (length <= 0) return ansi;
  ansi.resize(static_cast<size_t>(length), PadsWithBlanks(autoId) ? ' ' : '0');
  return ansi;
}

// The body is the kind, the id, a little-endian 32-bit count and then the codes back to back. No
// separators are written, so codes must already have the id's fixed length: two codes of 6 bytes
// make a body of 18.
std::vector<uint8_t> MakeRegistPacket(int kind, int autoId, const std::vector<std::string>& codes) {
  std::vector<uint8_t> body(6);
  body[0] = static_cast<uint8_t>(kind);
  body[1] = static_cast<uint8_t>(autoId);
  zvknet::WriteLe32(body.data() + 2, static_cast<uint32_t>(codes.size()));
  for (const std::string& code : codes) body.insert(body.end(), code.begin(), code.end());
  return body;
}

}  // namespace zvkauto

namespace {

// ParseData declines all three pairs; ReceiveNotify acts on the first alone.
bool IsSessionFrame(uint16_t high, uint16_t low) {
  return (high == 0x7FF8 && low == 0) || (high == 0x7FFE && low == 0x7FFE) ||
         (high == 0x7FEC && low == 0);
}

std::string JoinCodes(const std::vector<std::u16string>& codes) {
  std::string text;
  for (const std::u16string& code : codes) {
    text += platform::Utf16ToUtf8(code);
    text += ';';
  }
  return text;
}

}  // namespace

// Slot ids are filled in before the object hands itself out as parser 0. Without a controller the
// table still works, but nothing is logged or sent.
CZvkAUTOMng::CZvkAUTOMng() : m_pNetMngCtrl(CZvkNetMngCtrlEx::m_pNetMngCtrl) {
  for (size_t i = 0; i < m_slots.size(); ++i) m_slots[i].autoId = zvkauto::kSlotIds[i];
  if (m_pNetMngCtrl != nullptr) m_pNetMngCtrl->SetParser(0, this);
}

// Gives back the references that ReceiveAUTONotify took for the newest objects.
CZvkAUTOMng::~CZvkAUTOMng() {
  for (CZvkAUTONetBuffer*& object : m_newest) {
    if (object != nullptr) object->Release();
    object = nullptr;
  }
}

void CZvkAUTOMng::Log(std::string_view utf8) {
  if (m_pNetMngCtrl != nullptr) m_pNetMngCtrl->WriteNetLog(utf8);
}

CZvkAUTOMng::Slot* CZvkAUTOMng::FindSlot(int autoId) {
  for (Slot& slot : m_slots)
    if (slot.autoId == autoId) return &slot;
  return nullptr;
}

const CZvkAUTOMng::Slot* CZvkAUTOMng::FindSlot(int autoId) const {
  return const_cast<CZvkAUTOMng*>(this)->FindSlot(autoId);
}

// The pointer leads into slot.records and is good only until a record is added or erased there.
CZvkAUTOMng::CodeRecord* CZvkAUTOMng::FindRecord(Slot& slot, std::string_view key) {
  for (CodeRecord& record : slot.records)
    if (record.key == key) return &record;
  return nullptr;
}

// A new record starts without parsers, and the caller has to add one: a record with an empty list
// would still be registered again later.
CZvkAUTOMng::CodeRecord& CZvkAUTOMng::FindOrCreateRecord(Slot& slot, std::string_view key) {
  if (CodeRecord* record = FindRecord(slot, key)) return *record;
  return slot.records.emplace_back(CodeRecord{std::string(key), {}});
}

// Answers 0 when there is nothing to send or no controller, which callers that check the result
// take as failure.
int CZvkAUTOMng::SendRegist(int kind, int autoId, const std::vector<std::string>& keys) {
  if (keys.empty() || m_pNetMngCtrl == nullptr) return 0;
  const std::vector<uint8_t> body = zvkauto::MakeRegistPacket(kind, autoId, keys);
  return m_pNetMngCtrl->SendRequest(zvknet::kTrRealRegist, 0,
                                    reinterpret_cast<const char*>(body.data()),
                                    static_cast<int>(body.size()));
}

// Answers 1 on success and 0 for an unknown id, an empty code or a failed send. The table is
// changed before anything is sent.
int CZvkAUTOMng::RegistAuto(int autoId, const std::vector<std::u16string>* codes,
                            IZvkNetParserEx* parser) {
  Slot* slot = FindSlot(autoId);
  if (slot == nullptr) {
    Log(fmt::format("[RegistAuto] 1. Fail Find Auto ID ({})", autoId));
    return 0;
  }
  const int length = zvkauto::CodeLength(autoId);
  // The original codes serve the log line, the fixed-length keys the packet.
  std::vector<std::u16string> added;
  std::vector<std::string> keys;
  bool failed = false;
  // Without codes, or for an id that has none, the parser goes under kNoCodeKey and the server is
  // not told.
  if (codes != nullptr && length > 0) {
    for (const std::u16string& code : *codes) {
      if (code.empty()) {
        Log("[RegistAuto] 2. 종목변환 오류");
        failed = true;
        break;
      }
      const std::string key = zvkauto::BringToCodeLength(autoId, code);
      CodeRecord& record = FindOrCreateRecord(*slot, key);
      // A parser is listed once per key, so it is not told twice. Different codes can meet here:
      // "7" and "70" both become 700 under id 0x20.
      if (std::find(record.parsers.begin(), record.parsers.end(), parser) != record.parsers.end())
        continue;
      record.parsers.push_back(parser);
      // One parser after the insertion means the key had none before, so the server must start
      // streaming it.
      if (record.parsers.size() == 1) {
        added.push_back(code);
        keys.push_back(key);
      }
    }
  } else {
    CodeRecord& record = FindOrCreateRecord(*slot, zvkauto::kNoCodeKey);
    if (std::find(record.parsers.begin(), record.parsers.end(), parser) == record.parsers.end())
      record.parsers.push_back(parser);
  }
  // The codes recorded before a failing one still reach the server, which would otherwise not
  // stream what their listeners now wait for.
  if (!keys.empty()) {
    // Being offline counts as success because the entries stay in the table, from which
    // RegisterEverythingAgain can send them later.
    if (m_pNetMngCtrl == nullptr || !m_pNetMngCtrl->IsTrConnected()) {
      Log("[REGIST] 7. 서버와 연결 안되어 있음(return TRUE)");
      return failed ? 0 : 1;
    }
    Log(fmt::format("5. REGIST(S) : (0x{:x}) - {}", autoId, JoinCodes(added)));
    if (SendRegist(zvkauto::kRegister, autoId, keys) == 0) {
      Log("[REGIST] 6. 등록정보 Send 실패");
      return 0;
    }
  }
  return failed ? 0 : 1;
}

// Undoes RegistAuto. Removing a parser that a record does not list changes nothing and is no
// failure, but a missing record is.
int CZvkAUTOMng::UnRegistAuto(int autoId, const std::vector<std::u16string>* codes,
                              IZvkNetParserEx* parser) {
  Slot* slot = FindSlot(autoId);
  if (slot == nullptr) return 0;
  const int length = zvkauto::CodeLength(autoId);
  const auto removeParser = [parser](CodeRecord& record) {
    record.parsers.erase(std::remove(record.parsers.begin(), record.parsers.end(), parser),
                         record.parsers.end());
  };
  if (codes == nullptr || length <= 0) {
    CodeRecord* record = FindRecord(*slot, zvkauto::kNoCodeKey);
    if (record == nullptr) return 0;
    removeParser(*record);
    // The pointer is turned into an index for erase and is dead afterwards. Dropping empty records
    // keeps them out of a later registration.
    if (record->parsers.empty())
      slot->records.erase(slot->records.begin() + (record - slot->records.data()));
    return 1;
  }
  std::vector<std::string> keys;
  bool failed = false;
  for (const std::u16string& code : *codes) {
    if (code.empty()) {
      failed = true;
      break;
    }
    // The code must be shaped as it was at registration, or the record would not be found.
    const std::string key = zvkauto::BringToCodeLength(autoId, code);
    CodeRecord* record = FindRecord(*slot, key);
    if (record == nullptr) {
      failed = true;
      break;
    }
    removeParser(*record);
    if (record->parsers.empty()) {
      slot->records.erase(slot->records.begin() + (record - slot->records.data()));
      keys.push_back(key);
    }
  }
  // Codes whose last listener went before the unknown one are deregistered all the same: the
  // server would otherwise keep streaming them to nobody.
  if (!keys.empty() && m_pNetMngCtrl != nullptr && m_pNetMngCtrl->IsTrConnected()) {
    // Offline this step is skipped without failing: the keys have already left the table and will
    // not be registered again.
    if (SendRegist(zvkauto::kDeregister, autoId, keys) == 0) return 0;
  }
  return failed ? 0 : 1;
}

// Walks the records of one frame. Each starts with its little-endian 32-bit length, which counts
// the record's own header, then the marker at byte 4, the id at byte 5 and the key from byte 6.
// The answer combines kToQueue and kToStore when a frame feeds both.
intptr_t CZvkAUTOMng::ParseData(char* data, int length, void* context) {
  if (data == nullptr || length <= 0) return kNotTaken;
  const auto* frame = reinterpret_cast<const uint8_t*>(data);
  // The two words are read only if the frame reaches that far, and count as 0 otherwise.
  const uint16_t high = length >= 6 ? zvknet::ReadLe16(frame + 4) : 0;
  const uint16_t low = length >= 8 ? zvknet::ReadLe16(frame + 6) : 0;
  if (IsSessionFrame(high, low)) return kNotTaken;
  auto* receive = static_cast<ZvkReceiveContext*>(context);
  if (receive == nullptr || receive->pQueue == nullptr || receive->pStore == nullptr)
    return kNotTaken;

  const int count = length >= zvknet::kHeaderSize ? zvknet::ReadLe16(frame + 14) : 0;
  intptr_t result = kNotTaken;
  int at = zvknet::kHeaderSize;
  for (int r = 0; r < count; ++r) {
    const int left = length - at;
    if (left < 4) return kNotTaken;
    const auto recordLength = static_cast<int32_t>(zvknet::ReadLe32(frame + at));
    // The order matters: left < 5 is tested before the marker byte is read, and the full header is
    // checked before the key is copied. A positive length no greater than what is left makes the
    // walk advance and stay inside the frame.
    if (recordLength <= 0 || left < 5 || frame[at + 4] != zvkauto::kRecordMarker ||
        left < zvkauto::kRecordHeader || recordLength > left)
      return kNotTaken;
    const int autoId = frame[at + 5];
    CZvkAUTONetBuffer* object = CreateAUTONetBuffer(autoId);
    // A record whose id has no decoder is stepped over by its length, and the rest of the frame is
    // still read.
    if (object == nullptr) {
      at += recordLength;
      continue;
    }
    object->AddRef();
    object->m_nKind = 0;
    // Ids 0x61 to 0x64 have codes of 32 bytes and so a wider key field. The copy adds no
    // terminator, hence the next assignment.
    const size_t keyLength =
        autoId >= 0x61 && autoId <= 0x64 ? zvkauto::kLongKey : zvkauto::kShortKey;
    std::memcpy(object->m_szKeyCode, frame + at + 6, keyLength);
    object->m_szKeyCode[keyLength] = '\0';
    object->SetData(frame + at + zvkauto::kRecordHeader, recordLength - zvkauto::kRecordHeader);
    object->Parse();
    if (autoId == zvkauto::kConflatedAutoId) {
      // At most 8 bytes of the key name the object in the store, fewer if a zero comes earlier.
      const size_t keyChars = strnlen(object->m_szKeyCode, zvkauto::kStoreKey);
      receive->pStore->Put(std::string(object->m_szKeyCode, keyChars), object);
      result |= kToStore;
    } else {
      receive->pQueue->AddTail(object);
      result |= kToQueue;
    }
    at += recordLength;
  }
  return result;
}

void CZvkAUTOMng::ReceiveAUTONotify(CZvkAUTONetBuffer* object) {
  if (object == nullptr) return;
  const int autoId = object->GetAutoType();
  const int length = zvkauto::CodeLength(autoId);
  // Cuts the key field down to the code: for an id of length 6, the last 6 of the 12 copied bytes
  // are dropped. Length 0 leaves an empty key.
  if (length >= 0 && length < static_cast<int>(sizeof(object->m_szKeyCode)))
    object->m_szKeyCode[length] = '\0';
  if (autoId >= 0 && autoId < static_cast<int>(m_newest.size())) {
    // The new reference is taken before the old one is released, so an object delivered twice in a
    // row survives. This happens even for ids without a slot.
    object->AddRef();
    CZvkAUTONetBuffer*& newest = m_newest[static_cast<size_t>(autoId)];
    if (newest != nullptr) newest->Release();
    newest = object;
  }
  Slot* slot = FindSlot(autoId);
  if (slot == nullptr) return;
  // A parser may deregister while it is told: walk copies, not the live tables.
  if (length != 0 && autoId != zvkauto::kBroadcastAutoId) {
    // 33 covers the longest key, 32 bytes, and its terminator.
    const std::string_view key(object->m_szKeyCode, strnlen(object->m_szKeyCode, 33));
    for (const CodeRecord& record : slot->records) {
      if (record.key.compare(0, static_cast<size_t>(std::max(length, 0)), key, 0,
                             static_cast<size_t>(std::max(length, 0))) != 0)
        continue;
      const std::vector<IZvkNetParserEx*> parsers = record.parsers;
      for (IZvkNetParserEx* parser : parsers) parser->ReceiveAUTONotify(object);
      // Keys are unique within a slot, so the search ends at the first match.
      return;
    }
    return;
  }
  // Code-less ids and the broadcast id go to the parsers of all records in the slot, whatever the
  // key. A parser listed in two records is told twice.
  std::vector<IZvkNetParserEx*> everyone;
  for (const CodeRecord& record : slot->records)
    everyone.insert(everyone.end(), record.parsers.begin(), record.parsers.end());
  for (IZvkNetParserEx* parser : everyone) parser->ReceiveAUTONotify(object);
}

// Reacts only to the pair 0x7FF8 and 0, which takes 8 bytes to read. The same bytes go to the
// real-time connection if it is up, and the registrations follow in either case.
void CZvkAUTOMng::ReceiveNotify(CZvkNetBufferEx* buffer) {
  if (buffer == nullptr || buffer->m_pData == nullptr || buffer->m_nLength < 8) return;
  const uint16_t high = zvknet::ReadLe16(buffer->m_pData + 4);
  const uint16_t low = zvknet::ReadLe16(buffer->m_pData + 6);
  if (high != 0x7FF8 || low != 0 || m_pNetMngCtrl == nullptr) return;
  if (m_pNetMngCtrl->IsRealtimeConnected())
    m_pNetMngCtrl->SendRealtime(buffer->m_pData, buffer->m_nLength);
  RegisterEverythingAgain();
}

void CZvkAUTOMng::RegisterEverythingAgain() {
  for (const Slot& slot : m_slots) {
    // Slots without a code length are passed over, as RegistAuto sends nothing for them either.
    // The others get one packet per id with all their keys.
    if (zvkauto::CodeLength(slot.autoId) <= 0 || slot.records.empty()) continue;
    std::vector<std::string> keys;
    keys.reserve(slot.records.size());
    for (const CodeRecord& record : slot.records) keys.push_back(record.key);
    SendRegist(zvkauto::kRegister, slot.autoId, keys);
  }
}

// The reference belongs to m_newest, and the next object of the same id releases it; a caller that
// keeps the pointer longer needs its own AddRef.
CZvkAUTONetBuffer* CZvkAUTOMng::NewestObject(int autoId) const {
  if (autoId < 0 || autoId >= static_cast<int>(m_newest.size())) return nullptr;
  return m_newest[static_cast<size_t>(autoId)];
}

// Expects the key in its stored, fixed-length form, as BringToCodeLength makes it. The answer is a
// copy, so later registrations do not alter it.
std::vector<IZvkNetParserEx*> CZvkAUTOMng::Listeners(int autoId, std::string_view key) const {
  const Slot* slot = FindSlot(autoId);
  if (slot == nullptr) return {};
  for (const CodeRecord& record : slot->records)
    if (record.key == key) return record.parsers;
  return {};
}

// Keys come in the order in which their records were created, since erasing keeps the order of the
// rest.
std::vector<std::string> CZvkAUTOMng::Keys(int autoId) const {
  std::vector<std::string> keys;
  if (const Slot* slot = FindSlot(autoId))
    for (const CodeRecord& record : slot->records) keys.push_back(record.key);
  return keys;
}
