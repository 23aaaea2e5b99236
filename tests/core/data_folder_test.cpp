// The folder for settings, scenes, presets and reports: beside the program when it can be
// written, else the per-user folder (created when missing), else the program folder, marked.
#include "core/data_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace corvane {
namespace {

// A folder nobody may write. scripts/small-fs.sh mounts a read-only file system, which holds
// even for root; outside it, permission bits serve for a normal user only.
class ReadOnlyFolder {
 public:
  ReadOnlyFolder() {
    const QString mounted = qEnvironmentVariable("CORVANE_READONLY_FS");
    if (!mounted.isEmpty()) {
      path_ = mounted;
    } else if (::geteuid() != 0) {
      path_ = temp_.path();
      QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
    }
  }
  ~ReadOnlyFolder() {
    if (path_ == temp_.path())
      QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  // Empty when no read-only folder can be had (root outside scripts/small-fs.sh).
  [[nodiscard]] const QString& path() const { return path_; }

 private:
  QTemporaryDir temp_;
  QString path_;
};

enum class PerUser { Missing, Existing, Uncreatable };

struct Case {
  const char* name;
  bool programWritable;
  PerUser perUser;
  DataFolderKind expected;
};

TEST(DataFolder, ChoosesTheProgramFolderThenThePerUserFolder) {
  const Case cases[] = {
      {"writable program folder", true, PerUser::Missing, DataFolderKind::Program},
      {"read-only program folder, per-user folder missing", false, PerUser::Missing, DataFolderKind::PerUser},
      {"read-only program folder, per-user folder there", false, PerUser::Existing, DataFolderKind::PerUser},
      {"neither can be written", false, PerUser::Uncreatable, DataFolderKind::Unwritable},
  };
  ReadOnlyFolder readOnly;
  if (readOnly.path().isEmpty()) GTEST_SKIP() << "root writes every folder; run through scripts/small-fs.sh";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir writable;
    QTemporaryDir home;
    const QString program = (c.programWritable ? writable.path() : readOnly.path()) + "/";
    const QString perUser = c.perUser == PerUser::Uncreatable ? readOnly.path() + "/share/Corvane/"
                                                              : home.path() + "/share/Corvane/";
    if (c.perUser == PerUser::Existing) {
      ASSERT_TRUE(QDir().mkpath(perUser));
    }

    const DataFolder chosen = chooseDataFolder(program, perUser);
    EXPECT_EQ(chosen.kind, c.expected);
    EXPECT_EQ(chosen.path, c.expected == DataFolderKind::PerUser ? perUser : program);
    EXPECT_EQ(chosen.perUserPath, perUser);
    // The per-user folder is made only when it is needed.
    EXPECT_EQ(QDir(perUser).exists(), c.expected == DataFolderKind::PerUser);
    // The write probe leaves nothing behind.
    EXPECT_TRUE(QDir(chosen.path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  }
}

TEST(DataFolder, AMissingProgramFolderOrNoPerUserFolderIsNotWritable) {
  QTemporaryDir dir;
  EXPECT_FALSE(isWritableFolder(dir.path() + "/gone"));
  EXPECT_FALSE(isWritableFolder(QString()));
  EXPECT_TRUE(isWritableFolder(dir.path()));
  const DataFolder chosen = chooseDataFolder(dir.path() + "/gone", QString());
  EXPECT_EQ(chosen.kind, DataFolderKind::Unwritable);
  EXPECT_EQ(chosen.path, dir.path() + "/gone/");
}

}  // namespace
}  // namespace corvane
