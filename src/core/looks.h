// What the operator sees, as plain data: one look per amplifier block, zone strip and the
// master strip. The complete view and its reduced twin render the same look, so a rule that
// changes an indicator changes both at once. A look is replaced only when it differs, and
// each change is signalled so that the window redraws just that block.
#pragma once

#include "core/commands.h"

#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace corvane {

// Colours as 0xRRGGBB, so the core needs no GUI types.
using Rgb = quint32;
namespace colour {
inline constexpr Rgb Black = 0x000000;
inline constexpr Rgb White = 0xFFFFFF;
inline constexpr Rgb Red = 0xFF0000;
inline constexpr Rgb Lime = 0x00FF00;
inline constexpr Rgb Green = 0x008000;
inline constexpr Rgb Yellow = 0xFFFF00;
inline constexpr Rgb Blue = 0x0000FF;
inline constexpr Rgb Aqua = 0x00FFFF;
inline constexpr Rgb Gray = 0x808080;
inline constexpr Rgb Silver = 0xC0C0C0;
inline constexpr Rgb Maroon = 0x800000;
inline constexpr Rgb Olive = 0x808000;
inline constexpr Rgb Navy = 0x000080;
inline constexpr Rgb Purple = 0x800080;
inline constexpr Rgb Teal = 0x008080;
inline constexpr Rgb Fuchsia = 0xFF00FF;
inline constexpr Rgb ButtonFace = 0xF0F0F0;
inline constexpr Rgb ButtonGrey = 0xA8A8A8;  // released mute, solo and lock buttons
inline constexpr Rgb AutoGrey = 0xBBBBBB;    // released "Auto" threshold button
}  // namespace colour

enum class Bevel { Raised, Lowered, None };

// A panel used as a button or a light: caption, colours, hint, enabled, visible.
struct ButtonLook {
  QString caption;
  Rgb colour = colour::ButtonFace;
  Rgb fontColour = colour::Black;
  QString hint;
  bool enabled = true;
  bool visible = true;
  bool down = false;            // bevel lowered
  Bevel outer = Bevel::Raised;  // the outer bevel; `down` is the inner one
  bool operator==(const ButtonLook&) const = default;
};

// A light shows `colour` while on and `unlit` while off.
struct LightLook {
  bool on = false;
  Rgb colour = colour::Gray;
  bool visible = true;
  QString label;  // the caption beside the light, where it has one
  Rgb unlit = 0x404040;
  bool operator==(const LightLook&) const = default;
};

inline ButtonLook captionedButton(const QString& caption, Rgb colour = colour::ButtonFace) {
  ButtonLook b;
  b.caption = caption;
  b.colour = colour;
  return b;
}
// A light of the given lit colour; off, it shows the same hue at half strength.
inline LightLook indicator(Rgb lit, const QString& label = {}) {
  LightLook l;
  l.colour = lit;
  l.label = label;
  l.unlit = (lit >> 1) & 0x7F7F7F;
  return l;
}
inline LightLook alarmLight(const QString& label = {}) { return indicator(colour::Red, label); }

struct MeterLook {
  double value = 0;
  double minimum = 0;
  double maximum = 100;
  QString legend;
  bool visible = true;
  double sectionEnd = 80;  // green from the minimum up to here, red above
  Rgb background = colour::Black;
  bool operator==(const MeterLook&) const = default;
};

struct TextLook {
  QString text;
  Rgb colour = colour::Black;
  bool visible = true;
  Rgb background = colour::ButtonFace;
  QString hint;  // shown when the pointer rests on the panel
  bool operator==(const TextLook&) const = default;
};

struct FaderLook {
  int position = 0;  // -35..0
  QString text;      // the dB caption under the fader
  bool enabled = true;
  Rgb textColour = colour::Black;  // the attenuation value box
  bool operator==(const FaderLook&) const = default;
};

