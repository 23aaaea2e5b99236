// Scene commands, quick presets, the load with its claim of the amplifiers, and the restore.
#include "persist/scenes.h"

#include "link/frames/frames.h"

#include <QFileInfo>

namespace corvane {

using namespace scenetexts;

namespace {

// Pause held between the rounds of master set-up that loadAction sends to each amplifier.
constexpr int kClaimWaitMs = 1000;
// Burst count passed with each zone write in loadAction; kWriteIdentifiersBurst does the same for
// identifier writes.
constexpr int kWriteZoneBurst = 5;
constexpr int kWriteIdentifiersBurst = 5;
const QString kFilter = QStringLiteral("Preset Files (*.SCN) |*.SCN");
const QString kExtension = QStringLiteral("SCN");

}  // namespace

// Slots 1..5 start with the plain "Load Preset S<n>" caption and hint until an alias replaces
// them.
SceneManager::SceneManager(AmpRegistry& reg, Link& link, TimerService& timers, Prompts& prompts,
                           FileStore& store, AppSettings& settings)
    : reg_(reg), link_(link), timers_(timers), prompts_(prompts), store_(store), settings_(settings) {
  for (int n = 1; n <= 5; ++n) {
    captions_.at(std::size_t(n)) = QStringLiteral("Load Preset S%1").arg(n);
    hints_.at(std::size_t(n)) = captions_.at(std::size_t(n));
  }
}

// Each handler captures this, so the manager has to outlive the handlers held by the timer
// service.
void SceneManager::installTimers() {
  timers_.setHandler(TimerId::Timer_Eventos, [this] { onTimerEventos(); });
  timers_.setHandler(TimerId::Delay2, [this] { onDelay2(); });
  timers_.setHandler(TimerId::Delay3, [this] { onDelay3(); });
  timers_.setHandler(TimerId::Retardo, [this] { onRetardo(); });
  timers_.setHandler(TimerId::Retardo2, [this] { onRetardo2(); });
}

// Slot 0, S0.SCN, is the last-scene file: beginDialogLoad and saveOnExit write it and
// loadQuickPreset(0) reads it.
QString SceneManager::slotPath(int n) const {
  return programFolder_ + kPresetsFolder + QStringLiteral("/S%1.SCN").arg(n);
}

// Gathers what a save writes and what a load reads against. lastFile and alias stay empty for the
// caller to fill.
SceneExtras SceneManager::currentExtras() const {
  SceneExtras x;
  x.windowLeft = settings_.windowLeft;
  x.windowTop = settings_.windowTop;
  x.meter = host_->meterSettings();
  x.signalLedMode = reg_.signalLedMode;
  x.report = host_->reportOptions();
  return x;
}

// Returns the store's failure text, which is empty on success; callers test it with isEmpty.
QString SceneManager::writeScene(const QString& path, bool full, const SceneExtras& extras) {
  // A save never starts from an empty file: keys of earlier saves stay where they were.
  ProfileDocument doc = loadProfile(store_, path);
  if (full) {
    writeSceneFull(doc, reg_, extras);
  } else {
    writeSceneShort(doc, reg_, extras);
  }
  return store_.replace(path, doc.serialise());
}

void SceneManager::saveThroughDialog() {
  // The dialogs start in "Scenes", which a fresh installation does not have yet.
  store_.makeFolder(scenesFolder());
  FileDialogRequest dialog{
      QStringLiteral("Save to File"), kFilter, kExtension, scenesFolder(), lastSavePath_, true};
  const std::optional<QString> path = prompts_.askFileName(dialog);
  // A cancelled or empty choice does nothing.
  if (!path || path->isEmpty()) return;
  if (!saveToFile(*path).isEmpty()) prompts_.showMessage(kCannotSave);
}

// Saves the short form with the full path as the last file, while saveSlot stores only the file
// name.
QString SceneManager::saveToFile(const QString& path) {
  store_.makeFolder(scenesFolder());
  lastSavePath_ = path;
  SceneExtras x = currentExtras();
  x.lastFile = path;
  return writeScene(path, false, x);
}

bool SceneManager::saveSlot(int n) {
  if (n < 0 || n > kLastSlot || count() == 0) return false;
  const QString path = slotPath(n);
  SceneExtras x = currentExtras();
  x.lastFile = QFileInfo(path).fileName();
  x.alias = n <= 5 ? aliases_.at(std::size_t(n)) : QString();
  // A fresh installation may lack the folder; the last scene must not be lost for that.
  store_.makeFolder(programFolder_ + kPresetsFolder);
  const QString failure = writeScene(path, true, x);
  if (failure.isEmpty()) return true;
  prompts_.showMessage(QStringLiteral("Cannot write %1: %2").arg(path, failure));
  return false;
}

bool SceneManager::acceptSavePresets(const SavePresetsDialog& d) {
  // Choices 0..4 pick slots 1..5, so choice 2 is slot 3; any other choice goes to slot 0.
  const int n = (d.chosen >= 0 && d.chosen < 5) ? d.chosen + 1 : 0;
  // The alias is set before the save so that saveSlot writes it, cut to kMaxName.
  aliases_.at(std::size_t(n)) = d.name.left(SavePresetsDialog::kMaxName);
  return saveSlot(n);
}

void SceneManager::beginDialogLoad() {
  presetSlot_ = kDialogSlot;
  // When blocks are on screen, the current scene is first kept in slot 0 so loadQuickPreset(0) can
  // bring it back.
  if (blocksDrawn_) saveSlot(0);
}

void SceneManager::loadThroughDialog() {
  beginDialogLoad();
  store_.makeFolder(scenesFolder());
  FileDialogRequest dialog{
      QStringLiteral("Load From File"), kFilter, kExtension, scenesFolder(), loadDialogFile_, false};
  const std::optional<QString> chosen = prompts_.askFileName(dialog);
  // A cancelled dialog forgets the remembered file and the last scene path.
  if (!chosen) {
    loadDialogFile_.clear();
    lastScenePath_.clear();
    return;
  }
  loadAction(Source::Dialog, kDialogSlot, *chosen);
}

void SceneManager::loadFromFile(const QString& path) {
  beginDialogLoad();
  loadAction(Source::Dialog, kDialogSlot, path);
}

void SceneManager::loadQuickPreset(int n) {
  if (n < 0 || n > kLastSlot) return;
  presetSlot_ = n;
  // Slot 0 always releases loose state and loads; a missing S0.SCN then shows kFileMissing.
  if (n == 0) {
    if (releaseLoose_) releaseLoose_();
    loadAction(Source::Slot, 0, slotPath(0));
    if (count() > 0) {
      timers_.stop(TimerId::Timer2);
      host_->applyTreeSelection();
    }
    refreshCaptions(QStringLiteral(" "));
    return;
  }
  lastScenePath_ = slotPath(n);
  // For other slots nothing is released or snapshotted unless the file exists. A missing preset
  // therefore keeps the current state and only shows the message.
  const bool exists = store_.exists(lastScenePath_);
  if (exists) {
    if (releaseLoose_) releaseLoose_();
    reg_.takeSnapshot();
  }
  loadAction(Source::Slot, n, slotPath(n));
  if (exists) {
    timers_.stop(TimerId::Timer2);
    host_->applyTreeSelection();
    refreshCaptions(QStringLiteral(" "));
  }
}

void SceneManager::loadAction(Source source, int slot, const QString& path) {
  // 1. The file (the slot's, or the one chosen).
  const bool exists = !path.isEmpty() && store_.exists(path);

  // 2. Everything pressed is released before the registry is replaced.
  if (exists) {
    sceneLoading_ = true;
    host_->releaseForLoad();
    // Flags of positions beyond the old count would otherwise survive the reset and turn the
    // restore's presses into releases.
    for (int p = 1; p <= kMaxAmps; ++p) {
      for (ChannelControl* c : {&reg_.amp(p).control.a, &reg_.amp(p).control.b}) {
        c->pressedMute = false;
        c->inducedMute = false;
        c->solo = false;
      }
    }
    // Zones 0..kMaxZones, zone 0 included, lose their mute and solo.
    for (int z = 0; z <= kMaxZones; ++z) {
      reg_.zone(z).zoneMute = false;
      reg_.zone(z).zoneSolo = false;
    }
  }

  // 3., 4.
  loadDialogFile_ = path;
  // Both paths are remembered even when the file is missing.
  lastScenePath_ = path;
  if (!exists) {
    if (!path.isEmpty()) prompts_.showMessage(kFileMissing);
    return;
  }

  // 5. Held-now values serve as the defaults of the read.
  SceneExtras x = currentExtras();
  reg_.resetForRebuild();
  host_->showUpdating(true);
  host_->setScanAmpsEnabled(false);
  host_->clearTree();

  // 6.
  restore_ = SceneRestore{};
  const ProfileDocument doc = loadProfile(store_, path);
  // Only slots 0..5 read an alias, the same slots saveSlot writes one for; a dialog load never
  // reads one.
  const bool readAlias = source == Source::Slot && slot >= 0 && slot <= 5;
  LocalAddressRules local{reg_.ownAddresses, reg_.localNetmask};
  // The workstation's current address is refused too, even when the list of own addresses lacks
  // it.
  if (!local.ownAddresses.contains(reg_.localAddress)) local.ownAddresses.append(reg_.localAddress);
  const SceneReadResult read = readScene(doc, reg_, restore_, x, readAlias, local);
  if (read.alias) aliases_.at(std::size_t(slot)) = *read.alias;
  if (!read.refused.empty()) {
    QString text = kAddressesRefused.arg(QFileInfo(path).fileName());
    for (const RefusedAddress& r : read.refused)
      text += QStringLiteral("\nline %1: %2").arg(r.line).arg(r.text.left(40));
    prompts_.showMessage(text);
  }
  host_->setReportOptions(x.report);

  // 7. The amplifiers are claimed three times, a second apart, unless blocks exist already.
  const int n = count();
  host_->clearWindow();
  reg_.takeSnapshot();
  // The first master set-up goes out here as each amplifier's handlers are detached; Timer_Eventos
  // later reattaches them.
  for (int p = 1; p <= n; ++p) {
    if (!blocksDrawn_) link_.sendMasterSetup(p);
    host_->detachHandlers(p);
  }
  if (!blocksDrawn_) {
    // A hold of kClaimWaitMs comes before each of two more rounds and after the last, so each
    // amplifier gets three set-ups. With blocks already drawn, none is sent.
    for (int round = 0; round < 2; ++round) {
      timers_.hold(kClaimWaitMs);
      for (int p = 1; p <= n; ++p) link_.sendMasterSetup(p);
    }
    timers_.hold(kClaimWaitMs);
  }

  // 8.
  link_.closeEndpoint(Endpoint::Scan);

  // 9. Zones, blocks, and the amplifiers told their zone and names.
  reg_.rebuildMembership();
  for (int p = 1; p <= n; ++p) {
    AmpRecord& a = reg_.amp(p);
    const int z = a.control.zone;
    // Amplifiers with zone 0 get no block and are told neither a zone nor identifiers.
    if (z <= 0 || z > kMaxZones) continue;
    host_->buildBlock(p);
    // Set once any block is built. Later loads then skip the claim, and beginDialogLoad saves slot
    // 0 first.
    blocksDrawn_ = true;
    link_.sendZone(p, z, reg_.zone(z).zoneAttCode, kWriteZoneBurst);
    link_.sendIdentifiers(p, kWriteIdentifiersBurst);
    host_->resetSupervision(p);
    timers_.start(TimerId::TimerApagadas);
  }

  // 10., 11.
  host_->rebuildZonesAndTree();
  link_.closeEndpoint(Endpoint::Scan);
  // Delay2 then requests telemetry and opens the reply endpoint; Timer_Eventos reattaches the
  // handlers.
  timers_.start(TimerId::Delay2);
  timers_.start(TimerId::Timer_Eventos);
  timers_.start(TimerId::Timer_Umbrales_Z);
  // The rebuilt blocks' meters get the meter mode's ranges and labels three seconds on, also
  // when no amplifier answers and the restore never reaches the scene's meter settings.
  timers_.restart(TimerId::Timer_Vumetros);
  host_->applyTreeSelection();
  // Marks a loaded scene so that saveOnExit keeps it in slot 0.
  scenePresent_ = true;

  // 12.
  refreshCaptions(QFileInfo(path).fileName());
}

void SceneManager::onTimerEventos() {
  timers_.stop(TimerId::Timer_Eventos);
  host_->attachHandlers();
}

void SceneManager::onDelay2() {
  timers_.stop(TimerId::Delay2);
  const int n = count();
  for (int p = 1; p <= n; ++p) host_->requestTelemetry(p);
  link_.openReplyEndpoint();
  timers_.start(TimerId::Timer2);
  // Stops Retardo as well; only onDelay3 starts it, and only while sceneLoading_ is set.
  timers_.stop(TimerId::Retardo);
}

void SceneManager::onDelay3() {
  timers_.stop(TimerId::Delay3);
  // Retardo ends the load, so it starts only while a load is in progress, and onRetardo clears
  // that flag.
  if (sceneLoading_) timers_.start(TimerId::Retardo);
  const int n = count();
  const int zones = std::clamp(reg_.activeZoneCount, 0, kMaxZones);
  for (int i = 0; i < zones; ++i) {
    const int z = reg_.activeZones.at(std::size_t(i));
    // Zone faders are placed first, before any channel is touched.
    if (z >= 1 && z <= kMaxZones) host_->putZoneFader(z, restore_.zones.at(std::size_t(z)).faderPosition);
  }
  // A channel the scene mutes goes out muted from its first attenuation on, although its own
  // mute press comes after the other channel's.
  for (int p = 1; p <= n; ++p) {
    ControlState& c = reg_.amp(p).control;
    const SceneRestore::Amp& r = restore_.amps.at(std::size_t(p));
    const bool zoneMuted = c.zone >= 1 && c.zone <= kMaxZones && restore_.zones.at(std::size_t(c.zone)).mute;
    // holdMute is set on every channel before any press and cleared for all at the end, so it
    // lasts only for this pass.
    c.a.holdMute = r.a.pressedMute || zoneMuted;
    c.b.holdMute = r.b.pressedMute || zoneMuted;
  }
  for (int p = 1; p <= n; ++p) {
    const bool on = reg_.amp(p).monitor.reportedOn;
    host_->showPower(p, on);
    reg_.amp(p).control.powerOn = on;
    const SceneRestore::Amp& r = restore_.amps.at(std::size_t(p));
    // attenuation is the position negated, so an attenuation of 12 moves the fader to -12.
    host_->putFader(p, 1, -r.a.attenuation);
    host_->putFader(p, 2, -r.b.attenuation);
    if (r.a.pressedMute) host_->muteClicked(p, 1);
    if (r.b.pressedMute) host_->muteClicked(p, 2);
    if (r.a.solo) host_->soloClicked(p, 1);
    // The solo of channel A of a bridged amplifier solos B as well; clicking B again would
    // release it and end the zone's solo.
    if (r.b.solo && !(r.a.solo && reg_.amp(p).control.bridged)) host_->soloClicked(p, 2);
    host_->faderClicked(p, 1);
    host_->faderClicked(p, 2);
  }
  for (int i = 0; i < zones; ++i) {
    const int z = reg_.activeZones.at(std::size_t(i));
    if (z < 1 || z > kMaxZones) continue;
    const SceneRestore::ZoneValues& r = restore_.zones.at(std::size_t(z));
    // A zone mute is only shown and flagged, while a zone solo is also clicked.
    if (r.mute) {
      host_->showZoneMute(z);
      reg_.zone(z).zoneMute = true;
    }
    if (r.solo) {
      host_->showZoneSolo(z);
      host_->zoneSoloClicked(z);
      reg_.zone(z).zoneSolo = true;
    }
    host_->zoneFaderClicked(z);
  }
  for (int p = 1; p <= n; ++p) reg_.amp(p).control.a.holdMute = reg_.amp(p).control.b.holdMute = false;
}

void SceneManager::onRetardo() {
  // Ends the load: sceneLoading_ is cleared, amplifiers stored as off line are taken off, and the
  // pending meter values are applied.
  timers_.stop(TimerId::Retardo);
  sceneLoading_ = false;
  host_->sendTabKey();
  const int n = count();
  for (int p = 1; p <= n; ++p) {
    ControlState& c = reg_.amp(p).control;
    if (!c.onLine) {
      // The regular toggle takes it off line: Disconnect and the report line.
      c.onLine = true;
      host_->toggleOnLine(p);
    }
  }
  // Scales, then the signal mode when it differs, then the meter mode through its menu action.
  host_->applySceneMeters(restore_.pendingMeter, restore_.pendingSignalLedMode);
  timers_.start(TimerId::TimerMax_Vum);
  host_->showUpdating(false);
  host_->enableAfterLoad(n > 0);
  // restoreEnded_ is optional; without a listener the load simply ends.
  if (restoreEnded_) restoreEnded_();
}

void SceneManager::onRetardo2() {
  timers_.stop(TimerId::Retardo2);
  runStartupOption();
}

void SceneManager::runStartupOption() {
  const int v = settings_.startupOption;
  // Options 2..6 load slots 1..5 (option 4 loads slot 3), option 7 loads slot 0, and any other
  // value loads nothing.
  if (v >= 2 && v <= 6) {
    loadQuickPreset(v - 1);
  } else if (v == 7) {
    loadQuickPreset(0);
  }
}

void SceneManager::refreshCaptions(const QString& text) {
  StatusBarLook s;
  s.modeText = modeText_ ? modeText_() : QString();
  // The scene text is the alias or "S<n> Loaded" for slots 1..5, and the given text for a dialog
  // load. Slot 0 and higher slots leave it at its default.
  if (presetSlot_ >= 1 && presetSlot_ <= 5) {
    const QString& alias = aliases_.at(std::size_t(presetSlot_));
    s.sceneText = alias.isEmpty() ? QStringLiteral("S%1 Loaded").arg(presetSlot_) : alias;
  } else if (presetSlot_ == kDialogSlot) {
    s.sceneText = text;
  }
  s.third = reportFailing_ ? StatusBarLook::kReportFailing : QString();
  status_ = s;
  // The captions and hints of slots 1..5 become "Load <alias>", or the plain caption when there is
  // no alias.
  for (int n = 1; n <= 5; ++n) {
    const QString& alias = aliases_.at(std::size_t(n));
    const QString caption =
        alias.isEmpty() ? QStringLiteral("Load Preset S%1").arg(n) : QStringLiteral("Load ") + alias;
    captions_.at(std::size_t(n)) = caption;
    hints_.at(std::size_t(n)) = caption;
  }
}

void SceneManager::setReportFailing(bool failing) {
  reportFailing_ = failing;
  // Changes only the third status part and leaves the captions as they are.
  status_.third = failing ? StatusBarLook::kReportFailing : QString();
}

QString SceneManager::presetCaption(int n) const {
  return (n >= 1 && n <= 5) ? captions_.at(std::size_t(n)) : QString();
}

QString SceneManager::presetHint(int n) const {
  return (n >= 1 && n <= 5) ? hints_.at(std::size_t(n)) : QString();
}

void SceneManager::saveOnExit() {
  // Saves only after a load in this session, and only with amplifiers present.
  if (scenePresent_ && count() > 0) saveSlot(0);
}

}  // namespace corvane
