#include "app/client/ui/program_entry.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <utility>

#include "app/client/client_core.h"
#include "app/client/client_core_shared.h"
#include "app/client/client_messages.h"
#include "app/client/exception_log.h"
#include "app/client/jo_client_core.h"
#include "app/client/messenger/messenger_client.h"
#include "app/client/messenger/messenger_mqtt_client.h"
#include "app/client/messenger/messenger_msg_items_core.h"
#include "app/client/messenger/ui/msg_form_core.h"
#include "app/client/mqtt_client.h"
#include "app/client/pc_ad_core.h"
#include "app/client/proto_client.h"
#include "app/client/pub_sub_msg_man.h"
#include "app/client/realtime_core.h"
#include "app/client/server_settings.h"
#include "app/client/trading_core.h"
#include "app/client/ui/browser/web_engine_setup.h"
#include "app/client/ui/browser/web_engine_browser.h"
#include "app/client/ui/main_dm.h"
#include "app/client/ui/prod_dm.h"
#include "app/client/ui/update_form.h"
#include "app/client/update_client.h"
#include "app/foundation/my_log.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/dialog_texts.h"
#include "app/foundation/ui/my_message_dlg.h"
#include "platform/message_subscriptions.h"
#include "platform/programs.h"
#include "platform/qt/termination_signals.h"
#include "platform/qt/web_view.h"
#include "platform/shutdown.h"
#include "platform/singletons.h"

namespace {

constexpr char kErrorTag[] = "ERROR";
constexpr char kStartUpTag[] = "StartUp";
constexpr char kLogNoLoginWindow[] = "TProgramEntry.Run|no login window";
constexpr char kLogNoMainWindow[] = "TProgramEntry.Run|no main window";
constexpr char kLogBrowserFailed[] = "TProgramEntry.Run|the embedded browser did not start";

void LogError(const char* text) { MyDebug().DebugOutput(text, false, true, kErrorTag); }

template <class T>
TProgramEntry::TFinalizeStep FreeSingleton(const char* name) {
  return {name, [] { platform::Singleton<T>::Free(); }};
}

// Closes the modal windows from the top, each as its close button would; one that stays is left.
void CloseModalWindows() {
  QWidget* previous = nullptr;
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (modal == previous) return;
    previous = modal;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }
}

// Runs `painted` once, from the event loop, after the window's first paint: the moment it
// appeared. A window closed before it was painted never runs it.
class FirstPaintWatch final : public QObject {
 public:
  FirstPaintWatch(QWidget* window, std::function<void()> painted)
      : FWindow(window), FPainted(std::move(painted)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FWindow && event->type() == QEvent::Paint && FPainted) {
      FWindow->removeEventFilter(this);
      QTimer::singleShot(0, this, std::exchange(FPainted, {}));
    }
    return false;
  }

 private:
  QPointer<QWidget> FWindow;
  std::function<void()> FPainted;
};

// Ends the event loop once the main window has closed or is gone. A close that the window
// refused leaves it showing, so the loop goes on.
class MainFormWatch final : public QObject {
 public:
  explicit MainFormWatch(QWidget* form) : FForm(form) {
    form->installEventFilter(this);
    connect(form, &QObject::destroyed, this, [this] { End(); });
  }

  bool Ended() const { return FEnded; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FForm && event->type() == QEvent::Close) {
      // The close is decided after the filters: look once it has been delivered.
      QTimer::singleShot(0, this, [this] {
        if (FForm == nullptr || !FForm->isVisible()) End();
      });
    }
    return false;
  }

 private:
  void End() {
    if (FEnded) return;
    FEnded = true;
    // Not quit(), which first asks every other window to close and gives up when one refuses
    // (the fill notices leave their close to their stack): the program would run on without
    // its main window.
    QCoreApplication::exit(0);
  }

  QPointer<QWidget> FForm;
  bool FEnded = false;
};

}  // namespace

