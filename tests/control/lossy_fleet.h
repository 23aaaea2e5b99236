// A few amplifiers behind the fake link that lose datagrams both ways: they take SetPower,
// SetAttenuation and WriteZone, and answer telemetry and zone requests as real ones do.
#pragma once

#include "link/frames/frames.h"
#include "support/fake_link.h"

#include <QList>

#include <random>
#include <vector>

namespace corvane::test {

// State of one simulated amplifier: commands change it and replies report it back.
struct LossyAmp {
  QString address;
  bool power = false;
  quint8 attA = 0;
  quint8 attB = 0;
  quint8 zone = 0;
  quint8 zoneAttenuation = 0;
};

class LossyFleet {
 public:
  // Takes over the link's send hook so every datagram the program sends reaches receive; the seed
  // makes the pattern of losses repeatable from run to run.
  LossyFleet(FakeUdpLink& link, int lossPercent, unsigned seed)
      : link_(link), loss_(lossPercent), random_(seed) {
    link_.onSend = [this](const SentDatagram& s) { receive(s); };
  }
  // Clears the hook, whose lambda holds this, before the fleet goes away.
  ~LossyFleet() { link_.onSend = nullptr; }

  LossyAmp& add(const QString& address, int zone) {
    amps.push_back({address, false, 0, 0, quint8(zone), 0});
    return amps.back();
  }
  // Hands the answers that survived to the workstation's reply endpoint.
  void deliver() {
    // Empties the outbox before injecting, so any answer queued meanwhile waits for the next
    // deliver.
    const auto pending = std::exchange(outbox_, {});
    for (const auto& [from, data] : pending) link_.inject(Endpoint::Reply, from, data);
  }

  std::vector<LossyAmp> amps;

 private:
  // A loss percent of 0 loses nothing and 100 loses everything; it is drawn once for each command
  // and again for each answer.
  bool lost() { return int(random_() % 100) < loss_; }
  void receive(const SentDatagram& s) {
    if (s.destPort != frames::kAmpCommandPort || s.data.size() < 3 || lost()) return;
    // Every amplifier with the destination address handles the frame.
    for (LossyAmp& a : amps) {
      if (a.address == s.dest) handle(a, s.data);
    }
  }
  void answer(const LossyAmp& a, frames::ReplyCode code, const QByteArray& payload) {
    if (!lost()) outbox_.append({a.address, frames::buildReply(code, payload)});
  }
  void handle(LossyAmp& a, const QByteArray& f) {
    const auto b = [&](int i) { return quint8(f.at(i)); };
    // Built before the command is applied; byte 0 tells running (0x01) from stand-by (0x02) and
    // the last byte is 1 only while running.
    const QByteArray status = QByteArray()
                                  .append(char(a.power ? 0x01 : 0x02))  // channel A active / stand-by
                                  .append(char(a.power ? 0x80 : 0x00))  // channel B active
                                  .append(char(a.attA))
                                  .append(char(a.attB))
                                  .append(char(a.power ? 1 : 0));
    switch (frames::Command(b(1))) {
      case frames::Command::SetPower:
        // Only an argument of exactly 1 switches on; any other value switches off.
        a.power = b(2) == 1;
        break;
      case frames::Command::SetAttenuation:
        a.attA = b(2);
        a.attB = b(3);
        break;
      case frames::Command::WriteZone:
        a.zone = b(2);
        a.zoneAttenuation = b(3);
        break;
      case frames::Command::RequestZone:
        answer(a, frames::ReplyCode::ZoneReply,
               QByteArray().append(char(a.zone)).append(char(a.zoneAttenuation)).append(2, '\0'));
        break;
      case frames::Command::RequestTelemetry5A:
        answer(a, frames::ReplyCode::Telemetry5A, QByteArray(12, '\0') + status);
        break;
      case frames::Command::RequestTelemetry8A:
        // Same status, with two bytes less padding before it than the other telemetry replies.
        answer(a, frames::ReplyCode::Telemetry8A, QByteArray(10, '\0') + status);
        break;
      case frames::Command::RequestTelemetry6A:
        answer(a, frames::ReplyCode::Telemetry6A, QByteArray(12, '\0') + status);
        break;
      case frames::Command::RequestStatus:
        answer(a, frames::ReplyCode::StatusReport, QByteArray(4, '\0') + status);
        break;
      // Other commands are ignored and get no answer.
      default:
        break;
    }
  }

  FakeUdpLink& link_;
  int loss_;
  std::mt19937 random_;
  QList<QPair<QString, QByteArray>> outbox_;
};

}  // namespace corvane::test
