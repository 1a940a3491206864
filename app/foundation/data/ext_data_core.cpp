/*
 * Fetches INI-style data files over HTTP on worker threads and turns their text into entries of
 * the process-wide expert, stock composition and advertisement lists. Request starts a worker that
 * only downloads; its result is posted back to the requesting thread's loop, where Complete drops
 * the worker, parses, calls the caller's event and stamps the time. ParseText picks the reader:
 * blank-line sections of name-value lines, or a line-by-line state machine for the stock
 * compositions. Workers and the core share only a small flag block that outlives the core, so the
 * worker list and time stamps need no lock but must stay on the owning thread.
 */
#include "app/foundation/data/ext_data_core.h"

#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/net/http_utils.h"
#include "platform/format.h"
#include "platform/message_loop.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Shared::Data::Items::TExpertData;
using Shared::Data::Items::TStockCompData;

constexpr std::string_view kDataFilesPath = "/TAVU/DataFiles/";
constexpr std::string_view kSectionBreak = "\r\n\r\n";
// Large enough that a test such as "older than N seconds" also holds for a type that has no stamp
// yet, without a separate case.
constexpr int64_t kNeverRequestedSec = std::numeric_limits<int32_t>::max();
constexpr int kHttpPort = 80;
constexpr char kStockCompLogTag[] = "종목압축";

// Indexed by the ordinal of TExtDataType, so both must keep the same order: dtStockComp is 8 and
// finds "StockComp.ini".
const char* const kFileNames[] = {
    "TopStock.ini", "MobileMenu.ini", "MobileAd.ini", "StockScore.ini", "Theme_1.ini",
    "Theme_2.ini",  "Theme_3.ini",    "Theme_4.ini",  "StockComp.ini",  "PcAD.ini"};

// The lines of a text: CR, LF and CR LF each end a line; a break at the very end adds no line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    lines.push_back(text.substr(start, i - start));
    // CR is tested before LF so that CR LF is eaten as one break. "a", CR LF, CR LF, "b" gives
    // "a", an empty line and "b"; the stock composition reader relies on seeing that empty line.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

// Name-value lines: the value of the first line whose part before "=" is the name (any letter
// case); empty when there is none.
class TNameValues {
 public:
  // Keeps views into the text, not copies, so the text must outlive this object.
  explicit TNameValues(std::string_view text) : lines_(Lines(text)) {}

  std::string Value(std::string_view name) const {
    for (std::string_view line : lines_) {
      const size_t eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      // The name is compared untrimmed, so "ID =7" does not answer to "ID". Only the first "="
      // splits the line; later ones belong to the value.
      if (platform::SameText(line.substr(0, eq), name)) return std::string(line.substr(eq + 1));
    }
    return {};
  }

 private:
  std::vector<std::string_view> lines_;
};

bool IsBlank(unsigned char c) { return c >= 1 && c <= ' '; }

