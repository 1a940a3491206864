// libFuzzer target of the session library's receive path: the input is cut into reads for the
// frame cutter of a TR or a real-time channel (first byte), and every frame it queues goes
// through the controller's window: system packets, inflation, decryption and routing. With bit 1
// of the first byte the rest is one whole real-time frame for the real-time manager: its record
// walk, the decoders, and the delivery of every object to the listeners of its key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_loop.h"
#include "session/decoders/auto_net_buffer.h"
#include "session/net/auto_mng.h"
#include "session/net/buffer_queue.h"
#include "session/net/net_data_queue.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/parser.h"
#include "session/net_buffer.h"

namespace {

class ReadingParser : public IZvkNetParserEx {
 public:
  intptr_t ParseData(char* data, int length, void*) override {
    // The frame is the cutter's: every byte of it is readable.
    for (int i = 0; i < length; ++i) sum += static_cast<uint8_t>(data[i]);
    return kNotTaken;
  }
  void ReceiveNotify(CZvkNetBufferEx* buffer) override {
    std::u16string text;
    buffer->GetReplyMessage(text);
    buffer->GetReplyMessage2(text);
    buffer->m_nCursor = buffer->m_nHeaderSize;
    while (buffer->ReadBytes(1) != nullptr) ++sum;
  }
  void ReceiveAUTONotify(CZvkAUTONetBuffer* object) override {
    sum += static_cast<unsigned>(object->GetLong(0, 0, -1));
    const char16_t* text = object->GetText(0, 0, -1);
    while (text != nullptr && *text != 0) sum += *text++;
  }
  void OnApiConnect(int) override {}
  void ReceiveSpecialInfo(int code) override { sum += static_cast<unsigned>(code); }
  void ReceiveSpecialInfo2(int code, int first, int second) override {
    sum += static_cast<unsigned>(code + first + second);
  }
  unsigned sum = 0;
};

struct Receiver {
  Receiver() {
    // A protocol that cannot open makes the window and nothing else.
    controller.Connect("127.0.0.1", 1, 9, "", 0, 1, 1);
    controller.SetNotifyParser(&parser);
    for (int id : {0, 1, 2, 3, 5}) controller.SetParser(id, &parser);
  }
  platform::MessageLoop loop;
  CZvkNetMngCtrlEx controller;
  ReadingParser parser;
  std::atomic<IZvkNetParserEx*> slot{&parser};
};

// A manager bound to no controller, with listeners that every record of their AUTO ids reaches.
struct RealtimeReceiver {
  RealtimeReceiver() {
    for (int autoId : {0x1B, 0x74, 0x3A}) manager.RegistAuto(autoId, nullptr, &parser);
    const std::vector<std::u16string> codes{u"000000", u"00000000"};
    for (int autoId : {0x11, 0x42}) manager.RegistAuto(autoId, &codes, &parser);
  }
  CZvkAUTOMng manager;
  ReadingParser parser;
};

void WalkRealtimeFrame(const uint8_t* data, size_t size) {
  static RealtimeReceiver* receiver = new RealtimeReceiver();
  std::vector<char> frame(data, data + size);  // the walk may read to the last byte, no further
  CZvkNetBufferQueueEx queue;
  ZvkLatestValueStore store(queue);
  ZvkReceiveContext context{&queue, &store, &store};
  receiver->manager.ParseData(frame.data(), static_cast<int>(frame.size()), &context);
  while (CZvkNetBufferEx* buffer = queue.RemoveHead()) {
    receiver->manager.ReceiveAUTONotify(static_cast<CZvkAUTONetBuffer*>(buffer));
    buffer->Release();
  }
  for (CZvkAUTONetBuffer* object : store.TakePending()) {
    receiver->manager.ReceiveAUTONotify(object);
    object->Release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  if (data[0] & 2) {
    WalkRealtimeFrame(data + 1, size - 1);
    return 0;
  }
  static Receiver* receiver = new Receiver();
  CZvkNetDataQueueEx ring(1 << 16);  // small, so that the input reaches the ring's end
  if (!ring.Allocate()) return 0;
  ring.Configure(receiver->controller.GetSafeHwnd(), &receiver->controller.BufferQueue(),
                 &receiver->controller.LatestValueStore(), &receiver->slot, data[0] & 1);
  const size_t segment = 1 + data[1] % 64 * 32;
  for (size_t at = 2; at < size; at += segment)
    ring.Receive(data + at, static_cast<int>(segment < size - at ? segment : size - at));
  receiver->loop.ProcessDue();
  return 0;
}
