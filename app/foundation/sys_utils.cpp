/*
 * Gathers helpers for posting work to a main loop, handing web addresses and windows to installed
 * hooks, formatting numbers, dates and GUIDs, and querying network and CPU state. The hooks and
 * the main loop's runner are globals behind mutexes; callers copy them under the lock and use the
 * copy after releasing it, so a callback may itself replace a hook. Until a hook is installed, the
 * calls that depend on it return false. CPU usage is measured between calls, so all callers share
 * one stored sample.
 */
#include "app/foundation/sys_utils.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/message_loop.h"
#include "platform/text.h"

namespace {

std::mutex g_main_mutex;  // guards g_main_runner
platform::TaskRunner g_main_runner;  // of the loop SetMainLoop named; refuses posts once it ended

std::mutex g_hooks_mutex;  // guards g_web_opener and g_foreground_hook
WebOpener g_web_opener;
ForegroundWindowHook g_foreground_hook;

void LogAsyncCallException(std::string_view what) {
  MyDebug().DebugOutput("AsyncCallEx|Exception=%s", {what}, false, true, "Exception");
}

// Korean units of four-digit groups, by group index.
constexpr std::string_view kKorUnitWords[] = {"", "만", "억", "조", "경"};
constexpr int kKorGroups = 5;  // a 64-bit value has at most 20 digits

// Reads a double at 15 significant digits, the precision a double carries reliably.
double AtFifteenDigits(double value) {
  char text[40];
  // Removes binary noise: 1.15 * 100 is held as 114.99999999999999 and reads back as 115. Unlike
  // printf and strtod, this pair ignores the locale's decimal sign.
  const auto written = std::to_chars(text, text + sizeof text, value,
                                     std::chars_format::general, 15);
  if (written.ec != std::errc()) return value;
  double read = value;
  std::from_chars(text, written.ptr, read);
  return read;
}

struct CpuSample {
  std::chrono::steady_clock::time_point wall;
  double cpuSeconds = 0;
};

// CPU time used by all threads of the process together, or 0 if the clock cannot be read.
double ProcessCpuSeconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::mutex g_cpu_mutex;  // guards g_cpu_sample
// Taken at program start, so the first GetCPURUsage call covers the time since then.
CpuSample g_cpu_sample{std::chrono::steady_clock::now(), ProcessCpuSeconds()};

}  // namespace

void SetMainLoop(platform::MessageLoop* loop) {
  platform::TaskRunner runner = platform::TaskRunner::For(loop);
  std::scoped_lock lock(g_main_mutex);
  g_main_runner = std::move(runner);
}

bool AsyncCallEx(int intervalMs, std::function<void()> proc) {
  if (!proc) return false;
  platform::TaskRunner runner;
  {
    std::scoped_lock lock(g_main_mutex);
    // Only the copy is used from here on, so posting happens without the lock and SetMainLoop can
    // run meanwhile.
    runner = g_main_runner;
  }
  // A main loop that ended counts as none.
  if (!runner.IsAlive()) runner = platform::TaskRunner::For(platform::MessageLoop::Current());
  // The task runs later on the loop's thread, where the caller can no longer catch anything;
  // exceptions are logged here so that they do not reach the loop.
  auto guarded = [proc = std::move(proc)] {
    try {
      proc();
    } catch (const std::exception& e) {
      LogAsyncCallException(e.what());
    } catch (...) {
      LogAsyncCallException("unknown exception");
    }
  };
  // A negative interval counts as 0. The result says whether the loop took the task, not whether
  // it ran.
  return runner.PostDelayed(std::move(guarded),
                            std::chrono::milliseconds(intervalMs > 0 ? intervalMs : 0));
}

void SetWebOpener(WebOpener opener) {
  std::scoped_lock lock(g_hooks_mutex);
  g_web_opener = std::move(opener);
}

bool RunProgram(std::string_view pathOrAddress) {
  // Despite the name, no program is started: whatever is not a web address is refused before the
  // opener is looked up.
  if (!platform::IsWebAddress(pathOrAddress)) return false;
  WebOpener opener;
  {
    std::scoped_lock lock(g_hooks_mutex);
    opener = g_web_opener;
  }
  if (!opener) return false;
  // An opener that throws counts as one that failed.
  try {
    return opener(pathOrAddress);
  } catch (...) {
    return false;
  }
}

std::string NewGuidText() {
  std::random_device random;
  uint8_t bytes[16];
  for (int i = 0; i < 16; i += 4) {
    // Four 32-bit words fill the 16 bytes, each stored lowest byte first.
    const uint32_t word = random();
    for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
  }
  // Keeps the low half of the byte and fixes the high half: 0xAB becomes 0x4B, so the third group
  // starts with 4.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Fixes the top two bits to 10, so the fourth group starts with 8, 9, A or B.
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // 32 hex digits, 4 hyphens, 2 braces and the closing zero make 39.
  char text[39];
  std::snprintf(text, sizeof text,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14],
                bytes[15]);
  return text;
}

std::string DateTimeToText(platform::TDateTime value, bool withMilliseconds) {
  return platform::FormatDateTime(
      withMilliseconds ? "yyyy-mm-dd hh:nn:ss.zzz" : "yyyy-mm-dd hh:nn:ss", value);
}

