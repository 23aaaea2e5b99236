// Scene files: layout of the full and short forms, the reader's defaults, decodes and bounds.
#include "persist/scene_file.h"
#include "persist_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

using namespace scenekeys;
using test::configureFleet;

// Inclusive list of decimal key texts, used to compare against the key lists of a section.
QStringList numbers(int from, int to) {
  QStringList out;
  for (int i = from; i <= to; ++i) out.append(QString::number(i));
  return out;
}

// Groups everything readScene fills in, so a test can set up held values before the read and
// inspect all outputs after it.
struct Loaded {
  AmpRegistry reg;
  SceneRestore restore;
  SceneExtras extras;
  SceneReadResult result;
};

// Reads a document into a fresh registry, as a load does after its reset.
Loaded load(const ProfileDocument& doc, bool readAlias = false) {
  // The reset happens before the read, so values left in the registry cannot stand in for values
  // the reader should have set.
  Loaded l;
  l.reg.resetForRebuild();
  l.result = readScene(doc, l.reg, l.restore, l.extras, readAlias);
  return l;
}

// Two amplifiers give two active zones, and the extras set the last file and the alias, so every
// section of the full form is written.
TEST(SceneFile, FullFormSectionsAndEntryOrder) {
  AmpRegistry r;
  configureFleet(r, 2);
  SceneExtras x;
  x.lastFile = "S3.SCN";
  x.alias = "Stage";
  ProfileDocument d;
  writeSceneFull(d, r, x);
  // Spelled out: the files of earlier installations hold exactly these names.
  EXPECT_EQ(d.sectionNames(), (QStringList{"ULTIMO ARCHIVO",
                                           "ALIAS",
                                           "POSICION PANTALLA",
                                           "NUM_DE_ETAPAS",
                                           "ZONAS ACTIVADAS",
                                           "NOMBRE ZONA",
                                           "POSICION FADER ZONA",
                                           "MUTE PULSADO ZONA",
                                           "SOLO PULSADO ZONA",
                                           "MUTE ZONA",
                                           "SOLO ZONA",
                                           "IP's",
                                           "NUMERO DE SERIE",
                                           "MODELO",
                                           "ID",
                                           "ID1",
                                           "ID2",
                                           "RED",
                                           "UBICACION ETAPA",
                                           "MUTE INDUCIDO A ACTIVADO",
                                           "MUTE INDUCIDO B ACTIVADO",
                                           "MUTE PULSADO A ACTIVADO",
                                           "MUTE PULSADO B ACTIVADO",
                                           "SOLO A ACTIVADO",
                                           "SOLO B ACTIVADO",
                                           "POSICION FADER A",
                                           "POSICION FADER B",
                                           "EN LINEA",
                                           "LOCK FADERS",
                                           "UMBRAL MAX A",
                                           "UMBRAL MAX B",
                                           "UMBRAL MIN A",
                                           "UMBRAL MIN B",
                                           "VALOR BRIDGE",
                                           "CONFIGURACION VUMETROS",
                                           "REPORT"}));
  // A name is written for every zone, but the zone mute section below holds only zones 1 and 2,
  // the two that are active.
  EXPECT_EQ(d.keys(kZoneName), numbers(1, 18));
  EXPECT_EQ(d.keys(kZoneMute), (QStringList{"1", "2"}));  // active zones only
  EXPECT_EQ(d.keys(kIp), numbers(1, 2));
  EXPECT_EQ(d.keys(kZone), numbers(1, 2));  // written twice, held once
  EXPECT_EQ(d.keys(kMeters), (QStringList{"Valor Vumetro", "Escala Vpre", "Escala Iout", "Escala Pout",
                                          "Escala Vout", "Valor Signal"}));
  EXPECT_EQ(d.keys(kReport), (QStringList{"Clip", "Temp", "Prot", "On", "Umbrales Z"}));
  EXPECT_EQ(d.keys(kScreen), (QStringList{"Left", "Top"}));
  EXPECT_TRUE(
      d.serialise().startsWith("[ULTIMO ARCHIVO]\r\nNombre=S3.SCN\r\n[ALIAS]\r\nNombre=Stage\r\n"
                               "[POSICION PANTALLA]\r\nLeft=0\r\nTop=0\r\n[NUM_DE_ETAPAS]\r\nTotal=2\r\n"
                               "[ZONAS ACTIVADAS]\r\n1=1\r\n2=1\r\n3=0\r\n"));
}

