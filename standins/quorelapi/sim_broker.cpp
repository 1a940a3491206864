/*
 * Carries the broker's session from initialisation through login and logout, and registers the
 * host's window with the tray while it is logged in. Initial creates the hidden window and stores
 * where and how to notify the host. Login queues its result as a notice, so QZASIM_OK from it
 * means only that the attempt was taken. The login takes effect when the success notice is
 * delivered, and the tray registration is tried at that same moment. Session state is guarded by
 * mutex_, which is not recursive: Fail is for code that holds it, Refuse for code that does not.
 */
#include "standins/quorelapi/sim_broker.h"

#include <filesystem>

#include "platform/files.h"
#include "platform/text.h"
#include "standins/quorelapi/include/quorel_api_notices.h"
#include "standins/quorelapi/quorel_sim.h"
#include "standins/quorelapi/sim_internal.h"

namespace quorel_sim {

// The first call constructs the broker, once even if threads race for it. As the static is a bare
// pointer, no destructor runs at process exit.
SimBroker& SimBroker::Instance() {
  static SimBroker* broker = new SimBroker;  // lives as long as the process
  return *broker;
}

SimBroker::SimBroker() {
  // Nobody else can see the object yet, but ResetLocked expects the lock to be held.
  std::scoped_lock lock(mutex_);
  ResetLocked();
}

void SimBroker::CountCall(const char* exportName) {
  std::scoped_lock lock(mutex_);
  ++call_counts_[exportName];
}

int32_t SimBroker::Fail(int32_t code) {
  last_error_ = code;
  return code;
}

int32_t SimBroker::Refuse(int32_t code) {
  std::scoped_lock lock(mutex_);
  return Fail(code);
}

// ---- session --------------------------------------------------------------------------------

int32_t SimBroker::Initial(const std::string& url, HWND window, const std::string& path,
                           int32_t base, int32_t unicode) {
  std::scoped_lock lock(mutex_);
  // A repeated Initial ends the earlier session before a new hidden window replaces own_window_.
  if (initialized_) ResetSessionLocked();
  own_window_ = platform::AllocateHWnd(
      [this](platform::WindowMessage& message) { OnOwnWindow(message); }, "QuorelAPISim");
  if (!own_window_) return Fail(QZASIM_ERR_REFUSED);  // no loop on this thread
  // A scenario set through the control interface outranks the file. Malformed JSON parses to a
  // discarded value instead of throwing, and the answer of TryApplyScenarioLocked is ignored, so a
  // file that does not fit does not make Initial fail.
  if (!scenario_from_control_ && !path.empty()) {
    std::string text;
    if (platform::ReadTextFile(std::filesystem::path(path) / "scenario.json", text)) {
      TryApplyScenarioLocked(nlohmann::json::parse(text, nullptr, false));
    }
  }
  url_ = url;
  path_ = path;
  main_window_ = window;
  message_base_ = base;
  unicode_ = unicode;
  initialized_ = true;
  return QZASIM_OK;
}

int32_t SimBroker::UnInitial() {
  std::scoped_lock lock(mutex_);
  ResetSessionLocked();
  return QZASIM_OK;
}

int32_t SimBroker::SetHWnd(HWND window) {
  std::scoped_lock lock(mutex_);
  // Login and Logout copy their target into the notice when they queue it, so notices already
  // waiting keep the old window.
  main_window_ = window;
  return QZASIM_OK;
}

int32_t SimBroker::SetConfig(int32_t key, int32_t value) {
  std::scoped_lock lock(mutex_);
  config_[key] = value;
  return QZASIM_OK;
}

int32_t SimBroker::SetTimeout(int32_t intervalMs) {
  std::scoped_lock lock(mutex_);
  // Zero and negative values are refused and the timeout in force stays.
  if (intervalMs <= 0) return Fail(QZASIM_ERR_INVALID_ARGUMENT);
  timeout_ms_ = intervalMs;
  return QZASIM_OK;
}

bool SimBroker::IsConnect() {
  std::scoped_lock lock(mutex_);
  // A lost link makes this false while LoggedInLocked stays true, so account queries still answer
  // during the gap.
  return LoggedInLocked() && !link_down_;
}

// Unlike Logout, this sends no notice and does not require Initial to have run.
bool SimBroker::Disconnect() {
  std::scoped_lock lock(mutex_);
  logged_in_ = false;
  registrations_.clear();
  return true;
}

int32_t SimBroker::Login(HWND window, const std::string& user, const std::string& password,
                         const std::string& certPassword) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return Fail(QZASIM_ERR_NOT_INITIALIZED);
  std::optional<Outcome> script;
  // Each attempt on an initialised broker uses up one scripted outcome, whatever the credentials
  // are.
  if (!login_scripts_.empty()) {
    script = login_scripts_.front();
    login_scripts_.pop_front();
  }
  // A scripted refusal fails at once: no notice is queued, login_count_ does not move and an
  // existing login stays. A code of 0 stands for none given.
  if (script && script->kind == OutcomeKind::kRefuse) {
    return Fail(script->code ? script->code : QZASIM_ERR_REFUSED);
  }
  const bool certLogin = user == cert_user_id_;
  int32_t code = 0;
  if (certLogin) {
    // The certificate itself signs in; the passwords given with the sentinel are fillers.
  } else if (user != user_id_) {
    code = QZASIM_ERR_UNKNOWN_USER;
  } else if (password != user_password_) {
    code = QZASIM_ERR_WRONG_PASSWORD;
  } else if (!certPassword.empty() && certPassword != cert_password_ &&
             certPassword != dummy_cert_password_) {
    // Reached only by a non-empty certificate password that matches neither accepted one; an empty
    // one is not checked.
    code = QZASIM_ERR_WRONG_CERT_PASSWORD;
  }
  // The script overrides the credential check: kReply succeeds even with a wrong password, while
  // kError and kTimeout fail even with the right one.
  if (script && script->kind == OutcomeKind::kReply) code = 0;
  if (script && script->kind == OutcomeKind::kError) {
    code = script->code ? script->code : QZASIM_ERR_FAILED;
  }
  if (script && script->kind == OutcomeKind::kTimeout) code = QZASIM_ERR_TIMEOUT;

