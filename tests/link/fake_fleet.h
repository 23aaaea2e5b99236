// Amplifiers on the fake link: answers the probe, the master setup and the identification
// requests like the network modules do, one step of the virtual clock later.
#pragma once

#include "link/frames/frames.h"
#include "support/fake_link.h"
#include "support/virtual_clock.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace corvane::test {

struct FleetAmp {
  QString address;
  bool answersProbe = true;
  bool answersMaster = true;
  // Requests this amplifier never answers (by command code).
  std::vector<frames::Command> silentTo;
  QByteArray id = "Amp       ";
  QByteArray id1 = "Left      ";
  QByteArray id2 = "Right     ";
  QByteArray serial = "1234    0001    ";
  quint8 zone = 0;
  quint8 zoneAttenuation = 0;
  bool splitReplies = false;  // identifier and serial replies come in two datagrams
  QByteArray serialPrefix;    // bytes sent before the serial frame in the same datagram
};

class FakeFleet {
 public:
  FakeFleet(FakeUdpLink& link, VirtualClock& clock) : link_(link), clock_(clock) {
    link_.onSend = [this](const SentDatagram& d) { onSend(d); };
  }

  std::vector<FleetAmp> amps;
  // Order in which the amplifiers answer probe burst n (0-based); default: list order.
  std::function<std::vector<int>(int burst)> probeOrder;
  // Answer a probe only in these bursts (all when empty).
  std::function<bool(int burst, int amp)> answersBurst;

  FleetAmp& add(const QString& address) {
    FleetAmp a;
    a.address = address;
    amps.push_back(a);
    return amps.back();
  }
  FleetAmp* find(const QString& address) {
    for (auto& a : amps) {
      if (a.address == address) return &a;
    }
    return nullptr;
  }

  // Delivers what is queued, then advances the clock one millisecond at a time.
  void run(qint64 ms) {
    for (qint64 i = 0; i < ms; ++i) {
      pump();
      clock_.advance(1);
    }
    pump();
  }
  bool runUntil(const std::function<bool()>& done, qint64 limitMs) {
    for (qint64 i = 0; i < limitMs; ++i) {
      pump();
      if (done()) return true;
      clock_.advance(1);
    }
    pump();
    return done();
  }
  void pump() {
    while (!queue_.empty()) {
      const Pending p = queue_.front();
      queue_.pop_front();
      link_.inject(p.endpoint, p.source, p.data);
    }
  }

  int probeBursts() const { return bursts_; }
  // Requests of one command received by one amplifier.
  int requests(const QString& address, frames::Command c) const {
    const auto it = requests_.find({address, quint8(c)});
    return it == requests_.end() ? 0 : it->second;
  }

 private:
  struct Pending {
    Endpoint endpoint;
    QString source;
    QByteArray data;
  };

  void onSend(const SentDatagram& d) {
    using namespace frames;
    if (d.destPort == kAmpConfigPort && d.data == discoveryProbe()) {
      // A burst is the run of probes sent back to back; only the first of a burst is answered
      // here, the answers to the others are duplicates the scan ignores anyway.
      if (d.atMs != lastProbeAt_ || bursts_ == 0) {
        lastProbeAt_ = d.atMs;
        answerProbe(bursts_++);
      }
      return;
    }
    FleetAmp* a = find(d.dest);
    if (a == nullptr) return;
    if (d.destPort == kAmpConfigPort && d.data == "E" && a->answersMaster) {
      queue_.push_back({Endpoint::Scan, a->address, "A"});
      return;
    }
    if (d.destPort != kAmpCommandPort || d.data.size() < 3) return;
    const quint8 code = quint8(d.data.at(1));
    ++requests_[{a->address, code}];
    for (Command c : a->silentTo) {
      if (quint8(c) == code) return;
    }
    switch (Command(code)) {
      case Command::RequestId:
        reply(*a, buildReply(ReplyCode::IdReply, a->id));
        break;
      case Command::RequestId1:
        reply(*a, buildReply(ReplyCode::Id1Reply, a->id1));
        break;
      case Command::RequestId2:
        reply(*a, buildReply(ReplyCode::Id2Reply, a->id2));
        break;
      case Command::RequestSerial:
        reply(*a, a->serialPrefix + buildReply(ReplyCode::SerialReply, a->serial));
        break;
      case Command::RequestZone: {
        QByteArray payload;
        payload.append(char(a->zone)).append(char(a->zoneAttenuation)).append('\0').append('\0');
        queue_.push_back({Endpoint::Reply, a->address, buildReply(ReplyCode::ZoneReply, payload)});
        break;
      }
      default:
        break;
    }
  }

  void reply(const FleetAmp& a, const QByteArray& frame) {
    if (a.splitReplies) {
      const qsizetype half = frame.size() / 2;
      queue_.push_back({Endpoint::Reply, a.address, frame.left(half)});
      queue_.push_back({Endpoint::Reply, a.address, frame.mid(half)});
    } else {
      queue_.push_back({Endpoint::Reply, a.address, frame});
    }
  }

  void answerProbe(int burst) {
    std::vector<int> order;
    if (probeOrder) {
      order = probeOrder(burst);
    } else {
      for (int i = 0; i < int(amps.size()); ++i) order.push_back(i);
    }
    for (int i : order) {
      const FleetAmp& a = amps.at(std::size_t(i));
      if (!a.answersProbe || (answersBurst && !answersBurst(burst, i))) continue;
      queue_.push_back({Endpoint::Scan, a.address, "AMP"});
    }
  }

  FakeUdpLink& link_;
  VirtualClock& clock_;
  std::deque<Pending> queue_;
  int bursts_ = 0;
  qint64 lastProbeAt_ = -1;
  std::map<std::pair<QString, quint8>, int> requests_;
};

}  // namespace corvane::test
