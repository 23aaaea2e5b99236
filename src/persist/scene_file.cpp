// Scene files: the full and short writers and the reader with its defaults and bounds.
#include "persist/scene_file.h"

#include "link/frames/ipv4.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace corvane {

using namespace scenekeys;

namespace {

// Lowest fader position a file may hold. Zone and channel faders read back are held to
// kFaderBottom..0, so a stored -50 becomes -35 and a stored 5 becomes 0.
constexpr int kFaderBottom = -35;
// Field widths of the registry texts; longer texts from a file are cut to them.
constexpr int kAddressWidth = 15;
// a.id, a.id1 and a.id2 are each cut to this width when read.
constexpr int kIdWidth = 10;
// The serial number and the model text share this width, and serialFieldOf puts them side by side
// in 2 * kSerialWidth characters.
constexpr int kSerialWidth = 8;

// Keys are the small numbers that are shared constants: no allocation for each key.
QString key(int n) { return decimalText(n); }

// The serial number and the model text, each cut or filled with blanks to its width, side by
// side: one allocation rather than one for each part and one for the sum.
QString serialFieldOf(QStringView serial, QStringView model) {
  // Starts as 16 blanks, so a short part leaves blanks behind it. Serial "AB12" and model "5ab "
  // give "AB12" and 4 blanks, then "5ab " and 4 blanks.
  QString out(2 * kSerialWidth, QLatin1Char(' '));
  // At most kSerialWidth characters are copied, so a longer serial never runs into the model half.
  std::copy_n(serial.begin(), std::min<qsizetype>(serial.size(), kSerialWidth), out.begin());
  std::copy_n(model.begin(), std::min<qsizetype>(model.size(), kSerialWidth), out.begin() + kSerialWidth);
  return out;
}

// Position shown at display place k, or k itself when the display order is not set there.
int positionAt(const AmpRegistry& reg, int k) {
  // at() throws std::out_of_range for a display place beyond the table rather than reading past
  // it.
  const int p = reg.displayOrder.at(std::size_t(k));
  // An entry that is not a valid position falls back to the identity order, so display place 3
  // then shows position 3.
  return AmpRegistry::validPosition(p) ? p : k;
}

// Positions count from 1 but scanAddresses counts from 0, so position 1 is entry 0.
QString scanAddressOf(const AmpRegistry& reg, int p) { return reg.scanAddresses.at(std::size_t(p - 1)); }

// Writes the last-file name and the window position. The alias goes only into the full form, which
// matches readScene reading it only when asked.
void writeHead(ProfileDocument& doc, const SceneExtras& x, bool full) {
  doc.writeString(kLastFile, kName, x.lastFile);
  if (full) doc.writeString(kAlias, kName, x.alias);
  doc.writeInt(kScreen, QStringLiteral("Left"), x.windowLeft);
  doc.writeInt(kScreen, QStringLiteral("Top"), x.windowTop);
}

// Every one of the kMaxZones zones is written, active or not, so a read finds each zone's name,
// fader and pressed states. The fader is stored truncated toward zero.
void writeZones(ProfileDocument& doc, const AmpRegistry& reg) {
  ProfileDocument::SectionWriter active = doc.sectionWriter(kZoneActive, kMaxZones);
  ProfileDocument::SectionWriter name = doc.sectionWriter(kZoneName, kMaxZones);
  ProfileDocument::SectionWriter fader = doc.sectionWriter(kZoneFader, kMaxZones);
  ProfileDocument::SectionWriter mute = doc.sectionWriter(kZoneMutePressed, kMaxZones);
  ProfileDocument::SectionWriter solo = doc.sectionWriter(kZoneSoloPressed, kMaxZones);
  for (int z = 1; z <= kMaxZones; ++z) {
    const Zone& zone = reg.zone(z);
    active.writeBool(key(z), zone.zoneActive);
    name.writeString(key(z), zone.zoneName);
    fader.writeInt(key(z), truncatedInt(zone.faderPosition));
    mute.writeBool(key(z), zone.zoneMute);
    solo.writeBool(key(z), zone.zoneSolo);
  }
}

// Only active zones get keys here. A save starts from the existing file (see writeScene), so an
// inactive zone keeps whatever an earlier save put under its key.
void writeZoneMuteSolo(ProfileDocument& doc, const AmpRegistry& reg) {
  ProfileDocument::SectionWriter mute = doc.sectionWriter(kZoneMute, kMaxZones);
  ProfileDocument::SectionWriter solo = doc.sectionWriter(kZoneSolo, kMaxZones);
  for (int z = 1; z <= kMaxZones; ++z) {
    const Zone& zone = reg.zone(z);
    if (!zone.zoneActive) continue;
    mute.writeBool(key(z), zone.zoneMute);
    solo.writeBool(key(z), zone.zoneSolo);
  }
}

// The sections of the amplifier entries, each found (or made, on its first write) once for
// all the amplifiers rather than once for every key.
struct AmpSections {
  // All the amplifier section writers are taken up front, each given the amplifier count. The full
  // and the short form each use only some of them.
  AmpSections(ProfileDocument& doc, int amps)
      : ip(doc.sectionWriter(kIp, amps)),
        serial(doc.sectionWriter(kSerial, amps)),
        model(doc.sectionWriter(kModel, amps)),
        id(doc.sectionWriter(kId, amps)),
        id1(doc.sectionWriter(kId1, amps)),
        id2(doc.sectionWriter(kId2, amps)),
        mains(doc.sectionWriter(kMains, amps)),
        zone(doc.sectionWriter(kZone, amps)),
        inducedA(doc.sectionWriter(kInducedA, amps)),
        inducedB(doc.sectionWriter(kInducedB, amps)),
        pressedA(doc.sectionWriter(kPressedA, amps)),
        pressedB(doc.sectionWriter(kPressedB, amps)),
        soloA(doc.sectionWriter(kSoloA, amps)),
        soloB(doc.sectionWriter(kSoloB, amps)),
        faderA(doc.sectionWriter(kFaderA, amps)),
        faderB(doc.sectionWriter(kFaderB, amps)),
        power(doc.sectionWriter(kPower, amps)),
        onLine(doc.sectionWriter(kOnLine, amps)),
        lock(doc.sectionWriter(kLock, amps)),
        maxA(doc.sectionWriter(kMaxA, amps)),
        maxB(doc.sectionWriter(kMaxB, amps)),
        minA(doc.sectionWriter(kMinA, amps)),
        minB(doc.sectionWriter(kMinB, amps)),
        bridge(doc.sectionWriter(kBridge, amps)) {}
  ProfileDocument::SectionWriter ip, serial, model, id, id1, id2, mains, zone;
  ProfileDocument::SectionWriter inducedA, inducedB, pressedA, pressedB, soloA, soloB, faderA, faderB;
  ProfileDocument::SectionWriter power, onLine, lock, maxA, maxB, minA, minB, bridge;
};

// k is the key in the file and p the registry position. They differ only in the full form, where k
// follows display order.
void writeIdentity(AmpSections& s, const AmpRegistry& reg, int k, int p) {
  const AmpRecord& a = reg.amp(p);
  s.ip.writeString(key(k), scanAddressOf(reg, p));
  s.serial.writeString(key(k), a.serialNumber);
  s.model.writeString(key(k), a.modelText);
  s.id.writeString(key(k), a.id);
  s.id1.writeString(key(k), a.id1);
  s.id2.writeString(key(k), a.id2);
}

// Fader positions are reals stored as integers truncated toward zero, so -12.7 is written as -12.
void writeMutesAndFaders(AmpSections& s, const ControlState& c, int k) {
  s.inducedA.writeBool(key(k), c.a.inducedMute);
  s.inducedB.writeBool(key(k), c.b.inducedMute);
  s.pressedA.writeBool(key(k), c.a.pressedMute);
  s.pressedB.writeBool(key(k), c.b.pressedMute);
  s.soloA.writeBool(key(k), c.a.solo);
  s.soloB.writeBool(key(k), c.b.solo);
  s.faderA.writeInt(key(k), truncatedInt(c.a.faderPosition));
  s.faderB.writeInt(key(k), truncatedInt(c.b.faderPosition));
}

}  // namespace

