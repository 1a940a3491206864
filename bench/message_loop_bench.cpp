// Throughput of the loop: posted tasks, timer dispatch and cross-thread posts.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/message_loop.h"

namespace {

using namespace std::chrono_literals;

// Posting and draining alternate on one thread, so no wake-up or lock contention from a second
// thread enters the figure. Arg(1000) queues 1000 tasks before a single ProcessDue, which spreads
// the fixed cost of that call; Arg(1) pays it for every task.
void BM_PostAndRun(benchmark::State& state) {
  platform::VirtualClock clock;
  platform::MessageLoop loop(clock);
  const int batch = static_cast<int>(state.range(0));
  int64_t counter = 0;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) loop.Post([&counter] { ++counter; });
    loop.ProcessDue();
  }
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostAndRun)->Arg(1)->Arg(1000);

void BM_TimerDispatch(benchmark::State& state) {
  platform::VirtualClock clock;
  platform::MessageLoop loop(clock);
  const int timers = static_cast<int>(state.range(0));
  int64_t fired = 0;
  // Intervals cycle from 1 ms to 10 ms: timer 0 gets 1 ms, timer 9 gets 10 ms and timer 10 starts
  // again at 1 ms, so the steps below differ in how many timers are due.
  for (int i = 0; i < timers; ++i) loop.StartTimer(1ms * (1 + i % 10), [&fired] { ++fired; });
  // Virtual time moves without sleeping, and this is the only call that drives the timers.
  for (auto _ : state) clock.Advance(1ms);
  benchmark::DoNotOptimize(fired);
  // Counts callbacks run, not iterations, because one step can fire many timers or few.
  state.SetItemsProcessed(fired);
}
BENCHMARK(BM_TimerDispatch)->Arg(10)->Arg(1000);

void BM_PostFromAnotherThread(benchmark::State& state) {
  platform::RealClock clock;
  platform::MessageLoop loop(clock);
  constexpr int kTasks = 100000;
  for (auto _ : state) {
    // A plain integer is enough: the tasks that change it run inside loop.Run() on this thread.
    int64_t ran = 0;
    std::thread poster([&] {
      for (int i = 0; i < kTasks; ++i) loop.Post([&ran] { ++ran; });
      // Posted last, so Run() returns only after the counting tasks queued before it.
      loop.Post([&loop] { loop.Quit(); });
    });
    loop.Run();
    poster.join();
    benchmark::DoNotOptimize(ran);
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_PostFromAnotherThread)->Unit(benchmark::kMillisecond);

// A network thread hands over bursts of `range(0)` events and waits until the loop has run them,
// as a reader does between reads. The loop counts the wake-up signals its driver receives; a
// burst should cost one, not one per post.
void BM_PostBurstsFromAnotherThread(benchmark::State& state) {
  platform::RealClock clock;
  platform::MessageLoop loop(clock);
  std::atomic<int64_t> wakeUps{0};
  loop.SetWakeUp([&wakeUps] { wakeUps.fetch_add(1, std::memory_order_relaxed); });
  const int burst = static_cast<int>(state.range(0));
  constexpr int kTasks = 100000;
  int64_t posted = 0;
  wakeUps = 0;
  for (auto _ : state) {
    // Atomic because the loop thread increments it while the poster polls it.
    std::atomic<int64_t> ran{0};
    std::thread poster([&] {
      // ran keeps growing across bursts, so the wait compares with done + burst: for bursts of 16,
      // first 16, then 32.
      for (int done = 0; done < kTasks; done += burst) {
        for (int i = 0; i < burst; ++i) {
          loop.Post([&ran] { ran.fetch_add(1, std::memory_order_release); });
        }
        while (ran.load(std::memory_order_acquire) < done + burst) std::this_thread::yield();
      }
      loop.Post([&loop] { loop.Quit(); });
    });
    loop.Run();
    poster.join();
    posted += kTasks + 1;
  }
  // The handler refers to wakeUps, which is destroyed before the loop, so it is removed first.
  loop.SetWakeUp(nullptr);
  state.SetItemsProcessed(state.iterations() * kTasks);
  // One signal per burst of 16 reads about 0.06; one per post reads about 1.
  state.counters["wakeups_per_post"] = static_cast<double>(wakeUps.load()) / posted;
}
BENCHMARK(BM_PostBurstsFromAnotherThread)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
