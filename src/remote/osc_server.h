// Remote control and state read-back over OSC: a UDP server watched by the event loop (no
// thread of its own) that runs each control address through the shared command table, answers
// state requests and pushes changes to subscribers.
#pragma once

#include "persist/settings_file.h"
#include "remote/remote_commands.h"

#include <QString>

#include <memory>

namespace corvane {
class TimerService;
}

namespace corvane::remote {

class RemotePort;

// The server's own texts: error replies and the failure to listen. The refusals of the
// commands are those of every remote transport.
namespace osc_text {
using remote_text::Busy;
using remote_text::ModeRefused;
using remote_text::NoAmplifier;
using remote_text::NoMode;
using remote_text::NoZone;
using remote_text::OutOfRange;
using remote_text::PresetMissing;
using remote_text::RunsDirectly;
inline const QString UnknownAddress = QStringLiteral("unknown address");
inline const QString WrongType = QStringLiteral("wrong type: expected ,%1");
inline const QString ReadOnly = QStringLiteral("not allowed from %1: read only");
inline const QString TooManySubscribers = QStringLiteral("too many subscribers");
inline const QString TooManyMessages = QStringLiteral("too many messages in one datagram: %1 ignored");
inline const QString StateTooOften = QStringLiteral("whole state at most once a second");
inline const QString RateLimited = QStringLiteral("more than %1 control messages a second");
// The report's summary of a sender's messages that were not written one by one.
inline const QString Summary = QStringLiteral("OSC %1: %2 more done, %3 refused in the last second");
inline const QString ListenFailed = QStringLiteral("OSC remote control could not listen on %1:%2: %3");
}  // namespace osc_text

class OscServer {
 public:
  static constexpr int kMaxSubscribers = 8;
  static constexpr int kSubscriptionMs = 60000;  // without a renewal the pushes stop
  // What one sender may cost the desk. One datagram carries at most this many messages (those
  // of bundles counted); the rest is dropped unread.
  static constexpr int kMaxMessagesPerDatagram = 16;
  // Replies a sender receives in a second (a whole state of 100 amplifiers is 101 of them),
  // and whole states: one a second.
  static constexpr int kMaxRepliesPerSecond = 400;
  static constexpr int kWholeStateIntervalMs = 1000;
  // Control messages a sender may send in a second (a fader drawn by hand sends some 30), and
  // the report lines they write one by one; the rest is summed up in one line.
  static constexpr int kMaxControlsPerSecond = 60;
  static constexpr int kMaxReportLinesPerSecond = 10;

  // Ticks on `timers`' Timer_OSC while anyone subscribes or a summary waits.
  OscServer(RemotePort& port, TimerService& timers);
  ~OscServer();
  OscServer(const OscServer&) = delete;
  OscServer& operator=(const OscServer&) = delete;

  // Listens as the settings say (port 0 takes a free port); nothing when they keep it off.
  // The failure's text, empty on success.
  QString start(const OscSettings& settings);
  void stop();
  [[nodiscard]] bool running() const;
  [[nodiscard]] int port() const;  // the bound port, 0 while stopped

  // Handles the datagrams waiting on the socket (a bounded number per call, so the window keeps
  // up); the socket notifier calls it.
  void receivePending();
  // Tick of Timer_OSC: expired subscriptions dropped, changes pushed.
  void onTick();
  [[nodiscard]] int subscriberCount() const;

 private:
  class Transport;
  class Dispatcher;
  std::unique_ptr<Dispatcher> d_;
  RemotePort& port_;
  TimerService& timers_;
  int reportListener_ = 0;
};

}  // namespace corvane::remote
