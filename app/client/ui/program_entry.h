#pragma once
// TProgramEntry: the program's life between the creation of the application object and its end.
// It checks for an update, creates the main data module, shows the login window modally and,
// only when that closes with OK, shows the main window and runs the event loop until the main
// window closes; then it frees the client's process-wide objects in their fixed order before the
// platform's registry frees the rest. The windows come from the window layer through
// TEntryWindows. GUI thread only, with the QApplication running and the thread's platform loop
// driven by it.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

// The two windows of the entry, filled by the program from its window layer.
struct TEntryWindows {
  // The login window, created by the call. The entry shows it modally (exec) and goes on only
  // when it closes with OK (1); it ends the window with a non-OK result itself when the program
  // is told to end meanwhile. Empty or null: there is no login window.
  std::function<QDialog*()> LoginForm;
  // Creates the main window. The entry shows it and runs the event loop until it closes (or is
  // freed); a window left when the loop ended (the program ended itself) is freed by the entry,
  // before Halt. Empty or null: there is no main window.
  std::function<QWidget*()> MainForm;
  // Run once the login window has appeared, while the user types: starts what the main window
  // would otherwise wait for (the page engine). Empty: nothing.
  std::function<void()> WarmUp;
};

class TProgramEntry {
 public:
  static constexpr char kClientName[] = "TAVU";
  // The trailing blank belongs to the title.
  static constexpr char kProductTitle[] = "TAVU ";
  static constexpr char kModelRootName[] = "_TAVU";
  static constexpr char kServiceContract[] = "*";
  // The message of a failed update check stays until it is closed.
  static constexpr int kEndMessageMs = 2147483647;
  static constexpr char kMsgCaption[] = "알림";
  static constexpr char kMsgUpdateCheckFailed[] =
      "업데이트를 확인할 수 없어서 프로그램을 종료합니다.";
  static constexpr char kMsgNoInternet[] =
      "인터넷 연결을 확인할 수 없어서 프로그램을 종료합니다.";
  // Followed by the reason the page engine gave.
  static constexpr char kMsgNoPageEngine[] =
      "화면을 그리는 페이지 엔진을 시작할 수 없어서 프로그램을 종료합니다.\n";

  // How the run ended.
  enum class TEnd {
    UpdateCheckFailed,  // the message was shown
    UpdateNeeded,       // the update window has closed
    BrowserFailed,      // the page engine or the embedded Chromium host did not start
    NoLoginWindow,
    LoginNotOk,         // cancelled, timed out or ended by the program
    NoMainWindow,
    MainFormClosed,     // the event loop ran and ended
  };

  // One object freed at shut-down: what it is and how it is freed.
  struct TFinalizeStep {
    std::string Name;
    std::function<void()> Free;
  };

  // True when the machine has a network connection.
  using TConnectionTest = std::function<bool()>;

  explicit TProgramEntry(TEntryWindows windows);
  ~TProgramEntry();
  TProgramEntry(const TProgramEntry&) = delete;
  TProgramEntry& operator=(const TProgramEntry&) = delete;

  // TSystemUtils::IsInternetConnected unless replaced.
  void SetConnectionTest(TConnectionTest test) { FConnectionTest = std::move(test); }
  // The objects Halt frees, in order; DefaultFinalizeSteps() unless replaced.
  void SetFinalizeSteps(std::vector<TFinalizeStep> steps) { FFinalizeSteps = std::move(steps); }

  // The update check, the data module, the login window, the main window and the event loop.
  // Meanwhile SIGTERM, SIGINT and SIGHUP end the program as TMsgTerminateApp does (logged under
  // "StartUp"); a second one ends the process at once.
  TEnd Run();
  // The end: every finalize step in order (an exception of one is logged under "Exception" and
  // the rest still run), then the platform's registry frees what remains in reverse order of
  // creation. An object created from here on is a fault, logged under "ERROR". Call once, after
  // Run and before the QApplication goes.
  void Halt();

  // The client's process-wide objects in the order they are freed.
  static std::vector<TFinalizeStep> DefaultFinalizeSteps();

 private:
  bool CheckUpdate(TEnd& end);
  TEnd ShowLogin();
  TEnd RunMainForm();
  // One line under the tag "StartUp": the step and its milliseconds since the previous step
  // (the first, "ProcessStart", since the process started). A window's step ends when it has
  // first been painted.
  void LogStep(const char* step);
  void LogStep(const char* step, std::chrono::milliseconds ms);

  TEntryWindows FWindows;
  TConnectionTest FConnectionTest;
  std::vector<TFinalizeStep> FFinalizeSteps;
  std::chrono::steady_clock::time_point FStepStart;
};
