/*
 * Checks the list of recent stock codes both through its calls and through the text file behind
 * it, which holds one code per line with the newest first. Each test gets its own temporary folder
 * and a set of thirty accepted codes. Lists from MakeList share one file path, so a second list
 * can read what the first one left. The tests cover the order and the limit of twenty, the
 * cleaning of a loaded file, and a path that cannot be written.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/forms/chart_page/stock_code_mru.h"
#include "platform/files.h"
#include "testing/temp_folder.h"

namespace ChartPage {
namespace {

std::string Code(int i) {
  std::string code = std::to_string(100000 + i);
  return code;
}

// EXPECT is used because a gtest ASSERT cannot leave a function that returns a value; an
// unreadable file is reported and the lines read so far are returned.
std::vector<std::string> FileLines(const std::filesystem::path& file) {
  std::string text;
  EXPECT_TRUE(platform::ReadTextFile(file, text));
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class StockCodeMRUTest : public ::testing::Test {
 protected:
  StockCodeMRUTest() {
    for (int i = 0; i < 30; ++i) known_.insert(Code(i));
  }
  // The filter captures the fixture and looks in known_ when it is called, so a list must not
  // outlive the test object.
  TStockCodeMRU MakeList() {
    return TStockCodeMRU(folder_.Path() / "data" / "stock_history.data",
                         [this](const std::string& code) { return known_.count(code) != 0; });
  }

  tavu_testing::TempFolder folder_;
  std::set<std::string> known_;
};

TEST_F(StockCodeMRUTest, AddMovesHeldCodesUpAndDropsTheOldestBeyondTwenty) {
  TStockCodeMRU list = MakeList();
  using R = TStockCodeMRU::TAddResult;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.Add(Code(i)), R::arInserted);
  // Most recent first: 4 3 2 1 0; the code at position 3 is Code(1).
  EXPECT_EQ(list.Add(Code(1)), R::arMoved);
  EXPECT_EQ(list.Codes(), (std::vector<std::string>{Code(1), Code(4), Code(3), Code(2), Code(0)}));
  // Save was not called, so Add itself must have written the new order.
  EXPECT_EQ(FileLines(list.FileName()).front(), Code(1));
  EXPECT_EQ(list.Add(Code(1)), R::arFirst);
  EXPECT_EQ(list.Add("999999"), R::arUnknown);
  EXPECT_EQ(list.Codes().size(), 5u);

  // Sixteen more codes make 21 distinct ones, so one must go. Code(1) was moved up earlier, which
  // leaves Code(2) last once Code(0) is dropped.
  for (int i = 5; i < 21; ++i) list.Add(Code(i));
  ASSERT_EQ(list.Codes().size(), 20u);
  EXPECT_EQ(list.Codes().front(), Code(20));
  EXPECT_EQ(list.Codes().back(), Code(2));  // Code(0) was the oldest and went
  EXPECT_EQ(FileLines(list.FileName()).size(), 20u);
  for (int i = 21; i < 30; ++i) list.Add(Code(i));
  EXPECT_EQ(FileLines(list.FileName()).size(), 20u);
}

TEST_F(StockCodeMRUTest, LoadRestoresTheOrderAndDropsUnknownLines) {
  TStockCodeMRU written = MakeList();
  ASSERT_TRUE(platform::ForceDirectories(written.FileName().parent_path()));
  // The six lines hold a code with spaces around it, a blank line, an unknown code and a repeat of
  // Code(3); the first place of a repeated code counts.
  const std::string lines = Code(3) + "\r\n  " + Code(1) + " \r\n\r\n999999\r\n" + Code(2) +
                            "\r\n" + Code(3) + "\r\n";
  ASSERT_TRUE(platform::WriteTextFile(written.FileName(), lines));
  TStockCodeMRU list = MakeList();
  list.Load();
  EXPECT_EQ(list.Codes(), (std::vector<std::string>{Code(3), Code(1), Code(2)}));
  // Load also writes the cleaned list back, so the file shrinks from six lines to three.
  EXPECT_EQ(FileLines(list.FileName()), list.Codes());

  // A second list over the same file (another chart window) sees the same stocks.
  TStockCodeMRU other = MakeList();
  other.Load();
  EXPECT_EQ(other.Codes(), list.Codes());
}

TEST_F(StockCodeMRUTest, AFolderThatCannotBeMadeKeepsTheListInMemory) {
  const auto blocker = folder_.Path() / "blocker";
  ASSERT_TRUE(platform::WriteTextFile(blocker, "a file, not a folder"));
  TStockCodeMRU list(blocker / "stock_history.data", [](const std::string&) { return true; });
  // Add reports the insertion even though the file cannot be written; only Save tells of the
  // failure.
  EXPECT_EQ(list.Add("005930"), TStockCodeMRU::TAddResult::arInserted);
  EXPECT_FALSE(list.Save());
  EXPECT_EQ(list.Codes().size(), 1u);
}

}  // namespace
}  // namespace ChartPage
