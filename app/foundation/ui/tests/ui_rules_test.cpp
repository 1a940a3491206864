/*
 * Tests the interface rules that need no window: dialog layouts, message box flags, toast
 * placement, transparency, up and down marks, number formatting, integer editing and the PDF
 * download. Most tests walk a table of inputs and expected results, with SCOPED_TRACE naming the
 * failing row. The download tests swap in a fake downloader and redirect the temporary folder,
 * both process-wide settings that the fixture puts back after each test.
 */
#include "app/foundation/ui/dialog_texts.h"
#include "app/foundation/ui/label_texts.h"
#include "app/foundation/ui/message_box_type.h"
#include "app/foundation/ui/pdf_download.h"
#include "app/foundation/ui/spin_edit_text.h"
#include "app/foundation/ui/window_layout.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace foundation_ui;
using B = TMsgDlgBtn;

// The buttons come as a set, so the order they are written in a row means nothing; the expected
// list gives the fixed order on screen. The first row names Cancel, No, Yes and must show Yes, No,
// Cancel.
TEST(StandardDialogTest, LayoutHasKoreanTextsInFixedOrderWithDefaultAndEscapeButtons) {
  struct Case {
    const char* name;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    TMsgDlgBtn defaultButton;
    const char* caption;
    platform::DialogIcon icon;
    std::vector<std::pair<std::string, TModalResult>> expected;
    // Position in the expected list, or -1 when the requested default is not among the buttons, as
    // in the row that asks for mbHelp without having it.
    int defaultIndex;
    // The button Escape stands for: Cancel if present, No in the yes/no row, OK in the row with OK
    // and Help, and -1 where none of these is there.
    int cancelIndex;
  };
  const Case kCases[] = {
      {"confirmation", TMsgDlgType::mtConfirmation, {B::mbCancel, B::mbNo, B::mbYes}, B::mbNo, "확인",
       platform::DialogIcon::Question, {{"예", mrYes}, {"아니오", mrNo}, {"취소", mrCancel}}, 1, 2},
      {"to-all set", TMsgDlgType::mtWarning, {B::mbYesToAll, B::mbNoToAll, B::mbAll, B::mbYes}, B::mbHelp,
       "경고", platform::DialogIcon::Warning,
       {{"예", mrYes}, {"전체", mrAll}, {"모두 취소", mrNoToAll}, {"모두 선책", mrYesToAll}}, -1, -1},
      {"abort retry ignore", TMsgDlgType::mtError, {B::mbIgnore, B::mbRetry, B::mbAbort}, B::mbRetry, "오류",
       platform::DialogIcon::Error, {{"취소", mrAbort}, {"재시도", mrRetry}, {"무시", mrIgnore}}, 1, -1},
      {"ok and help", TMsgDlgType::mtInformation, {B::mbHelp, B::mbOK}, B::mbOK, "알림",
       platform::DialogIcon::Information, {{"확인", mrOk}, {"도움말", mrNone}}, 0, 0},
      {"yes no escapes to no", TMsgDlgType::mtCustom, {B::mbYes, B::mbNo}, B::mbYes, "",
       platform::DialogIcon::None, {{"예", mrYes}, {"아니오", mrNo}}, 0, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TMsgDlgLayout layout = BuildMessageDlg("본문", c.type, c.buttons, c.defaultButton);
    EXPECT_EQ(layout.caption, c.caption);
    EXPECT_EQ(layout.text, "본문");
    EXPECT_EQ(layout.icon, c.icon);
    // Text and result are compared as pairs in one list, so a wrong order, a missing button or a
    // swapped result all fail the same check.
    std::vector<std::pair<std::string, TModalResult>> shown;
    for (const auto& button : layout.buttons) shown.emplace_back(button.text, button.result);
    EXPECT_EQ(shown, c.expected);
    EXPECT_EQ(layout.defaultIndex, c.defaultIndex);
    EXPECT_EQ(layout.cancelIndex, c.cancelIndex);
  }
  EXPECT_EQ(MsgDlgHelpCaption(), "도움말");
  EXPECT_EQ(MsgDlgNoHelpText(), "도움말 없음");
}

// The type packs the button set, icon and default button into one number. The default button is
// zero-based in the request, so MB_DEFBUTTON2 becomes 1 and no default flag becomes 0.
TEST(MessageBoxTypeTest, FlagsBecomeButtonsIconDefaultAndTimeOut) {
  using platform::DialogButtons;
  using platform::DialogIcon;
  struct Case {
    unsigned type;
    int timeoutMs;
    DialogButtons buttons;
    DialogIcon icon;
    int defaultButton;
    int expectedTimeout;
  };
  // The last two rows hold the edge cases: the modal, foreground and topmost flags change none of
  // the checked fields, a button set without an equivalent falls back to Ok, and a negative
  // time-out becomes 0.
  const Case kCases[] = {
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 0, DialogButtons::YesNo, DialogIcon::Question, 1, 0},
      {MB_OKCANCEL | MB_ICONHAND, 0, DialogButtons::OkCancel, DialogIcon::Error, 0, 0},
      {MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON3, 0, DialogButtons::YesNoCancel, DialogIcon::Warning, 2, 0},
      {MB_ABORTRETRYIGNORE, 0, DialogButtons::AbortRetryIgnore, DialogIcon::None, 0, 0},
      {MB_RETRYCANCEL | MB_ICONINFORMATION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST, 3000,
       DialogButtons::RetryCancel, DialogIcon::Information, 0, 3000},
      {0x6 /* cancel, try again, continue */, -5, DialogButtons::Ok, DialogIcon::None, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.type);
    const platform::MessageBoxRequest request = MessageBoxRequestFromType("본문", "제목", c.type, c.timeoutMs);
    EXPECT_EQ(request.text, "본문");
    EXPECT_EQ(request.caption, "제목");
    EXPECT_EQ(request.buttons, c.buttons);
    EXPECT_EQ(request.icon, c.icon);
    EXPECT_EQ(request.defaultButton, c.defaultButton);
    EXPECT_EQ(request.timeoutMs, c.expectedTimeout);
  }
  // Both must be the same number, so that a dialog result cast to int can be compared with
  // IDTIMEOUT.
  EXPECT_EQ(IDTIMEOUT, static_cast<int>(platform::DialogResult::TimedOut));
}

