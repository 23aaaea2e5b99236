// A remote port without an application: state set by the test, and each action written to a
// list and applied to that state the way one click would change it.
#pragma once

#include "remote/remote_port.h"

#include <QStringList>

#include <map>
#include <set>
#include <vector>

namespace corvane::test {

class FakeRemotePort : public remote::RemotePort {
 public:
  // One amplifier as the port shows it. state and identity are what the read methods return, and
  // the other fields are what the fake's own actions change.
  struct Amp {
    remote::AmpState state;
    remote::AmpIdentity identity;
    bool deleted = false;
    // The commanded power, which togglePower flips; it is separate from the reported state.
    bool powerOn = false;  // commanded
    // Indexed by channel minus 1, so channels 1 and 2.
    std::array<bool, 2> pressedMute{};
    // Below zero means no reply yet, which msSinceLastReply turns into -1.
    qint64 lastReplyMs = -1;
  };

  // Amplifiers 1..n, connected, in zone 1; zone 1 holds them all.
  explicit FakeRemotePort(int n = 3) {
    // One extra slot so that positions index directly; [0] is never an amplifier.
    amps.resize(std::size_t(n) + 1);
    remote::ZoneState zone;
    zone.number = 1;
    zone.name = QStringLiteral("Zone 1");
    for (int p = 1; p <= n; ++p) {
      amp(p).state.connected = 1;
      amp(p).identity.position = p;
      amp(p).identity.zone = 1;
      zone.members.push_back(p);
    }
    // The zone is filled in first and stored at the end, so zones[1] lists every position 1..n.
    zones[1] = zone;
  }

  // at() throws std::out_of_range for a position outside the vector.
  Amp& amp(int p) { return amps.at(std::size_t(p)); }

  [[nodiscard]] OperatingMode mode() const override { return deskMode; }
  [[nodiscard]] bool modalOpen() const override { return modal; }
  // The unused slot 0 is left out of the count. Deleted amplifiers are still counted.
  [[nodiscard]] int ampCount() const override { return int(amps.size()) - 1; }
  [[nodiscard]] bool ampExists(int p) const override {
    // A deleted amplifier keeps its slot and its place in ampCount, but no longer exists for the
    // caller.
    return p >= 1 && p <= ampCount() && !amps.at(std::size_t(p)).deleted;
  }
  [[nodiscard]] bool zoneExists(int z) const override { return zones.contains(z); }
  [[nodiscard]] remote::AmpState ampState(int p) const override { return amps.at(std::size_t(p)).state; }
  [[nodiscard]] remote::AmpIdentity ampIdentity(int p) const override {
    return amps.at(std::size_t(p)).identity;
  }
  // std::map::at throws std::out_of_range for a zone number that is not in zones.
  [[nodiscard]] remote::ZoneState zoneState(int z) const override { return zones.at(z); }
  [[nodiscard]] remote::MasterState masterState() const override { return master; }
  [[nodiscard]] qint64 msSinceLastReply(int p) const override {
    const qint64 last = amps.at(std::size_t(p)).lastReplyMs;
    // Measured against the test's nowMs: with nowMs 5000 and a last reply at 4200, the result is
    // 800.
    return last < 0 ? -1 : nowMs - last;
  }
  [[nodiscard]] remote::LinkCounters linkCounters() const override { return counters; }
  [[nodiscard]] double channelBottomDb(int p, int channel) const override {
    // Channel 1 of a bridged amplifier reports twice the bottom: 160 with the default 80. Every
    // other channel reports bottomDb.
    return channel == 1 && amps.at(std::size_t(p)).identity.bridged ? 2 * bottomDb : bottomDb;
  }
  [[nodiscard]] double zoneBottomDb() const override { return bottomDb; }
  [[nodiscard]] bool powerCommanded(int p) const override { return amps.at(std::size_t(p)).powerOn; }
  [[nodiscard]] bool channelMutePressed(int p, int channel) const override {
    // Channel 1 or 2 maps to index 0 or 1; at() throws for any other channel.
    return amps.at(std::size_t(p)).pressedMute.at(std::size_t(channel - 1));
  }

