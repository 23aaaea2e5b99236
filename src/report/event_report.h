// The event report: one way for every Part to record what happened, by amplifier and channel.
#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

class EventReport {
 public:
  // channel 0 is the amplifier, 1 channel A, 2 channel B; position 0 for system events.
  void reportEvent(int position, int channel, const QString& text) {
    Q_UNUSED(position);
    Q_UNUSED(channel);
    lines_.append(text);
  }
  [[nodiscard]] const QStringList& lines() const { return lines_; }

 private:
  QStringList lines_;
};

}  // namespace corvane
