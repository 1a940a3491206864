// The programs that host web pages, started as a user starts them (as root on machines such as
// this one) on a virtual X display of the test's own: no page-engine switch in their environment,
// the stand-in broker as it ships. Each must show its window with its page drawn, read back from
// the display's picture; the window's page is a local help page of one colour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QtEndian>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/files.h"
#include "testing/peers/appserver/demo_server.h"
#include "testing/qt_app.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kStartLimit{90000};
const QColor kPageColour(0x12, 0xab, 0x34);
constexpr char kPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>help</title></head>"
    "<body style=\"margin:0;background:#12ab34\"><div style=\"height:3000px\"></div></body></html>";
constexpr char kDumpTool[] = "/usr/bin/xwd";
constexpr char kSandboxLine[] = "WebEngine|running as root: the page engine's sandbox is turned off";

// The virtual display: started before the test's own application connects to it.
class Display {
 public:
  Display() {
    // The server takes a free display number itself and writes it to its output, with a newline,
    // once it takes clients: a number chosen here could be taken by a test running beside this
    // one, and the server's socket is there before the server answers. Without -noreset the
    // server resets when its last client leaves (a program or the dump tool) and refuses whoever
    // connects meanwhile.
    server_.setProgram("/usr/bin/Xvfb");
    server_.setArguments(
        {"-displayfd", "1", "-noreset", "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
    server_.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    QByteArray written;
    while (!written.contains('\n') && std::chrono::steady_clock::now() < deadline &&
           server_.state() != QProcess::NotRunning) {
      server_.waitForReadyRead(20);  // bounded wait for the server's number
      written += server_.readAllStandardOutput();
    }
    bool ok = false;
    const int number = written.left(written.indexOf('\n')).trimmed().toInt(&ok);
    if (written.contains('\n') && ok) number_ = number;
    ready_ = number_ >= 0;
  }
  ~Display() {
    server_.terminate();
    server_.waitForFinished(10000);
  }
  bool Ready() const { return ready_; }
  QString Name() const { return ":" + QString::number(number_); }

 private:
  int number_ = -1;
  bool ready_ = false;
  QProcess server_;
};

Display* g_display = nullptr;

class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    g_display = new Display;
  }
  void TearDown() override {
    delete g_display;
    g_display = nullptr;
    app_.reset();
  }

 private:
  int argc_ = 1;
  char arg0_[24] = "web_hosts_start_tests";
  char* argv_[2] = {arg0_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kDisplay =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

class WebHostsStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_display != nullptr && g_display->Ready()) << "no virtual display";
    // Without the dump tool every picture is empty and a drawn page looks like a blank one.
    ASSERT_TRUE(fs::exists(kDumpTool)) << kDumpTool << " is missing (package x11-apps)";
    fs::create_directories(folder_.Path() / "help");
    ASSERT_TRUE(platform::WriteTextFile(folder_.Path() / "help" / "index.html", kPage));
  }
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished(10000);
    }
  }

  // The program as a user starts it: no page-engine switch, its own folder.
  void Start(const char* path) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
    environment.remove("QTWEBENGINE_CHROMIUM_FLAGS");
    environment.insert("DISPLAY", g_display->Name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("TAVU_HOME", QString::fromStdString(folder_.Path().string()));
    // Sanitizer builds: the page engine's library frees through a base of another size, and the
    // X keyboard library copies texts that end at their buffer's end; both are theirs.
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") +
                           ":new_delete_type_mismatch=0:strict_string_checks=0:detect_leaks=0");
    program_.setProcessEnvironment(environment);
    program_.setProcessChannelMode(QProcess::SeparateChannels);
    program_.start(QString::fromUtf8(path), {});
    ASSERT_TRUE(program_.waitForStarted(30000)) << path;
  }

  // The display's picture, as the X server's own dump tool writes it (XWD, depth 24 in 4 bytes a
  // pixel, least significant byte first).
  QImage Screen() const {
    QProcess dump;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", g_display->Name());
    dump.setProcessEnvironment(environment);
    dump.start(kDumpTool, {"-root", "-silent"});
    if (!dump.waitForFinished(30000)) return {};
    const QByteArray bytes = dump.readAllStandardOutput();
    const auto word = [&](int index) {
      return bytes.size() >= (index + 1) * 4 ? qFromBigEndian<quint32>(bytes.constData() + index * 4)
                                             : 0u;
    };
    const quint32 headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7);
    const quint32 depth = word(3), bytesPerLine = word(12), colours = word(19);
    const qsizetype start = headerSize + colours * 12;
    if (depth != 24 || byteOrder != 0 || bytesPerLine < width * 4 ||
        bytes.size() < start + static_cast<qsizetype>(bytesPerLine) * height) {
      return {};
    }
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()) + start, width, height,
                  bytesPerLine, QImage::Format_RGB32)
        .copy();
  }

  // Pixels of the page's colour in the display's picture.
  static int PagePixels(const QImage& picture) {
    int n = 0;
    for (int y = 0; y < picture.height(); y += 4) {
      for (int x = 0; x < picture.width(); x += 4) {
        n += picture.pixelColor(x, y).rgb() == kPageColour.rgb() ? 1 : 0;
      }
    }
    return n;
  }

  // Until the page covers a good part of the display, or the program ends, or the limit.
  bool WaitForPage(int minimumPixels) {
    return tavu_testing::ProcessEventsUntil(
        [&] {
          program_.waitForFinished(0);
          return program_.state() == QProcess::NotRunning || PagePixels(Screen()) >= minimumPixels;
        },
        kStartLimit);
  }

  // The program's log lines so far.
  QString Output() {
    errors_ += QString::fromUtf8(program_.readAllStandardError());
    errors_ += QString::fromUtf8(program_.readAllStandardOutput());
    return errors_;
  }

  void ExpectSandboxNote() {
    if (::geteuid() != 0) return;
    EXPECT_EQ(Output().count(QString::fromUtf8(kSandboxLine)), 1) << Output().toStdString();
  }

  // Runs an xdotool command against the display (bounded).
  bool XdoTool(const QStringList& args) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", g_display->Name());
    tool.setProcessEnvironment(environment);
    tool.start("/usr/bin/xdotool", args);
    return tool.waitForFinished(60000) && tool.exitCode() == 0;
  }

  tavu_testing::TempFolder folder_;
  QProcess program_;
  QString errors_;
};

