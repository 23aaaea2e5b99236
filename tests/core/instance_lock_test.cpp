// One instance per program folder: a second start is refused and told who holds the folder.
#include "core/instance_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(InstanceLock, ASecondInstanceIsRefusedUntilTheFirstEnds) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  auto first = std::make_unique<InstanceLock>(folder, "corvane.ini");
  ASSERT_TRUE(first->acquire());
  EXPECT_EQ(first->path(), folder + "corvane.ini.lock");

  InstanceLock second(folder, "corvane.ini");
  EXPECT_FALSE(second.acquire());
  const QString message = second.refusal();
  EXPECT_TRUE(message.startsWith("Corvane is already running from this folder")) << message.toStdString();
  EXPECT_TRUE(message.contains(QString::number(QCoreApplication::applicationPid()))) << message.toStdString();

  // Another folder is another installation.
  QTemporaryDir other;
  EXPECT_TRUE(InstanceLock(other.path() + "/", "corvane.ini").acquire());

  first.reset();
  InstanceLock third(folder, "corvane.ini");
  EXPECT_TRUE(third.acquire());
}

TEST(InstanceLock, ALockLeftByAnEndedProcessIsTakenOver) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  // What a process ended at once leaves behind: its id, name and host, and the file.
  QFile f(folder + "corvane.ini.lock");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("999999999\nCorvane\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  f.close();
  InstanceLock next(folder, "corvane.ini");
  EXPECT_TRUE(next.acquire());
}

TEST(InstanceLock, AFolderThatHoldsNoLockDoesNotStopTheProgram) {
  // A plain file where the folder should be: the check cannot be made.
  QTemporaryDir dir;
  QFile blocker(dir.path() + "/folder");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  InstanceLock lock(dir.path() + "/folder/", "corvane.ini");
  EXPECT_TRUE(lock.acquire());
}

}  // namespace
}  // namespace corvane
