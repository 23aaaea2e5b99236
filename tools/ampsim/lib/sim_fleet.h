// The simulated fleet without sockets: every amplifier's state, the handlers of its command
// and configuration ports, the faults it can be told to show, and the datagrams it answers.
#pragma once

#include "lib/sim_config.h"
#include "lib/sim_model.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <random>
#include <vector>

namespace ampsim {

// One datagram. Incoming: `local` is where it arrived (the destination address, or the
// broadcast address), `peer` its source. Outgoing: `local` is the amplifier address and
// port it leaves from, `peer` its destination.
struct Packet {
  QString localAddress;
  quint16 localPort = 0;
  QString peerAddress;
  quint16 peerPort = 0;
  QByteArray data;
};

enum class SerialFault { None, LetterX, Letter };

// Faults a test or the operator switches on at run time.
struct Faults {
  bool silent = false;      // nothing in, nothing out
  int lossInPercent = 0;    // datagrams dropped on arrival
  int lossOutPercent = 0;   // datagrams dropped on sending
  bool duplicate = false;   // every datagram sent twice
  int splitAt = 0;          // frames split after this many bytes; 0 off, -1 a random byte
  int garbageBytes = 0;     // unrelated bytes in front of every frame
  bool garbageRaw = false;  // false: they start like the frame (marker, code) as a stale
                            // frame start does; true: arbitrary bytes, no marker
  bool noId = false;        // never answers RequestId
  bool noSerial = false;    // never answers RequestSerial
  SerialFault serial = SerialFault::None;
};

// Text exchange in progress on the configuration port ("L" ... "E").
struct TextSession {
  bool open = false;
  QString masterAddress;
  int masterPort = -1;
  QString assignAddress;  // set when the A-datagram named this amplifier
};

struct SimAmp {
  int number = 0;  // 1-based
  QString address;
  QString mac;
  int model = 1;
  int region = 2;
  int serialNumber = 0;
  QByteArray id;   // 10 characters as stored (9th is the bridge flag)
  QByteArray id1;  // 10 characters
  QByteArray id2;  // 10 characters
  quint8 zone = 0;
  quint8 zoneAttenuation = 0;

  QString master;  // empty: reports to nobody
  quint16 masterPort = 0;
  // Unsolicited status notices go to the master; off from Disconnect to the next master setup.
  bool reporting = true;

  bool power = false;
  bool poweredFromPanel = false;
  quint8 attA = 0;
  quint8 attB = 0;
  double mainsVolts = 230;
  std::array<ChannelSetup, 2> channel;
  std::array<ChannelThermal, 2> thermal;

  Faults faults;
  TextSession session;

  quint64 datagramsIn = 0;
  quint64 datagramsOut = 0;
  QHash<QString, int> commandsReceived;  // by command name
  int lastAlarmBits = -1;                // alarm bits last notified; -1 before the first look
  std::mt19937 rng;

  [[nodiscard]] QByteArray serialField() const;
};

class Fleet {
 public:
  explicit Fleet(const FleetConfig& config);

  // One datagram in, what the fleet answers out.
  QList<Packet> receive(const Packet& in, qint64 nowMs);
  // Moves the physical model to `nowMs`; returns the unsolicited status notices.
  QList<Packet> advance(qint64 nowMs);

  [[nodiscard]] int count() const { return int(amps_.size()); }
  // 1-based, as the control interface numbers them.
  SimAmp& amp(int number) { return amps_.at(std::size_t(number - 1)); }
  [[nodiscard]] const SimAmp& amp(int number) const { return amps_.at(std::size_t(number - 1)); }
  // 0 when no amplifier has the address.
  [[nodiscard]] int findByAddress(const QString& address) const;
  [[nodiscard]] int findByMac(const QString& mac) const;

  // Channel readings at `nowMs` (channel 0 = A).
  [[nodiscard]] ChannelReading reading(const SimAmp& a, int channel, qint64 nowMs) const;
  [[nodiscard]] QByteArray statusBlock(const SimAmp& a, const ChannelReading& ra,
                                       const ChannelReading& rb) const;
  [[nodiscard]] quint8 supplyByte(const SimAmp& a) const;
  // The reply frame a request of `code` gets at `nowMs` (empty for codes without one).
  [[nodiscard]] QByteArray replyFrame(const SimAmp& a, quint8 code, qint64 nowMs) const;

  // Moves an amplifier to a new address; false when the address is taken or not usable.
  bool moveAmp(int number, const QString& newAddress);
  // The host rebinds its sockets when an amplifier changes its address.
  std::function<void(int number, const QString& from, const QString& to)> onAddressChanged;

  // Front panel: power switch and attenuation knobs.
  void panelPower(int number, bool on);
  void panelAttenuation(int number, quint8 a, quint8 b);

  [[nodiscard]] quint64 seed() const { return seed_; }
  [[nodiscard]] DisconnectReading disconnectReading() const { return disconnect_; }
  [[nodiscard]] qint64 lastAdvanceMs() const { return lastAdvance_; }

 private:
  using Handler = void (Fleet::*)(SimAmp&, quint8 code, QByteArrayView payload, qint64 now,
                                  QList<Packet>& out);

  void handleCommandPort(SimAmp& a, const Packet& in, qint64 now, QList<Packet>& out);
  void handleConfigPort(SimAmp& a, const Packet& in, QList<Packet>& out);

  void onSetAttenuation(SimAmp& a, quint8 code, QByteArrayView p, qint64 now, QList<Packet>& out);
  void onDisconnect(SimAmp& a, quint8 code, QByteArrayView p, qint64 now, QList<Packet>& out);
  void onWriteIdentifiers(SimAmp& a, quint8 code, QByteArrayView p, qint64 now, QList<Packet>& out);
  void onRequestIdentifier(SimAmp& a, quint8 code, QByteArrayView p, qint64 now, QList<Packet>& out);
  void onSetPower(SimAmp& a, quint8 code, QByteArrayView p, qint64 now, QList<Packet>& out);
  void onWriteZone(SimAmp& a, quint8 code, QByteArrayView p, qint64 now, QList<Packet>& out);
  void onRequestReply(SimAmp& a, quint8 code, QByteArrayView p, qint64 now, QList<Packet>& out);

  // Queues a frame for the master, applying the amplifier's faults.
  void sendFrame(SimAmp& a, const QByteArray& frame, QList<Packet>& out);
  void sendText(SimAmp& a, const QString& to, quint16 port, const QByteArray& text, QList<Packet>& out);
  void emitPacket(SimAmp& a, Packet p, QList<Packet>& out);
  bool chance(SimAmp& a, int percent);
  [[nodiscard]] quint8 alarmBits(const SimAmp& a, qint64 now) const;
  void noteAlarms(SimAmp& a, qint64 now, QList<Packet>& out);

  std::vector<SimAmp> amps_;
  std::array<Handler, 256> handlers_{};
  quint64 seed_ = 1;
  DisconnectReading disconnect_ = DisconnectReading::StopsAnswers;
  qint64 lastAdvance_ = -1;
};

QString commandName(quint8 code);

}  // namespace ampsim
