// The warning window that tells the operator which address to set when an amplifier answered
// from outside the workstation's subnet.
#pragma once

#include "core/looks.h"
#include "link/net/subnet_check.h"

#include <QString>

namespace corvane {

// The warning window as the operator sees it, for the workstation's current settings.
SubnetWarningLook subnetWarning(const QString& localAddress, const QString& localNetmask);

}  // namespace corvane
