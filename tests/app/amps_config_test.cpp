// "Config Amps": rows decoded from the registry, the edits, and what OK, Cancel and the menu
// opening send; the views' telemetry requests.
#include "app/amps_config.h"
#include "app/window_rules.h"
#include "link/frames/frames.h"
#include "support/bytes.h"
#include "support/core_fixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using frames::Command;

// Each case gives the model text that follows the eight serial characters, and the model number
// and mains region decoded from it. A blank region gives 2, but an unknown character such as 'x'
// keeps the region already held, which is 0 here. "11" names no model and yields 0, as do the
// texts the table marks as not a number.
TEST(ModelText, ModelNumberAndMainsRegion) {
  struct Case {
    const char* text;
    int model;
    int region;
  };
  const Case cases[] = {
      {"3  0    ", 3, 2},  // 4th character then 1st: "03"; a blank region is 2
      {"51 0    ", 5, 1}, {"42 0    ", 4, 2}, {"1  1    ", 0, 2},  // 11 names no model
      {"9  0    ", 0, 2}, {"A  0    ", 0, 2},                      // not a number
      {"7x 0    ", 7, 0},  // a region it does not know keeps the one held
      {"        ", 0, 2},
  };
  for (const Case& c : cases) {
    const ModelDecoding d = decodeModelText(QString::fromLatin1(c.text));
    EXPECT_EQ(d.model, c.model) << c.text;
    EXPECT_EQ(d.mainsRegion, c.region) << c.text;
  }
}

// Builds a frame with the same builder the core uses, so countSent can match the recorded bytes
// exactly.
QByteArray command(Command c, QByteArrayView payload = {}) { return frames::buildCommand(c, payload); }

QByteArray writeZone(int zone, int att) { return frames::buildWriteZone(quint8(zone), quint8(att)); }

QByteArray identifiers(const char* id, const char* id1, const char* id2, bool bridged) {
  return frames::buildWriteIdentifiers(id, id1, id2, bridged);
}

// The status request carries one payload byte, kTelemetryConstant; a frame without it would not
// match what the core sends.
QByteArray statusRequest() {
  const char constant[1] = {char(frames::kTelemetryConstant)};
  return command(Command::RequestStatus, QByteArrayView(constant, 1));
}

// Manager mode with three amplifiers. Amplifier 1's model text decodes to model 3 with a blank
// region, amplifier 2's to model 5 in region 1, and amplifier 3's trailing Z's to no model.
// Amplifier 2 alone starts in zone 2; the others are in zone 0.
struct ConfigFixture : test::CoreFixture {
  ConfigFixture() {
    core->mode = OperatingMode::Manager;
    placeAmps({"10.77.0.11", "10.77.0.12", "10.77.0.13"});
    AmpRegistry& r = core->registry();
    const char* serials[] = {"000012343  0    ", "0000777751 0    ", "00000042ZZZZZZZZ"};
    const char* names[] = {"AB", "Stage L", "Sub"};
    for (int p = 1; p <= 3; ++p) {
      r.amp(p).serialField = QString::fromLatin1(serials[p - 1]);
      r.amp(p).id = QString::fromLatin1(names[p - 1]);
      r.amp(p).id1 = QStringLiteral("Left");
      r.amp(p).id2 = QStringLiteral("Right");
    }
    r.amp(2).control.zone = 2;
    // Records how many Disconnects amplifier 1 had received when the dialog appeared, so a test
    // can prove they were sent before the show.
    config.hooks().show = [this] {
      ++shown;
      disconnectsAtShow = link.countSent(QStringLiteral("10.77.0.11"), command(Command::Disconnect));
    };
    config.hooks().close = [this] { ++closed; };
    // Replaces the new-zone dialog by creating a zone named "New" directly.
    config.hooks().createZone = [this] { return core->control().zones().createZone(QStringLiteral("New")); };
  }
  // Counts sends of exactly this frame to position p's address.
  int sent(int p, const QByteArray& frame) const {
    return link.countSent(core->registry().amp(p).ipAddress, frame);
  }

  // Declared before config because members are initialised in declaration order and config is
  // built with rules.
  WindowRules rules{*core};
  AmpsConfig config{*core, rules};
  int shown = 0;
  int closed = 0;
  int disconnectsAtShow = -1;
};

