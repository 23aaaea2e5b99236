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

constexpr int kFaderBottom = -35;
// Field widths of the registry texts; longer texts from a file are cut to them.
constexpr int kAddressWidth = 15;
constexpr int kIdWidth = 10;
constexpr int kSerialWidth = 8;

QString key(int n) { return QString::number(n); }

QString fixedWidth(const QString& s, int width) {
  return s.left(width).leftJustified(width, QLatin1Char(' '));
}

// Position shown at display place k, or k itself when the display order is not set there.
int positionAt(const AmpRegistry& reg, int k) {
  const int p = reg.displayOrder.at(std::size_t(k));
  return AmpRegistry::validPosition(p) ? p : k;
}

QString scanAddressOf(const AmpRegistry& reg, int p) { return reg.scanAddresses.at(std::size_t(p - 1)); }

void writeHead(ProfileDocument& doc, const SceneExtras& x, bool full) {
  doc.writeString(kLastFile, kName, x.lastFile);
  if (full) doc.writeString(kAlias, kName, x.alias);
  doc.writeInt(kScreen, QStringLiteral("Left"), x.windowLeft);
  doc.writeInt(kScreen, QStringLiteral("Top"), x.windowTop);
}

void writeZones(ProfileDocument& doc, const AmpRegistry& reg) {
  for (int z = 1; z <= kMaxZones; ++z) {
    const Zone& zone = reg.zone(z);
    doc.writeBool(kZoneActive, key(z), zone.zoneActive);
    doc.writeString(kZoneName, key(z), zone.zoneName);
    doc.writeInt(kZoneFader, key(z), truncatedInt(zone.faderPosition));
    doc.writeBool(kZoneMutePressed, key(z), zone.zoneMute);
    doc.writeBool(kZoneSoloPressed, key(z), zone.zoneSolo);
  }
}

void writeZoneMuteSolo(ProfileDocument& doc, const AmpRegistry& reg) {
  for (int z = 1; z <= kMaxZones; ++z) {
    const Zone& zone = reg.zone(z);
    if (!zone.zoneActive) continue;
    doc.writeBool(kZoneMute, key(z), zone.zoneMute);
    doc.writeBool(kZoneSolo, key(z), zone.zoneSolo);
  }
}

void writeIdentity(ProfileDocument& doc, const AmpRegistry& reg, int k, int p) {
  const AmpRecord& a = reg.amp(p);
  doc.writeString(kIp, key(k), scanAddressOf(reg, p));
  doc.writeString(kSerial, key(k), a.serialNumber);
  doc.writeString(kModel, key(k), a.modelText);
  doc.writeString(kId, key(k), a.id);
  doc.writeString(kId1, key(k), a.id1);
  doc.writeString(kId2, key(k), a.id2);
}

void writeMutesAndFaders(ProfileDocument& doc, const ControlState& c, int k) {
  doc.writeBool(kInducedA, key(k), c.a.inducedMute);
  doc.writeBool(kInducedB, key(k), c.b.inducedMute);
  doc.writeBool(kPressedA, key(k), c.a.pressedMute);
  doc.writeBool(kPressedB, key(k), c.b.pressedMute);
  doc.writeBool(kSoloA, key(k), c.a.solo);
  doc.writeBool(kSoloB, key(k), c.b.solo);
  doc.writeInt(kFaderA, key(k), truncatedInt(c.a.faderPosition));
  doc.writeInt(kFaderB, key(k), truncatedInt(c.b.faderPosition));
}

}  // namespace