// The short form keeps the last file as a full path. It leaves out the alias, mains, on-line,
// lock, threshold, bridge, meter and report sections, and adds a power section.
TEST(SceneFile, ShortFormSectionsAndOmissions) {
  AmpRegistry r;
  configureFleet(r, 2);
  SceneExtras x;
  x.lastFile = "/home/op/Scenes/show.SCN";
  ProfileDocument d;
  writeSceneShort(d, r, x);
  EXPECT_EQ(d.sectionNames(), (QStringList{kLastFile,
                                           kScreen,
                                           kCount,
                                           kZoneActive,
                                           kZoneName,
                                           kZoneFader,
                                           kZoneMutePressed,
                                           kZoneSoloPressed,
                                           kIp,
                                           kSerial,
                                           kModel,
                                           kId,
                                           kId1,
                                           kId2,
                                           kZone,
                                           kInducedA,
                                           kInducedB,
                                           kPressedA,
                                           kPressedB,
                                           kSoloA,
                                           kSoloB,
                                           kFaderA,
                                           kFaderB,
                                           kPower,
                                           kZoneMute,
                                           kZoneSolo}));
  EXPECT_EQ(d.readString(kLastFile, kName, ""), "/home/op/Scenes/show.SCN");
  // Amplifier 2 is powered on, because configureFleet sets powerOn for even positions.
  EXPECT_EQ(d.readString(kPower, "2", ""), "1");
}

