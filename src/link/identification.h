// Claiming and identification after a scan: the master setup of every new amplifier, then
// ID, ID1, ID2, serial field and zone, one position per timer tick; amplifiers that never
// answer are dropped; the sequence ends with the configuration dialog.
#pragma once

#include "core/looks.h"
#include "core/prompts.h"
#include "core/registry.h"
#include "core/timers.h"
#include "core/trace.h"
#include "link/link.h"
#include "link/net/serial_field.h"
#include "link/scan.h"
#include "link/scan_hooks.h"
#include "link/subnet_warning.h"

#include <QByteArrayView>

#include <array>

namespace corvane {

struct IdentificationOptions {
  int claimRounds = 3;
  int claimHoldMs = 1000;
  int claimDisconnectBurst = 12;
  int masterAttemptsLimit = 4;  // claims by Timer_Master before the claim is given up
  int requestLimit = 200;       // requests of one step before the amplifier is dropped
  int firstIdDelayMs = 1000;
  int idIntervalMs = 50;
};

class Identification {
 public:
  enum class Step { Id, Id1, Id2, Serial, Zone };

  Identification(AmpRegistry& reg, Link& link, TimerService& timers, Prompts& prompts, DiagnosticTrace& trace,
                 LookBoard& looks, ScanHooks& hooks, DiscoveryScan& scan, IdentificationOptions options = {});

  // TimerMaster0: Disconnect bursts to the new amplifiers, three claim rounds one second apart
  // (carried-over amplifiers included), then Timer_Master.
  void startMasterSetup();
  // Positions 1..count (deleted ones left out) claimed again after something released them:
  // the same three rounds, without identification; the replies are then received again.
  void reclaim(int count);
  void onMasterTick();
  void onStepTick(Step step);

  void onMasterAnswer(const Datagram& d);
  void onIdentifierReply(int position, quint8 code, QByteArrayView payload);
  void onSerialReply(int position, QByteArrayView payload);
  void onZoneReply(int position, QByteArrayView payload);

  // The operator closed the subnet warning.
  void closeSubnetWarning();
  // The sequence ended with amplifiers: the configuration dialog is to be opened.
  [[nodiscard]] bool configDialogRequested() const { return configDialogRequested_; }
  void clearConfigDialogRequest() { configDialogRequested_ = false; }
  [[nodiscard]] const SubnetCheck& subnet() const { return subnet_; }
  // Requests of the current step sent to a position (the ID step counts in `idAttempts`).
  [[nodiscard]] int stepAttempts(int position) const { return stepAttempts_.at(std::size_t(position)); }

 private:
  struct StepTiming {
    TimerId timer;
    frames::Command command;
    int progressFactor;
    const char* traceText;
  };
  static const StepTiming& stepInfo(Step step);
  static bool& receivedFlag(AmpRecord& a, Step step);
  static bool& doneFlag(AmpRecord& a, Step step);

  void openReplyEndpoint();
  // One round of MasterSetup to positions 1..count (deleted ones left out), then the wait.
  void claimRound(int count);
  void advance(Step step);
  void drop(int position, Step step);
  void endSequence();

  AmpRegistry& reg_;
  Link& link_;
  TimerService& timers_;
  Prompts& prompts_;
  DiagnosticTrace& trace_;
  LookBoard& looks_;
  ScanHooks& hooks_;
  DiscoveryScan& scan_;
  IdentificationOptions options_;
  SubnetCheck subnet_;
  bool configDialogRequested_ = false;
  std::array<int, kMaxAmps + 1> stepAttempts_{};
  QList<DroppedAmplifier> dropped_;  // in this sequence, named by the subnet warning
};

}  // namespace corvane
