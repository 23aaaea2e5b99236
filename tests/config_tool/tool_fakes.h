// Test doubles for the address tool: scripted prompts and a small fleet of amplifiers that
// answer the tool's exchanges on the shared fake link, their answers waiting for the next turn
// of the virtual event loop as real datagrams do.
#pragma once

#include "config_tool/core/config_tool.h"
#include "link/frames/frames.h"
#include "link/net/virtual_clock.h"
#include "support/fake_link.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace corvane::config::test {

using corvane::test::FakeUdpLink;

inline const QString kBroadcast = QString::fromLatin1(frames::kBroadcastAddress);
using corvane::test::SentDatagram;

class ScriptedPrompts final : public ToolPrompts {
 public:
  bool confirm(const QString& line1, const QString& line2) override {
    confirms << line1 + QLatin1Char('|') + line2;
    return confirmAnswer;
  }
  void message(const QString& text) override { messages << text; }
  std::optional<Octets> editAddress(const Octets& octets) override {
    shownOctets = octets;
    return addressAnswer;
  }

  QStringList confirms;
  bool confirmAnswer = true;
  QStringList messages;
  std::optional<Octets> addressAnswer;
  Octets shownOctets{};
};

// 16 characters: serial digits, blanks, model digits split over characters 9 and 12.
inline QByteArray serialField(const char* digits, int model) {
  QByteArray f(16, ' ');
  f.replace(0, 4, QByteArray(digits).left(4));
  f[8] = char('0' + model % 10);
  f[9] = '2';  // mains region
  f[11] = char('0' + model / 10);
  return f;
}

struct FakeAmp {
  QString address;
  QString mac;
  QByteArray serial;
  QByteArray id = "AMP     ";
  bool answersSerial = true;
  bool answersId = true;
  bool answersDiscovery = true;
  bool movesOnAssignment = true;
};

// Amplifiers answering the tool's probe, serial and identifier requests and moving on an
// address assignment naming their MAC. Answers are queued and arrive on a zero-interval timer
// of the clock: after the tick or action that caused them, before any later tick.
class FakeFleet {
 public:
  FakeFleet(FakeUdpLink& link, VirtualClock& clock) : link_(link), clock_(clock) {
    link_.onSend = [this](const SentDatagram& s) { onSend(s); };
    clock_.addTimer(kDeliveryTimer, 0);
    clock_.setHandler(kDeliveryTimer, [this] { flush(); });
  }
  std::vector<FakeAmp> amps;

  // Queues a datagram; it arrives when the clock next moves, if its endpoint is open then.
  void queue(Endpoint e, const QString& source, const QByteArray& data) {
    pending_.push_back({e, source, data});
    clock_.start(kDeliveryTimer);
  }

 private:
  // Below the tool's numbers: first among ticks due at the same moment.
  static constexpr int kDeliveryTimer = -1;

  struct Pending {
    Endpoint endpoint;
    QString source;
    QByteArray data;
  };

  void flush() {
    clock_.stop(kDeliveryTimer);
    while (!pending_.empty()) {
      const Pending p = pending_.front();
      pending_.pop_front();
      link_.inject(p.endpoint, p.source, p.data);
    }
  }

  void onSend(const SentDatagram& s) {
    namespace fr = corvane::frames;
    if (s.destPort == fr::kAmpConfigPort && s.dest == QLatin1String(fr::kBroadcastAddress)) {
      if (s.data == fr::discoveryProbe()) {
        for (const auto& a : amps) {
          if (a.answersDiscovery) queue(Endpoint::Scan, a.address, "D" + a.mac.toLatin1() + "/NETMOD 1.4");
        }
      } else if (s.data.startsWith('A') && s.data.contains("//")) {
        assigning_ = s.data;
      } else if (s.data == "E" && !assigning_.isEmpty()) {
        const qsizetype sep = assigning_.indexOf("//");
        const QString mac = QString::fromLatin1(assigning_.mid(1, sep - 1)).trimmed();
        for (auto& a : amps) {
          if (a.mac == mac && a.movesOnAssignment) a.address = QString::fromLatin1(assigning_.mid(sep + 2));
        }
        assigning_.clear();
      }
      return;
    }
    if (s.destPort != fr::kAmpCommandPort) return;
    for (const auto& a : amps) {
      if (a.address != s.dest) continue;
      if (s.data == fr::buildCommand(fr::Command::RequestSerial) && a.answersSerial) {
        queue(Endpoint::Reply, a.address, fr::buildReply(fr::ReplyCode::SerialReply, a.serial));
      } else if (s.data == fr::buildCommand(fr::Command::RequestId) && a.answersId) {
        queue(Endpoint::Reply, a.address,
              fr::buildReply(fr::ReplyCode::IdReply, a.id.leftJustified(10, ' ')));
      }
    }
  }

  FakeUdpLink& link_;
  VirtualClock& clock_;
  std::deque<Pending> pending_;
  QByteArray assigning_;
};

// The workstation of the tests: 192.168.0.10/255.255.255.0.
inline LocalNetwork testWorkstation() {
  LocalNetwork n;
  n.address = QStringLiteral("192.168.0.10");
  n.netmask = QStringLiteral("255.255.255.0");
  n.addresses = {n.address};
  return n;
}

// A tool on fakes, on the test workstation.
struct ToolBench {
  FakeUdpLink link;
  VirtualClock clock;
  ScriptedPrompts prompts;
  FakeFleet fleet{link, clock};
  ConfigTool tool{link, clock, prompts, ToolOptions{testWorkstation(), true}};
  FakeAmp& add(const QString& address, const QString& mac, int model = 1, const char* serial = "1234") {
    fleet.amps.push_back({address, mac, serialField(serial, model)});
    return fleet.amps.back();
  }
  // Scans and runs the clock until the table is drawn (or a minute passed).
  bool scan() {
    tool.startToolScan();
    for (int i = 0; i < 600 && !tool.tableDrawn(); ++i) clock.advance(100);
    return tool.tableDrawn();
  }
};

}  // namespace corvane::config::test
