#include "app/foundation/data/flat_index.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Random additions, replacements and removals over few keys, so that runs of neighbouring slots
// form, move back and wrap round the table; after every step the index answers as a map does.
// Half of the keys not held are added by Insert, as a caller that has just looked them up does.
TEST(FlatIndexTest, AnswersAsAMapThroughAdditionsAndRemovals) {
  TFlatIndex<std::shared_ptr<int>> index;
  std::map<std::string, std::shared_ptr<int>> expected;
  std::mt19937 random(7);
  for (int step = 0; step < 20000; ++step) {
    const std::string key = "K" + std::to_string(random() % 300);
    if (random() % 3 == 0) {
      EXPECT_EQ(index.Erase(key), expected.erase(key) == 1) << key;
    } else {
      auto value = std::make_shared<int>(step);
      if (index.Find(key) == nullptr && step % 2 == 0) {
        index.Insert(key, value);
      } else {
        index.Assign(key, value);
      }
      expected[key] = value;
    }
    ASSERT_EQ(index.Size(), expected.size());
    if (step % 97 != 0) continue;
    for (int k = 0; k < 300; ++k) {
      const std::string probe = "K" + std::to_string(k);
      const auto held = expected.find(probe);
      const auto* found = index.Find(probe);
      ASSERT_EQ(found != nullptr, held != expected.end()) << probe << " at step " << step;
      if (found != nullptr) {
        EXPECT_EQ(*found, held->second) << probe;
      }
    }
  }
}

TEST(FlatIndexTest, EraseIfKeepsAnotherValueAndClearEmpties) {
  TFlatIndex<std::shared_ptr<int>> index;
  const auto held = std::make_shared<int>(1);
  index.Assign("005930", held);
  EXPECT_FALSE(index.EraseIf("005930", std::make_shared<int>(1)));
  EXPECT_TRUE(index.Contains("005930"));
  EXPECT_FALSE(index.Contains(""));
  EXPECT_TRUE(index.EraseIf("005930", held));
  EXPECT_TRUE(index.Empty());
  index.Assign("", held);
  EXPECT_EQ(*index.Find(""), held);
  index.Clear();
  EXPECT_EQ(index.Find(""), nullptr);
  EXPECT_FALSE(index.Erase(""));
}

// Keys of every length up to a few words: all 'a', and each with one 'b' in another place. They
// are looked up through views of buffers of their exact size, so that a hash reading past a
// key's end is caught by the sanitizer.
TEST(FlatIndexTest, TellsApartKeysOfEveryLengthReadingOnlyTheirBytes) {
  TFlatIndex<std::shared_ptr<int>> index;
  std::vector<std::unique_ptr<char[]>> buffers;
  std::vector<std::string_view> keys;
  for (size_t length = 0; length <= 40; ++length) {
    for (size_t changed = 0; changed <= length; ++changed) {  // `length`: none changed
      auto buffer = std::make_unique<char[]>(length);
      for (size_t i = 0; i < length; ++i) buffer[i] = i == changed ? 'b' : 'a';
      keys.emplace_back(buffer.get(), length);
      buffers.push_back(std::move(buffer));
    }
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    index.Assign(std::string(keys[i]), std::make_shared<int>(static_cast<int>(i)));
  }
  ASSERT_EQ(index.Size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto* found = index.Find(keys[i]);
    ASSERT_NE(found, nullptr) << keys[i];
    EXPECT_EQ(**found, static_cast<int>(i)) << keys[i];
  }
}

}  // namespace
