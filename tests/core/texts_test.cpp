// Captions the window takes from the core instead of writing its own: checked against the
// operator's texts letter by letter (blanks and ampersands included).
#include "app/startup.h"
#include "control/zone_control.h"
#include "core/looks.h"
#include "core/prompts.h"
#include "report/event_report.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Holds a reference to the core's string, not a copy, so every string passed in must outlive the
// expectTexts call.
struct Text {
  const QString& actual;
  const char* expected;
};

void expectTexts(std::initializer_list<Text> texts) {
  // Converting both sides to std::string makes a mismatch print both texts in full, and EXPECT
  // reports every mismatch in the list instead of stopping at the first.
  for (const Text& t : texts) EXPECT_EQ(t.actual.toStdString(), std::string(t.expected));
}

TEST(Texts, ReportMenuAndOptionsDialog) {
  using namespace report_ui_text;
  // Trailing blanks and ampersands are part of the texts: "Select events to Log: " ends with a
  // space, and "&" marks the menu accelerator letter.
  expectTexts({{Menu, "Report"},
               {ConfigEntry, "Report &Config..."},
               {EnabledEntry, "Report &Enabled"},
               {DisableEntry, "&Disable Report"},
               {ViewEntry, "Report &View..."},
               {DialogTitle, "Report Configuration"},
               {EventsGroup, "Select events to Log: "},
               {CountColumn, "Count"},
               {SlashColumn, "/"},
               {TimeColumn, "Time (secs)"},
               {OutputClip, "Output Clip"},
               {TempProtect, "Temp protect"},
               {ProtState, "Prot state"},
               {ZLoadThresholds, "Z Load thresholds"},
               {OnOffStby, "On/Off/Stby"},
               {OnOffLine, "On/Off-line"},
               {StartExit, "Start/Exit Corvane"},
               {LostConnection, "Lost Connection"},
               {ReportEnabledBox, "Report Enabled"},
               {Ok, "OK"},
               {Cancel, "Cancel"}});
  // These are the bounds of the count and time fields in the options dialog.
  EXPECT_EQ(FieldMinimum, 1);
  EXPECT_EQ(FieldMaximum, 99);
}

TEST(Texts, SplashExitAndTheCloseQuestion) {
  expectTexts({{startup_text::ApplicationTitle, "Corvane"},
               {startup_text::SplashCaption, "Corvane"},
               {startup_text::SplashText, "Loading application ...."},
               {startup_text::SplashNote, "Minimum Recomended  Resolution: 1024 x 768 (Small Fonts)"},
               {startup_text::ExitEntry, "E&xit..."},
               {confirm_text::Title, "Confirm"},
               {confirm_text::Question, "The current scene data will be lost.\nDo you want to continue?"},
               {confirm_text::Yes, "Yes"},
               {confirm_text::Cancel, "Cancel"}});
  EXPECT_EQ(startup_text::SplashMainBarMaximum, 100);
}

TEST(Texts, ZoneDialogs) {
  using namespace zone_dialog_text;
  // groupRowLabel returns a temporary; it is held in a local because Text only stores a reference
  // to it.
  const QString first = groupRowLabel(1);
  const QString last = groupRowLabel(18);
  expectTexts({{GroupNamesButton, "Group Names"},
               {GroupNamesTitle, "Group names"},
               {AssignLabel, "Assign name to groups:"},
               {NameColumn, "Name"},
               {first, "Group 1:"},
               {last, "Group 18:"},
               {NewZoneTitle, "Create New Zone"},
               {NewZoneLabel, "New Zone Name: "},
               {MoreItem, "more..."},
               {Ok, "OK"},
               {Cancel, "Cancel"}});
  // These lengths cap what the operator can type for a group name and for a new zone name.
  EXPECT_EQ(GroupNameLength, 8);
  EXPECT_EQ(NewZoneNameLength, 15);
}

TEST(Texts, MasterAndZoneStripCaptions) {
  // A default LookBoard is enough, and zone 5 shows that zone strips carry the same light labels
  // as the master strip.
  const LookBoard board;
  const MasterStripLook& m = board.master();
  const ZoneStripLook& z = board.zone(5);
  expectTexts({{m.header, "MASTER"},
               {m.on.caption, "On"},
               {m.off.caption, "Off"},
               {m.mute.caption, "M"},
               {m.offLight.label, "Off"},
               {m.attenuation.label, "ATT"},
               {m.loadAlarm.label, "Z"},
               {m.protection.label, "Prot"},
               {z.offLight.label, "Off"},
               {z.attenuation.label, "ATT"},
               {z.loadAlarm.label, "Z"},
               {z.protection.label, "Prot"}});
}

}  // namespace
}  // namespace corvane