// Truncates toward zero and saturates: 3.9 gives 3, -2.7 gives -2, NaN gives 0 and 1e12 gives the
// largest int. The final cast is therefore always representable.
int truncatedInt(double v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(v);
  if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return int(t);
}

std::optional<int> modelNumberFromText(const QString& modelText) {
  if (modelText.size() < 4) return std::nullopt;
  // The 4th character comes first: "2xx1" reads "12", and "5ab " reads " 5", which becomes 5 once
  // its leading blank is dropped.
  QString digits = QString(modelText.at(3)) + modelText.at(0);
  while (digits.startsWith(QLatin1Char(' '))) digits.remove(0, 1);
  bool ok = false;
  const int n = digits.toInt(&ok, 10);
  // Rejects a failed parse and a text that was all blanks, and also requires the last character to
  // be a digit.
  if (!ok || digits.isEmpty() || !digits.at(digits.size() - 1).isDigit()) return std::nullopt;
  return n;
}

// The full form counts and orders entries by the display list, so file key k holds the amplifier
// at display place k. A load numbers positions by key and so takes on that display order.
void writeSceneFull(ProfileDocument& doc, const AmpRegistry& reg, const SceneExtras& x) {
  writeHead(doc, x, true);
  // A display count outside 0..kMaxAmps is held to the table, so the count written matches the
  // number of entries written.
  const int total = std::clamp(reg.displayCount, 0, kMaxAmps);
  doc.writeInt(kCount, kTotal, total);
  writeZones(doc, reg);
  writeZoneMuteSolo(doc, reg);
  AmpSections s(doc, total);
  for (int k = 1; k <= total; ++k) {
    const int p = positionAt(reg, k);
    const AmpRecord& a = reg.amp(p);
    const ControlState& c = a.control;
    writeIdentity(s, reg, k, p);
    s.mains.writeInt(key(k), a.monitor.mainsRegion);
    s.zone.writeInt(key(k), c.zone);
    writeMutesAndFaders(s, c, k);
    s.onLine.writeBool(key(k), c.onLine);
    s.zone.writeInt(key(k), c.zone);
    s.lock.writeBool(key(k), c.faderLock);
    s.maxA.writeInt(key(k), truncatedInt(c.a.thresholdMax));
    s.maxB.writeInt(key(k), truncatedInt(c.b.thresholdMax));
    s.minA.writeInt(key(k), truncatedInt(c.a.thresholdMin));
    s.minB.writeInt(key(k), truncatedInt(c.b.thresholdMin));
    // Stored as 1 or 0; a read treats only exactly 1 as bridged.
    s.bridge.writeInt(key(k), c.bridged ? 1 : 0);
  }
  const MeterSettings& m = x.meter;
  // The meter mode, four scales and signal mode share one section. readScene checks each against
  // its own range on the way back.
  doc.writeInt(kMeters, QStringLiteral("Valor Vumetro"), m.meterMode);
  doc.writeInt(kMeters, QStringLiteral("Escala Vpre"), m.levelScale);
  doc.writeInt(kMeters, QStringLiteral("Escala Iout"), m.currentScale);
  doc.writeInt(kMeters, QStringLiteral("Escala Pout"), m.powerScale);
  doc.writeInt(kMeters, QStringLiteral("Escala Vout"), m.voutScale);
  doc.writeInt(kMeters, QStringLiteral("Valor Signal"), x.signalLedMode);
  const ReportOptions& r = x.report;
  doc.writeBool(kReport, QStringLiteral("Clip"), r.clip);
  doc.writeBool(kReport, QStringLiteral("Temp"), r.temp);
  doc.writeBool(kReport, QStringLiteral("Prot"), r.prot);
  doc.writeBool(kReport, QStringLiteral("On"), r.on);
  doc.writeBool(kReport, QStringLiteral("Umbrales Z"), r.umbralesZ);
}