TEST_F(WebHostsStartTest, TheHelpViewerShowsItsPage) {
  Start(TAVU_QZAHELP);
  ASSERT_TRUE(WaitForPage(1000));
  const QImage picture = Screen();
  ASSERT_EQ(program_.state(), QProcess::Running) << Output().toStdString();
  EXPECT_GE(PagePixels(picture), 1000) << tavu_testing::SaveFailedPicture(picture, "qzahelp");
  ExpectSandboxNote();
}

TEST_F(WebHostsStartTest, DatluxLogsInOnItsDefaultEntryAndShowsItsHelpPage) {
  // The stand-in broker library beside the tool, as it ships.
  fs::create_symlink(TAVU_QUORELAPI, folder_.Path() / "libQuorelAPI.so");
  Start(TAVU_DATLUX);
  // The login window takes the focus in its id field; the demo user signs in on "모의투자".
  ASSERT_TRUE(XdoTool({"search", "--sync", "--onlyvisible", "--name", "^Datlux$", "windowfocus",
                       "--sync"}))
      << Output().toStdString();
  ASSERT_TRUE(XdoTool({"type", "--delay", "20", "demo01"}));
  ASSERT_TRUE(XdoTool({"key", "Tab"}));
  ASSERT_TRUE(XdoTool({"type", "--delay", "20", "demo1234"}));
  ASSERT_TRUE(XdoTool({"key", "Return"}));
  ASSERT_TRUE(WaitForPage(1000));
  const QImage picture = Screen();
  ASSERT_EQ(program_.state(), QProcess::Running) << Output().toStdString();
  EXPECT_GE(PagePixels(picture), 1000) << tavu_testing::SaveFailedPicture(picture, "datlux");
  ExpectSandboxNote();
}

TEST_F(WebHostsStartTest, TavuShowsItsLoginWindowWithItsPagesAgainstTheDemoServer) {
  tavu_testing::DemoServerOptions options;
  tavu_testing::DemoAppServer server(options);
  ASSERT_TRUE(server.Start()) << server.Error();
  const std::string settings =
      R"({"Server": {"Host": "127.0.0.1", "DataWebSocketPort": )" +
      std::to_string(server.DataPort()) + R"(, "MemberWebSocketPort": )" +
      std::to_string(server.MemberPort()) + R"(, "HttpPort": )" + std::to_string(server.HttpPort()) +
      R"(, "MQTTPort": 1}})";
  ASSERT_TRUE(platform::WriteTextFile(folder_.Path() / "Tavu.settings.json", settings));
  fs::create_directories(folder_.Path() / "Quorel");
  fs::create_symlink(TAVU_QUORELAPI, folder_.Path() / "Quorel" / "libQuorelAPI.so");
  Start(TAVU_TAVU);
  // The login window makes its pages when it is created: the engine runs once it shows.
  QImage picture;
  ASSERT_TRUE(tavu_testing::ProcessEventsUntil(
      [&] {
        program_.waitForFinished(0);
        if (program_.state() == QProcess::NotRunning) return true;
        picture = Screen();
        int drawn = 0;
        for (int y = 0; y < picture.height(); y += 8) {
          for (int x = 0; x < picture.width(); x += 8) drawn += qGray(picture.pixel(x, y)) > 16;
        }
        return drawn > 2000 && Output().contains(QString::fromUtf8(kSandboxLine));
      },
      kStartLimit))
      << Output().toStdString();
  ASSERT_EQ(program_.state(), QProcess::Running) << Output().toStdString();
  // Still up after the pages were made.
  program_.waitForFinished(3000);
  EXPECT_EQ(program_.state(), QProcess::Running) << Output().toStdString();
  picture.save(QString::fromStdString(::testing::TempDir()) + "/tavu_login_root.png");
  ExpectSandboxNote();
}

}  // namespace
