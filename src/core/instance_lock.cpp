// The lock that keeps a second Corvane from starting on the same settings file.
#include "core/instance_lock.h"

namespace corvane {

InstanceLock::InstanceLock(const QString& folder, const QString& settingsFileName)
    : path_(folder + settingsFileName + QStringLiteral(".lock")), lock_(path_) {
  // Stale only when its process is gone: a running instance may be days old.
  lock_.setStaleLockTime(0);
}

bool InstanceLock::acquire() {
  if (lock_.tryLock(0)) return true;
  return lock_.error() != QLockFile::LockFailedError;
}

QString InstanceLock::refusal() const {
  qint64 pid = 0;
  QString host;
  QString app;
  if (!lock_.getLockInfo(&pid, &host, &app)) {
    return QStringLiteral(
               "Corvane is already running from this folder (lock file %1). "
               "Close it before starting Corvane again.")
        .arg(path_);
  }
  return QStringLiteral(
             "Corvane is already running from this folder: %1, process %2 on %3. "
             "Close it before starting Corvane again.")
      .arg(app.isEmpty() ? QStringLiteral("Corvane") : app)
      .arg(pid)
      .arg(host);
}

}  // namespace corvane
