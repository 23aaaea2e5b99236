// Monitoring: telemetry requests and decoding, meter quantities, meter modes and scales,
// indicator looks and the supervision of every amplifier's connection.
#pragma once

#include "core/looks.h"
#include "core/meter_settings.h"
#include "core/registry.h"
#include "core/timers.h"
#include "history/measurement_history.h"
#include "link/frames/frames.h"
#include "link/link.h"
#include "report/event_report.h"

#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <functional>

namespace corvane {

// The request selector that goes with a meter mode, and the command a selector asks for.
[[nodiscard]] int telemetryRequestFor(int meterMode);
[[nodiscard]] frames::Command fullRequestCommand(int telemetryRequest);

// One entry of a popup menu as data.
struct MenuEntry {
  QString caption;
  int value = 0;
  bool checked = false;
  bool underFix = false;  // a sub-entry of the "Fix" entry
  bool operator==(const MenuEntry&) const = default;
};

enum class ScaleKind { Level, Vout, Current, Power };

// Calls into the window shell for things the core does not draw itself.
struct MonitorHooks {
  std::function<void()> restartUpdatingHoldOff;  // the 3-second check of the "Updating" notice
  std::function<void()> closeUpdatingNotice;
};

class Monitor {
 public:
  Monitor(AmpRegistry& reg, Link& link, TimerService& timers, EventReport& report, LookBoard& looks);

  MeterSettings settings;
  MonitorHooks hooks;
  // Where measurements and alarm edges are kept for the history window; none when null.
  void setHistory(MeasurementHistory* history) { history_ = history; }

  // --- Requests and decoding ---
  // Five requests: the full one of the meter mode, or RequestStatus when the amplifier is not
  // in full telemetry or the reduced view is shown.
  void sendTelemetryRequest(int position);
  void enterFullTelemetry(int position);
  // A routed reply of a telemetry kind from the amplifier at `position`; `payload` is the
  // frame without its start, code and end bytes.
  void decodeTelemetry(int position, frames::MessageKind kind, QByteArrayView payload);
  void decodeStatusBlock(int position, quint8 statusByte, quint8 extStatusByte, quint8 attA, quint8 attB,
                         quint8 powerReport);
  void decodeShortStatus(int position, quint8 statusByte, quint8 extStatusByte, quint8 powerReport);
  void decodeAlarmBits(int position, quint8 alarmByte);
  void updateProtection(int position);

  // --- Meter quantities ---
  void showInputLevel(int position, int inputA, int inputB);
  void showPostLevel(int position, int postA, int postB);
  void showOutputHeadroom(int position, int voutA, int voutB);
  void showMains(int position);
  void showCurrent(int position, int ioutA, int ioutB);
  void showPower(int position, int voutA, int ioutA, int voutB, int ioutB);
  void showTemperature(int position, int tempA, int tempB);
  void updateLoadImpedance(int position, int voutA, int ioutA, int voutB, int ioutB, quint8 extStatusByte);
  void updateGainEstimate(int position, int refA, int inputA, int refB, int inputB);
  void updateFrontKnob(int position, int postA, int refA, int postB, int refB);
  // The attenuation sender calls this after every SetAttenuation: the gain estimate starts
  // again once the amplifier has settled on the new attenuation.
  void restartGainEstimate(int position);
  // Output headroom of one channel in half decibels (0 at clipping, -100 for no signal).
  [[nodiscard]] int outputHeadroom(int position, int vout) const;

  // --- Meter modes ---
  void selectMeterMode(int mode);
  void selectScale(ScaleKind kind, int value);
  void refreshMeterScales();
  void selectSignalLedMode(int mode);
  void reapplyMeterMode();
  // After a scene load: the scene's scales, signal mode and meter mode, then the refresh.
  void applySceneMeterSettings(const MeterSettings& scene, int sceneSignalLedMode);
  [[nodiscard]] int meterClass(int position) const;
  [[nodiscard]] QList<MenuEntry> meterMenu() const;
  [[nodiscard]] QList<MenuEntry> scaleMenu() const;  // the menu of the current mode; empty for none

  // --- Indicators and supervision ---
  void superviseTick();
  void markConnectionLost(int position);
  void restoreConnection(int position);
  void showSwitchedOff(int position);
  void updateSignalLeds(int position, int inputA, int inputB, int postA, int postB);
  void updateReducedSignalLeds(int position, int voutA, int voutB);
  void updateSignalThresholds();

 private:
  template <typename F>
  void editLook(int p, F&& edit) {
    if (stagePos_ == p) {
      edit(*stage_);
    } else {
      looks_.updateAmp(p, std::forward<F>(edit));
    }
  }
  [[nodiscard]] const AmpBlockLook& look(int p) const { return stagePos_ == p ? *stage_ : looks_.amp(p); }
  [[nodiscard]] int ampLimit() const;
  template <typename F>
  void forEachDisplayed(F&& f);
  template <typename F>
  void forEachActiveZone(F&& f);

  void decodeFullReply(int p, frames::MessageKind kind, QByteArrayView d);
  void decodeMeasurements(int p, frames::MessageKind kind, QByteArrayView d);
  void applyStandBy(int p, quint8 statusByte);
  void applyPowerState(int p, quint8 statusByte);
  void alarmChannel(int p, int channel, bool clip, bool fault, bool temp);
  void protectionChannel(int p, int channel);
  void setMeter(int p, int channel, double shown);
  void setMeters(int p, double a, double b) {
    setMeter(p, 1, a);
    setMeter(p, 2, b);
  }
  // Returns true when the channel met one of the grey conditions in this reply.
  bool loadChannel(int p, int channel, int vout, int iout, bool measurableBit);
  void gainChannel(int p, int channel, int ref, int input);
  void knobChannel(int p, int channel, int post, int ref);
  [[nodiscard]] int levelValue(int p, int raw) const;
  [[nodiscard]] int postValue(int p, int raw) const;
  void applyModeRange(int p);
  void setRange(int p, double minimum, double maximum);
  void setLegend(int zone);
  void refreshAmp(int p);
  void applyLevelTable(int p);
  void applyCurrentTable(int p);
  void applyPowerTable(int p);
  void putStoredValuesBack(int p);
  void applyPowerButton(int p);

  AmpRegistry& reg_;
  Link& link_;
  TimerService& timers_;
  EventReport& report_;
  LookBoard& looks_;
  MeasurementHistory* history_ = nullptr;
  // The look being built while a reply is decoded (a local of the decoding call, so that a
  // decoding nested in a message box's event loop keeps its own), and its position, 0 for none.
  AmpBlockLook* stage_ = nullptr;
  int stagePos_ = 0;
};

template <typename F>
inline void Monitor::forEachDisplayed(F&& f) {
  const int n = std::clamp(reg_.displayCount, 0, kMaxAmps);
  for (int k = 1; k <= n; ++k) {
    const int p = reg_.displayOrder.at(std::size_t(k));
    if (AmpRegistry::validPosition(p) && p <= ampLimit()) f(p);
  }
}

template <typename F>
inline void Monitor::forEachActiveZone(F&& f) {
  for (int z = 1; z <= kMaxZones; ++z) {
    if (reg_.zone(z).zoneActive) f(z);
  }
}

}  // namespace corvane