// The signal lights: green or red while on, black while off.
inline LightLook signalLight() {
  LightLook l = indicator(colour::Green);
  l.unlit = colour::Black;
  return l;
}
inline TextLook hiddenText() {
  TextLook t;
  t.visible = false;
  return t;
}

struct ChannelLook {
  MeterLook meter;
  FaderLook fader;
  ButtonLook mute = captionedButton(QStringLiteral("M"), colour::ButtonGrey);
  ButtonLook solo = captionedButton(QStringLiteral("S"), colour::ButtonGrey);
  TextLook name;
  TextLook load;  // load impedance readout
  LightLook signal = signalLight();
  LightLook clip = alarmLight();
  LightLook protection = alarmLight();
  LightLook temperature = alarmLight();
  LightLook loadAlarm = alarmLight();
  TextLook gain;
  TextLook dial = hiddenText();             // the knob's value: kept, never shown
  LightLook reducedSignal = signalLight();  // the reduced view's signal light follows the output voltage
  int dialPosition = 0;                     // front-panel dial, 0..16
  Rgb dialIndicator = colour::Black;
  bool operator==(const ChannelLook&) const = default;
};

// One channel's column of the impedance-threshold panel.
struct ThresholdColumnLook {
  QString maxText;  // value boxes
  QString minText;
  int maxArrow = 20;  // arrow pairs, 1..20
  int minArrow = 1;
  bool arrowsEnabled = true;
  ButtonLook autoButton = captionedButton(QStringLiteral("Auto"), colour::AutoGrey);
  bool operator==(const ThresholdColumnLook&) const = default;
};

// The impedance-threshold panel over the lower half of a block, and its two block buttons.
struct ThresholdPanelLook {
  bool visible = false;
  bool adjustButtonVisible = true;
  bool hideButtonVisible = false;
  bool columnBVisible = true;  // hidden for a bridged amplifier (column A moves to the middle)
  // The two block buttons, the arrows and both "Auto" buttons answer the operator; cleared in
  // Locked Mode.
  bool enabled = true;
  ThresholdColumnLook a;
  ThresholdColumnLook b;
  // Column of channel 1 (A) or 2 (B); any other number gives A.
  ThresholdColumnLook& column(int c) { return c == 2 ? b : a; }
  [[nodiscard]] const ThresholdColumnLook& column(int c) const { return c == 2 ? b : a; }
  bool operator==(const ThresholdPanelLook&) const = default;
};

// One amplifier control block (complete view) and its reduced-view twin.
struct AmpBlockLook {
  bool visible = false;
  TextLook name;
  ButtonLook power = captionedButton(QStringLiteral("ON"));           // B_ON_
  ButtonLook onLine = captionedButton(QStringLiteral("    OnLine"));  // the on-line switch
  ButtonLook lock = captionedButton(QStringLiteral("L"), colour::ButtonGrey);
  LightLook standBy = indicator(colour::Yellow);
  LightLook connection = indicator(colour::Lime);  // the on-line light
  ChannelLook a;
  ChannelLook b;
  // What a double-click on the power button does.
  enum class PowerAction { Toggle, None, Reconnect };
  PowerAction powerAction = PowerAction::Toggle;
  bool reconnectPicture = false;     // the picture shown on the power button of a lost amplifier
  bool reconnectPictureRed = false;  // its blink phase while a reconnection runs
  bool disconnected = false;         // lights drawn unlit in silver and grey, labels grey
  TextLook model;
  QString reducedHint;  // the reduced block's model and name panels: no model code
  TextLook meterTop;    // scale end labels of the meters
  TextLook meterBottom;
  bool collapsed = false;  // off line: only the head of the block is shown
  bool bridged = false;    // one channel across the block: channel B's controls are hidden
  ThresholdPanelLook thresholds;
  // Channel 1 (A) or 2 (B); any other number gives A, as the control state's accessor does.
  ChannelLook& channel(int c) { return c == 2 ? b : a; }
  [[nodiscard]] const ChannelLook& channel(int c) const { return c == 2 ? b : a; }
  bool operator==(const AmpBlockLook&) const = default;
};