// The values the full form holds for the fleet, key by key.
TEST(SceneFile, FullFormValues) {
  // Amplifier 2 is given a fader and thresholds with fractions, so the table below can show how
  // they are written; the meter mode, clip report and signal mode come from the extras.
  AmpRegistry r;
  configureFleet(r, 4);
  r.amp(2).control.a.faderPosition = -12;
  r.amp(2).control.a.thresholdMax = 7.9F;
  r.amp(2).control.b.thresholdMin = 0.99F;
  SceneExtras x;
  x.meter.meterMode = 5;
  x.report.clip = true;
  x.signalLedMode = 2;
  ProfileDocument d;
  writeSceneFull(d, r, x);
  // Derivations for some rows: zone 3 is active because 4 >= 3, while zone 4 is not; amplifier 2's
  // model is 1 + 2 % 8 = 3; its fader B is -(6 % 36) = -6; 7.9 is written as 7 and 0.99 as 0;
  // amplifier 4 sits in zone 1 + 3 % 3 = 1. Escala Vpre 4 and Escala Vout 1 come from the extras'
  // defaults, since the test does not set them.
  const struct {
    QString section, key, value;
  } table[] = {
      {kCount, kTotal, "4"},
      {kZoneActive, "3", "1"},
      {kZoneActive, "4", "0"},
      {kZoneName, "2", "Stage 2"},
      {kZoneFader, "3", "-3"},
      {kZoneMutePressed, "2", "1"},
      {kZoneSoloPressed, "3", "1"},
      {kZoneMute, "2", "1"},
      {kZoneSolo, "3", "1"},
      {kIp, "2", "10.77.1.2"},
      {kSerial, "2", "1002    "},
      {kModel, "2", "3       "},
      {kId, "2", "Amp2"},
      {kId1, "2", "L2"},
      {kId2, "2", "R2"},
      {kMains, "2", "1"},
      {kZone, "4", "1"},
      {kInducedA, "4", "1"},
      {kInducedB, "2", "0"},
      {kPressedA, "2", "1"},
      {kPressedB, "3", "1"},
      {kSoloA, "1", "1"},
      {kSoloB, "2", "1"},
      {kFaderA, "2", "-12"},
      {kFaderB, "2", "-6"},
      {kOnLine, "3", "0"},
      {kLock, "3", "1"},
      {kMaxA, "2", "7"},
      {kMaxB, "2", "30"},
      {kMinA, "2", "2"},
      {kMinB, "2", "0"},
      {kBridge, "4", "1"},
      {kBridge, "2", "0"},
      {kMeters, "Valor Vumetro", "5"},
      {kMeters, "Escala Vpre", "4"},
      {kReport, "Clip", "1"},
      {kReport, "Umbrales Z", "1"},
      {kMeters, "Valor Signal", "2"},
      {kMeters, "Escala Vout", "1"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(d.readString(row.section, row.key, "<missing>"), row.value)
        << row.section.toStdString() << "/" << row.key.toStdString();
  }
}

// Entries are keyed by display position, not by amplifier: swapping positions 1 and 3 makes entry
// 1 hold amplifier 3's address and ID.
TEST(SceneFile, EntriesFollowTheDisplayOrder) {
  AmpRegistry r;
  configureFleet(r, 3);
  r.displayOrder.at(1) = 3;
  r.displayOrder.at(3) = 1;
  ProfileDocument d;
  writeSceneFull(d, r, {});
  EXPECT_EQ(d.readString(kIp, "1", ""), "10.77.1.3");
  EXPECT_EQ(d.readString(kId, "1", ""), "Amp3");
  EXPECT_EQ(d.readString(kIp, "3", ""), "10.77.1.1");
}

// Every field is set, the file is written, then parsed from its own text. The final check requires
// that writing again from what was read gives the identical bytes.
TEST(SceneFile, FullRoundTripEqualsTheRegistry) {
  AmpRegistry r;
  configureFleet(r, 5);
  SceneExtras x;
  x.meter.meterMode = 7;
  x.meter.levelScale = 2;
  x.meter.currentScale = 3;
  x.meter.powerScale = 4;
  x.meter.voutScale = 2;
  x.signalLedMode = 2;
  x.report.clip = true;
  x.report.temp = false;
  x.report.on = false;
  ProfileDocument d;
  writeSceneFull(d, r, x);
  // The alias is read here; the full form writes an empty alias, so the result holds an empty
  // string rather than no value.
  Loaded l = load(ProfileDocument::parse(d.serialise()), true);
  EXPECT_EQ(l.result.total, 5);
  EXPECT_EQ(l.result.alias, QString());
  EXPECT_EQ(l.reg.ampCount, 5);
  EXPECT_EQ(l.reg.displayCount, 5);
  EXPECT_EQ(l.reg.scanCount, 5);
  for (int p = 1; p <= 5; ++p) {
    SCOPED_TRACE(p);
    const AmpRecord& a = r.amp(p);
    const AmpRecord& b = l.reg.amp(p);
    EXPECT_EQ(b.ipAddress, a.ipAddress);
    EXPECT_EQ(l.reg.scanAddresses.at(std::size_t(p - 1)), a.ipAddress);
    EXPECT_EQ(l.reg.displayOrder.at(std::size_t(p)), p);
    EXPECT_EQ(b.serialNumber, a.serialNumber);
    EXPECT_EQ(b.modelText, a.modelText);
    EXPECT_EQ(b.serialField, a.serialField);
    EXPECT_EQ(b.id, a.id);
    EXPECT_EQ(b.id1, a.id1);
    EXPECT_EQ(b.id2, a.id2);
    EXPECT_EQ(b.monitor.mainsRegion, a.monitor.mainsRegion);
    EXPECT_EQ(b.monitor.model, 1 + p % 8);
    EXPECT_EQ(b.control.zone, a.control.zone);
    EXPECT_EQ(b.control.onLine, a.control.onLine);
    EXPECT_EQ(b.control.faderLock, a.control.faderLock);
    EXPECT_EQ(b.control.bridged, a.control.bridged);
    EXPECT_EQ(b.control.a.thresholdMax, a.control.a.thresholdMax);
    EXPECT_EQ(b.control.b.thresholdMax, a.control.b.thresholdMax);
    EXPECT_EQ(b.control.a.thresholdMin, a.control.a.thresholdMin);
    EXPECT_EQ(b.control.b.thresholdMin, a.control.b.thresholdMin);
    // Mutes, solos and faders come back through restore rather than the registry, and each
    // channel's attenuation is the negated fader position.
    const SceneRestore::Amp& rs = l.restore.amps.at(std::size_t(p));
    for (int ch = 1; ch <= 2; ++ch) {
      const ChannelControl& c = a.control.channel(ch);
      const SceneRestore::Channel& v = ch == 1 ? rs.a : rs.b;
      EXPECT_EQ(v.pressedMute, c.pressedMute);
      EXPECT_EQ(v.inducedMute, c.inducedMute);
      EXPECT_EQ(v.solo, c.solo);
      EXPECT_EQ(v.faderPosition, c.faderPosition);
      EXPECT_EQ(v.attenuation, -c.faderPosition);
    }
  }
  for (int z = 1; z <= kMaxZones; ++z) {
    SCOPED_TRACE(z);
    EXPECT_EQ(l.reg.zone(z).zoneActive, r.zone(z).zoneActive);
    EXPECT_EQ(l.reg.zone(z).zoneName, r.zone(z).zoneName);
    EXPECT_EQ(l.restore.zones.at(std::size_t(z)).faderPosition, r.zone(z).faderPosition);
    EXPECT_EQ(l.restore.zones.at(std::size_t(z)).mute, r.zone(z).zoneMute);
    EXPECT_EQ(l.restore.zones.at(std::size_t(z)).solo, r.zone(z).zoneSolo);
  }
  EXPECT_EQ(l.restore.pendingMeter.meterMode, 7);
  EXPECT_EQ(l.restore.pendingMeter.levelScale, 2);
  EXPECT_EQ(l.restore.pendingMeter.currentScale, 3);
  EXPECT_EQ(l.restore.pendingMeter.powerScale, 4);
  EXPECT_EQ(l.restore.pendingMeter.voutScale, 2);
  EXPECT_EQ(l.restore.pendingSignalLedMode, 2);
  EXPECT_EQ(l.extras.report, x.report);

  // Written again from what was read, the file is the same byte for byte.
  AmpRegistry& back = l.reg;
  // Puts the restored channel and zone values back into the registry, so the second full write
  // receives the same inputs as the first.
  for (int p = 1; p <= 5; ++p) {
    const SceneRestore::Amp& rs = l.restore.amps.at(std::size_t(p));
    for (int ch = 1; ch <= 2; ++ch) {
      const SceneRestore::Channel& v = ch == 1 ? rs.a : rs.b;
      ChannelControl& c = back.amp(p).control.channel(ch);
      c.pressedMute = v.pressedMute;
      c.inducedMute = v.inducedMute;
      c.solo = v.solo;
      c.faderPosition = v.faderPosition;
    }
  }
  for (int z = 1; z <= kMaxZones; ++z) {
    back.zone(z).faderPosition = l.restore.zones.at(std::size_t(z)).faderPosition;
    back.zone(z).zoneMute = l.restore.zones.at(std::size_t(z)).mute;
    back.zone(z).zoneSolo = l.restore.zones.at(std::size_t(z)).solo;
  }
  // The last file and alias stay as in the first write; the meter, signal and report settings come
  // from what was read.
  SceneExtras x2 = x;
  x2.meter = l.restore.pendingMeter;
  x2.signalLedMode = l.restore.pendingSignalLedMode;
  x2.report = l.extras.report;
  ProfileDocument d2;
  writeSceneFull(d2, back, x2);
  EXPECT_EQ(d2.serialise(), d.serialise());
}

// The short form is read into a registry and extras preset with non-default values, to show which
// held values the reader keeps and which it resets.
TEST(SceneFile, ShortFormLoadsWithTheDefaultsOfWhatItOmits) {
  AmpRegistry r;
  configureFleet(r, 4);
  ProfileDocument d;
  writeSceneShort(d, r, {});
  Loaded l;
  l.reg.amp(2).control.a.thresholdMax = 13.0F;  // held now
  l.reg.amp(2).control.b.thresholdMin = 3.6F;
  l.extras.meter.meterMode = 4;
  l.extras.meter.levelScale = 1;
  l.extras.meter.currentScale = 1;
  l.extras.meter.powerScale = 1;
  l.extras.meter.voutScale = 2;
  l.extras.signalLedMode = 2;
  l.extras.report.clip = true;
  l.extras.report.prot = false;
  l.extras.report.on = false;
  l.extras.report.umbralesZ = false;
  const ReportOptions held = l.extras.report;
  l.result = readScene(ProfileDocument::parse(d.serialise()), l.reg, l.restore, l.extras, true);
  EXPECT_EQ(l.result.total, 4);
  EXPECT_FALSE(l.result.alias.has_value());
  for (int p = 1; p <= 4; ++p) {
    const ControlState& c = l.reg.amp(p).control;
    EXPECT_FALSE(c.bridged) << p;
    EXPECT_TRUE(c.onLine) << p;
    EXPECT_FALSE(c.faderLock) << p;
    // The short form has no mains section, so every amplifier gets region 2, even those that
    // configureFleet set to 1.
    EXPECT_EQ(l.reg.amp(p).monitor.mainsRegion, 2) << p;
    EXPECT_EQ(c.zone, r.amp(p).control.zone) << p;
    EXPECT_EQ(l.restore.amps.at(std::size_t(p)).a.faderPosition, r.amp(p).control.a.faderPosition) << p;
  }
  EXPECT_EQ(l.reg.amp(2).control.a.thresholdMax, 13.0F);
  EXPECT_EQ(l.reg.amp(2).control.b.thresholdMin, 3.0F);  // the held value, truncated
  // Amplifier 1 was not preset, so its maximum threshold is 20.
  EXPECT_EQ(l.reg.amp(1).control.a.thresholdMax, 20.0F);
  // Meter mode and signal mode stay as held; the scales start from their initial values.
  const MeterSettings& m = l.restore.pendingMeter;
  EXPECT_EQ(m.meterMode, 4);
  // The scales are reset to 4, 2, 2 and 1, whatever was held before.
  EXPECT_EQ(m.levelScale, 4);
  EXPECT_EQ(m.currentScale, 2);
  EXPECT_EQ(m.powerScale, 2);
  EXPECT_EQ(m.voutScale, 1);
  EXPECT_EQ(l.restore.pendingSignalLedMode, 2);
  EXPECT_EQ(l.extras.report, held);
}

// The same document is written first with five amplifiers and then with three. Entries 4 and 5
// stay in place, but Total becomes 3, so the reader never reaches them.
TEST(SceneFile, SavingFewerOverMoreLeavesStaleKeysThatAreNeverRead) {
  AmpRegistry r;
  configureFleet(r, 5);
  ProfileDocument d;
  writeSceneFull(d, r, {});
  configureFleet(r, 3);
  writeSceneFull(d, r, {});
  EXPECT_EQ(d.keys(kIp), numbers(1, 5));
  EXPECT_EQ(d.readString(kCount, kTotal, ""), "3");
  Loaded l = load(ProfileDocument::parse(d.serialise()));
  EXPECT_EQ(l.reg.ampCount, 3);
  // Positions past Total get no defaults at all: the address stays empty rather than fifteen
  // blanks.
  EXPECT_EQ(l.reg.amp(4).ipAddress, "");
  EXPECT_EQ(l.reg.scanAddresses.at(3), "");
}

// Truncation goes toward zero; NaN gives 0, and values beyond the int range saturate at its
// limits.
TEST(SceneFile, RealsAreTruncatedTowardZero) {
  const std::pair<double, int> cases[] = {
      {-12.7, -12},
      {7.9, 7},
      {-0.5, 0},
      {0.99, 0},
      {-35.0, -35},
      {std::nan(""), 0},
      {1e20, std::numeric_limits<int>::max()},
      {-1e20, std::numeric_limits<int>::min()},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(truncatedInt(in), out) << in;

  AmpRegistry r;
  configureFleet(r, 1);
  r.amp(1).control.b.thresholdMax = 7.9F;
  ProfileDocument d;
  writeSceneFull(d, r, {});
  // 7.9 is written as "7" and read back as 7.0, so the fraction is lost on save.
  EXPECT_EQ(d.readString(kMaxB, "1", ""), "7");
  EXPECT_EQ(load(d).reg.amp(1).control.b.thresholdMax, 7.0F);
}

// Only a value equal to 1 after trimming sets bridge; other numbers, words and a missing key all
// leave it off.
TEST(SceneFile, BridgeIsSetOnlyByOne) {
  const std::pair<const char*, bool> cases[] = {{"1", true},   {" 1 ", true},  {"2", false},    {"0", false},
                                                {"-1", false}, {"yes", false}, {nullptr, false}};
  for (const auto& [text, bridged] : cases) {
    ProfileDocument d;
    d.writeString(kCount, kTotal, "1");
    if (text) d.writeString(kBridge, "1", text);
    EXPECT_EQ(load(d).reg.amp(1).control.bridged, bridged) << (text ? text : "missing");
  }
}

TEST(SceneFile, ModelNumberFromModelo) {
  const struct {
    const char* text;
    const char* modelText;
    int model;  // 7 = left as it was
  } cases[] = {
      {"5ab", "5ab ", 5},           // three characters: a blank is appended, " 5" gives 5
      {"2xx1", "2xx1", 7},          // "12" is no model
      {"3  4    ", "3  4    ", 7},  // "43"
      {"1  8", "1  8", 7},          // "81"
      {"8   ", "8   ", 8},          // " 8"
      {" 1 6", " 1 6", 7},          // "6 ": a trailing blank is not a number
      {"AB", "AB", 7},              // too short
      {"", "", 7},                  // missing text keeps the model
      {"a  b", "a  b", 7},
      {"0  0", "0  0", 7},
      {"4  0", "4  0", 4},  // "04"
  };
  // The model is preset to 7 so that a value the reader leaves untouched shows as 7; the second
  // eight characters of serialField are modelText padded to eight.
  for (const auto& c : cases) {
    ProfileDocument d;
    d.writeString(kCount, kTotal, "1");
    d.writeString(kModel, "1", c.text);
    Loaded l;
    l.reg.amp(1).monitor.model = 7;
    readScene(d, l.reg, l.restore, l.extras, false);
    EXPECT_EQ(l.reg.amp(1).modelText, c.modelText) << c.text;
    EXPECT_EQ(l.reg.amp(1).monitor.model, c.model) << c.text;
    EXPECT_EQ(l.reg.amp(1).serialField.mid(8), QString(c.modelText).leftJustified(8, ' ')) << c.text;
  }
}

// Total is 2, but only amplifier 1's serial is present, so everything else is read from missing
// keys.
TEST(SceneFile, MissingValuesTakeTheirDefaults) {
  ProfileDocument d;
  d.writeString(kCount, kTotal, "2");
  d.writeString(kSerial, "1", "123");
  Loaded l;
  l.reg.zone(2).zoneName = "FOH";  // the operator's name survives a file without one
  l.reg.amp(1).monitor.model = 6;
  l.result = readScene(d, l.reg, l.restore, l.extras, true);
  EXPECT_EQ(l.reg.zone(2).zoneName, "FOH");
  // Zone 3 had no name held and none in the file, so it gets "Group 3"; zone 2 keeps its held
  // name.
  EXPECT_EQ(l.reg.zone(3).zoneName, "Group 3");
  EXPECT_FALSE(l.reg.zone(2).zoneActive);
  const AmpRecord& a = l.reg.amp(2);
  // Missing fields take blank-padded defaults: the address is fifteen blanks, the serial eight and
  // the ID ten, but modelText stays empty.
  EXPECT_EQ(a.ipAddress, QString(15, ' '));
  EXPECT_EQ(a.serialNumber, QString(8, ' '));
  EXPECT_EQ(a.modelText, "");
  EXPECT_EQ(a.id, QString(10, ' '));
  EXPECT_EQ(a.id2, QString(10, ' '));
  EXPECT_EQ(a.monitor.mainsRegion, 2);
  EXPECT_TRUE(a.control.onLine);
  EXPECT_EQ(l.reg.amp(1).serialNumber, "123");
  // The three-character serial is padded to eight and followed by an empty model padded to eight:
  // sixteen characters in all.
  EXPECT_EQ(l.reg.amp(1).serialField, "123             ");
  // No MODELO entry, so the held model 6 stays.
  EXPECT_EQ(l.reg.amp(1).monitor.model, 6);
}

// The workstation 10.77.0.1/16, also reachable as 192.168.5.9.
const LocalAddressRules kWorkstation{{"10.77.0.1", "192.168.5.9"}, "255.255.0.0"};

// amplifierAddress returns the decimal form of an accepted address, or no value. The reader stores
// an accepted address as that text and a refused one as fifteen blanks, and scan address 0 always
// mirrors amplifier 1's address.
TEST(SceneFile, OnlyAmplifierAddressesAreTakenInTheirDecimalForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"10.77.1.1", "10.77.1.1"},
      {"192.168.0.255", "192.168.0.255"},  // another subnet: an ordinary host there
      {"010.077.001.001", "10.77.1.1"},    // decimal, never octal
      {"10.77.1.1 ", "10.77.1.1"},
      {"10.77.255.255", nullptr},  // the broadcast address of the workstation's subnet
      {"10.77.0.0", nullptr},      // its network address
      {"192.168.255.255", nullptr},
      {"10.77.0.1", nullptr},  // the workstation itself
      {"192.168.5.9", nullptr},
      {"127.0.0.1", nullptr},
      {"127.1.2.3", nullptr},
      {"255.255.255.255", nullptr},
      {"0.0.0.0", nullptr},
      {"0.1.2.3", nullptr},
      {"224.0.0.1", nullptr},
      {"239.1.2.3", nullptr},
      {"240.0.0.1", nullptr},
      {"10.77.1", nullptr},
      {"10.77.1.256", nullptr},
      {"10.77.1.0001", nullptr},
      {"-1.2.3.4", nullptr},
      {"+1.2.3.4", nullptr},
      {"1.2.3.4.", nullptr},
      {"1..3.4", nullptr},
      {"0x0a.1.1.1", nullptr},
      {"amp.local", nullptr},
      {"1.2.3.4.5", nullptr},
      {"", nullptr},
  };
  for (const auto& [text, taken] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(amplifierAddress(text, kWorkstation), taken ? std::optional<QString>(taken) : std::nullopt);
    ProfileDocument d;
    d.writeString(kCount, kTotal, "1");
    d.writeString(kIp, "1", text);
    Loaded l;
    l.reg.resetForRebuild();
    l.result = readScene(d, l.reg, l.restore, l.extras, false, kWorkstation);
    EXPECT_EQ(l.reg.amp(1).ipAddress, taken ? QString(taken) : QString(15, ' '));
    EXPECT_EQ(l.reg.scanAddresses.at(0), l.reg.amp(1).ipAddress);
  }
}

