// Meter modes: the quantity every meter shows, its scales, legends and the range refresh.
#include "monitor/meter_tables.h"
#include "monitor/monitor.h"

#include <algorithm>

namespace corvane {

namespace {

// Top label and bar maximum of one scale of one meter class.
struct LevelCell {
  const char* label;
  int maximum;
};
// A null label keeps the meter's current top text and maximum: applyLevelTable then only resets
// the range with the maximum the meter already has.
inline constexpr LevelCell kUnchanged{nullptr, 0};
// A negative maximum marks a cell whose label and maximum come from a full-scale row.
// applyLevelTable picks the table from the label's first two characters: "38" selects the 38
// table, and anything else selects the 32 table.
inline constexpr LevelCell kTable32{"32", -1};  // from the 32 dB full-scale table
inline constexpr LevelCell kTable38{"38", -1};

// Columns: "Max (V)", "Auto (V)", "Max (dBu)", "Auto (dBu)".
constexpr std::array<std::array<LevelCell, 4>, 25> kLevelTable{{
    {{{"12.8", 252}, kUnchanged, {"24", 24}, {"", 19}}},
    {{{"12.8", 258}, {"4.7", 95}, {"24", 24}, {"16", 16}}},
    {{{"12.8", 258}, {"6.2", 124}, {"24", 24}, {"18", 18}}},
    {{{"12.8", 258}, {"7.1", 143}, {"24", 24}, {"19", 19}}},
    {{{"12.8", 258}, {"8.1", 163}, {"24", 24}, {"20", 20}}},
    {{kTable32, {"2.4", 48}, kTable32, {"10", 10}}},
    {{kTable32, {" 3", 61}, kTable32, {"12", 12}}},
    {{kTable32, {"3.6", 72}, kTable32, {"13", 13}}},
    {{kTable32, {" 4", 81}, kTable32, {"14", 14}}},
    {{kTable38, {"1.1", 23}, kTable38, {" 4", 4}}},
    {{kTable38, {"1.6", 32}, kTable38, {" 6", 6}}},
    {{kTable38, {"1.8", 36}, kTable38, {" 7", 7}}},
    {{kTable38, {" 2", 41}, kTable38, {" 8", 8}}},
    {{{"9.2", 260}, {"4.7", 133}, {"21", 21}, {"18", 18}}},
    {{{"9.2", 260}, {"4.7", 133}, {"21", 21}, {"18", 18}}},
    {{{"9.2", 260}, {"6.2", 174}, {"21", 21}, {"18", 18}}},
    {{{"9.2", 260}, {"6.2", 174}, {"21", 21}, {"18", 18}}},
    {{{"4.6", 130}, {"2.4", 67}, {"16", 16}, {"12", 12}}},
    {{{"4.6", 130}, {"2.4", 67}, {"16", 16}, {"12", 12}}},
    {{{"4.6", 130}, {" 3", 86}, {"16", 16}, {"12", 12}}},
    {{{"4.6", 130}, {" 3", 86}, {"16", 16}, {"12", 12}}},
    {{{"2.3", 65}, {"1.1", 32}, {"12", 12}, {" 6", 6}}},
    {{{"2.3", 65}, {"1.1", 32}, {"12", 12}, {" 6", 6}}},
    {{{"2.3", 65}, {"1.6", 44}, {"12", 12}, {" 6", 6}}},
    {{{"2.3", 65}, {"1.6", 44}, {"12", 12}, {" 6", 6}}},
}};

// One fixed current scale. The bridged label is shown when the amplifier is bridged, and the
// maximum is indexed by model minus one.
struct ScaleRow {
  const char* label;
  const char* bridgedLabel;
  std::array<int, kModelCount> maximum;  // by model 1..8
};

// Current scales 3..6 (70, 60, 50, 40 A); maxima in raw current steps.
constexpr std::array<ScaleRow, 4> kCurrentFixed{{
    {"70", "140", {355, 355, 305, 305, 711, 711, 533, 427}},
    {"60", "120", {305, 305, 261, 261, 609, 609, 457, 366}},
    {"50", "100", {254, 254, 218, 218, 508, 508, 381, 305}},
    {"40", "80", {203, 203, 174, 174, 406, 406, 305, 244}},
}};
// Auto current labels by model. The bridged labels are doubled, but the bridged maximum stays
// kCurrentAutoMax.
constexpr std::array<const char*, kModelCount> kCurrentAutoLabel{"20", "40", "60", "60",
                                                                 "25", "25", "40", "40"};
constexpr std::array<const char*, kModelCount> kCurrentAutoBridged{"40", "80", "120", "120",
                                                                   "50", "50", "80",  "80"};
constexpr std::array<int, kModelCount> kCurrentAutoMax{102, 203, 261, 261, 254, 254, 305, 244};

// One power scale. applyPowerTable takes the bridged label and the bridged maximum together when
// the amplifier is bridged.
struct PowerCell {
  const char* label;
  const char* bridgedLabel;
  int maximum;
  int bridgedMaximum;
};
// Used while powerScale is 1 or 2, indexed by model minus one.
constexpr std::array<PowerCell, kModelCount> kPowerAuto{{
    {"3k5", "7k0", 3500, 3500},
    {"4k5", "9k0", 4500, 4500},
    {"7k2", "14k4", 7200, 7200},
    {"9k8", "19k6", 9800, 9800},
    {"2k", "4k0", 2000, 2000},
    {"2k5", "5k0", 2500, 2500},
    {"3k5", "7k0", 3500, 3500},
    {"4k5", "9k0", 4500, 4500},
}};
// Power scales 3..6. A bridged "5.0k W" shows the bridged 3.5k W figures: there is no doubled
// 5 kW label.
constexpr std::array<PowerCell, 4> kPowerFixed{{
    {"9k8", "19k6", 9800, 9800},
    {"7k2", "14k4", 7200, 7200},
    {"5k", "7k0", 5000, 3500},
    {"3k5", "7k0", 3500, 3500},
}};

// Mode 6 and any unknown mode give an empty name. meterMenu never offers mode 6.
const char* quantityName(int mode) {
  switch (mode) {
    case 1:
      return "Vpre";
    case 2:
      return "Vpost";
    case 3:
      return "Vout";
    case 4:
      return "Temp";
    case 5:
      return "Pout";
    case 7:
      return "Iout";
    case 8:
      return "Mains";
    default:
      return "";
  }
}

// Vout scale 2 gives -30 and scale 3 gives -12. Scale 1, like any other value, gives -40.
// voutMinimum is numerically twice the bottom label, so -40 gives -80.
const char* voutScaleBox(int scale) { return scale == 2 ? "0,-30" : scale == 3 ? "0,-12" : "0,-40"; }
const char* voutBottom(int scale) { return scale == 2 ? "-30" : scale == 3 ? "-12" : "-40"; }
int voutMinimum(int scale) { return scale == 2 ? -60 : scale == 3 ? -24 : -80; }

// Level scales 1 and 2 are volts and 3 and 4 are dBu. Odd scales are "Max" and even scales are
// "Auto".
bool isVoltScale(int levelScale) { return levelScale <= 2; }

}  // namespace

// Rebuilds the legend of zone z from meterMode and the stored scales. scaleVisible is set true
// first, so only Temp and Mains hide the scale; unknown modes change only the quantity name.
void Monitor::setLegend(int z) {
  const int mode = settings.meterMode;
  looks_.updateZone(z, [&](ZoneStripLook& l) {
    MeterLegendLook& g = l.legend;
    g.quantity = QString::fromLatin1(quantityName(mode));
    g.scaleVisible = true;
    switch (mode) {
      case 1:
      case 2:
        g.unit = isVoltScale(settings.levelScale) ? QStringLiteral("( V )") : QStringLiteral("(dBu)");
        g.scale = settings.levelScale == 1 || settings.levelScale == 3 ? QStringLiteral("Max")
                                                                       : QStringLiteral("Auto");
        break;
      case 3:
        g.unit = QStringLiteral(" (dB)");
        g.scale = QString::fromLatin1(voutScaleBox(settings.voutScale));
        break;
      case 4:
        g.unit = QStringLiteral("(%)");
        g.scaleVisible = false;
        break;
      case 5:
        g.unit = QStringLiteral("( W )");
        g.scale = settings.powerScale <= 2 ? QStringLiteral("Auto") : QStringLiteral("Fix ");
        break;
      case 7:
        g.unit = QStringLiteral("( A )");
        g.scale = settings.currentScale <= 2 ? QStringLiteral("Auto") : QStringLiteral("Fix ");
        break;
      case 8:
        g.unit = QStringLiteral("( V )");
        g.scaleVisible = false;
        break;
      default:
        break;
    }
  });
}

void Monitor::setRange(int p, double minimum, double maximum) {
  const double section = minimum + truncToInt(0.8 * (maximum - minimum));
  editLook(p, [&](AmpBlockLook& l) {
    for (MeterLook* m : {&l.a.meter, &l.b.meter}) {
      m->minimum = minimum;
      m->maximum = maximum;
      m->sectionEnd = section;
    }
  });
}

// Redraws the last values that setMeter stored, so a meter whose range was just changed keeps
// showing its reading.
void Monitor::putStoredValuesBack(int p) {
  const MonitorState& m = reg_.amp(p).monitor;
  editLook(p, [&](AmpBlockLook& l) {
    l.a.meter.value = m.meterValueA;
    l.b.meter.value = m.meterValueB;
  });
}

// Sets the base range and labels of a mode. A null top string leaves the top text alone: Power and
// Current get their top labels from their tables in refreshAmp. Level modes get only the range
// here, and applyLevelTable sets their labels.
void Monitor::applyModeRange(int p) {
  auto labels = [&](const QString& top, const QString& bottom) {
    editLook(p, [&](AmpBlockLook& l) {
      if (!top.isNull()) l.meterTop.text = top;
      l.meterBottom.text = bottom;
    });
  };
  switch (settings.meterMode) {
    case 1:
    case 2:
      setRange(p, 0, 255);
      break;
    case 3:
      setRange(p, voutMinimum(settings.voutScale), 0);
      labels(QStringLiteral(" 0 "), QString::fromLatin1(voutBottom(settings.voutScale)));
      break;
    case 4:
      setRange(p, 0, 230);
      labels(QStringLiteral("100"), QStringLiteral("0"));
      break;
    case 5:
    case 7:
      setRange(p, 0, 255);
      labels(QString(), QStringLiteral(" 0"));
      break;
    case 8:
      if (reg_.amp(p).monitor.mainsRegion == 1) {
        setRange(p, 200, 260);
        labels(QStringLiteral("130"), QStringLiteral("100"));
      } else {
        setRange(p, 200, 250);
        labels(QStringLiteral("250"), QStringLiteral("200"));
      }
      break;
    default:
      break;
  }
}

// Invalid modes are ignored. The telemetry request is stored before the per-amplifier loop,
// because sendTelemetryRequest runs inside that loop for each displayed amplifier.
void Monitor::selectMeterMode(int mode) {
  if (!validMeterMode(mode)) return;
  settings.meterMode = mode;
  settings.telemetryRequest = telemetryRequestFor(mode);
  forEachActiveZone([this](int z) { setLegend(z); });
  forEachDisplayed([this](int p) {
    applyModeRange(p);
    putStoredValuesBack(p);
    sendTelemetryRequest(p);
  });
  // refreshAmp has no case for Temp or Mains, so for them the timer is stopped and no scale
  // refresh follows.
  if (mode == int(MeterMode::Temp) || mode == int(MeterMode::Mains)) {
    timers_.stop(TimerId::TimerMax_Vum);
  } else {
    timers_.start(TimerId::TimerMax_Vum);
    refreshMeterScales();
  }
}

// Out-of-range values return with no setting changed.
void Monitor::selectScale(ScaleKind kind, int value) {
  switch (kind) {
    case ScaleKind::Level: {
      if (value < 1 || value > 4) return;
      settings.levelScale = value;
      forEachActiveZone([&](int z) {
        looks_.updateZone(z, [&](ZoneStripLook& l) {
          l.legend.scale = value == 1 || value == 3 ? QStringLiteral("Max") : QStringLiteral("Auto");
          l.legend.unit = isVoltScale(value) ? QStringLiteral("( V )") : QStringLiteral("(dBu)");
        });
      });
      // Auto scales stop here and leave the range to the next refresh. Max scales get a range
      // chosen from the gain class alone.
      if (value == 2 || value == 4) return;
      // A provisional range by gain class until the next refresh computes the exact one.
      forEachDisplayed([&](int p) {
        const int gain = reg_.amp(p).monitor.gainClass;
        const bool volts = value == 1;
        const char* top = nullptr;
        int maximum = 0;
        // For example, gain 38 on volts gives 0..63 with the top label "3.2", and on dBu gives
        // -21..15 with "12". Any gain class other than 26 or 38 uses the middle set.
        if (gain == 26) {
          top = volts ? "12.8" : "24";
          maximum = volts ? 252 : 27;
        } else if (gain == 38) {
          top = volts ? "3.2" : "12";
          maximum = volts ? 63 : 15;
        } else {
          top = volts ? "6.4" : "18";
          maximum = volts ? 126 : 21;
        }
        const int minimum = volts ? 0 : -21;
        setRange(p, minimum, maximum);
        editLook(p, [&](AmpBlockLook& l) {
          l.meterTop.text = QString::fromLatin1(top);
          l.meterBottom.text = QString::number(minimum);
        });
        putStoredValuesBack(p);
      });
      return;
    }
    case ScaleKind::Vout:
      if (value < 1 || value > 3) return;
      settings.voutScale = value;
      forEachActiveZone([&](int z) {
        looks_.updateZone(
            z, [&](ZoneStripLook& l) { l.legend.scale = QString::fromLatin1(voutScaleBox(value)); });
      });
      forEachDisplayed([&](int p) {
        // Only the floor changes; the current maximum is kept.
        setRange(p, voutMinimum(value), look(p).a.meter.maximum);
        editLook(p, [&](AmpBlockLook& l) { l.meterBottom.text = QString::fromLatin1(voutBottom(value)); });
      });
      return;
    case ScaleKind::Current:
    case ScaleKind::Power: {
      if (value < 1 || value > 6) return;
      const bool current = kind == ScaleKind::Current;
      (current ? settings.currentScale : settings.powerScale) = value;
      forEachActiveZone([&](int z) {
        looks_.updateZone(z, [&](ZoneStripLook& l) {
          l.legend.scale = value <= 2 ? QStringLiteral("Auto") : QStringLiteral("Fix ");
          l.legend.quantity = current ? QStringLiteral("Iout") : QStringLiteral("Pout");
          l.legend.unit = current ? QStringLiteral("( A )") : QStringLiteral("( W )");
        });
      });
      return;
    }
  }
}

// Row of kLevelTable. Models 1-4 add 0, 4 or 8 for gain 26, 32 or 38, and models 5-8 add 8, 12 or
// 16. For example, model 3 at gain 32 is row 7, and model 6 at gain 38 is row 22. An unknown gain
// class gives row 0. A known class with no model keeps the stored row.
int Monitor::meterClass(int p) const {
  const MonitorState& m = reg_.amp(p).monitor;
  const bool low = m.model >= 1 && m.model <= 4;
  const bool high = m.model >= 5 && m.model <= 8;
  int offsetLow = 0;
  int offsetHigh = 0;
  switch (m.gainClass) {
    case 26:
      offsetLow = 0;
      offsetHigh = 8;
      break;
    case 32:
      offsetLow = 4;
      offsetHigh = 12;
      break;
    case 38:
      offsetLow = 8;
      offsetHigh = 16;
      break;
    default:
      return 0;
  }
  if (low) return m.model + offsetLow;
  if (high) return m.model + offsetHigh;
  return m.meterClass;  // no model: the class stays
}

void Monitor::applyLevelTable(int p) {
  MonitorState& m = reg_.amp(p).monitor;
  m.meterClass = meterClass(p);
  // The clamps keep the .at() lookups inside the 25×4 table even if the settings are out of range.
  const int scale = std::clamp(settings.levelScale, 1, 4);
  const LevelCell& cell =
      kLevelTable.at(std::size_t(std::clamp(m.meterClass, 0, 24))).at(std::size_t(scale - 1));
  const bool volts = isVoltScale(scale);
  const int minimum = volts ? 0 : -21;

  QString top;
  int maximum = int(look(p).a.meter.maximum);
  // Full-scale cell. For example, model 2 at gain 32 on "Max (V)" is row 6, which is kTable32. The
  // smaller attenuation code picks a row, whose volts text and raw value become the top label and
  // the maximum. On dBu, row.dbu serves as both.
  if (cell.maximum < 0) {
    const int gain = cell.label[0] == '3' && cell.label[1] == '8' ? 38 : 32;
    const FullScaleRow& row = fullScaleRow(gain, fullScaleIndex(gain, m.reportedAttA, m.reportedAttB));
    top = volts ? QString::fromLatin1(row.volts) : QString::number(row.dbu);
    maximum = volts ? row.raw : row.dbu;
  } else if (cell.label != nullptr) {
    top = QString::fromLatin1(cell.label);
    maximum = cell.maximum;
  }
  setRange(p, minimum, maximum);
  editLook(p, [&](AmpBlockLook& l) {
    if (cell.label != nullptr) l.meterTop.text = top;
    l.meterBottom.text = QString::number(minimum);
  });
  const ControlState& c = reg_.amp(p).control;
  // Stored values are redrawn only for an active amplifier that is not in its power-on settling.
  if (c.ampActive && !c.powerOnSettling) putStoredValuesBack(p);
}

// Auto scales (1-2) index by model. Fixed scales (3-6) pick a row, then the model. For example,
// model 5 on scale 4 gives a maximum of 609 with the label "60", or "120" when bridged. An invalid
// model leaves the range refreshAmp set.
void Monitor::applyCurrentTable(int p) {
  const MonitorState& m = reg_.amp(p).monitor;
  if (!validModel(m.model)) return;
  const bool bridged = reg_.amp(p).control.bridged;
  const auto i = std::size_t(m.model - 1);
  const char* label = nullptr;
  int maximum = 0;
  if (settings.currentScale <= 2) {
    label = bridged ? kCurrentAutoBridged.at(i) : kCurrentAutoLabel.at(i);
    maximum = kCurrentAutoMax.at(i);
  } else {
    const ScaleRow& row = kCurrentFixed.at(std::size_t(std::clamp(settings.currentScale, 3, 6) - 3));
    label = bridged ? row.bridgedLabel : row.label;
    maximum = row.maximum.at(i);
  }
  setRange(p, 0, maximum);
  editLook(p, [&](AmpBlockLook& l) { l.meterTop.text = QString::fromLatin1(label); });
}

void Monitor::applyPowerTable(int p) {
  const MonitorState& m = reg_.amp(p).monitor;
  if (!validModel(m.model)) return;
  const bool bridged = reg_.amp(p).control.bridged;
  // For example, powerScale 5 ("5.0k W") when bridged gives a maximum of 3500 and the label "7k0",
  // since that row has no doubled 5k figure.
  const PowerCell& cell = settings.powerScale <= 2
                              ? kPowerAuto.at(std::size_t(m.model - 1))
                              : kPowerFixed.at(std::size_t(std::clamp(settings.powerScale, 3, 6) - 3));
  setRange(p, 0, bridged ? cell.bridgedMaximum : cell.maximum);
  editLook(p, [&](AmpBlockLook& l) {
    l.meterTop.text = QString::fromLatin1(bridged ? cell.bridgedLabel : cell.label);
  });
}

// Vout keeps its floor and pins the maximum to 0. Power and Current first reset the bottom label
// and floor to 0 while keeping the maximum, then their table overrides the maximum and the top
// label. Temp, Mains and unknown modes are left untouched.
void Monitor::refreshAmp(int p) {
  switch (settings.meterMode) {
    case 1:
    case 2:
      applyLevelTable(p);
      break;
    case 3:
      setRange(p, look(p).a.meter.minimum, 0);
      break;
    case 5:
      editLook(p, [](AmpBlockLook& l) { l.meterBottom.text = QStringLiteral(" 0"); });
      setRange(p, 0, look(p).a.meter.maximum);
      putStoredValuesBack(p);
      applyPowerTable(p);
      break;
    case 7:
      editLook(p, [](AmpBlockLook& l) { l.meterBottom.text = QStringLiteral(" 0"); });
      setRange(p, 0, look(p).a.meter.maximum);
      applyCurrentTable(p);
      break;
    default:
      break;
  }
}

// Thresholds are updated once, after every displayed amplifier has its new range.
void Monitor::refreshMeterScales() {
  forEachDisplayed([this](int p) { refreshAmp(p); });
  updateSignalThresholds();
}

// Any value other than 2 becomes 1.
void Monitor::selectSignalLedMode(int mode) {
  mode = mode == 2 ? 2 : 1;
  reg_.signalLedMode = mode;
  forEachActiveZone([&](int z) {
    looks_.updateZone(z, [&](ZoneStripLook& l) {
      l.legend.signal = mode == 2 ? QStringLiteral("Vpost") : QStringLiteral("Vpre");
      l.legend.signalArrows = mode;
    });
  });
}

// Falls back to Vout when the stored mode is invalid. The arrow mode comes from the legend of the
// first active zone in 1..kMaxZones, or from the registry when no zone is active.
void Monitor::reapplyMeterMode() {
  selectMeterMode(validMeterMode(settings.meterMode) ? settings.meterMode : int(MeterMode::Vout));
  int arrows = reg_.signalLedMode;
  for (int z = 1; z <= kMaxZones; ++z) {
    if (reg_.zone(z).zoneActive) {
      arrows = looks_.zone(z).legend.signalArrows;
      break;
    }
  }
  selectSignalLedMode(arrows);
  if (hooks.closeUpdatingNotice) hooks.closeUpdatingNotice();
}

// Scales are copied without checks. If the scene's mode is invalid, they stay stored without any
// redraw.
void Monitor::applySceneMeterSettings(const MeterSettings& scene, int sceneSignalLedMode) {
  settings.levelScale = scene.levelScale;
  settings.currentScale = scene.currentScale;
  settings.powerScale = scene.powerScale;
  settings.voutScale = scene.voutScale;
  if (sceneSignalLedMode != reg_.signalLedMode) selectSignalLedMode(sceneSignalLedMode);
  if (validMeterMode(scene.meterMode)) selectMeterMode(scene.meterMode);
  timers_.start(TimerId::TimerMax_Vum);
}

// Entries list the modes in menu order. The value is the mode number, and an entry is checked when
// it is the current mode.
QList<MenuEntry> Monitor::meterMenu() const {
  QList<MenuEntry> out;
  for (int mode : {1, 2, 3, 7, 5, 4, 8}) {
    out.append({QString::fromLatin1(quantityName(mode)), mode, settings.meterMode == mode, false});
  }
  return out;
}

// For Power and Current, "Auto" carries value 2 and "Fix" carries 0 as a header. The four fixed
// entries 3-6 are the only ones with the last field set to true. The Vout captions follow
// voutScale 1..3, matching voutScaleBox.
QList<MenuEntry> Monitor::scaleMenu() const {
  QList<MenuEntry> out;
  switch (settings.meterMode) {
    case 1:
    case 2: {
      const char* captions[] = {"Max (V)", "Auto (V)", "Max (dBu)", "Auto (dBu)"};
      for (int v = 1; v <= 4; ++v) {
        out.append({QString::fromLatin1(captions[v - 1]), v, settings.levelScale == v, false});
      }
      break;
    }
    case 3: {
      const char* captions[] = {"0,-40 dB", "0,-30 dB", "0,-12 dB"};
      for (int v = 1; v <= 3; ++v)
        out.append({QString::fromLatin1(captions[v - 1]), v, settings.voutScale == v, false});
      break;
    }
    case 5:
    case 7: {
      const bool current = settings.meterMode == 7;
      const int scale = current ? settings.currentScale : settings.powerScale;
      const char* fixed[] = {"9.8k W", "7.2k W", "5.0k W", "3.5k W"};
      const char* fixedCurrent[] = {"70 A", "60 A", "50 A", "40 A"};
      out.append({QStringLiteral("Auto"), 2, scale <= 2, false});
      out.append({QStringLiteral("Fix"), 0, scale >= 3, false});
      for (int v = 3; v <= 6; ++v) {
        out.append({QString::fromLatin1(current ? fixedCurrent[v - 3] : fixed[v - 3]), v, scale == v, true});
      }
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace corvane
