// What remote control (OSC, the web page, the metrics) may see and do of the application: a
// narrow port the application core implements. The remote layer never sees AppCore, and no
// rule of the window lives here: each action is the one a click on the same control runs.
#pragma once

#include "core/operating_mode.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <vector>

namespace corvane::remote {

// One channel as the window shows it.
struct ChannelState {
  float attenuation = 0;  // dB, as the channel's box shows it (doubled for a bridged channel A)
  int mute = 0;
  int solo = 0;
  int protection = 0;
  int temperature = 0;
  int clip = 0;
  float loadImpedance = 0;  // ohms
  int loadAlarm = 0;
  int meter = 0;
  bool operator==(const ChannelState&) const = default;
};

// One amplifier: what OSC's state message carries, then what the web page and the metrics add.
struct AmpState {
  int power = 0;  // as the amplifier reports it
  int standBy = 0;
  int connected = 0;
  std::array<ChannelState, 2> channels{};
  bool operator==(const AmpState&) const = default;
};

// Identity and link of one position: changes rarely, so it is read apart from the state.
struct AmpIdentity {
  int position = 0;
  QString name;     // as the block's caption shows it
  QString address;  // dotted IPv4
  int zone = 0;     // 0 none
  bool bridged = false;
  bool powerSwitchable = true;  // false while it runs directly (switched on at the amplifier)
  bool operator==(const AmpIdentity&) const = default;
};

struct ZoneState {
  int number = 0;
  QString name;
  std::vector<int> members;  // positions
  float attenuation = 0;     // dB of the zone fader
  int mute = 0;
  int solo = 0;
  int onCount = 0;  // members switched on
  int sequenceActive = 0;
  int loadAlarm = 0;
  bool operator==(const ZoneState&) const = default;
};

struct MasterState {
  int mute = 0;
  bool operator==(const MasterState&) const = default;
};

// Counters of the whole program for the metrics.
struct LinkCounters {
  quint64 datagramsIn = 0;
  quint64 datagramsOut = 0;
  quint64 sendFailures = 0;
};

// The port the application implements. Reads are cheap and may be called every 100 ms for
// every amplifier; actions run exactly what the click on the same control runs.
class RemotePort {
 public:
  virtual ~RemotePort() = default;

  [[nodiscard]] virtual OperatingMode mode() const = 0;
  // A modal question or message is open on the desk: remote control is refused meanwhile.
  [[nodiscard]] virtual bool modalOpen() const = 0;

  [[nodiscard]] virtual int ampCount() const = 0;                // positions 1..ampCount
  [[nodiscard]] virtual bool ampExists(int position) const = 0;  // shown, not deleted
  [[nodiscard]] virtual bool zoneExists(int zone) const = 0;     // 1..18 with members
  [[nodiscard]] virtual AmpState ampState(int position) const = 0;
  [[nodiscard]] virtual AmpIdentity ampIdentity(int position) const = 0;
  [[nodiscard]] virtual ZoneState zoneState(int zone) const = 0;
  [[nodiscard]] virtual MasterState masterState() const = 0;
  // Milliseconds since the amplifier last answered; -1 when it never did.
  [[nodiscard]] virtual qint64 msSinceLastReply(int position) const = 0;
  [[nodiscard]] virtual LinkCounters linkCounters() const = 0;
  // The bottom of a channel's fader in dB (doubled for a bridged channel A).
  [[nodiscard]] virtual double channelBottomDb(int position, int channel) const = 0;
  // The bottom of a zone's fader in dB.
  [[nodiscard]] virtual double zoneBottomDb() const = 0;
  // What a switch's click changes, where the state above shows something else: the power the
  // desk commanded (the state has what the amplifier reports), and a channel's own mute (the
  // state's mute includes one a solo induces).
  [[nodiscard]] virtual bool powerCommanded(int position) const = 0;
  [[nodiscard]] virtual bool channelMutePressed(int position, int channel) const = 0;

  // The actions. Each is the click's; the caller checked mode, existence and range.
  virtual void togglePower(int position) = 0;
  virtual void setChannelAttenuation(int position, int channel, double db) = 0;
  virtual void toggleChannelMute(int position, int channel) = 0;
  virtual void toggleChannelSolo(int position, int channel) = 0;
  virtual void startZoneOn(int zone) = 0;  // one amplifier a second, as the zone's "On"
  virtual void zoneOff(int zone) = 0;
  virtual void setZoneAttenuation(int zone, double db) = 0;
  virtual void toggleZoneMute(int zone) = 0;
  virtual void toggleZoneSolo(int zone) = 0;
  virtual void masterOn() = 0;
  virtual void masterOff() = 0;
  virtual void toggleMasterMute() = 0;
  [[nodiscard]] virtual bool presetExists(int slot) const = 0;  // S0..S5
  virtual void loadPreset(int slot) = 0;

  // Sign-in of a remote session with the settings' User or Manager password. Only a password
  // that is set (not the blank one) lets anybody in.
  [[nodiscard]] virtual bool passwordSet() const = 0;
  // Manager or User whose set password the entry matches; None otherwise. Slow on purpose (the
  // stored digests' work factor).
  virtual OperatingMode checkPassword(const QString& entry) = 0;

  // The event report: a line for a remote action, and every new line as it is written.
  virtual void report(int position, int channel, const QString& text) = 0;
  using LineListener = std::function<void(const QString& line)>;
  // More than one listener (OSC and the web); the handle removes it again.
  virtual int addReportListener(LineListener listener) = 0;
  virtual void removeReportListener(int handle) = 0;
};

}  // namespace corvane::remote
