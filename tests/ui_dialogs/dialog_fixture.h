// An AppCore on the fake link and the virtual clock whose prompts are the real dialogs, the
// dialog registry over it, and a way to act on a modal dialog from inside its event loop.
#pragma once

#include "access/password.h"
#include "app/app_core.h"
#include "support/core_fixture.h"
#include "support/fake_link.h"
#include "support/virtual_clock.h"
#include "ui/dialogs/dialogs.h"
#include "ui/message_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace corvane::test {

// Runs `act` on the next visible modal dialog, from inside its exec loop. A modal dialog that
// no test step expects is rejected after the retries, so that a test fails instead of hanging.
inline void onNextModal(std::function<void(QWidget*)> act, int tries = 200) {
  QTimer::singleShot(0, [act = std::move(act), tries]() mutable {
    QWidget* w = QApplication::activeModalWidget();
    if (w != nullptr && w->isVisible()) {
      act(w);
      return;
    }
    if (tries > 0) onNextModal(std::move(act), tries - 1);
  });
}

// The text of the next message box, which is then closed with its "OK" button.
inline void answerMessage(QString* text) {
  onNextModal([text](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr) << "expected a message box, got " << w->metaObject()->className();
    *text = box->text();
    box->accept();
  });
}

template <typename T = QWidget>
T* child(const QWidget* w, const QString& name) {
  T* found = w->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << "no " << name.toStdString();
  return found;
}

// The widget that Tab moves to from `w`; Qt's inner parts ("qt_spinbox_lineedit") count as
// the control they belong to.
inline QWidget* nextTabStop(QWidget* w) {
  auto stops = [w](QWidget* c) {
    return !c->objectName().startsWith(QLatin1String("qt_")) && (c->focusPolicy() & Qt::TabFocus) &&
           c->isVisibleTo(w->window());
  };
  QWidget* next = w->nextInFocusChain();
  while (next != w && !stops(next)) next = next->nextInFocusChain();
  return next;
}

inline void click(const QWidget* dialog, const QString& name) {
  auto* b = child<QAbstractButton>(dialog, name);
  if (b != nullptr) b->click();
}

inline QString labelText(const QWidget* dialog, const QString& name) {
  auto* l = child<QLabel>(dialog, name);
  return l != nullptr ? l->text() : QString();
}

class DialogFixture : public ::testing::Test {
 protected:
  DialogFixture() {
    link.clock = [this] { return clock.nowMs(); };
    core = std::make_unique<AppCore>(link, clock, prompts,
                                     CoreOptions{folder.path() + QStringLiteral("/Corvane"),
                                                 QStringLiteral("10.77.0.1"), QStringLiteral("255.255.0.0")});
    core->initialise();
    core->setTerminate([this] { terminated = true; });
    window.resize(400, 300);
    prompts.setParent(&window);
    dialogs = std::make_unique<Dialogs>(*core, &window);
    core->persistence().access().setIterations(1);
    // A safety net, not a wait: a modal dialog that no step answers fails the test instead
    // of blocking it.
    watchdog.setInterval(1000);
    QObject::connect(&watchdog, &QTimer::timeout, &window, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (w == nullptr || !w->isVisible()) {
        stuck = nullptr;
        return;
      }
      if (w != stuck) {
        stuck = w;
        return;
      }
      const auto* box = qobject_cast<QMessageBox*>(w);
      ADD_FAILURE() << "unanswered dialog " << w->windowTitle().toStdString() << ": "
                    << (box != nullptr ? box->text().toStdString() : std::string());
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    watchdog.start();
  }

  void placeAmps(const QStringList& addresses) { placeAmpsIn(core->registry(), addresses); }

  void setPassword(PasswordKind k, const QString& entry) {
    core->persistence().access().setPassword(k, StoredPassword::fromEntry(padPassword(entry), 1));
  }

  QTemporaryDir folder;
  FakeUdpLink link;
  VirtualClock clock;
  QWidget window;
  MessagePrompts prompts;
  std::unique_ptr<AppCore> core;
  std::unique_ptr<Dialogs> dialogs;
  bool terminated = false;
  QTimer watchdog;
  QWidget* stuck = nullptr;
};

}  // namespace corvane::test
