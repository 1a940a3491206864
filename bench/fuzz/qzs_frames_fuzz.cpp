// libFuzzer target of the session library's receive path: the input is cut into reads for the
// frame cutter of a TR or a real-time channel (first byte), and every frame it queues goes
// through the controller's window: system packets, inflation, decryption and routing.
#include <cstddef>
#include <cstdint>

#include "platform/message_loop.h"
#include "session/decoders/auto_net_buffer.h"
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
  void ReceiveAUTONotify(CZvkAUTONetBuffer*) override {}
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Receiver* receiver = new Receiver();
  if (size < 2) return 0;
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
