// Claiming and identification after a scan.
#include "link/identification.h"

#include <algorithm>

namespace corvane {

using frames::Command;

namespace {

using serial_field::isBlank;
using serial_field::isDigitOrBlank;
using serial_field::isDigitPlace;

// Counts back from the end while isBlank holds, then truncates once. "AMP1  " becomes "AMP1", an
// all-blank text becomes empty, and blanks at the front stay.
QString withoutTrailingBlanks(QString text) {
  qsizetype n = text.size();
  while (n > 0 && isBlank(text.at(n - 1))) --n;
  text.truncate(n);
  return text;
}

}  // namespace

// The table is indexed by the Step's enum value, so its rows must stay in the order Id, Id1, Id2,
// Serial, Zone. The third field scales the progress: with 8 scanned amplifiers, the Serial step at
// position 3 reports 4*8+3 = 35.
const Identification::StepTiming& Identification::stepInfo(Step step) {
  static const std::array<StepTiming, 5> steps{{
      {TimerId::Timer_Identificar, Command::RequestId, 1, "Pido la ID de "},
      {TimerId::Timer_Identificar1, Command::RequestId1, 2, "Pido la ID1 de "},
      {TimerId::Timer_Identificar2, Command::RequestId2, 3, "Pido la ID2 de "},
      {TimerId::Timer_Identificar3, Command::RequestSerial, 4, "Pido el SERIAL de "},
      {TimerId::Timer_Identificar4, Command::RequestZone, 5, "Pido la Att Zona de "},
  }};
  return steps.at(std::size_t(step));
}

// Returns a reference so callers can both test and set the amplifier's own field. Zone leaves the
// switch and takes the final return, so every path returns a field.
bool& Identification::receivedFlag(AmpRecord& a, Step step) {
  switch (step) {
    case Step::Id:
      return a.idReceived;
    case Step::Id1:
      return a.id1Received;
    case Step::Id2:
      return a.id2Received;
    case Step::Serial:
      return a.serialReceived;
    case Step::Zone:
      break;
  }
  return a.zoneReceived;
}

// For Zone this returns the same zoneReceived field as receivedFlag, so setting or testing one is
// the other.
bool& Identification::doneFlag(AmpRecord& a, Step step) {
  switch (step) {
    case Step::Id:
      return a.idDone;
    case Step::Id1:
      return a.id1Done;
    case Step::Id2:
      return a.id2Done;
    case Step::Serial:
      return a.serialDone;
    case Step::Zone:
      break;
  }
  return a.zoneReceived;
}

Identification::Identification(AmpRegistry& reg, Link& link, TimerService& timers, Prompts& prompts,
                               DiagnosticTrace& trace, LookBoard& looks, ScanHooks& hooks,
                               DiscoveryScan& scan, IdentificationOptions options)
    : reg_(reg),
      link_(link),
      timers_(timers),
      prompts_(prompts),
      trace_(trace),
      looks_(looks),
      hooks_(hooks),
      scan_(scan),
      options_(options) {
  // The handlers capture this, so the TimerService must not fire them once this object is gone.
  // Each of the five step timers gets its own handler, bound to its Step.
  timers_.setHandler(TimerId::TimerMaster0, [this] { startMasterSetup(); });
  timers_.setHandler(TimerId::Timer_Master, [this] { onMasterTick(); });
  for (Step s : {Step::Id, Step::Id1, Step::Id2, Step::Serial, Step::Zone}) {
    timers_.setHandler(stepInfo(s).timer, [this, s] { onStepTick(s); });
  }
}

void Identification::startMasterSetup() {
  // Stops the config and first-setup timers and forgets the dropped list of an earlier sequence.
  // The clamp keeps a bad scanCount from running past the table or below zero.
  timers_.stop(TimerId::TimerConfig);
  timers_.stop(TimerId::TimerMaster0);
  configDialogRequested_ = false;
  dropped_.clear();
  const int n = std::clamp(reg_.scanCount, 0, kMaxAmps);
  for (int p = 1; p <= n; ++p) {
    if (reg_.amp(p).carriedOver) continue;
    for (int i = 0; i < options_.claimDisconnectBurst; ++i) link_.sendCommand(p, Command::Disconnect);
  }
  // The scan's preparation told the carried-over amplifiers to Disconnect as well. A module
  // may read that as "stop answering", so they are claimed again with the new ones; they keep
  // what they carried over and skip the identification.
  for (int round = 0; round < options_.claimRounds; ++round) {
    claimRound(n);
    // Counts up to zero: with 3 rounds the positions go -2, -1, 0.
    scan_.setProgressPosition(round - (options_.claimRounds - 1));
  }
  // The subnet check gets the local address and mask before any drop consults it. Attempts restart
  // at zero, then Timer_Master drives onMasterTick.
  subnet_.setLocalAddress(reg_.localAddress);
  subnet_.setNetmask(reg_.localNetmask);
  stepAttempts_.fill(0);
  timers_.start(TimerId::Timer_Master);
}

void Identification::claimRound(int count) {
  for (int p = 1; p <= count; ++p) {
    if (!reg_.amp(p).control.deleted) link_.sendMasterSetup(p);
  }
  // The wait of claimHoldMs follows every round, so three rounds take about three seconds.
  timers_.hold(options_.claimHoldMs);
}

void Identification::reclaim(int count) {
  const int n = std::clamp(count, 0, kMaxAmps);
  // A count of zero or less does nothing, not even the endpoint switch; a count above kMaxAmps is
  // cut to kMaxAmps.
  if (n == 0) return;
  for (int round = 0; round < options_.claimRounds; ++round) claimRound(n);
  // The setups moved reception to the scan endpoint; the amplifiers answer on the reply one.
  link_.closeEndpoint(Endpoint::Scan);
  link_.openReplyEndpoint();
}

void Identification::onMasterTick() {
  // One position per tick, walked by reg_.cursor (raised to 1 when 0 or below). addressedPosition
  // is set so that onMasterAnswer can match the answer's source. Carried-over positions count as
  // acknowledged at once.
  const int c = std::max(reg_.cursor, 1);
  reg_.cursor = c;
  reg_.addressedPosition = c;
  const bool inTable = c <= reg_.scanCount && AmpRegistry::validPosition(c);
  if (inTable && reg_.amp(c).carriedOver) reg_.amp(c).masterAcknowledged = true;

  // Past the last scanned position the claim phase ends: the cursor rewinds and the ID step starts
  // after firstIdDelayMs.
  if (!inTable) {
    reg_.cursor = 1;
    timers_.stop(TimerId::Timer_Master);
    timers_.setInterval(TimerId::Timer_Identificar, options_.firstIdDelayMs);
    timers_.start(TimerId::Timer_Identificar);
  } else if (reg_.amp(c).masterAcknowledged) {
    scan_.setProgress(6 * reg_.scanCount, c);
    ++reg_.cursor;
  } else {
    AmpRecord& a = reg_.amp(c);
    trace_.trace(QStringLiteral("Desconectada") + a.ipAddress + QStringLiteral("voy a hacerle master"));
    link_.sendMasterSetup(c);
    // Claimed often enough: the sequence goes on with it whether it answered or not.
    if (++a.masterAttempts > options_.masterAttemptsLimit) a.masterAcknowledged = true;
    trace_.trace(QStringLiteral("Hago master (1)"));
  }
  // The cursor may reach scanCount+1 (the tick that ends the phase). Anything beyond that, as
  // after a drop shrinks scanCount, wraps to 1.
  if (reg_.cursor > reg_.scanCount + 1) reg_.cursor = 1;
}

void Identification::openReplyEndpoint() {
  // The scan endpoint closes first, so answers arrive only on the reply endpoint. The mark lets
  // later ticks skip reopening it.
  link_.closeEndpoint(Endpoint::Scan);
  link_.openReplyEndpoint();
  scan_.setReplyMarkedOpen(true);
}

void Identification::onStepTick(Step step) {
  const StepTiming& s = stepInfo(step);
  // Only the ID timer is stopped and restarted around each tick, its interval switched from
  // firstIdDelayMs to idIntervalMs. The other step timers keep running until their step ends.
  if (step == Step::Id) {
    timers_.stop(s.timer);
    timers_.setInterval(s.timer, options_.idIntervalMs);
  }
  const int c = std::max(reg_.cursor, 1);
  reg_.cursor = c;
  reg_.addressedPosition = c;
  const bool inTable = c <= reg_.scanCount && AmpRegistry::validPosition(c);

  if (inTable) {
    AmpRecord& a = reg_.amp(c);
    // Carried-over amplifiers are marked received and done, so they are passed over without a
    // request.
    if (a.carriedOver) receivedFlag(a, step) = doneFlag(a, step) = true;
    // A stored serial field that fails isValidSerialField is cleared, so it is asked for again
    // even after a reply.
    if (step == Step::Serial && !isValidSerialField(a.serialField)) a.serialReceived = a.serialDone = false;
    if (doneFlag(a, step)) {
      scan_.setProgressPosition(s.progressFactor * reg_.scanCount + c);
      ++reg_.cursor;
    }
  }

  // Past the table: the cursor rewinds, this step's timer stops, and advance starts the next step.
  if (!inTable) {
    reg_.cursor = 1;
    timers_.stop(s.timer);
    advance(step);
    return;
  }

  AmpRecord& a = reg_.amp(c);
  // A request goes out only while no reply has set the received flag. A position that is not done
  // keeps the cursor and is asked again on the next tick.
  const bool send = !receivedFlag(a, step);
  switch (step) {
    case Step::Id:
      if (send) openReplyEndpoint();
      break;
    case Step::Zone:
      openReplyEndpoint();
      break;
    default:
      // Something else may have closed it since it was marked open.
      if (!scan_.replyMarkedOpen() || !link_.isOpen(Endpoint::Reply)) openReplyEndpoint();
      break;
  }
  if (send) {
    link_.sendCommand(c, s.command);
    QString line = QLatin1String(s.traceText) + a.ipAddress + QStringLiteral(" (%1)").arg(c);
    if (step == Step::Id) line += QStringLiteral("vez:%1").arg(a.idAttempts);
    trace_.trace(line);
    // ID requests count in the record's idAttempts, which move with it on a drop. Other steps
    // count per position in stepAttempts_. With requestLimit 200, the 200th request drops the
    // amplifier.
    int& attempts = step == Step::Id ? a.idAttempts : stepAttempts_.at(std::size_t(c));
    if (++attempts >= options_.requestLimit) drop(c, step);
  }
  if (reg_.cursor > reg_.scanCount + 1) reg_.cursor = 1;
  if (step == Step::Id) timers_.start(s.timer);
}

void Identification::drop(int c, Step step) {
  AmpRecord& a = reg_.amp(c);
  // The record is marked and listed before any move. The subnet flag reflects the most recent drop
  // only. The warning list stops growing at kMaxAmps entries.
  a.unreachable = true;
  reg_.droppedInOtherSubnet = subnet_.isOutsideSubnet(a.ipAddress);
  if (dropped_.size() < kMaxAmps)
    dropped_.append({a.ipAddress, withoutTrailingBlanks(a.id), reg_.droppedInOtherSubnet});
  if (step == Step::Id) {
    // At the ID step the registry's dropPosition does the removal.
    reg_.dropPosition(c);
    return;
  }
  // Past the ID step the following positions hold more than their identity (claim, names,
  // zone, what a known amplifier carried over), so each moves down whole.
  const int last = std::min(reg_.scanCount, kMaxAmps);
  // With scanCount 5 and c = 2, positions 3, 4 and 5 move to 2, 3 and 4, and scanCount becomes 4.
  // The counts are floored at zero.
  for (int q = c + 1; q <= last; ++q) {
    reg_.amp(q - 1) = reg_.amp(q);
    reg_.snapshot(q - 1) = reg_.snapshot(q);
    stepAttempts_.at(std::size_t(q - 1)) = stepAttempts_.at(std::size_t(q));
  }
  reg_.scanCount = std::max(0, reg_.scanCount - 1);
  reg_.ampCount = std::max(0, reg_.ampCount - 1);
  reg_.displayCount = std::max(0, reg_.displayCount - 1);
  // Position c now holds the next amplifier, and the cursor still points at it. Its counters
  // restart, so it gets a full requestLimit on the next tick.
  reg_.amp(c).masterAttempts = 0;
  reg_.amp(c).idAttempts = 0;
  stepAttempts_.at(std::size_t(c)) = 0;
}

void Identification::advance(Step step) {
  // Every change of step zeroes the attempts of all positions; onStepTick has already rewound the
  // cursor.
  stepAttempts_.fill(0);
  switch (step) {
    case Step::Id:
      timers_.start(stepInfo(Step::Id1).timer);
      return;
    case Step::Id1:
      timers_.start(stepInfo(Step::Id2).timer);
      return;
    case Step::Id2:
      timers_.start(stepInfo(Step::Serial).timer);
      return;
    case Step::Serial:
      timers_.start(stepInfo(Step::Zone).timer);
      return;
    case Step::Zone:
      endSequence();
      return;
  }
}

void Identification::endSequence() {
  timers_.stop(TimerId::Timer_Identificar4);
  scan_.closeDialog();
  // The warning look is filled first. When a hook shows it, the look is hidden again as soon as
  // the hook returns.
  if (reg_.droppedInOtherSubnet) {
    const SubnetWarningLook warning = subnetWarning(reg_.localAddress, reg_.localNetmask, dropped_);
    looks_.updateSubnetWarning([&](SubnetWarningLook& l) { l = warning; });
    if (hooks_.showSubnetWarning) {
      hooks_.showSubnetWarning(warning);
      closeSubnetWarning();
    }
  }
  // With no amplifiers left, only a message is shown and the sequence finishes as empty. Otherwise
  // the configuration dialog is flagged and, if the hook exists, opened.
  if (reg_.ampCount == 0) {
    prompts_.showMessage(QStringLiteral("There is no AMP's at Local Network"));
    scan_.finishSequence(true);
    return;
  }
  scan_.finishSequence(false);
  configDialogRequested_ = true;
  trace_.trace(QStringLiteral("Muestro pantalla de config"));
  if (hooks_.openConfigDialog) hooks_.openConfigDialog();
}

void Identification::closeSubnetWarning() {
  looks_.updateSubnetWarning([](SubnetWarningLook& l) { l.visible = false; });
}

void Identification::onMasterAnswer(const Datagram& d) {
  // Every answer stops ScanningDialog and is traced. It counts only when it comes from the address
  // of the last addressed position and its text starts with 'A'. sendMasterSetup also sets
  // addressedPosition.
  timers_.stop(TimerId::ScanningDialog);
  const QString text = QString::fromLatin1(d.data);
  trace_.trace(QLatin1Char('<') + text + QLatin1Char('>'));
  trace_.trace(QStringLiteral("Posible Master OK"));
  const int p = reg_.addressedPosition;
  if (!AmpRegistry::validPosition(p) || d.source != reg_.amp(p).ipAddress) return;
  if (!text.startsWith(QLatin1Char('A'))) return;
  trace_.trace(QStringLiteral("Recibo Master OK de ") + d.source);
  reg_.amp(p).masterAcknowledged = true;
  trace_.trace(QStringLiteral("<<< Paro Timer1 >>>>>"));
}

void Identification::onIdentifierReply(int p, quint8 code, QByteArrayView payload) {
  trace_.trace(QStringLiteral("Recibo alguna ID"));
  if (!AmpRegistry::validPosition(p)) return;
  AmpRecord& a = reg_.amp(p);
  // The identifier is cut to kIdentifierLength bytes and to no trailing blanks. Codes other than
  // the three identifier replies are ignored after the trace.
  const QString text = withoutTrailingBlanks(
      QString::fromLatin1(payload.first(std::min<qsizetype>(payload.size(), frames::kIdentifierLength))));
  const QString where = a.ipAddress + QStringLiteral("(%1)").arg(p);
  switch (code) {
    case quint8(frames::ReplyCode::IdReply):
      a.idReceived = true;
      a.id = text;
      a.idDone = true;
      trace_.trace(QStringLiteral("Recibo ID de la IP ") + where);
      return;
    case quint8(frames::ReplyCode::Id1Reply):
      a.id1Received = true;
      a.id1 = text;
      a.id1Done = true;
      trace_.trace(QStringLiteral("Recibo ID1 de la IP ") + where);
      return;
    case quint8(frames::ReplyCode::Id2Reply):
      a.id2Received = true;
      a.id2Done = true;
      a.id2 = text;
      trace_.trace(QStringLiteral("Recibo ID2 de la IP ") + where);
      return;
    default:
      return;
  }
}

void Identification::onSerialReply(int p, QByteArrayView payload) {
  // A reply shorter than kSerialFieldLength is ignored. Digit places accept a digit, a blank or
  // 'x'; other places accept a blank or 'x'. Any other byte rejects the whole reply with nothing
  // stored. Only digit places are copied, so the other places stay blanks.
  if (!AmpRegistry::validPosition(p) || payload.size() < frames::kSerialFieldLength) return;
  QString field(frames::kSerialFieldLength, QLatin1Char(' '));
  for (int i = 0; i < frames::kSerialFieldLength; ++i) {
    const QChar c = QLatin1Char(payload.at(i));
    const bool placeholder = c == QLatin1Char('x');
    if (isDigitPlace(i)) {
      if (!isDigitOrBlank(c) && !placeholder) return;
      field[i] = c;
    } else if (!isBlank(c) && !placeholder) {
      return;
    }
  }
  AmpRecord& a = reg_.amp(p);
  a.serialField = field;
  a.serialReceived = true;
  a.serialDone = true;
  trace_.trace(QStringLiteral("Recibo Serial de la IP ") + a.ipAddress + QStringLiteral("(%1)").arg(p));
}

void Identification::onZoneReply(int p, QByteArrayView payload) {
  // The trace rebuilds the frame around the payload, with start marker, reply code and end marker,
  // before any check is made.
  const QByteArray frame = QByteArray(1, char(frames::kStartMarker)) + char(frames::ReplyCode::ZoneReply) +
                           payload.toByteArray() + char(frames::kEndMarker);
  trace_.trace(QStringLiteral("Recibo datos de zona: <") + QString::fromLatin1(frame) + QLatin1Char('>'));
  if (!AmpRegistry::validPosition(p) || payload.size() < 2) return;
  // Byte 0 is the zone and byte 1 the attenuation, so a payload shorter than two bytes is ignored.
  int zone = quint8(payload.at(0));
  // A zone number the table does not hold (an unset amplifier) means no zone.
  if (!AmpRegistry::validZone(zone)) zone = 0;
  AmpRecord& a = reg_.amp(p);
  a.control.zone = zone;
  // An invalid zone is stored as 0, so its attenuation lands in zone 0's entry.
  reg_.zone(zone).zoneAttenuation = quint8(payload.at(1));
  reg_.zone(zone).zoneDataReceived = true;
  a.zoneReceived = true;
}

}  // namespace corvane
