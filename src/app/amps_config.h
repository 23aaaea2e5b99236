// "Config Amps": every known amplifier with its model, serial number and address, where the
// operator names it and its channels, switches bridge mode and chooses its zone; and the apply
// step that writes all of it into the amplifiers and rebuilds the window.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane {

class AppCore;
struct AmpRecord;
class AmpRegistry;
class WindowRules;

struct ConfigRowLook {
  int position = 0;
  QString model;    // model name, empty when the model is unknown
  QString serial;   // serial code followed by the serial number
  QString address;  // IP address
  bool bridge = false;
  QString id, id1, id2;  // the three name cells, at most 8 characters each
  bool id2Enabled = true;
  int zoneItem = 1;  // 1-based item of the zone list shown (`pendingZoneItem`)
  bool operator==(const ConfigRowLook&) const = default;
};

struct ConfigDialogLook {
  static inline const QString kTitle = QStringLiteral("Config Amps");
  static inline const QString kMore = QStringLiteral("more...");
  static inline const QStringList kHeader{QStringLiteral("Model"),   QStringLiteral("Serial Num."),
                                          QStringLiteral("IP"),      QStringLiteral("Bridge"),
                                          QStringLiteral("ID"),      QStringLiteral("ID CH A"),
                                          QStringLiteral("ID CH B"), QStringLiteral("Group")};
  static inline const QList<int> kHeaderWidths{75, 75, 100, 50, 75, 75, 75, 75};
  static constexpr int kNameLength = 8;
  static constexpr int kZoneTextLength = 16;

  bool visible = false;
  bool cancelVisible = false;  // only when opened from the menu
  bool buttonsEnabled = true;  // off during the three seconds before the apply step
  QStringList zoneItems;       // names of the listed zones, then "more..."
  QList<ConfigRowLook> rows;
};

enum class NameCell { Id, Id1, Id2 };

class AmpsConfig {
 public:
  struct Hooks {
    std::function<void()> show;         // open the dialog (modal); the look is ready
    std::function<void()> close;        // close it
    std::function<void()> changed;      // the look changed (rows, zone lists, buttons)
    std::function<int()> createZone;    // "Create New Zone": the new zone, 0 when none
    std::function<bool()> renameZones;  // "Group names": true when the names changed
  };

  AmpsConfig(AppCore& core, WindowRules& rules);
  ~AmpsConfig();
  AmpsConfig(const AmpsConfig&) = delete;
  AmpsConfig& operator=(const AmpsConfig&) = delete;

  Hooks& hooks() { return hooks_; }
  [[nodiscard]] const ConfigDialogLook& look() const { return look_; }

  // The end of a scan's identification.
  void openAfterScan();
  // "Amps Config" and "&Amps Config..." (Manager Mode): amplifiers released, then the dialog.
  void openFromMenu();

  // Edits of a row (0-based); texts are cut to 8 characters.
  void setName(int row, NameCell cell, const QString& text);
  void bridgeClicked(int row, bool ticked);
  // A zone list's choice (0-based item); the last item creates a zone.
  void zoneItemChosen(int row, int item);
  // The last item ("more...") with the new zone's name already given (a remote page asks it
  // itself): the zone is created and chosen.
  void newZoneChosen(int row, const QString& name);
  // "Group Names".
  void groupNames();
  // Its "OK" with the names given elsewhere (a remote page): zone 1 first.
  void renameZones(const QStringList& names);

  // "OK", "Cancel", "Add Amp".
  void confirm();
  void cancel();
  void addAmplifier();

  // The apply step: zones, names and bridge written to the amplifiers, the window rebuilt.
  void applyConfig();

 private:
  void show(bool fromMenu);
  void buildRows(bool afterScan);
  void rebuildZoneItems();
  // "more...": the zone `create` makes is chosen, or the row keeps its amplifier's zone.
  void chooseNewZone(int row, const std::function<int()>& create);
  void writeRowsToRegistry();
  // Blocks of every amplifier with a zone, the strips and the tree again.
  void rebuildWindow(bool detachHandlers);
  void closeDialog();
  void onOkTimer();
  void onCancelTimer();
  // The end of the three seconds after "OK" or "Cancel": apply, close, controls back.
  void finishAfterWait(int timer);
  // The master setup again to every known amplifier, three rounds a second apart.
  void reclaimReleased();
  void changed() const {
    if (hooks_.changed) hooks_.changed();
  }

  AppCore& core_;
  WindowRules& rules_;
  Hooks hooks_;
  ConfigDialogLook look_;
  QList<ConfigRowLook> opened_;  // the rows as the dialog opened, for "Cancel"
  bool appliedBefore_ = false;
  // Opened from the menu: the known amplifiers were told to Disconnect and are claimed again
  // once the configuration is applied (or when "Add Amp" starts no scan).
  bool released_ = false;
};

// The row Config Amps shows for amplifier `p` as the registry holds it now (after the dialog
// has decoded its serial field once).
[[nodiscard]] ConfigRowLook configRowOf(const AmpRecord& a, int p);

// The zone list of a row: the listed zones' names, then "more...".
[[nodiscard]] QStringList configZoneItems(const AmpRegistry& r);

// Model number and mains region from the 8 model characters of an amplifier's serial field.
struct ModelDecoding {
  int model = 0;        // 1..8, 0 when the characters name none
  int mainsRegion = 0;  // 1, 2, or 0 to keep the one held
};
[[nodiscard]] ModelDecoding decodeModelText(const QString& modelText);

}  // namespace corvane
