// The OSC server over loopback: each address runs the action a click runs and sends the same
// datagrams on the fake link; the modes, the allowed clients and bad messages are refused.
#include "remote/osc_server.h"

#include "control/control_fixture.h"

#include <QRegularExpression>

#include <lo/lo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <variant>

namespace corvane::test {
namespace {

using remote::OscServer;

// An OSC peer on 127.0.0.1 that sends to the server and collects its answers as text lines:
// the path, then each argument, separated by '|'.
class OscPeer {
 public:
  // `from` is the loopback address it sends from: 127.0.0.1 unless another sender is played.
  explicit OscPeer(in_addr_t from = INADDR_LOOPBACK)
      : server_(lo_server_new_with_proto(nullptr, LO_UDP, nullptr)) {
    // Loopback only: liblo's own socket would listen on every interface.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Port 0 from the zeroed struct lets the kernel pick a free port. The from address lets a test
    // play a second sender on another loopback address.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(from);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    // dup2 puts the bound socket on liblo's descriptor number, so the server sends and receives
    // through it. The original descriptor is then a duplicate and is closed.
    EXPECT_GE(::dup2(fd, lo_server_get_socket_fd(server_)), 0);
    ::close(fd);
    // The port is read back because the kernel chose it at bind.
    socklen_t length = sizeof a;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    ::getsockname(lo_server_get_socket_fd(server_), reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    // A null path and a null type spec send every incoming message, whatever its address or
    // arguments, to collect.
    lo_server_add_method(server_, nullptr, nullptr, &OscPeer::collect, this);
  }
  ~OscPeer() {
    // target_ is set only by aimAt, so it may still be null here.
    if (target_ != nullptr) lo_address_free(target_);
    lo_server_free(server_);
  }
  // A copy would share the liblo server and address, and both destructors would free them.
  OscPeer(const OscPeer&) = delete;
  OscPeer& operator=(const OscPeer&) = delete;

  void aimAt(int port, const char* host = "127.0.0.1") {
    // The previous address is released, so a peer can be re-aimed after the server restarts on a
    // new port.
    if (target_ != nullptr) lo_address_free(target_);
    target_ = lo_address_new(host, QByteArray::number(port).constData());
  }
  [[nodiscard]] int port() const { return port_; }

  using Arg = std::variant<int, float, const char*>;
  void send(const char* path, const std::vector<Arg>& args = {}) {
    lo_message m = lo_message_new();
    for (const Arg& a : args) {
      // Each argument becomes an OSC int32, float32 or string by the variant's alternative. For
      // example, {1, 6.0F} gives the type tag ",if".
      if (const int* i = std::get_if<int>(&a)) lo_message_add_int32(m, *i);
      if (const float* f = std::get_if<float>(&a)) lo_message_add_float(m, *f);
      if (const char* const* s = std::get_if<const char*>(&a)) lo_message_add_string(m, *s);
    }
    // Sending from server_'s socket makes the server's replies come back to this peer's port.
    // lo_send_message_from returns the bytes sent, so zero or less fails.
    EXPECT_GT(lo_send_message_from(target_, server_, path, m), 0);
    lo_message_free(m);
  }
  // One bundle of `count` copies of a message without arguments.
  void sendBundle(const char* path, int count, const std::vector<Arg>& args = {}) {
    // LO_TT_IMMEDIATE asks for the bundle's messages to be handled at once.
    lo_bundle b = lo_bundle_new(LO_TT_IMMEDIATE);
    for (int i = 0; i < count; ++i) {
      lo_message m = lo_message_new();
      // Only int and float arguments are added to bundled messages.
      for (const Arg& a : args) {
        if (const int* v = std::get_if<int>(&a)) lo_message_add_int32(m, *v);
        if (const float* f = std::get_if<float>(&a)) lo_message_add_float(m, *f);
      }
      lo_bundle_add_message(b, path, m);
    }
    EXPECT_GT(lo_send_bundle_from(target_, server_, b), 0);
    lo_bundle_free_recursive(b);
  }
  // Every answer that arrived since the last call.
  QStringList received() {
    // Earlier lines are dropped first, then every datagram already queued is read with a zero
    // timeout, each one passing through collect.
    lines_.clear();
    while (lo_server_recv_noblock(server_, 0) > 0) {
    }
    return lines_;
  }

 private:
  // Writes one text line per message. For example, path /x with int 1 and float 2.5 gives
  // "/x|1|2.5".
  static int collect(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* self) {
    QString line = QString::fromUtf8(path);
    for (int i = 0; i < argc; ++i) {
      line += QLatin1Char('|');
      switch (types[i]) {
        case 'i': {
          std::int32_t v = 0;  // liblo's arguments are only 4-byte aligned
          std::memcpy(&v, static_cast<const void*>(argv[i]), sizeof v);
          line += QString::number(v);
          break;
        }
        case 'f': {
          float v = 0;
          std::memcpy(&v, static_cast<const void*>(argv[i]), sizeof v);
          // QString::number(double) prints 6.0 as "6" and 7.5 as "7.5", which the expected lines
          // rely on.
          line += QString::number(double(v));
          break;
        }
        case 's':
          line += QString::fromUtf8(reinterpret_cast<const char*>(argv[i]));
          break;
        default:
          // Any other type tag shows as '?', so the argument still keeps its place in the line.
          line += QLatin1Char('?');
      }
    }
    // self is the this pointer passed to lo_server_add_method.
    static_cast<OscPeer*>(self)->lines_ << line;
    return 0;
  }

  lo_server server_;
  lo_address target_ = nullptr;
  int port_ = 0;
  QStringList lines_;
};

// The using declarations make protected fixture members callable from the lambdas in the case
// tables, which receive an OscTest&.
class OscTest : public ControlTest {
 public:
  // For the case tables.
  using ControlTest::attenuation;
  using ControlTest::control;
  using ControlTest::ctl;
  using ControlTest::f;
  using ControlTest::framesTo;
  using ControlTest::lastAttenuation;
  using ControlTest::reg;