// Row 0 shows model 3 as "KRM 5.1" and its serial with model 3's code "51T". The look's zoneItem
// is the zone number, except that zone 0 shows as 1. Decoding also stores model and region in the
// registry.
TEST(AmpsConfig, RowsAfterAScanShowModelSerialAndZone) {
  ConfigFixture f;
  f.core->scanHooks().openConfigDialog();  // the end of identification
  ASSERT_EQ(f.shown, 1);
  const ConfigDialogLook& look = f.config.look();
  EXPECT_TRUE(look.visible);
  EXPECT_FALSE(look.cancelVisible);
  ASSERT_EQ(look.rows.size(), 3);
  EXPECT_EQ(look.rows[0].model, "KRM 5.1");
  EXPECT_EQ(look.rows[0].serial, "51T00001234");
  EXPECT_EQ(look.rows[0].zoneItem, 1);  // zone 0 shows "Group 1"
  EXPECT_EQ(look.rows[1].model, " V1200 ");
  EXPECT_EQ(look.rows[1].zoneItem, 2);
  EXPECT_EQ(look.rows[2].model, "");  // no model: model and serial cells empty
  EXPECT_EQ(look.rows[2].serial, "");
  EXPECT_EQ(f.core->registry().amp(1).monitor.model, 3);
  EXPECT_EQ(f.core->registry().amp(2).monitor.mainsRegion, 1);
  // 19 items: the 18 groups plus "more..." last.
  EXPECT_EQ(look.zoneItems.size(), 19);
  EXPECT_EQ(look.zoneItems.first(), "Group 1");
  EXPECT_EQ(look.zoneItems.last(), "more...");
}

// zoneItemChosen takes a 0-based list index, so item 2 is "Group 3", zone 3. OK disables the
// buttons at once, but nothing is sent and the dialog stays open until 3000 ms have passed.
TEST(AmpsConfig, OkWritesZonesAndNamesAfterThreeSecondsAndPlacesTheBlocks) {
  ConfigFixture f;
  f.config.openAfterScan();
  f.config.setName(2, NameCell::Id, QStringLiteral("Subwoofer9"));  // cut to 8
  f.config.zoneItemChosen(2, 2);                                    // "Group 3"
  f.link.clearRecords();
  f.config.confirm();
  EXPECT_FALSE(f.config.look().buttonsEnabled);
  f.clock.advance(2999);
  EXPECT_TRUE(f.link.sent.empty());
  EXPECT_EQ(f.closed, 0);
  f.clock.advance(1);
  EXPECT_EQ(f.closed, 1);
  const AmpRegistry& r = f.core->registry();
  EXPECT_EQ(r.amp(1).control.zone, 1);  // zone 0 became zone 1
  EXPECT_EQ(r.amp(3).control.zone, 3);
  EXPECT_EQ(r.amp(3).id, "Subwoofe");
  // Zone writes go out four times, identifiers six times and zone requests five times. Amplifier
  // 2's zone did not change, yet it is still asked for its zone and status.
  EXPECT_EQ(f.sent(1, writeZone(1, 0)), 4);
  EXPECT_EQ(f.sent(3, writeZone(3, 0)), 4);
  EXPECT_EQ(f.sent(3, identifiers("Subwoofe", "Left", "Right", false)), 6);
  EXPECT_EQ(f.sent(2, command(Command::RequestZone)), 5);
  EXPECT_GE(f.sent(2, statusRequest()), 5);
  EXPECT_TRUE(r.zone(1).zoneActive);
  EXPECT_TRUE(r.zone(3).zoneActive);
  EXPECT_TRUE(f.core->looks().amp(3).visible);
  EXPECT_TRUE(f.core->timers().isActive(TimerId::Timer_Umbrales_Z));
  EXPECT_TRUE(f.core->timers().isActive(TimerId::Timer2));
  EXPECT_TRUE(f.core->persistence().scenes().scenePresent());
  EXPECT_FALSE(f.config.look().visible);
}

// "AB" is padded to eight characters and then gets '1' as the ninth. The registry's bridged flag
// changes on the click, before OK.
TEST(AmpsConfig, BridgeTickDisablesChannelBAndWritesTheFlagAsTheNinthCharacter) {
  ConfigFixture f;
  f.config.openAfterScan();
  f.config.bridgeClicked(0, true);
  EXPECT_FALSE(f.config.look().rows[0].id2Enabled);  // at once, before OK
  EXPECT_TRUE(f.core->registry().amp(1).control.bridged);
  f.config.confirm();
  f.clock.advance(3000);
  EXPECT_EQ(f.core->registry().amp(1).id, "AB      1");
  EXPECT_EQ(f.sent(1, identifiers("AB      1", "Left", "Right", true)), 6);
}

