/*
 * Drives HeadlessDialogs through the calls a program makes for message boxes, choices and text
 * input, with no user present. Answers queued beforehand are handed out first, in order; once a
 * queue is empty, the call falls back to the default its caller passed. Calls are recorded as
 * well, so the tests can inspect the requests afterwards. The last test swaps the process-wide
 * object behind Dialogs() and has to put it back, because that object is shared state.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <memory>

namespace platform {
namespace {

TEST(DialogsTest, UnscriptedMessageAnswersItsDefaultButton) {
  using B = DialogButtons;
  using R = DialogResult;
  struct Case {
    B buttons;
    // Zero-based position in the button set: 2 in YesNoCancel is Cancel.
    int defaultButton;
    int timeoutMs;
    R expected;
  };
  const Case kCases[] = {
      {B::Ok, 0, 0, R::Ok},           {B::OkCancel, 1, 0, R::Cancel},
      {B::YesNo, 0, 0, R::Yes},       {B::YesNo, 1, 0, R::No},
      {B::YesNoCancel, 2, 0, R::Cancel}, {B::RetryCancel, 0, 0, R::Retry},
      {B::AbortRetryIgnore, 2, 0, R::Ignore},
      {B::YesNo, 5, 0, R::Yes},       {B::YesNo, -1, 0, R::Yes},  // out of range: the first
      {B::YesNo, 1, 3000, R::No},     // a time-out still answers the default
  };
  HeadlessDialogs dialogs;
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.buttons) * 100 + c.defaultButton);
    MessageBoxRequest request;
    request.buttons = c.buttons;
    request.defaultButton = c.defaultButton;
    request.timeoutMs = c.timeoutMs;
    EXPECT_EQ(dialogs.ShowMessage(request), c.expected);
  }
  // Unscripted calls are recorded too, one entry per request.
  EXPECT_EQ(dialogs.Messages().size(), std::size(kCases));
}

TEST(DialogsTest, ScriptedAnswersComeFirstInOrderAndCallsAreRecorded) {
  HeadlessDialogs dialogs;
  dialogs.QueueMessageAnswer(DialogResult::TimedOut);
  dialogs.QueueChoice(2);
  // An empty optional scripts a cancelled input: the call returns false and leaves the caller's
  // value alone.
  dialogs.QueueInput(std::nullopt);
  dialogs.QueueInput("typed");

  MessageBoxRequest request{"주문하시겠습니까?", "확인", DialogButtons::YesNo, DialogIcon::Question, 1, 500};
  EXPECT_EQ(dialogs.ShowMessage(request), DialogResult::TimedOut);
  EXPECT_EQ(dialogs.ShowMessage(request), DialogResult::No);  // queue used up
  ASSERT_EQ(dialogs.Messages().size(), 2u);
  EXPECT_EQ(dialogs.Messages()[0].text, request.text);
  EXPECT_EQ(dialogs.Messages()[0].icon, DialogIcon::Question);
  EXPECT_EQ(dialogs.Messages()[0].timeoutMs, 500);

  const std::vector<std::string> options = {"a", "b", "c"};
  // The queued 2 wins over default 0. The next two calls find the queue empty: default 1 is
  // returned, while 3 lies past the last index, 2, and gives -1.
  EXPECT_EQ(dialogs.Choose("cap", "pick", options, 0), 2);
  EXPECT_EQ(dialogs.Choose("cap", "pick", options, 1), 1);
  EXPECT_EQ(dialogs.Choose("cap", "pick", options, 3), -1);
  ASSERT_EQ(dialogs.Choices().size(), 3u);
  EXPECT_EQ(dialogs.Choices()[0].options, options);

  std::string value = "start";
  EXPECT_FALSE(dialogs.InputQuery("cap", "prompt", value));
  EXPECT_EQ(value, "start");
  EXPECT_TRUE(dialogs.InputQuery("cap", "prompt", value));
  EXPECT_EQ(value, "typed");
  EXPECT_TRUE(dialogs.InputQuery("cap", "prompt", value));  // unscripted: OK, value unchanged
  EXPECT_EQ(value, "typed");
  ASSERT_EQ(dialogs.Inputs().size(), 3u);
  // The record holds the value as it was passed in, before any answer replaced it.
  EXPECT_EQ(dialogs.Inputs()[0].value, "start");
  EXPECT_EQ(dialogs.Inputs()[2].prompt, "prompt");
}

TEST(DialogsTest, SetDialogsReplacesAndRestoresTheDefault) {
  IDialogs& original = Dialogs();
  auto scripted = std::make_shared<HeadlessDialogs>();
  SetDialogs(scripted);
  EXPECT_EQ(&Dialogs(), scripted.get());
  // A null pointer brings back the same default object, not a new one.
  SetDialogs(nullptr);
  EXPECT_EQ(&Dialogs(), &original);
  EXPECT_EQ(Dialogs().ShowMessage({"x", "y", DialogButtons::OkCancel, DialogIcon::None, 1, 0}),
            DialogResult::Cancel);
}

}  // namespace
}  // namespace platform