 protected:
  OscTest() {
    placeInZones({1, 1, 2});
    settings.enabled = true;
    // Port 0 lets the server take a free port, which listen reads back through osc().port().
    settings.port = 0;
    listen();
  }

  void listen() {
    // start returns an empty string on success and an error text otherwise. Tests call listen
    // again after changing settings, and the peer is re-aimed at the new port.
    ASSERT_EQ(osc().start(settings), "");
    peer.aimAt(osc().port());
  }
  OscServer& osc() { return core().osc(); }

  // Sends one message and lets the server handle it, as its socket notifier would.
  QStringList exchange(const char* path, const std::vector<OscPeer::Arg>& args = {}) {
    peer.send(path, args);
    // Nothing else reads the server's socket in a test, so receivePending is called here before
    // the peer's replies are drained.
    osc().receivePending();
    return peer.received();
  }

 public:
  // Counts the SetPower frames sent to position p whose byte at offset 2 is 1 for on or 0 for off.
  // Throughout these tests, one switch gives three such frames.
  int setPowerCount(int p, bool on) {
    int n = 0;
    for (const auto& d : framesTo(p, frames::Command::SetPower))
      n += d.mid(2, 1) == QByteArray(1, on ? 1 : 0);
    return n;
  }

 protected:
  OscSettings settings;
  OscPeer peer;
};

struct ControlCase {
  const char* name;
  const char* path;
  std::vector<OscPeer::Arg> args;
  std::function<void(OscTest&)> expect;
};

// gtest then prints a case by its name instead of its raw bytes.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class OscControl : public OscTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(OscControl, RunsTheActionOfAClick) {
  const ControlCase& c = GetParam();
  // An accepted control message gets no reply at all.
  EXPECT_EQ(exchange(c.path, c.args), QStringList{}) << "no error reply";
  c.expect(*this);
  // Every accepted action writes exactly one report line naming the sender and the path.
  const QStringList remote = events().filter(QStringLiteral("OSC 127.0.0.1 ") + c.path);
  EXPECT_EQ(remote.size(), 1) << events().join('\n').toStdString();
}

// Amplifiers 1 and 2 in zone 1, amplifier 3 in zone 2; Manager Mode.
const std::vector<ControlCase> kControlCases{
    {"PowerOn",
     "/corvane/amp/1/power",
     {1},
     [](OscTest& t) {
       // The control state changes at once, and the link carries the same frames a click would
       // send.
       EXPECT_TRUE(t.ctl(1).powerOn);
       EXPECT_EQ(t.setPowerCount(1, true), 3);
     }},
    {"AttenuationOnTheTable",
     "/corvane/amp/1/a/att",
     {6.0F},
     [](OscTest& t) {
       // 6 dB lands on fader position -12 and code 12 for channel a, while channel b keeps 0.
       EXPECT_EQ(t.ctl(1).a.faderPosition, -12);
       EXPECT_EQ(t.lastAttenuation(1), OscTest::attenuation(12, 0));
     }},
    {"AttenuationSnapsToTheRowAttenuatingAtLeastAsMuch",
     "/corvane/amp/2/b/att",
     {10.5F},
     [](OscTest& t) {
       EXPECT_EQ(t.ctl(2).b.faderPosition, -20);  // 11 dB, code 22
       EXPECT_EQ(t.lastAttenuation(2), OscTest::attenuation(0, 22));
     }},
    {"ChannelMute",
     "/corvane/amp/2/b/mute",
     {1},
     [](OscTest& t) {
       EXPECT_TRUE(t.ctl(2).b.pressedMute);
       // Channel b's value becomes 0x80, while channel a stays 0.
       EXPECT_EQ(t.lastAttenuation(2), OscTest::attenuation(0, 0x80));
     }},
    {"ChannelSoloMutesTheZonesOtherChannels",
     "/corvane/amp/1/a/solo",
     {1},
     [](OscTest& t) {
       EXPECT_TRUE(t.ctl(1).a.solo);
       // Amplifier 2 shares zone 1, so both its channels are muted by the solo. Amplifier 3 in
       // zone 2 gets no frame.
       EXPECT_TRUE(t.ctl(2).a.inducedMute);
       EXPECT_EQ(t.lastAttenuation(2), OscTest::attenuation(0x80, 0x80));
       EXPECT_TRUE(t.framesTo(3).empty());
     }},
    {"ZoneOnOneAmplifierPerSecond",
     "/corvane/zone/1/on",
     {},
     [](OscTest& t) {
       EXPECT_TRUE(t.reg().zone(1).zoneSequenceActive);
       // The clock moves only by hand. After one second only amplifier 1 is switched; after two
       // seconds amplifier 2 is; amplifier 3 in the other zone never is.
       t.f.clock.advance(1000);
       EXPECT_EQ(t.setPowerCount(1, true), 3);
       EXPECT_EQ(t.setPowerCount(2, true), 0);
       t.f.clock.advance(1000);
       EXPECT_EQ(t.setPowerCount(2, true), 3);
       EXPECT_EQ(t.setPowerCount(3, true), 0);
     }},
    {"ZoneAttenuationWritesTheZoneValue",
     "/corvane/zone/2/att",
     {3.0F},
     [](OscTest& t) {
       EXPECT_EQ(t.reg().zone(2).faderPosition, -6);
       // The zone value goes once, as a WriteZone frame, to amplifier 3, zone 2's only member.
       // Zone 1's amplifiers get nothing.
       EXPECT_EQ(t.framesTo(3, frames::Command::WriteZone).size(), 1U);
       EXPECT_EQ(t.lastAttenuation(3), OscTest::attenuation(6, 6));
       EXPECT_TRUE(t.framesTo(1).empty());
     }},
    {"ZoneMute",
     "/corvane/zone/1/mute",
     {1},
     [](OscTest& t) {
       EXPECT_TRUE(t.reg().zone(1).zoneMute);
       // Zone mute reaches both members of zone 1 and leaves amplifier 3 untouched.
       EXPECT_TRUE(t.ctl(1).a.pressedMute && t.ctl(2).b.pressedMute);
       EXPECT_FALSE(t.ctl(3).a.pressedMute);
     }},
    {"ZoneSoloSilencesTheOthers",
     "/corvane/zone/1/solo",
     {1},
     [](OscTest& t) {
       EXPECT_TRUE(t.reg().zone(1).zoneSolo);
       // Soloing zone 1 silences zone 2, whose amplifier 3 then shows an induced mute.
       EXPECT_TRUE(t.reg().zone(2).zoneSilenced);
       EXPECT_TRUE(t.ctl(3).a.inducedMute);
     }},
    {"MasterOnQueuesEveryZone",
     "/corvane/master/on",
     {},
     [](OscTest& t) {
       // Master on starts the power sequence of each zone.
       EXPECT_TRUE(t.reg().zone(1).zoneSequenceActive);
       EXPECT_TRUE(t.reg().zone(2).zoneSequenceActive);
     }},
    {"MasterMute",
     "/corvane/master/mute",
     {1},
     [](OscTest& t) {
       // Master mute sets the master flag and also mutes every zone.
       EXPECT_TRUE(t.control().mutes().masterMute());
       EXPECT_TRUE(t.reg().zone(1).zoneMute && t.reg().zone(2).zoneMute);
     }},
};

// The case name becomes the test name, so it must be a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(Addresses, OscControl, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OscTest, SwitchesActOnlyWhenTheStateDiffers) {
  // The state is set directly, so the first message asks for what already holds.
  ctl(1).powerOn = true;
  EXPECT_EQ(exchange("/corvane/amp/1/power", {1}), QStringList{});
  // Asking for the current state sends nothing on the link.
  EXPECT_TRUE(f.link.sent.empty());
  EXPECT_EQ(exchange("/corvane/amp/1/power", {0}), QStringList{});
  // Off differs from the current state, so the three off frames go out.
  EXPECT_EQ(setPowerCount(1, false), 3);
  EXPECT_EQ(exchange("/corvane/amp/1/a/mute", {0}), QStringList{});  // not muted: nothing
  EXPECT_TRUE(framesTo(1, frames::Command::SetAttenuation).empty());
  EXPECT_EQ(exchange("/corvane/amp/1/a/mute", {1}), QStringList{});
  // Mute then unmute returns amplifier 1 to code 0 on both channels.
  EXPECT_EQ(exchange("/corvane/amp/1/a/mute", {0}), QStringList{});
  EXPECT_FALSE(ctl(1).a.pressedMute);
  EXPECT_EQ(lastAttenuation(1), attenuation(0, 0));
}

TEST_F(OscTest, ZoneOffAndMasterOffSwitchTheMembersOff) {
  // Power is switched on through the controller rather than OSC, and the records are cleared, so
  // only the off frames caused by the messages are counted.
  for (int p = 1; p <= 3; ++p) control().power().switchOn(p);
  f.link.clearRecords();
  EXPECT_EQ(exchange("/corvane/zone/1/off"), QStringList{});
  // Zone off reaches amplifiers 1 and 2 only; master off then reaches amplifier 3 as well.
  EXPECT_EQ(setPowerCount(1, false), 3);
  EXPECT_EQ(setPowerCount(2, false), 3);
  EXPECT_EQ(setPowerCount(3, false), 0);
  EXPECT_EQ(exchange("/corvane/master/off"), QStringList{});
  EXPECT_EQ(setPowerCount(3, false), 3);
}

struct RefusalCase {
  const char* name;
  OperatingMode mode;
  const char* path;
  std::vector<OscPeer::Arg> args;
  QString error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class OscRefusal : public OscTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OscRefusal, AnswersWithAnErrorAndChangesNothing) {
  const RefusalCase& c = GetParam();
  // The mode is set directly on the core, and amplifier 1's control is copied to compare against
  // afterwards.
  core().mode = c.mode;
  const auto before = reg().amp(1).control;
  // A refusal is one reply to /corvane/error, carrying the path and the reason as string
  // arguments.
  EXPECT_EQ(exchange(c.path, c.args),
            QStringList{QStringLiteral("/corvane/error|%1|%2").arg(c.path, c.error)});
  EXPECT_TRUE(f.link.sent.empty());
  EXPECT_EQ(reg().amp(1).control.powerOn, before.powerOn);
  EXPECT_EQ(reg().amp(1).control.a.faderPosition, before.a.faderPosition);
  EXPECT_FALSE(reg().zone(1).zoneSequenceActive);
  // Refusals write no report line.
  EXPECT_TRUE(events().isEmpty()) << events().join('\n').toStdString();
}

// A NaN must be refused as out of range, and it prints as "nan" in the reason.
const auto kNaN = std::numeric_limits<float>::quiet_NaN();
// A type error quotes the expected OSC type tag: ",i" for a switch, ",f" for decibels and "," for
// no argument. A float 1.0 for a switch is refused, not converted.
const std::vector<RefusalCase> kRefusals{
    {"LockedModePower", OperatingMode::Locked, "/corvane/amp/1/power", {1}, "Locked Mode: not allowed"},
    {"LockedModeZoneOff", OperatingMode::Locked, "/corvane/zone/1/off", {}, "Locked Mode: not allowed"},
    {"UserModeMute", OperatingMode::User, "/corvane/amp/1/a/mute", {1}, "User Mode: not allowed"},
    {"UserModeAttenuation", OperatingMode::User, "/corvane/amp/1/a/att", {3.0F}, "User Mode: not allowed"},
    {"UserModeZoneOn", OperatingMode::User, "/corvane/zone/1/on", {}, "User Mode: not allowed"},
    {"UserModePreset", OperatingMode::User, "/corvane/preset/load", {1}, "User Mode: not allowed"},
    {"BeforeAnyMode", OperatingMode::None, "/corvane/master/off", {}, "No operating mode: not allowed"},
    {"FloatForASwitch", OperatingMode::Manager, "/corvane/amp/1/power", {1.0F}, "wrong type: expected ,i"},
    {"MissingArgument", OperatingMode::Manager, "/corvane/amp/1/power", {}, "wrong type: expected ,i"},
    {"ExtraArgument", OperatingMode::Manager, "/corvane/zone/1/on", {1}, "wrong type: expected ,"},
    {"IntegerForDecibels", OperatingMode::Manager, "/corvane/amp/1/a/att", {6}, "wrong type: expected ,f"},
    {"StringForDecibels", OperatingMode::Manager, "/corvane/amp/1/a/att", {"6"}, "wrong type: expected ,f"},
    {"SwitchBeyondOne", OperatingMode::Manager, "/corvane/amp/1/power", {2}, "out of range: 2"},
    {"NegativeDecibels", OperatingMode::Manager, "/corvane/amp/1/a/att", {-1.0F}, "out of range: -1"},
    {"BelowTheBottomRow", OperatingMode::Manager, "/corvane/amp/1/a/att", {80.5F}, "out of range: 80.5"},
    {"NotANumber", OperatingMode::Manager, "/corvane/amp/1/a/att", {kNaN}, "out of range: nan"},
    {"ZoneDecibelsBeyond", OperatingMode::Manager, "/corvane/zone/1/att", {90.0F}, "out of range: 90"},
    {"PresetSix", OperatingMode::Manager, "/corvane/preset/load", {6}, "out of range: 6"},
    {"PresetFileMissing", OperatingMode::Manager, "/corvane/preset/load", {2}, "no preset S2"},
    {"NoSuchAmplifier", OperatingMode::Manager, "/corvane/amp/4/power", {1}, "no amplifier at position 4"},
    {"PositionZero", OperatingMode::Manager, "/corvane/amp/0/a/mute", {1}, "no amplifier at position 0"},
    {"InactiveZone", OperatingMode::Manager, "/corvane/zone/5/on", {}, "no zone 5"},
    {"ZoneBeyond18", OperatingMode::Manager, "/corvane/zone/19/mute", {1}, "no zone 19"},
    {"ChannelC", OperatingMode::Manager, "/corvane/amp/1/c/mute", {1}, "unknown address"},
    {"SignedPosition", OperatingMode::Manager, "/corvane/amp/+1/power", {1}, "unknown address"},
    {"UnknownLeaf", OperatingMode::Manager, "/corvane/amp/1/volume", {1}, "unknown address"},
    {"OtherPrefix", OperatingMode::Manager, "/mixer/1/fader", {0.5F}, "unknown address"},
    {"TrailingSlash", OperatingMode::Manager, "/corvane/state/", {}, "unknown address"},
};

INSTANTIATE_TEST_SUITE_P(Messages, OscRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OscTest, UserModeMaySwitchButNotAdjust) {
  core().mode = OperatingMode::User;
  // User Mode may switch an amplifier and a zone off or on through power, but the refusal table
  // shows it may not mute, adjust, start a zone or load a preset.
  EXPECT_EQ(exchange("/corvane/amp/3/power", {1}), QStringList{});
  EXPECT_EQ(setPowerCount(3, true), 3);
  EXPECT_EQ(exchange("/corvane/zone/2/off"), QStringList{});
  EXPECT_EQ(setPowerCount(3, false), 3);
}

TEST_F(OscTest, AClientOffTheListOnlyReads) {
  settings.clients = {QStringLiteral("127.0.0.9")};
  listen();
  for (const char* path : {"/corvane/amp/1/power", "/corvane/amp/1/a/mute", "/corvane/zone/1/mute",
                           "/corvane/master/mute", "/corvane/preset/load"}) {
    EXPECT_EQ(
        exchange(path, {1}),
        QStringList{QStringLiteral("/corvane/error|%1|not allowed from 127.0.0.1: read only").arg(path)});
  }
  // Zone on takes no argument, so it is checked on its own with none.
  EXPECT_EQ(exchange("/corvane/zone/1/on"),
            QStringList{"/corvane/error|/corvane/zone/1/on|not allowed from 127.0.0.1: read only"});
  EXPECT_TRUE(f.link.sent.empty());
  EXPECT_FALSE(ctl(1).powerOn);
  EXPECT_FALSE(reg().zone(1).zoneMute);
  EXPECT_TRUE(events().isEmpty());
  // Reading still answers: one amplifier state line. Subscribe sends the whole state of four lines
  // and registers the peer.
  EXPECT_EQ(exchange("/corvane/amp/1/state").size(), 1);
  EXPECT_EQ(exchange("/corvane/subscribe", {peer.port()}).size(), 4);
  EXPECT_EQ(osc().subscriberCount(), 1);

  // Reading closed as well: no answer at all.
  settings.othersMayRead = false;
  listen();
  EXPECT_EQ(exchange("/corvane/state"), QStringList{});
  EXPECT_EQ(exchange("/corvane/amp/1/power", {1}), QStringList{});
  EXPECT_EQ(exchange("/corvane/nothing"), QStringList{});
  EXPECT_TRUE(f.link.sent.empty());
}

TEST_F(OscTest, StateReadsBackWhatTheWindowShows) {
  // Monitor and control values for amplifier 1 are set directly. The reply lists them as OSC
  // arguments in a fixed order.
  mon(1).reportedOn = true;
  mon(1).connected = true;
  mon(1).protB = true;
  mon(1).tempAlarmA = true;
  mon(1).clipB = true;
  mon(1).loadZA = 7.5F;
  mon(1).meterValueB = 42;
  ctl(1).a.faderPosition = -12;
  ctl(1).b.pressedMute = true;
  ctl(1).a.solo = true;
  ctl(1).b.loadAlarm = true;
  // Attenuation 6 follows from fader position -12; load 7.5 ohms and meter 42 appear as set, and
  // each switch appears as 0 or 1.
  const QString amp1 = "/corvane/amp/1/state|1|0|1|6|0|1|0|1|0|7.5|0|0|0|1|0|1|0|1|0|1|42";
  EXPECT_EQ(exchange("/corvane/amp/1/state"), QStringList{amp1});

  ctl(1).bridged = true;  // channel A shows twice the row's value
  EXPECT_TRUE(exchange("/corvane/amp/1/state").value(0).startsWith("/corvane/amp/1/state|1|0|1|12|"));
  // Reset so that the whole state below shows amplifier 1 as in amp1.
  ctl(1).bridged = false;

  const QStringList all = exchange("/corvane/state");
  ASSERT_EQ(all.size(), 4);
  // The head carries the amplifier count and the mode's name, followed by one state line per
  // position in order.
  EXPECT_EQ(all.at(0), "/corvane/state|3|Manager Mode");
  EXPECT_EQ(all.at(1), amp1);
  EXPECT_TRUE(all.at(3).startsWith("/corvane/amp/3/state|0|0|1|0|"));
  // A position beyond the three gives an error instead of a state.
  EXPECT_EQ(exchange("/corvane/amp/7/state"),
            QStringList{"/corvane/error|/corvane/amp/7/state|no amplifier at position 7"});
}

TEST_F(OscTest, SubscribersHearChangesConnectionAndReportUntilTheyLapse) {
  EXPECT_EQ(exchange("/corvane/subscribe", {peer.port()}).size(), 4);  // the whole state first
  // A subscription starts the push timer.
  EXPECT_TRUE(f.clock.isActive(TimerId::Timer_OSC));

  // Meters change faster than ten times a second: one push per tick.
  for (int i = 1; i <= 5; ++i) {
    mon(2).meterValueA = i;
    f.clock.advance(20);
  }
  const QStringList pushed = peer.received();
  // Only the latest change is pushed, as one state line for amplifier 2.
  ASSERT_EQ(pushed.size(), 1);
  EXPECT_TRUE(pushed.at(0).startsWith("/corvane/amp/2/state|")) << pushed.at(0).toStdString();
  f.clock.advance(1000);
  EXPECT_EQ(peer.received(), QStringList{});  // nothing changed

  mon(3).connected = false;
  // A lost connection gives two lines, the connection note first. Regaining the connection gives
  // connection 1.
  f.clock.advance(100);
  const QStringList lost = peer.received();
  ASSERT_EQ(lost.size(), 2);
  EXPECT_EQ(lost.at(0), "/corvane/amp/3/connection|0");
  mon(3).connected = true;
  f.clock.advance(100);
  EXPECT_EQ(peer.received().value(0), "/corvane/amp/3/connection|1");

  // An action from the network reaches the report, and the report line reaches the subscriber.
  const QStringList lines = exchange("/corvane/amp/1/power", {1}).filter("/corvane/report|");
  // The report line carries the sender, the path and the argument.
  EXPECT_EQ(lines.filter("OSC 127.0.0.1 /corvane/amp/1/power 1").size(), 1) << lines.join('\n').toStdString();

  // Renewed within the minute it goes on; a minute after the last renewal it lapses.
  f.clock.advance(40000);
  exchange("/corvane/subscribe", {peer.port()});
  f.clock.advance(40000);
  EXPECT_EQ(osc().subscriberCount(), 1);
  f.clock.advance(20000);
  EXPECT_EQ(osc().subscriberCount(), 0);
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer_OSC));
  // No push reaches a lapsed subscriber.
  mon(2).meterValueA = 99;
  f.clock.advance(200);
  EXPECT_EQ(peer.received(), QStringList{});
}

