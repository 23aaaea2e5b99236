// Senders and listening endpoints of Corvane: which local port each send uses, which
// endpoints close and reopen around it, and the once-only failure messages.
#pragma once

#include "core/prompts.h"
#include "core/registry.h"
#include "link/frames/frames.h"
#include "link/net/udp_link.h"

namespace corvane {

class Link {
 public:
  Link(AmpRegistry& reg, UdpLink& udp, Prompts& prompts) : reg_(reg), udp_(udp), prompts_(prompts) {}

  // CommandFrame to the position's address, port 1001, from local port 26000.
  void sendCommand(int position, frames::Command c, QByteArrayView payload = {});
  void sendCommandTo(const QString& address, frames::Command c, QByteArrayView payload = {});
  // The same CommandFrame `times` times in a row: on the wire exactly `times` calls of
  // sendCommand, built once (the supervision's bursts to a silent fleet are most of its sends).
  void sendCommandRepeated(int position, frames::Command c, QByteArrayView payload, int times);
  // WriteIdentifiers with the position's names and bridge flag, `times` times.
  void sendIdentifiers(int position, int times);
  // WriteZone of `zone` with its attenuation code, `times` times.
  void sendZone(int position, int zone, int zoneAttCode, int times);
  // The four MasterSetup datagrams from port 24000; the scan endpoint reopens for the answer.
  void sendMasterSetup(int position);
  void sendMasterSetupTo(const QString& address);
  // "X" broadcast from port 24000; the scan endpoint reopens for the answers.
  void sendDiscoveryProbe();

  // Opening the reply endpoint closes the loose one; both are opened only when closed.
  void openReplyEndpoint();
  void openScanEndpoint();
  // The loose endpoint is always opened afresh, after closing the reply endpoint.
  void openLooseEndpoint();
  void closeEndpoint(Endpoint e) { udp_.close(e); }
  void closeAll();
  [[nodiscard]] bool isOpen(Endpoint e) const { return udp_.isOpen(e); }
  // Reads the replies already waiting before silence is counted.
  void drainPending() { udp_.drainPending(); }

  // Lets the next failure of each kind be shown again (as every registry reset does).
  void resetFailureFlags() { reg_.linkFailures = {}; }

  // Datagrams sent, and sends that failed, since the start.
  [[nodiscard]] quint64 datagramsOut() const { return datagramsOut_; }
  [[nodiscard]] quint64 sendFailures() const { return sendFailures_; }

 private:
  [[nodiscard]] QString commandAddress(int position) const;
  void sendFrame(const QString& address, frames::Command c, QByteArrayView payload);
  void sendMasterSetupImpl(const QString& address);
  void transmit(quint16 localPort, const QString& dest, quint16 destPort, const QList<QByteArray>& datagrams);
  void openListening(Endpoint e, quint16 port);
  void reportOpenFailure(quint16 port);

  AmpRegistry& reg_;
  UdpLink& udp_;
  Prompts& prompts_;
  quint64 datagramsOut_ = 0;
  quint64 sendFailures_ = 0;
  // The last repeated request's frames: the same one goes to every amplifier on each
  // supervision tick, so it is built once rather than per amplifier.
  struct Repeated {
    frames::Command command{};
    QByteArray payload;
    QList<QByteArray> frames;
  };
  Repeated repeated_;
};

}  // namespace corvane
