// Three screening lists on screen (offscreen platform, 3,000 stocks) while their changes arrive in
// real time through the data account's MQTT client: a publisher on a connection of its own sends
// 1,000 item changes a second through a local mosquitto (400 to the supply/demand capture list,
// 400 to the chart capture list, 200 additions and removals to the change-rate rank), the client
// reads, parses and classifies each frame on the platform loop that runs inside Qt's, and the
// frame's change goes into its collection, whose views mark their rows; each view paints on its own
// timer. Every paint of the three viewports is stamped on the steady clock.
//
// BM_LiveSecond: one real second per iteration. Its time is the UI thread's CPU time; per list,
// "<list>_paints_per_s" and the change-to-paint latency (from a change's arrival to the end of
// the next paint of its list: "<list>_latency_ms" mean, "<list>_latency_max_ms"), "changes_per_s"
// what arrived. BM_LiveQuiet, the negative control, runs first: the same second with the
// publisher silent, where "paints" must stay 0 (its label says FAILED otherwise).

#include <benchmark/benchmark.h>

#include <mosquitto.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/client/mqtt_client.h"
#include "app/client/mqtt_client_base.h"
#include "app/client/my_protocols.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/stock_items.h"
#include "app/views/cr_rank_logic_vst.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/designs/stock_list_designs.h"
#include "app/views/sp_logic_vst.h"
#include "app/views/vp_logic_vst.h"
#include "bench/list_view_fixtures.h"
#include "platform/message_loop.h"
#include "platform/qt/loop_driver.h"
#include "platform/qt/virtual_tree.h"
#include "testing/mosquitto_broker.h"
#include "testing/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using list_view_bench::CodeOf;
using list_view_bench::SPLogicJA;
using list_view_bench::StockJA;

constexpr int kRows = 3000;
constexpr int kChangesPerSecond = 1000;
// Of every ten changes: four to the supply/demand list, four to the chart list, two to the rank.
constexpr int kPattern[10] = {0, 1, 0, 1, 2, 0, 1, 0, 1, 2};
// The rank list holds these many stocks; each change adds one or removes the one added
// kRankSize changes earlier, so that its size stays and every change shows.
constexpr int kRankSize = 200;
constexpr auto kSecond = 1000ms;
constexpr auto kConnectLimit = 5s;
constexpr auto kSettleLimit = 10s;
constexpr char kTopic[] = "CD";  // the data channel
// A frame of a DataId that no list keeps: it shows the subscription works, and changes nothing.
constexpr int kProbeDataId = 9999;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string ChangeFrame(int dataId, const std::string& itemId, TItemChangeType changeType,
                        const TJsonArray& itemJA) {
  const TJsonArray data =
      TJsonArray::array({dataId, itemId, static_cast<int>(changeType), itemJA});
  return TMyProtocols::ToText(
      TMyProtocols::NewCmdChannelPublishJA(ProtoChannel::kData, ProtoCmd::kDataItemChange, &data));
}

TJsonArray VPLogicJA(int i, int variant) {
  return TJsonArray::array({CodeOf(i), TJsonArray::array({1 + variant % 2, 0, 0, 0, 1})});
}

TJsonArray RankJA(int i) { return TJsonArray::array({CodeOf(i)}); }

// Stamps every paint of a viewport as it begins.
class PaintStamps final : public QObject {
 public:
  explicit PaintStamps(QWidget* viewport) { viewport->installEventFilter(this); }

  std::vector<Clock::time_point> stamps;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) stamps.push_back(Clock::now());
    return false;
  }
};

// A publisher on a connection of its own, with libmosquitto's network thread.
class Publisher {
 public:
  Publisher() { mosquitto_lib_init(); }
  ~Publisher() {
    if (client_ != nullptr) {
      mosquitto_disconnect(client_);
      mosquitto_loop_stop(client_, false);
      mosquitto_destroy(client_);
    }
    mosquitto_lib_cleanup();
  }
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  bool Connect(uint16_t port, const TMQTTAccountSettings& account) {
    client_ = mosquitto_new("BENCHPUB", true, nullptr);
    if (client_ == nullptr) return false;
    mosquitto_username_pw_set(client_, account.UserName.c_str(), account.Password.c_str());
    return mosquitto_connect(client_, "127.0.0.1", port, 60) == MOSQ_ERR_SUCCESS &&
           mosquitto_loop_start(client_) == MOSQ_ERR_SUCCESS;
  }
  void Publish(const std::string& payload) {
    mosquitto_publish(client_, nullptr, kTopic, static_cast<int>(payload.size()), payload.data(),
                      0, false);
  }