TEST_F(OscTest, UnsubscribeAndTheSubscriberLimit) {
  // Port 0 is refused.
  EXPECT_EQ(exchange("/corvane/subscribe", {0}),
            QStringList{"/corvane/error|/corvane/subscribe|out of range: 0"});
  for (int port = 20001; port < 20001 + OscServer::kMaxSubscribers; ++port) {
    exchange("/corvane/subscribe", {port});
    f.clock.advance(1000);  // each subscription's whole state is the sender's one of its second
  }
  EXPECT_EQ(osc().subscriberCount(), OscServer::kMaxSubscribers);
  // Once every slot is held, one more subscription from the same sender is refused.
  EXPECT_EQ(exchange("/corvane/subscribe", {peer.port()}),
            QStringList{"/corvane/error|/corvane/subscribe|too many subscribers"});
  // Unsubscribe with a port drops that one subscription. Without a port it drops all of this
  // sender's, and the timer stops with the last one.
  exchange("/corvane/unsubscribe", {20001});
  EXPECT_EQ(osc().subscriberCount(), OscServer::kMaxSubscribers - 1);
  exchange("/corvane/unsubscribe");
  EXPECT_EQ(osc().subscriberCount(), 0);
  EXPECT_FALSE(f.clock.isActive(TimerId::Timer_OSC));
}