// The short form keeps registry order and counts by ampCount, so key p is position p. It writes
// power state but not mains, line, lock, thresholds or bridge, so a load of it gives mains 2, on
// line, unlocked, current thresholds and not bridged.
void writeSceneShort(ProfileDocument& doc, const AmpRegistry& reg, const SceneExtras& x) {
  writeHead(doc, x, false);
  const int total = std::clamp(reg.ampCount, 0, kMaxAmps);
  doc.writeInt(kCount, kTotal, total);
  writeZones(doc, reg);
  AmpSections s(doc, total);
  for (int p = 1; p <= total; ++p) {
    const ControlState& c = reg.amp(p).control;
    writeIdentity(s, reg, p, p);
    s.zone.writeInt(key(p), c.zone);
    writeMutesAndFaders(s, c, p);
    s.power.writeBool(key(p), c.powerOn);
    s.zone.writeInt(key(p), c.zone);
  }
  // Active zones' mute and solo come after the amplifier entries here, while the full form writes
  // them before.
  writeZoneMuteSolo(doc, reg);
}

std::optional<QString> amplifierAddress(const QString& text, const LocalAddressRules& local) {
  const auto a = parseDottedQuad(text);
  if (!a) return std::nullopt;
  // The top byte is the first octet.
  const quint32 first = *a >> 24;
  // 0.x (unspecified), 127.x (loopback), 224.x and above (multicast, reserved, broadcast).
  if (first == 0 || first == 127 || first >= 224) return std::nullopt;
  // An unparseable netmask skips only the subnet test; equality with an own address is still
  // checked.
  const auto mask = parseDottedQuad(local.netmask);
  for (const QString& own : local.ownAddresses) {
    const auto o = parseDottedQuad(own);
    if (!o) continue;
    // Any own address equal to the candidate refuses it, whatever the mask.
    if (*o == *a) return std::nullopt;
    // Network and broadcast addresses of the subnet; a /31 or /32 has neither.
    if (mask && *mask != 0 && (~*mask) > 1 && (*o & *mask) == (*a & *mask)) {
      const quint32 host = *a & ~*mask;
      if (host == 0 || host == ~*mask) return std::nullopt;
    }
  }
  // Rebuilt from the number, which drops leading zeros from each octet.
  return dottedQuad(*a);
}

