// How a simulated fleet is described: per-amplifier set-up built from the start options or
// read from a JSON fleet file, and the options of the program around it.
#pragma once

#include "lib/sim_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace ampsim {

inline constexpr int kMaxFleet = 150;

struct AmpConfig {
  QString address;
  QString mac;
  int model = 1;
  int region = 2;
  int serialNumber = 0;
  QString id;
  QString id1;
  QString id2;
  bool bridged = false;
  int zone = 0;
  int zoneAttenuation = 0;
  bool power = false;
  double mainsVolts = 0;  // 0: the region's nominal mains
  std::array<ChannelSetup, 2> channel;
};

// What a module does after `Disconnect`; real modules are not documented on this, so both
// readings are simulated: it stops sending anything to its master, or it keeps answering
// requests and stops only its unsolicited status notices.
enum class DisconnectReading { StopsAnswers, StopsReports };

struct FleetConfig {
  quint64 seed = 1;
  DisconnectReading disconnect = DisconnectReading::StopsAnswers;
  std::vector<AmpConfig> amps;
};

// Program options that are not the fleet itself.
struct HostOptions {
  QString netdev;       // interface to add the amplifier addresses to; empty: already there
  QString controlPath;  // Unix socket for line commands; empty: none
  bool table = false;   // live status table on standard output
  int tableIntervalMs = 1000;
  QString logPath;  // datagram log; "-" is standard error
  bool readStdin = true;
  // Answers on the configuration port leave this long after the request: a workstation
  // opens its listening port only after its send, and real network modules are not instant.
  int answerDelayMs = 20;
};

struct StartOptions {
  FleetConfig fleet;
  HostOptions host;
};

// Parses the command line (arguments after the program name). On error returns nullopt and
// sets `error`; `--help` sets `error` to the usage text and `helpRequested`.
std::optional<StartOptions> parseArguments(const QStringList& args, QString* error,
                                           bool* helpRequested = nullptr);
// Reads a JSON fleet file's text.
std::optional<FleetConfig> parseFleetJson(const QByteArray& json, QString* error);
// The next usable host address after `address` (skips .0 and .255).
QString nextAddress(const QString& address);
// "answers" or "reports" (the --disconnect option and the fleet file's "disconnect").
std::optional<DisconnectReading> disconnectReading(const QString& text);
// A unicast IPv4 address an amplifier may have.
bool isUsableAddress(const QString& address);

QString usageText();

}  // namespace ampsim
