// Whether a UDP port can still be bound, and which program holds it when it cannot: a second
// copy of the program started from another folder would otherwise run without its ports.
#pragma once

#include <QHostAddress>
#include <QString>

namespace corvane {

// True when a UDP socket can be bound to `port` at `address` the way the link binds its
// endpoints (not shared). The socket is closed again at once; nothing is sent.
[[nodiscard]] bool udpPortFree(quint16 port, const QHostAddress& address = QHostAddress::AnyIPv4);

// The program that holds UDP `port`, as "name (process 1234)", several joined by ", "; for
// another user's process, whose table entries stay closed, "a program of user NAME"; empty
// where the system does not tell (no process table to read).
[[nodiscard]] QString udpPortHolder(quint16 port);

}  // namespace corvane
