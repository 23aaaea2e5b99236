// Whole-file replacement: a failed or interrupted save leaves the previous file intact.
#include "persist/file_store.h"
#include "persist_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvane {
namespace {

using test::fileBytes;
using test::writeBytes;

class FileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("S1.SCN");
    ASSERT_TRUE(writeBytes(path, old));
  }
  QStringList folderEntries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir dir;
  QString path;
  QByteArray old = "[NUM_DE_ETAPAS]\r\nTotal=5\r\n";
  QByteArray fresh = QByteArray("[NUM_DE_ETAPAS]\r\nTotal=3\r\n").repeated(100);
  DiskFileStore store;
};

TEST_F(FileStoreTest, ReplacesTheWholeFileAndLeavesNothingBehind) {
  EXPECT_EQ(store.replace(path, fresh), "");
  EXPECT_EQ(fileBytes(path), fresh);
  EXPECT_EQ(folderEntries(), QStringList{"S1.SCN"});
  EXPECT_TRUE(store.exists(path));
  EXPECT_FALSE(store.exists(dir.path()));  // a folder is no file
  EXPECT_EQ(store.read(path, 10).value(), fresh.left(10));
  EXPECT_FALSE(store.read(dir.filePath("none.SCN"), 10).has_value());
}

TEST_F(FileStoreTest, AFailureInTheMiddleKeepsThePreviousFile) {
  int calls = 0;
  store.midWrite = [&](const QString& p) {
    ++calls;
    EXPECT_EQ(p, path);
    EXPECT_EQ(fileBytes(path), old);  // half of the new content is written, elsewhere
    return false;
  };
  EXPECT_NE(store.replace(path, fresh), "");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fileBytes(path), old);
  EXPECT_EQ(folderEntries(), QStringList{"S1.SCN"});
}

TEST_F(FileStoreTest, AnUnwritableFolderReportsAndKeepsEverything) {
  // A plain file where the folder should be: nothing can be created below it.
  const QString blocked = dir.filePath("Presets");
  ASSERT_TRUE(writeBytes(blocked, "not a folder"));
  EXPECT_NE(store.replace(blocked + "/S0.SCN", fresh), "");
  EXPECT_FALSE(store.makeFolder(blocked));
  EXPECT_EQ(fileBytes(blocked), "not a folder");
  EXPECT_NE(store.replace(dir.path(), fresh), "");  // the target is a folder
}

TEST_F(FileStoreTest, LoadProfileOfMissingOrDamagedFiles) {
  EXPECT_EQ(loadProfile(store, dir.filePath("none.SCN")).sectionCount(), 0);
  ASSERT_TRUE(writeBytes(path, QByteArray(1000, '\0') + "\n[A]\nk=1\n"));
  EXPECT_EQ(loadProfile(store, path).readInt("A", "k", 0), 1);
  ProfileLimits small;
  small.maxFileBytes = 100;
  EXPECT_TRUE(loadProfile(store, path, small).truncated());
}

// A preset file that is a symbolic link (planted in the data folder, or left by a copy) is
// replaced by the saved file; the file it pointed to is never written.
TEST_F(FileStoreTest, ASymbolicLinkIsReplacedNeverWrittenThrough) {
  const QString elsewhere = dir.filePath("elsewhere.txt");
  ASSERT_TRUE(writeBytes(elsewhere, "someone else's file"));
  const QString link = dir.filePath("S2.SCN");
  ASSERT_TRUE(QFile::link(elsewhere, link));
  const QString dangling = dir.filePath("S3.SCN");
  ASSERT_TRUE(QFile::link(dir.filePath("missing/nowhere.txt"), dangling));

  EXPECT_EQ(store.replace(link, fresh), "");
  EXPECT_EQ(store.replace(dangling, fresh), "");
  for (const QString& saved : {link, dangling}) {
    EXPECT_FALSE(QFileInfo(saved).isSymLink()) << saved.toStdString();
    EXPECT_EQ(fileBytes(saved), fresh);
  }
  EXPECT_EQ(fileBytes(elsewhere), "someone else's file");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// A replaced file keeps its permissions (a settings file kept private stays private).
TEST_F(FileStoreTest, AReplacedFileKeepsItsPermissions) {
  const auto owner =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
  ASSERT_TRUE(QFile::setPermissions(path, owner));
  EXPECT_EQ(store.replace(path, fresh), "");
  EXPECT_EQ(QFile::permissions(path), owner);
  const QString created = dir.filePath("S4.SCN");
  EXPECT_EQ(store.replace(created, fresh), "");
  EXPECT_TRUE(QFile::permissions(created).testFlag(QFileDevice::ReadOther));
}

using FileStoreDeathTest = FileStoreTest;

TEST_F(FileStoreDeathTest, ACrashDuringTheSaveKeepsThePreviousFile) {
  // The forked child shares the file with this process and dies half-way through its save.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_DEATH(
      {
        store.midWrite = [](const QString&) -> bool { std::abort(); };
        store.replace(path, fresh);
      },
      "");
  EXPECT_EQ(fileBytes(path), old);
  // The next save after the crash goes through.
  EXPECT_EQ(store.replace(path, fresh), "");
  EXPECT_EQ(fileBytes(path), fresh);
}

}  // namespace
}  // namespace corvane
