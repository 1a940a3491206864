#include "platform/qt/web_view.h"

#include "platform/qt/qt_text.h"
#include "platform/weak_ptr.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLibraryInfo>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

namespace platform::qt {

class TWebProfile {
 public:
  explicit TWebProfile(QWebEngineProfile* profile) : profile_(profile) {}
  ~TWebProfile() { delete profile_; }
  TWebProfile(const TWebProfile&) = delete;
  TWebProfile& operator=(const TWebProfile&) = delete;

  QWebEngineProfile* Profile() const { return profile_; }

 private:
  QWebEngineProfile* profile_;
};

namespace {

// A navigation that starts while the engine empties the HTTP cache never ends; the program's own
// navigations wait this long after a clear (the engine takes a few milliseconds).
constexpr std::chrono::milliseconds kCacheClearSettle{250};

// The channel's own object; host objects take other names.
constexpr char kBridgeObjectName[] = "__tavuWebView";

// A script's value as JSON text, the form WebView2 hands back.
std::string ToJsonText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return "null";
  const QByteArray wrapped =
      QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
  return std::string(wrapped.constData() + 1, static_cast<size_t>(wrapped.size() - 2));
}

// The engine ends the program when its helper process is missing; ask first.
bool HelperProcessInstalled() {
  const QByteArray fromEnvironment = qgetenv("QTWEBENGINEPROCESS_PATH");
  if (!fromEnvironment.isEmpty()) {
    return QFileInfo(QString::fromLocal8Bit(fromEnvironment)).isExecutable();
  }
  const QString name = QStringLiteral("/QtWebEngineProcess");
  return QFileInfo(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + name)
             .isExecutable() ||
         QFileInfo(QCoreApplication::applicationDirPath() + name).isExecutable();
}

constexpr char kDisableSandboxVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
constexpr char kSandboxOffLog[] =
    "WebEngine|running as root: the page engine's sandbox is turned off";
constexpr char kOffGuiThread[] = "페이지 엔진은 화면 스레드에서만 시작할 수 있습니다.";
constexpr char kHelperMissing[] =
    "페이지 엔진의 보조 프로그램(QtWebEngineProcess)이 설치되어 있지 않습니다.";

constexpr char kSoftwareSceneLog[] =
    "WebEngine|OpenGL is emulated by the processor (%s): pages are composed by Qt Quick's "
    "software renderer";

// The renderer of the OpenGL this process gets, or empty when it gets none.
QByteArray OpenGLRenderer() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) return {};
  const auto* text = context.functions()->glGetString(GL_RENDERER);
  QByteArray renderer = text != nullptr ? QByteArray(reinterpret_cast<const char*>(text)) : "";
  context.doneCurrent();
  return renderer;
}

// The engine's pages are composed into their windows through Qt Quick. Over an OpenGL that the
// processor emulates (a virtual display, a machine without a graphics driver) every repaint of a
// window holding a page then rasterises the whole window on the processor, several times the
// cost of the software renderer, which composes only what changed. Decided once, before the
// first page's window; a renderer the user chose (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stays.
void ChooseSceneRenderer() {
  static const bool done = [] {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) {
      return true;
    }
    const QByteArray renderer = OpenGLRenderer();
    const QByteArray lower = renderer.toLower();
    const bool emulated = renderer.isEmpty() || lower.contains("llvmpipe") ||
                          lower.contains("softpipe") || lower.contains("swiftshader") ||
                          lower.contains("software rasterizer");
    if (emulated) {
      QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
      qInfo(kSoftwareSceneLog, renderer.isEmpty() ? "none" : renderer.constData());
    }
    return true;
  }();
  (void)done;
}

// The engine reads the switch once, when it starts, and passes it on to its page processes.
void TurnSandboxOffAsRoot() {
  static const bool done = [] {
    if (::geteuid() == 0 && qgetenv(kDisableSandboxVariable) != "1") {
      qputenv(kDisableSandboxVariable, "1");
      qInfo("%s", kSandboxOffLog);
    }
    return true;
  }();
  (void)done;
}

