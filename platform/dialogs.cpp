/*
 * Answers user-interaction requests without a screen and keeps the one process-wide dialog object.
 * Dialogs() hands out the installed object, or a headless one built on first need, choosing under
 * dialogs_mutex. In the headless class a call first logs its request, then takes the front of the
 * matching answer queue, and works out a default when that queue is empty. Tests therefore queue
 * their answers before the code under test asks, and read the logs afterwards; the object's own
 * mutex covers both.
 */
#include "platform/dialogs.h"

#include <utility>

namespace platform {

namespace {

IDialogs& DefaultDialogs() {
  static auto* headless = new HeadlessDialogs;  // never destroyed: usable until the process ends
  return *headless;
}

std::mutex dialogs_mutex;  // guards installed_dialogs
std::shared_ptr<IDialogs> installed_dialogs;

}  // namespace

std::vector<DialogResult> ButtonResults(DialogButtons buttons) {
  using R = DialogResult;
  switch (buttons) {
    case DialogButtons::Ok: return {R::Ok};
    case DialogButtons::OkCancel: return {R::Ok, R::Cancel};
    case DialogButtons::YesNo: return {R::Yes, R::No};
    case DialogButtons::YesNoCancel: return {R::Yes, R::No, R::Cancel};
    case DialogButtons::RetryCancel: return {R::Retry, R::Cancel};
    case DialogButtons::AbortRetryIgnore: return {R::Abort, R::Retry, R::Ignore};
  }
  // Reached only by a value outside the enum, such as a cast integer. The list is never empty,
  // which front() in DefaultResult relies on.
  return {R::Ok};
}

DialogResult DefaultResult(DialogButtons buttons, int defaultButton) {
  const std::vector<DialogResult> results = ButtonResults(buttons);
  // For YesNo, index 1 gives No, while 2 and -1 both give Yes.
  if (defaultButton < 0 || defaultButton >= static_cast<int>(results.size())) return results.front();
  return results[static_cast<size_t>(defaultButton)];
}

IDialogs& Dialogs() {
  std::scoped_lock lock(dialogs_mutex);
  // The reference carries no ownership: it is valid only while the object stays installed or has
  // another owner, so callers should ask again instead of storing it.
  if (installed_dialogs) return *installed_dialogs;
  return DefaultDialogs();
}

void SetDialogs(std::shared_ptr<IDialogs> dialogs) {
  std::scoped_lock lock(dialogs_mutex);
  installed_dialogs = std::move(dialogs);
}

DialogResult HeadlessDialogs::ShowMessage(const MessageBoxRequest& request) {
  std::scoped_lock lock(mutex_);
  messages_.push_back(request);
  if (message_answers_.empty()) return DefaultResult(request.buttons, request.defaultButton);
  const DialogResult answer = message_answers_.front();
  message_answers_.pop_front();
  return answer;
}

int HeadlessDialogs::Choose(const std::string& caption, const std::string& text,
                            const std::vector<std::string>& options, int defaultIndex) {
  std::scoped_lock lock(mutex_);
  choices_.push_back({caption, text, options, defaultIndex});
  if (choice_answers_.empty()) {
    // With three options a default of 2 is returned, while 3 gives -1.
    return defaultIndex >= 0 && defaultIndex < static_cast<int>(options.size()) ? defaultIndex : -1;
  }
  const int answer = choice_answers_.front();
  choice_answers_.pop_front();
  return answer;
}

bool HeadlessDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                                 std::string& value) {
  std::scoped_lock lock(mutex_);
  // Logged before the answer is applied, so Inputs() shows the starting text.
  inputs_.push_back({caption, prompt, value});
  if (input_answers_.empty()) return true;
  std::optional<std::string> answer = std::move(input_answers_.front());
  input_answers_.pop_front();
  // A queued cancel is already popped here, so it answers one query only.
  if (!answer) return false;
  value = std::move(*answer);
  return true;
}

void HeadlessDialogs::QueueMessageAnswer(DialogResult answer) {
  std::scoped_lock lock(mutex_);
  message_answers_.push_back(answer);
}

void HeadlessDialogs::QueueChoice(int index) {
  std::scoped_lock lock(mutex_);
  choice_answers_.push_back(index);
}

void HeadlessDialogs::QueueInput(std::optional<std::string> value) {
  std::scoped_lock lock(mutex_);
  input_answers_.push_back(std::move(value));
}

std::vector<MessageBoxRequest> HeadlessDialogs::Messages() const {
  std::scoped_lock lock(mutex_);
  return messages_;
}

std::vector<HeadlessDialogs::ChooseCall> HeadlessDialogs::Choices() const {
  std::scoped_lock lock(mutex_);
  return choices_;
}

std::vector<HeadlessDialogs::InputCall> HeadlessDialogs::Inputs() const {
  std::scoped_lock lock(mutex_);
  return inputs_;
}

}  // namespace platform
