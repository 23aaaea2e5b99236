// The address configuration tool without widgets: the amplifier table, the scan that fills it,
// the assignment of new addresses and what the window shows of all this.
#pragma once

#include "config_tool/core/tool_prompts.h"
#include "link/frames/frames.h"
#include "link/net/local_network.h"
#include "link/net/subnet_check.h"
#include "link/net/timer_service.h"
#include "link/net/udp_link.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace corvane::config {

// The tool's numbers on the timer service. Unscoped inside its own namespace: the names stay
// qualified (ToolTimer::Serial) and a ToolTimer is the service's number as it is.
namespace tool_timer_ids {
enum ToolTimer : int {
  Collection,         // one second after the last discovery answer
  MasterSetup,        // the three claim passes
  Serial,             // serial request bursts
  Identifier,         // identifier request bursts and the drawing of the table
  ScanDialogDelay,    // the scanning dialog appears half a second after "Scan"
  ScanDialogRefresh,  // its progress refresh
  Updating,           // the updating window's bar
  Count
};
}  // namespace tool_timer_ids
using tool_timer_ids::ToolTimer;

inline constexpr int kToolTimerCount = int(ToolTimer::Count);

inline constexpr int kMaxRows = 50;
inline constexpr int kProbeCount = 8;
inline constexpr int kCollectionMs = 1000;
inline constexpr int kMasterFirstMs = 50;
inline constexpr int kMasterPassMs = 2000;
inline constexpr int kMasterPasses = 3;
inline constexpr int kSerialMs = 200;
inline constexpr int kSerialBursts = 45;
inline constexpr int kIdentifierMs = 500;
inline constexpr int kIdentifierBursts = 5;
inline constexpr int kBurstLength = 6;
inline constexpr int kAssignRepeats = 4;
inline constexpr int kScanDialogDelayMs = 500;
inline constexpr int kScanDialogRefreshMs = 100;
inline constexpr int kScanDialogEmptyCloseMs = 3000;
inline constexpr int kUpdatingStepMs = 40;
inline constexpr int kUpdatingMs = 2000;

// Why a row's MAC text cannot name one amplifier in an assignment.
enum class MacProblem {
  None,
  Missing,     // the answer held no MAC text
  Unreadable,  // control characters in the MAC text
  Duplicate,   // another row answered with the same MAC: an assignment would move both
};

struct ToolRow {
  QString address;
  QString mac;
  MacProblem macProblem = MacProblem::None;
  QByteArray idText;  // 8 characters
  bool idReceived = false;
  int idAttempts = 0;
  QByteArray serial;  // 16 characters
  bool serialValid = false;
  int serialAttempts = 0;
  bool gaveUp = false;
  bool outsideSubnet = false;
  QString newAddress;
  bool changed = false;
  QString appliedFrom;  // the address before "Apply", still shown until the next scan
};

enum class ScanPhase { Idle = 0, Identifiers = 1, ReadyToDraw = 2, Drawn = 3 };

// Colours of a table cell: the default look or a coloured background.
enum class CellTone { Plain, Yellow, Red, Green };

// Whether the automatic scan after "Apply" found an amplifier at its new address.
enum class Confirmation { None, Confirmed, NotConfirmed };

struct RowLook {
  QString id, model, serial, mac, address, newAddress;
  CellTone macTone = CellTone::Plain;
  CellTone newTone = CellTone::Plain;
  CellTone addressTone = CellTone::Plain;
  QString addressHint;
  QString macHint;  // why the row cannot be given an address; empty when it can
};

struct ScanDialogLook {
  bool visible = false;
  int maximum = 3;
  int value = 0;
  QString count;  // "(N Amps)"
};

struct UpdatingLook {
  bool visible = false;
  int maximum = kUpdatingMs / kUpdatingStepMs;
  int value = 0;
};

// Step values that callers may shorten (the end-to-end test keeps them).
struct ToolOptions {
  LocalNetwork network;
  bool scanAgainAfterApply = true;
};

class ConfigTool : public QObject {
  Q_OBJECT

 public:
  ConfigTool(UdpLink& link, TimerService& timers, ToolPrompts& prompts, ToolOptions options);
  ~ConfigTool() override;