// The page side of the web messages and host objects, run at the creation of every document of
// the main frame. The channel's library is wrapped in the same function, so that the page gets
// chrome.webview and nothing else of it.
QString BridgeScript() {
  QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!library.open(QIODevice::ReadOnly)) return {};
  return QStringLiteral("(function () {\nvar module;\n") + QString::fromUtf8(library.readAll()) +
         QStringLiteral(R"JS(
if (window.chrome && window.chrome.webview && window.chrome.webview.__tavu) return;
var bridge = null;
var pending = [];
var readyCallbacks = [];
var hostObjects = {};
new QWebChannel(qt.webChannelTransport, function (channel) {
  Object.keys(channel.objects).forEach(function (name) {
    if (name !== '__tavuWebView') hostObjects[name] = channel.objects[name];
  });
  bridge = channel.objects.__tavuWebView;
  pending.forEach(function (m) { bridge.postMessage(m[0], m[1]); });
  pending = null;
  var callbacks = readyCallbacks;
  readyCallbacks = null;
  callbacks.forEach(function (callback) {
    try { callback(hostObjects); } catch (e) { console.error(e); }
  });
});
window.chrome = window.chrome || {};
window.chrome.webview = {
  __tavu: true,
  hostObjects: hostObjects,
  postMessage: function (message) {
    var isString = typeof message === 'string';
    var text = isString ? message : JSON.stringify(message);
    if (text === undefined) text = 'null';
    if (bridge) bridge.postMessage(text, isString); else pending.push([text, isString]);
  },
  whenHostObjectsReady: function (callback) {
    if (readyCallbacks) readyCallbacks.push(callback); else callback(hostObjects);
  }
};
})();
)JS");
}

// Delivers the page's posted messages.
class WebMessageBridge final : public QObject {
  Q_OBJECT

 public:
  std::function<void(const QString& text, bool isString)> OnMessage;

 public slots:
  void postMessage(const QString& text, bool isString) {
    if (OnMessage) OnMessage(text, isString);
  }
};

// The filters and the silenced dialogs.
class FilteredPage final : public QWebEnginePage {
 public:
  using NavigationFilter =
      std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;

  FilteredPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

  NavigationFilter Accept;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    return !Accept || Accept(url, type, isMainFrame);
  }
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
    return false;
  }
};

}  // namespace

std::string PrepareWebEngine() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread()) return kOffGuiThread;
  TurnSandboxOffAsRoot();
  if (!HelperProcessInstalled()) return kHelperMissing;
  ChooseSceneRenderer();
  return {};
}

std::string StartWebEngine() {
  std::string problem = PrepareWebEngine();
  // The default profile is made with the engine's context, which every profile shares.
  if (problem.empty()) QWebEngineProfile::defaultProfile();
  return problem;
}

std::shared_ptr<TWebProfile> CreateWebProfile(const std::string& name,
                                              const std::filesystem::path& storageFolder,
                                              const std::filesystem::path& cacheFolder) {
  if (!PrepareWebEngine().empty()) return nullptr;
  std::error_code error;
  std::filesystem::create_directories(storageFolder, error);
  if (error) return nullptr;
  std::filesystem::create_directories(cacheFolder, error);
  if (error) return nullptr;
  auto* profile = new QWebEngineProfile(ToQString(name));
  profile->setPersistentStoragePath(QString::fromStdString(storageFolder.string()));
  profile->setCachePath(QString::fromStdString(cacheFolder.string()));
  return std::make_shared<TWebProfile>(profile);
}

class TEdgeBrowser::Impl {
 public:
  explicit Impl(TEdgeBrowser* owner) : owner_(owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout_ = layout;
    bridge_.OnMessage = [this](const QString& text, bool isString) {
      if (on_web_message_received_) on_web_message_received_(ToStdString(text), isString);
    };
  }

  ~Impl() {
    weak_.InvalidateWeakPtrs();
    delete page_;
    delete channel_;
    delete view_;
  }

  bool Created() const { return page_ != nullptr; }

  void Create() {
    if (Created()) return;
    const bool usable = PrepareWebEngine().empty();
    if (usable) MakePage();
    Later([this, usable] {
      if (on_create_web_view_completed_) on_create_web_view_completed_(usable);
    });
  }

  // The page may be the one whose event is running: it goes from the event loop, before its
  // channel and its view.
  void ClosePage() {
    if (!Created()) return;
    view_->hide();
    page_->deleteLater();
    channel_->deleteLater();
    view_->deleteLater();
    page_ = nullptr;
    channel_ = nullptr;
    view_ = nullptr;
  }