// The comma-text rule of the original lists: commas and blanks separate items, double quotes
// group (a doubled quote inside stands for one), a comma at the end adds an empty item.
std::vector<std::string> CommaText(std::string_view text) {
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = text.size();
  // Answers 0 past the end, so the look-ahead for a doubled quote needs no bounds test on the last
  // character.
  auto at = [&](size_t k) { return k < n ? static_cast<unsigned char>(text[k]) : 0u; };
  while (i < n && IsBlank(at(i))) ++i;
  while (i < n) {
    std::string item;
    if (at(i) == '"') {
      ++i;
      while (i < n) {
        if (at(i) == '"') {
          if (at(i + 1) == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      const size_t start = i;
      while (i < n && at(i) > ' ' && at(i) != ',') ++i;
      item = std::string(text.substr(start, i - start));
    }
    items.push_back(std::move(item));
    while (i < n && IsBlank(at(i))) ++i;
    if (i < n && at(i) == ',') {
      // Only a comma that is the very last character adds an empty item here. "A," gives "A" and
      // an empty item, while in "A,,B" the empty middle item comes from the next round of the
      // outer loop, which stops at once on the second comma.
      if (i + 1 == n) items.emplace_back();
      do {
        ++i;
      } while (i < n && IsBlank(at(i)));
    }
  }
  return items;
}

// The pieces between blank lines, numbered from 0 (empty pieces count).
std::vector<std::string_view> Sections(std::string_view text) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  while (true) {
    // Only two CR LF pairs in a row separate sections; a text with bare LF breaks stays one piece.
    // A text that ends with the separator yields a final empty piece.
    const size_t end = text.find(kSectionBreak, start);
    if (end == std::string_view::npos) {
      sections.push_back(text.substr(start));
      return sections;
    }
    sections.push_back(text.substr(start, end - start));
    start = end + kSectionBreak.size();
  }
}

// One expert's top picks: [[code, loss-cut price], ...] when both lists have as many items.
void ReadTopPicksSection(const TNameValues& values, int sectionNo) {
  const std::vector<std::string> codes = CommaText(values.Value("JCode"));
  const std::vector<std::string> prices = CommaText(values.Value("LossPrice"));
  // Codes and prices are paired by position, so unequal counts leave no reliable pairing; the
  // expert is then neither added nor updated.
  if (codes.size() != prices.size()) return;
  TJsonArray picks = TJsonArray::array();
  for (size_t i = 0; i < codes.size(); ++i) {
    // A price that is not a whole number becomes 0 instead of dropping the pick: codes "A,B" with
    // prices "1200,x" give [["A",1200],["B",0]].
    picks.push_back(TJsonArray::array({codes[i], platform::StrToIntDef(prices[i], 0)}));
  }
  TExpertData expert;
  expert.FIdx = sectionNo;
  expert.FId = values.Value("ID");
  expert.FName = values.Value("NAME");
  expert.FExpertCode = values.Value("ExpertsCodes");
  expert.SetTopPicksJson(TJsonUtil::ToText(picks));
  Shared::Data::Items::ExpertItems().AddOrUpdate(expert);
}

// The one place that reaches the advertisement list of the server-fed lists.
void StorePcAd(std::string id, std::string imageUrl, std::string link) {
  ::Data::Items::TPcAdData ad;
  ad.Id = std::move(id);
  ad.ImageURL = std::move(imageUrl);
  ad.Link = std::move(link);
  ::Data::Items::PcAdItems().AddOrUpdate(ad);
}

void ReadSections(TExtDataType dataType, std::string_view text) {
  const std::vector<std::string_view> sections = Sections(text);
  for (size_t no = 0; no < sections.size(); ++no) {
    // Skipped pieces still use up their number, which becomes the expert's FIdx. With an empty
    // piece between two experts, they get 0 and 2.
    if (platform::Trim(sections[no]).empty()) continue;
    const TNameValues values(sections[no]);
    switch (dataType) {
      case TExtDataType::dtTopPicks:
        ReadTopPicksSection(values, static_cast<int>(no));
        break;
      case TExtDataType::dtPcAds:
        StorePcAd(values.Value("ID"), values.Value("IMAGE"), values.Value("LINK"));
        break;
      default:  // menus and mobile advertisements are split but not read
        break;
    }
  }
}

// The experts' stock compositions, line by line: one group of entries per expert code, written
// when the next code starts, at the last line, and (should the text end in blank lines) after
// the last line, so that the last expert's group is never lost.
class TStockCompReader {
 public:
  void Read(std::string_view text) {
    const std::vector<std::string_view> lines = Lines(text);
    // The last-line flag makes a text without trailing blank lines write its final group inside
    // ReadLine, which clears pending_, so the check after the loop does not write it twice.
    for (size_t i = 0; i < lines.size(); ++i) ReadLine(lines[i], i + 1 == lines.size());
    if (pending_) WriteGroup();
  }

 private:
  void ReadLine(std::string_view rawLine, bool isLastLine) {
    const std::string line = platform::Trim(rawLine);
    if (line.empty()) {
      // Only the title is forgotten; date_ lives on, so entries after a blank line with no new
      // Date line carry the earlier date.
      title_.clear();  // a blank line never ends a group
      return;
    }
    pending_ = true;
    const size_t eq = line.find('=');
    const std::string name = eq == std::string::npos ? std::string() : line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (platform::SameText(name, "ExpertsCodes")) {
      // current_ follows the newest line, while group_ keeps the identity of the entries being
      // collected. A differing code is what ends a group. ID and NAME lines must come before their
      // ExpertsCodes line, because group_ takes over current_ as it stands when the code changes.
      Take(current_.code, group_.code, value);
    } else if (platform::SameText(name, "ID")) {
      Take(current_.id, group_.id, value);
    } else if (platform::SameText(name, "NAME")) {
      Take(current_.name, group_.name, value);
    }
    // Also true before the first ExpertsCodes line, when both codes are empty; entries read by
    // then go to the first code, which fills both.
    if (current_.code == group_.code) {
      if (platform::SameText(name, "Title")) {
        title_ = value;
      } else if (platform::SameText(name, "Date")) {
        date_ = value;
      } else if (platform::SameText(name, "JCode")) {
        for (const std::string& code : CommaText(value)) {
          // Uses the title and date read so far, so both lines must precede JCode. Title T, Date D
          // and JCode "1,2" add [T,1,D] and [T,2,D].
          entries_.push_back(TJsonArray::array({title_, code, date_}));
        }
      }
    }
    if (current_.code != group_.code || isLastLine) WriteGroup();
  }

  static void Take(std::string& current, std::string& group, const std::string& value) {
    current = value;
    // Fills the group only while its field is empty, which matters for the first expert: later
    // groups start as a copy of current_.
    if (group.empty()) group = value;
  }

  void WriteGroup() {
    const std::string entriesText = TJsonUtil::ToText(entries_);
    entries_ = TJsonArray::array();
    TStockCompData data;
    data.FIdx = counter_;
    data.FId = group_.id;
    data.FName = group_.name;
    data.FExpertCode = group_.code;
    data.SetStockCompJson(entriesText);
    MyDebug().DebugOutput("[종목압축] %s | %s | %s", {group_.id, group_.name, entriesText},
                          /*showDebug*/ false, /*logToFile*/ true, kStockCompLogTag);
    Shared::Data::Items::StockCompItems().AddOrUpdate(data);
    // Must follow the copying into data above, since it replaces the finished group's identity
    // with the next one's.
    group_ = current_;
    ++counter_;
    pending_ = false;
  }

  struct TExpert {
    std::string code;
    std::string id;
    std::string name;
  };
  TExpert current_;
  TExpert group_;
  std::string title_;
  std::string date_;
  TJsonArray entries_ = TJsonArray::array();
  int counter_ = 0;
  bool pending_ = false;  // lines read since the last group was written
};

}  // namespace

// Held by shared_ptr in the core, the workers and the posted tasks, so the flag can still be read
// after the core is gone.
struct TExtDataCore::TShared {
  std::mutex mutex;  // guards coreAlive
  bool coreAlive = true;
};

struct TExtDataCore::TWorker {
  uint64_t id;
  std::jthread thread;
};

TExtDataCore::TExtDataCore()
    : FShared(std::make_shared<TShared>()),
      FHost(kDefaultDataFileHost),
      FPort(kDefaultDataFilePort) {}

TExtDataCore::~TExtDataCore() {
  {
    // The lock ends with this block, before the joins below: a worker takes the same mutex after
    // its fetch, and joining it while holding the mutex would deadlock.
    std::scoped_lock lock(FShared->mutex);
    FShared->coreAlive = false;
  }
  // All workers are told to stop before the first is joined, so their waits overlap instead of
  // adding up.
  for (TWorker& worker : FWorkers) worker.thread.request_stop();
  FWorkers.clear();  // joins: a stopped fetch ends within about a second
}

void TExtDataCore::SetServer(std::string host, int port) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Affects later requests only; a running fetch holds its own copy of the address.
  FHost = std::move(host);
  FPort = port;
}

