// The event report: one way for every Part to record what happened, by amplifier and channel,
// in the day's report file; its options, the clip counting tick and the report view's text.
#pragma once

#include "core/prompts.h"
#include "core/registry.h"
#include "core/report_options.h"
#include "core/timers.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane {

namespace report_text {
inline const QString StartBanner = QStringLiteral("***** Start Corvane *****");
inline const QString ExitBanner = QStringLiteral("***** Exit Corvane  *****");
inline const QString ReportEnabled = QStringLiteral("***** Report Enabled *****");
inline const QString ReportDisabled = QStringLiteral("***** Report Disabled *****");
inline const QString OnLine = QStringLiteral("***** On Line  *****");
inline const QString OffLine = QStringLiteral("***** Off Line *****");
inline const QString ConnectionLost = QStringLiteral("***** Connection lost *****");
inline const QString RemoteOn = QStringLiteral("Remote On");
inline const QString RemoteOff = QStringLiteral("Remote Off");
inline const QString DirectOn = QStringLiteral("Direct On");
inline const QString Temp = QStringLiteral("Temp");
inline const QString NoTemp = QStringLiteral("No Temp");
inline const QString Prot = QStringLiteral("Prot");
inline const QString NoProt = QStringLiteral("No Prot");
inline const QString Clip = QStringLiteral("Clip");
inline const QString HighZLoad = QStringLiteral("High Z Load");
inline const QString LowZLoad = QStringLiteral("Low Z Load");
inline const QString CorrectLoad = QStringLiteral("Correct Load");
inline const QString WriteFailure = QStringLiteral("....  WRITING ON REPORT FILE...FAILURE ....");
}  // namespace report_text

// The menu "Report" and the "Report Configuration" dialog, as the window shows them.
namespace report_ui_text {
inline const QString Menu = QStringLiteral("Report");
inline const QString ConfigEntry = QStringLiteral("Report &Config...");
inline const QString EnabledEntry = QStringLiteral("Report &Enabled");
inline const QString DisableEntry = QStringLiteral("&Disable Report");  // exists, never shown
inline const QString ViewEntry = QStringLiteral("Report &View...");
inline const QString DialogTitle = QStringLiteral("Report Configuration");
inline const QString EventsGroup = QStringLiteral("Select events to Log: ");
inline const QString CountColumn = QStringLiteral("Count");
inline const QString SlashColumn = QStringLiteral("/");
inline const QString TimeColumn = QStringLiteral("Time (secs)");
inline const QString OutputClip = QStringLiteral("Output Clip");
inline const QString TempProtect = QStringLiteral("Temp protect");
inline const QString ProtState = QStringLiteral("Prot state");
inline const QString ZLoadThresholds = QStringLiteral("Z Load thresholds");
inline const QString OnOffStby = QStringLiteral("On/Off/Stby");  // shown, not changeable
// Always logged: shown, not changeable.
inline const QString OnOffLine = QStringLiteral("On/Off-line");
inline const QString StartExit = QStringLiteral("Start/Exit Corvane");
inline const QString LostConnection = QStringLiteral("Lost Connection");
inline const QString ReportEnabledBox = QStringLiteral("Report Enabled");
inline const QString Ok = QStringLiteral("OK");
inline const QString Cancel = QStringLiteral("Cancel");
// The range of the two number fields of "Output Clip" (they wrap).
inline constexpr int FieldMinimum = 1;
inline constexpr int FieldMaximum = 99;
}  // namespace report_ui_text

// The "Report Configuration" dialog as data: what its fields show.
struct ReportDialogState {
  bool visible = false;
  bool outputClip = false;
  int clipCount = 1;
  int clipSeconds = 1;
  bool tempProtect = true;
  bool protState = true;
  bool zLoadThresholds = true;
  bool onOffStby = true;  // shown, not changeable
  bool reportEnabled = false;
  bool operator==(const ReportDialogState&) const = default;
};

// The captions of the "Report Configuration" dialog.
struct ReportConfigDialog {
  static inline const QString kTitle = QStringLiteral("Report Configuration");
  static inline const QString kGroup = QStringLiteral("Select events to Log: ");
  static inline const QString kCount = QStringLiteral("Count");
  static inline const QString kSlash = QStringLiteral("/");
  static inline const QString kTime = QStringLiteral("Time (secs)");
  static inline const QString kOutputClip = QStringLiteral("Output Clip");
  static inline const QString kTempProtect = QStringLiteral("Temp protect");
  static inline const QString kProtState = QStringLiteral("Prot state");
  static inline const QString kZLoad = QStringLiteral("Z Load thresholds");
  static inline const QString kOnOffStby = QStringLiteral("On/Off/Stby");
  // Always logged: shown ticked and not changeable.
  static inline const QStringList kAlwaysLogged{
      QStringLiteral("On/Off-line"), QStringLiteral("Start/Exit Corvane"), QStringLiteral("Lost Connection")};
  static inline const QString kReportEnabled = QStringLiteral("Report Enabled");
  static constexpr int kLowest = 1;  // both number fields, wrapping
  static constexpr int kHighest = 99;
};