  ++login_count_;
  // A new attempt ends the old login straight away, so a failed one leaves the session logged out.
  logged_in_ = false;
  HWND target = window ? window : main_window_;
  // A scripted delay of 0 counts as given; only a negative one falls back to login_delay_ms_.
  const int32_t delay = script && script->delay_ms >= 0 ? script->delay_ms : login_delay_ms_;
  // System notices prefer the main window, whereas the login result goes to the window named in
  // the call.
  auto system = [&](int32_t notice) {
    Notice n;
    n.target = main_window_ ? main_window_ : target;
    n.offset = kSystemMessage;
    n.wparam = notice;
    n.has_text = true;
    n.text = platform::Utf8ToUtf16(quorelapi::SystemNoticeText(notice));
    ScheduleLocked(std::move(n), delay);
  };
  system(27);
  Notice result;
  result.target = target;
  result.offset = kLoginMessage;
  if (code == 0) {
    for (int32_t notice : {28, 29, 30, 31}) system(notice);
    result.wparam = kLoginSuccess;
    // Runs at delivery under the lock, long after Login has returned, hence the capture of
    // certLogin by value. Setting logged_in_ here keeps IsConnect false until the success notice
    // is due.
    result.prepare = [this, certLogin](Notice&) {
      logged_in_ = true;
      cert_login_ = certLogin;
      RegisterWithTrayLocked();
      return true;
    };
  } else {
    result.wparam = kLoginFailure;
    result.lparam = code;
  }
  ScheduleLocked(std::move(result), delay);
  return QZASIM_OK;
}

int32_t SimBroker::Logout(HWND window) {
  std::scoped_lock lock(mutex_);
  if (!initialized_) return Fail(QZASIM_ERR_NOT_INITIALIZED);
  // The session ends immediately; only the message about it is queued. Being logged in is not
  // required.
  logged_in_ = false;
  registrations_.clear();
  Notice n;
  n.target = window ? window : main_window_;
  n.offset = kLogoutMessage;
  ScheduleLocked(std::move(n), 0);
  return QZASIM_OK;
}

// ---- tray ---------------------------------------------------------------------------------

void SimBroker::RegisterWithTrayLocked() {
  // A later login in the same session finds tray_handle_ set and does not register twice.
  if (!main_window_ || tray_handle_) return;
  auto* loop = platform::MessageLoop::Current();
  if (!loop) return;
  // Bound to the loop of this session; a later session may run on another loop.
  tray_client_ = std::make_unique<tray::TrayClient>(
      *loop, tray::TrayClient::Handlers{[this](uint64_t h) { return AnswerTrayPing(h); }, {}, {}});
  const auto handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(main_window_));
  tray::QZAData data;
  data.hNotifyWnd = handle;
  data.hTitleWnd = handle;
  const auto kind = scenario_.find("serverKind");
  // A missing or non-integer serverKind counts as 3; a text "1", for instance, also gives 3.
  data.nServerKind = kind != scenario_.end() && kind->is_number_integer() ? kind->get<int32_t>() : 3;
  data.nDevTool = platform::ExecutablePath().filename() == "Datlux" ? 1 : 0;
  data.title = platform::GetWindowText(main_window_);
  // The handle is recorded only once registration succeeds, so after a failure the next login
  // tries again.
  if (tray_client_->Register(data)) {
    tray_handle_ = handle;
  } else {
    tray_client_.reset();  // no tray runs
  }
}

void SimBroker::UnregisterFromTrayLocked() {
  if (!tray_client_) return;
  // The client must still exist to withdraw the window, so this comes before it is destroyed.
  if (tray_handle_) tray_client_->Unregister(tray_handle_);
  tray_handle_ = 0;
  tray_client_.reset();
}

std::optional<int64_t> SimBroker::AnswerTrayPing(uint64_t hNotifyWnd) {
  // Takes the lock itself, so it must never be called by code that already holds mutex_. A ping
  // for another window, or one after the session ended, is answered with 0.
  std::scoped_lock lock(mutex_);
  return initialized_ && tray_handle_ == hNotifyWnd ? 1 : 0;
}

}  // namespace quorel_sim
