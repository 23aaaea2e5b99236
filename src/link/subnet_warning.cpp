// The warning about amplifiers outside the workstation's subnet, as the operator sees it.
#include "link/subnet_warning.h"

namespace corvane {

SubnetWarningLook subnetWarning(const QString& localAddress, const QString& localNetmask,
                                const QList<DroppedAmplifier>& dropped) {
  // The look is built fresh on each call. The two recommended lines carry true in their flag, and
  // every other line carries false.
  SubnetWarningLook w;
  w.visible = true;
  w.title = QStringLiteral("Corvane Communication ERROR");
  w.heading = QStringLiteral("IP address out of range:");
  w.lines = {
      {QStringLiteral("Your current Network settings:"), false},
      {QStringLiteral("IP Address:    ") + localAddress, false},
      {QStringLiteral("Netmask:      ") + localNetmask, false},
      {QString(), false},
      {QStringLiteral(
           "To use Corvane Control you have to change your IP address. We recommend using by default:"),
       false},
      {QStringLiteral("IP Address:    192.168.0.1"), true},
      {QStringLiteral("Netmask:     255.255.0.0"), true},
  };
  // With no dropped amplifiers the window ends at the recommendation. Otherwise a blank line, a
  // heading and one line per amplifier follow. Example: an empty ID that is also outside the
  // subnet gives "<address>    ID: -    (outside this subnet)".
  if (!dropped.isEmpty()) {
    w.lines.append({QString(), false});
    w.lines.append({QStringLiteral("Amplifiers dropped (no answer to the identification):"), false});
    for (const DroppedAmplifier& a : dropped) {
      QString line = a.address + QStringLiteral("    ID: ") + (a.id.isEmpty() ? QStringLiteral("-") : a.id);
      if (a.outside) line += QStringLiteral("    (outside this subnet)");
      w.lines.append({line, false});
    }
  }
  w.button = QStringLiteral("OK");
  return w;
}

}  // namespace corvane
