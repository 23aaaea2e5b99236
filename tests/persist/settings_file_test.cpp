// The settings file: defaults, the full write in order, single-key password writes, legacy
// passwords, the override password and write failures.
#include "persist/settings_file.h"
#include "persist_helpers.h"
#include "support/fake_prompts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Qualified: the scene keys share some of these names.
namespace sk = settingskeys;
using test::fileBytes;
using test::writeBytes;

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    folder = dir.path() + "/";
    file.setLocation(folder, "corvane.ini");
  }
  QString path() const { return folder + "corvane.ini"; }
  ProfileDocument onDisk() const { return loadProfile(store, path()); }

  QTemporaryDir dir;
  QString folder;
  DiskFileStore store;
  OperatingMode mode = OperatingMode::None;
  test::FakePrompts prompts;
  AccessControl access{mode, prompts, 1};
  AppSettings settings;
  std::array<QString, 6> aliases;
  SettingsFile file{store, access, settings, aliases};
};

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndAnEmptyEntryOpensManagerMode) {
  file.read();
  EXPECT_EQ(file.path(), path());
  EXPECT_FALSE(access.protection());
  EXPECT_EQ(settings.startupOption, 0);
  EXPECT_TRUE(settings.maximized);
  EXPECT_FALSE(settings.reportEnabled);
  EXPECT_FALSE(access.hasOverride());
  EXPECT_FALSE(QFile::exists(path()));  // reading writes nothing
  // Once protection is switched on, an empty entry is the manager password.
  access.setProtection(true);
  prompts.passwordAnswers = {QString()};
  EXPECT_TRUE(access.startUp());
  EXPECT_EQ(mode, OperatingMode::Manager);
}

TEST_F(SettingsTest, FullWriteInOrderThenTheLastScene) {
  int slotSaves = 0;
  file.afterWrite = [&] { ++slotSaves; };
  access.setProtection(true);
  access.setPassword(PasswordKind::Manager, StoredPassword::fromEntry("boss", 1));
  settings.startupOption = 3;
  settings.maximized = false;
  settings.windowTop = 10;
  settings.windowLeft = -4;
  settings.windowWidth = 1280;
  settings.windowHeight = 768;
  settings.reportEnabled = true;
  aliases = {"zero", "Stage", "", "Foyer", "", "Five"};
  EXPECT_EQ(file.writeAll(), "");
  EXPECT_EQ(slotSaves, 1);

  const QByteArray bytes = fileBytes(path());
  const ProfileDocument d = ProfileDocument::parse(bytes);
  EXPECT_EQ(d.sectionNames(), (QStringList{sk::kManager, sk::kUser, sk::kProtection, sk::kStartup,
                                           sk::kMaximized, sk::kWindow, sk::kReport, sk::kAlias}));
  EXPECT_EQ(d.keys(sk::kWindow), (QStringList{"Top", "Left", "Width", "Height"}));
  EXPECT_EQ(d.keys(sk::kAlias), (QStringList{"1", "2", "3", "4", "5"}));
  EXPECT_TRUE(bytes.contains("[Ventana Aplicaci\xF3n]\r\nTop=10\r\nLeft=-4\r\nWidth=1280\r\nHeight=768\r\n"));
  EXPECT_TRUE(bytes.contains(
      "[Act]\r\nValor=1\r\n[Iniciar Aplicacion]\r\nValor=3\r\n[Maximizar Aplicacion]\r\nValor=0\r\n"));
  EXPECT_TRUE(bytes.endsWith(
      "[Report Activado]\r\nValor=1\r\n[ALIAS]\r\n1=Stage\r\n2=\r\n3=Foyer\r\n4=\r\n5=Five\r\n"));
  const QString stored = d.readString(sk::kManager, sk::kValue, "");
  EXPECT_TRUE(StoredPassword::isDigestForm(stored));
  EXPECT_FALSE(bytes.contains("boss"));
  EXPECT_EQ(d.readString(sk::kUser, sk::kValue, "-"), "");  // eight blanks, no secret

  // Read back by the next run.
  mode = OperatingMode::None;
  AccessControl access2(mode, prompts, 1);
  AppSettings settings2;
  std::array<QString, 6> aliases2;
  SettingsFile next(store, access2, settings2, aliases2);
  next.setLocation(folder, "corvane.ini");
  next.read();
  EXPECT_TRUE(access2.protection());
  EXPECT_TRUE(access2.password(PasswordKind::Manager).matches("boss"));
  EXPECT_TRUE(access2.password(PasswordKind::User).matches(""));
  EXPECT_EQ(settings2.startupOption, 3);
  EXPECT_FALSE(settings2.maximized);
  EXPECT_EQ(settings2.windowLeft, -4);
  EXPECT_EQ(settings2.windowWidth, 1280);
  EXPECT_TRUE(settings2.reportEnabled);
  EXPECT_EQ(aliases2, (std::array<QString, 6>{"", "Stage", "", "Foyer", "", "Five"}));
}