// Each refused entry records the file's line number, counted from 1 with comment lines included,
// together with the text it refused.
TEST(SceneFile, RefusedAddressesNameTheirLine) {
  const QByteArray file =
      "[NUM_DE_ETAPAS]\r\n"     // 1
      "Total=4\r\n"             // 2
      "[IP's]\r\n"              // 3
      "1=10.77.1.1\r\n"         // 4
      "2=10.77.255.255\r\n"     // 5
      "; a comment\r\n"         // 6
      "3=127.0.0.1\r\n"         // 7
      "4=               \r\n";  // 8: blank, the default: nothing to refuse
  Loaded l;
  l.reg.resetForRebuild();
  l.result = readScene(ProfileDocument::parse(file), l.reg, l.restore, l.extras, false, kWorkstation);
  EXPECT_EQ(l.result.refused, (std::vector<RefusedAddress>{{5, "10.77.255.255"}, {7, "127.0.0.1"}}));
  EXPECT_EQ(l.reg.amp(1).ipAddress, "10.77.1.1");
  EXPECT_EQ(l.reg.amp(2).ipAddress, QString(15, ' '));
}

// With an empty document the held count of 4 becomes the total, and the display count follows it.
TEST(SceneFile, TotalMissingKeepsTheCountHeldNow) {
  ProfileDocument d;
  Loaded l;
  l.reg.ampCount = 4;
  EXPECT_EQ(readScene(d, l.reg, l.restore, l.extras, false).total, 4);
  EXPECT_EQ(l.reg.displayCount, 4);
}

