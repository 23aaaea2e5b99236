// What the control subsystem works with: the registry, the link, the timers, the looks, the
// trace and the report, and the few actions of other subsystems it asks for.
#pragma once

#include "core/looks.h"
#include "core/operating_mode.h"
#include "core/prompts.h"
#include "core/registry.h"
#include "core/timers.h"
#include "core/trace.h"
#include "history/measurement_history.h"
#include "link/link.h"
#include "report/event_report.h"

#include <QChar>

#include <algorithm>

#include <functional>

namespace corvane {

// Actions owned by monitoring, the link, persistence and the window. Each one is optional:
// an unset hook does nothing (or answers the default shown).
struct ControlHooks {
  std::function<void(int position)> showSwitchedOff;       // indicators to the switched-off look
  std::function<void(int position)> startReconnection;     // claim a lost amplifier again
  std::function<void(int position)> sendTelemetryRequest;  // the request of its mode, five times
  std::function<void(int position)> restartGainEstimate;   // after every SetAttenuation
  std::function<void(int zone)> bringZoneToFront;          // show the zone's page
  // A zone strip's name chosen: the window shows the zone's page, moves its tree there and asks
  // the telemetry of the page shown. Unset: the telemetry is asked by the zone control.
  std::function<void(int zone)> zoneSelected;
  std::function<void(int position)> selectAmplifier;  // highlight its model panel
  std::function<void()> restartUpdatingHoldOff;       // the "Updating" notice's timer
  std::function<void()> closeUpdatingNotice;
  std::function<bool()> sceneLoading;      // default false
  std::function<bool()> meterModeIsMains;  // default false
  std::function<void()> rebuildWindow;     // blocks, tree and strips again
  // The delete-amplifier dialog; true on "OK". Unset: the question goes through the prompts.
  std::function<bool()> confirmDeleteAmplifier;
};

struct ControlContext {
  AmpRegistry& reg;
  Link& link;
  TimerService& timers;
  LookBoard& looks;
  DiagnosticTrace& trace;
  EventReport& report;
  Prompts& prompts;
  const OperatingMode& mode;
  ControlHooks hooks;
  QChar decimalSeparator = QLatin1Char('.');
  MeasurementHistory* history = nullptr;  // operator actions and load judgements; none when null

  void noteAction(int p, int channel, const QString& what) {
    if (history) history->operatorAction(p, channel, what);
  }

  ControlState& ctl(int p) { return reg.amp(p).control; }
  MonitorState& mon(int p) { return reg.amp(p).monitor; }
  // The zone record of an amplifier; zone numbers outside 0..18 fall back to zone 0.
  Zone& zoneOf(int p) {
    const int z = reg.amp(p).control.zone;
    return reg.zone(AmpRegistry::validZone(z) ? z : 0);
  }
  [[nodiscard]] int ampCount() const { return std::clamp(reg.ampCount, 0, kMaxAmps); }
  [[nodiscard]] bool manager() const { return mayAdjust(mode); }
  [[nodiscard]] bool operate() const { return mayOperate(mode); }
};

}  // namespace corvane
