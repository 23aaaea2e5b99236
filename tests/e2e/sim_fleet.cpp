// Runs ampsim in the fleet namespace for end-to-end tests.
#include "e2e/sim_fleet.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QProcessEnvironment>

namespace corvane::e2e {

namespace {

// AMPSIM_BINARY from the environment wins when it is non-empty, then the build-time definition.
// Otherwise the bare name is passed on to nsenter to run.
QString ampsimBinary() {
  const QString fromEnv = qEnvironmentVariable("AMPSIM_BINARY");
  if (!fromEnv.isEmpty()) return fromEnv;
#ifdef AMPSIM_BINARY
  return QStringLiteral(AMPSIM_BINARY);
#else
  return QStringLiteral("ampsim");
#endif
}

}  // namespace

SimFleet::SimFleet(QStringList options) : options_(std::move(options)) {}

SimFleet::~SimFleet() { stop(); }

// why must not be null: it is written whenever the check fails. Both variables are required, and
// the fleet PID is later used as nsenter's target.
bool SimFleet::inIsolatedNetwork(QString* why) {
  if (qEnvironmentVariable("CORVANE_ISOLATED_NET") != QLatin1String("1") ||
      qEnvironmentVariableIsEmpty("CORVANE_FLEET_PID")) {
    *why =
        QStringLiteral("not inside the isolated network: run through scripts/isolated-net.sh (ctest does)");
    return false;
  }
  // Nothing but loopback and the veth towards the fleet may be here, so nothing sent can leave.
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    // Loopback is skipped and non-IPv4 entries are ignored. Any other IPv4 address fails the
    // check; an interface with no addresses passes.
    if (i.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& e : i.addressEntries()) {
      if (e.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      if (e.ip() != QHostAddress(workstationAddress())) {
        *why = QStringLiteral("unexpected interface address %1 on %2").arg(e.ip().toString(), i.name());
        return false;
      }
    }
  }
  return true;
}

// Start-up order is nsenter with ampsim, then the wait for its ready line, then the connection to
// the control socket. All three steps share one deadline of timeoutMs.
bool SimFleet::start(int timeoutMs) {
  QString why;
  if (!inIsolatedNetwork(&why)) {
    error_ = why;
    return false;
  }
  if (!dir_.isValid()) {
    error_ = QStringLiteral("no temporary folder for the control socket");
    return false;
  }
  const QString socketPath = dir_.filePath(QStringLiteral("ampsim.sock"));
  // nsenter -t with the fleet PID and -n runs ampsim in that process's network namespace; "--"
  // ends nsenter's own options. The device defaults to v1.
  QStringList args{QStringLiteral("-t"),
                   qEnvironmentVariable("CORVANE_FLEET_PID"),
                   QStringLiteral("-n"),
                   QStringLiteral("--"),
                   ampsimBinary(),
                   QStringLiteral("--netdev"),
                   qEnvironmentVariable("CORVANE_FLEET_DEV", QStringLiteral("v1")),
                   QStringLiteral("--control"),
                   socketPath,
                   QStringLiteral("--no-stdin")};
  // The test's options come last, so they reach ampsim and not nsenter.
  args += options_;
  process_ = std::make_unique<QProcess>();
  // Merged channels put stdout and stderr into printed_, so error_ and output() show both.
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->start(QStringLiteral("nsenter"), args);

  const QDeadlineTimer deadline(timeoutMs);
  if (!process_->waitForStarted(int(deadline.remainingTime()))) {
    error_ = QStringLiteral("cannot start nsenter: ") + process_->errorString();
    return false;
  }
  // ampsim prints its ready line once every socket is bound and the control socket listens.
  while (!printed_.contains("ampsim ready")) {
    if (process_->state() != QProcess::Running || deadline.hasExpired()) {
      // On exit or timeout, whatever is left is read first so that error_ carries ampsim's last
      // words.
      process_->waitForFinished(100);
      printed_ += process_->readAll();
      error_ = QStringLiteral("ampsim did not get ready: ") + QString::fromLocal8Bit(printed_);
      return false;
    }
    // Each wait is at most 200 ms, so the process state and the deadline are checked again often.
    process_->waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)));
    printed_ += process_->readAll();
  }
  control_ = std::make_unique<QLocalSocket>();
  control_->connectToServer(socketPath);
  // At least one second for the connection, even if the deadline is nearly spent: with 300 ms
  // left, it waits 1000 ms.
  if (!control_->waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 1000)))) {
    error_ = QStringLiteral("cannot reach the control socket: ") + control_->errorString();
    return false;
  }
  return true;
}

// Sends one line and collects answer lines until one is "ok", starts with "ok " or starts with
// "error". All collected lines are returned joined, so text printed before the final status is
// kept.
QString SimFleet::command(const QString& line, int timeoutMs) {
  if (!control_ || control_->state() != QLocalSocket::ConnectedState)
    return QStringLiteral("error: not running");
  control_->write(line.toUtf8() + '\n');
  control_->flush();
  const QDeadlineTimer deadline(timeoutMs);
  QStringList lines;
  while (!deadline.hasExpired()) {
    while (control_->canReadLine()) {
      // chopped(1) drops the newline that canReadLine guarantees is there.
      const QString l = QString::fromUtf8(control_->readLine()).chopped(1);
      lines << l;
      if (l == QLatin1String("ok") || l.startsWith(QLatin1String("ok ")) ||
          l.startsWith(QLatin1String("error"))) {
        return lines.join(QLatin1Char('\n'));
      }
    }
    // At least 1 ms per wait. A wait that sees no data ends the loop early, and the reply is the
    // timeout error.
    if (!control_->waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)))) break;
  }
  // This reply starts with "error", so callers that compare against "ok" treat it as a failure.
  return QStringLiteral("error: no answer to '%1' within %2 ms").arg(line).arg(timeoutMs);
}

QJsonObject SimFleet::state() {
  const QString reply = command(QStringLiteral("state"));
  // mid(3) skips "ok ". A failed command or invalid JSON gives an empty object, whose value
  // lookups return defaults.
  if (!reply.startsWith(QLatin1String("ok "))) return {};
  return QJsonDocument::fromJson(reply.mid(3).toUtf8()).object();
}

QJsonObject SimFleet::amp(int number) {
  const QString reply = command(QStringLiteral("state %1").arg(number));
  if (!reply.startsWith(QLatin1String("ok "))) return {};
  const QJsonArray amps =
      QJsonDocument::fromJson(reply.mid(3).toUtf8()).object().value(QStringLiteral("amplifiers")).toArray();
  // Only the first entry of "amplifiers" is used; an empty list gives an empty object.
  return amps.isEmpty() ? QJsonObject() : amps.first().toObject();
}

QString SimFleet::output() {
  // Drains output produced since start, so the text also covers the time after the ready line.
  if (process_) printed_ += process_->readAll();
  return QString::fromLocal8Bit(printed_);
}

// Asks for "quit" first, then escalates to terminate and then kill. The destructor also calls
// this, and resetting process_ makes a second call return at once.
void SimFleet::stop() {
  if (!process_) return;
  if (process_->state() == QProcess::Running) {
    command(QStringLiteral("quit"), 2000);
    if (!process_->waitForFinished(5000)) {
      process_->terminate();
      if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(3000);
      }
    }
  }
  control_.reset();
  process_.reset();
}

}  // namespace corvane::e2e
