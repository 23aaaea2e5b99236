// The headless application: owns the registry, the link, the timers' handlers and every
// subsystem, and runs the start-up and close sequences that are not the window's.
#pragma once

#include "app/persistence.h"
#include "app/remote_adapter.h"
#include "control/control.h"
#include "core/data_folder.h"
#include "core/looks.h"
#include "core/operating_mode.h"
#include "core/prompts.h"
#include "core/registry.h"
#include "core/timers.h"
#include "core/trace.h"
#include "history/measurement_history.h"
#include "link/identification.h"
#include "link/link.h"
#include "link/net/udp_link.h"
#include "link/reception.h"
#include "link/reconnection.h"
#include "link/scan.h"
#include "link/scan_hooks.h"
#include "monitor/monitor.h"
#include "remote/osc_server.h"
#include "remote/web_access.h"
#include "remote/web_server.h"
#include "report/event_report.h"

#include <QString>

#include <functional>
#include <memory>

namespace corvane {

struct CoreOptions {
  QString executablePath;
  QString localAddress;  // first local IPv4 address
  QString localNetmask;
};

// Sizes and repetitions the program keeps at their usual values; a short-lived core (a fuzzing
// input) keeps less history than the 27 MB of eight hours takes to allocate, and repeats less
// (fewer scan passes, a silent amplifier asked a few times rather than two hundred), reaching
// the same paths sooner.
struct CoreLimits {
  HistoryOptions history;
  ScanOptions scan;
  IdentificationOptions identification;
};

class AppCore : public ReplySink {
 public:
  // `files`: where settings, scenes, presets and reports go; none given means the program
  // folder.
  AppCore(UdpLink& udp, TimerService& timers, Prompts& prompts, CoreOptions options, DataFolder files = {},
          const CoreLimits& limits = {});
  ~AppCore() override;
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  // Start-up steps of the core: registry, banner, release of loose amplifiers once access
  // control allowed it.
  void initialise();
  void onAccessGranted(OperatingMode mode);
  // The close query (window close button, "E&xit..."): the "Confirm" question when blocks
  // are shown, then the settings file and, when the scene is worth keeping, quick preset S0.
  // False when the operator chose to stay; the window then stays open.
  bool requestClose();
  // The close sequence: Disconnect bursts, endpoints closed, banner, trace cleared; then
  // `terminate` ends the process at once.
  void closeApplication();
  // A stop from outside (a signal at logout, shutdown or a service stop): what the close query
  // saves after "Yes" (the settings and, when a scene is present, quick preset S0), without
  // the question, then the close sequence.
  void stopFromOutside();
  void setTerminate(std::function<void()> f) { terminate_ = std::move(f); }

  AmpRegistry& registry() { return reg_; }
  Link& link() { return link_; }
  Reception& reception() { return reception_; }
  DiscoveryScan& scan() { return scan_; }
  Identification& identification() { return identification_; }
  Reconnection& reconnection() { return reconnection_; }
  ScanHooks& scanHooks() { return scanHooks_; }
  TimerService& timers() { return timers_; }
  Prompts& prompts() { return prompts_; }
  DiagnosticTrace& trace() { return trace_; }
  EventReport& report() { return report_; }
  LookBoard& looks() { return looks_; }
  Monitor& monitor() { return monitor_; }
  Control& control() { return control_; }
  // Scenes, quick presets, the settings file, passwords and operating modes.
  Persistence& persistence() { return persistence_; }
  // Measurements and markers of every amplifier for the history window.
  MeasurementHistory& history() { return history_; }
  // What remote control sees of the application, and the OSC server, listening once the
  // settings switch it on.
  remote::RemotePort& remotePort() { return *remotePort_; }
  remote::OscServer& osc() { return *osc_; }
  // The web remote and the metrics, listening once the settings switch them on.
  remote::WebServer& web() { return *web_; }
  remote::WebAccess& webAccess() { return *webAccess_; }
  [[nodiscard]] const QString& programFolder() const { return programFolder_; }
  // The folder of the settings file, "Scenes", "Presets" and "Reports".
  [[nodiscard]] const QString& dataFolder() const { return files_.path; }
  [[nodiscard]] const QString& settingsFileName() const { return settingsFileName_; }
  OperatingMode mode = OperatingMode::None;

  // ReplySink: routed replies go to the subsystems that own them.
  void onIdentifierReply(int position, quint8 code, QByteArrayView payload) override;
  void onSerialReply(int position, QByteArrayView payload) override;
  void onZoneReply(int position, QByteArrayView payload) override;
  void onTelemetry(int position, frames::MessageKind kind, QByteArrayView payload) override;
  void onDiscoveryAnswer(const Datagram& d) override;
  void onMasterAnswer(const Datagram& d) override;

 private:
  // The control subsystem's calls into monitoring and the link.
  void wireControl();
  // What the scan hands to control and monitoring.
  void wireScan();

  UdpLink& udp_;
  TimerService& timers_;
  Prompts& prompts_;
  CoreOptions options_;
  QString programFolder_;
  DataFolder files_;
  QString settingsFileName_;
  AmpRegistry reg_;
  MeasurementHistory history_;
  DiagnosticTrace trace_;
  EventReport report_;
  LookBoard looks_;
  Link link_;
  Reception reception_;
  Monitor monitor_;
  ScanHooks scanHooks_;
  DiscoveryScan scan_;
  Identification identification_;
  Reconnection reconnection_;
  Control control_;
  Persistence persistence_{*this};             // after every subsystem it wires together
  std::unique_ptr<AppRemotePort> remotePort_;  // acts through all of them
  std::unique_ptr<remote::OscServer> osc_;
  std::unique_ptr<remote::WebAccess> webAccess_;
  std::unique_ptr<remote::WebServer> web_;
  std::function<void()> terminate_;
};

}  // namespace corvane