TEST(ToastPlacementTest, CentredOverTargetWithBottomATenthAboveTargetBottom) {
  struct Case {
    const char* name;
    TRectPx target;
    int textWidth;
    TRectPx expected;
  };
  // Rectangles are left, top, width, height. First row: width 100 * 1.2 = 120, left 100 + (800 -
  // 120) / 2 = 440, top 1050 - 100 - 33 = 917. In the second, half of 1001 - 42 is cut to 479,
  // giving -1920 + 479 = -1441, and a tenth of 999 is cut to 99, giving 999 - 99 - 33 = 867.
  const Case kCases[] = {
      // 1000 high: the bottom edge 100 pixels above the target's bottom (1050).
      {"tall window", {100, 50, 800, 1000}, 100, {440, 917, 120, 33}},
      // 35 * 1.2 is 42 exactly; a monitor left of the primary one has negative coordinates.
      {"left monitor", {-1920, 0, 1001, 999}, 35, {-1441, 867, 42, 33}},
      // Wider than the target: (100 - 241) div 2 cuts toward zero.
      {"wider than target", {0, 0, 100, 200}, 201, {-70, 147, 241, 33}},
      {"cut to whole pixels", {0, 0, 400, 300}, 13, {192, 237, 15, 33}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaceToast(c.target, c.textWidth), c.expected);
  }
}

TEST(TransparencyTest, PercentBecomesTruncatedAlphaInsideByteRange) {
  // The percentage is transparency, so it runs against alpha: 40 gives 255 * 60 / 100 = 153.
  // Fractions are dropped, not rounded: 33 gives 170.85 and becomes 170. Percentages below 0 or
  // above 100 act like the nearest limit.
  const std::pair<int, int> kCases[] = {{0, 255}, {40, 153}, {33, 170}, {99, 2}, {100, 0}, {-10, 255}, {150, 0}};
  for (const auto& [percent, alpha] : kCases) {
    SCOPED_TRACE(percent);
    EXPECT_EQ(TransparencyAlpha(percent), alpha);
  }
}

TEST(UpDownTextTest, MarksAndComparisons) {
  EXPECT_EQ(UpDownMark(0.01), "▲");
  EXPECT_EQ(UpDownMark(-0.01), "▼");
  EXPECT_EQ(UpDownMark(0), "");
  EXPECT_EQ(UpDownMarkOfInt(3), "▲");
  EXPECT_EQ(UpDownMarkOfInt(-3), "▼");
  EXPECT_EQ(UpDownMarkOfInt(0), "");
  // The codes are not signs: 2 is up, 1 is down, and 0 or an unknown code gives no mark.
  EXPECT_EQ(UpDownMarkOfCode(1), "▼");
  EXPECT_EQ(UpDownMarkOfCode(2), "▲");
  EXPECT_EQ(UpDownMarkOfCode(0), "");
  EXPECT_EQ(UpDownMarkOfCode(3), "");
  // Comparisons return the same codes, seen from the first argument: 2 against 1 is up, hence 2.
  EXPECT_EQ(CompareUpDown(2, 1), 2);
  EXPECT_EQ(CompareUpDown(1, 2), 1);
  EXPECT_EQ(CompareUpDown(1.5, 1.5), 0);
  EXPECT_EQ(ValueUpDown(-0.5), 1);
  EXPECT_EQ(ValueUpDown(0), 0);
}