// Cuts towards zero: -1.239 at 2 digits gives -1.23. Negative digits cut before the decimal point:
// 1234 at -2 gives 1200.
double TruncToDigits(double value, int digits) {
  // The common scales without pow (which gives these exactly too).
  static constexpr double kScales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  constexpr int kScaleCount = static_cast<int>(std::size(kScales));
  const double scale = digits >= 0 && digits < kScaleCount ? kScales[digits]
                                                           : std::pow(10.0, digits);
  // Extreme digit counts make the scale 0 or infinite; the value then comes back unchanged, as do
  // NaN and infinity.
  if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(value)) return value;
  double product = value * scale;
  if (!std::isfinite(product)) return value;
  // Beyond 15 integer digits there is no fraction left to cut; a whole number below them reads
  // back as itself.
  if (std::fabs(product) < 1e15 && product != std::trunc(product)) {
    // Without this, 1.15 at 2 digits would be cut to 1.14.
    product = AtFifteenDigits(product);
  }
  return std::trunc(product) / scale;
}

// Groups below minUnit are dropped, not rounded: 12345678 with minUnit 1 gives "1234만". If no
// group remains, as for 0, the result is empty and has no suffix.
std::string FormatKorUnitNumber(uint64_t value, int minUnit, bool useThousands,
                                std::string_view suffix) {
  uint64_t groups[kKorGroups];
  for (uint64_t& group : groups) {
    // Lowest group first: 1234500678 splits into 678, 3450 and 12 and is written "12억3450만678",
    // without padding zeros.
    group = value % 10000;
    value /= 10000;
  }
  std::string out;
  for (int g = kKorGroups - 1; g >= 0 && g >= minUnit; --g) {
    if (groups[g] == 0) continue;
    out += useThousands ? platform::GroupThousands(static_cast<int64_t>(groups[g]))
                        : platform::IntToStr(groups[g]);
    out += kKorUnitWords[g];
  }
  if (!out.empty()) out += suffix;
  return out;
}

std::string FormatKorUnitNumberSigned(int64_t value, int minUnit, bool useThousands,
                                      std::string_view suffix) {
  // Negating the lowest int64_t directly would overflow. Adding 1 before and after gives -(-2^63 +
  // 1) + 1 = 2^63, which fits the unsigned type.
  const uint64_t magnitude =
      value < 0 ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
  std::string out = FormatKorUnitNumber(magnitude, minUnit, useThousands, suffix);
  // No lone minus sign: -5000 with minUnit 1 stays empty.
  if (value < 0 && !out.empty()) out.insert(0, "-");
  return out;
}

void SetForegroundWindowHook(ForegroundWindowHook hook) {
  std::scoped_lock lock(g_hooks_mutex);
  g_foreground_hook = std::move(hook);
}

bool ForceForegroundWindow(platform::HWND window) {
  ForegroundWindowHook hook;
  {
    std::scoped_lock lock(g_hooks_mutex);
    hook = g_foreground_hook;
  }
  if (!hook) return false;
  try {
    return hook(window);
  } catch (...) {
    return false;
  }
}

// True once one IPv4 or IPv6 interface other than loopback is up and running. No host is
// contacted, so a local network without internet access also counts.
bool TSystemUtils::IsInternetConnected() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool connected = false;
  for (const ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
    // getifaddrs may list interfaces that have no address.
    if (entry->ifa_addr == nullptr) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = entry->ifa_flags;
    connected = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return connected;
}

std::string TSystemUtils::GetLocalIP() {
  constexpr const char* kLoopback = "127.0.0.1";
  char host[256] = {};
  // The last byte stays zero, because a name that is cut short may come back without a terminator.
  if (gethostname(host, sizeof host - 1) != 0) return kLoopback;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address
  addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return kLoopback;
  // The last IPv4 address the resolver lists wins; loopback remains if none can be converted.
  std::string last = kLoopback;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) last = text;
  }
  freeaddrinfo(list);
  return last;
}

// Percentage of all processors together, averaged since the previous call by any caller: 4 CPU
// seconds over 2 seconds on 4 processors give 50.
int TSystemUtils::GetCPURUsage() {
  const CpuSample now{std::chrono::steady_clock::now(), ProcessCpuSeconds()};
  CpuSample previous;
  {
    std::scoped_lock lock(g_cpu_mutex);
    // Reading and replacing under one lock keeps two callers from measuring against the same
    // sample.
    previous = std::exchange(g_cpu_sample, now);
  }
  const double wall = std::chrono::duration<double>(now.wall - previous.wall).count();
  // hardware_concurrency may return 0 when the count is unknown, which would make the divisor 0.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  if (wall <= 0) return 0;
  const double percent = (now.cpuSeconds - previous.cpuSeconds) / (wall * processors) * 100.0;
  return static_cast<int>(std::lround(std::clamp(percent, 0.0, 100.0)));
}

// The old content is replaced by zero characters, not extended. A length of 0 or less leaves the
// text as it was and does not clear it.
void TStrUtil::SetLengthEx(std::string& text, int length) {
  if (length > 0) text.assign(static_cast<size_t>(length), '\0');
}

void TStrUtil::SetLengthEx(std::u16string& text, int length) {
  if (length > 0) text.assign(static_cast<size_t>(length), u'\0');
}

// Counts the bytes the text takes as UTF-16, not as UTF-8: "만" is 3 bytes in UTF-8 but gives 2.
int TStrUtil::ByteLength(std::string_view utf8Text) {
  return ByteLength(platform::Utf8ToUtf16(utf8Text));
}

// Counts code units, so a character stored as a surrogate pair gives 4.
int TStrUtil::ByteLength(std::u16string_view text) { return static_cast<int>(text.size() * 2); }
