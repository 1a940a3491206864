#pragma once
// Shared pieces of the stock master tests: a program folder and a Korean virtual clock per test,
// the log lines per tag, recorders of messages, and builders of the master's positional forms.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "app/foundation/json_types.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/message_manager.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"

namespace stock_master_test {

using records_test::JA;

// Every message of class M sent while the recorder lives.
template <class M>
class Recorder {
 public:
  Recorder() {
    id_ = platform::TMessageManager::DefaultManager().Subscribe<M>(
        [this](const void* sender, const M& message) {
          messages_.push_back(message);
          senders_.push_back(sender);
        });
  }
  ~Recorder() { platform::TMessageManager::DefaultManager().Unsubscribe<M>(id_); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  const std::vector<M>& Messages() const { return messages_; }
  size_t Count() const { return messages_.size(); }
  const void* Sender(size_t i) const { return senders_.at(i); }
  void Clear() {
    messages_.clear();
    senders_.clear();
  }

 private:
  platform::TMessageManager::SubscriptionId id_ = 0;
  std::vector<M> messages_;
  std::vector<const void*> senders_;
};

// A program folder, Korean time on a virtual clock (Monday 2026-01-05 10:00 local), the lines
// logged per tag; the process-wide objects are finalized afterwards.
class StockMasterTest : public ::testing::Test {
 protected:
  StockMasterTest() {
    MyLogEx().SetOnDebug([this](TMyLog*, std::string_view message, std::string_view tag) {
      logs_[std::string(tag)].emplace_back(message);
    });
  }
  ~StockMasterTest() override {
    MyLogEx().SetOnDebug(nullptr);
    MyLogEx().Flush();
    platform::ResetForTesting();
  }

  const std::vector<std::string>& Logs(const std::string& tag) { return logs_[tag]; }
  void WriteFile(std::string_view name, std::string_view text) {
    const auto file = platform::ProgramFile(name);
    ASSERT_TRUE(platform::ForceDirectories(file.parent_path()));
    ASSERT_TRUE(platform::WriteTextFile(file, text));
  }
  std::string ReadFile(const std::filesystem::path& file) {
    std::string text;
    EXPECT_TRUE(platform::ReadTextFile(file, text)) << file;
    return text;
  }
  // A file where a folder is wanted, so that nothing can be written below it.
  void BlockFolder(std::string_view name) { WriteFile(name, "x"); }

  tavu_testing::TempProgramFolder folder_;
  records_test::LocalClock clock_;
  std::map<std::string, std::vector<std::string>> logs_;
};

// Today (2026-01-05) at the given local time.
inline platform::TDateTime Today(int hour = 10, int minute = 0) {
  return platform::EncodeDateTime(2026, 1, 5, hour, minute, 0, 0);
}

// Day seconds of a local date.
inline uint32_t DayU(int year, int month, int day) {
  return static_cast<uint32_t>(DateToUnixSec(platform::EncodeDate(year, month, day)));
}

struct StockSpec {
  std::string code;
  std::string name;
  int sp = 1000;      // base price
  int close = 0;      // today's close; 0: no trade yet
  int64_t cs = 0;     // listed shares in thousands
  int etpType = 0;
  bool etf = false;
  bool spac = false;
};

inline Data::Types::TStockData StockData(const StockSpec& stock) {
  Data::Types::TStockData data;
  data.S = stock.code;
  data.N = stock.name;
  data.MT = Data::Types::TMarketType::mtKOSPI;
  data.SP = stock.sp;
  data.PC = stock.sp;
  data.IE = stock.etf;
  data.IC = stock.spac;
  if (stock.close > 0) {
    data.SetCandle(Data::Types::TCandle::Create(Today(), stock.close, stock.close, stock.close,
                                                stock.close, 100, 100ull * stock.close));
  }
  return data;
}

inline Data::Types::TStockExtra StockExtra(const StockSpec& stock) {
  Data::Types::TStockExtra extra;
  extra.CS = stock.cs;
  extra.ETPType = stock.etpType;
  return extra;
}

// The full form: the 13 stock-data values and the new-high and extra records.
inline TJsonArray FullElement(const StockSpec& stock) {
  TJsonArray ja = StockData(stock).ToJA();
  ja.push_back(Data::Types::TNewHighPriceData().ToJA());
  ja.push_back(StockExtra(stock).ToJA());
  return ja;
}

inline TJsonArray SimpleElement(const StockSpec& stock) {
  TJsonArray ja = TJsonArray::array();
  ja.push_back(StockData(stock).ToSimpleJA());
  ja.push_back(StockExtra(stock).ToSimpleJA());
  return ja;
}

inline TJsonArray CompactElement(const StockSpec& stock) {
  TJsonArray ja = TJsonArray::array();
  ja.push_back(StockData(stock).ToCompactJA());
  return ja;
}

inline Data::Types::TNetCheData Tick(const std::string& code, int close, uint64_t volume,
                                     platform::TDateTime time = Today()) {
  return Data::Types::TNetCheData::Create(code, time, close, close, close, close, volume,
                                          volume * static_cast<uint64_t>(close));
}

}  // namespace stock_master_test
