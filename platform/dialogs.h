#pragma once
// User interaction as an interface: message boxes (with an optional time-out), choices and text
// input go through IDialogs. The process-wide instance is the headless one until the program
// installs the Qt one; tests script answers on a HeadlessDialogs. Dialogs are shown from the UI
// thread only; SetDialogs is called while no dialog is showing.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class DialogButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class DialogIcon { None, Information, Warning, Error, Question };
// The Windows ids; TimedOut is what a box with a time-out answers when its time runs out.
enum class DialogResult {
  None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7, Close = 8,
  TimedOut = 32000
};

// The answers of the buttons of a box, in the order they are shown ({Yes, No} for YesNo).
std::vector<DialogResult> ButtonResults(DialogButtons buttons);
// The answer of the default button; a default button out of range means the first button.
DialogResult DefaultResult(DialogButtons buttons, int defaultButton);

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  DialogButtons buttons = DialogButtons::Ok;
  DialogIcon icon = DialogIcon::None;
  int defaultButton = 0;  // index into ButtonResults(buttons)
  int timeoutMs = 0;      // 0: no time-out
};

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  virtual DialogResult ShowMessage(const MessageBoxRequest& request) = 0;
  // The index of the chosen option, or -1 when the user cancels.
  virtual int Choose(const std::string& caption, const std::string& text,
                     const std::vector<std::string>& options, int defaultIndex) = 0;
  // Asks for a text, starting with `value`; true with the new `value` on OK, false (and `value`
  // untouched) on cancel.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
};

// The process-wide dialogs.
IDialogs& Dialogs();
// Installs `dialogs`; nullptr restores the headless default.
void SetDialogs(std::shared_ptr<IDialogs> dialogs);

// Records every call and answers from the scripted answers of its kind, first queued first; with
// no answer queued it answers as a user pressing Enter: a message box its default button (also a
// box with a time-out: the default, not TimedOut), a choice its default index (-1 when out of
// range), an input query OK with the value unchanged. Safe on any thread.
class HeadlessDialogs final : public IDialogs {
 public:
  struct ChooseCall {
    std::string caption, text;
    std::vector<std::string> options;
    int defaultIndex;
  };
  struct InputCall {
    std::string caption, prompt, value;
  };

  DialogResult ShowMessage(const MessageBoxRequest& request) override;
  int Choose(const std::string& caption, const std::string& text,
             const std::vector<std::string>& options, int defaultIndex) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;

  void QueueMessageAnswer(DialogResult answer);
  void QueueChoice(int index);
  // std::nullopt answers cancel.
  void QueueInput(std::optional<std::string> value);

  std::vector<MessageBoxRequest> Messages() const;
  std::vector<ChooseCall> Choices() const;
  std::vector<InputCall> Inputs() const;

 private:
  mutable std::mutex mutex_;  // guards everything below
  std::deque<DialogResult> message_answers_;
  std::deque<int> choice_answers_;
  std::deque<std::optional<std::string>> input_answers_;
  std::vector<MessageBoxRequest> messages_;
  std::vector<ChooseCall> choices_;
  std::vector<InputCall> inputs_;
};

}  // namespace platform