 private:
  mosquitto* client_ = nullptr;
};

// The window of each list, the client, the broker and the prepared frames, made once.
struct LiveLists {
  static constexpr int kListCount = 3;
  static constexpr const char* kNames[kListCount] = {"sp", "vp", "rank"};

  LiveLists()
      : account(TMQTTAccountSettings::Defaults()),
        broker(account.UserName, account.Password, "max_queued_messages 0"),
        driver(loop) {
    StockItems().FromJA([] {
      TJsonArray ja = TJsonArray::array();
      for (int i = 0; i < kRows; ++i) ja.push_back(StockJA(i));
      return ja;
    }());
    TJsonArray sp = TJsonArray::array();
    TJsonArray vp = TJsonArray::array();
    for (int i = 0; i < kRows; ++i) {
      sp.push_back(SPLogicJA(i, 0));
      vp.push_back(VPLogicJA(i, 0));
    }
    TJsonArray rank = TJsonArray::array();
    for (int i = 0; i < kRankSize; ++i) rank.push_back(RankJA(RankStock(i)));
    Data::Items::SPLogicItems().FromJA(sp);
    Data::Items::VPLogicItems().FromJA(vp);
    Data::Items::CRRankLogicItems().FromJA(rank);

    DesignSPLogicVST(trees[0]);
    DesignVPLogicVST(trees[1]);
    DesignCRLogicVST(trees[2]);
    spList = std::make_unique<TSPLogicVST>(&trees[0]);
    vpList = std::make_unique<TVPLogicVST>(&trees[1]);
    rankList = std::make_unique<TCRRankLogicVST>(&trees[2]);
    spList->LoadData();
    vpList->LoadData();
    rankList->LoadData(Data::Items::CRRankLogicItems());
    for (auto& tree : trees) {
      tree.resize(1280, 800);
      tree.show();
    }
    for (int i = 0; i < kListCount; ++i)
      stamps[static_cast<size_t>(i)] = std::make_unique<PaintStamps>(trees[i].viewport());
    PrepareFrames();
  }

  // The stock of the rank list's n-th addition.
  static int RankStock(int n) { return (n * 13) % kRows; }

  // A pass of changes that leaves every list as it found it, so that the frames run round: each
  // stock's two variants twice on both flow lists, and a rank window moved once round the stocks.
  void PrepareFrames() {
    constexpr int kFramesPerPass = 4 * kRows * 10 / 4;
    int spTurn = 0;
    int vpTurn = 0;
    int rankTurn = 0;
    for (int n = 0; n < kFramesPerPass; ++n) {
      const int list = kPattern[n % 10];
      FrameInfo info{list, {}};
      switch (list) {
        case 0: {
          const int i = (spTurn * 7) % kRows;
          const int variant = 1 + (spTurn / kRows) % 2;
          ++spTurn;
          info.text = ChangeFrame(Data::Items::kSPLogicDataId, CodeOf(i),
                                  TItemChangeType::icUpdate, SPLogicJA(i, variant));
          break;
        }
        case 1: {
          const int i = (vpTurn * 11) % kRows;
          const int variant = 1 + (vpTurn / kRows) % 2;
          ++vpTurn;
          info.text = ChangeFrame(Data::Items::kVPLogicDataId, CodeOf(i),
                                  TItemChangeType::icUpdate, VPLogicJA(i, variant));
          break;
        }
        default: {
          // Additions and removals alternate; the list keeps kRankSize stocks.
          const int turn = rankTurn++;
          if (turn % 2 == 0) {
            const int i = RankStock((kRankSize + turn / 2) % kRows);
            info.text = ChangeFrame(Data::Items::kCRRankLogicDataId, CodeOf(i),
                                    TItemChangeType::icAdd, RankJA(i));
          } else {
            const int i = RankStock((turn / 2) % kRows);
            info.text = ChangeFrame(Data::Items::kCRRankLogicDataId, CodeOf(i),
                                    TItemChangeType::icRemove, RankJA(i));
          }
          break;
        }
      }
      frames.push_back(std::move(info));
    }
  }

