#pragma once
// CZvkAUTOMng: the real-time (AUTO) feeds of one session. It keeps, per AUTO id, the codes
// registered with the server and the parsers listening to each; sends the registration packets
// through the session controller; decodes every real-time frame record by record on the receive
// thread; and hands each decoded object on the window thread to the listeners of its code.
// ParseData touches only new objects, the buffer queue and the latest-value store (under the
// queue's lock); everything else runs on the controller's window thread. Parsers are not owned.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/net/parser.h"

class CZvkNetMngCtrlEx;

namespace zvkauto {

inline constexpr int kSlotCount = 94;
inline constexpr int kNoCodeLength = -1;
// The key of the one record of an AUTO id without codes.
inline constexpr char kNoCodeKey[] = "0000";
inline constexpr int kRegister = 3;
inline constexpr int kDeregister = 4;
inline constexpr int kRecordHeader = 38;
inline constexpr uint8_t kRecordMarker = 9;
inline constexpr int kConflatedAutoId = 0x42;
inline constexpr int kBroadcastAutoId = 0x1B;

// The AUTO ids with a slot, in slot order.
extern const std::array<uint8_t, kSlotCount> kSlotIds;

// Characters of a code of the AUTO id in registrations and keys; kNoCodeLength when it has none.
int CodeLength(int autoId);
// The ANSI code brought to the code length of the AUTO id: cut, or padded with blanks or '0'.
std::string BringToCodeLength(int autoId, std::u16string_view code);
// The registration body: kind, AUTO id, count, then the codes (each already brought to length).
std::vector<uint8_t> MakeRegistPacket(int kind, int autoId, const std::vector<std::string>& codes);

}  // namespace zvkauto

class CZvkAUTOMng final : public IZvkNetParserEx {
 public:
  // Binds to CZvkNetMngCtrlEx::m_pNetMngCtrl and registers under window id 0 when it is set.
  CZvkAUTOMng();
  // Releases the newest objects; tells neither the server nor the controller, so the controller's
  // channels (whose receive threads call ParseData) must be closed first.
  ~CZvkAUTOMng();
  CZvkAUTOMng(const CZvkAUTOMng&) = delete;
  CZvkAUTOMng& operator=(const CZvkAUTOMng&) = delete;

  // `codes` null: the AUTO id's one code-less record. 1 success, 0 failure.
  int RegistAuto(int autoId, const std::vector<std::u16string>* codes, IZvkNetParserEx* parser);
  int UnRegistAuto(int autoId, const std::vector<std::u16string>* codes, IZvkNetParserEx* parser);

  intptr_t ParseData(char* data, int length, void* context) override;
  void ReceiveNotify(CZvkNetBufferEx* buffer) override;
  void ReceiveAUTONotify(CZvkAUTONetBuffer* object) override;
  void OnApiConnect(int) override {}
  void ReceiveSpecialInfo(int) override {}
  void ReceiveSpecialInfo2(int, int, int) override {}

  CZvkNetMngCtrlEx* NetMngCtrl() const { return m_pNetMngCtrl; }
  // The newest delivered object of the AUTO id (no reference added), or null.
  CZvkAUTONetBuffer* NewestObject(int autoId) const;
  // The listeners of a key of the AUTO id's slot (empty when there is none).
  std::vector<IZvkNetParserEx*> Listeners(int autoId, std::string_view key) const;
  // The keys of the AUTO id's slot in table order.
  std::vector<std::string> Keys(int autoId) const;

 private:
  struct CodeRecord {
    std::string key;
    std::vector<IZvkNetParserEx*> parsers;
  };
  struct Slot {
    int autoId = 0;
    std::vector<CodeRecord> records;
  };

  Slot* FindSlot(int autoId);
  const Slot* FindSlot(int autoId) const;
  static CodeRecord* FindRecord(Slot& slot, std::string_view key);
  static CodeRecord& FindOrCreateRecord(Slot& slot, std::string_view key);
  // Sends one registration body of the slot's keys; 1, or 0 when there is nothing or it fails.
  int SendRegist(int kind, int autoId, const std::vector<std::string>& keys);
  void RegisterEverythingAgain();
  void Log(std::string_view utf8);

  CZvkNetMngCtrlEx* m_pNetMngCtrl = nullptr;
  std::array<CZvkAUTONetBuffer*, 256> m_newest{};
  std::array<Slot, zvkauto::kSlotCount> m_slots;
};
