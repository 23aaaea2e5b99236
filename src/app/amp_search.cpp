// Finding an amplifier by name, channel name, IP address, serial number or position.
#include "app/amp_search.h"

#include "monitor/meter_tables.h"

#include <algorithm>
#include <array>

namespace corvane {
namespace {

// How well a field matches, best first; `None` leaves the amplifier out.
enum class Rank { Position, Equal, Start, Inside, None };

// The model's serial code from the meter tables, then the trimmed serial number; for a model
// outside the tables only the serial number remains, and with both empty the result is empty, so
// the search line and the summary leave the serial out.
QString serialOf(const AmpRecord& a) {
  const int model = a.monitor.model;
  const QString code = validModel(model) ? QString::fromLatin1(modelInfo(model).serialCode) : QString();
  return code + a.serialNumber.trimmed();
}

// A leading '#' is dropped, so "#12" and "12" both pick position 12; isNumber keeps unparsed text
// from counting. Otherwise an equal field returns at once, and std::min keeps the best rank by
// enum order: with text "amp", an id "AMP 3" gives Start and an id1 "Main amp" gives Inside, so
// Start wins.
Rank rankOf(const AmpRecord& a, int p, const QString& text) {
  QString number = text;
  if (number.startsWith(QLatin1Char('#'))) number.remove(0, 1);
  bool isNumber = false;
  if (number.toInt(&isNumber) == p && isNumber) return Rank::Position;
  const std::array<QString, 6> fields{a.id.trimmed(), a.id1.trimmed(),          a.id2.trimmed(),
                                      a.ipAddress,    a.serialNumber.trimmed(), serialOf(a)};
  Rank best = Rank::None;
  for (const QString& f : fields) {
    if (f.isEmpty()) continue;
    if (f.compare(text, Qt::CaseInsensitive) == 0) return Rank::Equal;
    if (f.startsWith(text, Qt::CaseInsensitive)) {
      best = std::min(best, Rank::Start);
    } else if (f.contains(text, Qt::CaseInsensitive)) {
      best = std::min(best, Rank::Inside);
    }
  }
  return best;
}

}  // namespace

QList<AmpMatch> findAmplifiers(const AmpRegistry& reg, const QString& typed) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return {};
  std::vector<std::pair<Rank, AmpMatch>> found;
  // Clamped so that a stray count neither reads beyond kMaxAmps positions nor loops when negative.
  const int n = std::clamp(reg.ampCount, 0, kMaxAmps);
  for (int p = 1; p <= n; ++p) {
    const AmpRecord& a = reg.amp(p);
    // Only an amplifier with a block in a zone page can be brought to the front.
    if (a.control.zone < 1 || a.control.zone > kMaxZones || a.control.deleted) continue;
    const Rank rank = rankOf(a, p, text);
    if (rank == Rank::None) continue;
    // "-" stands in for an empty name so that the line never starts with blanks.
    const QString name = a.id.trimmed().isEmpty() ? QStringLiteral("-") : a.id.trimmed();
    const QString serial = serialOf(a);
    QString line = name + QStringLiteral("   ") + a.ipAddress;
    if (!serial.isEmpty()) line += QStringLiteral("   sn ") + serial;
    // For position 3 in zone "Front" the line ends "   #3   Front", after the name, the address
    // and any "sn" part.
    line += QStringLiteral("   #%1   ").arg(p) + reg.zone(a.control.zone).zoneName;
    found.emplace_back(rank, AmpMatch{p, a.control.zone, line});
  }
  // Only the rank is compared, and the stable sort keeps the ascending position order in which
  // found was filled within each rank.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& l, const auto& r) { return l.first < r.first; });
  QList<AmpMatch> out;
  out.reserve(qsizetype(found.size()));
  for (const auto& f : found) out.append(f.second);
  return out;
}

QString amplifierSummary(const AmpRegistry& reg, int p) {
  // An invalid position gives an empty summary.
  if (!AmpRegistry::validPosition(p)) return {};
  const AmpRecord& a = reg.amp(p);
  QStringList lines;
  lines << a.id.trimmed();
  // A bridged amplifier shows its single channel name (id1) in place of the two channel names.
  if (a.control.bridged) {
    lines << QStringLiteral("BRIDGE: ") + a.id1.trimmed();
  } else {
    lines << QStringLiteral("CH A: ") + a.id1.trimmed() + QStringLiteral("   CH B: ") + a.id2.trimmed();
  }
  lines << QStringLiteral("IP: ") + a.ipAddress;
  const QString serial = serialOf(a);
  if (!serial.isEmpty()) lines << QStringLiteral("Serial: ") + serial;
  QString where = QStringLiteral("Position %1").arg(p);
  // The zone's name is added only for a zone in range; otherwise the line stays "Position p".
  if (a.control.zone >= 1 && a.control.zone <= kMaxZones)
    where += QStringLiteral(", ") + reg.zone(a.control.zone).zoneName;
  lines << where;
  return lines.join(QLatin1Char('\n'));
}

}  // namespace corvane