// The report viewer ("Report &View..."): the day's file, read-only, in a fixed-pitch font.
struct ReportViewerLook {
  static inline const QString kTitle = QStringLiteral("Report View");
};

class EventReport {
 public:
  using Clock = std::function<QDateTime()>;

  EventReport(AmpRegistry& reg, TimerService& timers, Prompts& prompts);

  // Time source for the file name and the line stamps (the system clock unless replaced).
  void setClock(Clock c) { clock_ = std::move(c); }
  // Forms the day's file name once: {programFolder}Reports/MM_dd_yy__log.txt.
  void formFileName(const QString& programFolder);
  [[nodiscard]] const QString& filePath() const { return filePath_; }

  // channel 0 is the amplifier, 1 channel A, 2 channel B; position 0 for program events.
  void reportEvent(int position, int channel, const QString& text);
  // A program note written as it is, like the banners, and kept out of the report view: the
  // line after the start banner that names the per-user folder.
  void reportNote(const QString& text);

  // The report flag as the settings file holds it; switching it here writes nothing.
  [[nodiscard]] bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  ReportOptions options;

  // "Report &Enabled": switches the report and writes the switch; the check mark follows.
  void toggleEnabled();
  [[nodiscard]] bool menuChecked() const { return enabled_; }

  // "Report &Config...": the dialog shows the current values; OK applies, Cancel hides.
  void openDialog();
  [[nodiscard]] const ReportDialogState& dialog() const { return dialog_; }
  void dialogOk(const ReportDialogState& entered);
  void dialogCancel() { dialog_.visible = false; }

  // Tick of Timer_Report_Clip: one "Clip" line per channel that reached the count.
  void onClipTimer();

  // The report view's text: filled from the file when the view is selected, then extended by
  // every line written while it is shown.
  void loadView();
  // The day's file as the view shows it, one line each; empty when it cannot be read.
  [[nodiscard]] QStringList fileLines() const;
  [[nodiscard]] const QStringList& lines() const { return view_; }
  [[nodiscard]] bool scrollToEnd() const { return scrollToEnd_; }
  // Called when the view text grows, so that the window can show the new line.
  void setViewListener(std::function<void()> f) { viewListener_ = std::move(f); }

  // Hears every line written to the file, as written (remote subscribers follow the report).
  void setLineListener(std::function<void(const QString&)> f) { lineListener_ = std::move(f); }

  // Hears every event and note the report would write, without its time stamp, whether or
  // not the report is switched on: the service's journal.
  void setJournal(std::function<void(const QString&)> f) { journal_ = std::move(f); }

  // Set while the program closes: lines still go to the file, not to the view.
  void setClosing(bool closing) { closing_ = closing; }

  // Writing the report failed and has not succeeded since. The failure message is shown once
  // when this begins; the listener hears every change, so that the status bar can mark it.
  [[nodiscard]] bool failing() const { return failing_; }
  void setFailingListener(std::function<void(bool)> f) { failingListener_ = std::move(f); }

 private:
  [[nodiscard]] QString prefix(int position, int channel) const;
  // The event text of a line, or an empty text when the event is dropped.
  [[nodiscard]] QString eventText(int position, int channel, const QString& text) const;
  void applyClipTimer();
  // Appends one line; false when the file could not be opened or written.
  bool appendLine(const QString& line);
  // Stamps and writes an event text (empty: dropped, the file is still opened); the line
  // written, or an empty text when nothing was.
  QString writeEvent(const QString& event);
  void setFailing(bool failing);

  AmpRegistry& reg_;
  TimerService& timers_;
  Prompts& prompts_;
  Clock clock_;
  QString filePath_;
  bool enabled_ = false;
  bool closing_ = false;
  ReportDialogState dialog_;
  QStringList view_;
  bool scrollToEnd_ = false;
  std::function<void()> viewListener_;
  std::function<void(const QString&)> lineListener_;
  std::function<void(const QString&)> journal_;
  bool failing_ = false;
  std::function<void(bool)> failingListener_;
};

}  // namespace corvane
