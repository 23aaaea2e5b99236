// One Corvane per data folder (the folder of its settings file): a second start is refused
// before it sends anything, since both would claim the same amplifiers and share the same
// reply port.
#pragma once

#include <QLockFile>
#include <QString>

namespace corvane {

class InstanceLock {
 public:
  // The lock is the file "<settings file name>.lock" beside the settings file.
  InstanceLock(const QString& folder, const QString& settingsFileName);

  // True when this is the only instance, and also when the folder does not let us hold a
  // lock at all (read-only installation): the check then cannot be made and must not keep
  // the program from starting. False when another running instance holds the lock.
  bool acquire();
  // The message for a refused start, naming the other instance.
  [[nodiscard]] QString refusal() const;
  [[nodiscard]] QString path() const { return path_; }

 private:
  QString path_;
  QLockFile lock_;
};

}  // namespace corvane