  // Operator actions.
  void startToolScan();
  void editRowAddress(int row);
  // Fills the rows (row order) with consecutive addresses from `start`, skipping addresses in
  // use; false with `problem` set when the addresses run out.
  bool assignFrom(QList<int> rows, const QString& start, QString* problem = nullptr);
  void applyChanges();
  // True when the program may close.
  bool exitTool();
  void setScanAgainAfterApply(bool on);
  [[nodiscard]] bool scanAgainAfterApply() const { return options_.scanAgainAfterApply; }

  // What the window shows.
  [[nodiscard]] int rowCount() const { return rowCount_; }
  [[nodiscard]] const ToolRow& row(int i) const { return rows_.at(std::size_t(i)); }
  [[nodiscard]] bool tableDrawn() const { return phase_ == ScanPhase::Drawn && tableShown_; }
  [[nodiscard]] RowLook rowLook(int i) const;
  [[nodiscard]] const ScanDialogLook& scanDialog() const { return scanDialog_; }
  [[nodiscard]] const UpdatingLook& updating() const { return updating_; }
  // One line about the last automatic re-scan; empty when none was made.
  [[nodiscard]] const QString& confirmationText() const { return confirmationText_; }
  [[nodiscard]] ScanPhase phase() const { return phase_; }
  [[nodiscard]] const QStringList& answerTrace() const { return answerTrace_; }
  [[nodiscard]] bool anyChanged() const;
  // Why "Apply" would refuse the present new addresses; empty when it would not.
  [[nodiscard]] QStringList applyProblems() const;
  // Why `address` cannot be an amplifier's address on this workstation's subnet ("is a
  // multicast address", ...); empty when it is a unicast host address of the subnet.
  [[nodiscard]] QString hostAddressRule(const QString& address) const;
  // Why row `index` cannot be given a new address because of its MAC text; empty when it can.
  [[nodiscard]] QString macRefusal(int index) const;

 signals:
  void tableChanged();
  void scanDialogChanged();
  void updatingChanged();
  // After an accepted address edit the input focus goes to "Apply".
  void focusApply();

 private:
  struct Answer {
    QString address;
    QByteArray text;
  };
  struct Expectation {
    QString mac;
    QString newAddress;
  };

  void onDatagram(Endpoint e, const Datagram& d);
  void onDiscoveryAnswer(const Datagram& d);
  void onToolReply(const Datagram& d);
  void endOfCollection();
  void masterSetupTick();
  // One burst to every row that has not answered or given up; a row gives up after `limit`
  // bursts. True when any burst was sent.
  bool requestBursts(frames::Command command, bool ToolRow::*answered, int ToolRow::*attempts, int limit);
  void serialTick();
  void identifierTick();
  void drawTable();
  void scanDialogDelayTick();
  void scanDialogRefreshTick();
  void updatingTick();
  void markConfirmations();
  void markMacProblems();

  void openEndpoint(Endpoint e, quint16 port);
  // Starts `id` afresh with `intervalMs`, running or not.
  void restartTimer(ToolTimer id, int intervalMs);
  [[nodiscard]] QString networkAddress() const;
  // The part of hostAddressRule that holds for a whole range: no host, or not of this subnet.
  [[nodiscard]] QString rangeRule(const QString& address) const;
  [[nodiscard]] QString broadcastAddress() const;
  void send(quint16 localPort, const QString& dest, quint16 destPort, const QList<QByteArray>& datagrams);
  void closeScanDialog();
  [[nodiscard]] int findRow(const QString& address) const;
  [[nodiscard]] bool addressInUse(const QString& address, int exceptRow) const;

  UdpLink& link_;
  TimerService& timers_;
  ToolPrompts& prompts_;
  ToolOptions options_;
  SubnetCheck subnet_;

  std::array<ToolRow, kMaxRows> rows_{};
  int rowCount_ = 0;
  std::array<Confirmation, kMaxRows> confirmations_{};
  ScanPhase phase_ = ScanPhase::Idle;
  bool scanning_ = false;
  bool collecting_ = false;
  bool tableShown_ = false;
  int progress_ = 0;
  int masterPasses_ = 0;
  std::vector<Answer> answers_;
  QStringList previousTable_;
  QStringList answerTrace_;

  // Each failure message is shown once until the next successful open of its kind.
  QSet<quint16> openFailureShown_;  // by port
  QSet<quint16> sendFailureShown_;  // by port

  ScanDialogLook scanDialog_;
  qint64 scanDialogShownAt_ = 0;
  UpdatingLook updating_;
  qint64 updatingShownAt_ = 0;

  std::vector<Expectation> expectations_;
  QString confirmationText_;
};

}  // namespace corvane::config
