// Zones: membership and active zones, the zone strips and their fader, the shown zone, the
// zone value's polling, the zone and master indicators, and the zone dialogs' actions.
#pragma once

#include "control/control_context.h"

#include <QStringList>

#include <array>

namespace corvane {

// The zone dialogs of the configuration dialog: "Group names" and "Create New Zone".
namespace zone_dialog_text {
inline const QString GroupNamesButton = QStringLiteral("Group Names");  // caption and hint
inline const QString GroupNamesTitle = QStringLiteral("Group names");
inline const QString AssignLabel = QStringLiteral("Assign name to groups:");
inline const QString NameColumn = QStringLiteral("Name");  // both columns
inline constexpr int GroupNameLength = 8;
// Row label of zone n (1..18): "Group n:".
inline QString groupRowLabel(int n) { return QStringLiteral("Group %1:").arg(n); }
inline const QString NewZoneTitle = QStringLiteral("Create New Zone");
inline const QString NewZoneLabel = QStringLiteral("New Zone Name: ");
inline constexpr int NewZoneNameLength = 15;
inline const QString MoreItem = QStringLiteral("more...");  // last item of a zone list
inline const QString Ok = QStringLiteral("OK");
inline const QString Cancel = QStringLiteral("Cancel");
}  // namespace zone_dialog_text

class Control;

// The "Group names" dialog: one row per zone with an edit box.
struct ZoneNamesDialog {
  static inline const QString kTitle = QStringLiteral("Group names");
  static inline const QString kLabel = QStringLiteral("Assign name to groups:");
  static inline const QString kColumn = QStringLiteral("Name");
  static constexpr int kMaxName = 8;
  static QString rowLabel(int zone) { return QStringLiteral("Group %1:").arg(zone); }
};

// The "Create New Zone" dialog: one edit box; "OK" hands the name to `createZone`.
struct NewZoneDialog {
  static inline const QString kTitle = QStringLiteral("Create New Zone");
  static inline const QString kLabel = QStringLiteral("New Zone Name: ");
  static constexpr int kMaxName = 15;
  static inline const QString kAllInUse =
      QStringLiteral("All 18 zones are in use: no new zone can be created.");
};

// The delete-amplifier dialog ("Delete Amp") and its message when no amplifier is selected.
struct DeleteAmpDialog {
  static inline const QString kTitle = QStringLiteral("Delete Amp");
  static inline const QString kWarning = QStringLiteral("\u00A1\u00A1WARNIG!!");
  static inline const QString kText = QStringLiteral("The selected amp will be deleted");
  static inline const QString kNoneSelected = QStringLiteral(" You must select one amplifier");
};

enum class ZoneFaderAction { Moved, Clicked, Released };

class ZoneControl {
 public:
  ZoneControl(ControlContext& ctx, Control& all) : ctx_(ctx), all_(all) {}

  // Member lists from the amplifiers' zones (positions in ascending order, deleted ones left
  // out), then the active zones in ascending order.
  void rebuildMembership();
  // The strip of an active zone at a slot of the zone bar.
  void buildZoneStrip(int zone, int slot);
  // Click on a zone's name panel: its page comes to the front and its amplifiers get the
  // full telemetry.
  void selectZone(int zone);
  [[nodiscard]] int currentZone() const { return currentZone_; }
  // The zone whose page the window shows: its strip's name selected, the others normal. Sends
  // nothing; the window asks for the telemetry of the page it shows.
  void selectZonePanel(int zone);

  // Zone fader: mouse down attaches the move action (any mode); move, click and mouse up act
  // in Manager mode.
  void grabZoneFader(int zone);
  void zoneFaderMoved(int zone, double position);
  void zoneFaderClicked(int zone);
  void zoneFaderReleased(int zone);
  // The fader's action without the mode test (zone mute, release of a channel mute).
  void zoneFaderAction(int zone, ZoneFaderAction action);
  // Puts the zone fader and its value box at a position without sending.
  void showZoneFader(int zone, int position, bool attach);
  void attachZoneFader(int zone) { attached_.at(std::size_t(zone)) = true; }
  void detachAllZoneFaders() { attached_.fill(false); }

  // A zone reply of one amplifier (after the identification took it): the value it holds.
  void noteZoneReply(int p, QByteArrayView payload);
  // The amplifier holds its zone's value; every connected member that is on does (the value
  // is written only to members that are on).
  [[nodiscard]] bool holdsZoneValue(int p) const;
  [[nodiscard]] bool zoneValueEverywhere(int zone) const;

  // Ticks: Timer_ATT_Zona, TimerApagadas, Timer_Leds_Zona.
  void pollZoneData();
  void updateZoneIndicators();
  void updateProtectionIndicators();

  // "Group names" OK: the 18 names (at most 8 characters each).
  void renameZones(const QStringList& names);
  // "Create New Zone" OK: the new zone's number, or 0 when every zone number is in use.
  int createZone(const QString& name);
  // Before "Create New Zone" asks for a name: when every zone number is in use the operator is
  // told so at once (true), instead of after typing a name that cannot be used.
  bool refuseNewZone();
  // "Delete Amp" on the selected position, after the confirmation.
  void deleteAmplifier(int p);

 private:
  void showZoneName(int zone);

  ControlContext& ctx_;
  Control& all_;
  int currentZone_ = 0;
  std::array<bool, kMaxZones + 1> attached_{};
};

}  // namespace corvane
