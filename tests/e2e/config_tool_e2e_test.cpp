// Corvane_Config end to end on real sockets against the simulated fleet inside the isolated
// network: a scan lists every amplifier, two get new addresses, and the automatic re-scan
// finds them there.
#include "config_tool/core/config_tool.h"
#include "e2e/sim_fleet.h"
#include "link/net/local_network.h"
#include "link/net/qt_timer_service.h"
#include "link/net/qt_udp_link.h"

#include <QTest>

#include <gtest/gtest.h>

namespace corvane::e2e {
namespace {

using namespace corvane::config;

class AnsweringPrompts final : public ToolPrompts {
 public:
  bool confirm(const QString&, const QString&) override { return true; }
  void message(const QString& text) override { messages << text; }
  std::optional<Octets> editAddress(const Octets&) override { return next; }
  QStringList messages;
  std::optional<Octets> next;
};

int rowOf(const ConfigTool& tool, const QString& address) {
  for (int i = 0; i < tool.rowCount(); ++i) {
    if (tool.row(i).address == address) return i;
  }
  return -1;
}

TEST(ConfigToolE2e, ScansTenAmplifiersAndMovesTwoThatTheRescanConfirms) {
  QString why;
  ASSERT_TRUE(SimFleet::inIsolatedNetwork(&why)) << why.toStdString();
  // Nine on the workstation's subnet (models 1, 10, 5 in turn) and one outside it.
  SimFleet fleet({"--count", "9", "--models", "1,10,5", "--foreign", "1"});
  ASSERT_TRUE(fleet.start()) << fleet.error().toStdString();
  // The amplifier outside the subnet is heard by the probe only; another never gives its serial.
  ASSERT_EQ(fleet.command(QStringLiteral("noserial 10.78.0.1 on")), QStringLiteral("ok"));
  ASSERT_EQ(fleet.command(QStringLiteral("noserial 10.77.1.5 on")), QStringLiteral("ok"));

  const LocalNetwork net = selectLocalNetwork(systemAdapters());
  ASSERT_EQ(net.address, SimFleet::workstationAddress());
  QtUdpLink link;
  QtTimerService timers;
  AnsweringPrompts prompts;
  ConfigTool tool(link, timers, prompts, {net, true});

  tool.startToolScan();
  // Collection, three claim passes, 45 serial bursts for the silent ones, identifiers.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tool.tableDrawn(); }, 40000)) << "scan did not end";
  ASSERT_EQ(tool.rowCount(), 10);
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('\n')).toStdString();
  for (int i = 0; i < tool.rowCount(); ++i) {
    const QString a = tool.row(i).address;
    const RowLook l = tool.rowLook(i);
    SCOPED_TRACE(a.toStdString());
    if (a == QLatin1String("10.78.0.1")) {
      EXPECT_EQ(l.newAddress, QStringLiteral("Out of Range"));
      EXPECT_EQ(l.newTone, CellTone::Yellow);
    } else if (a == QLatin1String("10.77.1.5")) {
      EXPECT_EQ(l.newAddress, QStringLiteral("Error!"));
      EXPECT_EQ(l.newTone, CellTone::Red);
    } else {
      EXPECT_EQ(l.newAddress, QString());
      EXPECT_FALSE(l.model.isEmpty());
      EXPECT_EQ(l.mac.trimmed(),
                fleet.amp(a.section(QLatin1Char('.'), 3).toInt()).value(QStringLiteral("mac")).toString());
      const QString master =
          fleet.amp(a.section(QLatin1Char('.'), 3).toInt()).value(QStringLiteral("master")).toString();
      EXPECT_EQ(master, SimFleet::workstationAddress());
    }
  }
  EXPECT_EQ(tool.rowLook(rowOf(tool, QStringLiteral("10.77.1.2"))).model, QStringLiteral("V3604"));

  const int first = rowOf(tool, QStringLiteral("10.77.1.2"));
  const int second = rowOf(tool, QStringLiteral("10.77.1.7"));
  prompts.next = Octets{10, 77, 2, 2};
  tool.editRowAddress(first);
  prompts.next = Octets{10, 77, 2, 7};
  tool.editRowAddress(second);
  tool.applyChanges();
  EXPECT_TRUE(tool.updating().visible);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return fleet.amp(2).value(QStringLiteral("address")).toString() == QLatin1String("10.77.2.2"); },
      5000));
  EXPECT_EQ(fleet.amp(7).value(QStringLiteral("address")).toString(), QStringLiteral("10.77.2.7"));

  // The updating window closes after two seconds and the tool scans again by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tool.updating().visible; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tool.tableDrawn(); }, 40000)) << "re-scan did not end";
  ASSERT_EQ(tool.rowCount(), 10);
  EXPECT_EQ(tool.row(first).address, QStringLiteral("10.77.2.2"));
  EXPECT_EQ(tool.row(second).address, QStringLiteral("10.77.2.7"));
  EXPECT_EQ(tool.rowLook(first).addressTone, CellTone::Green);
  EXPECT_EQ(tool.rowLook(second).addressTone, CellTone::Green);
  EXPECT_EQ(tool.rowLook(first).model, QStringLiteral("V3604"));
  EXPECT_EQ(tool.confirmationText(), QStringLiteral("Answered at the new address: 2 of 2."));
  EXPECT_FALSE(tool.anyChanged());
}

}  // namespace
}  // namespace corvane::e2e