// In User mode the menu opening neither shows nor sends. In Manager mode each amplifier gets five
// Disconnects before the show hook runs, and this opening offers Cancel.
TEST(AmpsConfig, MenuOpeningReleasesEveryAmplifierFirstAndOnlyInManagerMode) {
  ConfigFixture f;
  f.core->mode = OperatingMode::User;
  f.config.openFromMenu();
  EXPECT_EQ(f.shown, 0);
  EXPECT_TRUE(f.link.sent.empty());

  f.core->mode = OperatingMode::Manager;
  f.config.openFromMenu();
  ASSERT_EQ(f.shown, 1);
  EXPECT_EQ(f.disconnectsAtShow, 5);
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(f.sent(p, command(Command::Disconnect)), 5) << p;
  EXPECT_TRUE(f.config.look().cancelVisible);
}

// Row 1 is amplifier 2; item 4 is zone 5. Cancel restores the registry, including the bridged flag
// the click had already set. It resends the original identifiers six times and writes no zone 5.
TEST(AmpsConfig, CancelDropsTheEditsAndWritesWhatTheAmplifiersHad) {
  ConfigFixture f;
  f.config.openFromMenu();
  f.config.setName(1, NameCell::Id, QStringLiteral("Changed"));
  f.config.setName(1, NameCell::Id2, QStringLiteral("Other"));
  f.config.bridgeClicked(1, true);
  f.config.zoneItemChosen(1, 4);
  f.link.clearRecords();
  f.config.cancel();
  f.clock.advance(3000);
  const AmpRecord& a = f.core->registry().amp(2);
  EXPECT_EQ(a.id, "Stage L");
  EXPECT_EQ(a.id2, "Right");
  EXPECT_FALSE(a.control.bridged);
  EXPECT_EQ(a.control.zone, 2);
  EXPECT_EQ(f.sent(2, identifiers("Stage L", "Left", "Right", false)), 6);
  EXPECT_EQ(f.sent(2, writeZone(5, 0)), 0);
  EXPECT_EQ(f.closed, 1);
}

// What the master setup sends to one amplifier, in one round.
const QList<QByteArray> kClaimExchange{"L", "SDI10.77.0.1", "SDP25000", "E"};

// The configuration port datagrams to `address` after index `from`, with their times.
std::vector<test::SentDatagram> claimsTo(const test::FakeUdpLink& link, const QString& address,
                                         std::size_t from = 0) {
  std::vector<test::SentDatagram> out;
  for (std::size_t i = from; i < link.sent.size(); ++i) {
    if (link.sent[i].dest == address && link.sent[i].destPort == 65535) out.push_back(link.sent[i]);
  }
  return out;
}

// The menu opening told every amplifier to Disconnect; a module that then stops answering is
// claimed again after the apply step, three rounds a second apart, whichever button closed it.
TEST(AmpsConfig, ClosingAMenuOpeningClaimsEveryAmplifierAgainAfterTheApplyStep) {
  // Runs once closing with OK and once with Cancel. Port 1001 carries the apply step's commands;
  // lastCommand is the last of them.
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ConfigFixture f;
    f.config.openFromMenu();
    f.link.clearRecords();
    const qint64 t0 = f.clock.nowMs();
    ok ? f.config.confirm() : f.config.cancel();
    f.clock.advance(3000);
    ASSERT_EQ(f.closed, 1);
    // Where the apply step's last command went: the claims follow it.
    std::size_t lastCommand = 0;
    for (std::size_t i = 0; i < f.link.sent.size(); ++i) {
      if (f.link.sent[i].destPort == 1001) lastCommand = i;
    }
    // Each amplifier gets 12 datagrams on port 65535 from local port 24000. They are three rounds
    // of the four-message exchange, at t0+3000, t0+4000 and t0+5000 ms, so i/4 is the round and
    // i%4 the message.
    ASSERT_GT(lastCommand, 0U);
    for (int p = 1; p <= 3; ++p) {
      const QString address = f.core->registry().amp(p).ipAddress;
      SCOPED_TRACE(address.toStdString());
      const std::vector<test::SentDatagram> sent = claimsTo(f.link, address);
      ASSERT_EQ(sent.size(), 12U);
      for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_BYTES(kClaimExchange.at(qsizetype(i % 4)), sent[i].data);
        EXPECT_EQ(sent[i].localPort, 24000);
        EXPECT_EQ(sent[i].atMs, t0 + 3000 + qint64(i / 4) * 1000);
      }
      // All 12 come after the last apply command, and no Disconnect is sent again.
      EXPECT_EQ(claimsTo(f.link, address, lastCommand + 1).size(), 12U);
      EXPECT_EQ(f.sent(p, command(Command::Disconnect)), 0);
    }
    // Replies and reports come in on the reply endpoint again.
    EXPECT_TRUE(f.link.isOpen(Endpoint::Reply));
    EXPECT_FALSE(f.link.isOpen(Endpoint::Scan));
  }
}

