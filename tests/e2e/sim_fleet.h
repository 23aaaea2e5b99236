// Runs the amplifier simulator `ampsim` for end-to-end tests: started in the fleet namespace of
// the isolated network (scripts/isolated-net.sh; ctest runs every e2e test inside one), steered
// through its control socket, its JSON state read back, stopped at the end.
//
//   TEST(Scan, FindsSixteenAmplifiers) {
//     QString why;
//     ASSERT_TRUE(corvane::e2e::SimFleet::inIsolatedNetwork(&why)) << why;
//     corvane::e2e::SimFleet fleet({"--count", "16", "--zones", "2"});  // any ampsim options
//     ASSERT_TRUE(fleet.start()) << fleet.error();      // returns once every socket is bound
//     EXPECT_EQ(fleet.command("split 3 5"), "ok");      // faults, front panel, loads ...
//     const QJsonObject a3 = fleet.amp(3);              // {"address": "10.77.1.3", "master": ...}
//     ...run Corvane's link or an AppCore against 10.77.1.x from this process...
//   }                                                   // the destructor stops ampsim
//
// Amplifiers are numbered from 1 and get 10.77.1.1, 10.77.1.2, ... unless the options say
// otherwise; this process is the workstation at 10.77.0.1. `command` takes any line that
// ampsim's "help" lists and returns its answer ("ok ...", "error: ..."). Waiting for the
// simulator (start, command) blocks this thread with a deadline; datagrams to this process's
// sockets wait in the kernel meanwhile. To wait for datagrams use the event loop with a
// deadline, e.g. QTest::qWaitFor(predicate, 5000).
#pragma once

#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace corvane::e2e {

class SimFleet {
 public:
  explicit SimFleet(QStringList options = {});
  ~SimFleet();
  SimFleet(const SimFleet&) = delete;
  SimFleet& operator=(const SimFleet&) = delete;

  // True inside the isolated network (and only there may an e2e test send anything).
  static bool inIsolatedNetwork(QString* why);
  static QString workstationAddress() { return QStringLiteral("10.77.0.1"); }

  // Starts ampsim and waits until it is ready; false with `error()` set when it is not.
  bool start(int timeoutMs = 15000);
  // Sends one control line; returns the answer (for "table" all rows and the closing "ok").
  QString command(const QString& line, int timeoutMs = 5000);
  // The whole JSON state ({"count": n, "amplifiers": [...]}) and one amplifier's part of it.
  QJsonObject state();
  QJsonObject amp(int number);
  // Ends ampsim (also done by the destructor).
  void stop();

  [[nodiscard]] bool running() const { return process_ && process_->state() == QProcess::Running; }
  [[nodiscard]] const QString& error() const { return error_; }
  // What ampsim printed so far, for failure messages.
  QString output();

 private:
  QStringList options_;
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  std::unique_ptr<QLocalSocket> control_;
  QByteArray printed_;
  QString error_;
};

}  // namespace corvane::e2e