std::string TExtDataCore::FileName(TExtDataType dataType) {
  const auto ordinal = static_cast<size_t>(dataType);
  // The unsigned ordinal lets one comparison reject values on both sides of the table; those get
  // an empty name.
  return ordinal < std::size(kFileNames) ? kFileNames[ordinal] : "";
}

std::string TExtDataCore::FileUrl(TExtDataType dataType) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::string url = "http://" + FHost;
  // Port 8080 puts ":8080" after the host; port 80 is left out.
  if (FPort != kHttpPort) url += ":" + std::to_string(FPort);
  return url + std::string(kDataFilesPath) + FileName(dataType);
}

bool TExtDataCore::Request(TExtDataType dataType, TExtDataDoneEvent doneEvent,
                           TExtDataFailEvent failEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  platform::MessageLoop* loop = platform::MessageLoop::Current();
  if (!loop) return false;
  // A loop that ends first refuses the worker's result.
  platform::TaskRunner runner = loop->GetTaskRunner();
  const uint64_t id = ++FNextWorkerId;
  const std::string url = FileUrl(dataType) + "?" + platform::FloatToStr(platform::Now());
  // The entry is listed before its thread starts, and a std::list keeps the reference valid when
  // further requests add entries. Complete runs on this same thread's loop, so it cannot look for
  // the worker before Request has stored the thread.
  TWorker& worker = FWorkers.emplace_back(TWorker{id, {}});
  worker.thread = std::jthread([this, shared = FShared, runner, id, dataType, url,
                                doneEvent = std::move(doneEvent),
                                failEvent = std::move(failEvent)](std::stop_token stop) mutable {
    std::string text;
    const THttpResult result =
        HttpGetText(url, TTextEncoding::ANSI, "", text, kHttpDefaultTimeout, std::move(stop));
    std::scoped_lock lock(shared->mutex);
    if (!shared->coreAlive) return;
    runner.Post([this, shared, id, dataType, failed = result.Failed(), error = result.Error,
                text = std::move(text), doneEvent = std::move(doneEvent),
                failEvent = std::move(failEvent)] {
      {
        // Checked again because the core may have been destroyed while the task was queued; until
        // then the captured this must not be used. The lock is released before Complete, so the
        // events run without it and other finishing workers are not held up.
        std::scoped_lock aliveLock(shared->mutex);
        if (!shared->coreAlive) return;
      }
      Complete(id, dataType, failed, error, text, doneEvent, failEvent);
    });
  });
  return true;
}

