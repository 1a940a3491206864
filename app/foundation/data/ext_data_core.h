#pragma once
// The maker's data files: INI-style texts under "/TAVU/DataFiles/" of the application server
// (experts' top picks, experts' stock compositions, PC advertisements, and files of the same family
// that are fetched but not read). Request fetches one file on a worker thread and returns at once;
// the reading into the lists, the done event and the time stamp of the request then happen on the
// message loop of the thread that asked, so no user-interface work waits for the server. A fetch
// that got no answer calls the failure event instead and stores no time. The process-wide
// TExtDataCore belongs to the user-interface thread; its destructor stops the fetches still
// running and drops their results.

#include "platform/date_time.h"
#include "platform/thread_check.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class MessageLoop;
}

enum class TExtDataType {
  dtTopPicks = 0,  // "TopStock.ini"
  dtMainMenu,      // "MobileMenu.ini"
  dtMobileAds,     // "MobileAd.ini"
  dtStockScore,    // "StockScore.ini"
  dtTheme1,        // "Theme_1.ini" .. "Theme_4.ini"
  dtTheme2,
  dtTheme3,
  dtTheme4,
  dtStockComp,  // "StockComp.ini"
  dtPcAds,      // "PcAD.ini"
};

using TExtDataDoneEvent = std::function<void(TExtDataType dataType)>;
// The fetch got no answer (no connection, a time-out): what the original raised to its caller.
using TExtDataFailEvent = std::function<void(TExtDataType dataType, const std::string& error)>;

// The application server that serves the data files, until the program sets its own.
inline constexpr std::string_view kDefaultDataFileHost = "localhost";
inline constexpr int kDefaultDataFilePort = 80;

class TExtDataCore {
 public:
  TExtDataCore();
  ~TExtDataCore();
  TExtDataCore(const TExtDataCore&) = delete;
  TExtDataCore& operator=(const TExtDataCore&) = delete;

  // The server of the data files (plain HTTP).
  void SetServer(std::string host, int port);
  const std::string& Host() const { return FHost; }
  int Port() const { return FPort; }

  static std::string FileName(TExtDataType dataType);
  // "http://host[:port]/TAVU/DataFiles/<file>".
  std::string FileUrl(TExtDataType dataType) const;

  // Fetches the file (its address followed by "?" and the local time as a day number, so no
  // cache answers) with the system's code page as the text encoding. On the loop, once the server
  // answered: the text is read by type (a status other than 200 gives an empty text, which reads
  // as nothing), doneEvent runs and the time is stored. Without an answer: failEvent runs (and a
  // line is logged under "Exception"), nothing is stored. False, and nothing started, when the
  // calling thread has no message loop.
  bool Request(TExtDataType dataType, TExtDataDoneEvent doneEvent,
               TExtDataFailEvent failEvent = {});

  // Never requested (or stamped 0).
  bool IsFirstTime(TExtDataType dataType) const;
  // Whole seconds since the type's last request; 2147483647 when never requested.
  int64_t ElpasedSec(TExtDataType dataType) const;

  // The reading of one fetched text, as Request does it: top picks into ExpertItems, stock
  // compositions into StockCompItems, advertisements into PcAdItems; the other types read
  // nothing. Items are added or updated, never removed.
  void ParseText(TExtDataType dataType, const std::string& text);

 private:
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;  // the user-interface thread
  struct TShared;
  struct TWorker;

  void Complete(uint64_t workerId, TExtDataType dataType, bool failed, const std::string& error,
                const std::string& text, const TExtDataDoneEvent& doneEvent,
                const TExtDataFailEvent& failEvent);

  std::shared_ptr<TShared> FShared;  // what the workers and the loops' hooks share
  std::list<TWorker> FWorkers;       // fetches not yet completed on the loop
  uint64_t FNextWorkerId = 0;
  std::map<TExtDataType, platform::TDateTime> FDic;  // local time of each type's last request
  std::string FHost;
  int FPort;
};

TExtDataCore& ExtDataCore();
