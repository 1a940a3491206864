// TR replies from raw bytes to the parser: the cutter of the receive thread, the queue, the
// window's inflate and SEED decryption, against SEED decryption alone on the same ciphertext.
// Real-time frames of 0x11 and 0x42 records from raw bytes to their listeners: the cutter,
// inflation, the real-time manager's record walk and decoding, the queue and the latest-value
// store, and the delivery on the window's loop (its batch timer on the virtual clock).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <memory>
#include <string>
#include <cstring>
#include <random>
#include <vector>

#include "platform/message_loop.h"
#include "session/decoders/auto_net_buffer.h"
#include "session/net/auto_mng.h"
#include "session/net/config.h"
#include "session/net/net_data_queue.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/parser.h"
#include "session/net_buffer.h"
#include "standins/issacweb/issacweb.h"
#include "testing/peers/brokerserver/broker_server.h"
#include "testing/virtual_loop.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tavu_testing::LoopbackBrokerServer;

class CountingParser : public IZvkNetParserEx {
 public:
  intptr_t ParseData(char*, int, void*) override { return kNotTaken; }
  void ReceiveNotify(CZvkNetBufferEx* buffer) override { bytes += buffer->m_nLength; }
  void ReceiveAUTONotify(CZvkAUTONetBuffer*) override {}
  void OnApiConnect(int) override {}
  void ReceiveSpecialInfo(int) override {}
  void ReceiveSpecialInfo2(int, int, int) override {}
  int64_t bytes = 0;
};

// A controller with its window and a session key, and the reply frames sealed with that key.
struct Fixture {
  explicit Fixture(size_t bodySize) {
    NetConfig().rsaPublicKey = LoopbackBrokerServer::TestPublicKey();
    // A protocol that cannot open makes the window and nothing else.
    controller.Connect("127.0.0.1", 1, 9, "", 0, 1, 1);
    controller.SetParser(5, &parser);
    std::vector<uint8_t> packet;
    const uint8_t seed[] = "session key";
    controller.BuildPacket(760024, 5, seed, sizeof(seed), 0, true, false, packet);
    Bytes plain;
    LoopbackBrokerServer::UnwrapHybrid(Bytes(packet.begin() + 16, packet.end()), key, plain);

    std::mt19937 random(7);
    Bytes body(bodySize);
    for (auto& b : body) b = static_cast<uint8_t>('0' + random() % 40);
    cipher.resize(body.size() + 32);
    cipher.resize(static_cast<size_t>(issacweb_encrypt(
        reinterpret_cast<char*>(cipher.data()), reinterpret_cast<const char*>(body.data()),
        static_cast<int>(body.size()), reinterpret_cast<const char*>(key.data()))));
    uLongf size = compressBound(static_cast<uLong>(cipher.size()));
    Bytes packed(size);
    compress(packed.data(), &size, cipher.data(), static_cast<uLong>(cipher.size()));
    packed.resize(size);
    frame = LoopbackBrokerServer::Frame(760, 24, 5, 0xC0, packed);

    ring.Allocate();
    ring.Configure(controller.GetSafeHwnd(), &controller.BufferQueue(),
                   &controller.LatestValueStore(), &realtimeParser, 1);
  }

  platform::MessageLoop loop;
  CZvkNetMngCtrlEx controller;
  CountingParser parser;
  std::atomic<IZvkNetParserEx*> realtimeParser{nullptr};
  CZvkNetDataQueueEx ring;
  std::array<uint8_t, 16> key{};
  Bytes cipher;
  Bytes frame;
};

