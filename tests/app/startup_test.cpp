// Start-up values and the close sequence.
#include "app/startup.h"
#include "link/net/local_network.h"
#include "support/bytes.h"
#include "support/core_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The cases show the rule: the program's base name in lower case, only its last suffix dropped,
// then ".ini". "My.Tool.EXE" keeps "my.tool", and a name that is only a leading-dot word like
// ".hidden" keeps all of it.
TEST(Startup, SettingsFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/corvane/Corvane", "corvane.ini"},
      {"C:/Amps/Amps.exe", "amps.ini"},
      {"/usr/bin/Corvane_Config", "corvane_config.ini"},
      {"/x/My.Tool.EXE", "my.tool.ini"},
      {"/x/.hidden", ".hidden.ini"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(settingsFileName(path), expected) << path;
  // The folder keeps its trailing slash, so callers can append a file name directly.
  EXPECT_EQ(programFolder("/opt/corvane/Corvane"), "/opt/corvane/");
}

// "&Help (PDF)": the manual beside the program wins (a build, a portable copy), then the
// installed one in the shared data folder; with neither, the message names the first.
TEST(Startup, ManualPath) {
  // Each case says which of the two manual copies exist before the lookup.
  struct Case {
    const char* name;
    bool beside;
    bool installed;
    const char* expected;
  };
  const Case cases[] = {
      {"beside the program", true, true, "bin/Docs/Corvane_Manual.pdf"},
      {"installed only", false, true, "share/corvane/Docs/Corvane_Manual.pdf"},
      {"nowhere", false, false, "bin/Docs/Corvane_Manual.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir prefix;
    const QString root = prefix.path() + "/";
    ASSERT_TRUE(QDir().mkpath(root + "bin"));
    // Opening a file for writing creates it, so each wanted location gets an empty manual.
    for (const auto& [wanted, folder] :
         {std::pair{c.beside, "bin/Docs"}, std::pair{c.installed, "share/corvane/Docs"}}) {
      if (!wanted) continue;
      ASSERT_TRUE(QDir().mkpath(root + folder));
      QFile pdf(root + folder + "/Corvane_Manual.pdf");
      ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    }
    // The program sits in root/bin, so "beside" means bin/Docs and "installed" means
    // share/corvane/Docs under the same root.
    EXPECT_EQ(manualPath(programFolder(root + "bin/Corvane")), root + c.expected);
  }
}

TEST(Startup, LocalNetworkSelection) {
  // Loopback is flagged and its address never chosen, and wlan0 has no address, so only eth0 and
  // eth1 can supply addresses.
  const QList<AdapterInfo> adapters{
      {"lo", {"127.0.0.1"}, {"255.0.0.0"}, true},
      {"eth0", {"192.168.1.10", "192.168.1.11"}, {"255.255.255.0", "255.255.0.0"}, false},
      {"wlan0", {}, {}, false},
      {"eth1", {"10.77.0.1"}, {"255.255.0.0"}, false},
  };
  const LocalNetwork n = selectLocalNetwork(adapters);
  EXPECT_EQ(n.address, "192.168.1.10");  // first local address
  EXPECT_EQ(n.netmask, "255.255.0.0");   // mask of the last adapter listed
  // Every own address, which no amplifier address in a scene may name.
  EXPECT_EQ(n.addresses, (QStringList{"192.168.1.10", "192.168.1.11", "10.77.0.1"}));
  // With no adapters, the address is an empty string rather than an error.
  EXPECT_EQ(selectLocalNetwork({}).address, "");
}

// The fixture places two amplifiers, counts terminate calls instead of ending the process, and
// enables the report in a temporary folder so the exit banner can be read back.
class CloseTest : public ::testing::Test, public test::CoreFixture {
 protected:
  CloseTest() {
    placeAmps({"10.77.1.1", "10.77.1.2"});
    core->setTerminate([this] { ++terminated; });
    QDir(reports.path()).mkpath("Reports");
    core->report().formFileName(reports.path() + "/");
    core->report().setEnabled(true);
  }
  // If the file cannot be opened, this returns an empty array, so endsWith fails the test instead
  // of throwing.
  [[nodiscard]] QByteArray reportFile() const {
    QFile f(core->report().filePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  int terminated = 0;
  QTemporaryDir reports;
};

TEST_F(CloseTest, ManagerModeReleasesEveryAmplifierFiveTimes) {
  core->mode = OperatingMode::Manager;
  core->link().openReplyEndpoint();
  // A trace line is written first, so the empty trace afterwards shows that closing cleared it.
  core->trace().trace("something");
  core->closeApplication();
  EXPECT_EQ(link.countSent("10.77.1.1", test::hex("AD 0C DA")), 5);
  EXPECT_EQ(link.countSent("10.77.1.2", test::hex("AD 0C DA")), 5);
  EXPECT_FALSE(link.isOpen(Endpoint::Reply));
  EXPECT_TRUE(reportFile().endsWith("]: ***** Exit Corvane  *****\r\n"));
  EXPECT_TRUE(core->trace().lines().isEmpty());
  EXPECT_EQ(terminated, 1);
}

// In Locked mode no frame at all goes out, yet terminate is still called once.
TEST_F(CloseTest, LockedModeSendsNoDisconnect) {
  core->mode = OperatingMode::Locked;
  core->closeApplication();
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(terminated, 1);
}

// Granting User access opens the loose endpoint and starts its timer.
TEST_F(CloseTest, AccessGrantedListensForLooseAmplifiers) {
  core->onAccessGranted(OperatingMode::User);
  EXPECT_TRUE(link.isOpen(Endpoint::Loose));
  EXPECT_TRUE(clock.isActive(TimerId::TimerSueltas));
}

}  // namespace
}  // namespace corvane