// Every value is pushed out of range: 500 amplifiers, zones 19 and -1, faders of 50, -99 and
// -2000000000, mains 7, a 5000-character ID, a malformed address and out-of-range meter settings.
TEST(SceneFile, AbsurdValuesAreHeldToTheTables) {
  ProfileDocument d;
  d.writeString(kCount, kTotal, "500");
  // Odd keys get zone 19 and even keys -1; key 7 is then overwritten in place with 18, the one
  // valid zone.
  for (int k = 1; k <= 120; ++k) d.writeInt(kZone, QString::number(k), k % 2 ? 19 : -1);
  d.writeInt(kZone, "7", 18);
  d.writeInt(kFaderA, "1", 50);
  d.writeInt(kFaderB, "1", -99);
  d.writeInt(kZoneFader, "1", -2000000000);
  d.writeInt(kMains, "1", 7);
  d.writeString(kId, "1", QString(5000, 'x'));
  d.writeString(kIp, "1", "10.77.1.1" + QString(100, '9'));
  d.writeInt(kMeters, "Escala Vpre", 9);
  d.writeInt(kMeters, "Escala Vout", 0);
  d.writeInt(kMeters, "Valor Signal", 3);
  d.writeInt(kMeters, "Valor Vumetro", 6);
  Loaded l = load(d);
  EXPECT_EQ(l.reg.ampCount, kMaxAmps);
  EXPECT_EQ(l.reg.scanCount, kMaxAmps);
  EXPECT_EQ(l.reg.amp(1).control.zone, 0);
  EXPECT_EQ(l.reg.amp(2).control.zone, 0);
  EXPECT_EQ(l.reg.amp(7).control.zone, 18);
  // Fader A at 50 comes back as 0, fader B at -99 as -35 with attenuation 35, and the zone fader
  // is held at -35.
  EXPECT_EQ(l.restore.amps.at(1).a.faderPosition, 0);
  EXPECT_EQ(l.restore.amps.at(1).b.faderPosition, -35);
  EXPECT_EQ(l.restore.amps.at(1).b.attenuation, 35);
  EXPECT_EQ(l.restore.zones.at(1).faderPosition, -35);
  EXPECT_EQ(l.reg.amp(1).monitor.mainsRegion, 2);
  EXPECT_EQ(l.reg.amp(1).id, QString(10, 'x'));
  EXPECT_EQ(l.reg.amp(1).ipAddress, QString(15, ' '));
  // The out-of-range meter settings come back as mode 3, level scale 4, vout scale 1 and signal
  // mode 1.
  EXPECT_EQ(l.restore.pendingMeter.meterMode, 3);
  EXPECT_EQ(l.restore.pendingMeter.levelScale, 4);
  EXPECT_EQ(l.restore.pendingMeter.voutScale, 1);
  EXPECT_EQ(l.restore.pendingSignalLedMode, 1);

  ProfileDocument negative;
  negative.writeString(kCount, kTotal, "-3");
  // A negative total gives zero amplifiers.
  EXPECT_EQ(load(negative).reg.ampCount, 0);
}

}  // namespace
}  // namespace corvane