// Only the menu opening sent Disconnects, so closing an after-scan opening sends nothing to port
// 65535.
TEST(AmpsConfig, TheConfigurationAfterAScanClaimsNothingMore) {
  ConfigFixture f;
  f.config.openAfterScan();
  f.config.confirm();
  f.clock.advance(3000);
  ASSERT_EQ(f.closed, 1);
  for (int p = 1; p <= 3; ++p) EXPECT_TRUE(claimsTo(f.link, f.core->registry().amp(p).ipAddress).empty());
}

// Answer 1 declines the warning, so the scan stays Idle. The amplifiers the menu opening released
// are still claimed in 12 datagrams each, and replies are received again.
TEST(AmpsConfig, AddAmpWhoseScanTheOperatorCancelsClaimsTheReleasedAmplifiersAgain) {
  ConfigFixture f;
  f.config.openAfterScan();  // blocks on the screen: a scan asks before it drops them
  f.config.confirm();
  f.clock.advance(3000);
  f.config.openFromMenu();
  f.link.clearRecords();
  f.prompts.answers = {1};  // "Cancel" to "The current scene data will be lost."
  f.config.addAmplifier();
  EXPECT_EQ(f.prompts.questions.size(), 1);
  EXPECT_EQ(f.core->scan().state(), DiscoveryScan::State::Idle);
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(claimsTo(f.link, f.core->registry().amp(p).ipAddress).size(), 12U);
  EXPECT_TRUE(f.link.isOpen(Endpoint::Reply));
}

// All 18 zones exist: "more..." says so before asking for a name, and the row keeps the zone
// chosen in it.
TEST(AmpsConfig, MoreWithEveryZoneInUseShowsTheRefusalAndKeepsTheZone) {
  // The hook counts calls; it must never run when no zone is free. Choosing zone 5 first shows
  // that "more..." leaves the row's earlier choice unchanged.
  ConfigFixture f;
  int asked = 0;
  f.config.hooks().createZone = [&] {
    ++asked;
    return 0;
  };
  f.config.openAfterScan();
  f.config.zoneItemChosen(1, 4);   // zone 5
  f.config.zoneItemChosen(1, 18);  // "more..."
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(f.prompts.messages.size(), 1);
  EXPECT_EQ(f.prompts.messages.first(), NewZoneDialog::kAllInUse);
  EXPECT_EQ(f.config.look().rows[1].zoneItem, 5);
}

// The second OK and the Cancel during the 3000 ms wait are ignored. The dialog closes once, and
// 6000 ms more bring no second close.
TEST(AmpsConfig, ButtonsDoNothingWhileTheApplyStepWaits) {
  ConfigFixture f;
  f.config.openAfterScan();
  f.config.confirm();
  f.config.confirm();
  f.config.cancel();
  f.clock.advance(3000);
  EXPECT_EQ(f.closed, 1);
  f.clock.advance(6000);
  EXPECT_EQ(f.closed, 1);
}

// LoadPreset1 was disabled before the scan. OK re-enables only what the scan disabled, so the File
// menu and LoadPreset2 come back while LoadPreset1 stays off.
TEST(AmpsConfig, OkGivesBackTheCommandsTheScanTookAndOnlyThose) {
  ConfigFixture f;
  f.core->looks().updateCommands([](CommandsLook& c) { c.disabledTools.insert(CommandId::LoadPreset1); });
  ASSERT_TRUE(f.core->scan().startScan());
  EXPECT_FALSE(f.core->looks().commands().menuEnabled(MenuId::File));
  EXPECT_FALSE(f.core->looks().commands().toolEnabled(CommandId::LoadPreset2));
  f.config.openAfterScan();
  f.config.confirm();
  f.clock.advance(3000);
  EXPECT_TRUE(f.core->looks().commands().menuEnabled(MenuId::File));
  EXPECT_TRUE(f.core->looks().commands().toolEnabled(CommandId::LoadPreset2));
  EXPECT_FALSE(f.core->looks().commands().toolEnabled(CommandId::LoadPreset1));
}