// Readers off the list hold every slot: a listed client takes the place of the oldest of them,
// and a reader never takes a listed client's.
TEST_F(OscTest, AListedSubscriberEvictsTheOldestUnlistedOne) {
  OscPeer reader(INADDR_LOOPBACK + 1);  // 127.0.0.2, off the list
  reader.aimAt(osc().port());
  // Subscriptions come a second apart, so port 20001 is the oldest and the per-sender whole-state
  // limit is never hit.
  for (int port = 20001; port < 20001 + OscServer::kMaxSubscribers; ++port) {
    reader.send("/corvane/subscribe", {port});
    osc().receivePending();
    f.clock.advance(1000);
  }
  ASSERT_EQ(osc().subscriberCount(), OscServer::kMaxSubscribers);
  // The listed peer is accepted at once and gets the whole state, while the count stays at the
  // limit.
  EXPECT_EQ(exchange("/corvane/subscribe", {peer.port()}).value(0), "/corvane/state|3|Manager Mode");
  EXPECT_EQ(osc().subscriberCount(), OscServer::kMaxSubscribers);
  // The oldest reader (port 20001) is gone: its unsubscribe finds nothing, the next one's does.
  reader.send("/corvane/unsubscribe", {20001});
  osc().receivePending();
  EXPECT_EQ(osc().subscriberCount(), OscServer::kMaxSubscribers);
  reader.send("/corvane/unsubscribe", {20002});
  osc().receivePending();
  EXPECT_EQ(osc().subscriberCount(), OscServer::kMaxSubscribers - 1);

  // Full again with the listed client among them: another reader is refused.
  f.clock.advance(1000);
  reader.send("/corvane/subscribe", {20002});
  osc().receivePending();
  f.clock.advance(1000);
  // Clears the reader's earlier replies before the refusal is checked.
  reader.received();
  reader.send("/corvane/subscribe", {20020});
  osc().receivePending();
  EXPECT_EQ(reader.received(), QStringList{"/corvane/error|/corvane/subscribe|too many subscribers"});
}