void BM_ReceiveReply(benchmark::State& state) {
  Fixture fixture(static_cast<size_t>(state.range(0)));
  // Steady state: the ring has gone round once, so its pages are in memory.
  for (size_t fed = 0; fed < CZvkNetDataQueueEx::kRingSize + fixture.frame.size();
       fed += fixture.frame.size()) {
    fixture.ring.Receive(fixture.frame.data(), static_cast<int>(fixture.frame.size()));
    fixture.loop.ProcessDue();
  }
  fixture.parser.bytes = 0;
  for (auto _ : state) {
    fixture.ring.Receive(fixture.frame.data(), static_cast<int>(fixture.frame.size()));
    fixture.loop.ProcessDue();
  }
  if (fixture.parser.bytes == 0) state.SkipWithError("no reply reached the parser");
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_SeedDecryptAlone(benchmark::State& state) {
  Fixture fixture(static_cast<size_t>(state.range(0)));
  std::vector<char> out(fixture.cipher.size() + 300);
  for (auto _ : state) {
    benchmark::DoNotOptimize(issacweb_decrypt(out.data(),
                                              reinterpret_cast<const char*>(fixture.cipher.data()),
                                              static_cast<int>(fixture.cipher.size()),
                                              reinterpret_cast<const char*>(fixture.key.data())));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

class CountingListener : public CountingParser {
 public:
  void ReceiveAUTONotify(CZvkAUTONetBuffer* object) override {
    ++records;
    benchmark::DoNotOptimize(object->GetLong(1, 0, -1));
  }
  int64_t records = 0;
};

constexpr int kRecordsPerKind = 3;

// A session controller with its real-time manager, listeners on every code of the frames, and
// one frame of three 0x11 and three 0x42 records (under the real-time frame limit), deflated
// or not.
struct RealtimeFixture {
  explicit RealtimeFixture(bool compress) {
    controller.Connect("127.0.0.1", 1, 9, "", 0, 1, 1);
    CZvkNetMngCtrlEx::m_pNetMngCtrl = &controller;
    manager = std::make_unique<CZvkAUTOMng>();
    CZvkNetMngCtrlEx::m_pNetMngCtrl = nullptr;
    realtimeParser.store(manager.get());
    std::vector<std::u16string> stocks, prices;
    std::vector<Bytes> records;
    std::mt19937 random(11);
    for (int i = 0; i < kRecordsPerKind; ++i) {
      const std::string stock = "00593" + std::to_string(i);
      const std::string price = "KR41010" + std::to_string(i);
      stocks.emplace_back(stock.begin(), stock.end());
      prices.emplace_back(price.begin(), price.end());
      Bytes body(148);
      for (auto& b : body) b = static_cast<uint8_t>('0' + random() % 10);
      records.push_back(LoopbackBrokerServer::RealtimeRecord(0x11, stock, body));
      body.resize(100);
      records.push_back(LoopbackBrokerServer::RealtimeRecord(0x42, price, body));
    }
    manager->RegistAuto(0x11, &stocks, &listener);
    manager->RegistAuto(0x42, &prices, &listener);
    frame = LoopbackBrokerServer::RealtimeFrameOf(records, compress);
    ring.Allocate();
    ring.Configure(controller.GetSafeHwnd(), &controller.BufferQueue(),
                   &controller.LatestValueStore(), &realtimeParser, 0);
  }
  ~RealtimeFixture() {
    controller.SetParser(0, nullptr);
    manager.reset();
  }

  tavu_testing::VirtualLoop loop;
  CZvkNetMngCtrlEx controller;
  std::unique_ptr<CZvkAUTOMng> manager;
  CountingListener listener;
  std::atomic<IZvkNetParserEx*> realtimeParser{nullptr};
  CZvkNetDataQueueEx ring;
  Bytes frame;
};

void BM_ReceiveRealtime(benchmark::State& state) {
  RealtimeFixture fixture(state.range(0) != 0);
  for (auto _ : state) {
    fixture.ring.Receive(fixture.frame.data(), static_cast<int>(fixture.frame.size()));
    fixture.loop.Advance(std::chrono::milliseconds(CZvkNetMngCtrlEx::kDispatchMs));
  }
  if (fixture.listener.records != state.iterations() * 2 * kRecordsPerKind)
    state.SkipWithError("not every record reached its listener");
  state.SetItemsProcessed(state.iterations() * 2 * kRecordsPerKind);
  state.SetLabel(state.range(0) != 0 ? "deflated" : "plain");
}

BENCHMARK(BM_ReceiveRealtime)->Arg(0)->Arg(1);
BENCHMARK(BM_ReceiveReply)->Arg(2048)->Arg(4096)->Arg(8192);
BENCHMARK(BM_SeedDecryptAlone)->Arg(2048)->Arg(4096)->Arg(8192);

}  // namespace
