#pragma once
// One QApplication for a GUI test program (offscreen), created before the first test and
// destroyed after the last, and a poll that acts on the next modal dialog from inside its own
// event loop, with a safety net that closes a dialog still open after kGiveUpMs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

#include "testing/qt_app.h"

namespace ui_test {

inline constexpr int kGiveUpMs = 5000;

using QtAppEnvironment = tavu_testing::QtAppEnvironment;

// Runs `act` on the next modal dialog once it shows.
class ModalDriver {
 public:
  ModalDriver() {
    poll_.setInterval(1);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !act_) return;
      poll_.stop();
      std::exchange(act_, nullptr)(modal);
    });
    safety_.setSingleShot(true);
    QObject::connect(&safety_, &QTimer::timeout, [this] {
      poll_.stop();
      if (QWidget* modal = QApplication::activeModalWidget()) {
        gave_up_ = true;
        modal->close();
      }
    });
  }

  void WhenModalShown(std::function<void(QWidget*)> act) {
    act_ = std::move(act);
    poll_.start();
    safety_.start(kGiveUpMs);
  }
  bool GaveUp() const { return gave_up_; }

 private:
  QTimer poll_;
  QTimer safety_;
  std::function<void(QWidget*)> act_;
  bool gave_up_ = false;
};

}  // namespace ui_test
