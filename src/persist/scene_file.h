// Scene files: the set-up of zones, amplifiers, meters and report options as sections and
// keys, written in a full and a short form and read back into the registry.
#pragma once

#include "core/meter_settings.h"
#include "core/registry.h"
#include "core/report_options.h"
#include "persist/profile_file.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace corvane {

// What a scene holds beside the registry.
struct SceneExtras {
  QString lastFile;  // "ULTIMO ARCHIVO"
  QString alias;     // "ALIAS", full form only
  int windowLeft = 0;
  int windowTop = 0;
  MeterSettings meter;    // "CONFIGURACION VUMETROS", with the signal mode below
  int signalLedMode = 1;  // "Valor Signal"
  ReportOptions report;   // "REPORT"
};

// Values a load reads but does not apply itself: the restore after the load presses the
// buttons and moves the faders through the control actions.
struct SceneRestore {
  struct Channel {
    bool pressedMute = false;
    bool inducedMute = false;
    bool solo = false;
    int faderPosition = 0;  // -35..0
    int attenuation = 0;    // 0..35, the position negated
    bool operator==(const Channel&) const = default;
  };
  struct Amp {
    Channel a;
    Channel b;
    bool operator==(const Amp&) const = default;
  };
  struct ZoneValues {
    int faderPosition = 0;
    bool mute = false;
    bool solo = false;
    bool operator==(const ZoneValues&) const = default;
  };
  std::array<Amp, kMaxAmps + 1> amps{};
  std::array<ZoneValues, kMaxZones + 1> zones{};
  MeterSettings pendingMeter;
  int pendingSignalLedMode = 1;
};

// Section and key names as the files hold them.
namespace scenekeys {
inline const QString kLastFile = QStringLiteral("ULTIMO ARCHIVO");
inline const QString kAlias = QStringLiteral("ALIAS");
inline const QString kName = QStringLiteral("Nombre");
inline const QString kScreen = QStringLiteral("POSICION PANTALLA");
inline const QString kCount = QStringLiteral("NUM_DE_ETAPAS");
inline const QString kTotal = QStringLiteral("Total");
inline const QString kZoneActive = QStringLiteral("ZONAS ACTIVADAS");
inline const QString kZoneName = QStringLiteral("NOMBRE ZONA");
inline const QString kZoneFader = QStringLiteral("POSICION FADER ZONA");
inline const QString kZoneMutePressed = QStringLiteral("MUTE PULSADO ZONA");
inline const QString kZoneSoloPressed = QStringLiteral("SOLO PULSADO ZONA");
inline const QString kZoneMute = QStringLiteral("MUTE ZONA");
inline const QString kZoneSolo = QStringLiteral("SOLO ZONA");
inline const QString kIp = QStringLiteral("IP's");
inline const QString kSerial = QStringLiteral("NUMERO DE SERIE");
inline const QString kModel = QStringLiteral("MODELO");
inline const QString kId = QStringLiteral("ID");
inline const QString kId1 = QStringLiteral("ID1");
inline const QString kId2 = QStringLiteral("ID2");
inline const QString kMains = QStringLiteral("RED");
inline const QString kZone = QStringLiteral("UBICACION ETAPA");
inline const QString kInducedA = QStringLiteral("MUTE INDUCIDO A ACTIVADO");
inline const QString kInducedB = QStringLiteral("MUTE INDUCIDO B ACTIVADO");
inline const QString kPressedA = QStringLiteral("MUTE PULSADO A ACTIVADO");
inline const QString kPressedB = QStringLiteral("MUTE PULSADO B ACTIVADO");
inline const QString kSoloA = QStringLiteral("SOLO A ACTIVADO");
inline const QString kSoloB = QStringLiteral("SOLO B ACTIVADO");
inline const QString kFaderA = QStringLiteral("POSICION FADER A");
inline const QString kFaderB = QStringLiteral("POSICION FADER B");
inline const QString kPower = QStringLiteral("ESTADO ON");
inline const QString kOnLine = QStringLiteral("EN LINEA");
inline const QString kLock = QStringLiteral("LOCK FADERS");
inline const QString kMaxA = QStringLiteral("UMBRAL MAX A");
inline const QString kMaxB = QStringLiteral("UMBRAL MAX B");
inline const QString kMinA = QStringLiteral("UMBRAL MIN A");
inline const QString kMinB = QStringLiteral("UMBRAL MIN B");
inline const QString kBridge = QStringLiteral("VALOR BRIDGE");
inline const QString kMeters = QStringLiteral("CONFIGURACION VUMETROS");
inline const QString kReport = QStringLiteral("REPORT");
}  // namespace scenekeys

// Reals are stored as integers truncated toward zero; NaN and out-of-range values saturate.
int truncatedInt(double v);

// The model number from a "MODELO" text: its 4th character followed by its 1st, read as a
// decimal after leading blanks; nothing when that is not a number.
std::optional<int> modelNumberFromText(const QString& modelText);

// The full form (quick presets): every key, entries in display order.
void writeSceneFull(ProfileDocument& doc, const AmpRegistry& reg, const SceneExtras& extras);
// The short form (File > Save...): identities, zones, faders, mutes and solos, power state.
void writeSceneShort(ProfileDocument& doc, const AmpRegistry& reg, const SceneExtras& extras);

// What an amplifier address in a file may not be besides a unicast address: the
// workstation's own addresses and the network and broadcast addresses of its subnet.
struct LocalAddressRules {
  QStringList ownAddresses;
  QString netmask;
};

// An "IP's" value that a load did not take, with the file line that held it.
struct RefusedAddress {
  int line = 0;
  QString text;
  bool operator==(const RefusedAddress&) const = default;
};

struct SceneReadResult {
  int total = 0;
  std::optional<QString> alias;  // when asked for and present
  std::vector<RefusedAddress> refused;
};

// The address as the registry holds it ("010.077.001.001" becomes "10.77.1.1"), or nothing
// when it is not a unicast address an amplifier can have: unspecified, broadcast, multicast or
// reserved, loopback, one of the workstation's own, or the network or broadcast address of
// the workstation's subnet.
std::optional<QString> amplifierAddress(const QString& text, const LocalAddressRules& local);

// Reads zones, the alias (when `readAlias`), the count and the amplifier entries into the
// registry, values to restore into `restore`, and the meter and report settings: the meter
// values become pending in `restore`, the report options are taken into `extras`. Missing or
// unreadable values keep the defaults; counts, zones and positions are held to the tables.
SceneReadResult readScene(const ProfileDocument& doc, AmpRegistry& reg, SceneRestore& restore,
                          SceneExtras& extras, bool readAlias, const LocalAddressRules& local = {});

}  // namespace corvane