  void Navigate(const std::string& uri) {
    Create();
    if (!Created()) return;
    // Loaded from the event loop, so the navigation events never run inside this call.
    const QUrl url(ToQString(uri));
    QPointer<QWebEnginePage> page(page_);
    const auto load = [page, url] {
      if (page) page->load(url);
    };
    const auto settled = cache_cleared_at_ + kCacheClearSettle;
    const auto now = std::chrono::steady_clock::now();
    if (now >= settled) {
      Later(load);
      return;
    }
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(settled - now), owner_,
                       weak_.Bind(load));
  }

  void NavigateToString(const std::string& html, const std::string& baseUri) {
    Create();
    if (!Created()) return;
    QPointer<QWebEnginePage> page(page_);
    Later([page, html = ToQString(html), base = QUrl(ToQString(baseUri))] {
      if (page) page->setHtml(html, base);
    });
  }

  std::string LocationURL() const {
    return page_ ? ToStdString(page_->url().toString()) : std::string();
  }

  void ExecuteScript(const std::string& javaScript, TExecuteScriptCompletedEvent completed) {
    if (!Created()) return;
    // The engine answers pending scripts with no value when the page goes: that answer is
    // dropped once the browser is being destroyed.
    page_->runJavaScript(ToQString(javaScript), QWebEngineScript::MainWorld,
                         weak_.Bind([completed = std::move(completed)](const QVariant& result) {
                           if (completed) completed(ToJsonText(result));
                         }));
  }

  void ClearBrowserCache() {
    PrepareWebEngine();  // the default profile starts the engine
    QWebEngineProfile* profile =
        profile_ ? profile_->Profile() : QWebEngineProfile::defaultProfile();
    profile->clearHttpCache();
    cache_cleared_at_ = std::chrono::steady_clock::now();
  }

  void AddDocumentScript(const std::string& javaScript) {
    document_scripts_.push_back(ToQString(javaScript));
    if (Created()) InstallScripts();
  }

  void AddHostObject(const std::string& name, QObject* object) {
    host_objects_.emplace_back(ToQString(name), object);
    if (channel_) channel_->registerObject(ToQString(name), object);
  }

  std::shared_ptr<TWebProfile> profile_;
  TCreateWebViewCompletedEvent on_create_web_view_completed_;
  TNavigationStartingEvent on_navigation_starting_;
  TNavigationCompletedEvent on_navigation_completed_;
  TWebMessageReceivedEvent on_web_message_received_;
  TNewWindowRequestedEvent on_new_window_requested_;
  TProcessFailedEvent on_process_failed_;

 private:
  // Runs task from the event loop while the browser lives.
  template <class Task>
  void Later(Task task) {
    QMetaObject::invokeMethod(owner_, weak_.Bind(std::move(task)), Qt::QueuedConnection);
  }

  void MakePage() {
    QWebEngineProfile* profile =
        profile_ ? profile_->Profile() : QWebEngineProfile::defaultProfile();
    view_ = new QWebEngineView(owner_);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    page_ = new FilteredPage(profile, view_);
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);

    channel_ = new QWebChannel(view_);  // after the page among the view's children
    channel_->registerObject(QString::fromLatin1(kBridgeObjectName), &bridge_);
    for (const auto& [name, object] : host_objects_) {
      if (object) channel_->registerObject(name, object);
    }
    page_->setWebChannel(channel_, QWebEngineScript::MainWorld);
    InstallScripts();

    page_->Accept = [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
      if (!on_navigation_starting_) return true;
      const TNavigationStartingArgs args{ToStdString(url.toString()), isMainFrame,
                                         type == QWebEnginePage::NavigationTypeRedirect};
      bool cancel = false;
      on_navigation_starting_(args, cancel);
      // The engine ends a refused navigation as a failed load; it never started for the caller.
      if (cancel && isMainFrame) refused_url_ = url;
      return !cancel;
    };
    QObject::connect(page_, &QWebEnginePage::loadingChanged, owner_,
                     [this](const QWebEngineLoadingInfo& info) { LoadingChanged(info); });
    QObject::connect(page_, &QWebEnginePage::newWindowRequested, owner_,
                     [this](QWebEngineNewWindowRequest& request) {
                       // Never opened here: without openIn the engine drops the window.
                       bool handled = false;
                       if (on_new_window_requested_) {
                         on_new_window_requested_(ToStdString(request.requestedUrl().toString()),
                                                  handled);
                       }
                     });
    QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, owner_,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                       if (status == QWebEnginePage::NormalTerminationStatus) return;
                       if (on_process_failed_) {
                         on_process_failed_(TWebProcessFailedKind::RenderProcessExited);
                       }
                     });
    view_->setPage(page_);
    layout_->addWidget(view_);
  }

  void InstallScripts() {
    QWebEngineScriptCollection& scripts = page_->scripts();
    for (const QWebEngineScript& old : scripts.find(QStringLiteral("tavu-bridge"))) {
      scripts.remove(old);
    }
    static const QString kBridge = BridgeScript();
    QString source = kBridge;
    for (const QString& script : document_scripts_) {
      source += QStringLiteral("\ntry {\n") + script +
                QStringLiteral("\n} catch (e) { console.error(e); }\n");
    }
    QWebEngineScript script;
    script.setName(QStringLiteral("tavu-bridge"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
  }

  void LoadingChanged(const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    bool success = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    if (!success && !refused_url_.isEmpty() && info.url() == refused_url_) {
      refused_url_.clear();
      return;
    }
    // The server's error page arrives as a load like any other.
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
        info.errorCode() >= 400) {
      success = false;
    }
    if (on_navigation_completed_)
      on_navigation_completed_(success, ToStdString(info.url().toString()));
  }

  TEdgeBrowser* owner_;
  QVBoxLayout* layout_ = nullptr;
  QWebEngineView* view_ = nullptr;
  FilteredPage* page_ = nullptr;
  QWebChannel* channel_ = nullptr;
  WebMessageBridge bridge_;
  std::vector<QString> document_scripts_;
  QUrl refused_url_;  // the last main-frame navigation the filter refused
  std::chrono::steady_clock::time_point cache_cleared_at_;
  std::vector<std::pair<QString, QPointer<QObject>>> host_objects_;
  // Invalidated when the browser begins its destruction; queued work and late answers go quiet.
  platform::WeakFactory<Impl> weak_{this};
};

