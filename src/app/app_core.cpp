// The headless application: wiring, start-up and close sequences.
#include "app/app_core.h"

#include "app/startup.h"
#include "remote/metrics.h"

namespace corvane {

// Members are initialised in declaration order, so programFolder_ and settingsFileName_ read
// options_ after it has taken the moved parameter. This holds only while options_ is declared
// before them. An empty data folder path falls back to the program folder.
AppCore::AppCore(UdpLink& udp, TimerService& timers, Prompts& prompts, CoreOptions options, DataFolder files,
                 const CoreLimits& limits)
    : udp_(udp),
      timers_(withCorvaneTimers(timers)),
      prompts_(prompts),
      options_(std::move(options)),
      programFolder_(corvane::programFolder(options_.executablePath)),
      files_(files.path.isEmpty() ? DataFolder{programFolder_, DataFolderKind::Program, {}}
                                  : std::move(files)),
      settingsFileName_(corvane::settingsFileName(options_.executablePath)),
      history_(reg_, timers_, limits.history),
      report_(reg_, timers_, prompts_),
      link_(reg_, udp_, prompts_),
      reception_(reg_, link_, timers_, trace_, *this),
      monitor_(reg_, link_, timers_, report_, looks_),
      scan_(reg_, link_, reception_, timers_, prompts_, trace_, looks_, scanHooks_, limits.scan),
      identification_(reg_, link_, timers_, prompts_, trace_, looks_, scanHooks_, scan_,
                      limits.identification),
      reconnection_(reg_, link_, timers_, looks_, scanHooks_, mode),
      control_(ControlContext{reg_, link_, timers_, looks_, trace_, report_, prompts_, mode, {}}) {
  // The history is handed over after construction because neither the monitor nor the control
  // context takes it in its constructor; the context's history starts as {}.
  monitor_.setHistory(&history_);
  control_.context().history = &history_;
  wireControl();
  wireScan();
  scanHooks_.requestTelemetry = [this](int p) { monitor_.sendTelemetryRequest(p); };
  // From here every datagram goes to reception_, which dispatches back through this object's
  // on...Reply and onTelemetry handlers.
  udp_.setReceiver([this](Endpoint e, const Datagram& d) { reception_.onDatagram(e, d); });
  // The remote port is built once the members exist, because the OSC server, the web access and
  // the web server all hold it.
  remotePort_ = std::make_unique<AppRemotePort>(*this);
  osc_ = std::make_unique<remote::OscServer>(*remotePort_, timers_);
  // Sign-in refusals and lock-outs go to the event report with the client's address.
  webAccess_ = std::make_unique<remote::WebAccess>(
      *remotePort_, [this] { return timers_.nowMs(); },
      [this](const QString& line) { remotePort_->report(0, 0, line); });
  web_ = std::make_unique<remote::WebServer>(*remotePort_, *webAccess_, timers_, TimerId::Timer_Web);
  web_->setMetricsSource([this] { return remote::renderMetrics(*remotePort_); });
}

// Teardown runs in reverse of construction: the web server before the access object it was given,
// and the remote port after every user of it. The UDP receiver and the timers are stopped so that
// no callback reaches members being destroyed.
AppCore::~AppCore() {
  web_.reset();
  webAccess_.reset();
  osc_.reset();
  remotePort_.reset();
  udp_.setReceiver({});
  timers_.stopAll();
}

void AppCore::wireScan() {
  scanHooks_.hideThresholdPanel = [this](int p) { control_.loads().hideThresholdPanel(p); };
  scanHooks_.resetZoneFaders = [this] { control_.faders().resetFaders(); };
}

void AppCore::wireControl() {
  ControlHooks& h = control_.hooks();
  h.showSwitchedOff = [this](int p) { monitor_.showSwitchedOff(p); };
  h.startReconnection = [this](int p) { reconnection_.startReconnection(p); };
  h.sendTelemetryRequest = [this](int p) { monitor_.sendTelemetryRequest(p); };
  h.restartGainEstimate = [this](int p) { monitor_.restartGainEstimate(p); };
  h.meterModeIsMains = [this] { return monitor_.settings.meterMode == int(MeterMode::Mains); };
}

void AppCore::initialise() {
  report_.formFileName(files_.path);
  reg_.initialiseRegistry(options_.localAddress);
  reg_.localNetmask = options_.localNetmask;
  // Said before anything fails to be written, so that the cause comes first.
  if (files_.kind == DataFolderKind::Unwritable)
    prompts_.showMessage(data_folder_text::NoneWritable.arg(programFolder_, files_.perUserPath));
  // Settings are read before the OSC and web servers start, because both take their configuration
  // from them.
  persistence_.readSettings();
  report_.reportEvent(0, 0, report_text::StartBanner);
  if (files_.kind == DataFolderKind::PerUser)
    report_.reportNote(data_folder_text::PerUserNote.arg(files_.path));
  // A server that fails to start is only reported; start-up carries on without it.
  if (const QString failure = osc_->start(persistence_.settings().osc); !failure.isEmpty())
    prompts_.showMessage(failure);
  const WebSettings& w = persistence_.settings().web;
  if (const QString failure = web_->start({w.enabled, w.address, w.port, w.names, w.metrics});
      !failure.isEmpty())
    prompts_.showMessage(failure);
}

void AppCore::onAccessGranted(OperatingMode m) {
  // The mode is set first, because the reception step that follows runs under it.
  mode = m;
  reception_.releaseLooseAmplifiers();
}

bool AppCore::requestClose() {
  // When the operator declines losing the shown scene, nothing is saved and the close is refused.
  if (looks_.anyAmpShown() && !confirmSceneLoss(prompts_)) return false;
  persistence_.saveAtExit();
  return true;
}

void AppCore::stopFromOutside() {
  // Saved before the Disconnect bursts: the next "last scene" start must restore what the
  // amplifiers run with now.
  persistence_.saveAtExit();
  closeApplication();
}

void AppCore::closeApplication() {
  // Each amplifier up to the scan count, capped at kMaxAmps, gets five Disconnect commands, and
  // only in a mode mayOperate allows.
  if (mayOperate(mode)) {
    const int n = std::min(reg_.scanCount, kMaxAmps);
    for (int p = 1; p <= n; ++p) {
      for (int i = 0; i < 5; ++i) link_.sendCommand(p, frames::Command::Disconnect);
    }
  }
  osc_->stop();
  web_->stop();
  link_.closeAll();
  // Closing is set before the exit banner is reported.
  report_.setClosing(true);
  report_.reportEvent(0, 0, report_text::ExitBanner);
  trace_.clear();
  timers_.stopAll();
  // The terminate callback is optional.
  if (terminate_) terminate_();
}

void AppCore::onIdentifierReply(int position, quint8 code, QByteArrayView payload) {
  identification_.onIdentifierReply(position, code, payload);
}
void AppCore::onSerialReply(int position, QByteArrayView payload) {
  identification_.onSerialReply(position, payload);
}
void AppCore::onZoneReply(int position, QByteArrayView payload) {
  identification_.onZoneReply(position, payload);
  // A zone reply feeds both the identification and the zone control.
  control_.zones().noteZoneReply(position, payload);
}
void AppCore::onTelemetry(int position, frames::MessageKind kind, QByteArrayView payload) {
  monitor_.decodeTelemetry(position, kind, payload);
  // Telemetry kinds 5A through 8A also tell the faders that the amplifier reported.
  if (kind >= frames::kKindTelemetry5A && kind <= frames::kKindTelemetry8A)
    control_.faders().noteReport(position);
}
void AppCore::onDiscoveryAnswer(const Datagram& d) { scan_.onDiscoveryAnswer(d); }
void AppCore::onMasterAnswer(const Datagram& d) { identification_.onMasterAnswer(d); }

}  // namespace corvane
