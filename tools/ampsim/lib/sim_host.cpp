// The socket layer of the simulator.
#include "lib/sim_host.h"

#include "link/frames/frames.h"

#include <QLocalSocket>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTime>

#include <unistd.h>
#include <cstdio>

namespace ampsim {

namespace {

// The fleet's physical model is advanced, and its unsolicited notices are sent, every 100 ms of
// the host clock.
constexpr int kAdvanceMs = 100;
// Datagrams longer than 2048 bytes are cut to this size when read.
constexpr int kReceiveLimit = 2048;

// Writes the UTF-8 bytes directly and flushes at once, so answers and tables show up even when
// standard output is a pipe.
void writeStdout(const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
  std::fflush(stdout);
}

}  // namespace

// sockets_ holds one entry per amplifier at index number - 1, matching Fleet::amp numbering. The
// log toggle returns false unless start() opened a log, since there is then nothing to write to.
SimHost::SimHost(Fleet& fleet, HostOptions options)
    : fleet_(fleet), options_(std::move(options)), control_(fleet) {
  clock_.start();
  stdoutIsTerminal_ = ::isatty(STDOUT_FILENO) != 0;
  sockets_.resize(std::size_t(fleet_.count()));
  fleet_.onAddressChanged = [this](int n, const QString& from, const QString& to) {
    onAddressChanged(n, from, to);
  };
  control_.onQuit = [this] { emit quitRequested(); };
  control_.onLog = [this](bool on) {
    if (!log_.isOpen()) return false;
    logging_ = on;
    return true;
  };
}

// The fleet callback is cleared first so a fleet that outlives the host never calls into it, and
// the control socket's file is removed after closing. Deleting wildcard_ is harmless when start()
// never bound it, because the QPointer then yields null.
SimHost::~SimHost() {
  fleet_.onAddressChanged = nullptr;
  if (server_) {
    const QString path = server_->fullServerName();
    server_->close();
    QLocalServer::removeServer(path);
  }
  for (int n = 1; n <= int(sockets_.size()); ++n) unbindAmp(n);
  delete wildcard_.data();
}

// The order matters: the log opens first, the addresses must be on the device before a socket can
// bind to them, and the advance timer starts only once every socket exists. On a failure, the
// sockets bound so far stay until the destructor.
bool SimHost::start(QString* error) {
  if (!options_.logPath.isEmpty()) {
    bool opened = false;
    // "-" sends the log, unbuffered, to standard error.
    if (options_.logPath == QLatin1String("-")) {
      opened = log_.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    } else {
      log_.setFileName(options_.logPath);
      opened = log_.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    if (!opened) {
      *error = QStringLiteral("cannot write the log %1").arg(options_.logPath);
      return false;
    }
    logging_ = true;
  }

  if (!options_.netdev.isEmpty()) {
    QStringList addresses;
    for (int n = 1; n <= fleet_.count(); ++n) addresses << fleet_.amp(n).address;
    if (!addAddresses(addresses, error)) return false;
  }
  for (int n = 1; n <= fleet_.count(); ++n) {
    if (!bindAmp(n, error)) return false;
  }
  // The wildcard socket on the configuration port picks up broadcasts, which no per-address socket
  // receives.
  wildcard_ = bindSocket(QHostAddress::AnyIPv4, corvane::frames::kAmpConfigPort, error);
  if (!wildcard_) return false;

  if (!options_.controlPath.isEmpty()) {
    server_ = std::make_unique<QLocalServer>();
    // A socket file already at the path would make listen() fail, so it is removed first.
    QLocalServer::removeServer(options_.controlPath);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(options_.controlPath)) {
      *error = QStringLiteral("cannot open the control socket %1: %2")
                   .arg(options_.controlPath, server_->errorString());
      return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SimHost::onControlConnection);
  }
  if (options_.readStdin) {
    stdinNotifier_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(stdinNotifier_.get(), &QSocketNotifier::activated, this, &SimHost::onStdin);
  }

  connect(&advanceTimer_, &QTimer::timeout, this, [this] { sendAll(fleet_.advance(nowMs())); });
  advanceTimer_.start(kAdvanceMs);
  // This first advance fixes the model's starting time, and its notices are dropped.
  fleet_.advance(nowMs());
  if (options_.table) {
    connect(&tableTimer_, &QTimer::timeout, this, &SimHost::printTable);
    tableTimer_.start(options_.tableIntervalMs);
  }
  return true;
}

bool SimHost::addAddresses(const QStringList& addresses, QString* error) {
  // One ip process for all addresses; each is a validated dotted address.
  QByteArray script;
  for (const QString& a : addresses) {
    // Unusable addresses are left out of the script. "address replace" adds an address or keeps it
    // if it is already there, so addresses already on the device do not fail the batch.
    if (!isUsableAddress(a)) continue;
    script += "address replace " + a.toLatin1() + "/32 dev " + options_.netdev.toLatin1() + "\n";
  }
  QProcess ip;
  ip.start(QStringLiteral("ip"), {QStringLiteral("-batch"), QStringLiteral("-")});
  if (!ip.waitForStarted(5000)) {
    *error = QStringLiteral("cannot run ip to add the amplifier addresses");
    return false;
  }
  ip.write(script);
  ip.closeWriteChannel();
  // Not finishing within 20 s, a crash and a nonzero exit all count as failure, with ip's error
  // output in the message.
  if (!ip.waitForFinished(20000) || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0) {
    *error = QStringLiteral("ip could not add the addresses to %1: %2")
                 .arg(options_.netdev, QString::fromLocal8Bit(ip.readAllStandardError()).trimmed());
    return false;
  }
  return true;
}

QUdpSocket* SimHost::bindSocket(const QHostAddress& address, quint16 port, QString* error) {
  auto* s = new QUdpSocket(this);
  // Address sharing lets the wildcard broadcast socket and the per-address sockets share the
  // configuration port; the kernel gives unicast to the socket of the exact address.
  if (!s->bind(address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
    *error = QStringLiteral("cannot bind %1:%2: %3").arg(address.toString()).arg(port).arg(s->errorString());
    delete s;
    return nullptr;
  }
  s->setReadBufferSize(0);
  // Only the wildcard socket has to take the destination from each datagram, because every other
  // socket knows its own address.
  const bool wildcard = address == QHostAddress(QHostAddress::AnyIPv4);
  connect(s, &QUdpSocket::readyRead, this, [this, s, wildcard] { readSocket(s, wildcard); });
  return s;
}

// If the command socket binds and the config socket does not, the command socket stays bound until
// unbindAmp.
bool SimHost::bindAmp(int number, QString* error) {
  const QHostAddress a(fleet_.amp(number).address);
  AmpSockets& s = sockets_.at(std::size_t(number - 1));
  s.command = bindSocket(a, corvane::frames::kAmpCommandPort, error);
  if (!s.command) return false;
  s.config = bindSocket(a, corvane::frames::kAmpConfigPort, error);
  return !s.config.isNull();
}

void SimHost::unbindAmp(int number) {
  AmpSockets& s = sockets_.at(std::size_t(number - 1));
  // A socket may be closed from inside its own read handler (a move), so delete later.
  for (QUdpSocket* sock : {s.command.data(), s.config.data()}) {
    if (!sock) continue;
    // Disconnecting from this drops the readyRead lambda, so a socket waiting for deletion
    // delivers no more datagrams. The nulled QPointers then make sendNow skip the amplifier.
    sock->disconnect(this);
    sock->close();
    sock->deleteLater();
  }
  s.command = nullptr;
  s.config = nullptr;
}

void SimHost::readSocket(QUdpSocket* s, bool wildcard) {
  // The state check ends the loop when a datagram just handled moved the amplifier and closed this
  // socket; deleteLater keeps s itself valid until the loop returns.
  while (s->state() == QAbstractSocket::BoundState && s->hasPendingDatagrams()) {
    const QNetworkDatagram nd = s->receiveDatagram(kReceiveLimit);
    if (!nd.isValid()) continue;
    Packet in;
    if (wildcard) {
      const QHostAddress dest = nd.destinationAddress();
      // The destination can be null where the system does not report it, and the datagram is then
      // treated as a broadcast. toIPv4Address turns an IPv4-mapped form into plain dotted text, so
      // the fleet can compare it with amplifier addresses.
      in.localAddress =
          dest.isNull() ? QStringLiteral("255.255.255.255") : QHostAddress(dest.toIPv4Address()).toString();
    } else {
      in.localAddress = s->localAddress().toString();
    }
    in.localPort = s->localPort();
    in.peerAddress = QHostAddress(nd.senderAddress().toIPv4Address()).toString();
    in.peerPort = quint16(nd.senderPort());
    in.data = nd.data();
    logPacket("in ", in);
    sendAll(fleet_.receive(in, nowMs()));
  }
}

void SimHost::sendAll(const QList<Packet>& packets) {
  for (const Packet& p : packets) {
    // Only answers from the configuration port wait answerDelayMs. The packet is copied into the
    // timer lambda because the list is temporary.
    if (p.localPort == corvane::frames::kAmpConfigPort && options_.answerDelayMs > 0) {
      QTimer::singleShot(options_.answerDelayMs, this, [this, p] { sendNow(p); });
    } else {
      sendNow(p);
    }
  }
}

void SimHost::sendNow(const Packet& p) {
  // The sending amplifier is looked up by address only when the packet leaves. A delayed answer
  // from an amplifier that has since moved therefore finds no amplifier and is dropped.
  const int n = fleet_.findByAddress(p.localAddress);
  if (n == 0) return;
  const AmpSockets& s = sockets_.at(std::size_t(n - 1));
  // Any port other than the configuration port goes out on the command socket.
  QUdpSocket* sock = p.localPort == corvane::frames::kAmpConfigPort ? s.config.data() : s.command.data();
  if (!sock) return;
  logPacket("out", p);
  sock->writeDatagram(p.data, QHostAddress(p.peerAddress), p.peerPort);
}

void SimHost::logPacket(const char* direction, const Packet& p) {
  if (!logging_) return;
  // The direction is "in " or "out", three characters each so the columns line up, and its first
  // letter picks the arrow. The data is logged as upper-case hex bytes separated by spaces.
  const bool in = direction[0] == 'i';
  const QString line = QStringLiteral("%1 %2 %3:%4 %5 %6:%7 %8\n")
                           .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")),
                                QString::fromLatin1(direction), p.localAddress)
                           .arg(p.localPort)
                           .arg(in ? QStringLiteral("<-") : QStringLiteral("->"), p.peerAddress)
                           .arg(p.peerPort)
                           .arg(QString::fromLatin1(p.data.toHex(' ').toUpper()));
  log_.write(line.toUtf8());
  log_.flush();
}

void SimHost::onAddressChanged(int number, const QString& from, const QString& to) {
  // Only the sockets move; the old address stays on the network device. Errors go to standard
  // error and the simulator keeps running, leaving the amplifier unbound if the bind fails.
  unbindAmp(number);
  QString error;
  if (!options_.netdev.isEmpty() && !addAddresses({to}, &error)) {
    std::fprintf(stderr, "ampsim: %s\n", qPrintable(error));
  }
  if (!bindAmp(number, &error)) {
    std::fprintf(stderr, "ampsim: amplifier %d moved from %s but %s\n", number, qPrintable(from),
                 qPrintable(error));
  }
}

void SimHost::onControlConnection() {
  // Each connection gets one answer line per command line and deletes itself once the peer
  // disconnects.
  while (QLocalSocket* c = server_->nextPendingConnection()) {
    connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
    connect(c, &QLocalSocket::readyRead, this, [this, c] {
      while (c->canReadLine()) {
        const QString line = QString::fromUtf8(c->readLine()).trimmed();
        if (line.isEmpty()) continue;
        c->write((control_.execute(line, nowMs()) + QLatin1Char('\n')).toUtf8());
      }
      // A line longer than any command is dropped rather than buffered without end.
      if (c->bytesAvailable() > 4096) c->readAll();
    });
  }
}

void SimHost::onStdin() {
  char buf[4096];
  // The notifier has reported the descriptor readable, so this read returns what is there. A
  // partial line waits in stdinBuffer_ for the rest.
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n <= 0) {
    // End of input (or /dev/null): keep running, stop listening.
    stdinNotifier_->setEnabled(false);
    return;
  }
  stdinBuffer_.append(buf, qsizetype(n));
  qsizetype nl = 0;
  while ((nl = stdinBuffer_.indexOf('\n')) >= 0) {
    const QString line = QString::fromUtf8(stdinBuffer_.left(nl)).trimmed();
    stdinBuffer_.remove(0, nl + 1);
    if (line.isEmpty()) continue;
    const QString answer = control_.execute(line, nowMs());
    if (options_.table) {
      // The table redraws the screen; keep the answer visible beneath it.
      lastExchange_ = QStringLiteral("> ") + line + QLatin1Char('\n') + answer + QLatin1Char('\n');
      printTable();
    } else {
      writeStdout(answer + QLatin1Char('\n'));
    }
  }
  // A line longer than 4096 bytes without a newline is thrown away.
  if (stdinBuffer_.size() > 4096) stdinBuffer_.clear();
}

void SimHost::printTable() {
  QString text = statusTable(fleet_) + QLatin1Char('\n') + lastExchange_;
  // The cursor is homed and the screen cleared only on a terminal, so redirected output gets plain
  // successive tables.
  if (stdoutIsTerminal_) text.prepend(QStringLiteral("\033[H\033[2J"));
  writeStdout(text);
}

}  // namespace ampsim