TProgramEntry::TProgramEntry(TEntryWindows windows)
    : FWindows(std::move(windows)),
      FConnectionTest(&TSystemUtils::IsInternetConnected),
      FFinalizeSteps(DefaultFinalizeSteps()) {}

TProgramEntry::~TProgramEntry() = default;

std::vector<TProgramEntry::TFinalizeStep> TProgramEntry::DefaultFinalizeSteps() {
  return {
      FreeSingleton<TUpdateClient>("TUpdateClient"),
      FreeSingleton<TUpdateForm>("TUpdateForm"),
      FreeSingleton<TProdDM>("TProdDM"),
      FreeSingleton<TMsgFormCore>("TMsgFormCore"),
      FreeSingleton<TMessengerClient>("TMessengerClient"),
      FreeSingleton<TPcAdCore>("TPcAdCore"),
      FreeSingleton<TTradingCore>("TTradingCore"),
      FreeSingleton<TMessengerMQTTClient>("TMessengerMQTTClient"),
      FreeSingleton<TClientCore>("TClientCore"),
      FreeSingleton<TJOClientCore>("TJOClientCore"),
      FreeSingleton<TRealtimeCore>("TRealtimeCore"),
      FreeSingleton<TMainDM>("TMainDM"),
      FreeSingleton<TClientCoreShared>("TClientCoreShared"),
      FreeSingleton<TMessengerMsgItemsCore>("TMessengerMsgItemsCore"),
      FreeSingleton<TPubSubMsgManEx>("TPubSubMsgManEx"),
      FreeSingleton<TCEFApplicationEx>("TCEFApplicationEx"),
      {"TChromiumExList", &FreeChromiumExList},
      FreeSingleton<TMQTTClient>("TMQTTClient"),
      FreeSingleton<TProtoClient>("TProtoClient"),
  };
}

void TProgramEntry::LogStep(const char* step) {
  const auto now = std::chrono::steady_clock::now();
  LogStep(step, std::chrono::duration_cast<std::chrono::milliseconds>(now - FStepStart));
  FStepStart = now;
}

void TProgramEntry::LogStep(const char* step, std::chrono::milliseconds ms) {
  MyDebug().DebugOutput("TProgramEntry.Run|%s|%d ms", {step, static_cast<int>(ms.count())}, false,
                        true, kStartUpTag);
}

TProgramEntry::TEnd TProgramEntry::Run() {
  FStepStart = std::chrono::steady_clock::now();
  // Asked to end by a signal (the desktop session's end, Ctrl+C in the terminal, kill), the
  // program ends as when the server ends it: the login window is cancelled and the main window
  // closes as at the user's close, saving what it keeps. A message box or other modal window
  // showing meanwhile is closed as its close button would, so that what waits for it goes on to
  // the end.
  platform::qt::TerminationSignals endSignals([](int signal) {
    MyDebug().DebugOutput("TProgramEntry.Run|%s|the program ends",
                          {platform::qt::TerminationSignals::Name(signal)}, false, true,
                          kStartUpTag);
    platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgTerminateApp());
    CloseModalWindows();
  });
  // The libraries' loading and the application object, before the entry.
  LogStep("ProcessStart", platform::ThisProcessAge());
  TEnd end = TEnd::UpdateCheckFailed;
  const bool updateChecked = CheckUpdate(end);
  LogStep("CheckUpdate");
  if (!updateChecked) return end;
  // The windows show pages: an engine that cannot start is told here, never met as an exit later.
  const std::string problem = platform::qt::PrepareWebEngine();
  LogStep("PrepareWebEngine");
  if (!problem.empty()) {
    const std::string text = kMsgNoPageEngine + problem;
    TMyMessageDlg::MessageDlg(text, kMsgCaption, kEndMessageMs);
    LogError(text.c_str());
    return TEnd::BrowserFailed;
  }
  if constexpr (CEFEnabled) {
    const bool started = CEFApplicationEx().StartMainProcess();
    LogStep("StartMainProcess");
    if (!started) {
      LogError(kLogBrowserFailed);
      return TEnd::BrowserFailed;
    }
  }
  MainDM();
  LogStep("MainDM");
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kProductTitle));
  // The entry ends the event loop itself: the login window is the last window when it closes.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  end = ShowLogin();
  if (end != TEnd::MainFormClosed) return end;
  return RunMainForm();
}