TEdgeBrowser::TEdgeBrowser(QWidget* parent)
    : QWidget(parent), impl_(std::make_unique<Impl>(this)) {}

TEdgeBrowser::~TEdgeBrowser() = default;

void TEdgeBrowser::SetProfile(std::shared_ptr<TWebProfile> profile) {
  impl_->profile_ = std::move(profile);
}

void TEdgeBrowser::CreateWebView() { impl_->Create(); }
bool TEdgeBrowser::WebViewCreated() const { return impl_->Created(); }
void TEdgeBrowser::CloseWebView() { impl_->ClosePage(); }
void TEdgeBrowser::Navigate(const std::string& uri) { impl_->Navigate(uri); }
void TEdgeBrowser::NavigateToString(const std::string& html, const std::string& baseUri) {
  impl_->NavigateToString(html, baseUri);
}
std::string TEdgeBrowser::LocationURL() const { return impl_->LocationURL(); }

void TEdgeBrowser::ExecuteScript(const std::string& javaScript,
                                 TExecuteScriptCompletedEvent completed) {
  impl_->ExecuteScript(javaScript, std::move(completed));
}

void TEdgeBrowser::ClearBrowserCache() { impl_->ClearBrowserCache(); }

void TEdgeBrowser::AddScriptToExecuteOnDocumentCreated(const std::string& javaScript) {
  impl_->AddDocumentScript(javaScript);
}

void TEdgeBrowser::AddHostObjectToScript(const std::string& name, QObject* object) {
  impl_->AddHostObject(name, object);
}

void TEdgeBrowser::SetOnCreateWebViewCompleted(TCreateWebViewCompletedEvent event) {
  impl_->on_create_web_view_completed_ = std::move(event);
}
void TEdgeBrowser::SetOnNavigationStarting(TNavigationStartingEvent event) {
  impl_->on_navigation_starting_ = std::move(event);
}
void TEdgeBrowser::SetOnNavigationCompleted(TNavigationCompletedEvent event) {
  impl_->on_navigation_completed_ = std::move(event);
}
void TEdgeBrowser::SetOnWebMessageReceived(TWebMessageReceivedEvent event) {
  impl_->on_web_message_received_ = std::move(event);
}
void TEdgeBrowser::SetOnNewWindowRequested(TNewWindowRequestedEvent event) {
  impl_->on_new_window_requested_ = std::move(event);
}
void TEdgeBrowser::SetOnProcessFailed(TProcessFailedEvent event) {
  impl_->on_process_failed_ = std::move(event);
}

}  // namespace platform::qt

#include "web_view.moc"