TEST_F(SettingsTest, ReadsOnceWithTheHeldValuesAsDefaults) {
  ASSERT_TRUE(
      writeBytes(path(), "[iniciar aplicacion]\r\nvalor=7\r\n[ALIAS]\r\n2=Stage\r\n[Act]\r\nValor=x\r\n"));
  aliases.at(1) = "kept";
  settings.windowWidth = 999;
  access.setProtection(true);
  file.read();
  EXPECT_EQ(settings.startupOption, 7);
  EXPECT_EQ(aliases.at(1), "kept");
  EXPECT_EQ(aliases.at(2), "Stage");
  EXPECT_EQ(settings.windowWidth, 999);
  EXPECT_TRUE(access.protection());  // not a number: the held value
  ASSERT_TRUE(writeBytes(path(), "[Iniciar Aplicacion]\r\nValor=2\r\n"));
  file.read();  // a second read does nothing
  EXPECT_EQ(settings.startupOption, 7);
}

// A legacy value stays on disk as it was until an entry matched it: a wrong guess of the old
// rearrangement must not turn it into the digest of a password nobody knows.
TEST_F(SettingsTest, LegacyPasswordsAreConvertedOnlyAfterAMatch) {
  const QString manager = legacyScramble("Boss1234");
  ASSERT_TRUE(writeBytes(path(), "[Usuario1]\r\nValor=" + manager.toLatin1() +
                                     "\r\n[Usuario3]\r\nValor=ABCDE\r\n"
                                     "[Act]\r\nValor=1\r\n[Other]\r\nkeep=this\r\n"));
  const QByteArray before = fileBytes(path());
  AccessControl::Hooks hooks;
  hooks.storePassword = [this](PasswordKind k) { EXPECT_EQ(file.writePassword(k), ""); };
  access.setHooks(std::move(hooks));
  file.read();
  EXPECT_EQ(fileBytes(path()), before);  // reading changes nothing
  EXPECT_EQ(file.writeAll(), "");        // nor does the write at exit
  EXPECT_EQ(onDisk().readString(sk::kManager, sk::kValue, ""), manager);
  EXPECT_EQ(onDisk().readString(sk::kUser, sk::kValue, ""), "ABCDE");

  // A wrong entry converts nothing.
  EXPECT_EQ(access.checkEntry("guess", true), OperatingMode::None);
  EXPECT_EQ(onDisk().readString(sk::kManager, sk::kValue, ""), manager);

  // The matching entry: that password, and only that one, becomes a digest on disk.
  EXPECT_EQ(access.checkEntry("Boss1234", true), OperatingMode::Manager);
  const QString stored = onDisk().readString(sk::kManager, sk::kValue, "");
  EXPECT_TRUE(StoredPassword::isDigestForm(stored)) << stored.toStdString();
  EXPECT_TRUE(StoredPassword::digestOnly(stored).matches("Boss1234"));
  EXPECT_FALSE(fileBytes(path()).contains(manager.toLatin1()));
  EXPECT_EQ(onDisk().readString(sk::kUser, sk::kValue, ""), "ABCDE");
  EXPECT_EQ(onDisk().readString("Other", "keep", ""), "this");
  EXPECT_TRUE(access.password(PasswordKind::User).matches("C A EB D"));
}

