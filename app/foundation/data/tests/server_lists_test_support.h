#pragma once
// Shared pieces of the server-fed list tests: a fixture that gives every test fresh process-wide
// lists in a temporary program folder on a Korean virtual clock, and recorders of the messages
// and log lines the lists send.

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "app/foundation/my_log.h"
#include "platform/message_manager.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"

namespace lists_test {

using records_test::JA;

inline std::string Dump(const TJsonArray& ja) { return ja.dump(); }

// The process-wide lists are created inside each test (so their files lie in its program folder)
// and freed before the folder goes.
class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetForTesting(); }
  void TearDown() override { platform::ResetForTesting(); }

  records_test::LocalClock clock_;
  tavu_testing::TempProgramFolder folder_;
};

// "add:KEY", "update:KEY", "remove:KEY" of one DataId, with the arrays the messages carried.
class ChangeRecorder {
 public:
  explicit ChangeRecorder(int dataId) {
    id_ = platform::TMessageManager::DefaultManager().Subscribe<TMsgCustomItemChange>(
        [this, dataId](const void*, const TMsgCustomItemChange& m) {
          if (m.DataId != dataId) return;
          static const char* const kNames[] = {"add", "update", "remove"};
          events.push_back(std::string(kNames[static_cast<int>(m.ChangeType)]) + ":" + m.ItemId);
          arrays.push_back(m.ItemJA.dump());
        });
  }
  ~ChangeRecorder() {
    platform::TMessageManager::DefaultManager().Unsubscribe<TMsgCustomItemChange>(id_);
  }
  ChangeRecorder(const ChangeRecorder&) = delete;
  ChangeRecorder& operator=(const ChangeRecorder&) = delete;

  std::vector<std::string> events;
  std::vector<std::string> arrays;

 private:
  platform::TMessageManager::SubscriptionId id_;
};

// "DataId|code|entry array" of every newest-value message.
class NewestValueRecorder {
 public:
  NewestValueRecorder() {
    id_ = platform::TMessageManager::DefaultManager().Subscribe<Data::Items::TMsgNewestValue>(
        [this](const void* sender, const Data::Items::TMsgNewestValue& m) {
          EXPECT_EQ(sender, &platform::TMessageManager::DefaultManager());
          messages.push_back(std::to_string(m.Value1) + "|" + m.Value2 + "|" + m.Value3.dump());
        });
  }
  ~NewestValueRecorder() {
    platform::TMessageManager::DefaultManager().Unsubscribe<Data::Items::TMsgNewestValue>(id_);
  }
  NewestValueRecorder(const NewestValueRecorder&) = delete;
  NewestValueRecorder& operator=(const NewestValueRecorder&) = delete;

  std::vector<std::string> messages;

 private:
  platform::TMessageManager::SubscriptionId id_;
};

// "tag|line" of every line handed to the program's logger while it lives.
class LogRecorder {
 public:
  LogRecorder() {
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      std::scoped_lock lock(mutex_);
      lines_.push_back(std::string(tag) + "|" + std::string(message));
    });
  }
  ~LogRecorder() { MyDebug().SetOnLog({}); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  std::vector<std::string> Lines() const {
    std::scoped_lock lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;  // guards lines_
  std::vector<std::string> lines_;
};

}  // namespace lists_test