bool TProgramEntry::CheckUpdate(TEnd& end) {
  const TServerSettings& server = ServerSettings();
  TUpdateClient& update = TUpdateClient::Instance();
  if (!update.Execute(server.Host, server.HttpPort, kModelRootName, kProductTitle, kClientName,
                      TClientCore::kClientVersion, kServiceContract)) {
    const bool connected = !FConnectionTest || FConnectionTest();
    const char* text = connected ? kMsgUpdateCheckFailed : kMsgNoInternet;
    TMyMessageDlg::MessageDlg(text, kMsgCaption, kEndMessageMs);
    LogError(text);
    end = TEnd::UpdateCheckFailed;
    return false;
  }
  if (update.UpdateNeeded()) {
    end = TEnd::UpdateNeeded;
    return false;
  }
  return true;
}

// MainFormClosed stands for "go on" here.
TProgramEntry::TEnd TProgramEntry::ShowLogin() {
  QPointer<QDialog> login;
  bool terminated = false;
  // The same user logged in elsewhere while the login window shows: the client core has
  // switched itself off, so the login cannot go on.
  // After the locals its handler touches.
  platform::TMessageSubscriptions subscription;
  subscription.Add<TMsgTerminateApp>([&](const TMsgTerminateApp&) {
    terminated = true;
    if (login != nullptr && login->isVisible()) login->done(mrCancel);
  });
  if (FWindows.LoginForm) login = FWindows.LoginForm();
  if (login == nullptr) {
    LogError(kLogNoLoginWindow);
    return TEnd::NoLoginWindow;
  }
  if (terminated) return TEnd::LoginNotOk;
  // Goes with this call.
  FirstPaintWatch shown(login, [this] {
    LogStep("ShowLogin");
    if (!FWindows.WarmUp) return;
    FWindows.WarmUp();
    LogStep("WarmUp");
  });
  const int result = login->exec();
  // The user's time in the window.
  LogStep("Login");
  if (terminated || result != mrOk) return TEnd::LoginNotOk;
  return TEnd::MainFormClosed;
}

TProgramEntry::TEnd TProgramEntry::RunMainForm() {
  QWidget* form = FWindows.MainForm ? FWindows.MainForm() : nullptr;
  if (form == nullptr) {
    LogError(kLogNoMainWindow);
    return TEnd::NoMainWindow;
  }
  QPointer<QWidget> alive(form);
  {
    MainFormWatch watch(form);
    FirstPaintWatch shown(form, [this] { LogStep("ShowMainForm"); });
    if (!form->isVisible()) form->show();
    if (!watch.Ended()) QApplication::exec();
  }
  // An end the program chose itself (midnight, the server, the broker) leaves the main window:
  // it goes first, as at the user's close, while the connections and clients it ends still live.
  delete alive.data();
  // The windows it closed are freed before the objects they use.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return TEnd::MainFormClosed;
}

void TProgramEntry::Halt() {
  platform::BeginShutdown();
  for (const TFinalizeStep& step : FFinalizeSteps) {
    try {
      if (step.Free) step.Free();
    } catch (const std::exception& e) {
      client_detail::LogClientException("TProgramEntry", "Halt|" + step.Name, e.what());
    } catch (...) {
      client_detail::LogClientException("TProgramEntry", "Halt|" + step.Name,
                                        "unknown exception");
    }
  }
  for (const std::string& name : platform::CreatedDuringShutdown())
    LogError(("TProgramEntry.Halt|created during shut-down|" + name).c_str());
  platform::FinalizeSingletons();
}