  bool Start(std::string& error) {
    if (!broker.Start()) {
      error = "mosquitto did not start: " + broker.Error();
      return false;
    }
    TMQTTAccountSettings settings = account;
    settings.ServerHost = "127.0.0.1";
    settings.ServerPort = broker.Port();
    client = std::make_unique<TMQTTClient>(&loop);
    client->ApplyAccount(settings);
    client->SetOnProcessChannelPublish(
        [this](const std::string&, const std::string&, const TJsonArray& dataJA, int dataCmd,
               const std::string&, const TJsonArray&) { Apply(dataCmd, dataJA); });
    client->SetActive(true);
    RunUntil([this] { return client->IsConnected(); }, kConnectLimit);
    if (!client->IsConnected()) {
      error = "the client did not connect";
      return false;
    }
    if (!publisher.Connect(broker.Port(), account)) {
      error = "the publisher did not connect";
      return false;
    }
    client->Subscribe(kTopic);
    const std::string probe =
        ChangeFrame(kProbeDataId, "probe", TItemChangeType::icUpdate, TJsonArray::array());
    for (int attempt = 0; attempt < 50 && probes == 0; ++attempt) {
      publisher.Publish(probe);
      RunFor(100ms);
    }
    if (probes == 0) {
      error = "the subscription did not take";
      return false;
    }
    // The first paints of the windows and late probes settle. A list keeps painting for a while
    // after its data changed (its cells flash), so the start ends once a second passes without a
    // paint.
    const auto paints = [this] {
      size_t count = 0;
      for (const auto& list : stamps) count += list->stamps.size();
      return count;
    };
    const Clock::time_point settleEnd = Clock::now() + kSettleLimit;
    for (;;) {
      const size_t before = paints();
      RunFor(kSecond);
      if (paints() == before) break;
      if (Clock::now() >= settleEnd) {
        error = "the lists kept painting with no change";
        return false;
      }
    }
    for (auto& list : stamps) list->stamps.clear();
    return true;
  }

  // One frame's data-item change into its collection.
  void Apply(int dataCmd, const TJsonArray& dataJA) {
    if (dataCmd != ProtoCmd::kDataItemChange || dataJA.size() < 4) return;
    const int dataId = dataJA[0].get<int>();
    const auto changeType = static_cast<TItemChangeType>(dataJA[2].get<int>());
    const std::string itemId = dataJA[1].get<std::string>();
    int list = -1;
    switch (dataId) {
      case Data::Items::kSPLogicDataId:
        Data::Items::SPLogicItems().ProcessItemChange(changeType, dataJA[3], itemId);
        list = 0;
        break;
      case Data::Items::kVPLogicDataId:
        Data::Items::VPLogicItems().ProcessItemChange(changeType, dataJA[3], itemId);
        list = 1;
        break;
      case Data::Items::kCRRankLogicDataId:
        Data::Items::CRRankLogicItems().ProcessItemChange(changeType, dataJA[3], itemId);
        list = 2;
        break;
      default:
        ++probes;
        return;
    }
    arrivals[static_cast<size_t>(list)].push_back(Clock::now());
  }