// One datagram costs a bounded amount of work, whatever a bundle carries; the replies a sender
// gets are bounded per second; the whole state goes to a sender at most once a second.
TEST_F(OscTest, ABundleCostsBoundedWorkAndReplies) {
  // 2000 copies of /corvane/state go in one bundle, handled by a single receivePending call.
  peer.sendBundle("/corvane/state", 2000);
  osc().receivePending();
  const QStringList replies = peer.received();
  // One whole state (head and three amplifiers), the refusals of the repeated ones up to the
  // datagram's bound, and one note of what was dropped.
  EXPECT_EQ(replies.filter(QRegularExpression("^/corvane/state\\|")).size(), 1);
  EXPECT_EQ(replies.filter(QRegularExpression("^/corvane/amp/")).size(), 3);
  // Only the first copy gets the whole state. The other copies within the datagram's bound are
  // refused one by one, and those past it are counted in one note. With bound N: 4 state lines, N
  // - 1 refusals and 1 note.
  EXPECT_EQ(replies.filter("whole state at most once a second").size(),
            OscServer::kMaxMessagesPerDatagram - 1);
  EXPECT_EQ(replies
                .filter(QStringLiteral("too many messages in one datagram: %1 ignored")
                            .arg(2000 - OscServer::kMaxMessagesPerDatagram))
                .size(),
            1);
  EXPECT_EQ(replies.size(), 4 + OscServer::kMaxMessagesPerDatagram - 1 + 1);

  // A second later it is answered again.
  EXPECT_EQ(exchange("/corvane/state").value(0),
            "/corvane/error|/corvane/state|whole state at most once a second");
  // After a second the per-sender whole-state limit has passed, so the state is answered again.
  f.clock.advance(1000);
  EXPECT_EQ(exchange("/corvane/state").size(), 4);

  // Controls in a bundle count as well: sixteen mutes of one channel act, the rest is dropped.
  f.link.clearRecords();
  // The first solo turns solo on; later ones find it on and act no more, so the overflow note is
  // the only reply.
  peer.sendBundle("/corvane/amp/1/a/solo", 200, {1});
  osc().receivePending();
  EXPECT_TRUE(ctl(1).a.solo);
  EXPECT_EQ(peer.received().size(), 1);  // only the note: a switch already on acts no more

  // Replies per sender and second: amplifier states one datagram at a time stop at the bound.
  f.clock.advance(1000);
  // Each send is its own datagram, so only the per-second reply bound stops them. Exactly
  // kMaxRepliesPerSecond lines come back from 50 more requests than that.
  int answered = 0;
  for (int i = 0; i < OscServer::kMaxRepliesPerSecond + 50; ++i) {
    peer.send("/corvane/amp/1/state");
    osc().receivePending();
    answered += int(peer.received().size());
  }
  EXPECT_EQ(answered, OscServer::kMaxRepliesPerSecond);
}