// The meter legend of a zone row: quantity, unit, scale and the signal-light mode.
struct MeterLegendLook {
  QString quantity = QStringLiteral("Vout");
  QString unit = QStringLiteral(" (dB)");
  QString scale = QStringLiteral("0,-40");
  bool scaleVisible = true;  // the scale box and its button
  QString signal = QStringLiteral("Vpre");
  int signalArrows = 1;
  bool operator==(const MeterLegendLook&) const = default;
};

struct ZoneStripLook {
  bool visible = false;
  MeterLegendLook legend;
  TextLook name;
  FaderLook fader;
  ButtonLook on;
  ButtonLook off;
  ButtonLook mute;
  ButtonLook solo;
  LightLook attenuation = alarmLight(QStringLiteral("ATT"));
  LightLook protection = alarmLight(QStringLiteral("Prot"));
  LightLook loadAlarm = alarmLight(QStringLiteral("Z"));
  LightLook offLight = alarmLight(QStringLiteral("Off"));  // some member is off or not connected
  int slot = -1;                                           // place in the zone bar, 0 first
  bool operator==(const ZoneStripLook&) const = default;
};

struct MasterStripLook {
  QString header = QStringLiteral("MASTER");
  // With no amplifier on, "Off" is the state that holds for every amplifier.
  ButtonLook on = captionedButton(QStringLiteral("On"), colour::Silver);
  ButtonLook off = captionedButton(QStringLiteral("Off"), colour::Lime);
  ButtonLook mute = captionedButton(QStringLiteral("M"), colour::ButtonGrey);
  LightLook loadAlarm = alarmLight(QStringLiteral("Z"));
  LightLook offLight = alarmLight(QStringLiteral("Off"));
  LightLook attenuation = alarmLight(QStringLiteral("ATT"));
  LightLook protection = alarmLight(QStringLiteral("Prot"));
  bool operator==(const MasterStripLook&) const = default;
};

// The scanning dialog (title "Scanning", single border, always on top, centred).
struct ScanningDialogLook {
  bool visible = false;
  QString title = QStringLiteral("Scanning");
  QString text = QStringLiteral("Scanning Amps on the Network ...");
  int progressMaximum = 0;
  int progressPosition = 0;
  QString count = QStringLiteral("(0 Amps)");
  bool operator==(const ScanningDialogLook&) const = default;
};

// The about box ("&About" of the Help menu): product name and "Versión" with the file version.
struct AboutBoxLook {
  static inline const QString kTitle = QStringLiteral("Acerca de");
  static inline const QString kVersion = QStringLiteral("Versi\u00F3n");
  static inline const QString kClose = QStringLiteral("Close");
};

// Menus, menu entries and tool buttons switched off by the core; anything not listed is
// enabled. An entry and a tool button of the same command are switched separately.
struct CommandsLook {
  MenuSet disabledMenus;
  CommandSet disabledEntries;
  CommandSet disabledTools;
  [[nodiscard]] bool menuEnabled(MenuId m) const { return !disabledMenus.contains(m); }
  [[nodiscard]] bool entryEnabled(CommandId c) const { return !disabledEntries.contains(c); }
  [[nodiscard]] bool toolEnabled(CommandId c) const { return !disabledTools.contains(c); }
  bool operator==(const CommandsLook&) const = default;
};

// The "Updating" notice and the cover over the pages and the group panel bar while it shows.
struct UpdatingLook {
  bool visible = false;
  bool coverPage = false;   // zone 0's blank complete page, in front of the pages
  bool coverPanel = false;  // a blank panel in front of the group panel bar
  bool operator==(const UpdatingLook&) const = default;
};

struct TextLine {
  QString text;
  bool bold = false;
  bool operator==(const TextLine&) const = default;
};

