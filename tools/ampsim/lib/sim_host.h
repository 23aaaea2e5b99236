// The thin socket layer around the fleet: one pair of UDP sockets per amplifier address, a
// wildcard socket for broadcasts, the control socket, standard input, the status table and
// the datagram log.
#pragma once

#include "lib/sim_config.h"
#include "lib/sim_control.h"
#include "lib/sim_fleet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace ampsim {

class SimHost : public QObject {
  Q_OBJECT

 public:
  SimHost(Fleet& fleet, HostOptions options);
  ~SimHost() override;

  // Adds the addresses (with --netdev), binds every socket and opens the control socket.
  bool start(QString* error);
  [[nodiscard]] qint64 nowMs() const { return clock_.elapsed(); }
  ControlInterpreter& control() { return control_; }

 signals:
  void quitRequested();

 private:
  struct AmpSockets {
    QPointer<QUdpSocket> command;
    QPointer<QUdpSocket> config;
  };

  bool addAddresses(const QStringList& addresses, QString* error);
  bool bindAmp(int number, QString* error);
  void unbindAmp(int number);
  QUdpSocket* bindSocket(const QHostAddress& address, quint16 port, QString* error);
  void readSocket(QUdpSocket* s, bool wildcard);
  void sendAll(const QList<Packet>& packets);
  void sendNow(const Packet& p);
  void logPacket(const char* direction, const Packet& p);
  void onAddressChanged(int number, const QString& from, const QString& to);
  void onControlConnection();
  void onStdin();
  void printTable();

  Fleet& fleet_;
  HostOptions options_;
  ControlInterpreter control_;
  QElapsedTimer clock_;
  std::vector<AmpSockets> sockets_;
  QPointer<QUdpSocket> wildcard_;
  QTimer advanceTimer_;
  QTimer tableTimer_;
  std::unique_ptr<QLocalServer> server_;
  std::unique_ptr<QSocketNotifier> stdinNotifier_;
  QByteArray stdinBuffer_;
  QString lastExchange_;  // the last typed command and its answer, kept under the table
  QFile log_;
  bool logging_ = false;
  bool stdoutIsTerminal_ = false;
};

}  // namespace ampsim