// A sender's control messages are bounded per second; what is refused, and what is done
// beyond the report's bound, is written as one summary line when the second is over.
TEST_F(OscTest, ControlIsRateLimitedAndSummarised) {
  for (int i = 0; i < OscServer::kMaxControlsPerSecond + 40; ++i) {
    // Alternating 0 and 1 makes every message a real change.
    peer.send("/corvane/amp/1/a/mute", {i % 2});
    osc().receivePending();
  }
  const QStringList replies = peer.received();
  // Each of the 40 messages past the bound gets one refusal reply.
  EXPECT_EQ(replies.size(), 40);
  EXPECT_EQ(replies.value(0),
            QStringLiteral("/corvane/error|/corvane/amp/1/a/mute|more than %1 control messages a second")
                .arg(OscServer::kMaxControlsPerSecond));
  // Only the first kMaxReportLinesPerSecond accepted messages are reported one by one, and the
  // summary waits for the second to end.
  EXPECT_EQ(events().filter("OSC 127.0.0.1 /corvane/amp/1/a/mute").size(),
            OscServer::kMaxReportLinesPerSecond);
  EXPECT_TRUE(events().filter("more done").isEmpty());
  f.clock.advance(1000);
  // The summary counts the accepted messages beyond the report bound together with the 40 refused
  // ones.
  EXPECT_EQ(events()
                .filter(QStringLiteral("OSC 127.0.0.1: %1 more done, 40 refused in the last second")
                            .arg(OscServer::kMaxControlsPerSecond - OscServer::kMaxReportLinesPerSecond))
                .size(),
            1)
      << events().join('\n').toStdString();
  // The next second starts afresh.
  EXPECT_EQ(exchange("/corvane/amp/1/a/mute", {1}), QStringList{});
}