// The modal warning shown when a dropped amplifier lies outside the workstation's subnet.
struct SubnetWarningLook {
  bool visible = false;
  QString title;
  QString heading;        // bold, beside an information icon
  QList<TextLine> lines;  // read-only text area
  QString button;
  bool operator==(const SubnetWarningLook&) const = default;
};

// `n` copies of one value, each built by copying it.
template <typename T, std::size_t... I>
std::array<T, sizeof...(I)> copiesOf(const T& value, std::index_sequence<I...> /*unused*/) {
  return {{(static_cast<void>(I), value)...}};
}

class LookBoard {
 public:
  enum class Kind { Amp, Zone, Master, Scanning, Commands, SubnetWarning, Updating };
  using Listener = std::function<void(Kind, int index)>;

  [[nodiscard]] const AmpBlockLook& amp(int p) const { return amps_.at(std::size_t(p)); }
  [[nodiscard]] const ZoneStripLook& zone(int z) const { return zones_.at(std::size_t(z)); }
  [[nodiscard]] const MasterStripLook& master() const { return master_; }
  [[nodiscard]] const ScanningDialogLook& scanning() const { return scanning_; }
  [[nodiscard]] const CommandsLook& commands() const { return commands_; }
  [[nodiscard]] const SubnetWarningLook& subnetWarning() const { return subnetWarning_; }
  [[nodiscard]] const UpdatingLook& updating() const { return updating_; }
  // Whether any amplifier control block is shown.
  [[nodiscard]] bool anyAmpShown() const {
    return std::any_of(amps_.begin() + 1, amps_.end(), [](const AmpBlockLook& l) { return l.visible; });
  }

  // Applies `edit` to a copy; stores and signals only when the result differs.
  template <typename F>
  void updateAmp(int p, F&& edit) {
    update(amps_.at(std::size_t(p)), std::forward<F>(edit), Kind::Amp, p);
  }
  // The same without the copy, for an edit that knows whether it changed anything: `edit`
  // returns true when it did. For the many small edits that find the look as they would leave it.
  template <typename F>
  void changeAmp(int p, F&& edit) {
    if (edit(amps_.at(std::size_t(p))) && listener_) listener_(Kind::Amp, p);
  }
  template <typename F>
  void updateZone(int z, F&& edit) {
    update(zones_.at(std::size_t(z)), std::forward<F>(edit), Kind::Zone, z);
  }
  template <typename F>
  void updateMaster(F&& edit) {
    update(master_, std::forward<F>(edit), Kind::Master, 0);
  }

  template <typename F>
  void updateScanning(F&& edit) {
    update(scanning_, std::forward<F>(edit), Kind::Scanning, 0);
  }
  template <typename F>
  void updateCommands(F&& edit) {
    update(commands_, std::forward<F>(edit), Kind::Commands, 0);
  }
  template <typename F>
  void updateSubnetWarning(F&& edit) {
    update(subnetWarning_, std::forward<F>(edit), Kind::SubnetWarning, 0);
  }

  template <typename F>
  void updateUpdating(F&& edit) {
    update(updating_, std::forward<F>(edit), Kind::Updating, 0);
  }

  void setListener(Listener l) { listener_ = std::move(l); }

 private:
  static const AmpBlockLook& blankBlock() {
    static const AmpBlockLook blank;
    return blank;
  }

  template <typename L, typename F>
  void update(L& look, F&& edit, Kind kind, int index) {
    L next = look;
    edit(next);
    if (next == look) return;
    look = std::move(next);
    if (listener_) listener_(kind, index);
  }

  // Copies of one blank block, cheaper than building each of the hundred from its parts.
  std::array<AmpBlockLook, 101> amps_ = copiesOf(blankBlock(), std::make_index_sequence<101>{});
  std::array<ZoneStripLook, 19> zones_;
  MasterStripLook master_;
  ScanningDialogLook scanning_;
  CommandsLook commands_;
  SubnetWarningLook subnetWarning_;
  UpdatingLook updating_;
  Listener listener_;
};

}  // namespace corvane
