// Test doubles for the address tool: a recording link whose answers wait until the clock
// moves (as real datagrams wait for the event loop), a virtual clock, scripted prompts, and a
// small fleet of amplifiers that answer the tool's exchanges.
#pragma once

#include "config_tool/core/config_tool.h"
#include "link/frames/frames.h"

#include <QSet>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace corvane::config::test {

struct Sent {
  quint16 localPort = 0;
  QString dest;
  quint16 destPort = 0;
  QByteArray data;
};

class FakeToolLink final : public ToolLink {
 public:
  ToolSendStatus send(quint16 localPort, const QString& dest, quint16 destPort,
                      const QList<QByteArray>& datagrams) override {
    if (failOpenPorts.contains(localPort)) return ToolSendStatus::OpenFailed;
    if (failSendPorts.contains(localPort)) return ToolSendStatus::SendFailed;
    for (const auto& d : datagrams) {
      sent.push_back({localPort, dest, destPort, d});
      if (onSend) onSend(sent.back());
    }
    return ToolSendStatus::Ok;
  }
  bool open(ToolEndpoint e, quint16 port) override {
    if (failOpenPorts.contains(port)) return false;
    open_.insert(e);
    return true;
  }
  void close(ToolEndpoint e) override { open_.remove(e); }
  [[nodiscard]] bool isOpen(ToolEndpoint e) const override { return open_.contains(e); }

  // Queues a datagram; it arrives on the next flush if its endpoint is open then.
  void queue(ToolEndpoint e, const QString& source, const QByteArray& data) {
    pending.push_back({e, {source, 1001, data}});
  }
  void flush() {
    while (!pending.empty()) {
      const auto [e, d] = pending.front();
      pending.pop_front();
      if (isOpen(e)) deliver(e, d);
    }
  }
  // Datagrams sent to `dest` whose bytes equal `data`.
  [[nodiscard]] int count(const QString& dest, const QByteArray& data) const {
    int n = 0;
    for (const auto& s : sent) n += (s.dest == dest && s.data == data) ? 1 : 0;
    return n;
  }

  std::vector<Sent> sent;
  std::function<void(const Sent&)> onSend;
  std::deque<std::pair<ToolEndpoint, ToolDatagram>> pending;
  QSet<quint16> failOpenPorts;
  QSet<quint16> failSendPorts;

 private:
  QSet<ToolEndpoint> open_;
};

class VirtualToolClock final : public ToolTimers {
 public:
  void setHandler(ToolTimer id, Handler h) override { slot(id).handler = std::move(h); }
  void start(ToolTimer id, int intervalMs) override {
    Slot& s = slot(id);
    s.interval = intervalMs;
    s.due = now_ + intervalMs;
    s.active = true;
  }
  void stop(ToolTimer id) override { slot(id).active = false; }
  [[nodiscard]] bool isActive(ToolTimer id) const override { return slots_.at(std::size_t(id)).active; }
  [[nodiscard]] qint64 nowMs() const override { return now_; }

  // Runs every tick due within the next `ms` milliseconds in time order; the link's waiting
  // datagrams arrive before each tick.
  void advance(qint64 ms) {
    const qint64 end = now_ + ms;
    if (between) between();
    for (;;) {
      Slot* next = nullptr;
      for (auto& s : slots_) {
        if (s.active && s.due <= end && (next == nullptr || s.due < next->due)) next = &s;
      }
      if (next == nullptr) break;
      now_ = next->due;
      next->due += next->interval;
      if (next->handler) next->handler();
      if (between) between();
    }
    now_ = end;
  }

  std::function<void()> between;

 private:
  struct Slot {
    int interval = 0;
    qint64 due = 0;
    bool active = false;
    Handler handler;
  };
  Slot& slot(ToolTimer id) { return slots_.at(std::size_t(id)); }
  std::array<Slot, kToolTimerCount> slots_{};
  qint64 now_ = 0;
};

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
// address assignment naming their MAC.
class FakeFleet {
 public:
  explicit FakeFleet(FakeToolLink& link) : link_(link) {
    link_.onSend = [this](const Sent& s) { onSend(s); };
  }
  std::vector<FakeAmp> amps;

 private:
  void onSend(const Sent& s) {
    namespace fr = corvane::frames;
    if (s.destPort == fr::kAmpConfigPort && s.dest == QLatin1String(fr::kBroadcastAddress)) {
      if (s.data == fr::discoveryProbe()) {
        for (const auto& a : amps) {
          if (a.answersDiscovery) {
            link_.queue(ToolEndpoint::Scan, a.address, "D" + a.mac.toLatin1() + "/NETMOD 1.4");
          }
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
        link_.queue(ToolEndpoint::Reply, a.address, fr::buildReply(fr::ReplyCode::SerialReply, a.serial));
      } else if (s.data == fr::buildCommand(fr::Command::RequestId) && a.answersId) {
        link_.queue(ToolEndpoint::Reply, a.address,
                    fr::buildReply(fr::ReplyCode::IdReply, a.id.leftJustified(10, ' ')));
      }
    }
  }

  FakeToolLink& link_;
  QByteArray assigning_;
};

// A tool on fakes, workstation 192.168.0.10/255.255.255.0.
struct ToolBench {
  FakeToolLink link;
  VirtualToolClock clock;
  ScriptedPrompts prompts;
  FakeFleet fleet{link};
  ConfigTool tool{
      link, clock, prompts,
      ToolOptions{LocalNetwork{QStringLiteral("192.168.0.10"), QStringLiteral("255.255.255.0")}, true}};
  ToolBench() {
    clock.between = [this] { link.flush(); };
  }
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
