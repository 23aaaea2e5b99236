// A full disk: saves fail visibly and keep the previous file. These run on a small file system
// of their own (scripts/small-fs.sh, which ctest runs them through) and skip elsewhere.
#include "core/csv.h"
#include "persist/file_store.h"
#include "persist/settings_file.h"
#include "persist_helpers.h"
#include "report/event_report.h"
#include "support/fake_prompts.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::fileBytes;
using test::writeBytes;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    root = qEnvironmentVariable("CORVANE_SMALL_FS");
    if (root.isEmpty()) GTEST_SKIP() << "needs the small file system of scripts/small-fs.sh";
    folder = root + "/corvane/";
    QDir(folder).removeRecursively();
    QFile::remove(filler());
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  void TearDown() override {
    if (!root.isEmpty()) {
      QFile::remove(filler());
      QDir(folder).removeRecursively();
    }
  }
  QString filler() const { return root + "/filler"; }
  // Takes every free block.
  void fill() const {
    QFile f(filler());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size()) {
    }
    f.close();
    QFile probe(root + "/probe");
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    EXPECT_NE(probe.write(block), block.size());  // the disk is full
    probe.close();
    probe.remove();
  }
  void unfill() const { ASSERT_TRUE(QFile::remove(filler())); }

  QString root;
  QString folder;
  DiskFileStore store;
};

// The save file buffers a small file and used to rename an empty file over the old one: the
// settings file became 0 bytes and the next start read "protection off".
TEST_F(FullDisk, ASmallSaveFailsAndKeepsThePreviousFile) {
  const QString path = folder + "corvane.ini";
  const QByteArray old = "[Act]\r\nValor=1\r\n";
  ASSERT_TRUE(writeBytes(path, old));
  fill();
  for (const int size : {1, 200, 4000, 16 * 1024, 40 * 1024}) {
    SCOPED_TRACE(size);
    EXPECT_NE(store.replace(path, QByteArray(size, 'n')), "");
    EXPECT_EQ(fileBytes(path), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"corvane.ini"});
  }
  unfill();
  EXPECT_EQ(store.replace(path, "[Act]\r\nValor=0\r\n"), "");
  EXPECT_EQ(fileBytes(path), "[Act]\r\nValor=0\r\n");
}

TEST_F(FullDisk, TheSettingsWriteAtExitReportsAndProtectionStaysOn) {
  OperatingMode mode = OperatingMode::None;
  test::FakePrompts prompts;
  AccessControl access{mode, prompts, 1};
  AppSettings settings;
  std::array<QString, 6> aliases;
  SettingsFile file{store, access, settings, aliases};
  file.setLocation(folder, "corvane.ini");
  access.setPassword(PasswordKind::Manager, StoredPassword::fromEntry("boss", 1));
  access.setProtection(true);
  ASSERT_EQ(file.writeAll(), "");
  const QByteArray before = fileBytes(folder + "corvane.ini");
  settings.startupOption = 7;
  fill();
  EXPECT_NE(file.writeAll(), "");
  EXPECT_EQ(fileBytes(folder + "corvane.ini"), before);

  OperatingMode mode2 = OperatingMode::None;
  AccessControl access2{mode2, prompts, 1};
  AppSettings settings2;
  SettingsFile again{store, access2, settings2, aliases};
  again.setLocation(folder, "corvane.ini");
  again.read();
  EXPECT_TRUE(access2.protection());
  EXPECT_FALSE(access2.password(PasswordKind::Manager).matches(""));
}

// The exports used the save file without a flush: on a full disk they reported success and
// left 0 bytes where the previous export was.
TEST_F(FullDisk, AnExportFailsAndKeepsThePreviousExport) {
  const QString path = folder + "report.csv";
  const QString before = csv::row({"Time", "Event"});
  ASSERT_EQ(csv::writeFile(path, before), "");
  const QByteArray old = fileBytes(path);
  ASSERT_EQ(old, "\xEF\xBB\xBFTime,Event\r\n");
  fill();
  for (const int rows : {1, 40, 2000}) {
    SCOPED_TRACE(rows);
    QString text;
    for (int i = 0; i < rows; ++i) text += csv::row({"12:00:00", "Amp1: Protect"});
    EXPECT_NE(csv::writeFile(path, text), "");
    EXPECT_EQ(fileBytes(path), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"report.csv"});
  }
  unfill();
  EXPECT_EQ(csv::writeFile(path, csv::row({"a"})), "");
  EXPECT_EQ(fileBytes(path),
            "\xEF\xBB\xBF"
            "a\r\n");
}

TEST_F(FullDisk, TheReportToldOnceThenResumesOnAFreshLine) {
  AmpRegistry reg;
  test::VirtualClock clock;
  test::FakePrompts prompts;
  EventReport report{reg, clock, prompts};
  report.setClock([] { return QDateTime(QDate(2027, 2, 1), QTime(14, 5, 9)); });
  report.formFileName(folder);
  report.setEnabled(true);
  report.reportEvent(0, 0, report_text::StartBanner);
  fill();
  // Events until the disk has taken the last bytes it can; some line is cut short.
  for (int i = 0; i < 200; ++i) report.reportEvent(0, 0, report_text::ReportEnabled);
  EXPECT_TRUE(report.failing());
  EXPECT_EQ(prompts.messages, QStringList{report_text::WriteFailure});
  unfill();
  report.reportEvent(0, 0, report_text::ExitBanner);
  EXPECT_FALSE(report.failing());
  QFile f(report.filePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines.at(lines.size() - 2), "[14:05:09]: ***** Exit Corvane  *****\r");
  EXPECT_TRUE(lines.last().isEmpty());
}

}  // namespace
}  // namespace corvane
