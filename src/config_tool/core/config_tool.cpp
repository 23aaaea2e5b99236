// The address configuration tool without widgets.
#include "config_tool/core/config_tool.h"

#include "config_tool/core/amp_identity.h"
#include "link/frames/frames.h"
#include "link/net/serial_field.h"

#include <QHash>

#include <algorithm>

namespace corvane::config {

namespace fr = corvane::frames;

namespace {

// Appends the whole list `times` times, so each set of datagrams goes out in order, again and
// again; a zero count gives an empty list.
QList<QByteArray> repeated(const QList<QByteArray>& datagrams, int times) {
  QList<QByteArray> out;
  for (int i = 0; i < times; ++i) out += datagrams;
  return out;
}

// Turns zero-based row indices into one-based names: {0} gives "row 1", {0, 2, 4} gives "rows 1, 3
// and 5".
QString rowList(const QList<int>& rows) {
  QStringList names;
  for (int r : rows) names << QString::number(r + 1);
  if (names.size() == 1) return QStringLiteral("row ") + names.first();
  const QString last = names.takeLast();
  return QStringLiteral("rows ") + names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

// The subnet takes the workstation's address and mask for the range checks that follow. Every row
// starts with a MAC text of 57 blanks. The link and the timers call back into this object, and the
// destructor removes every one of those handlers.
ConfigTool::ConfigTool(UdpLink& link, TimerService& timers, ToolPrompts& prompts, ToolOptions options)
    : link_(link), timers_(timers), prompts_(prompts), options_(std::move(options)) {
  subnet_.setLocalAddress(options_.network.address);
  subnet_.setNetmask(options_.network.netmask);
  for (auto& r : rows_) r.mac = QString(57, QLatin1Char(' '));
  link_.setReceiver([this](Endpoint e, const Datagram& d) { onDatagram(e, d); });
  timers_.setHandler(ToolTimer::Collection, [this] { endOfCollection(); });
  timers_.setHandler(ToolTimer::MasterSetup, [this] { masterSetupTick(); });
  timers_.setHandler(ToolTimer::Serial, [this] { serialTick(); });
  timers_.setHandler(ToolTimer::Identifier, [this] { identifierTick(); });
  timers_.setHandler(ToolTimer::ScanDialogDelay, [this] { scanDialogDelayTick(); });
  timers_.setHandler(ToolTimer::ScanDialogRefresh, [this] { scanDialogRefreshTick(); });
  timers_.setHandler(ToolTimer::Updating, [this] { updatingTick(); });
}

// Clearing the receiver and every timer's handler means no lambda that captured `this` can run
// once the tool is gone.
ConfigTool::~ConfigTool() {
  link_.setReceiver({});
  for (int i = 0; i < kToolTimerCount; ++i) {
    timers_.stop(i);
    timers_.setHandler(i, {});
  }
}

// ---- endpoints and the failure messages ----

void ConfigTool::openEndpoint(Endpoint e, quint16 port) {
  // Each port's failure message is shown once, until that port opens again; openFailureShown_
  // remembers which ports have already shown it.
  if (link_.isOpen(e)) return;
  if (link_.open(e, port)) {
    openFailureShown_.remove(port);
    return;
  }
  if (openFailureShown_.contains(port)) return;
  openFailureShown_.insert(port);
  prompts_.message(QStringLiteral("Unable to open UDP port no. ") + QString::number(port));
}

// Any result other than OpenFailed clears the port's open-failure mark, and only Ok clears its
// send-failure mark. So each kind of message appears once per port until that port works again.
void ConfigTool::send(quint16 localPort, const QString& dest, quint16 destPort,
                      const QList<QByteArray>& datagrams) {
  const SendStatus s = link_.send(localPort, dest, destPort, datagrams);
  if (s != SendStatus::OpenFailed) openFailureShown_.remove(localPort);
  if (s == SendStatus::Ok) sendFailureShown_.remove(localPort);
  if (s == SendStatus::OpenFailed && !openFailureShown_.contains(localPort)) {
    openFailureShown_.insert(localPort);
    prompts_.message(QStringLiteral("Unable to open UDP port no. ") + QString::number(localPort));
  } else if (s == SendStatus::SendFailed && !sendFailureShown_.contains(localPort)) {
    sendFailureShown_.insert(localPort);
    prompts_.message(QStringLiteral("Unable to use UDP port no. ") + QString::number(localPort));
  }
}

// The interval is set before the restart, so the new period counts from this moment.
void ConfigTool::restartTimer(ToolTimer id, int intervalMs) {
  timers_.setInterval(id, intervalMs);
  timers_.restart(id);
}

// ---- the scan ----

void ConfigTool::startToolScan() {
  // Every timer of the scan sequence is stopped first, so a tick left over from an earlier scan
  // cannot act on the rows being reset below.
  for (ToolTimer t :
       {ToolTimer::Collection, ToolTimer::MasterSetup, ToolTimer::Serial, ToolTimer::Identifier}) {
    timers_.stop(t);
  }
  tableShown_ = false;
  masterPasses_ = 0;
  phase_ = ScanPhase::Idle;
  progress_ = 0;
  answerTrace_.clear();
  for (auto& r : rows_) {
    r.idText.clear();
    r.idReceived = false;
    r.idAttempts = 0;
    r.serialValid = false;
    r.serialAttempts = 0;
    r.gaveUp = false;
    r.outsideSubnet = false;
    r.newAddress.clear();
    r.changed = false;
    r.appliedFrom.clear();
  }
  confirmations_.fill(Confirmation::None);
  confirmationText_.clear();
  previousTable_.clear();
  // The present addresses are saved before rowCount_ drops to zero; endOfCollection uses them to
  // keep the old rows in their old order.
  for (int i = 0; i < rowCount_; ++i) previousTable_ << rows_.at(std::size_t(i)).address;
  answers_.clear();
  rowCount_ = 0;
  emit tableChanged();

  // On each of kProbeCount passes, both endpoints are closed, the discovery probe is broadcast
  // from the scan port, and the scan endpoint is opened again to take the answers.
  for (int i = 0; i < kProbeCount; ++i) {
    link_.close(Endpoint::Scan);
    link_.close(Endpoint::Reply);
    send(fr::kScanPort, QString::fromLatin1(fr::kBroadcastAddress), fr::kAmpConfigPort,
         {fr::discoveryProbe()});
    openEndpoint(Endpoint::Scan, fr::kScanPort);
  }
  scanning_ = true;
  collecting_ = true;
  // This only arms the delay; scanDialogDelayTick shows the dialog only if the scan is still
  // running when the delay ends.
  if (!scanDialog_.visible) restartTimer(ToolTimer::ScanDialogDelay, kScanDialogDelayMs);
}

// Datagrams on the scan endpoint are discovery answers; those from any other endpoint are replies
// to requests.
void ConfigTool::onDatagram(Endpoint e, const Datagram& d) {
  if (e == Endpoint::Scan) {
    onDiscoveryAnswer(d);
  } else {
    onToolReply(d);
  }
}

void ConfigTool::onDiscoveryAnswer(const Datagram& d) {
  // A late answer must not rebuild the table under the running claim and requests.
  if (!collecting_) return;
  // No amplifier answers from "this host" or from the workstation itself: such a datagram is
  // a forgery or an echo, and a row for it could only send nonsense.
  if (d.source == QLatin1String("0.0.0.0") || d.source == options_.network.address ||
      options_.network.addresses.contains(d.source)) {
    return;
  }
  // The timer restarts before the duplicate check, so every answer, repeats included, pushes the
  // end of collection kCollectionMs past the latest answer.
  restartTimer(ToolTimer::Collection, kCollectionMs);
  const bool known =
      std::any_of(answers_.begin(), answers_.end(), [&d](const Answer& a) { return a.address == d.source; });
  // Only the first answer from each source is kept, at most kMaxRows of them, each cut to
  // kMaxDatagram bytes.
  if (known || int(answers_.size()) >= kMaxRows) return;
  answers_.push_back({d.source, d.data.left(fr::kMaxDatagram)});
}

void ConfigTool::endOfCollection() {
  timers_.stop(ToolTimer::Collection);
  collecting_ = false;
  QStringList answerAddresses;
  for (const Answer& a : answers_) {
    answerAddresses << a.address;
    answerTrace_ << QString::fromLatin1(a.text);
  }
  // Amplifiers that answer again keep their rows, in their old order; the others close up.
  rowCount_ = 0;
  // The first pass keeps previous rows that answered again. Example: previous rows A, B, C with
  // answers C, D, A give rows A and C, and then D from the second pass. Each kept row is reset to
  // ToolRow{} and gets its MAC text in the second pass.
  for (const QString& prev : previousTable_) {
    if (!answerAddresses.contains(prev)) continue;
    ToolRow& r = rows_.at(std::size_t(rowCount_++));
    r = ToolRow{};
    r.address = prev;
  }
  for (const Answer& a : answers_) {
    const int kept = findRow(a.address);
    if (kept >= 0) {
      rows_.at(std::size_t(kept)).mac = macTextOf(a.text);
      continue;
    }
    if (rowCount_ >= kMaxRows) break;
    ToolRow& r = rows_.at(std::size_t(rowCount_++));
    r = ToolRow{};
    r.address = a.address;
    r.mac = macTextOf(a.text);
  }
  markMacProblems();
  // The master setup passes begin only after the table of rows is settled.
  restartTimer(ToolTimer::MasterSetup, kMasterFirstMs);
}

// The assignment reaches every amplifier and each one takes it when the MAC text is its own:
// a row without a usable MAC, or sharing it with another row, cannot be given an address.
void ConfigTool::markMacProblems() {
  // MAC texts are compared trimmed and upper-cased, so " aa-bb" and "AA-BB" count as one MAC. Only
  // rows with no other problem are counted. The second pass marks every row whose count is above
  // one, so all three rows of a shared MAC become Duplicate.
  QHash<QString, int> seen;
  for (int i = 0; i < rowCount_; ++i) {
    ToolRow& r = rows_.at(std::size_t(i));
    const QString key = r.mac.trimmed().toUpper();
    const bool control = std::any_of(r.mac.cbegin(), r.mac.cend(), [](QChar c) {
      return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
    });
    // Missing wins over Unreadable. Control characters are looked for in the untrimmed text, so
    // one inside the blanks still counts.
    r.macProblem = key.isEmpty() ? MacProblem::Missing : control ? MacProblem::Unreadable : MacProblem::None;
    if (r.macProblem == MacProblem::None) seen[key] += 1;
  }
  for (int i = 0; i < rowCount_; ++i) {
    ToolRow& r = rows_.at(std::size_t(i));
    if (r.macProblem == MacProblem::None && seen.value(r.mac.trimmed().toUpper()) > 1)
      r.macProblem = MacProblem::Duplicate;
  }
}

// An empty text means the row may be given an address; an index outside the table also gives an
// empty text.
QString ConfigTool::macRefusal(int index) const {
  if (index < 0 || index >= rowCount_) return {};
  const ToolRow& r = rows_.at(std::size_t(index));
  const QString head = QStringLiteral("%1 cannot be given a new address: ").arg(rowList({index}));
  switch (r.macProblem) {
    case MacProblem::None:
      return {};
    case MacProblem::Missing:
      return head + QStringLiteral("its answer holds no MAC address.");
    case MacProblem::Unreadable:
      return head + QStringLiteral("its MAC address holds control characters.");
    // The list holds every row with the same normalised MAC, this row included. Example: rows with
    // indices 1 and 4 give "rows 2 and 5 answered with the same MAC address…".
    case MacProblem::Duplicate: {
      QList<int> same;
      const QString key = r.mac.trimmed().toUpper();
      for (int j = 0; j < rowCount_; ++j) {
        if (rows_.at(std::size_t(j)).mac.trimmed().toUpper() == key) same << j;
      }
      return head +
             QStringLiteral("%1 answered with the same MAC address, and an assignment would move them all.")
                 .arg(rowList(same));
    }
  }
  return {};
}

// The setup datagrams go to every row kMasterPasses times: first after kMasterFirstMs, then every
// kMasterPassMs. Each send adds to progress_. The tick after the last pass starts the serial
// requests.
void ConfigTool::masterSetupTick() {
  if (masterPasses_ >= kMasterPasses) {
    timers_.stop(ToolTimer::MasterSetup);
    restartTimer(ToolTimer::Serial, kSerialMs);
    return;
  }
  const QList<QByteArray> setup = fr::masterSetupDatagrams(options_.network.address);
  for (int i = 0; i < rowCount_; ++i) {
    send(fr::kConfigToolPort, rows_.at(std::size_t(i)).address, fr::kAmpConfigPort, setup);
    ++progress_;
  }
  ++masterPasses_;
  restartTimer(ToolTimer::MasterSetup, kMasterPassMs);
}

// Serves both the serial and the identifier requests through member pointers. A row is skipped
// once it has answered or given up. A row that has reached `limit` attempts is marked gaveUp
// instead of sent to. Example with a limit of 3: bursts go out on ticks 1 to 3, and tick 4 gives
// up. Returns false once no row was sent to.
bool ConfigTool::requestBursts(fr::Command command, bool ToolRow::*answered, int ToolRow::*attempts,
                               int limit) {
  // The reply endpoint is opened before the bursts, so replies sent to kReplyPort have somewhere
  // to arrive.
  openEndpoint(Endpoint::Reply, fr::kReplyPort);
  const QList<QByteArray> burst(kBurstLength, fr::buildCommand(command));
  bool sent = false;
  for (int i = 0; i < rowCount_; ++i) {
    ToolRow& r = rows_.at(std::size_t(i));
    if (r.*answered || r.gaveUp) continue;
    if (r.*attempts >= limit) {
      r.gaveUp = true;
      continue;
    }
    send(fr::kCommandSourcePort, r.address, fr::kAmpCommandPort, burst);
    ++(r.*attempts);
    sent = true;
  }
  return sent;
}

// Serial bursts repeat on each tick until none is sent. Since gaveUp is shared, a row that gave up
// here is skipped by the identifier requests as well.
void ConfigTool::serialTick() {
  if (requestBursts(fr::Command::RequestSerial, &ToolRow::serialValid, &ToolRow::serialAttempts,
                    kSerialBursts)) {
    return;
  }
  timers_.stop(ToolTimer::Serial);
  phase_ = ScanPhase::Identifiers;
  restartTimer(ToolTimer::Identifier, kIdentifierMs);
}

// When a tick sends no burst, the phase becomes ReadyToDraw and the table is drawn on the next
// tick. Because onToolReply restarts this timer, each reply postpones that tick by kIdentifierMs.
void ConfigTool::identifierTick() {
  if (phase_ == ScanPhase::ReadyToDraw) {
    timers_.stop(ToolTimer::Identifier);
    drawTable();
    return;
  }
  // A tick that comes in any other phase, for example one started by a reply during the serial
  // phase, only stops the timer.
  if (phase_ != ScanPhase::Identifiers) {
    timers_.stop(ToolTimer::Identifier);
    return;
  }
  if (!requestBursts(fr::Command::RequestId, &ToolRow::idReceived, &ToolRow::idAttempts, kIdentifierBursts)) {
    phase_ = ScanPhase::ReadyToDraw;
  }
}

// Only datagrams from a known row address count. The loop tries every position as a frame start,
// with the code at p+1 and the end marker at a fixed offset. Example: an identifier code at byte 1
// (p = 0) needs more than 12 bytes and the marker at byte 12, and the identifier is bytes 2 to 9.
void ConfigTool::onToolReply(const Datagram& d) {
  const int index = findRow(d.source);
  if (index < 0) return;
  ToolRow& r = rows_.at(std::size_t(index));
  // Reads past the datagram's end see blanks, as in the blank-filled receive buffer.
  QByteArray buf(fr::kMaxDatagram, ' ');
  const int len = int(std::min<qsizetype>(d.data.size(), fr::kMaxDatagram));
  std::copy_n(d.data.constData(), len, buf.data());
  const auto byte = [&buf](int i) { return quint8(buf.at(i)); };
  for (int p = 0; p + 1 < len; ++p) {
    const quint8 code = byte(p + 1);
    if (code == quint8(fr::ReplyCode::IdReply)) {
      // A frame that would reach past the received length ends the loop.
      if (p + 12 >= len) break;
      if (byte(p + 12) != fr::kEndMarker) continue;
      r.idText = buf.mid(p + 2, 8);
      r.idReceived = true;
      ++progress_;
    } else if (code == quint8(fr::ReplyCode::SerialReply)) {
      if (p + 18 >= len) break;
      if (byte(p + 18) != fr::kEndMarker) continue;
      r.serial = buf.mid(p + 2, fr::kSerialFieldLength);
      ++progress_;
      // Each reply replaces the serial field, but once serialValid is set it stays set.
      if (!r.serialValid) r.serialValid = isValidSerialField(QString::fromLatin1(r.serial));
    }
  }
  // Each reply postpones the next identifier tick, which lets replies still arriving come in
  // before the table is drawn.
  restartTimer(ToolTimer::Identifier, kIdentifierMs);
}

// Only rows that gave up are tested against the subnet, so rowLook can show "Out of Range" instead
// of "Error!" for them. Confirmations are marked before tableChanged, so the first drawing already
// shows them.
void ConfigTool::drawTable() {
  for (int i = 0; i < rowCount_; ++i) {
    ToolRow& r = rows_.at(std::size_t(i));
    r.outsideSubnet = r.gaveUp && subnet_.isOutsideSubnet(r.address);
  }
  phase_ = ScanPhase::Drawn;
  tableShown_ = true;
  scanning_ = false;
  markConfirmations();
  emit tableChanged();
  closeScanDialog();
}

// Compares the table of the automatic re-scan with the addresses that were applied.
void ConfigTool::markConfirmations() {
  // Does nothing unless an apply left expectations. A row at the new address that did not give up
  // is Confirmed. Otherwise that row, and every other row with the same MAC text, is NotConfirmed.
  // Example: two expected, one answered gives "Answered at the new address: 1 of 2. No answer at
  // 10.0.0.7."
  if (expectations_.empty()) return;
  int confirmed = 0;
  QStringList missing;
  for (const Expectation& x : expectations_) {
    const int atNew = findRow(x.newAddress);
    if (atNew >= 0 && !rows_.at(std::size_t(atNew)).gaveUp) {
      confirmations_.at(std::size_t(atNew)) = Confirmation::Confirmed;
      ++confirmed;
      continue;
    }
    if (atNew >= 0) confirmations_.at(std::size_t(atNew)) = Confirmation::NotConfirmed;
    for (int i = 0; i < rowCount_; ++i) {
      if (i != atNew && rows_.at(std::size_t(i)).mac == x.mac) {
        confirmations_.at(std::size_t(i)) = Confirmation::NotConfirmed;
      }
    }
    missing << x.newAddress;
  }
  confirmationText_ =
      QStringLiteral("Answered at the new address: %1 of %2.").arg(confirmed).arg(expectations_.size());
  if (!missing.isEmpty()) {
    confirmationText_ +=
        QStringLiteral(" No answer at ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.');
  }
  // Cleared here, so a later scan does not compare against the same apply again.
  expectations_.clear();
}

// ---- the scanning dialog ----

void ConfigTool::scanDialogDelayTick() {
  timers_.stop(ToolTimer::ScanDialogDelay);
  if (!scanning_) return;
  scanDialog_.visible = true;
  scanDialogShownAt_ = timers_.nowMs();
  restartTimer(ToolTimer::ScanDialogRefresh, kScanDialogRefreshMs);
  scanDialogRefreshTick();
}

void ConfigTool::scanDialogRefreshTick() {
  // Example: 4 rows give a maximum of 15. progress_ is capped at that value, so the bar never runs
  // past its end.
  scanDialog_.maximum = 3 * rowCount_ + 3;
  scanDialog_.value = std::min(progress_, scanDialog_.maximum);
  scanDialog_.count = QStringLiteral("(%1 Amps)").arg(rowCount_);
  // The dialog closes once the table is shown, or when it has shown no amplifier for
  // kScanDialogEmptyCloseMs.
  if (tableShown_ || (rowCount_ == 0 && timers_.nowMs() - scanDialogShownAt_ >= kScanDialogEmptyCloseMs)) {
    closeScanDialog();
    return;
  }
  emit scanDialogChanged();
}

// Both timers are stopped even when the dialog is hidden, so a delay still pending cannot show it
// after the table is drawn.
void ConfigTool::closeScanDialog() {
  timers_.stop(ToolTimer::ScanDialogDelay);
  timers_.stop(ToolTimer::ScanDialogRefresh);
  if (!scanDialog_.visible) return;
  scanDialog_.visible = false;
  emit scanDialogChanged();
}

// ---- address assignment ----

void ConfigTool::editRowAddress(int index) {
  // A row with a MAC problem gets the message and no editor, and a cancelled editor changes
  // nothing.
  if (index < 0 || index >= rowCount_) return;
  if (const QString refusal = macRefusal(index); !refusal.isEmpty()) {
    prompts_.message(refusal);
    return;
  }
  ToolRow& r = rows_.at(std::size_t(index));
  const std::optional<Octets> o = prompts_.editAddress(splitAddress(r.address));
  if (!o) return;
  emit focusApply();
  r.newAddress = joinAddress(*o);
  // Only an address that differs sets `changed`; an equal one leaves the flag as it was.
  if (r.newAddress != r.address) r.changed = true;
  emit tableChanged();
}

QString ConfigTool::networkAddress() const {
  Octets n{};
  for (std::size_t i = 0; i < 4; ++i) n.at(i) = subnet_.local().at(i) & subnet_.mask().at(i);
  return joinAddress(n);
}

// The broadcast address is the network part OR the inverted mask, kept to 8 bits. The same example
// gives 192.168.1.255.
QString ConfigTool::broadcastAddress() const {
  Octets b{};
  for (std::size_t i = 0; i < 4; ++i) {
    b.at(i) = (subnet_.local().at(i) & subnet_.mask().at(i)) | (~subnet_.mask().at(i) & 0xFF);
  }
  return joinAddress(b);
}

// An address is taken if it is the workstation's, another row's present address, or another
// changed row's pending new address.
bool ConfigTool::addressInUse(const QString& address, int exceptRow) const {
  if (address == options_.network.address) return true;
  for (int i = 0; i < rowCount_; ++i) {
    if (i == exceptRow) continue;
    const ToolRow& r = rows_.at(std::size_t(i));
    if (r.address == address || (r.changed && r.newAddress == address)) return true;
  }
  return false;
}

// The row list is sorted, duplicates are removed and indices outside the table are dropped. The
// assignment is all or nothing: any refusal or shortage returns before any row is written.
bool ConfigTool::assignFrom(QList<int> rows, const QString& start, QString* problem) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.removeIf([this](int i) { return i < 0 || i >= rowCount_; });
  if (rows.isEmpty()) return false;
  for (int index : rows) {
    if (const QString refusal = macRefusal(index); !refusal.isEmpty()) {
      if (problem) *problem = refusal;
      return false;
    }
  }
  Octets next = splitAddress(start);
  // A start outside the subnet or in a range of no hosts gives no usable address at all.
  if (const QString rule = rangeRule(start); !rule.isEmpty()) {
    if (problem) *problem = start + QLatin1Char(' ') + rule + QLatin1Char('.');
    return false;
  }
  std::vector<QString> chosen;
  for (int index : rows) {
    QString candidate;
    // Only the last octet advances, from the start up to 254, so the candidates stay in the
    // start's /24. The walk never restarts, so the rows get rising addresses in row order.
    // Example: with start .10 and .11 held by another row, the first row gets .10 and the second
    // gets .12.
    while (next[3] <= 254) {
      const QString a = joinAddress(next);
      // The octet is stepped before the checks, so `next[3] - 1` below is the last octet of `a`.
      ++next[3];
      const bool taken = std::find(chosen.begin(), chosen.end(), a) != chosen.end();
      // The row itself may keep its own present address.
      const bool ownAddress = rows_.at(std::size_t(index)).address == a;
      // An address ending in .0 is never chosen.
      if (next[3] - 1 == 0 || taken) continue;
      if (!ownAddress && !hostAddressRule(a).isEmpty()) continue;
      if (!ownAddress && addressInUse(a, index)) continue;
      candidate = a;
      break;
    }
    // Example: a start of .250 with six rows runs out of addresses after .254.
    if (candidate.isEmpty()) {
      if (problem) *problem = QStringLiteral("Not enough free addresses from ") + start + QLatin1Char('.');
      return false;
    }
    chosen.push_back(candidate);
  }
  // Rows are written only after every row has a candidate.
  for (int k = 0; k < rows.size(); ++k) {
    ToolRow& r = rows_.at(std::size_t(rows.at(k)));
    r.newAddress = chosen.at(std::size_t(k));
    if (r.newAddress != r.address) r.changed = true;
  }
  emit tableChanged();
  return true;
}

bool ConfigTool::anyChanged() const {
  for (int i = 0; i < rowCount_; ++i) {
    if (rows_.at(std::size_t(i)).changed) return true;
  }
  return false;
}

QString ConfigTool::rangeRule(const QString& address) const {
  const Octets o = splitAddress(address);
  if (o[0] == 0) return QStringLiteral("is in 0.0.0.0/8, which names no host");
  if (o[0] == 127) return QStringLiteral("is a loopback address");
  if (o == Octets{255, 255, 255, 255}) return QStringLiteral("is the limited broadcast address");
  if (o[0] >= 224 && o[0] <= 239) return QStringLiteral("is a multicast address");
  if (o[0] >= 240) return QStringLiteral("is a reserved address (240.0.0.0/4)");
  if (subnet_.isOutsideSubnet(address)) {
    return QStringLiteral("lies outside this workstation's subnet (%1 with mask %2)")
        .arg(networkAddress(), joinAddress(subnet_.mask()));
  }
  return {};
}

// On top of the range rules, this refuses the subnet's network and broadcast addresses and every
// address of the workstation.
QString ConfigTool::hostAddressRule(const QString& address) const {
  if (QString rule = rangeRule(address); !rule.isEmpty()) return rule;
  if (address == networkAddress()) return QStringLiteral("is the network address of this subnet");
  if (address == broadcastAddress()) return QStringLiteral("is the broadcast address of this subnet");
  if (address == options_.network.address || options_.network.addresses.contains(address))
    return QStringLiteral("is this workstation's address");
  return {};
}

// For each changed row this collects its MAC refusal, a new address shared with later changed rows
// (reported once per address), a clash with any other row's present address, and the host rules.
// Since present addresses count, swapping two rows' addresses is reported.
QStringList ConfigTool::applyProblems() const {
  QStringList out;
  QStringList reported;
  for (int i = 0; i < rowCount_; ++i) {
    const ToolRow& r = rows_.at(std::size_t(i));
    if (!r.changed) continue;
    if (const QString refusal = macRefusal(i); !refusal.isEmpty()) out << refusal;
    const QString& a = r.newAddress;
    QList<int> same{i};
    for (int j = i + 1; j < rowCount_; ++j) {
      const ToolRow& o = rows_.at(std::size_t(j));
      if (o.changed && o.newAddress == a) same << j;
    }
    if (same.size() > 1 && !reported.contains(a)) {
      reported << a;
      out << QStringLiteral("%1 is the new address of %2.").arg(a, rowList(same));
    }
    for (int j = 0; j < rowCount_; ++j) {
      if (j != i && rows_.at(std::size_t(j)).address == a) {
        out << QStringLiteral("%1, the new address of %2, is the present address of %3.")
                   .arg(a, rowList({i}), rowList({j}));
      }
    }
    if (const QString rule = hostAddressRule(a); !rule.isEmpty())
      out << QStringLiteral("%1, the new address of %2, %3.").arg(a, rowList({i}), rule);
  }
  return out;
}

void ConfigTool::applyChanges() {
  // Nothing is sent when a single problem exists; the operator sees all of them at once.
  if (!anyChanged()) return;
  const QStringList problems = applyProblems();
  if (!problems.isEmpty()) {
    prompts_.message(QStringLiteral("The new addresses were not applied:\n") +
                     problems.join(QLatin1Char('\n')));
    return;
  }
  if (!prompts_.confirm(QStringLiteral("Are you sure you want to change"),
                        QStringLiteral("the IP address of the amps?"))) {
    return;
  }
  expectations_.clear();
  for (int i = 0; i < rowCount_; ++i) {
    ToolRow& r = rows_.at(std::size_t(i));
    if (!r.changed) continue;
    // The assignment is broadcast, built from the MAC text and the new address and repeated
    // kAssignRepeats times. appliedFrom keeps the old address for the address column, and the
    // expectation lets the re-scan confirm the change.
    openEndpoint(Endpoint::Reply, fr::kReplyPort);
    send(fr::kConfigToolPort, QString::fromLatin1(fr::kBroadcastAddress), fr::kAmpConfigPort,
         repeated(fr::assignAddressDatagrams(r.mac, r.newAddress), kAssignRepeats));
    r.appliedFrom = r.address;
    r.address = r.newAddress;
    expectations_.push_back({r.mac, r.newAddress});
  }
  // Applied changes are no longer pending: "Exit" must not ask about them again.
  for (int i = 0; i < rowCount_; ++i) rows_.at(std::size_t(i)).changed = false;
  emit tableChanged();
  // The notice starts at 0; updatingShownAt_ dates its closing.
  updating_.visible = true;
  updating_.value = 0;
  updatingShownAt_ = timers_.nowMs();
  restartTimer(ToolTimer::Updating, kUpdatingStepMs);
  emit updatingChanged();
}

// The value steps once per tick up to its maximum. The notice closes by elapsed time, kUpdatingMs
// after it appeared, not by a count of ticks.
void ConfigTool::updatingTick() {
  updating_.value = std::min(updating_.value + 1, updating_.maximum);
  if (timers_.nowMs() - updatingShownAt_ < kUpdatingMs) {
    emit updatingChanged();
    return;
  }
  timers_.stop(ToolTimer::Updating);
  updating_.visible = false;
  emit updatingChanged();
  if (options_.scanAgainAfterApply) {
    // The expectations are saved before the re-scan and put back after it, so drawTable can mark
    // the confirmations. Without a re-scan they are dropped.
    const auto kept = expectations_;
    startToolScan();
    expectations_ = kept;
  } else {
    expectations_.clear();
  }
}

void ConfigTool::setScanAgainAfterApply(bool on) { options_.scanAgainAfterApply = on; }

// True lets the tool close; the question is asked only while changes are pending.
bool ConfigTool::exitTool() {
  if (!anyChanged()) return true;
  return prompts_.confirm(QStringLiteral("Are you sure you want to exit"),
                          QStringLiteral("without applying changes?"));
}

// ---- looks ----

int ConfigTool::findRow(const QString& address) const {
  for (int i = 0; i < rowCount_; ++i) {
    if (rows_.at(std::size_t(i)).address == address) return i;
  }
  return -1;
}

// The address column shows appliedFrom after an apply, until the next scan clears it. Later steps
// override earlier ones: a give-up tone, then the pending or applied new address, then the MAC
// problem mark, and the confirmation tone last of all.
RowLook ConfigTool::rowLook(int i) const {
  const ToolRow& r = rows_.at(std::size_t(i));
  RowLook l;
  l.id = QString::fromLatin1(r.idText.left(8));
  l.mac = r.mac;
  l.address = r.appliedFrom.isEmpty() ? r.address : r.appliedFrom;
  l.addressHint = QStringLiteral("Click to edit IP Address");
  if (!r.gaveUp) {
    l.model = modelName(modelIndexOf(r.serial));
    l.serial = serialText(r.serial);
  } else if (r.outsideSubnet) {
    l.macTone = l.newTone = CellTone::Yellow;
    l.newAddress = QStringLiteral("Out of Range");
  } else {
    l.macTone = l.newTone = CellTone::Red;
    l.newAddress = QStringLiteral("Error!");
  }
  if (r.changed || !r.appliedFrom.isEmpty()) {
    l.newAddress = r.newAddress;
    l.newTone = CellTone::Plain;
  }
  if (r.macProblem != MacProblem::None) {
    static const QString kMarks[] = {QString(), QStringLiteral("No MAC"), QStringLiteral("Bad MAC"),
                                     QStringLiteral("Duplicate MAC")};
    // kMarks is indexed by the MacProblem value, so its order has to follow that enum's.
    l.newAddress = kMarks[int(r.macProblem)];
    l.macTone = l.newTone = CellTone::Red;
    l.macHint = macRefusal(i);
    // Control characters are shown, not acted on by the table.
    for (QChar& c : l.mac) {
      if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
        c = QChar(QChar::ReplacementCharacter);
    }
  }
  switch (confirmations_.at(std::size_t(i))) {
    case Confirmation::Confirmed:
      l.addressTone = CellTone::Green;
      l.addressHint = QStringLiteral("Answered at its new address");
      break;
    case Confirmation::NotConfirmed:
      l.addressTone = CellTone::Red;
      l.addressHint = QStringLiteral("Did not answer at its new address");
      break;
    case Confirmation::None:
      break;
  }
  return l;
}

}  // namespace corvane::config