  // Each action is logged in calls first and then applied, so a test can check both the request
  // and its effect.
  void togglePower(int p) override {
    calls << QStringLiteral("togglePower %1").arg(p);
    amp(p).powerOn = !amp(p).powerOn;
  }
  // Attenuation, zone on and off, master on and off and preset loads are only logged; they change
  // no state.
  void setChannelAttenuation(int p, int channel, double db) override {
    calls << QStringLiteral("setChannelAttenuation %1 %2 %3").arg(p).arg(channel).arg(db);
  }
  void toggleChannelMute(int p, int channel) override {
    calls << QStringLiteral("toggleChannelMute %1 %2").arg(p).arg(channel);
    bool& m = amp(p).pressedMute.at(std::size_t(channel - 1));
    m = !m;
  }
  void toggleChannelSolo(int p, int channel) override {
    calls << QStringLiteral("toggleChannelSolo %1 %2").arg(p).arg(channel);
    int& s = amp(p).state.channels.at(std::size_t(channel - 1)).solo;
    // Flips the solo between 0 and 1, with 1 - s.
    s = 1 - s;
  }
  void startZoneOn(int z) override { calls << QStringLiteral("startZoneOn %1").arg(z); }
  void zoneOff(int z) override { calls << QStringLiteral("zoneOff %1").arg(z); }
  void setZoneAttenuation(int z, double db) override {
    calls << QStringLiteral("setZoneAttenuation %1 %2").arg(z).arg(db);
  }
  void toggleZoneMute(int z) override {
    calls << QStringLiteral("toggleZoneMute %1").arg(z);
    zones.at(z).mute = 1 - zones.at(z).mute;
  }
  void toggleZoneSolo(int z) override {
    calls << QStringLiteral("toggleZoneSolo %1").arg(z);
    zones.at(z).solo = 1 - zones.at(z).solo;
  }
  void masterOn() override { calls << QStringLiteral("masterOn"); }
  void masterOff() override { calls << QStringLiteral("masterOff"); }
  void toggleMasterMute() override {
    calls << QStringLiteral("toggleMasterMute");
    master.mute = 1 - master.mute;
  }
  [[nodiscard]] bool presetExists(int slot) const override { return presets.contains(slot); }
  void loadPreset(int slot) override { calls << QStringLiteral("loadPreset %1").arg(slot); }

  [[nodiscard]] bool passwordSet() const override { return !passwords.empty(); }
  // duringCheck runs before the lookup, so a test can change the fake's state while a check is
  // under way. An entry that is not in passwords gives OperatingMode::None.
  OperatingMode checkPassword(const QString& entry) override {
    passwordsChecked << entry;
    if (duringCheck) duringCheck();
    const auto found = passwords.find(entry);
    return found == passwords.end() ? OperatingMode::None : found->second;
  }

  void report(int position, int channel, const QString& text) override {
    const QString line = QStringLiteral("%1 %2 %3").arg(position).arg(channel).arg(text);
    reported << line;
    // The line is "position channel text", for example "2 1 Prot". It is kept in reported and then
    // handed to each listener in ascending handle order, as the map holds them.
    for (const auto& [handle, listener] : listeners) listener(line);
  }
  int addReportListener(LineListener listener) override {
    // Handles start at 1 and count up, so a handle is never given out twice.
    listeners[++lastListener] = std::move(listener);
    return lastListener;
  }
  // Removing a handle that is not there does nothing.
  void removeReportListener(int handle) override { listeners.erase(handle); }

  OperatingMode deskMode = OperatingMode::Manager;
  bool modal = false;
  double bottomDb = 80;
  std::vector<Amp> amps;  // [0] unused
  std::map<int, remote::ZoneState> zones;
  remote::MasterState master;
  remote::LinkCounters counters;
  std::set<int> presets;
  std::map<QString, OperatingMode> passwords;
  QStringList passwordsChecked;       // every entry checked, in order
  // Called inside checkPassword before the entry is looked up.
  std::function<void()> duringCheck;  // e.g. the clock moving on while the digest is computed
  // The time that msSinceLastReply measures against; the test moves it by hand.
  qint64 nowMs = 0;
  QStringList calls;
  QStringList reported;
  std::map<int, LineListener> listeners;
  int lastListener = 0;
};

}  // namespace corvane::test