int truncatedInt(double v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(v);
  if (t <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (t >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return int(t);
}

std::optional<int> modelNumberFromText(const QString& modelText) {
  if (modelText.size() < 4) return std::nullopt;
  QString digits = QString(modelText.at(3)) + modelText.at(0);
  while (digits.startsWith(QLatin1Char(' '))) digits.remove(0, 1);
  bool ok = false;
  const int n = digits.toInt(&ok, 10);
  if (!ok || digits.isEmpty() || !digits.at(digits.size() - 1).isDigit()) return std::nullopt;
  return n;
}

void writeSceneFull(ProfileDocument& doc, const AmpRegistry& reg, const SceneExtras& x) {
  writeHead(doc, x, true);
  const int total = std::clamp(reg.displayCount, 0, kMaxAmps);
  doc.writeString(kCount, kTotal, QString::number(total));
  writeZones(doc, reg);
  writeZoneMuteSolo(doc, reg);
  for (int k = 1; k <= total; ++k) {
    const int p = positionAt(reg, k);
    const AmpRecord& a = reg.amp(p);
    const ControlState& c = a.control;
    writeIdentity(doc, reg, k, p);
    doc.writeInt(kMains, key(k), a.monitor.mainsRegion);
    doc.writeInt(kZone, key(k), c.zone);
    writeMutesAndFaders(doc, c, k);
    doc.writeBool(kOnLine, key(k), c.onLine);
    doc.writeInt(kZone, key(k), c.zone);
    doc.writeBool(kLock, key(k), c.faderLock);
    doc.writeInt(kMaxA, key(k), truncatedInt(c.a.thresholdMax));
    doc.writeInt(kMaxB, key(k), truncatedInt(c.b.thresholdMax));
    doc.writeInt(kMinA, key(k), truncatedInt(c.a.thresholdMin));
    doc.writeInt(kMinB, key(k), truncatedInt(c.b.thresholdMin));
    doc.writeInt(kBridge, key(k), c.bridged ? 1 : 0);
  }
  const MeterSettings& m = x.meter;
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

void writeSceneShort(ProfileDocument& doc, const AmpRegistry& reg, const SceneExtras& x) {
  writeHead(doc, x, false);
  const int total = std::clamp(reg.ampCount, 0, kMaxAmps);
  doc.writeString(kCount, kTotal, QString::number(total));
  writeZones(doc, reg);
  for (int p = 1; p <= total; ++p) {
    const ControlState& c = reg.amp(p).control;
    writeIdentity(doc, reg, p, p);
    doc.writeInt(kZone, key(p), c.zone);
    writeMutesAndFaders(doc, c, p);
    doc.writeBool(kPower, key(p), c.powerOn);
    doc.writeInt(kZone, key(p), c.zone);
  }
  writeZoneMuteSolo(doc, reg);
}

std::optional<QString> amplifierAddress(const QString& text, const LocalAddressRules& local) {
  const auto a = parseDottedQuad(text);
  if (!a) return std::nullopt;
  const quint32 first = *a >> 24;
  // 0.x (unspecified), 127.x (loopback), 224.x and above (multicast, reserved, broadcast).
  if (first == 0 || first == 127 || first >= 224) return std::nullopt;
  const auto mask = parseDottedQuad(local.netmask);
  for (const QString& own : local.ownAddresses) {
    const auto o = parseDottedQuad(own);
    if (!o) continue;
    if (*o == *a) return std::nullopt;
    // Network and broadcast addresses of the subnet; a /31 or /32 has neither.
    if (mask && *mask != 0 && (~*mask) > 1 && (*o & *mask) == (*a & *mask)) {
      const quint32 host = *a & ~*mask;
      if (host == 0 || host == ~*mask) return std::nullopt;
    }
  }
  return dottedQuad(*a);
}

SceneReadResult readScene(const ProfileDocument& doc, AmpRegistry& reg, SceneRestore& restore, SceneExtras& x,
                          bool readAlias, const LocalAddressRules& local) {
  SceneReadResult result;
  for (int z = 1; z <= kMaxZones; ++z) {
    Zone& zone = reg.zone(z);
    zone.zoneActive = doc.readBool(kZoneActive, key(z), false);
    zone.zoneName = doc.readString(kZoneName, key(z), zone.zoneName);
    SceneRestore::ZoneValues& r = restore.zones.at(std::size_t(z));
    r.faderPosition = std::clamp(doc.readInt(kZoneFader, key(z), 0), kFaderBottom, 0);
    r.mute = doc.readBool(kZoneMutePressed, key(z), false);
    r.solo = doc.readBool(kZoneSoloPressed, key(z), false);
  }
  if (readAlias) result.alias = doc.value(kAlias, kName);

  const int total = std::clamp(doc.readInt(kCount, kTotal, reg.ampCount), 0, kMaxAmps);
  result.total = total;
  reg.ampCount = total;
  reg.displayCount = total;
  reg.scanCount = total;

  for (int v = 1; v <= total; ++v) {
    AmpRecord& a = reg.amp(v);
    ControlState& c = a.control;
    reg.displayOrder.at(std::size_t(v)) = v;
    const int zone = doc.readInt(kZone, key(v), 0);
    c.zone = AmpRegistry::validZone(zone) ? zone : 0;

    QString address(kAddressWidth, QLatin1Char(' '));
    if (const auto text = doc.value(kIp, key(v))) {
      if (const auto taken = amplifierAddress(*text, local)) {
        address = *taken;
      } else if (!text->trimmed().isEmpty()) {
        result.refused.push_back({doc.lineOf(kIp, key(v)), text->trimmed()});
      }
    }
    reg.scanAddresses.at(std::size_t(v - 1)) = address;
    a.ipAddress = address;
    const int mains = doc.readInt(kMains, key(v), 2);
    a.monitor.mainsRegion = (mains == 1 || mains == 2) ? mains : 2;

    const QString serial =
        doc.readString(kSerial, key(v), QString(kSerialWidth, QLatin1Char(' '))).left(kSerialWidth);
    a.serialNumber = serial;
    QString model = doc.readString(kModel, key(v), QString()).left(kSerialWidth);
    if (model.size() == 3) model += QLatin1Char(' ');
    a.modelText = model;
    a.serialField = fixedWidth(serial, kSerialWidth) + fixedWidth(model, kSerialWidth);
    if (const auto n = modelNumberFromText(model); n && *n >= 1 && *n <= 8) a.monitor.model = *n;

    const QString blankId(kIdWidth, QLatin1Char(' '));
    a.id = doc.readString(kId, key(v), blankId).left(kIdWidth);
    a.id1 = doc.readString(kId1, key(v), blankId).left(kIdWidth);
    a.id2 = doc.readString(kId2, key(v), blankId).left(kIdWidth);

    SceneRestore::Amp& r = restore.amps.at(std::size_t(v));
    r.a.inducedMute = doc.readBool(kInducedA, key(v), false);
    r.b.inducedMute = doc.readBool(kInducedB, key(v), false);
    r.a.pressedMute = doc.readBool(kPressedA, key(v), false);
    r.b.pressedMute = doc.readBool(kPressedB, key(v), false);
    r.a.solo = doc.readBool(kSoloA, key(v), false);
    r.b.solo = doc.readBool(kSoloB, key(v), false);
    r.a.faderPosition = std::clamp(doc.readInt(kFaderA, key(v), 0), kFaderBottom, 0);
    r.b.faderPosition = std::clamp(doc.readInt(kFaderB, key(v), 0), kFaderBottom, 0);
    r.a.attenuation = -r.a.faderPosition;
    r.b.attenuation = -r.b.faderPosition;
    c.onLine = doc.readBool(kOnLine, key(v), true);
    c.faderLock = doc.readBool(kLock, key(v), false);
    c.a.thresholdMax = float(doc.readInt(kMaxA, key(v), truncatedInt(c.a.thresholdMax)));
    c.b.thresholdMax = float(doc.readInt(kMaxB, key(v), truncatedInt(c.b.thresholdMax)));
    c.a.thresholdMin = float(doc.readInt(kMinA, key(v), truncatedInt(c.a.thresholdMin)));
    c.b.thresholdMin = float(doc.readInt(kMinB, key(v), truncatedInt(c.b.thresholdMin)));
    c.bridged = doc.readInt(kBridge, key(v), 0) == 1;
  }

  // The scales start again from their initial values; mode and signal mode default to now.
  MeterSettings m = x.meter;
  const MeterSettings fresh;
  const auto scale = [&doc](const QString& k, int fallback, int lo, int hi) {
    const int v = doc.readInt(kMeters, k, fallback);
    return (v >= lo && v <= hi) ? v : fallback;
  };
  const int mode = doc.readInt(kMeters, QStringLiteral("Valor Vumetro"), x.meter.meterMode);
  m.meterMode = validMeterMode(mode) ? mode : x.meter.meterMode;
  m.levelScale = scale(QStringLiteral("Escala Vpre"), fresh.levelScale, 1, 4);
  m.currentScale = scale(QStringLiteral("Escala Iout"), fresh.currentScale, 1, 6);
  m.powerScale = scale(QStringLiteral("Escala Pout"), fresh.powerScale, 1, 6);
  m.voutScale = scale(QStringLiteral("Escala Vout"), fresh.voutScale, 1, 3);
  restore.pendingMeter = m;
  restore.pendingSignalLedMode = scale(QStringLiteral("Valor Signal"), x.signalLedMode, 1, 2);

  ReportOptions& r = x.report;
  r.clip = doc.readBool(kReport, QStringLiteral("Clip"), r.clip);
  r.temp = doc.readBool(kReport, QStringLiteral("Temp"), r.temp);
  r.prot = doc.readBool(kReport, QStringLiteral("Prot"), r.prot);
  r.on = doc.readBool(kReport, QStringLiteral("On"), r.on);
  r.umbralesZ = doc.readBool(kReport, QStringLiteral("Umbrales Z"), r.umbralesZ);
  return result;
}

}  // namespace corvane
