// Scenes, settings and access control wired into the application core.
#include "app/persistence.h"

#include "app/app_core.h"
#include "monitor/botones.h"

namespace corvane {

namespace {}  // namespace

// Walks every amplifier position up to kMaxAmps, every zone up to kMaxZones and the master strip,
// present or not, so a block built later already carries the right flags. The operate switch
// drives power, on-line, lock, the threshold buttons and the zone and master on/off buttons, while
// adjust drives faders, mutes and solos. It is called with enablingForMode after a scene load and
// through the access control's applyEnabling hook.
void applyEnablingToLooks(LookBoard& looks, const ControlEnabling& e) {
  for (int p = 1; p <= kMaxAmps; ++p) {
    looks.updateAmp(p, [&e](AmpBlockLook& b) {
      b.power.enabled = e.operate;
      b.onLine.enabled = e.operate;
      b.lock.enabled = e.operate;
      // The threshold buttons, arrows and "Auto"; arrows stay off while their channel learns.
      b.thresholds.enabled = e.operate;
      for (ThresholdColumnLook* c : {&b.thresholds.a, &b.thresholds.b}) {
        c->autoButton.enabled = e.operate;
        // For example, operate true with the column's Auto button down leaves Auto enabled but its
        // arrows off.
        c->arrowsEnabled = e.operate && !c->autoButton.down;
      }
      for (ChannelLook* c : {&b.a, &b.b}) {
        c->fader.enabled = e.adjust;
        c->mute.enabled = e.adjust;
        c->solo.enabled = e.adjust;
      }
    });
  }
  for (int z = 1; z <= kMaxZones; ++z) {
    looks.updateZone(z, [&e](ZoneStripLook& l) {
      l.on.enabled = e.operate;
      l.off.enabled = e.operate;
      l.fader.enabled = e.adjust;
      l.mute.enabled = e.adjust;
      l.solo.enabled = e.adjust;
    });
  }
  looks.updateMaster([&e](MasterStripLook& m) {
    m.on.enabled = e.operate;
    m.off.enabled = e.operate;
    m.mute.enabled = e.adjust;
  });
}

// --- CoreSceneHost ---

void CoreSceneHost::releaseForLoad() {
  // Clears the master mute, every solo and induced mute, and every zone's mute, solo and silenced
  // state with their looks. It then re-clicks each active zone fader and reapplies each zone's
  // solo. holdMute is raised on every channel first and lowered only at the end, so none of these
  // steps unmutes a channel on the wire. n is clamped so a bad ampCount never reaches past
  // kMaxAmps.
  AmpRegistry& r = core_.registry();
  Control& c = core_.control();
  c.mutes().clearMasterMute();
  const int n = std::clamp(r.ampCount, 0, kMaxAmps);
  // The release must not unmute on the wire: a channel muted now stays muted until the scene's
  // restore sends what the scene holds.
  for (int p = 1; p <= n; ++p) {
    ControlState& s = r.amp(p).control;
    // A zone's mute counts only for a valid zone number. For example, a channel with neither
    // pressed nor induced mute in a zone whose zoneMute is set still gets holdMute true.
    const bool zoneMuted = AmpRegistry::validZone(s.zone) && r.zone(s.zone).zoneMute;
    for (ChannelControl* ch : {&s.a, &s.b}) ch->holdMute = ch->pressedMute || ch->inducedMute || zoneMuted;
  }
  // Runs only after every channel's holdMute is set in the loop above.
  for (int p = 1; p <= n; ++p) {
    for (int ch = 1; ch <= 2; ++ch) {
      r.amp(p).control.channel(ch).solo = false;
      r.amp(p).control.channel(ch).inducedMute = false;
      c.mutes().setPressedLook(p, ch, false);
      core_.looks().updateAmp(p, [ch](AmpBlockLook& b) { botones::yellowWhile(b.channel(ch).solo, false); });
    }
  }
  for (int z = 1; z <= kMaxZones; ++z) {
    Zone& zone = r.zone(z);
    zone.zoneMute = false;
    zone.zoneSolo = false;
    zone.zoneSilenced = false;
    core_.looks().updateZone(z, [](ZoneStripLook& l) {
      botones::zoneMute(l.mute, false, false);
      botones::zoneSolo(l.solo, false);
    });
  }
  // Entries of activeZones outside 1..kMaxZones are skipped in both passes below.
  const int active = std::clamp(r.activeZoneCount, 0, kMaxZones);
  // Every active zone's fader is re-clicked before any solo is reapplied, in two separate passes.
  for (int i = 0; i < active; ++i) {
    const int z = r.activeZones.at(std::size_t(i));
    if (z >= 1 && z <= kMaxZones) c.zones().zoneFaderAction(z, ZoneFaderAction::Clicked);
  }
  for (int i = 0; i < active; ++i) {
    const int z = r.activeZones.at(std::size_t(i));
    if (z >= 1 && z <= kMaxZones) c.mutes().applySolo(z);
  }
  // Lowered only after both passes, so the restore that follows is what decides each channel's
  // mute.
  for (int p = 1; p <= n; ++p) r.amp(p).control.a.holdMute = r.amp(p).control.b.holdMute = false;
}

void CoreSceneHost::showUpdating(bool shown) { window_->showUpdating(shown); }
void CoreSceneHost::setScanAmpsEnabled(bool on) { window_->setScanAmpsEnabled(on); }
void CoreSceneHost::clearTree() { window_->clearTree(); }

// Hides every amplifier block and zone strip look, present or not, before the window clears its
// own part.
void CoreSceneHost::clearWindow() {
  for (int p = 1; p <= kMaxAmps; ++p) core_.looks().updateAmp(p, [](AmpBlockLook& b) { b.visible = false; });
  for (int z = 1; z <= kMaxZones; ++z)
    core_.looks().updateZone(z, [](ZoneStripLook& l) { l.visible = false; });
  window_->clearWindow();
}

void CoreSceneHost::detachHandlers(int p) { window_->detachHandlers(p); }

// The look is marked visible before the window builds the block for position p.
void CoreSceneHost::buildBlock(int p) {
  core_.looks().updateAmp(p, [](AmpBlockLook& b) { b.visible = true; });
  window_->buildBlock(p);
}

// Membership is rebuilt before any strip is built. Each active zone's strip gets its index in
// activeZones as its place.
void CoreSceneHost::rebuildZonesAndTree() {
  ZoneControl& zones = core_.control().zones();
  zones.rebuildMembership();
  const AmpRegistry& r = core_.registry();
  const int active = std::clamp(r.activeZoneCount, 0, kMaxZones);
  for (int i = 0; i < active; ++i) zones.buildZoneStrip(r.activeZones.at(std::size_t(i)), i);
  // The zone strips start from the fresh counts; the master strip with them.
  core_.control().power().showMasterButtons();
  window_->rebuildZonesAndTree();
}

void CoreSceneHost::applyTreeSelection() { window_->applyTreeSelection(); }
// Reattaches all kMaxZones zone faders, active or not, before the window reattaches its own
// handlers.
void CoreSceneHost::attachHandlers() {
  // The zone faders' move actions come back with the blocks' handlers.
  for (int z = 1; z <= kMaxZones; ++z) core_.control().zones().attachZoneFader(z);
  window_->attachHandlers();
}
void CoreSceneHost::sendTabKey() { window_->sendTabKey(); }

// The enabling comes from the current mode, applied to the looks before the window's own step.
void CoreSceneHost::enableAfterLoad(bool haveAmps) {
  applyEnablingToLooks(core_.looks(), enablingForMode(core_.mode));
  window_->enableAfterLoad(haveAmps);
}

// Zeroing silentTicks restarts the count of ticks without an answer from this amplifier.
void CoreSceneHost::resetSupervision(int p) {
  core_.registry().amp(p).silentTicks = 0;
  window_->resetSupervision(p);
}

void CoreSceneHost::requestTelemetry(int p) { core_.monitor().sendTelemetryRequest(p); }

MeterSettings CoreSceneHost::meterSettings() const { return core_.monitor().settings; }

void CoreSceneHost::applySceneMeters(const MeterSettings& m, int signalLedMode) {
  core_.monitor().applySceneMeterSettings(m, signalLedMode);
}

ReportOptions CoreSceneHost::reportOptions() const { return core_.report().options; }

void CoreSceneHost::setReportOptions(const ReportOptions& r) {
  ReportOptions& o = core_.report().options;
  // Only the five options travel with a scene; the clip counting stays as set.
  o.clip = r.clip;
  o.temp = r.temp;
  o.prot = r.prot;
  o.on = r.on;
  o.umbralesZ = r.umbralesZ;
}

// directOn is read before the look update; a released power button is drawn according to whether
// the amplifier runs directly.
void CoreSceneHost::showPower(int p, bool on) {
  const bool direct = core_.registry().amp(p).monitor.directOn;
  core_.looks().updateAmp(p, [on, direct](AmpBlockLook& b) {
    if (on) {
      botones::powerPressed(b.power);
    } else {
      botones::powerReleased(b.power, direct);
    }
  });
}

// The position is stored in the registry's channel first, then the fader control shows that
// channel.
void CoreSceneHost::putFader(int p, int channel, int position) {
  core_.registry().amp(p).control.channel(channel).faderPosition = position;
  core_.control().faders().showFader(p, channel);
}

void CoreSceneHost::putZoneFader(int zone, int position) {
  core_.control().zones().showZoneFader(zone, position, false);
}

void CoreSceneHost::muteClicked(int p, int channel) { core_.control().mutes().toggleChannelMute(p, channel); }
void CoreSceneHost::soloClicked(int p, int channel) { core_.control().mutes().toggleChannelSolo(p, channel); }
void CoreSceneHost::faderClicked(int p, int channel) { core_.control().faders().faderClicked(p, channel); }

// Only the strip's look changes here; the zone's zoneMute flag is left as it is.
void CoreSceneHost::showZoneMute(int zone) {
  core_.looks().updateZone(zone, [](ZoneStripLook& l) { botones::zoneMute(l.mute, true, false); });
}

void CoreSceneHost::showZoneSolo(int zone) {
  core_.looks().updateZone(zone, [](ZoneStripLook& l) { botones::zoneSolo(l.solo, true); });
}

void CoreSceneHost::zoneSoloClicked(int zone) { core_.control().mutes().toggleZoneSolo(zone); }
void CoreSceneHost::zoneFaderClicked(int zone) { core_.control().zones().zoneFaderClicked(zone); }
void CoreSceneHost::toggleOnLine(int p) { core_.control().power().toggleOnLine(p); }

// --- Persistence ---

Persistence::Persistence(AppCore& core)
    : core_(core),
      access_(core.mode, core.prompts()),
      scenes_(core.registry(), core.link(), core.timers(), core.prompts(), store_, settings_),
      settingsFile_(store_, access_, settings_, scenes_.aliases()),
      host_(core) {
  // The members are built in declaration order (store_, settings_, access_, scenes_,
  // settingsFile_, host_), so the store and settings already exist when scenes_ and settingsFile_
  // take them. The host is attached before the timers are installed.
  scenes_.setHost(&host_);
  scenes_.setProgramFolder(core.dataFolder());
  scenes_.setReleaseLoose([this] { core_.reception().releaseLooseAmplifiers(); });
  scenes_.setModeText([this] { return AccessControl::modeText(core_.mode); });
  scenes_.installTimers();

  settingsFile_.setLocation(core.dataFolder(), core.settingsFileName());
  // Every settings write also saves slot 0; saveAtExit counts on this.
  settingsFile_.afterWrite = [this] { scenes_.saveSlot(0); };

  AccessControl::Hooks h;
  h.refreshStatus = [this] { scenes_.refreshCaptions(QStringLiteral(" ")); };
  h.applyEnabling = [this](const ControlEnabling& e) { applyEnablingToLooks(core_.looks(), e); };
  h.releaseLooseAmplifiers = [this] { core_.reception().releaseLooseAmplifiers(); };
  h.closeProgram = [this] { core_.closeApplication(); };
  // Writes only the password of the kind given. A failure is shown with the settings file's path
  // and does not stop anything.
  h.storePassword = [this](PasswordKind k) {
    const QString failure = settingsFile_.writePassword(k);
    if (!failure.isEmpty()) reportFailure(settingsFile_.path(), failure);
  };
  access_.setHooks(std::move(h));

  // The control asks the scene manager whether a scene is loading, and the report tells it whether
  // reports are failing.
  core.control().hooks().sceneLoading = [this] { return scenes_.sceneLoading(); };
  core.report().setFailingListener([this](bool failing) { scenes_.setReportFailing(failing); });
}

// The report's on/off state comes from the settings as soon as they are read.
void Persistence::readSettings() {
  settingsFile_.read();
  core_.report().setEnabled(settings_.reportEnabled);
}

// Retardo2 is started only when access control lets the program go on; a false return means the
// program closes.
bool Persistence::startUp() {
  if (!access_.startUp()) return false;
  core_.timers().start(TimerId::Retardo2);
  return true;
}

void Persistence::startUpWithout(OperatingMode m) {
  access_.startUpWithout(m);
  core_.timers().start(TimerId::Retardo2);
}

// The report's current on/off state is copied into the settings before the write, so it is kept
// for the next start. A write failure is shown, and the scene save still runs.
void Persistence::saveAtExit() {
  settings_.reportEnabled = core_.report().enabled();
  const QString failure = settingsFile_.writeAll();
  if (!failure.isEmpty()) reportFailure(settingsFile_.path(), failure);
  scenes_.saveOnExit();
}

// The message reads "Cannot write <what>: <why>".
void Persistence::reportFailure(const QString& what, const QString& why) {
  core_.prompts().showMessage(QStringLiteral("Cannot write %1: %2").arg(what, why));
}

}  // namespace corvane