// Index 17 is group 18. The hook renames it through the zone control, and groupNames must refresh
// the open dialog's list, firing changed once.
TEST(AmpsConfig, RenamingGroup18ReachesTheOpenZoneLists) {
  ConfigFixture f;
  f.config.hooks().renameZones = [&f] {
    QStringList names;
    for (int z = 1; z <= kMaxZones; ++z) names << f.core->registry().zone(z).zoneName;
    names[17] = QStringLiteral("Balcony");
    f.core->control().zones().renameZones(names);
    return true;
  };
  int changes = 0;
  f.config.hooks().changed = [&changes] { ++changes; };
  f.config.openAfterScan();
  f.config.zoneItemChosen(0, 17);
  changes = 0;
  f.config.groupNames();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.config.look().zoneItems.at(17), "Balcony");
  EXPECT_EQ(f.config.look().rows[0].zoneItem, 18);  // the row keeps its choice
}

// The views' telemetry: full requests for the shown zone, status requests for the rest.
struct ViewFixture : ConfigFixture {
  ViewFixture() {
    config.openAfterScan();
    config.zoneItemChosen(2, 2);  // amplifier 3 in zone 3
    config.confirm();
    clock.advance(3000);
    link.clearRecords();
  }
  int status(int p) const { return sent(p, statusRequest()); }
  // A full request is RequestTelemetry5A with the same one-byte payload as the status request.
  int full(int p) const {
    const char constant[1] = {char(frames::kTelemetryConstant)};
    return sent(p, command(Command::RequestTelemetry5A, QByteArrayView(constant, 1)));
  }
};

// sentBesides returning an empty list with an equal size means exactly five status requests per
// amplifier and nothing else. This view sets viewSelector to 1.
TEST(Views, ReducedViewAsksEveryAmplifierForItsStatus) {
  ViewFixture f;
  f.rules.selectView(View::Reduced);
  // Five status requests to each, also to the shown zone's, and nothing else.
  std::vector<std::pair<QString, QByteArray>> expected;
  for (int p = 1; p <= 3; ++p)
    for (int i = 0; i < 5; ++i) expected.emplace_back(f.core->registry().amp(p).ipAddress, statusRequest());
  EXPECT_EQ(f.link.sentBesides(expected), QStringList{});
  EXPECT_EQ(f.link.sent.size(), expected.size());
  EXPECT_EQ(f.core->registry().viewSelector, 1);
}

// After treeClicked(3, 0), only amplifier 3 is asked in full and gets no status requests; its
// fullTelemetry flag is set, amplifier 1's is not.
TEST(Views, CompleteViewAsksTheShownZoneInFull) {
  ViewFixture f;
  f.rules.treeClicked(3, 0);
  f.link.clearRecords();
  f.rules.selectView(View::Complete);
  EXPECT_EQ(f.full(3), 5);
  EXPECT_EQ(f.status(3), 0);
  EXPECT_EQ(f.status(1), 5);
  EXPECT_TRUE(f.core->registry().amp(3).monitor.fullTelemetry);
  EXPECT_FALSE(f.core->registry().amp(1).monitor.fullTelemetry);
}

// The click records zone 3 and selects it without leaving the Report view; switching to Complete
// then shows zone 3.
TEST(Views, ATreeClickInTheReportViewKeepsTheReportAndTheCompleteViewThenShowsThatZone) {
  ViewFixture f;
  f.rules.selectView(View::Report);
  f.rules.treeClicked(3, 3);
  EXPECT_EQ(f.rules.view, View::Report);
  EXPECT_EQ(f.rules.currentZone, 3);
  EXPECT_EQ(f.rules.selected(), 3);
  f.rules.selectView(View::Complete);
  EXPECT_EQ(f.rules.shownZone(), 3);
}

// resetView goes back to Complete: its tool is down, Reduced is up, and no zone is current.
TEST(Views, ARegistryResetBringsTheButtonsBackToTheCompleteView) {
  ViewFixture f;
  f.rules.selectView(View::Reduced);
  f.rules.resetView();
  EXPECT_EQ(f.rules.view, View::Complete);
  EXPECT_TRUE(f.rules.toolDown(CommandId::CompleteView));
  EXPECT_FALSE(f.rules.toolDown(CommandId::ReducedView));
  EXPECT_EQ(f.rules.currentZone, 0);
}

}  // namespace
}  // namespace corvane
