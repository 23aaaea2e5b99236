// What each OSC sender may cost the desk in a second: replies, control messages, report lines
// and whole states. What a sender's second left unwritten in the report is summed up in one
// line when that second is over.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace corvane::remote {

class OscBudgets {
 public:
  static constexpr qint64 kSecondMs = 1000;
  // Senders remembered; forged sources cannot grow the table beyond it.
  static constexpr std::size_t kMaxSenders = 64;

  struct Limits {
    int repliesPerSecond = 0;
    int controlsPerSecond = 0;
    int reportLinesPerSecond = 0;
    int wholeStateIntervalMs = 0;
  };

  // One sender's spending in the current second.
  struct Budget {
    QString host;
    qint64 windowMs = 0;
    int replies = 0;
    int controls = 0;
    int reported = 0;
    int unreported = 0;  // done without a line of its own
    int refused = 0;     // refused for the rate
    qint64 wholeStateMs = -kSecondMs;
  };

  using Clock = std::function<qint64()>;
  // The summary line of a sender: host, actions done without a line, actions refused.
  using Summary = std::function<void(const QString& host, int unreported, int refused)>;
  OscBudgets(Limits limits, Clock now, Summary summary)
      : limits_(limits), now_(std::move(now)), summary_(std::move(summary)) {}

  // The sender's budget of this second; the table keeps the most recent senders.
  Budget& of(const QString& host);
  // True when `host` may still be sent `n` replies this second; they are counted.
  bool spendReplies(const QString& host, int n);
  // A whole state of `size` replies for `host`, at most once a second and within its reply
  // budget; false when refused.
  bool spendWholeState(const QString& host, int size);
  // A control message: false (and counted as refused) beyond the sender's rate.
  bool spendControl(const QString& host);
  // A done control's report line: false when it is beyond the bound (and counted for the
  // summary instead).
  bool spendReportLine(const QString& host);
  // The summaries of the senders whose second is over.
  void summariseEnded();
  [[nodiscard]] bool summaryPending() const;

 private:
  void summarise(Budget& b);

  Limits limits_;
  Clock now_;
  Summary summary_;
  std::vector<Budget> budgets_;
};

}  // namespace corvane::remote