// Reads zones, alias, count, amplifier entries, meters and report, in that order. Values go either
// straight into reg and x, or into restore for the presses made later.
SceneReadResult readScene(const ProfileDocument& doc, AmpRegistry& reg, SceneRestore& restore, SceneExtras& x,
                          bool readAlias, const LocalAddressRules& local) {
  SceneReadResult result;
  const ProfileDocument::SectionReader zoneActive = doc.section(kZoneActive);
  const ProfileDocument::SectionReader zoneName = doc.section(kZoneName);
  const ProfileDocument::SectionReader zoneFader = doc.section(kZoneFader);
  const ProfileDocument::SectionReader zoneMute = doc.section(kZoneMutePressed);
  const ProfileDocument::SectionReader zoneSolo = doc.section(kZoneSoloPressed);
  for (int z = 1; z <= kMaxZones; ++z) {
    Zone& zone = reg.zone(z);
    // A zone missing from the file is inactive, while its name keeps its current value.
    zone.zoneActive = zoneActive.readBool(key(z), false);
    zone.zoneName = zoneName.readString(key(z), zone.zoneName);
    // restore.zones is indexed by zone number, so entry 0 stays unused.
    SceneRestore::ZoneValues& r = restore.zones.at(std::size_t(z));
    r.faderPosition = std::clamp(zoneFader.readInt(key(z), 0), kFaderBottom, 0);
    r.mute = zoneMute.readBool(key(z), false);
    r.solo = zoneSolo.readBool(key(z), false);
  }
  if (readAlias) result.alias = doc.value(kAlias, kName);

  // A missing count keeps ampCount. The result, held to 0..kMaxAmps, becomes the amplifier,
  // display and scan count at once.
  const int total = std::clamp(doc.readInt(kCount, kTotal, reg.ampCount), 0, kMaxAmps);
  result.total = total;
  reg.ampCount = total;
  reg.displayCount = total;
  reg.scanCount = total;

  // Each section once for all the amplifiers rather than once for every key.
  const ProfileDocument::SectionReader ip = doc.section(kIp);
  const ProfileDocument::SectionReader serials = doc.section(kSerial);
  const ProfileDocument::SectionReader models = doc.section(kModel);
  const ProfileDocument::SectionReader ids = doc.section(kId);
  const ProfileDocument::SectionReader ids1 = doc.section(kId1);
  const ProfileDocument::SectionReader ids2 = doc.section(kId2);
  const ProfileDocument::SectionReader mainsRegions = doc.section(kMains);
  const ProfileDocument::SectionReader zones = doc.section(kZone);
  const ProfileDocument::SectionReader inducedA = doc.section(kInducedA);
  const ProfileDocument::SectionReader inducedB = doc.section(kInducedB);
  const ProfileDocument::SectionReader pressedA = doc.section(kPressedA);
  const ProfileDocument::SectionReader pressedB = doc.section(kPressedB);
  const ProfileDocument::SectionReader soloA = doc.section(kSoloA);
  const ProfileDocument::SectionReader soloB = doc.section(kSoloB);
  const ProfileDocument::SectionReader faderA = doc.section(kFaderA);
  const ProfileDocument::SectionReader faderB = doc.section(kFaderB);
  const ProfileDocument::SectionReader onLine = doc.section(kOnLine);
  const ProfileDocument::SectionReader lock = doc.section(kLock);
  const ProfileDocument::SectionReader maxA = doc.section(kMaxA);
  const ProfileDocument::SectionReader maxB = doc.section(kMaxB);
  const ProfileDocument::SectionReader minA = doc.section(kMinA);
  const ProfileDocument::SectionReader minB = doc.section(kMinB);
  const ProfileDocument::SectionReader bridge = doc.section(kBridge);

  // Positions beyond total are not touched here; loadAction resets the registry before calling
  // this.
  for (int v = 1; v <= total; ++v) {
    AmpRecord& a = reg.amp(v);
    ControlState& c = a.control;
    // File entries are already in display order, so after a load the display order is the
    // identity.
    reg.displayOrder.at(std::size_t(v)) = v;
    const int zone = zones.readInt(key(v), 0);
    // An invalid zone becomes 0, and loadAction builds no block for an amplifier with zone 0.
    c.zone = AmpRegistry::validZone(zone) ? zone : 0;

    // A missing or refused address leaves kAddressWidth blanks. Only a refused text that is not
    // blank is reported, with its file line, so empty keys stay silent.
    QString address = blankField<kAddressWidth>();
    if (const auto text = ip.value(key(v))) {
      if (const auto taken = amplifierAddress(*text, local)) {
        address = *taken;
      } else if (!text->trimmed().isEmpty()) {
        result.refused.push_back({ip.lineOf(key(v)), text->trimmed()});
      }
    }
    // The same text goes into the scan table at index v - 1 and into the amplifier record.
    reg.scanAddresses.at(std::size_t(v - 1)) = address;
    a.ipAddress = address;
    const int mains = mainsRegions.readInt(key(v), 2);
    // Only 1 and 2 are kept; anything else, or a missing key, gives 2.
    a.monitor.mainsRegion = (mains == 1 || mains == 2) ? mains : 2;

    // A missing serial gives kSerialWidth blanks, and a longer one is cut to that width.
    const QString serial = serials.readString(key(v), blankField<kSerialWidth>()).left(kSerialWidth);
    a.serialNumber = serial;
    QString model = models.readString(key(v), QString()).left(kSerialWidth);
    // A 3-character model gets a trailing blank so that its 4th character exists: "5ab" becomes
    // "5ab ", from which modelNumberFromText reads 5.
    if (model.size() == 3) model += QLatin1Char(' ');
    a.modelText = model;
    a.serialField = serialFieldOf(serial, model);
    // The model number replaces monitor.model only when it lies in 1..8; otherwise the current
    // value stays.
    if (const auto n = modelNumberFromText(model); n && *n >= 1 && *n <= 8) a.monitor.model = *n;

    const QString& blankId = blankField<kIdWidth>();
    a.id = ids.readString(key(v), blankId).left(kIdWidth);
    a.id1 = ids1.readString(key(v), blankId).left(kIdWidth);
    a.id2 = ids2.readString(key(v), blankId).left(kIdWidth);

    SceneRestore::Amp& r = restore.amps.at(std::size_t(v));
    r.a.inducedMute = inducedA.readBool(key(v), false);
    r.b.inducedMute = inducedB.readBool(key(v), false);
    r.a.pressedMute = pressedA.readBool(key(v), false);
    r.b.pressedMute = pressedB.readBool(key(v), false);
    r.a.solo = soloA.readBool(key(v), false);
    r.b.solo = soloB.readBool(key(v), false);
    // A fader of -12 gives attenuation 12, while a stored 10 is held to 0 and gives attenuation 0.
    r.a.faderPosition = std::clamp(faderA.readInt(key(v), 0), kFaderBottom, 0);
    r.b.faderPosition = std::clamp(faderB.readInt(key(v), 0), kFaderBottom, 0);
    r.a.attenuation = -r.a.faderPosition;
    r.b.attenuation = -r.b.faderPosition;
    // A missing line state means on line. Amplifiers stored off line are taken off through the
    // regular toggle when the restore ends.
    c.onLine = onLine.readBool(key(v), true);
    c.faderLock = lock.readBool(key(v), false);
    // A missing threshold keeps the current value. Either way the value passes through an int, so
    // any fraction is lost.
    c.a.thresholdMax = float(maxA.readInt(key(v), truncatedInt(c.a.thresholdMax)));
    c.b.thresholdMax = float(maxB.readInt(key(v), truncatedInt(c.b.thresholdMax)));
    c.a.thresholdMin = float(minA.readInt(key(v), truncatedInt(c.a.thresholdMin)));
    c.b.thresholdMin = float(minB.readInt(key(v), truncatedInt(c.b.thresholdMin)));
    c.bridged = bridge.readInt(key(v), 0) == 1;
  }

  // The scales start again from their initial values; mode and signal mode default to now.
  MeterSettings m = x.meter;
  const MeterSettings fresh;
  // Returns the stored value when it lies in lo..hi, otherwise the fallback; a missing key also
  // gives the fallback.
  const auto scale = [&doc](const QString& k, int fallback, int lo, int hi) {
    const int v = doc.readInt(kMeters, k, fallback);
    return (v >= lo && v <= hi) ? v : fallback;
  };
  const int mode = doc.readInt(kMeters, QStringLiteral("Valor Vumetro"), x.meter.meterMode);
  // A missing or invalid mode keeps the current mode.
  m.meterMode = validMeterMode(mode) ? mode : x.meter.meterMode;
  m.levelScale = scale(QStringLiteral("Escala Vpre"), fresh.levelScale, 1, 4);
  // Example: an "Escala Iout" of 9 is outside 1..6 and gives fresh.currentScale, not the scale in
  // use now.
  m.currentScale = scale(QStringLiteral("Escala Iout"), fresh.currentScale, 1, 6);
  m.powerScale = scale(QStringLiteral("Escala Pout"), fresh.powerScale, 1, 6);
  m.voutScale = scale(QStringLiteral("Escala Vout"), fresh.voutScale, 1, 3);
  // Not applied here: onRetardo hands the pending meter values on when the restore ends.
  restore.pendingMeter = m;
  restore.pendingSignalLedMode = scale(QStringLiteral("Valor Signal"), x.signalLedMode, 1, 2);

  ReportOptions& r = x.report;
  // Each report option defaults to its current value. loadAction passes x.report to the host
  // afterwards.
  r.clip = doc.readBool(kReport, QStringLiteral("Clip"), r.clip);
  r.temp = doc.readBool(kReport, QStringLiteral("Temp"), r.temp);
  r.prot = doc.readBool(kReport, QStringLiteral("Prot"), r.prot);
  r.on = doc.readBool(kReport, QStringLiteral("On"), r.on);
  r.umbralesZ = doc.readBool(kReport, QStringLiteral("Umbrales Z"), r.umbralesZ);
  return result;
}

}  // namespace corvane
