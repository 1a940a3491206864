/*
 * Exercises a window layer with Windows-style calls that runs on the message loop. A window is a
 * handle plus a handler function, tied to the loop of the thread that allocated it. PostMessage
 * queues a message for the loop, SendMessage waits for the handler's result, and SetTimer makes
 * the loop deliver WM_TIMER. Calls that name a destroyed window report failure instead of reaching
 * its old handler.
 */
#include "platform/message_windows.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "testing/virtual_loop.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Counts its own destruction, to show when a payload is freed.
class CountedPayload final : public MessagePayload {
 public:
  explicit CountedPayload(int* freed) : freed_(freed) {}
  ~CountedPayload() override { ++*freed_; }

 private:
  // Points at a counter in the test, which has to outlive the payload, even one still waiting in
  // the queue.
  int* freed_;
};

class MessageWindowsTest : public ::testing::Test {
 protected:
  HWND Make(std::string className = "TestClass", std::string title = "") {
    HWND window = AllocateHWnd(
        [this](WindowMessage& message) {
          received_.push_back(message.Msg);
          // Doubling WParam gives every message with a nonzero WParam its own answer: 21 comes
          // back as 42.
          message.Result = static_cast<LRESULT>(message.WParam) * 2;
        },
        std::move(className), std::move(title));
    windows_.push_back(window);
    return window;
  }
  void TearDown() override {
    // Some tests have already destroyed their windows, directly or through a parent, so
    // DeallocateHWnd has to tolerate handles that are gone. TearDown runs before the members are
    // destroyed, so the loop still exists here.
    for (HWND window : windows_) DeallocateHWnd(window);
  }

  tavu_testing::VirtualLoop vloop_;
  std::vector<UINT> received_;
  std::vector<HWND> windows_;
};

TEST_F(MessageWindowsTest, PostedMessagesArriveInOrderOnTheLoop) {
  HWND window = Make();
  EXPECT_TRUE(PostMessage(window, WM_USER + 1));
  EXPECT_TRUE(PostMessage(window, WM_USER + 2));
  EXPECT_TRUE(received_.empty());
  vloop_.RunPending();
  EXPECT_EQ(received_, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(MessageWindowsTest, MessageToADestroyedWindowIsDroppedAndItsPayloadFreed) {
  int freed = 0;
  HWND window = Make();
  EXPECT_TRUE(PostMessage(window, WM_USER, 0, 0, std::make_unique<CountedPayload>(&freed)));
  // The message is already queued when its window goes. RunPending then drops it and frees the
  // payload without calling the handler.
  DeallocateHWnd(window);
  vloop_.RunPending();
  EXPECT_TRUE(received_.empty());
  EXPECT_EQ(freed, 1);
  // This post is refused at once, and the payload handed over is freed by the call itself: the
  // count reaches 2 without running the loop.
  EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0, std::make_unique<CountedPayload>(&freed)));
  EXPECT_EQ(freed, 2);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(MessageWindowsTest, PayloadIsReadableDuringDeliveryAndFreedAfter) {
  int freed = 0;
  int seen = 0;
  HWND window = AllocateHWnd([&](WindowMessage& message) {
    // PayloadAs gives null when the payload has another type, so seen goes from 42 to -1 over the
    // two messages.
    seen = message.PayloadAs<int>() ? *message.PayloadAs<int>() : -1;
    EXPECT_EQ(freed, 0);
  });
  windows_.push_back(window);
  PostMessage(window, WM_USER, 0, 0, std::make_unique<PayloadOf<int>>(42));
  PostMessage(window, WM_USER, 0, 0, std::make_unique<CountedPayload>(&freed));
  vloop_.RunPending();
  EXPECT_EQ(seen, -1);  // the second payload is not an int
  EXPECT_EQ(freed, 1);
}

TEST_F(MessageWindowsTest, SendMessageReturnsTheResultFromAnyThread) {
  HWND window = Make();
  // On the loop's own thread the handler answers without the loop being run.
  EXPECT_EQ(SendMessage(window, WM_USER, 21), 42);

  LRESULT from_thread = 0;
  std::thread sender([&] {
    // From another thread the call waits until Run on the test thread has executed the handler.
    // Quit follows it, or Run would not return.
    from_thread = SendMessage(window, WM_USER, 5);
    vloop_.Loop().Quit();
  });
  vloop_.Loop().Run();
  sender.join();
  EXPECT_EQ(from_thread, 10);
  EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(uintptr_t{1}), WM_USER, 5), 0);
}