// While a message box or question is open at the desk, control messages are refused and
// nothing is kept for later; reading goes on.
TEST_F(OscTest, ControlIsRefusedWhileAModalBoxIsOpen) {
  QStringList whileOpen;
  // onOpen runs while showMessage has the box open, so these exchanges happen inside it. It is
  // cleared afterwards so that later prompts run nothing.
  f.prompts.onOpen = [&] {
    whileOpen += exchange("/corvane/master/mute", {1});
    whileOpen += exchange("/corvane/preset/load", {0});
    whileOpen += exchange("/corvane/amp/1/state");
  };
  f.prompts.showMessage(QStringLiteral("a message at the desk"));
  f.prompts.onOpen = {};
  ASSERT_EQ(whileOpen.size(), 3);
  EXPECT_EQ(whileOpen.at(0), "/corvane/error|/corvane/master/mute|busy: a question is open on the desk");
  EXPECT_EQ(whileOpen.at(1), "/corvane/error|/corvane/preset/load|busy: a question is open on the desk");
  EXPECT_TRUE(whileOpen.at(2).startsWith("/corvane/amp/1/state|"));
  // Nothing from the refused controls was done: no master mute and no frame.
  EXPECT_FALSE(control().mutes().masterMute());
  EXPECT_TRUE(f.link.sent.empty());
  // Five seconds later there is still no frame, so no message was kept for after the box closed.
  f.clock.advance(5000);
  EXPECT_TRUE(f.link.sent.empty()) << "nothing done later either";
  // With the box closed, the same message acts.
  EXPECT_EQ(exchange("/corvane/master/mute", {1}), QStringList{});
  EXPECT_TRUE(control().mutes().masterMute());
}

