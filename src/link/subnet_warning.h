// The warning window that tells the operator which address to set when an amplifier answered
// from outside the workstation's subnet.
#pragma once

#include "core/looks.h"
#include "link/net/subnet_check.h"

#include <QList>
#include <QString>

namespace corvane {

// An amplifier that answered the scan and was then dropped for not answering its
// identification.
struct DroppedAmplifier {
  QString address;
  QString id;            // empty when its ID never arrived
  bool outside = false;  // outside the workstation's subnet
};

// The warning window as the operator sees it, for the workstation's current settings; the
// amplifiers dropped in the sequence follow, so that the operator knows which ones to look at.
SubnetWarningLook subnetWarning(const QString& localAddress, const QString& localNetmask,
                                const QList<DroppedAmplifier>& dropped = {});

}  // namespace corvane