// The plus sign goes to positive values only, so zero shows as 0.00% even with plus set, and
// emptyIfZero drops the suffix along with the number.
TEST(UpDownTextTest, FormatValueTextAppliesSignDecimalsSeparatorsAndSuffix) {
  struct Case {
    double value;
    int decimals;
    bool plus;
    bool emptyIfZero;
    const char* suffix;
    const char* expected;
  };
  // With -1 decimals the value -1234.567 comes out with two. The double nearest to 2.675 lies
  // slightly below it, so rounding the exact binary value would give 2.67; the rule expects 2.68,
  // as a reader of the decimal number would.
  const Case kCases[] = {
      {0, 2, true, true, "%", ""},
      {0, 2, true, false, "%", "0.00%"},
      {12.5, 1, true, false, "%", "+12.5%"},
      {12.5, 1, false, false, "%", "12.5%"},
      {-1234.567, -1, true, false, "원", "-1,234.57원"},
      {1234567, 0, true, true, "", "+1,234,567"},
      {2.675, 2, false, false, "", "2.68"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatValueText(c.value, c.decimals, c.plus, c.emptyIfZero, c.suffix), c.expected);
  }
}

// A zero is hidden only if it carries no mark: with code 0 the text 0 vanishes, but with code 1 it
// stays as a marked 0.
TEST(UpDownTextTest, LabelTextAndColourByCode) {
  EXPECT_EQ(LabelUpDownText(2, "1,000", true, false), "▲1,000");
  EXPECT_EQ(LabelUpDownText(1, "1,000", false, false), "1,000");
  EXPECT_EQ(LabelUpDownText(0, "0", true, true), "");
  EXPECT_EQ(LabelUpDownText(0, "0", true, false), "0");
  EXPECT_EQ(LabelUpDownText(1, "0", true, true), "▼0");

  // Starts with a colour that is none of the results, so the first check proves that code 0 really
  // writes black.
  TRgb colour{1, 2, 3};
  EXPECT_TRUE(UpDownColor(0, colour));
  EXPECT_EQ(colour, kBlack);
  EXPECT_TRUE(UpDownColor(1, colour));
  EXPECT_EQ(colour, kBlue);
  EXPECT_TRUE(UpDownColor(2, colour));
  EXPECT_EQ(colour, kRed);
  // An unknown code returns false and leaves the colour as it was, here still red from the call
  // before.
  EXPECT_FALSE(UpDownColor(5, colour));
  EXPECT_EQ(colour, kRed);
}

