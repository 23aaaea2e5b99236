// A RemotePort whose state the test sets and whose actions it records.
#pragma once

#include "remote/remote_port.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace corvane::test {

// Every action appends a text line to actions. Only power, channel attenuation, channel mute and
// master mute also change the state that the read methods return.
class FakeRemotePort : public remote::RemotePort {
 public:
  // `count` amplifiers at 10.77.1.<n>, all in zone 1.
  explicit FakeRemotePort(int count = 3) { resize(count); }

  void resize(int count) {
    // Index 0 stays a default entry so that position p is element p. ampCount subtracts it again,
    // so resize(0) leaves one slot and no amplifiers.
    amps.assign(std::size_t(count) + 1, remote::AmpState{});
    ids.assign(std::size_t(count) + 1, remote::AmpIdentity{});
    for (int p = 1; p <= count; ++p) {
      // A test can change ids[p].bridged after this to make channelBottomDb report the bridged
      // value for channel 1.
      ids[std::size_t(p)] = {
          p, QStringLiteral("AMP %1").arg(p), QStringLiteral("10.77.1.%1").arg(p), 1, false, true};
      // Every placed amplifier starts connected and otherwise default. Power, mute and attenuation
      // then change only through the actions below.
      amps[std::size_t(p)].connected = 1;
    }
  }

  [[nodiscard]] OperatingMode mode() const override { return deskMode; }
  [[nodiscard]] bool modalOpen() const override { return modal; }
  [[nodiscard]] int ampCount() const override { return int(amps.size()) - 1; }
  [[nodiscard]] bool ampExists(int p) const override { return p >= 1 && p <= ampCount(); }
  // Only zone 1 exists, and only while there is at least one amplifier. zoneState still fills in
  // any number it is asked for.
  [[nodiscard]] bool zoneExists(int z) const override { return z == 1 && ampCount() > 0; }
  // .at() throws std::out_of_range for a position past the vector. Position 0 returns the default
  // entry instead of failing.
  [[nodiscard]] remote::AmpState ampState(int p) const override { return amps.at(std::size_t(p)); }
  [[nodiscard]] remote::AmpIdentity ampIdentity(int p) const override { return ids.at(std::size_t(p)); }
  [[nodiscard]] remote::ZoneState zoneState(int z) const override {
    // Starts from the zone field the test set, then overwrites number, name and members. Only the
    // remaining fields come from the test, and every amplifier is listed as a member.
    remote::ZoneState s = zone;
    s.number = z;
    s.name = QStringLiteral("Zone %1").arg(z);
    s.members.clear();
    for (int p = 1; p <= ampCount(); ++p) s.members.push_back(p);
    return s;
  }
  [[nodiscard]] remote::MasterState masterState() const override { return master; }
  // Every amplifier counts as just heard, and the link counters are all zero.
  [[nodiscard]] qint64 msSinceLastReply(int) const override { return 0; }
  [[nodiscard]] remote::LinkCounters linkCounters() const override { return {}; }
  [[nodiscard]] double channelBottomDb(int p, int channel) const override {
    // Channel 1 of a bridged amplifier reports 84. Every other channel, and channel 1 when not
    // bridged, reports 42.
    return channel == 1 && ids.at(std::size_t(p)).bridged ? 84 : 42;
  }

  void togglePower(int p) override {
    actions << QStringLiteral("power %1").arg(p);
    // Power flips between 0 and 1 on each call, so two calls restore it.
    amps.at(std::size_t(p)).power ^= 1;
  }
  void setChannelAttenuation(int p, int c, double db) override {
    actions << QStringLiteral("att %1 %2 %3").arg(p).arg(c).arg(db);
    // Channels are numbered from 1, so channel c is element c-1, and .at() throws on a channel
    // past the array. The value is stored as float: 10.5 is kept exactly, but finer precision is
    // lost.
    amps.at(std::size_t(p)).channels.at(std::size_t(c - 1)).attenuation = float(db);
  }
  void toggleChannelMute(int p, int c) override {
    actions << QStringLiteral("mute %1 %2").arg(p).arg(c);
    amps.at(std::size_t(p)).channels.at(std::size_t(c - 1)).mute ^= 1;
  }
  // Solo, zone and master on/off actions are only recorded. No state changes, so ampState and
  // masterState do not reflect them.
  void toggleChannelSolo(int p, int c) override { actions << QStringLiteral("solo %1 %2").arg(p).arg(c); }
  void startZoneOn(int z) override { actions << QStringLiteral("zone on %1").arg(z); }
  void zoneOff(int z) override { actions << QStringLiteral("zone off %1").arg(z); }
  void setZoneAttenuation(int z, double db) override {
    actions << QStringLiteral("zone att %1 %2").arg(z).arg(db);
  }
  void toggleZoneMute(int z) override { actions << QStringLiteral("zone mute %1").arg(z); }
  void toggleZoneSolo(int z) override { actions << QStringLiteral("zone solo %1").arg(z); }
  void masterOn() override { actions << QStringLiteral("master on"); }
  void masterOff() override { actions << QStringLiteral("master off"); }
  void toggleMasterMute() override {
    actions << QStringLiteral("master mute");
    master.mute ^= 1;
  }
  // Only slot 1 has a preset.
  [[nodiscard]] bool presetExists(int slot) const override { return slot == 1; }
  void loadPreset(int slot) override { actions << QStringLiteral("preset %1").arg(slot); }

  // A password counts as set while the map is not empty, so clearing passwords turns the check
  // off.
  [[nodiscard]] bool passwordSet() const override { return !passwords.empty(); }
  OperatingMode checkPassword(const QString& entry) override {
    const auto it = passwords.find(entry);
    // An entry that is not a key gives OperatingMode::None. For example, "manager-pw" gives
    // Manager.
    return it == passwords.end() ? OperatingMode::None : it->second;
  }

  void report(int position, int channel, const QString& text) override {
    const QString line = QStringLiteral("%1 %2 %3").arg(position).arg(channel).arg(text);
    // The line is both kept and passed to each listener in handle order. For example, report(2, 1,
    // "x") gives "2 1 x".
    reportLines << line;
    for (const auto& [handle, listener] : listeners) listener(line);
  }
  int addReportListener(LineListener listener) override {
    // Handles start at 1 and are not reused, since lastHandle only grows. Erasing an unknown
    // handle does nothing.
    listeners[++lastHandle] = std::move(listener);
    return lastHandle;
  }
  void removeReportListener(int handle) override { listeners.erase(handle); }

  // Tests set these public fields directly to shape what the port reports, and read actions and
  // reportLines afterwards.
  OperatingMode deskMode = OperatingMode::Manager;
  bool modal = false;
  std::vector<remote::AmpState> amps;
  std::vector<remote::AmpIdentity> ids;
  remote::ZoneState zone;
  remote::MasterState master;
  std::map<QString, OperatingMode> passwords{{QStringLiteral("user-pw"), OperatingMode::User},
                                             {QStringLiteral("manager-pw"), OperatingMode::Manager}};
  QStringList actions;
  QStringList reportLines;
  std::map<int, LineListener> listeners;
  int lastHandle = 0;
};

}  // namespace corvane::test
