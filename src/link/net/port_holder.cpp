// UDP port checks, with the holder read from the Linux process table (/proc).
#include "link/net/port_holder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QUdpSocket>

#include <pwd.h>

#include <filesystem>
#include <system_error>

namespace corvane {

bool udpPortFree(quint16 port, const QHostAddress& address) {
  QUdpSocket probe;
  const bool bound = probe.bind(address, port, QAbstractSocket::DontShareAddress);
  probe.close();
  return bound;
}

namespace {

struct PortSockets {
  QSet<QString> inodes;
  QSet<uint> owners;  // user ids
};

// The sockets bound to `port`, from the kernel's UDP tables:
// "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode".
PortSockets portSockets(quint16 port) {
  PortSockets found;
  for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
    QFile f(QString::fromLatin1(table));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    f.readLine();  // the header
    while (!f.atEnd()) {
      const QStringList w = QString::fromLatin1(f.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (w.size() < 10) continue;
      bool ok = false;
      const uint local = w.at(1).section(QLatin1Char(':'), -1).toUInt(&ok, 16);
      if (!ok || local != port || w.at(9) == QLatin1String("0")) continue;
      found.inodes.insert(w.at(9));
      bool uidOk = false;
      const uint uid = w.at(7).toUInt(&uidOk);
      if (uidOk) found.owners.insert(uid);
    }
  }
  return found;
}

// "a program of user corvane": what can be told of another user's socket, whose process
// table entries stay unreadable (the service beside a desktop session).
QString ownerText(const QSet<uint>& owners) {
  QStringList names;
  for (const uint uid : owners) {
    const passwd* pw = ::getpwuid(uid);
    names << (pw != nullptr ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid));
  }
  names.sort();
  if (names.isEmpty()) return {};
  return QStringLiteral("a program of user ") + names.join(QStringLiteral(", "));
}

}  // namespace

QString udpPortHolder(quint16 port) {
  const PortSockets sockets = portSockets(port);
  const QSet<QString>& inodes = sockets.inodes;
  if (inodes.isEmpty()) return {};
  QStringList holders;
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool numeric = false;
    pid.toLongLong(&numeric);
    if (!numeric) continue;
    const QString fdFolder = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
    // Another user's descriptors stay unreadable: that holder is not named.
    const QStringList fds = QDir(fdFolder).entryList(QDir::System | QDir::NoDotAndDotDot);
    bool holds = false;
    for (const QString& fd : fds) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink(
          std::filesystem::path((fdFolder + QLatin1Char('/') + fd).toStdString()), error);
      if (error) continue;
      const QString text = QString::fromStdString(target.string());
      if (text.startsWith(QLatin1String("socket:[")) && inodes.contains(text.mid(8).chopped(1))) {
        holds = true;
        break;
      }
    }
    if (!holds) continue;
    QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
    const QString name =
        comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    holders << (name.isEmpty() ? QStringLiteral("process ") + pid
                               : name + QStringLiteral(" (process ") + pid + QLatin1Char(')'));
  }
  if (holders.isEmpty()) return ownerText(sockets.owners);
  return holders.join(QStringLiteral(", "));
}

}  // namespace corvane