TEST_F(MessageWindowsTest, TimersByIdSendWmTimerUntilKilled) {
  std::vector<WPARAM> ticks;
  HWND window = AllocateHWnd([&](WindowMessage& message) {
    if (message.Msg == WM_TIMER) ticks.push_back(message.WParam);
  });
  windows_.push_back(window);
  EXPECT_TRUE(SetTimer(window, 7, 100));
  EXPECT_TRUE(SetTimer(window, 8, 250));
  vloop_.Advance(250ms);
  // Within 250 ms timer 7 fires at 100 and 200, and timer 8 at 250.
  EXPECT_EQ(ticks, (std::vector<WPARAM>{7, 7, 8}));
  EXPECT_TRUE(SetTimer(window, 7, 1000));  // restarts with the new time
  EXPECT_TRUE(KillTimer(window, 8));
  EXPECT_FALSE(KillTimer(window, 8));
  ticks.clear();
  // Timer 7 was set again at 250 ms and is next due at 1250 ms, exactly where this step ends. Had
  // the old 100 ms interval survived, there would be about ten more ticks.
  vloop_.Advance(1000ms);
  EXPECT_EQ(ticks, (std::vector<WPARAM>{7}));
  DeallocateHWnd(window);
  ticks.clear();
  // Five more ticks would come due here if the timer outlived its window.
  vloop_.Advance(5s);
  EXPECT_TRUE(ticks.empty());
}

TEST_F(MessageWindowsTest, FindWindowByClassAndTitle) {
  HWND tray = Make("TrayClass", "QZATray");
  HWND other = Make("STATIC", "__QZA_WinMain_");
  EXPECT_EQ(FindWindow("TrayClass", "QZATray"), tray);
  // An empty class or title matches anything; when both are given, one window has to match both.
  EXPECT_EQ(FindWindow("", "__QZA_WinMain_"), other);
  EXPECT_EQ(FindWindow("STATIC", ""), other);
  EXPECT_EQ(FindWindow("STATIC", "QZATray"), nullptr);
  EXPECT_TRUE(SetWindowText(other, "renamed"));
  EXPECT_EQ(GetWindowText(other), "renamed");
  EXPECT_EQ(GetClassName(other), "STATIC");
  EXPECT_EQ(FindWindow("", "__QZA_WinMain_"), nullptr);
}

TEST_F(MessageWindowsTest, ChildrenKeepTheirOrderAndGoWithTheirParent) {
  HWND dialog = Make("#32770", "로그인");
  HWND edit1 = Make("Edit");
  HWND button = Make("Button", "확인");
  HWND edit2 = Make("Edit");
  // Siblings keep the order in which they were attached, which the lookups below depend on.
  for (HWND child : {edit1, button, edit2}) ASSERT_TRUE(SetParent(child, dialog));
  EXPECT_EQ(GetParent(button), dialog);
  EXPECT_EQ(GetFirstChild(dialog), edit1);
  EXPECT_EQ(GetNextSibling(edit1), button);
  EXPECT_EQ(GetNextSibling(edit2), nullptr);
  EXPECT_EQ(FindWindowEx(dialog, nullptr, "Edit", ""), edit1);
  // The search starts behind the given child, so it passes the button and finds the second edit.
  EXPECT_EQ(FindWindowEx(dialog, edit1, "Edit", ""), edit2);
  EXPECT_EQ(FindWindowEx(dialog, edit2, "Edit", ""), nullptr);
  EXPECT_EQ(FindWindowEx(nullptr, nullptr, "", "로그인"), dialog);
  // Children are not top-level windows.
  EXPECT_EQ(FindWindow("Button", ""), nullptr);
  EXPECT_EQ(EnumWindows(), (std::vector<HWND>{dialog}));
  EXPECT_FALSE(SetParent(dialog, edit1));  // no cycles
  EXPECT_FALSE(SetParent(dialog, dialog));

  EXPECT_TRUE(IsWindowEnabled(button));
  EXPECT_TRUE(EnableWindow(button, false));
  EXPECT_FALSE(IsWindowEnabled(button));

  // Only the dialog is deallocated; its three children go with it.
  DeallocateHWnd(dialog);
  for (HWND window : {dialog, edit1, button, edit2}) EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(EnableWindow(button, true));
}

TEST(MessageWindowsLifetime, WindowsOfADestroyedLoopAreGone) {
  HWND window;
  {
    // The inner scope destroys the loop while the window still exists, with no DeallocateHWnd
    // call. The handle value is kept to show that it no longer names a window.
    tavu_testing::VirtualLoop vloop;
    window = AllocateHWnd([](WindowMessage&) {});
    ASSERT_TRUE(IsWindow(window));
  }
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(PostMessage(window, WM_USER));
}

TEST(MessageWindowsLifetime, NoWindowWithoutALoop) {
  HWND window = nullptr;
  // This thread has no loop of its own, so there is nothing for the window to live on.
  std::thread other([&] { window = AllocateHWnd([](WindowMessage&) {}); });
  other.join();
  EXPECT_EQ(window, nullptr);
}

}  // namespace
}  // namespace platform