// Each row is the state just after a keystroke: the raw text, the caret in it and the value before
// the edit. The caret must end up behind the same digit although separators come and go: in 1,2534
// with caret 4 it stands behind the 5, and in 12,534 that is again 4.
TEST(IntegerEditTest, ReformatsWithSeparatorsKeepingTheCaretBehindTheSameDigit) {
  struct Case {
    const char* name;
    const char* typed;
    int caret;
    int before;
    const char* text;
    int expectedCaret;
    int value;
  };
  // Text that is no integer, or is beyond the int range like 9,999,999,999, brings back the
  // earlier value with the caret at its end. Cleared text also shows the earlier value, but the
  // caret stays at 0. The text 00 is left as typed because its value equals the earlier 0, while
  // 05 changes the value and is rewritten as 5.
  const Case kCases[] = {
      {"fourth digit adds a separator", "1234", 4, 123, "1,234", 5, 1234},
      {"typed at the end", "1,2345", 6, 1234, "12,345", 6, 12345},
      {"typed in the middle", "1,2534", 4, 1234, "12,534", 4, 12534},
      {"deleted in the middle", "1,34", 2, 1234, "134", 1, 134},
      {"deleted the separator's digit", "1,000,00", 8, 1000000, "100,000", 7, 100000},
      {"pasted", "1234567", 7, 0, "1,234,567", 9, 1234567},
      {"caret at the start", "51,234", 1, 1234, "51,234", 1, 51234},
      {"negative", "-1234", 5, -123, "-1,234", 6, -1234},
      {"not a number keeps the value", "12a", 3, 12, "12", 2, 12},
      {"out of range keeps the value", "9,999,999,999", 13, 77, "77", 2, 77},
      {"cleared shows the value again", "", 0, 1234, "1,234", 0, 1234},
      {"leading zero of a new number", "05", 2, 0, "5", 1, 5},
      {"zero as typed", "0", 1, 0, "0", 1, 0},
      {"zeros as typed", "00", 2, 0, "00", 2, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TIntegerEdit edit = ReformatIntegerEdit(c.typed, c.caret, c.before);
    EXPECT_EQ(edit.text, c.text);
    EXPECT_EQ(edit.caret, c.expectedCaret);
    EXPECT_EQ(edit.value, c.value);
  }
}

TEST(IntegerEditTest, ReadsTextWithoutSeparators) {
  EXPECT_EQ(ReadIntegerText("1,234,567", 5), 1234567);
  // The second argument is the fallback: 12.5 is not an integer, so the result is 5 and not a
  // truncated 12.
  EXPECT_EQ(ReadIntegerText("12.5", 5), 5);
  EXPECT_EQ(ReadIntegerText("", 5), 5);
  EXPECT_DOUBLE_EQ(ReadFloatText("1,234.5"), 1234.5);
  // There is no fallback argument here; unreadable text counts as 0.
  EXPECT_DOUBLE_EQ(ReadFloatText("abc"), 0);
}

// Points the temporary folder at a test folder while it lives.
class PdfDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied before setenv, because the pointer from getenv may not survive the
    // change.
    if (const char* old = getenv("TMPDIR")) old_tmpdir_ = old;
    setenv("TMPDIR", temp_.Path().c_str(), 1);
  }
  void TearDown() override {
    // The fakes capture locals of the test body by reference, so they must not stay installed once
    // it has returned.
    SetHttpGetFile(nullptr);
    if (old_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      // A variable that was not set before is removed again; setting it to an empty text would be
      // a different state for later tests.
      unsetenv("TMPDIR");
    }
  }

  // Binary mode keeps the bytes as they are, so the comparison with the downloaded body is exact.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  tavu_testing::TempProgramFolder program_;  // the log of a failed download goes here
  tavu_testing::TempFolder temp_;
  // Empty means that TMPDIR was not set, which differs from set to an empty text.
  std::optional<std::string> old_tmpdir_;
};

TEST_F(PdfDownloadTest, BodyLandsInANewPdfFileInTheTemporaryFolder) {
  std::vector<std::string> calls;
  SetHttpGetFile([&](const std::string& url, std::string& content, std::string& fileName,
                     const std::string& referer) {
    // Address and referer are joined with a bar; the expected entries end in the bar because the
    // referer must be empty.
    calls.push_back(url + "|" + referer);
    content = "%PDF-1.4 body";
    fileName = "report.pdf";
    return true;
  });
  const std::string first = DownloadPdfToTemp("http://127.0.0.1/report.pdf");
  // The same address again, to show that each download gets its own file and does not reuse the
  // first.
  const std::string second = DownloadPdfToTemp("http://127.0.0.1/report.pdf");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(std::filesystem::path(first).parent_path(), temp_.Path());
  EXPECT_EQ(std::filesystem::path(first).extension(), ".pdf");
  EXPECT_EQ(Contents(first), "%PDF-1.4 body");
  EXPECT_EQ(calls, (std::vector<std::string>{"http://127.0.0.1/report.pdf|", "http://127.0.0.1/report.pdf|"}));
}

// A failure still returns a path, and the file there has length 0, so callers have to look at the
// size and not at the path to notice it.
TEST_F(PdfDownloadTest, FailedDownloadLeavesAnEmptyFile) {
  struct Case {
    const char* name;
    THttpGetFileProc proc;
  };
  // The three ways to fail: the downloader returns false, it throws, or none is set. The exception
  // must not leave DownloadPdfToTemp.
  const Case kCases[] = {
      {"status not 200", [](const std::string&, std::string& content, std::string&, const std::string&) {
         content.clear();
         return false;
       }},
      {"connection failed", [](const std::string&, std::string&, std::string&, const std::string&) -> bool {
         throw std::runtime_error("connection refused");
       }},
      {"no downloader", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetHttpGetFile(c.proc);
    const std::string path = DownloadPdfToTemp("http://127.0.0.1/missing.pdf");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
  }
}

// An empty address is the one case here that returns an empty path. It is turned away before the
// downloader is called and before a file is created.
TEST_F(PdfDownloadTest, EmptyAddressMakesNoFile) {
  bool called = false;
  SetHttpGetFile([&](const std::string&, std::string&, std::string&, const std::string&) {
    called = true;
    return true;
  });
  EXPECT_EQ(DownloadPdfToTemp(""), "");
  EXPECT_FALSE(called);
  EXPECT_TRUE(std::filesystem::is_empty(temp_.Path()));
}

}  // namespace
