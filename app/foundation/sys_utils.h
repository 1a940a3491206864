#pragma once
// Small routines that many parts share: the delayed call onto the user-interface loop, opening web
// addresses, GUID and date-time texts, truncation to decimals, the Korean large-number form, the
// foreground hook, the network and CPU probes and byte-length string helpers. They keep no state
// apart from the main loop, the two hooks and one CPU-time sample.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace platform {
class MessageLoop;
struct HWND__;
using HWND = HWND__*;
}  // namespace platform

// The user-interface loop that AsyncCallEx queues to; set once at start-up (null clears it).
// Without it, the calling thread's own loop is used.
void SetMainLoop(platform::MessageLoop* loop);

// Runs proc on the user-interface loop after intervalMs milliseconds (0: after the work already
// queued), never inside the call; from any thread. An exception of proc is logged as
// "AsyncCallEx|Exception=..." under the tag "Exception" and goes no further. False when proc is
// empty or there is no loop to queue to.
bool AsyncCallEx(int intervalMs, std::function<void()> proc);

// Opens an http or https address in the user's browser through the opener the program installed
// (the Qt one). Anything else (files, programs, other schemes) is refused: a text that came from
// outside must never start a program. False when refused or no opener is installed.
using WebOpener = std::function<bool(std::string_view url)>;
void SetWebOpener(WebOpener opener);
bool RunProgram(std::string_view pathOrAddress);

// "{8-4-4-4-12}", upper-case hexadecimal, random (version 4).
std::string NewGuidText();

// "YYYY-MM-DD HH:NN:SS.zzz" with milliseconds, "YYYY-MM-DD HH:NN:SS" without.
std::string DateTimeToText(platform::TDateTime value, bool withMilliseconds);

// value cut toward zero to `digits` decimals (1.239 -> 1.23, -1.239 -> -1.23); value unchanged
// when 10^digits is not positive or not finite. The product is read at 15 significant digits
// before the cut, so that 0.29 stays 0.29 although 0.29 * 100 is 28.999999999999996 in binary.
double TruncToDigits(double value, int digits);
// The argument order is (value, digits); the swapped call does not compile.
double TruncToDigits(int digits, double value) = delete;

// The value in Korean four-digit groups: "1억2,345만6,789". Groups below minUnit (0 ones, 1 만,
// 2 억, 3 조, 4 경) and groups of value 0 are left out; each group with thousands separators when
// useThousands; then the suffix, unless the result is empty.
std::string FormatKorUnitNumber(uint64_t value, int minUnit, bool useThousands,
                                std::string_view suffix);
// The same for |value|, with "-" in front of a negative value's non-empty result.
std::string FormatKorUnitNumberSigned(int64_t value, int minUnit, bool useThousands,
                                      std::string_view suffix);

// Brings a window to the front through the hook the window layer installed (platform/qt).
// Without a hook (headless) nothing is brought forward and the answer is false.
using ForegroundWindowHook = std::function<bool(platform::HWND window)>;
void SetForegroundWindowHook(ForegroundWindowHook hook);
bool ForceForegroundWindow(platform::HWND window);

class TSystemUtils {
 public:
  // True when a network interface other than loopback is up and running with an IPv4 or IPv6
  // address (getifaddrs); Linux has no single "connected to the internet" state to ask.
  static bool IsInternetConnected();
  // The host name's last IPv4 address (gethostname, getaddrinfo); "127.0.0.1" when it does not
  // resolve.
  static std::string GetLocalIP();
  // The process's CPU time since the previous call (the first: since start-up) as a percentage
  // of the wall time of all processors, rounded. One shared sample: meant for one caller.
  static int GetCPURUsage();
};

class TStrUtil {
 public:
  // When length > 0: length NUL characters (bytes for std::string, UTF-16 units otherwise).
  static void SetLengthEx(std::string& text, int length);
  static void SetLengthEx(std::u16string& text, int length);
  // Bytes of the text in UTF-16: UTF-16 units x 2 ("abc" is 6).
  static int ByteLength(std::string_view utf8Text);
  static int ByteLength(std::u16string_view text);
};
