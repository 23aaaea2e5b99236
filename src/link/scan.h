// Discovery scan: releases the known amplifiers, broadcasts the probe, collects the answers
// over ten passes and rebuilds the registry with the known amplifiers first.
#pragma once

#include "core/looks.h"
#include "core/prompts.h"
#include "core/registry.h"
#include "core/timers.h"
#include "core/trace.h"
#include "link/link.h"
#include "link/reception.h"
#include "link/scan_hooks.h"

#include <array>
#include <utility>

namespace corvane {

struct ScanOptions {
  int dialogTicksBeforeGiveUp = 5;
  int passes = 10;
  int probeBurst = 8;
  int answerSettleMs = 50;  // a pass ends this long after the last answer
  int passMs = 2000;        // or this long after the previous pass
  int disconnectBurst = 9;  // per known amplifier when the scan starts
  int dialogDisconnectBurst = 5;
};

class DiscoveryScan {
 public:
  enum class State { Idle, Probing, Collecting, Identifying };

  DiscoveryScan(AmpRegistry& reg, Link& link, Reception& reception, TimerService& timers, Prompts& prompts,
                DiagnosticTrace& trace, LookBoard& looks, ScanHooks& hooks, ScanOptions options = {});

  // "Scan Amps": the preparation, then the scanning dialog. False when the operator cancelled
  // or a scan is still running (the button is inert until the scan ends).
  bool startScan();
  // The same after "Yes" to the "Confirm" question, asked elsewhere (a remote page): no question.
  bool startConfirmedScan();
  // Shows the dialog, whose timer sends the probes.
  void showScanningDialog();
  void onDialogTick();
  void onDiscoveryAnswer(const Datagram& d);
  void onPassTick();

  // Used by the identification that follows the scan.
  void setProgress(int maximum, int position);
  void setProgressPosition(int position);
  void closeDialog();
  // The scan is over (identification finished); with no amplifier left the give-up's
  // commands come back as after a scan without answer.
  void finishSequence(bool noAmplifiers);
  // Whether the identification still has to open the reply endpoint.
  [[nodiscard]] bool replyMarkedOpen() const { return replyMarkedOpen_; }
  void setReplyMarkedOpen(bool open) { replyMarkedOpen_ = open; }

  [[nodiscard]] State state() const { return state_; }
  [[nodiscard]] int probeTries() const { return probeTries_; }
  [[nodiscard]] int scanPass() const { return scanPass_; }
  [[nodiscard]] int settledCount() const { return settledCount_; }
  [[nodiscard]] const QString& settled(int i) const { return settledList_.at(std::size_t(i)); }

  static const MenuSet& disabledMenus();
  static const CommandSet& disabledTools();
  // Menus and tool buttons the scan took away come back (the configuration was applied); the
  // operating mode still decides what may be used.
  void enableCommands();

 private:
  void disableCommands();
  void enableCommandsAfterGiveUp();
  void mergePass();
  void settle();
  void restartPassTimer(int ms);
  [[nodiscard]] int scanIndexOf(const QString& address) const;
  void showCount(const QString& text);

  AmpRegistry& reg_;
  Link& link_;
  Reception& reception_;
  TimerService& timers_;
  Prompts& prompts_;
  DiagnosticTrace& trace_;
  LookBoard& looks_;
  ScanHooks& hooks_;
  ScanOptions options_;

  State state_ = State::Idle;
  bool replyMarkedOpen_ = false;
  int probeTries_ = 0;
  int scanPass_ = 0;
  // Addresses seen in every pass since the list was last rebuilt, 1-based.
  std::array<QString, kMaxAmps + 1> settledList_;
  int settledCount_ = 0;
  // Per scan-list index.
  std::array<bool, kMaxAmps> seenInSettled_{};
  std::array<int, kMaxAmps> previousPosition_{};
  std::array<bool, kMaxAmps> wasKnown_{};
  // Menus and tool buttons already off when the scan switched its own off.
  std::pair<MenuSet, CommandSet> offBefore_;
};

}  // namespace corvane
