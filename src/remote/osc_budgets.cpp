// The OSC senders' budgets.
#include "remote/osc_budgets.h"

#include <algorithm>

namespace corvane::remote {

// Finds or creates the sender's budget and opens a new window once a full second has passed since
// the last one opened.
OscBudgets::Budget& OscBudgets::of(const QString& host) {
  const qint64 now = now_();
  Budget* found = nullptr;
  for (Budget& b : budgets_) {
    // Linear search over at most kMaxSenders entries.
    if (b.host == host) found = &b;
  }
  if (found == nullptr) {
    if (budgets_.size() >= kMaxSenders) {
      // The sender heard from least recently gives way (its summary is written first).
      auto oldest = std::min_element(budgets_.begin(), budgets_.end(), [](const Budget& a, const Budget& b) {
        // The oldest window start marks the sender whose current second began longest ago.
        return a.windowMs < b.windowMs;
      });
      // Its pending counts are reported before the entry is erased, so they are not lost.
      summarise(*oldest);
      budgets_.erase(oldest);
    }
    budgets_.push_back({host, now});
    found = &budgets_.back();
  }
  // A new window starts at now and all counts reset, but the time of the last whole state carries
  // over, so its interval spans windows.
  if (now - found->windowMs >= kSecondMs) {
    summarise(*found);
    const qint64 wholeState = found->wholeStateMs;
    *found = Budget{host, now};
    found->wholeStateMs = wholeState;
  }
  return *found;
}

bool OscBudgets::spendReplies(const QString& host, int n) {
  Budget& b = of(host);
  // All or nothing: a request for n replies that would go over the limit spends none of them.
  if (b.replies + n > limits_.repliesPerSecond) return false;
  b.replies += n;
  return true;
}

bool OscBudgets::spendWholeState(const QString& host, int size) {
  Budget& b = of(host);
  const qint64 now = now_();
  // The interval is checked first, so a whole state refused for its interval costs no replies.
  if (now - b.wholeStateMs < limits_.wholeStateIntervalMs) return false;
  if (!spendReplies(host, size)) return false;
  // Only recorded once the replies are granted, so a whole state refused for the reply budget can
  // be retried.
  b.wholeStateMs = now;
  return true;
}

bool OscBudgets::spendControl(const QString& host) {
  Budget& b = of(host);
  if (b.controls >= limits_.controlsPerSecond) {
    ++b.refused;
    return false;
  }
  ++b.controls;
  return true;
}

bool OscBudgets::spendReportLine(const QString& host) {
  Budget& b = of(host);
  if (b.reported >= limits_.reportLinesPerSecond) {
    ++b.unreported;
    return false;
  }
  ++b.reported;
  return true;
}

void OscBudgets::summarise(Budget& b) {
  // Nothing is reported for a second with nothing left over.
  if (b.unreported == 0 && b.refused == 0) return;
  const int unreported = b.unreported;
  const int refused = b.refused;
  // The counts are cleared before the callback runs, so a callback that spends on the same budget
  // starts from zero.
  b.unreported = 0;
  b.refused = 0;
  summary_(b.host, unreported, refused);
}

void OscBudgets::summariseEnded() {
  const qint64 now = now_();
  for (Budget& b : budgets_) {
    // Windows that are still open keep their counts until they end.
    if (now - b.windowMs >= kSecondMs) summarise(b);
  }
}

bool OscBudgets::summaryPending() const {
  return std::any_of(budgets_.begin(), budgets_.end(),
                     [](const Budget& b) { return b.unreported > 0 || b.refused > 0; });
}

}  // namespace corvane::remote