// A byte-order mark put in front by an editor hid "[Usuario1]": the manager password fell back
// to blanks, so an empty entry gave Manager Mode.
TEST_F(SettingsTest, AByteOrderMarkIsDroppedAndTheFirstSectionRead) {
  const QString digest = StoredPassword::fromEntry("boss", 1).storedText();
  ASSERT_TRUE(writeBytes(
      path(), "\xEF\xBB\xBF[Usuario1]\r\nValor=" + digest.toLatin1() + "\r\n[Act]\r\nValor=1\r\n"));
  file.read();
  EXPECT_FALSE(access.password(PasswordKind::Manager).matches(""));
  EXPECT_TRUE(access.password(PasswordKind::Manager).matches("boss"));
  EXPECT_TRUE(access.protection());
  EXPECT_EQ(file.writeAll(), "");
  EXPECT_FALSE(fileBytes(path()).startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(onDisk().sectionNames().value(0), sk::kManager);
}

// "Valor= <digest>" (an editor's blank) was taken for a legacy value: the password became a
// fixed string anyone could derive and the digest was overwritten at start.
TEST_F(SettingsTest, DigestsAreKnownByTheirFormAndUnreadableValuesAreNeverRewritten) {
  const QString digest = StoredPassword::fromEntry("boss", 1).storedText();
  const QString damaged = QStringLiteral("pbkdf2-sha256$1$!!$AAAA");
  const QString tooLong = QStringLiteral("not a password value");
  ASSERT_TRUE(writeBytes(path(), "[Usuario1]\r\nValor= " + digest.toLatin1() + "\t\r\n[Usuario3]\r\nValor=" +
                                     damaged.toLatin1() + "\r\n[Act]\r\nValor=1\r\n"));
  file.read();
  EXPECT_TRUE(access.password(PasswordKind::Manager).matches("boss"));
  EXPECT_FALSE(access.password(PasswordKind::Manager).matches(legacyUnscramble(" " + digest)));
  EXPECT_FALSE(access.password(PasswordKind::Manager).isLegacy());
  EXPECT_FALSE(access.password(PasswordKind::User).usable());
  EXPECT_EQ(file.writeAll(), "");
  EXPECT_EQ(onDisk().readString(sk::kManager, sk::kValue, ""), digest);
  EXPECT_EQ(onDisk().readString(sk::kUser, sk::kValue, ""), damaged);

  ASSERT_TRUE(writeBytes(path(), "[Usuario3]\r\nValor=" + tooLong.toLatin1() + "\r\n"));
  SettingsFile second{store, access, settings, aliases};
  second.setLocation(folder, "corvane.ini");
  second.read();
  EXPECT_FALSE(access.password(PasswordKind::User).matches(legacyUnscramble(tooLong)));
  EXPECT_EQ(second.writeAll(), "");
  EXPECT_EQ(onDisk().readString(sk::kUser, sk::kValue, ""), tooLong);
}

TEST_F(SettingsTest, APasswordChangeWritesOnlyItsKey) {
  ASSERT_TRUE(writeBytes(path(), "[Act]\r\nValor=0\r\n[Usuario3]\r\nValor=\r\n"));
  file.read();
  mode = OperatingMode::Manager;
  access.setProtection(true);  // changed in memory, reaches the file only at exit
  access.setPassword(PasswordKind::User, StoredPassword::fromEntry("crew", 1));
  EXPECT_EQ(file.writePassword(PasswordKind::User), "");
  const ProfileDocument d = onDisk();
  EXPECT_EQ(d.sectionNames(), (QStringList{sk::kProtection, sk::kUser}));
  EXPECT_EQ(d.readString(sk::kProtection, sk::kValue, ""), "0");
  EXPECT_TRUE(StoredPassword::digestOnly(d.readString(sk::kUser, sk::kValue, "")).matches("crew"));
}

TEST_F(SettingsTest, OverridePasswordOnlyAsADigest) {
  const QString digest = StoredPassword::fromEntry("install", 1).storedText();
  ASSERT_TRUE(
      writeBytes(path(), "[Instalacion]\r\nClave Maestra=" + digest.toLatin1() + "\r\n[Act]\r\nValor=1\r\n"));
  file.read();
  ASSERT_TRUE(access.hasOverride());
  prompts.passwordAnswers = {"install"};
  EXPECT_TRUE(access.startUp());
  EXPECT_EQ(mode, OperatingMode::Manager);
  // The full write leaves the installation's key as it was.
  EXPECT_EQ(file.writeAll(), "");
  EXPECT_EQ(onDisk().readString(sk::kInstallation, sk::kOverride, ""), digest);

  for (const char* value : {"install", "pbkdf2-sha256$1$AAAA$AAAA"}) {
    mode = OperatingMode::None;
    AccessControl other(mode, prompts, 1);
    SettingsFile f(store, other, settings, aliases);
    f.setLocation(folder, "other.ini");
    ASSERT_TRUE(
        writeBytes(folder + "other.ini", "[Instalacion]\r\nClave Maestra=" + QByteArray(value) + "\r\n"));
    f.read();
    EXPECT_FALSE(other.hasOverride()) << value;
  }
}

TEST_F(SettingsTest, AFailedWriteKeepsTheOldFileAndStillSavesTheLastScene) {
  ASSERT_TRUE(writeBytes(path(), "[Act]\r\nValor=1\r\n"));
  file.read();
  int slotSaves = 0;
  file.afterWrite = [&] { ++slotSaves; };
  store.midWrite = [](const QString&) { return false; };
  EXPECT_NE(file.writeAll(), "");
  EXPECT_EQ(slotSaves, 1);
  EXPECT_EQ(fileBytes(path()), "[Act]\r\nValor=1\r\n");
  EXPECT_NE(file.writePassword(PasswordKind::Manager), "");
  EXPECT_EQ(fileBytes(path()), "[Act]\r\nValor=1\r\n");
}

TEST_F(SettingsTest, RemoteControlIsOffByDefaultAndKeepsToValidAddresses) {
  file.read();
  EXPECT_FALSE(settings.osc.enabled);
  EXPECT_EQ(settings.osc.port, 9000);
  EXPECT_EQ(settings.osc.address, "127.0.0.1");
  EXPECT_EQ(settings.osc.clients, QStringList{"127.0.0.1"});

  struct Case {
    QByteArray section;
    bool enabled;
    int port;
    QString address;
    QStringList clients;
  };
  const std::vector<Case> cases{
      {"[OSC]\r\nActivado=1\r\nPuerto=8000\r\nDireccion=10.77.0.1\r\nClientes=10.77.0.9, "
       "10.77.0.8,10.77.0.9\r\n",
       true,
       8000,
       "10.77.0.1",
       {"10.77.0.9", "10.77.0.8"}},
      // A bind address that is no address falls back to loopback, never to every interface;
      // a port out of range to the default; entries that are no address are dropped.
      {"[osc]\r\nactivado=1\r\nPuerto=70000\r\nDireccion=*\r\nClientes=all,::1,10.77.0.300,10.77.0.2\r\n",
       true,
       9000,
       "127.0.0.1",
       {"10.77.0.2"}},
      {"[OSC]\r\nClientes=\r\nDireccion=0.0.0.0\r\n", false, 9000, "0.0.0.0", {}},
      // Only four decimal numbers of up to three digits: no hex, no octal, no short forms; a
      // leading zero is decimal.
      {"[OSC]\r\nDireccion=0x0a.77.0.1\r\nClientes=0x0a4d0009,0177.0.0.1,10.77.0.09,127.1,0xa.77.0.2\r\n",
       false,
       9000,
       "127.0.0.1",
       {"10.77.0.9"}},
      {"[OSC]\r\nDireccion=012.077.000.001\r\n", false, 9000, "12.77.0.1", {"127.0.0.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section.toStdString());
    ASSERT_TRUE(writeBytes(path(), c.section));
    AppSettings read;
    SettingsFile other(store, access, read, aliases);
    other.setLocation(folder, "corvane.ini");
    other.read();
    EXPECT_EQ(read.osc.enabled, c.enabled);
    EXPECT_EQ(read.osc.port, c.port);
    EXPECT_EQ(read.osc.address, c.address);
    EXPECT_EQ(read.osc.clients, c.clients);
  }

  // The full write leaves a hand-made section as it is.
  const QByteArray section = "[OSC]\r\nActivado=1\r\nClientes=10.77.0.9\r\n";
  ASSERT_TRUE(writeBytes(path(), section));
  EXPECT_EQ(file.writeAll(), "");
  EXPECT_TRUE(fileBytes(path()).contains(section));
}

TEST_F(SettingsTest, WebRemoteIsOffByDefaultAndKeepsToValidAddressesAndNames) {
  file.read();
  EXPECT_FALSE(settings.web.enabled);
  EXPECT_EQ(settings.web.port, 8080);
  EXPECT_EQ(settings.web.address, "127.0.0.1");
  EXPECT_TRUE(settings.web.names.isEmpty());
  EXPECT_FALSE(settings.web.metrics);

  struct Case {
    QByteArray section;
    bool enabled;
    int port;
    QString address;
    QStringList names;
    bool metrics;
  };
  const std::vector<Case> cases{
      {"[Web]\r\nActivado=1\r\nPuerto=8000\r\nDireccion=10.77.0.1\r\nNombres=Desk.local, fohpc,desk.local\r\n"
       "Metricas=1\r\n",
       true,
       8000,
       "10.77.0.1",
       {"desk.local", "fohpc"},
       true},
      // No address: loopback, never every interface; a port out of range: the default; a name
      // with a port, a path or a space is dropped.
      {"[web]\r\nactivado=1\r\nPuerto=0\r\nDireccion=*\r\nNombres=a.b:80,x/y,two words,ok-1\r\n",
       true,
       8080,
       "127.0.0.1",
       {"ok-1"},
       false},
      {"[Web]\r\nDireccion=0x7f.0.0.1\r\n", false, 8080, "127.0.0.1", {}, false},
      {"[Web]\r\nDireccion=010.077.000.001\r\nPuerto=70000\r\n", false, 8080, "10.77.0.1", {}, false},
      // The OSC section's keys are not the web's.
      {"[OSC]\r\nActivado=1\r\nPuerto=9100\r\n", false, 8080, "127.0.0.1", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section.toStdString());
    ASSERT_TRUE(writeBytes(path(), c.section));
    AppSettings read;
    SettingsFile other(store, access, read, aliases);
    other.setLocation(folder, "corvane.ini");
    other.read();
    EXPECT_EQ(read.web.enabled, c.enabled);
    EXPECT_EQ(read.web.port, c.port);
    EXPECT_EQ(read.web.address, c.address);
    EXPECT_EQ(read.web.names, c.names);
    EXPECT_EQ(read.web.metrics, c.metrics);
  }

  // The full write leaves a hand-made section as it is, and adds none.
  ASSERT_TRUE(writeBytes(path(), ""));
  EXPECT_EQ(file.writeAll(), "");
  EXPECT_FALSE(fileBytes(path()).contains("[Web]"));
  const QByteArray section = "[Web]\r\nActivado=1\r\nNombres=desk.local\r\n";
  ASSERT_TRUE(writeBytes(path(), section));
  EXPECT_EQ(file.writeAll(), "");
  EXPECT_TRUE(fileBytes(path()).contains(section));
}

TEST_F(SettingsTest, ZoomIsOneOfFourValuesAndAnythingElseMeansHundred) {
  struct Case {
    QByteArray file;
    int zoom;
  };
  const Case cases[] = {
      {"", 100},  // a file of an older version
      {"[Zoom]\r\nValor=100\r\n", 100},
      {"[Zoom]\r\nValor=125\r\n", 125},
      {"[zoom]\r\nvalor=150\r\n", 150},
      {"[Zoom]\r\nValor=200\r\n", 200},
      {"[Zoom]\r\nValor=175\r\n", 100},
      {"[Zoom]\r\nValor=0\r\n", 100},
      {"[Zoom]\r\nValor=-200\r\n", 100},
      {"[Zoom]\r\nValor=2000\r\n", 100},
      {"[Zoom]\r\nValor=150%\r\n", 100},
      {"[Zoom]\r\nValor=big\r\n", 100},
      {"[Zoom]\r\nValor=\r\n", 100},
      {"[Zoom]\r\nPercent=200\r\n", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    ASSERT_TRUE(writeBytes(path(), c.file));
    AppSettings read;
    read.zoomPercent = 150;  // a value held before the read is no default
    SettingsFile other(store, access, read, aliases);
    other.setLocation(folder, "corvane.ini");
    other.read();
    EXPECT_EQ(read.zoomPercent, c.zoom);
    EXPECT_EQ(readZoomPercent(store, path()), c.zoom);
  }
  EXPECT_EQ(readZoomPercent(store, folder + "missing.ini"), 100);
}

TEST_F(SettingsTest, ZoomIsWrittenAloneAndLeftAsItIsByTheFullWrite) {
  const QByteArray older = "[Act]\r\nValor=1\r\n[ALIAS]\r\n1=Stage\r\n";
  ASSERT_TRUE(writeBytes(path(), older));
  file.read();
  settings.zoomPercent = 150;
  EXPECT_EQ(file.writeZoom(), "");
  EXPECT_EQ(fileBytes(path()), older + "[Zoom]\r\nValor=150\r\n");

  // The full write at exit keeps the chosen zoom and every other key in its place.
  settings.zoomPercent = 100;
  EXPECT_EQ(file.writeAll(), "");
  const ProfileDocument d = onDisk();
  EXPECT_EQ(d.readInt(sk::kZoom, sk::kValue, 0), 150);
  EXPECT_TRUE(d.readBool(sk::kProtection, sk::kValue, false));
  EXPECT_EQ(d.readString(sk::kAlias, "1", ""), "Stage");

  // A file without the section gets none from the full write.
  ASSERT_TRUE(QFile::remove(path()));
  EXPECT_EQ(file.writeAll(), "");
  EXPECT_FALSE(onDisk().value(sk::kZoom, sk::kValue).has_value());
}

}  // namespace
}  // namespace corvane
