// Remote control and state read-back over OSC: a UDP server watched by the event loop (no
// thread of its own) that runs each control address through the action a click runs, answers
// state requests and pushes changes to subscribers.
#pragma once

#include "persist/settings_file.h"

#include <QString>

#include <memory>

namespace corvane {

class AppCore;

// The server's own texts: error replies and the failure to listen.
namespace osc_text {
inline const QString UnknownAddress = QStringLiteral("unknown address");
inline const QString WrongType = QStringLiteral("wrong type: expected ,%1");
inline const QString ReadOnly = QStringLiteral("not allowed from %1: read only");
inline const QString ModeRefused = QStringLiteral("%1: not allowed");
inline const QString NoMode = QStringLiteral("No operating mode");
inline const QString NoAmplifier = QStringLiteral("no amplifier at position %1");
inline const QString NoZone = QStringLiteral("no zone %1");
inline const QString OutOfRange = QStringLiteral("out of range: %1");
inline const QString RunsDirectly = QStringLiteral("amplifier %1 runs directly");
inline const QString PresetMissing = QStringLiteral("no preset S%1");
inline const QString TooManySubscribers = QStringLiteral("too many subscribers");
inline const QString ListenFailed = QStringLiteral("OSC remote control could not listen on %1:%2: %3");
}  // namespace osc_text

class OscServer {
 public:
  static constexpr int kMaxSubscribers = 8;
  static constexpr int kSubscriptionMs = 60000;  // without a renewal the pushes stop

  explicit OscServer(AppCore& core);
  ~OscServer();
  OscServer(const OscServer&) = delete;
  OscServer& operator=(const OscServer&) = delete;

  // Listens as the settings say (port 0 takes a free port); nothing when they keep it off.
  // The failure's text, empty on success.
  QString start(const OscSettings& settings);
  void stop();
  [[nodiscard]] bool running() const;
  [[nodiscard]] int port() const;  // the bound port, 0 while stopped

  // Handles every datagram waiting on the socket; the socket notifier calls it.
  void receivePending();
  // Tick of Timer_OSC: expired subscriptions dropped, changes pushed.
  void onTick();
  [[nodiscard]] int subscriberCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace corvane
