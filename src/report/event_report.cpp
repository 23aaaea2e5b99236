// The event report: line building, the day's file, options, clip tick and view text.
#include "report/event_report.h"

#include "report/report_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace corvane {

namespace {

constexpr int kMaxEventText = 100;
constexpr int kNameWidth = 8;

bool isLoadEvent(const QString& t) {
  return t == report_text::HighZLoad || t == report_text::LowZLoad || t == report_text::CorrectLoad;
}

int clampSpin(int v) { return std::clamp(v, 1, 99); }

// Names and identifiers come from amplifiers and files: a line break or another control
// character in them must not forge or glue report lines.
QString withoutControls(QString s) {
  for (QChar& c : s) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) c = QLatin1Char(' ');
  }
  return s;
}

}  // namespace

EventReport::EventReport(AmpRegistry& reg, TimerService& timers, Prompts& prompts)
    : reg_(reg), timers_(timers), prompts_(prompts), clock_([] { return QDateTime::currentDateTime(); }) {
  timers_.setHandler(TimerId::Timer_Report_Clip, [this] { onClipTimer(); });
}

void EventReport::formFileName(const QString& programFolder) {
  filePath_ = programFolder + QStringLiteral("Reports/") + reportFileName(clock_().date());
}

QString EventReport::prefix(int position, int channel) const {
  const AmpRecord& a = reg_.amp(position);
  const int z = position == 0 ? 0 : a.control.zone;
  QString s = QStringLiteral("{Group} ") + reg_.zone(AmpRegistry::validZone(z) ? z : 0).zoneName +
              QStringLiteral(" - {Amp} ") + a.id.left(kNameWidth);
  if (channel == 1) s += QStringLiteral(" - {Ch} ") + a.id1.left(kNameWidth);
  if (channel == 2) s += QStringLiteral(" - {Ch} ") + a.id2.left(kNameWidth);
  return s + QStringLiteral(" ---> ");
}

QString EventReport::eventText(int position, int channel, const QString& text) const {
  if (text == report_text::StartBanner || text == report_text::ExitBanner) return text;
  if (position < 0 || position > kMaxAmps) return {};
  const AmpRecord& a = reg_.amp(position);
  const bool onLine = position == 0 || a.control.onLine;
  if (!onLine) {
    if (text != report_text::OnLine && text != report_text::OffLine) return {};
    return prefix(position, 0) + text;
  }
  if (text == report_text::Clip) {
    return prefix(position, channel) +
           QStringLiteral("Clip (%1/%2seg)").arg(options.clipCountThreshold).arg(options.clipIntervalSeconds);
  }
  // A bridged amplifier has one load: channel B's load events say nothing of their own.
  if (isLoadEvent(text) && channel == 2 && a.control.bridged) return {};
  return prefix(position, channel) + text;
}

void EventReport::reportEvent(int position, int channel, const QString& text) {
  if (!enabled_ && !journal_) return;
  const QString event = withoutControls(eventText(position, channel, text).left(kMaxEventText));
  if (journal_ && !event.isEmpty()) journal_(event);
  if (!enabled_) return;
  const QString line = writeEvent(event);
  if (line.isEmpty()) return;
  if (lineListener_) lineListener_(line);
  if (reg_.viewSelector == 2 && text != report_text::StartBanner && !closing_) {
    view_.append(line);
    if (viewListener_) viewListener_();
  }
}

void EventReport::reportNote(const QString& text) {
  // Not cut to the event length: a folder path must stay whole to be of use.
  const QString note = withoutControls(text);
  if (journal_) journal_(note);
  if (enabled_) writeEvent(note);
}

QString EventReport::writeEvent(const QString& event) {
  QString line =
      QLatin1Char('[') + clock_().time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("]: ") + event;
  const bool written = appendLine(event.isEmpty() ? QString() : line);
  if (!written) setFailing(true);
  if (!written || event.isEmpty()) return {};
  setFailing(false);
  return line;
}