  void RunFor(Clock::duration span) {
    QEventLoop events;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(span), &events,
                       &QEventLoop::quit);
    events.exec();
  }

  template <class Done>
  void RunUntil(Done done, Clock::duration limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done() && Clock::now() < end) RunFor(20ms);
  }

  // One second on the UI thread while the publisher sends a second's changes, paced per
  // millisecond (or nothing, when quiet).
  void Second(bool quiet) {
    std::thread publishing;
    if (!quiet) {
      publishing = std::thread([this] {
        const Clock::time_point start = Clock::now();
        for (int n = 0; n < kChangesPerSecond; ++n) {
          std::this_thread::sleep_until(start + n * (kSecond / kChangesPerSecond));
          publisher.Publish(frames[next % frames.size()].text);
          ++next;
        }
      });
    }
    RunFor(kSecond);
    if (publishing.joinable()) publishing.join();
  }

  struct FrameInfo {
    int list;
    std::string text;
  };

  TMQTTAccountSettings account;
  tavu_testing::TempProgramFolder folder;
  tavu_testing::MosquittoBroker broker;
  platform::MessageLoop loop;
  platform::qt::LoopDriver driver;
  std::array<platform::qt::TVirtualStringTree, kListCount> trees;
  std::unique_ptr<TSPLogicVST> spList;
  std::unique_ptr<TVPLogicVST> vpList;
  std::unique_ptr<TCRRankLogicVST> rankList;
  std::array<std::unique_ptr<PaintStamps>, kListCount> stamps;
  std::array<std::vector<Clock::time_point>, kListCount> arrivals;
  std::unique_ptr<TMQTTClient> client;
  Publisher publisher;
  std::vector<FrameInfo> frames;
  size_t next = 0;  // the publisher's thread only
  int probes = 0;
};

LiveLists* Live(std::string& error) {
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "list_view_live_bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);  // lives until the program ends
  }();
  (void)app;
  static std::string startError;
  // Ended at the program's end, so that the broker stops with it.
  static std::unique_ptr<LiveLists> live = [] {
    auto lists = std::make_unique<LiveLists>();
    if (!lists->Start(startError)) lists.reset();
    return lists;
  }();
  error = startError;
  return live.get();
}

// Per list: paints, and for each change the time to the end of its list's next paint.
struct ListFigures {
  size_t paints = 0;
  size_t changes = 0;
  double latencySumMs = 0;
  double latencyMaxMs = 0;
  size_t latencies = 0;
};

void Collect(const std::vector<Clock::time_point>& paints,
             const std::vector<Clock::time_point>& arrivals, ListFigures& figures) {
  figures.paints += paints.size();
  figures.changes += arrivals.size();
  for (const Clock::time_point arrival : arrivals) {
    const auto paint = std::lower_bound(paints.begin(), paints.end(), arrival);
    if (paint == paints.end()) continue;  // painted in the next second
    const double ms = std::chrono::duration<double, std::milli>(*paint - arrival).count();
    figures.latencySumMs += ms;
    figures.latencyMaxMs = std::max(figures.latencyMaxMs, ms);
    ++figures.latencies;
  }
}

void RunSeconds(benchmark::State& state, bool quiet) {
  std::string error;
  LiveLists* live = Live(error);
  if (live == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::array<ListFigures, LiveLists::kListCount> figures;
  for (auto _ : state) {
    for (auto& stamps : live->stamps) stamps->stamps.clear();
    for (auto& arrivals : live->arrivals) arrivals.clear();
    const double start = ThreadCpuSeconds();
    live->Second(quiet);
    state.SetIterationTime(ThreadCpuSeconds() - start);
    for (size_t i = 0; i < figures.size(); ++i)
      Collect(live->stamps[i]->stamps, live->arrivals[i], figures[i]);
  }
  const double seconds = static_cast<double>(state.iterations());
  size_t paints = 0;
  size_t changes = 0;
  for (size_t i = 0; i < figures.size(); ++i) {
    const ListFigures& f = figures[i];
    const std::string name = LiveLists::kNames[i];
    paints += f.paints;
    changes += f.changes;
    state.counters[name + "_paints_per_s"] = static_cast<double>(f.paints) / seconds;
    if (quiet) continue;
    state.counters[name + "_latency_ms"] =
        f.latencies > 0 ? f.latencySumMs / static_cast<double>(f.latencies) : 0;
    state.counters[name + "_latency_max_ms"] = f.latencyMaxMs;
  }
  if (quiet) {
    state.counters["paints"] = static_cast<double>(paints);
    // Shown beside the figures rather than instead of them.
    if (paints != 0) state.SetLabel("FAILED: a list painted without a change");
  }
  state.counters["changes_per_s"] = static_cast<double>(changes) / seconds;
}

void BM_LiveQuiet(benchmark::State& state) { RunSeconds(state, true); }
BENCHMARK(BM_LiveQuiet)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LiveSecond(benchmark::State& state) { RunSeconds(state, false); }
BENCHMARK(BM_LiveSecond)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
