// The fleet's health for Prometheus: the text exposition format 0.0.4 of what the remote port
// shows, per amplifier, channel, zone and for the whole program.
#pragma once

#include "remote/remote_port.h"

#include <QByteArray>

namespace corvane::remote {

// The Content-Type of the answer that carries renderMetrics().
inline constexpr const char* kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

// Every family with its HELP and TYPE lines, its samples together. Amplifiers are those that
// exist (labels position, name, zone, address; channels add channel "a"/"b"), zones those with
// members; an amplifier that never answered has no seconds-since-reply sample.
QByteArray renderMetrics(const RemotePort& port);

}  // namespace corvane::remote