bool EventReport::appendLine(const QString& line) {
  if (filePath_.isEmpty()) return false;
  QFile file(filePath_);
  const auto open = [&file] { return file.open(QIODevice::ReadWrite | QIODevice::Append); };
  // The folder is created when missing, as the presets' folder is.
  if (!open() && !(QDir().mkpath(QFileInfo(filePath_).absolutePath()) && open())) return false;
  if (line.isEmpty()) return true;  // dropped event: the file was still opened
  QByteArray bytes = line.toUtf8() + "\r\n";
  // A line cut short by an earlier failure (a full disk) is ended first, so that this one
  // starts on a line of its own.
  if (const qint64 size = file.size(); size > 0 && file.seek(size - 1) && file.read(1) != "\n")
    bytes.prepend("\r\n");
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  file.close();
  return written && file.error() == QFileDevice::NoError;
}

void EventReport::setFailing(bool failing) {
  if (failing == failing_) return;
  failing_ = failing;
  // Once per failing spell: a message box per event would bury the operator during a show.
  if (failing) prompts_.showMessage(report_text::WriteFailure);
  if (failingListener_) failingListener_(failing);
}

void EventReport::toggleEnabled() {
  if (enabled_) {
    reportEvent(0, 0, report_text::ReportDisabled);
    dialog_.reportEnabled = false;
    enabled_ = false;
    timers_.stop(TimerId::Timer_Report_Clip);
  } else {
    dialog_.reportEnabled = true;
    enabled_ = true;
    reportEvent(0, 0, report_text::ReportEnabled);
    applyClipTimer();
  }
}

void EventReport::applyClipTimer() {
  if (options.clip) {
    timers_.setInterval(TimerId::Timer_Report_Clip, options.clipIntervalSeconds * 1000);
    timers_.start(TimerId::Timer_Report_Clip);
  } else {
    timers_.stop(TimerId::Timer_Report_Clip);
  }
}

void EventReport::openDialog() {
  dialog_.visible = true;
  dialog_.outputClip = options.clip;
  dialog_.clipCount = options.clipCountThreshold;
  dialog_.clipSeconds = options.clipIntervalSeconds;
  dialog_.tempProtect = options.temp;
  dialog_.protState = options.prot;
  dialog_.zLoadThresholds = options.umbralesZ;
  dialog_.onOffStby = options.on;
  dialog_.reportEnabled = enabled_;
}

void EventReport::dialogOk(const ReportDialogState& entered) {
  if (entered.reportEnabled) {
    enabled_ = true;
    reportEvent(0, 0, report_text::ReportEnabled);
    options.clip = entered.outputClip;
    options.clipCountThreshold = clampSpin(entered.clipCount);
    options.clipIntervalSeconds = clampSpin(entered.clipSeconds);
    applyClipTimer();
    options.temp = entered.tempProtect;
    options.prot = entered.protState;
    options.umbralesZ = entered.zLoadThresholds;
    // "On/Off/Stby" is shown but cannot be changed: option On keeps its value.
  } else {
    if (enabled_) reportEvent(0, 0, report_text::ReportDisabled);
    enabled_ = false;
  }
  openDialog();
  dialog_.visible = false;
}

void EventReport::onClipTimer() {
  const int n = std::min(reg_.ampCount, kMaxAmps);
  for (int p = 1; p <= n; ++p) {
    MonitorState& m = reg_.amp(p).monitor;
    if (options.clip && m.clipCountA >= options.clipCountThreshold) reportEvent(p, 1, report_text::Clip);
    if (options.clip && m.clipCountB >= options.clipCountThreshold) reportEvent(p, 2, report_text::Clip);
    m.clipCountA = 0;
    m.clipCountB = 0;
  }
}

QStringList EventReport::fileLines() const {
  QFile file(filePath_);
  if (filePath_.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void EventReport::loadView() {
  view_ = fileLines();
  scrollToEnd_ = view_.size() >= 35;
  if (viewListener_) viewListener_();
}

}  // namespace corvane