TEST_F(OscTest, ListensOnlyOnTheConfiguredAddress) {
  // Bound to 127.0.0.1: another loopback address of this machine finds nobody on the port.
  OscPeer elsewhere;
  elsewhere.aimAt(osc().port(), "127.0.0.2");
  elsewhere.send("/corvane/state");
  osc().receivePending();
  EXPECT_EQ(elsewhere.received(), QStringList{});
  EXPECT_EQ(exchange("/corvane/state").size(), 4);

  // A port in use (the peer's): the failure is told, nothing listens.
  OscSettings taken = settings;
  const int busy = peer.port();
  taken.port = busy;
  EXPECT_EQ(osc().start(taken),
            QStringLiteral("OSC remote control could not listen on 127.0.0.1:%1: Address already in use")
                .arg(busy));
  // A failed start leaves the server stopped, even though it was running before.
  EXPECT_FALSE(osc().running());

  OscSettings bad = settings;
  bad.address = QStringLiteral("all");
  // An address that is not an IP address is refused, with the address and port 0 in the message.
  // start is called a second time only to print its text on failure.
  EXPECT_TRUE(osc().start(bad).startsWith("OSC remote control could not listen on all:0"))
      << osc().start(bad).toStdString();
  EXPECT_FALSE(osc().running());
  OscSettings off = settings;
  off.enabled = false;
  // Disabled settings give no error and no listener.
  EXPECT_EQ(osc().start(off), "");
  EXPECT_FALSE(osc().running());
}

}  // namespace
}  // namespace corvane::test
