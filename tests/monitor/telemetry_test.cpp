// Decoding of telemetry and status replies: status block, power events, alarms, measurements.
#include "monitor_fixture.h"

#include <functional>
#include <utility>

namespace corvane {
namespace {

using test::hex;
using test::MonitorTest;
using test::Status;

// Twelve zero measurement bytes, so that only the status block varies in the tests that use them.
constexpr std::array<quint8, 12> kQuiet{};

class TelemetryTest : public MonitorTest {
 protected:
  // Sends a Telemetry5A reply from amplifier p with the given status block and measurements.
  void t5a(int p, const Status& s, const std::array<quint8, 12>& d = kQuiet) {
    reply(p, test::telemetry5A(d, s));
  }
};

// The stand-by bit must be set in eight blocks in a row before the light and the flag turn on, and
// a single block without it starts the count again.
TEST_F(TelemetryTest, StandByNeedsEightBlocksInARow) {
  running(1);
  const Status standBy{0x02, 0x00, 0, 0, 0x01};
  for (int i = 0; i < 7; ++i) t5a(1, standBy);
  EXPECT_FALSE(look(1).standBy.on);
  EXPECT_FALSE(mon(1).standBy);
  t5a(1, Status{});  // one block without the bit starts the count again
  for (int i = 0; i < 7; ++i) t5a(1, standBy);
  EXPECT_FALSE(look(1).standBy.on);
  t5a(1, standBy);
  EXPECT_TRUE(look(1).standBy.on);
  EXPECT_EQ(look(1).standBy.colour, 0xFFFF00U);  // yellow
  EXPECT_TRUE(mon(1).standBy);
  // Leaving stand-by also takes eight blocks: after seven clear blocks the light is still on.
  for (int i = 0; i < 7; ++i) t5a(1, Status{});
  EXPECT_TRUE(look(1).standBy.on);
  t5a(1, Status{});
  EXPECT_FALSE(look(1).standBy.on);
  EXPECT_FALSE(mon(1).standBy);
}

// A running status while powerOn is false sets directOn and ampActive; the repeated block and a
// later block with new attenuations write no second Direct On line.
TEST_F(TelemetryTest, DirectOnIsWrittenOnce) {
  enableReport();
  amp(1).control.powerOn = false;
  t5a(1, Status{0x01, 0x80, 0, 0, 0x01});
  EXPECT_TRUE(mon(1).directOn);
  EXPECT_TRUE(amp(1).control.ampActive);
  t5a(1, Status{0x01, 0x80, 0, 0, 0x01});
  t5a(1, Status{0x01, 0x80, 4, 4, 0x01});
  EXPECT_EQ(reportEvents(), QStringList{"{Group} Stage - {Amp} AMP1 ---> Direct On"});
}

// With the report disabled, only latchDirectOn is set and the file stays empty.
TEST_F(TelemetryTest, DirectOnWithoutTheReportSetsTheLatchOnly) {
  amp(1).control.powerOn = false;
  t5a(1, Status{0x01, 0x00, 0, 0, 0x01});
  EXPECT_TRUE(mon(1).latchDirectOn);
  EXPECT_TRUE(reportEvents().isEmpty());
}

// The first off block clears ampActive and draws the switched-off look; the report is read after a
// second off block and holds one Remote Off line.
TEST_F(TelemetryTest, RemoteOffOnlyWithTheOption) {
  enableReport();
  const Status off{0x00, 0x00, 0, 0, 0x00};
  amp(1).control.ampActive = true;
  core->looks().updateAmp(1, [](AmpBlockLook& l) { l.a.clip.on = true; });
  t5a(1, off);
  EXPECT_FALSE(amp(1).control.ampActive);
  EXPECT_FALSE(look(1).a.clip.on);  // switched-off look
  EXPECT_EQ(look(1).a.meter.value, -100);
  t5a(1, off);
  EXPECT_EQ(reportEvents(), QStringList{"{Group} Stage - {Amp} AMP1 ---> Remote Off"});

  // With options.on cleared, amplifier 2's off block adds no line and leaves latchRemoteOff false.
  core->report().options.on = false;
  t5a(2, off);
  EXPECT_EQ(reportEvents().size(), 1);
  EXPECT_FALSE(mon(2).latchRemoteOff);
}

// The amplifier starts out reporting on, so the first fully off block still sees the earlier power
// bit and writes nothing; only the second writes Remote Off.
TEST_F(TelemetryTest, RemoteOffWaitsWhileTheAmplifierStillReportsOn) {
  enableReport();
  const Status off{0x00, 0x00, 0, 0, 0x00};
  mon(1).reportedOn = true;
  t5a(1, Status{0x00, 0x00, 0, 0, 0x01});
  t5a(1, off);  // the status block's own power bit is read after the event
  EXPECT_TRUE(reportEvents().isEmpty());
  t5a(1, off);
  EXPECT_EQ(reportEvents(), QStringList{"{Group} Stage - {Amp} AMP1 ---> Remote Off"});
}

TEST_F(TelemetryTest, RemoteOnOnceWhileSwitchedOnFromHere) {
  enableReport();
  core->report().options.on = false;  // the decoder's Remote On needs only the report
  core->report().options.prot = false;
  running(1);
  const Status standBy{0x02, 0x00, 0, 0, 0x01};
  t5a(1, standBy);
  t5a(1, standBy);
  EXPECT_EQ(reportEvents(), QStringList{"{Group} Stage - {Amp} AMP1 ---> Remote On"});
  EXPECT_TRUE(mon(1).latchRemoteOn);
}

// Attenuations are stored as received, with the 0x80 bit kept; TimerApagadas is not running while
// the amplifier reports on and starts once the power byte reads 0.
TEST_F(TelemetryTest, ReportedPowerAndAttenuations) {
  running(1);
  t5a(1, Status{0x01, 0x80, 12, 0x80 | 20, 0x01});
  EXPECT_TRUE(mon(1).reportedOn);
  EXPECT_EQ(mon(1).reportedAttA, 12);
  EXPECT_EQ(mon(1).reportedAttB, 0x80 | 20);
  EXPECT_FALSE(clock.isActive(TimerId::TimerApagadas));
  t5a(1, Status{0x01, 0x80, 12, 20, 0x00});
  EXPECT_FALSE(mon(1).reportedOn);
  EXPECT_TRUE(clock.isActive(TimerId::TimerApagadas));
}

// 51 blocks with the 0x80 status bit count a clip run and a clip total of 51 on channel B and
// light its clip red without any fault or protection; one block without the bit ends the run and
// puts the light out.
TEST_F(TelemetryTest, ClipRunOverFiftyDoesNotOutliveAClearFaultBit) {
  running(1);
  enableReport();
  core->report().options.clip = true;
  for (int i = 0; i < 51; ++i) t5a(1, Status{0x81, 0x80, 0, 0, 0x01});
  EXPECT_EQ(mon(1).clipRunB, 51);
  EXPECT_TRUE(mon(1).clipB);
  EXPECT_FALSE(mon(1).faultB);
  EXPECT_TRUE(look(1).b.clip.on);
  EXPECT_EQ(look(1).b.clip.colour, 0xFF0000U);  // red
  EXPECT_FALSE(look(1).b.protection.on);
  EXPECT_EQ(mon(1).clipCountB, 51);
  t5a(1, Status{0x01, 0x80, 0, 0, 0x01});
  EXPECT_EQ(mon(1).clipRunB, 0);
  EXPECT_FALSE(look(1).b.clip.on);
}

// The 0x40 status bit must last eight replies before faultB, the B protection light and
// Timer_Leds_Zona are set; a single clear block turns the light off, and the report names the
// channel by id2, RIGHT.
TEST_F(TelemetryTest, FaultNeedsEightRepliesAndLightsProtection) {
  running(1);
  enableReport();
  for (int i = 0; i < 7; ++i) t5a(1, Status{0x41, 0x80, 0, 0, 0x01});
  EXPECT_FALSE(mon(1).faultB);
  EXPECT_FALSE(look(1).b.protection.on);
  t5a(1, Status{0x41, 0x80, 0, 0, 0x01});
  EXPECT_TRUE(mon(1).faultB);
  EXPECT_TRUE(look(1).b.protection.on);
  EXPECT_TRUE(clock.isActive(TimerId::Timer_Leds_Zona));
  t5a(1, Status{0x41, 0x80, 0, 0, 0x01});
  t5a(1, Status{0x01, 0x80, 0, 0, 0x01});
  EXPECT_FALSE(look(1).b.protection.on);
  EXPECT_EQ(reportEvents(), (QStringList{"{Group} Stage - {Amp} AMP1 ---> Direct On",
                                         "{Group} Stage - {Amp} AMP1 - {Ch} RIGHT ---> Prot",
                                         "{Group} Stage - {Amp} AMP1 - {Ch} RIGHT ---> No Prot"}));
}

// Two blocks with status 0x05 light both temperature and protection on channel A in red; one clear
// block puts both out, and the report names the channel by id1, LEFT.
TEST_F(TelemetryTest, TemperatureLightsTemperatureAndProtectionTogether) {
  running(1);
  enableReport();
  t5a(1, Status{0x05, 0x80, 0, 0, 0x01});
  t5a(1, Status{0x05, 0x80, 0, 0, 0x01});
  EXPECT_TRUE(look(1).a.temperature.on);
  EXPECT_TRUE(look(1).a.protection.on);
  EXPECT_EQ(look(1).a.temperature.colour, 0xFF0000U);  // red
  EXPECT_EQ(look(1).a.protection.colour, 0xFF0000U);
  EXPECT_TRUE(mon(1).tempAlarmA);
  t5a(1, Status{0x01, 0x80, 0, 0, 0x01});
  EXPECT_FALSE(look(1).a.temperature.on);
  EXPECT_FALSE(look(1).a.protection.on);
  // Running with no stand-by counts as directly on, whoever switched it on.
  EXPECT_EQ(reportEvents(), (QStringList{"{Group} Stage - {Amp} AMP1 ---> Direct On",
                                         "{Group} Stage - {Amp} AMP1 - {Ch} LEFT ---> Temp",
                                         "{Group} Stage - {Amp} AMP1 - {Ch} LEFT ---> No Temp"}));
}

// running() makes the amplifier active, so a block in which channel B is not active and not in
// stand-by marks protB and lights B's protection, while A runs and stays clear.
TEST_F(TelemetryTest, ProtectionWhenAChannelDoesNotRunAsCommanded) {
  running(1);
  t5a(1, Status{0x01, 0x00, 0, 0, 0x01});  // B not active, no stand-by
  EXPECT_FALSE(mon(1).protA);
  EXPECT_TRUE(mon(1).protB);
  EXPECT_TRUE(look(1).b.protection.on);
}

// levelScale 1 lets the Vpre bytes (d2 for A, d7 for B) reach the meters unscaled; a frame is 18
// bytes, 10 measurements plus 5 status bytes plus 3 added by buildReply, and only the first frame
// of the datagram is decoded.
TEST_F(TelemetryTest, OnlyTheFirstOfTwoFramesIsDecoded) {
  running(1);
  mon(1).fullTelemetry = true;
  monitor().settings.levelScale = 1;
  monitor().selectMeterMode(int(MeterMode::Vpre));
  const QByteArray first = test::telemetry8A({0, 0, 77, 0, 0, 0, 0, 66, 0, 0});
  const QByteArray second = test::telemetry8A({0, 0, 11, 0, 0, 0, 0, 22, 0, 0});
  ASSERT_EQ(first.size(), 18);
  reply(1, first + second + hex("00 00 00 00"));
  EXPECT_EQ(mon(1).meterValueA, 77);
  EXPECT_EQ(mon(1).meterValueB, 66);
}

// While powerOnSettling is set, a status notice changes no light or clip flag and does not start
// Timer2; once settling ends, notice 0x90 sets the clip flags of both channels.
TEST_F(TelemetryTest, StatusNoticeIsIgnoredWhileSettling) {
  running(1);
  amp(1).control.powerOnSettling = true;
  reply(1, test::statusNotice(0xFC));
  EXPECT_FALSE(look(1).a.temperature.on);
  EXPECT_FALSE(mon(1).clipB);
  EXPECT_FALSE(clock.isActive(TimerId::Timer2));
  amp(1).control.powerOnSettling = false;
  reply(1, test::statusNotice(0x90));
  EXPECT_TRUE(mon(1).clipB);
  EXPECT_TRUE(mon(1).clipA);
}

// During settling the status block is still decoded, so stand-by turns on after eight blocks and
// the attenuations are stored, but the 0x80 clip bit and the temperature light are not applied.
TEST_F(TelemetryTest, SettlingDecodesOnlyTheStatusBlock) {
  running(1);
  amp(1).control.powerOnSettling = true;
  for (int i = 0; i < 8; ++i) t5a(1, Status{0x86, 0x80, 3, 4, 0x01});
  EXPECT_TRUE(look(1).standBy.on);
  EXPECT_EQ(mon(1).reportedAttA, 3);
  EXPECT_FALSE(mon(1).clipB);
  EXPECT_FALSE(look(1).a.temperature.on);
}

// A reply from an address that is not in the registry leaves amplifier 1's state as it was, yet
// Timer2 and Timer_Atenuadores still start.
TEST_F(TelemetryTest, UnknownSenderChangesNothingButStartsTheTimers) {
  running(1);
  const MonitorState before = mon(1);
  link.inject(Endpoint::Reply, "10.77.1.99", test::telemetry5A(kQuiet, Status{0xFF, 0xFF, 1, 1, 0}));
  EXPECT_EQ(mon(1).reportedAttA, before.reportedAttA);
  EXPECT_EQ(mon(1).channelAActive, before.channelAActive);
  EXPECT_TRUE(clock.isActive(TimerId::Timer2));
  EXPECT_TRUE(clock.isActive(TimerId::Timer_Atenuadores));
}

// The rail voltage is the larger of the two supply counts times 0.92, so 217 is used and 210 is
// ignored; the Vout meter reads -12 for A and 0 for B.
TEST_F(TelemetryTest, RailVoltageAndTheVoutMeter) {
  running(1, 4);
  mon(1).fullTelemetry = true;
  monitor().selectMeterMode(int(MeterMode::Vout));
  // Supply readings B 210, A 217 (the larger counts), output A 120, B 238.
  t5a(1, Status{}, {210, 238, 0, 0, 0, 0, 217, 120, 0, 0, 0, 0});
  EXPECT_FLOAT_EQ(mon(1).railVoltage, float(217 * 0.92));
  EXPECT_EQ(mon(1).meterValueA, -12);  // (1990 - 200) / 88 = 20
  EXPECT_EQ(mon(1).meterValueB, 0);

  // Not in full telemetry: the rail stays.
  mon(1).fullTelemetry = false;
  t5a(1, Status{}, {100, 238, 0, 0, 0, 0, 100, 120, 0, 0, 0, 0});
  EXPECT_FLOAT_EQ(mon(1).railVoltage, float(217 * 0.92));
}

// The mains reading is the rail (200 x 0.92 = 184) times 1.1842, truncated to 217, while current
// byte d8 is 4; with d2 at 5 both meters read 0.
TEST_F(TelemetryTest, MainsMeterDropsToZeroUnderLoad) {
  running(1, 4);
  mon(1).fullTelemetry = true;
  monitor().selectMeterMode(int(MeterMode::Mains));
  t5a(1, Status{}, {200, 0, 0, 0, 0, 0, 200, 0, 4, 0, 0, 0});  // 4 x 0.22978 < 1 A
  EXPECT_EQ(mon(1).meterValueA, int(200 * 0.92 * 1.1842));
  t5a(1, Status{}, {200, 0, 5, 0, 0, 0, 200, 0, 0, 0, 0, 0});  // 5 x 0.22978 >= 1 A
  EXPECT_EQ(mon(1).meterValueA, 0);
  EXPECT_EQ(mon(1).meterValueB, 0);
}

// levelScale 1 keeps the readings raw, so each mode shows which bytes it reads: in Telemetry8A,
// Vpost uses A d9 and B d4, Iout uses A d6 and B d1, and Pout combines several bytes into 3386 and
// 169; in Telemetry6A, Temp uses A d11 and B d5.
TEST_F(TelemetryTest, MeasurementsOfEachReplyKind) {
  running(1, 4);
  mon(1).fullTelemetry = true;
  monitor().settings.levelScale = 1;

  monitor().selectMeterMode(int(MeterMode::Vpost));
  reply(1, test::telemetry8A({0, 0, 0, 0, 44, 0, 0, 0, 0, 33}));
  EXPECT_EQ(mon(1).meterValueA, 33);
  EXPECT_EQ(mon(1).meterValueB, 44);

  monitor().selectMeterMode(int(MeterMode::Iout));
  reply(1, test::telemetry8A({0, 9, 0, 0, 0, 0, 8, 0, 0, 0}));
  EXPECT_EQ(mon(1).meterValueA, 8);
  EXPECT_EQ(mon(1).meterValueB, 9);

  monitor().selectMeterMode(int(MeterMode::Pout));
  reply(1, test::telemetry8A({100, 10, 0, 0, 0, 200, 100, 0, 0, 0}));
  EXPECT_EQ(mon(1).meterValueA, 3386);
  EXPECT_EQ(mon(1).meterValueB, 169);

  monitor().selectMeterMode(int(MeterMode::Temp));
  reply(1, test::telemetry6A({0, 0, 0, 0, 0, 61, 0, 0, 0, 0, 0, 60}));
  EXPECT_EQ(mon(1).meterValueA, 60);
  EXPECT_EQ(mon(1).meterValueB, 61);
}

// Five equal replies are sent before the load texts and signal lights are checked; input A at 100
// is below the threshold of 129, so its light is green, and input B at 200 is above it, so its
// light is red.
TEST_F(TelemetryTest, LoadAndSignalFromEachReplyKind) {
  running(1, 4);
  mon(1).signalThreshold = 129;
  // Telemetry8A: vout A d5, iout A d6, vout B d0, iout B d1, inputs A d2 and B d7.
  for (int i = 0; i < 5; ++i)
    reply(1, test::telemetry8A({100, 20, 100, 0, 0, 100, 40, 200, 0, 0}, Status{0x01, 0x8A}));
  EXPECT_EQ(look(1).a.load.text, "8");
  EXPECT_EQ(look(1).b.load.text, "16");
  EXPECT_EQ(look(1).a.signal, (LightLook{true, 0x008000, true, {}, 0x000000}));
  EXPECT_EQ(look(1).b.signal, (LightLook{true, 0xFF0000, true, {}, 0x000000}));

  // StatusReport: loads and the reduced view's lights from the output voltages.
  reply(1, test::statusReport({7, 0, 8, 0}, Status{0x01, 0x8A}));
  EXPECT_TRUE(look(1).a.reducedSignal.on);
  EXPECT_EQ(look(1).a.reducedSignal.colour, 0x008000U);
  EXPECT_EQ(look(1).b.reducedSignal.colour, 0x000000U);
}

// The reply's seven bytes hold no attenuations, so reportedAttA keeps 9; it still clears
// reportedOn, sets clipA and starts TimerApagadas.
TEST_F(TelemetryTest, Telemetry9AHasNoAttenuations) {
  running(1);
  mon(1).reportedAttA = 9;
  const QByteArray t9 = frames::buildReply(frames::ReplyCode::Telemetry9A, hex("00 00 00 00 10 80 00"));
  reply(1, t9);
  EXPECT_EQ(mon(1).reportedAttA, 9);
  EXPECT_FALSE(mon(1).reportedOn);
  EXPECT_TRUE(mon(1).clipA);
  EXPECT_TRUE(clock.isActive(TimerId::TimerApagadas));
}

// Outside full telemetry, five copies of one 4-byte request are sent; enterFullTelemetry sets the
// flag and sends five copies of a different request; every datagram leaves from local port 26000.
TEST_F(TelemetryTest, FullTelemetryRequests) {
  monitor().settings.telemetryRequest = telemetryRequestFor(int(MeterMode::Temp));
  monitor().sendTelemetryRequest(1);
  EXPECT_EQ(link.countSent("10.77.1.1", hex("AD 7A 64 DA")), 5);  // not in full telemetry
  monitor().enterFullTelemetry(1);
  EXPECT_TRUE(mon(1).fullTelemetry);
  EXPECT_EQ(link.countSent("10.77.1.1", hex("AD 6A 64 DA")), 5);
  for (const auto& s : link.sent) EXPECT_EQ(s.localPort, 26000);
  for (int request : {0, 3, 7}) EXPECT_EQ(fullRequestCommand(request), frames::Command::RequestTelemetry5A);
  for (int request : {1, 2, 4, 5})
    EXPECT_EQ(fullRequestCommand(request), frames::Command::RequestTelemetry8A);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A message box runs its own event loop: another reply can be decoded while one is.
class NestingPrompts final : public Prompts {
 public:
  // Records the text, then runs the pending callback at most once: std::exchange empties
  // duringMessage before the call, so a message shown from inside the callback does not run it
  // again.
  void showMessage(const QString& text) override {
    messages.append(text);
    if (auto f = std::exchange(duringMessage, {})) f();
  }
  // Every question is answered with choice 0.
  int ask(const QString&, const QString&, const QStringList&) override { return 0; }
  std::function<void()> duringMessage;
  QStringList messages;
};

// A reply from amplifier 2 is decoded while amplifier 1's reply is still being decoded; afterwards
// each block must show only its own reply, with the clip light on amplifier 2 and the switched-off
// meter on amplifier 1.
TEST(TelemetryNesting, AReplyDecodedInsideAMessageBoxKeepsToItsOwnBlock) {
  test::FakeUdpLink link;
  test::VirtualClock clock;
  NestingPrompts prompts;
  QTemporaryDir dir;
  // A file where the "Reports" folder should be: every report line fails with a message.
  {
    // Opening for writing creates an empty file that takes the folder's name, and the file closes
    // when the block ends.
    QFile blocker(dir.path() + "/Reports");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  // The core is built here so that NestingPrompts is the object it uses to show messages.
  AppCore core(link, clock, prompts, CoreOptions{dir.path() + "/Corvane", "10.77.0.1", "255.255.0.0"});
  core.initialise();
  AmpRegistry& r = core.registry();
  for (int p = 1; p <= 2; ++p) {
    r.appendScanAddress(QStringLiteral("10.77.1.%1").arg(p));
    // Amplifiers are numbered from 1, so amplifier p takes scan address p - 1.
    r.amp(p).ipAddress = r.scanAddresses.at(std::size_t(p - 1));
  }
  r.ampCount = 2;
  // Amplifier 2 runs so its clip bit is applied; amplifier 1 stays off, and its reply brings
  // Remote Off.
  r.amp(2).control.powerOn = r.amp(2).control.ampActive = true;
  core.link().openReplyEndpoint();
  core.report().setEnabled(true);

  prompts.duringMessage = [&] {
    link.inject(Endpoint::Reply, "10.77.1.2", test::telemetry5A({}, test::Status{0x81, 0x80, 0, 0, 0x01}));
  };
  // Amplifier 1 is off: "Remote Off" fails to reach the file while its reply is decoded.
  link.inject(Endpoint::Reply, "10.77.1.1", test::telemetry5A({}, test::Status{0x00, 0x00, 0, 0, 0x00}));
  // The check stops here if no message was shown, because the nested reply is injected only from
  // inside a message.
  ASSERT_FALSE(prompts.messages.isEmpty());
  EXPECT_TRUE(core.looks().amp(2).b.clip.on);
  EXPECT_FALSE(core.looks().amp(1).b.clip.on);
  EXPECT_EQ(core.looks().amp(1).a.meter.value, -100);
}

}  // namespace
}  // namespace corvane
