// Claim and identification after a scan: claim rounds, the five steps, replies, drops and
// the end of the sequence.
#include "fake_fleet.h"
#include "support/bytes.h"
#include "support/core_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace corvane {
namespace {

using frames::buildReply;
using frames::Command;
using frames::ReplyCode;
using test::FleetAmp;
using test::hex;

// Runs the core from the fixture against a FakeFleet that answers on the same fake link and clock,
// so a scan and its identification play out in virtual milliseconds.
class IdentificationTest : public ::testing::Test, public test::CoreFixture {
 protected:
  // The hooks are replaced so that the config dialog and the subnet warning become entries in
  // events, in the order they are called, instead of windows.
  IdentificationTest() : fleet(link, clock) {
    core->scanHooks().openConfigDialog = [this] { events << "config"; };
    core->scanHooks().showSubnetWarning = [this](const SubnetWarningLook& w) {
      events << "warning " + w.title;
    };
  }

  AmpRegistry& reg() { return core->registry(); }
  // A sequence ends with the scan idle and either the config dialog requested or a prompt shown,
  // such as the message given when every amplifier was dropped.
  bool sequenceOver() {
    return core->scan().state() == DiscoveryScan::State::Idle &&
           (core->identification().configDialogRequested() || !prompts.messages.isEmpty());
  }
  // A whole scan and identification, as the operator's "Scan Amps" runs it.
  void scanToEnd(qint64 limitMs = 600000) {
    // Clearing the earlier request matters when a test scans twice; a flag left from the first
    // sequence would make runUntil stop at once.
    events.clear();
    core->identification().clearConfigDialogRequest();
    ASSERT_TRUE(core->scan().startScan());
    // The default limit of 600000 virtual milliseconds leaves room for an amplifier that is asked
    // 200 times before it is dropped.
    ASSERT_TRUE(fleet.runUntil([&] { return sequenceOver(); }, limitMs));
  }
  QStringList positions() {
    QStringList out;
    // Registry positions are 1-based and run through ampCount, so the list shows the order after
    // any drops have closed the gaps.
    for (int p = 1; p <= reg().ampCount; ++p) out << reg().amp(p).ipAddress;
    return out;
  }
  int sentAfter(std::size_t from, const QString& dest, const QByteArray& data) const {
    int n = 0;
    // The comparison adds 1 for each matching datagram from index from onward, so earlier traffic,
    // such as a first scan, is not counted.
    for (std::size_t i = from; i < link.sent.size(); ++i)
      n += link.sent[i].dest == dest && link.sent[i].data == data;
    return n;
  }
  std::vector<qint64> timesOf(const QString& dest, const QByteArray& data) const {
    std::vector<qint64> t;
    for (const auto& s : link.sent) {
      if (s.dest == dest && s.data == data) t.push_back(s.atMs);
    }
    return t;
  }
  bool traced(const QString& line) { return core->trace().lines().contains(line); }

