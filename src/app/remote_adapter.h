// The application's side of remote control: the remote layer's port over the core's
// registry, looks, control, persistence, report and access control.
#pragma once

#include "remote/remote_port.h"

#include <QHash>

#include <utility>
#include <vector>

namespace corvane {

class AppCore;
enum class PasswordKind;

// Reads registry, look and control state into the remote layer's plain structs, and runs each
// remote action through the same control method a click uses. Constructing one replaces the
// report's line listener, and destroying one clears it.
class AppRemotePort : public remote::RemotePort {
 public:
  explicit AppRemotePort(AppCore& core);
  ~AppRemotePort() override;
  AppRemotePort(const AppRemotePort&) = delete;
  // Copying is deleted because the report's listener captures this object's address.
  AppRemotePort& operator=(const AppRemotePort&) = delete;

  [[nodiscard]] OperatingMode mode() const override;
  [[nodiscard]] bool modalOpen() const override;

  [[nodiscard]] int ampCount() const override;
  [[nodiscard]] bool ampExists(int position) const override;
  [[nodiscard]] bool zoneExists(int zone) const override;
  [[nodiscard]] remote::AmpState ampState(int position) const override;
  [[nodiscard]] remote::AmpIdentity ampIdentity(int position) const override;
  [[nodiscard]] remote::ZoneState zoneState(int zone) const override;
  [[nodiscard]] remote::MasterState masterState() const override;
  [[nodiscard]] qint64 msSinceLastReply(int position) const override;
  [[nodiscard]] remote::LinkCounters linkCounters() const override;
  [[nodiscard]] double channelBottomDb(int position, int channel) const override;
  [[nodiscard]] double zoneBottomDb() const override;
  [[nodiscard]] bool powerCommanded(int position) const override;
  [[nodiscard]] bool channelMutePressed(int position, int channel) const override;

  void togglePower(int position) override;
  void setChannelAttenuation(int position, int channel, double db) override;
  void toggleChannelMute(int position, int channel) override;
  void toggleChannelSolo(int position, int channel) override;
  void startZoneOn(int zone) override;
  void zoneOff(int zone) override;
  void setZoneAttenuation(int zone, double db) override;
  void toggleZoneMute(int zone) override;
  void toggleZoneSolo(int zone) override;
  void masterOn() override;
  void masterOff() override;
  void toggleMasterMute() override;
  [[nodiscard]] bool presetExists(int slot) const override;
  void loadPreset(int slot) override;

  [[nodiscard]] bool passwordSet() const override;
  OperatingMode checkPassword(const QString& entry) override;

  void report(int position, int channel, const QString& text) override;
  int addReportListener(LineListener listener) override;
  void removeReportListener(int handle) override;

 private:
  // True when the stored password of this kind is usable and not the blank one.
  [[nodiscard]] bool isSet(PasswordKind kind) const;

  AppCore& core_;
  // Each listener is paired with its handle and kept in the order it was added, which is the order
  // lines are dispatched in.
  std::vector<std::pair<int, LineListener>> listeners_;
  // The next handle to hand out; handles start at 1.
  int nextListener_ = 1;
  // Whether a stored password is the blank one costs a digest: remembered per stored text.
  mutable QHash<QString, bool> blank_;
};

}  // namespace corvane