void TExtDataCore::Complete(uint64_t workerId, TExtDataType dataType, bool failed,
                            const std::string& error, const std::string& text,
                            const TExtDataDoneEvent& doneEvent,
                            const TExtDataFailEvent& failEvent) {
  // The worker posted this as its last step; it ends at once.
  for (auto it = FWorkers.begin(); it != FWorkers.end(); ++it) {
    // Matched by id because fetches may finish in another order than they started. The entry goes
    // before the events run, so a handler that starts a new request finds the finished worker
    // already gone.
    if (it->id != workerId) continue;
    FWorkers.erase(it);
    break;
  }
  if (failed) {
    MyDebug().DebugOutput("TExtDataCore.Request|%s|%s", {FileName(dataType), error},
                          /*showDebug*/ false, /*logToFile*/ true, "Exception");
    if (failEvent) failEvent(dataType, error);
    return;
  }
  ParseText(dataType, text);
  if (doneEvent) doneEvent(dataType);
  // Stamped after doneEvent, so during the first fetch's handler IsFirstTime is still true. A
  // failed fetch returns earlier and leaves any older stamp in place.
  FDic[dataType] = platform::Now();
}

void TExtDataCore::ParseText(TExtDataType dataType, const std::string& text) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // An empty text leaves the lists as they were, yet Complete still calls doneEvent and stamps the
  // time, so doneEvent alone does not prove that new data arrived.
  if (text.empty()) return;
  switch (dataType) {
    case TExtDataType::dtTopPicks:
    case TExtDataType::dtMainMenu:
    case TExtDataType::dtMobileAds:
    case TExtDataType::dtPcAds:
      ReadSections(dataType, text);
      break;
    case TExtDataType::dtStockComp:
      TStockCompReader().Read(text);
      break;
    default:
      break;
  }
}

bool TExtDataCore::IsFirstTime(TExtDataType dataType) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const auto it = FDic.find(dataType);
  return it == FDic.end() || it->second == 0;
}

int64_t TExtDataCore::ElpasedSec(TExtDataType dataType) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const auto it = FDic.find(dataType);
  // The stamp is set on completion, so a type whose first fetch is still running also counts as
  // never requested.
  if (it == FDic.end()) return kNeverRequestedSec;
  return platform::SecondsBetween(platform::Now(), it->second);
}

TExtDataCore& ExtDataCore() { return platform::Singleton<TExtDataCore>::Instance(); }