  test::FakeFleet fleet;
  QStringList events;
};

TEST_F(IdentificationTest, ThreeClaimRoundsOneSecondApartThenTimerMasterClaimsFiveTimes) {
  // One amplifier is already placed in the registry before the scan, and the two new ones never
  // acknowledge the claim, so the Timer_Master retries can be counted.
  placeAmps({"10.77.1.9"});
  fleet.add("10.77.1.9");  // known: claimed in the rounds, neither released nor identified again
  fleet.add("10.77.1.2").answersMaster = false;
  fleet.add("10.77.1.3").answersMaster = false;
  QList<int> progress;
  core->looks().setListener([&](LookBoard::Kind k, int) {
    if (k == LookBoard::Kind::Scanning) progress << core->looks().scanning().progressPosition;
  });
  ASSERT_TRUE(core->scan().startScan());
  // TimerMaster0 becoming active marks the end of the scan; the first claim round follows 40 ms
  // later, hence t0.
  ASSERT_TRUE(fleet.runUntil([&] { return clock.isActive(TimerId::TimerMaster0); }, 60000));
  const qint64 settledAt = clock.nowMs();
  const std::size_t mark = link.sent.size();
  ASSERT_TRUE(fleet.runUntil([&] { return clock.isActive(TimerId::Timer_Master); }, 10000));
  const qint64 t0 = settledAt + 40;

  // From the mark onward each new amplifier gets 12 Disconnect frames and the known one none.
  EXPECT_EQ(sentAfter(mark, "10.77.1.2", hex("AD 0C DA")), 12);
  EXPECT_EQ(sentAfter(mark, "10.77.1.3", hex("AD 0C DA")), 12);
  EXPECT_EQ(sentAfter(mark, "10.77.1.9", hex("AD 0C DA")), 0);
  EXPECT_EQ(timesOf("10.77.1.2", "E"), (std::vector<qint64>{t0, t0 + 1000, t0 + 2000}));
  EXPECT_EQ(timesOf("10.77.1.3", "E"), (std::vector<qint64>{t0, t0 + 1000, t0 + 2000}));
  EXPECT_EQ(timesOf("10.77.1.9", "E"), (std::vector<qint64>{t0, t0 + 1000, t0 + 2000}));
  // The exchange itself, from port 24000 to the configuration port.
  QList<QByteArray> exchange;
  for (const auto& s : link.sentTo("10.77.1.2")) {
    // Only the datagrams of the first round to port 65535 are gathered, giving the four-step
    // exchange that each claim round sends.
    if (s.destPort == 65535 && s.atMs == t0) {
      exchange << s.data;
      EXPECT_EQ(s.localPort, 24000);
    }
  }
  EXPECT_EQ(exchange, (QList<QByteArray>{"L", "SDI10.77.0.1", "SDP25000", "E"}));
  ASSERT_GE(progress.size(), 3);
  // The last three progress positions count up -2, -1, 0, one for each claim round.
  EXPECT_EQ(progress.mid(progress.size() - 3), (QList<int>{-2, -1, 0}));
  EXPECT_EQ(clock.nowMs(), t0 + 3000);

  // Timer_Master: five more claims each, then the claim is given up and the sequence goes on.
  ASSERT_TRUE(fleet.runUntil([&] { return clock.isActive(TimerId::Timer_Identificar); }, 10000));
  // 3 round claims plus 5 retries make 8 claim "E" datagrams for each silent amplifier; the known
  // one stops at the 3 of the rounds.
  EXPECT_EQ(timesOf("10.77.1.2", "E").size(), 8U);
  EXPECT_EQ(timesOf("10.77.1.3", "E").size(), 8U);
  EXPECT_EQ(timesOf("10.77.1.9", "E").size(), 3U);
  EXPECT_TRUE(reg().amp(2).masterAcknowledged);
  EXPECT_EQ(reg().amp(2).masterAttempts, 5);
  EXPECT_TRUE(traced("Desconectada10.77.1.2voy a hacerle master"));
  EXPECT_TRUE(traced("Hago master (1)"));
  EXPECT_EQ(clock.interval(TimerId::Timer_Identificar), 1000);
}

TEST_F(IdentificationTest, NewAmplifiersAreClaimedAndIdentified) {
  // The second amplifier sends a blank ID and splits each identifier and serial reply in two
  // datagrams, so trimming and reassembly are both exercised.
  FleetAmp& a = fleet.add("10.77.1.1");
  a.id = "Main      ";
  a.id1 = "Left      ";
  a.id2 = "Right     ";
  a.serial = "1234    0003    ";
  a.zone = 5;
  a.zoneAttenuation = 17;
  FleetAmp& b = fleet.add("10.77.1.2");
  b.id = "          ";
  b.zone = 2;
  b.splitReplies = true;  // every identifier and serial reply in two datagrams
  scanToEnd();

  // With every amplifier identified, no subnet warning is shown and the config dialog is the only
  // event.
  EXPECT_EQ(events, QStringList({"config"}));
  EXPECT_TRUE(traced("Muestro pantalla de config"));
  EXPECT_FALSE(core->looks().scanning().visible);
  EXPECT_FALSE(core->looks().subnetWarning().visible);
  EXPECT_TRUE(prompts.messages.isEmpty());
  ASSERT_EQ(positions(), QStringList({"10.77.1.1", "10.77.1.2"}));
  const AmpRecord& r1 = reg().amp(1);
  EXPECT_TRUE(r1.masterAcknowledged);
  EXPECT_EQ(r1.masterAttempts, 1);
  // Stored identifiers lose their trailing blanks, so "Main" followed by six blanks becomes "Main"
  // and a blank ID becomes empty, while the serial keeps its blanks.
  EXPECT_EQ(r1.id, "Main");
  EXPECT_EQ(r1.id1, "Left");
  EXPECT_EQ(r1.id2, "Right");
  EXPECT_EQ(r1.serialField, "1234    0003    ");
  EXPECT_EQ(r1.control.zone, 5);
  // Zone 5 takes the attenuation 17 from the zone reply; the trace checked below shows it as the
  // bytes 05 11.
  EXPECT_EQ(reg().zone(5).zoneAttenuation, 17);
  EXPECT_TRUE(reg().zone(5).zoneDataReceived);
  const AmpRecord& r2 = reg().amp(2);
  EXPECT_EQ(r2.id, "");
  EXPECT_EQ(r2.id2, "Right");
  EXPECT_EQ(r2.serialField, "1234    0001    ");
  EXPECT_EQ(r2.control.zone, 2);
  for (const AmpRecord* r : {&r1, &r2}) {
    EXPECT_TRUE(r->idDone && r->id1Done && r->id2Done && r->serialDone && r->zoneReceived);
  }
  // One request per step and amplifier when every reply arrives.
  for (Command c : {Command::RequestId, Command::RequestId1, Command::RequestId2, Command::RequestSerial,
                    Command::RequestZone}) {
    EXPECT_EQ(fleet.requests("10.77.1.1", c), 1) << int(c);
    EXPECT_EQ(fleet.requests("10.77.1.2", c), 1) << int(c);
  }
  // Two amplifiers with five steps each give 5 * 2 = 10, and the maximum and the final position
  // both come to 12.
  EXPECT_EQ(core->looks().scanning().progressMaximum, 12);
  EXPECT_EQ(core->looks().scanning().progressPosition, 5 * 2 + 2);
  for (const char* line :
       {"<A>", "Posible Master OK", "Recibo Master OK de 10.77.1.2", "<<< Paro Timer1 >>>>>",
        "Pido la ID de 10.77.1.1 (1)vez:0", "Recibo alguna ID", "Recibo ID de la IP 10.77.1.1(1)",
        "Pido la ID1 de 10.77.1.2 (2)", "Recibo ID1 de la IP 10.77.1.2(2)", "Pido la ID2 de 10.77.1.1 (1)",
        "Recibo ID2 de la IP 10.77.1.2(2)", "Pido el SERIAL de 10.77.1.2 (2)",
        "Recibo Serial de la IP 10.77.1.2(2)", "Pido la Att Zona de 10.77.1.1 (1)"})
    EXPECT_TRUE(traced(line)) << line;
  EXPECT_TRUE(traced(QStringLiteral("Recibo datos de zona: <") +
                     QString::fromLatin1(hex("AD 4E 05 11 00 00 DA")) + ">"));
  // At the end the reply endpoint stays open and the scan endpoint is closed.
  EXPECT_TRUE(link.isOpen(Endpoint::Reply));
  EXPECT_FALSE(link.isOpen(Endpoint::Scan));
  // The scan is over: "Scan Amps" works again.
  EXPECT_EQ(core->scan().state(), DiscoveryScan::State::Idle);
}

// The preparation's Disconnect may silence a module: the known amplifiers are claimed again,
// in the same three rounds, but asked nothing.
TEST_F(IdentificationTest, ReScanOfKnownAmplifiersClaimsThemAgainAndSendsNoRequest) {
  // The first scan identifies both amplifiers; the edits that follow stand in the registry, and
  // the second scan must not overwrite them.
  fleet.add("10.77.1.1").zone = 3;
  fleet.add("10.77.1.2");
  scanToEnd();
  reg().amp(1).id = "Renamed";  // as the configuration dialog would have written it
  reg().amp(1).control.faderLock = true;

  const std::size_t mark = link.sent.size();
  fleet.amps[0].zone = 9;  // what the amplifier holds is not asked again
  scanToEnd();

  EXPECT_EQ(events, QStringList({"config"}));
  EXPECT_EQ(positions(), QStringList({"10.77.1.1", "10.77.1.2"}));
  const QList<QByteArray> exchange{"L", "SDI10.77.0.1", "SDP25000", "E"};
  std::map<QString, std::vector<qint64>> claims;
  // Every datagram of the second sequence must be a Disconnect to port 1001, the broadcast probe,
  // or part of a claim exchange from port 24000 to port 65535, which shows that no identification
  // request was sent.
  for (std::size_t i = mark; i < link.sent.size(); ++i) {
    const auto& s = link.sent[i];
    const bool disconnect = s.data == hex("AD 0C DA") && s.destPort == 1001;
    const bool probe = s.data == "X" && s.dest == "255.255.255.255";
    const bool claim = s.destPort == 65535 && s.localPort == 24000 && exchange.contains(s.data);
    EXPECT_TRUE(disconnect || probe || claim) << s.dest.toStdString() << " " << test::dump(s.data);
    // The time of each L, the first datagram of a round, marks one claim round for that address.
    if (claim && s.data == "L") claims[s.dest].push_back(s.atMs);
  }
  for (const char* address : {"10.77.1.1", "10.77.1.2"}) {
    SCOPED_TRACE(address);
    const std::vector<qint64>& at = claims[QString::fromLatin1(address)];
    ASSERT_EQ(at.size(), 3U);
    EXPECT_EQ(at[1] - at[0], 1000);
    EXPECT_EQ(at[2] - at[1], 1000);
    QList<QByteArray> round;
    for (const auto& s : link.sentTo(QString::fromLatin1(address))) {
      if (s.atMs == at[0] && s.destPort == 65535) round << s.data;
    }
    EXPECT_EQ(round, exchange);
  }
  // In the second sequence the first amplifier gets 9 Disconnect frames.
  EXPECT_EQ(sentAfter(mark, "10.77.1.1", hex("AD 0C DA")), 9);
  EXPECT_EQ(reg().amp(1).id, "Renamed");
  // The zone stays 3 although the fleet now holds 9, because a known amplifier is not asked again.
  EXPECT_EQ(reg().amp(1).control.zone, 3);
  EXPECT_TRUE(reg().amp(1).control.faderLock);
  EXPECT_TRUE(reg().amp(1).carriedOver);
  EXPECT_TRUE(reg().amp(2).masterAcknowledged);
  EXPECT_TRUE(reg().amp(2).zoneReceived);
}

TEST_F(IdentificationTest, AnAmplifierThatNeverAnswersItsIdIsDroppedAfter200Requests) {
  fleet.add("10.77.1.1").id = "First     ";
  fleet.add("10.77.1.2").silentTo = {Command::RequestId};
  fleet.add("10.77.1.3").id = "Third     ";
  scanToEnd();

  // The request count runs 0 through 199 in the trace, so "vez:199" is the 200th and last request
  // and "vez:200" never appears.
  EXPECT_EQ(fleet.requests("10.77.1.2", Command::RequestId), 200);
  EXPECT_TRUE(traced("Pido la ID de 10.77.1.2 (2)vez:199"));
  EXPECT_FALSE(traced("Pido la ID de 10.77.1.2 (2)vez:200"));
  // After the drop the third amplifier moves up to position 2, so amp(2) now holds its ID.
  EXPECT_EQ(positions(), QStringList({"10.77.1.1", "10.77.1.3"}));
  EXPECT_EQ(reg().scanCount, 2);
  EXPECT_EQ(reg().displayCount, 2);
  EXPECT_EQ(reg().amp(2).id, "Third");
  EXPECT_EQ(fleet.requests("10.77.1.2", Command::RequestId1), 0);
  EXPECT_FALSE(reg().droppedInOtherSubnet);
  EXPECT_EQ(events, QStringList({"config"}));
}

TEST_F(IdentificationTest, SubnetWarningFollowsOnlyWhenTheLastDropWasOutside) {
  struct Case {
    const char* name;
    QStringList silent;  // addresses that never answer their ID, in position order
    QStringList expectedEvents;
  };
  // Addresses beginning 10.78 lie outside the 10.77 subnet and those beginning 10.77 inside; only
  // the last drop decides whether the warning comes first.
  const Case cases[] = {
      {"outside", {"10.78.0.5"}, {"warning Corvane Communication ERROR", "config"}},
      {"inside", {"10.77.200.7"}, {"config"}},
      {"outside then inside", {"10.78.0.5", "10.77.200.7"}, {"config"}},
      {"inside then outside",
       {"10.77.200.7", "10.78.0.5"},
       {"warning Corvane Communication ERROR", "config"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture and fleet for each case keep the registry, the trace and the request counts
    // of one case out of the next.
    test::CoreFixture f;
    test::FakeFleet fl(f.link, f.clock);
    QStringList events;
    f.core->scanHooks().openConfigDialog = [&] { events << "config"; };
    f.core->scanHooks().showSubnetWarning = [&](const SubnetWarningLook& w) {
      // The look must already be visible when the hook is called.
      EXPECT_TRUE(f.core->looks().subnetWarning().visible);
      events << "warning " + w.title;
    };
    fl.add("10.77.1.1");
    for (const auto& a : c.silent) fl.add(a).silentTo = {Command::RequestId};
    ASSERT_TRUE(f.core->scan().startScan());
    ASSERT_TRUE(fl.runUntil([&] { return f.core->identification().configDialogRequested(); }, 600000));
    EXPECT_EQ(events, c.expectedEvents);
    EXPECT_EQ(f.core->registry().ampCount, 1);
    // The operator's OK closed it.
    EXPECT_FALSE(f.core->looks().subnetWarning().visible);
  }
}

// The warning says which amplifiers were dropped, after the lines of the settings: the address,
// the ID when it had arrived, and whether it lies outside the workstation's subnet.
TEST_F(IdentificationTest, TheSubnetWarningNamesTheDroppedAmplifiers) {
  SubnetWarningLook shown;
  core->scanHooks().showSubnetWarning = [&](const SubnetWarningLook& w) { shown = w; };
  fleet.add("10.77.1.1");
  // One amplifier is silent to its ID and so shows "ID: -"; the other answers its ID but not its
  // serial, so its trimmed ID is named, followed by the outside note.
  fleet.add("10.77.200.7").silentTo = {Command::RequestId};
  FleetAmp& named = fleet.add("10.78.0.9");
  named.id = "Sub L     ";
  named.silentTo = {Command::RequestSerial};
  scanToEnd();
  ASSERT_EQ(reg().ampCount, 1);
  const QStringList expected{
      "Your current Network settings:",
      "IP Address:    10.77.0.1",
      "Netmask:      255.255.0.0",
      "",
      "To use Corvane Control you have to change your IP address. We recommend using by default:",
      "IP Address:    192.168.0.1",
      "Netmask:     255.255.0.0",
      "",
      "Amplifiers dropped (no answer to the identification):",
      "10.77.200.7    ID: -",
      "10.78.0.9    ID: Sub L    (outside this subnet)",
  };
  QStringList lines;
  for (const TextLine& l : shown.lines) lines << l.text;
  EXPECT_EQ(lines, expected);
  for (qsizetype i = 7; i < shown.lines.size(); ++i) EXPECT_FALSE(shown.lines.at(i).bold) << i;

  // The next sequence names only its own drops.
  shown = {};
  fleet.find("10.77.200.7")->silentTo.clear();
  fleet.find("10.78.0.9")->silentTo.clear();
  fleet.add("10.78.0.5").silentTo = {Command::RequestId};
  scanToEnd();
  lines.clear();
  for (const TextLine& l : shown.lines.mid(7)) lines << l.text;
  EXPECT_EQ(lines, QStringList({"", "Amplifiers dropped (no answer to the identification):",
                                "10.78.0.5    ID: -    (outside this subnet)"}));
}

TEST_F(IdentificationTest, WithEveryAmplifierDroppedTheScanEndsAsWithoutAnswer) {
  // With no hook to show it, the warning stays in the look data as visible until
  // closeSubnetWarning is called.
  core->scanHooks().showSubnetWarning = nullptr;
  fleet.add("10.78.0.5").silentTo = {Command::RequestId};
  scanToEnd();
  EXPECT_EQ(reg().ampCount, 0);
  // Dropping every amplifier leaves ampCount at 0, so the sequence ends with the no-amplifier
  // prompt instead of the config dialog.
  EXPECT_EQ(prompts.messages, QStringList({"There is no AMP's at Local Network"}));
  EXPECT_FALSE(core->identification().configDialogRequested());
  // Without a window the warning stays up as data until the operator closes it.
  const SubnetWarningLook& w = core->looks().subnetWarning();
  EXPECT_TRUE(w.visible);
  EXPECT_EQ(w.lines.at(1).text, "IP Address:    10.77.0.1");
  EXPECT_EQ(w.lines.at(2).text, "Netmask:      255.255.0.0");
  core->identification().closeSubnetWarning();
  EXPECT_FALSE(core->looks().subnetWarning().visible);
  // After the warning closes, Scan Amps is enabled and a new scan can start.
  EXPECT_TRUE(core->looks().commands().toolEnabled(CommandId::ScanAmps));
  EXPECT_TRUE(core->scan().startScan());
}

// ID1, ID2, serial and zone get the same limit as the ID step, so a dead amplifier cannot
// hold the scan; the one that takes its place keeps all it had.
TEST_F(IdentificationTest, LaterStepsDropAnAmplifierThatNeverAnswersAfter200Requests) {
  // Each later step on its own, with a fresh fixture each time, must stop after 200 requests, and
  // the third amplifier that moves into position 2 must keep everything it reported.
  for (Command silent :
       {Command::RequestId1, Command::RequestId2, Command::RequestSerial, Command::RequestZone}) {
    SCOPED_TRACE(int(silent));
    test::CoreFixture f;
    test::FakeFleet fl(f.link, f.clock);
    fl.add("10.77.1.1");
    fl.add("10.77.1.2").silentTo = {silent};
    FleetAmp& third = fl.add("10.77.1.3");
    third.id = "Third     ";
    third.id1 = "T-A       ";
    third.id2 = "T-B       ";
    third.serial = "4321    0002    ";
    third.zone = 6;
    ASSERT_TRUE(f.core->scan().startScan());
    ASSERT_TRUE(fl.runUntil([&] { return f.core->identification().configDialogRequested(); }, 600000));

    EXPECT_EQ(fl.requests("10.77.1.2", silent), 200);
    const AmpRegistry& r = f.core->registry();
    ASSERT_EQ(r.ampCount, 2);
    EXPECT_EQ(r.scanCount, 2);
    const AmpRecord& moved = r.amp(2);
    EXPECT_EQ(moved.ipAddress, "10.77.1.3");
    EXPECT_EQ(moved.id, "Third");
    EXPECT_EQ(moved.id1, "T-A");
    EXPECT_EQ(moved.id2, "T-B");
    EXPECT_EQ(moved.serialField, "4321    0002    ");
    EXPECT_EQ(moved.control.zone, 6);
    EXPECT_TRUE(moved.masterAcknowledged);
    EXPECT_FALSE(r.droppedInOtherSubnet);
  }
}

TEST_F(IdentificationTest, AKnownAmplifierDroppedLateTakesNothingFromTheOneThatMovesUp) {
  // The first known amplifier's stored serial field fails the check, so it is asked again,
  // and it never answers.
  placeAmps({"10.77.1.1", "10.77.1.2"});
  // The stored serial holds an x, which isValidSerialField refuses, so this known amplifier is
  // asked for its serial again and, being silent to that request, is dropped.
  reg().amp(1).serialField = "12x4    0001    ";
  reg().amp(1).control.zone = 3;
  AmpRecord& second = reg().amp(2);
  second.id = "Second";
  second.control.zone = 5;
  second.control.faderLock = true;
  second.control.a.thresholdMax = 9.0F;
  fleet.add("10.77.1.1").silentTo = {Command::RequestSerial};
  fleet.add("10.77.1.2");
  scanToEnd();

  // The second known amplifier moves to position 1 with its ID, zone, fader lock and threshold, in
  // the snapshot as well as in the record.
  ASSERT_EQ(positions(), QStringList({"10.77.1.2"}));
  const AmpRecord& moved = reg().amp(1);
  EXPECT_TRUE(moved.carriedOver);
  EXPECT_EQ(moved.id, "Second");
  EXPECT_EQ(moved.control.zone, 5);
  EXPECT_TRUE(moved.control.faderLock);
  EXPECT_FLOAT_EQ(moved.control.a.thresholdMax, 9.0F);
  EXPECT_EQ(reg().snapshot(1).id, "Second");
  // Known: never claimed nor asked.
  EXPECT_EQ(fleet.requests("10.77.1.2", Command::RequestZone), 0);
}

TEST_F(IdentificationTest, ASerialFieldHoldingXIsAskedAgain) {
  // The reply is stored because an x in a digit place is kept, but the step's check refuses it, so
  // the request repeats up to 200 times and the amplifier is dropped.
  fleet.add("10.77.1.1").serial = "12x4    0001    ";
  scanToEnd();
  // Stored each time, then refused by the step's check: the limit ends it.
  EXPECT_EQ(fleet.requests("10.77.1.1", Command::RequestSerial), 200);
  EXPECT_EQ(reg().ampCount, 0);
}

TEST_F(IdentificationTest, ASerialFrameAfterOtherBytesIsFound) {
  FleetAmp& a = fleet.add("10.77.1.1");
  // Classified by its first two bytes, the datagram starts like a serial reply.
  a.serialPrefix = hex("AD AA 00");
  a.serial = "5678    0004    ";
  scanToEnd();
  EXPECT_EQ(reg().amp(1).serialField, "5678    0004    ");
  EXPECT_EQ(fleet.requests("10.77.1.1", Command::RequestSerial), 1);
}

// Replies injected directly, the identification waiting on position 2.
class ReplyTest : public ::testing::Test, public test::CoreFixture {
 protected:
  // Position 2 is marked as the amplifier in hand, and the reply endpoint is opened so that
  // injected datagrams reach the core.
  ReplyTest() {
    placeAmps({"10.77.1.1", "10.77.1.2"});
    reg().addressedPosition = 2;
    core->link().openReplyEndpoint();
  }
  AmpRegistry& reg() { return core->registry(); }
  void reply(const QString& from, const QByteArray& bytes) {
    ASSERT_TRUE(link.inject(Endpoint::Reply, from, bytes));
  }
};

TEST_F(ReplyTest, IdentifierTextsLoseTheirTrailingBlanks) {
  // Only trailing blanks go: "  Mid  Hi " keeps its leading and inner blanks, and ten blanks
  // become empty.
  reply("10.77.1.2", buildReply(ReplyCode::IdReply, "Bass      "));
  EXPECT_EQ(reg().amp(2).id, "Bass");
  EXPECT_TRUE(reg().amp(2).idReceived);
  EXPECT_TRUE(reg().amp(2).idDone);
  reply("10.77.1.2", buildReply(ReplyCode::Id1Reply, "  Mid  Hi "));
  EXPECT_EQ(reg().amp(2).id1, "  Mid  Hi");
  reply("10.77.1.2", buildReply(ReplyCode::Id2Reply, "          "));
  EXPECT_EQ(reg().amp(2).id2, "");
  EXPECT_TRUE(reg().amp(2).id2Done);
  // Not from the amplifier in hand.
  reply("10.77.1.1", buildReply(ReplyCode::IdReply, "Other     "));
  // The amplifier not in hand keeps the ten blanks it was placed with.
  EXPECT_EQ(reg().amp(1).id, QString(10, ' '));
}

TEST_F(ReplyTest, SplitId2ReplyIsCompletedLikeAWholeOne) {
  const QByteArray frame = buildReply(ReplyCode::Id2Reply, "Sub B     ");
  // The first 5 of the 13 bytes are not a whole frame; the remaining 8 complete it.
  reply("10.77.1.2", frame.left(5));
  EXPECT_FALSE(reg().amp(2).id2Received);
  reply("10.77.1.2", frame.mid(5));
  EXPECT_EQ(reg().amp(2).id2, "Sub B");
  EXPECT_TRUE(reg().amp(2).id2Done);
}

TEST_F(ReplyTest, SerialReplyCharacterRules) {
  struct Case {
    const char* name;
    QByteArray datagram;
    bool accepted;
    QString stored;
  };
  // In a serial field, places 0-3 and 8-11 hold digits and places 4-7 and 12-15 blanks, as the
  // accepted cases show.
  const auto frame = [](const char* text) { return buildReply(ReplyCode::SerialReply, QByteArray(text)); };
  const Case cases[] = {
      {"plain", frame("1234    0005    "), true, "1234    0005    "},
      {"at the fourth byte", hex("AD AA 00") + frame("9876    0002    "), true, "9876    0002    "},
      {"x in a digit place is kept", frame("12x4    0001    "), true, "12x4    0001    "},
      {"x in a blank place becomes a blank", frame("1234xxxx0001   x"), true, "1234    0001    "},
      {"letter in a digit place", frame("12A4    0001    "), false, ""},
      {"digit in a blank place", frame("1234   90001    "), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a blank field and the flag cleared, so an earlier accepted case cannot
    // make a refused one look accepted.
    reg().amp(2).serialField = QString(16, ' ');
    reg().amp(2).serialReceived = false;
    reply("10.77.1.2", c.datagram);
    EXPECT_EQ(reg().amp(2).serialReceived, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(reg().amp(2).serialField, c.stored);
    }
  }
  // Only from the amplifier in hand.
  reg().amp(1).serialReceived = false;
  reply("10.77.1.1", frame("1111    0001    "));
  EXPECT_FALSE(reg().amp(1).serialReceived);
}

TEST_F(ReplyTest, ValidSerialFields) {
  EXPECT_TRUE(isValidSerialField("1234    0001    "));
  EXPECT_TRUE(isValidSerialField(QString(16, ' ')));
  // Blanks are allowed in digit places, but a digit in a blank place, an x, or a field shorter
  // than 16 characters is refused.
  EXPECT_TRUE(isValidSerialField(" 2 4     0 1    "));
  EXPECT_FALSE(isValidSerialField("12x4    0001    "));
  EXPECT_FALSE(isValidSerialField("1234   10001    "));
  EXPECT_FALSE(isValidSerialField("1234    0001   1"));
  EXPECT_FALSE(isValidSerialField("1234    0001"));
}

TEST_F(ReplyTest, ZoneRepliesSetTheZoneOfTheSender) {
  // Zone replies are matched by sender, so position 1 is updated although position 2 is in hand:
  // 0C gives zone 12 and 21 gives attenuation 0x21.
  reply("10.77.1.1", buildReply(ReplyCode::ZoneReply, hex("0C 21 00 00")));
  EXPECT_EQ(reg().amp(1).control.zone, 12);
  EXPECT_TRUE(reg().amp(1).zoneReceived);
  EXPECT_EQ(reg().zone(12).zoneAttenuation, 0x21);
  EXPECT_TRUE(reg().zone(12).zoneDataReceived);

  // From an address the registry does not hold: nothing changes.
  const Zone before = reg().zone(4);
  reply("10.77.9.9", buildReply(ReplyCode::ZoneReply, hex("04 10 00 00")));
  EXPECT_EQ(reg().zone(4).zoneAttenuation, before.zoneAttenuation);
  EXPECT_FALSE(reg().zone(4).zoneDataReceived);
  for (int p = 1; p <= 2; ++p) EXPECT_NE(reg().amp(p).control.zone, 4);

  // A zone number beyond the table means no zone; nothing is written beyond it.
  reply("10.77.1.2", buildReply(ReplyCode::ZoneReply, hex("C8 05 00 00")));
  EXPECT_EQ(reg().amp(2).control.zone, 0);
  EXPECT_TRUE(reg().amp(2).zoneReceived);
}

TEST_F(ReplyTest, MasterAcknowledgementOnlyFromTheAddressedAmplifier) {
  reg().lastRequestKind = 5001;
  // The scan endpoint carries the "A" acknowledgement, so it is opened here as well.
  core->link().openScanEndpoint();
  ASSERT_TRUE(link.inject(Endpoint::Scan, "10.77.1.1", "A"));
  EXPECT_FALSE(reg().amp(1).masterAcknowledged);
  EXPECT_FALSE(reg().amp(2).masterAcknowledged);
  ASSERT_TRUE(link.inject(Endpoint::Scan, "10.77.1.2", "NAK"));
  EXPECT_FALSE(reg().amp(2).masterAcknowledged);
  ASSERT_TRUE(link.inject(Endpoint::Scan, "10.77.1.2", "A"));
  EXPECT_TRUE(reg().amp(2).masterAcknowledged);
  // Each datagram is traced in angle brackets and followed by "Posible Master OK"; only the "A"
  // from the addressed amplifier adds the lines that accept it and stop the timer.
  EXPECT_EQ(core->trace().lines(),
            QStringList({"<A>", "Posible Master OK", "<NAK>", "Posible Master OK", "<A>", "Posible Master OK",
                         "Recibo Master OK de 10.77.1.2", "<<< Paro Timer1 >>>>>"}));
}

}  // namespace
}  // namespace corvane
